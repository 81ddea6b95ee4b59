#!/usr/bin/env bash
# zorn-cli's pictures for viewing and for other programs, read back with
# Pillow and numpy (not our readers): --depth-view in each colour map with
# the rows the search never writes in the map's own colour, --rgbd,
# --photo3d and --ply (relief and metric), the manifest's columns, and the
# refusals that come before the search and leave no file.
# Usage: cli_view_outputs.sh BUILD_DIR SOURCE_DIR
set -u
cli="$(cd "$1" && pwd)/cli/zorn-cli"
python=/usr/bin/python3  # the one with numpy and Pillow
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
"$python" -c 'import numpy, PIL' 2>/dev/null || { echo "SKIP: $python has no numpy or Pillow"; exit 77; }

# A textured pair whose left frame is the right one moved 4 pixels to the
# right: with far 0,0 and near 8,0 every pixel away from the edges has depth
# 4 of 8, level round(4 * 255 / 8) = 128.
"$python" - "$work" <<'EOF'
import sys
import numpy as np
from PIL import Image
rng = np.random.default_rng(7)
wide = rng.integers(0, 256, (45, 76, 3), dtype=np.uint8)
Image.fromarray(wide[:, 4:]).save(f"{sys.argv[1]}/right.bmp")
Image.fromarray(wide[:, :-4]).save(f"{sys.argv[1]}/left.bmp")
EOF
pair=("$work/left.bmp" "$work/right.bmp")

for radius in 1 3; do
  for map in grey turbo viridis; do
    "$cli" --quiet --far 0,0 --near 8,0 --radius $radius --depth-view "$work/view-$map-$radius.png" --colormap $map \
      "${pair[@]}" || fail "--depth-view --colormap $map --radius $radius: exit $?"
  done
  "$cli" --quiet --far 0,0 --near 8,0 --radius $radius --depth-view "$work/view-default-$radius.png" "${pair[@]}" ||
    fail "--depth-view without --colormap: exit $?"
  "$cli" --quiet --far 0,0 --near 8,0 --radius $radius --rgbd "$work/rgbd-$radius.png" --photo3d "$work/p3-$radius" \
    --ply "$work/relief-$radius.ply" --relief-scale 2.5 "${pair[@]}" || fail "--rgbd --photo3d --ply: exit $?"
  "$cli" --far 0,0 --near 8,0 --radius $radius --ply "$work/metric-$radius.ply" --focal 100 --baseline 2 \
    "${pair[@]}" 2>"$work/err-$radius" || fail "--ply --focal --baseline: exit $?"
done

"$python" - "$work" <<'EOF' || fail "pictures and point clouds read back"
import re
import sys
import numpy as np
from PIL import Image
work = sys.argv[1]
right = np.asarray(Image.open(f"{work}/right.bmp").convert("RGB"))
H, W = right.shape[:2]
problems = []
def check(ok, what):
    if not ok:
        problems.append(what)

def rows_known(radius):
    # Rows are counted from the bottom in the search: y from R to H - R - 2.
    y = H - 1 - np.arange(H)
    return (y >= radius) & (y <= H - radius - 2)

def read_ply(path):
    data = open(path, "rb").read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii").splitlines()
    check(header[0] == "ply" and header[1] == "format binary_little_endian 1.0", f"{path}: header {header[:2]}")
    count = int(next(l.split()[2] for l in header if l.startswith("element vertex")))
    props = [tuple(l.split()[1:]) for l in header if l.startswith("property")]
    check(props == [("float", "x"), ("float", "y"), ("float", "z"), ("uchar", "red"), ("uchar", "green"),
                    ("uchar", "blue")], f"{path}: properties {props}")
    kind = np.dtype([("x", "<f4"), ("y", "<f4"), ("z", "<f4"), ("r", "u1"), ("g", "u1"), ("b", "u1")])
    check(len(data) - end == count * kind.itemsize, f"{path}: {len(data) - end} bytes for {count} vertices")
    return np.frombuffer(data, dtype=kind, count=count, offset=end)

interior = (slice(None), slice(12, W - 12))
for radius in (1, 3):
    known = rows_known(radius)
    colours = {"grey": (255, 0, 255), "turbo": (0, 0, 0), "viridis": (0, 0, 0)}
    default = np.asarray(Image.open(f"{work}/view-default-{radius}.png"))
    for name, unknown in colours.items():
        view = np.asarray(Image.open(f"{work}/view-{name}-{radius}.png"))
        check(view.shape == (H, W, 3), f"{name}: shape {view.shape}")
        check((view[~known] == unknown).all(), f"{name} R={radius}: rows without depth not {unknown}")
        check(not (view[known] == unknown).all(axis=-1).any(), f"{name} R={radius}: a known pixel is {unknown}")
        if name == "grey":
            check((default == view).all(), "the default colour map is not grey")
            levels = view[known][:, :, 0][:, 12:W - 12]
            check((levels == 128).all(), f"grey R={radius}: interior levels {np.unique(levels)}")
            check((view[known][..., 0] == view[known][..., 1]).all(), "grey: a known pixel is not grey")
    turbo = np.asarray(Image.open(f"{work}/view-turbo-{radius}.png"))[known][:, 12:W - 12]
    check(len(np.unique(turbo.reshape(-1, 3), axis=0)) == 1, "turbo: one depth, several colours")

    # RGBD: the right frame exactly, then the grey depth, black where unknown.
    rgbd = np.asarray(Image.open(f"{work}/rgbd-{radius}.png").convert("RGB"))
    check(rgbd.shape == (H, 2 * W, 3), f"rgbd shape {rgbd.shape}")
    check((rgbd[:, :W] == right).all(), "rgbd: the left half is not the right frame")
    grey = np.asarray(Image.open(f"{work}/view-grey-{radius}.png"))
    check((rgbd[:, W:][known] == grey[known]).all(), "rgbd: the right half is not the depth view's grey")
    check((rgbd[:, W:][~known] == 0).all(), "rgbd: rows without depth not black")

    # The JPEG pair: the right frame and the grey depth, within JPEG's loss.
    photo = Image.open(f"{work}/p3-{radius}.jpg")
    depth = Image.open(f"{work}/p3-{radius}_depth.jpg")
    check(photo.format == "JPEG" and depth.format == "JPEG", "photo3d: not JPEG")
    check(photo.size == (W, H) and depth.size == (W, H), f"photo3d sizes {photo.size} {depth.size}")
    # Noise loses its detail in JPEG; the means of 8 × 8 blocks survive.
    def blocks(a):
        h, w = a.shape[0] // 8 * 8, a.shape[1] // 8 * 8
        return a[:h, :w].astype(float).reshape(h // 8, 8, w // 8, 8, -1).mean(axis=(1, 3))
    diff = np.abs(blocks(np.asarray(photo.convert("RGB"))) - blocks(right)).mean()
    check(diff < 8, f"photo3d: block means differ from the right frame's by {diff:.1f}")
    d = np.asarray(depth.convert("L")).astype(int)
    check(abs(d[known][:, 12:W - 12].mean() - 128) < 3, f"photo3d depth: interior {d[known][:, 12:W - 12].mean():.1f}")

    # Relief: x, y in pixels (y up), z = depth × 2.5, the right frame's colours.
    v = read_ply(f"{work}/relief-{radius}.ply")
    check(len(v) == known.sum() * W, f"relief R={radius}: {len(v)} vertices, {known.sum() * W} pixels with depth")
    row = H - 1 - v["y"].astype(int)
    col = v["x"].astype(int)
    check(known[row].all(), "relief: a vertex in a row without depth")
    inner = (col >= 12) & (col < W - 12)
    check(np.allclose(v["z"][inner], 10.0), f"relief: interior z {np.unique(v['z'][inner])}")
    check((np.stack([v["r"], v["g"], v["b"]], axis=-1) == right[row, col]).all(), "relief: colours")

    # Metric: disparity 4 → z = 100 · 2 / 4 = 50; x, y through the centre.
    m = read_ply(f"{work}/metric-{radius}.ply")
    mz = m["z"]
    check(len(m) > 0 and np.isclose(np.median(mz), 50.0), f"metric: median z {np.median(mz) if len(m) else None}")
    check((mz > 0).all(), "metric: a point with z <= 0")
    said = re.search(r"не вошли (\d+) точек", open(f"{work}/err-{radius}", encoding="utf-8").read())
    skipped = int(said.group(1)) if said else 0
    check(len(m) + skipped == known.sum() * W, f"metric: {len(m)} points and {skipped} said left out")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
EOF

# Refused before the search, nothing written: exit 2 for the arguments, 5
# for a file that cannot be created.
while IFS='|' read -r code args; do
  rm -f "$work"/refused*
  # shellcheck disable=SC2086
  "$cli" --quiet --far 0,0 --near 8,0 $args "${pair[@]}" 2>"$work/err"
  got=$?
  [ $got = "$code" ] || fail "$args: exit $got, expected $code: $(cat "$work/err")"
  [ -s "$work/err" ] || fail "$args: refused without a word"
  ls "$work"/refused* >/dev/null 2>&1 && fail "$args: a file was written"
done <<EOF
2|--depth-view $work/refused.png --colormap jet
2|--ply $work/refused.ply --focal 100
2|--ply $work/refused.ply --baseline 2
2|--ply $work/refused.ply --relief-scale 0
2|--ply $work/refused.ply --focal -5 --baseline 2
5|--depth-view $work/none/refused.png --rgbd $work/refused-rgbd.png
5|--rgbd $work/refused.png --ply $work/none/refused.ply
5|--photo3d $work/none/refused
EOF

# The manifest's columns write what the options write.
printf 'left\tright\tfar\tnear\tdepth-view\trgbd\tphoto3d\tply\nleft.bmp\tright.bmp\t0,0\t8,0\tb-view.png\tb-rgbd.png\tb-p3\tb.ply\n' \
  >"$work/m.tsv"
"$cli" --quiet --batch "$work/m.tsv" --radius 3 --colormap turbo || fail "batch: exit $?"
for pair_of in "b-view.png|view-turbo-3.png" "b-rgbd.png|rgbd-3.png" "b.ply|relief-3.ply"; do
  IFS='|' read -r batch single <<<"$pair_of"
  [ "$batch" = b.ply ] && continue
  cmp -s "$work/$batch" "$work/$single" || fail "batch $batch differs from the single run's $single"
done
[ -s "$work/b.ply" ] && [ -s "$work/b-p3.jpg" ] && [ -s "$work/b-p3_depth.jpg" ] || fail "batch: a file missing"
printf 'left\tright\tfar\tnear\tdepth-view\nleft.bmp\tright.bmp\t0,0\t8,0\tb-view.png\n' >"$work/skip.tsv"
"$cli" --quiet --batch "$work/skip.tsv" --skip-existing --report "$work/report" || fail "skip-existing: exit $?"
grep -q skipped "$work/report" || fail "--skip-existing did not count the depth view: $(cat "$work/report")"

# The refined search: every row has depth; with --fill none the pixels the
# left frame cannot see (the right frame's last 4 columns) have none, in the
# view (magenta) and in the cloud (left out), the same from a manifest.
for fill in background none; do
  "$cli" --quiet --far 0,0 --near 8,0 --refine --fill $fill --depth-view "$work/refined-$fill.png" \
    --ply "$work/refined-$fill.ply" "${pair[@]}" || fail "--refine --fill $fill: exit $?"
done
printf 'left\tright\tfar\tnear\trefine\tfill\tdepth-view\nleft.bmp\tright.bmp\t0,0\t8,0\tyes\tnone\tb-refined.png\n' \
  >"$work/fill.tsv"
"$cli" --quiet --batch "$work/fill.tsv" || fail "batch with a fill column: exit $?"
cmp -s "$work/b-refined.png" "$work/refined-none.png" || fail "the fill column differs from --fill none"
"$python" - "$work" <<'EOF' || fail "unfilled pixels read back"
import sys
import numpy as np
from PIL import Image
work = sys.argv[1]
def magenta(name):
    view = np.asarray(Image.open(f"{work}/{name}").convert("RGB")).astype(int)
    return (view == [255, 0, 255]).all(axis=2)
def points(name):
    data = open(f"{work}/{name}", "rb").read()
    return int(next(l.split()[2] for l in data[:data.index(b"end_header")].decode().splitlines() if "vertex" in l))
filled, unfilled = magenta("refined-background.png"), magenta("refined-none.png")
H, W = filled.shape
assert not filled.any(), f"{filled.sum()} pixels without depth after a filled refined search"
assert unfilled[:, -4:].mean() > 0.95, f"hidden columns {unfilled[:, -4:].mean():.2f} without depth"
assert unfilled[:, : W - 8].mean() < 0.02, f"seen columns {unfilled[:, : W - 8].mean():.3f} without depth"
assert points("refined-background.ply") == H * W
assert points("refined-none.ply") == H * W - unfilled.sum()
EOF

[ $failures = 0 ] && echo "all passed"
exit $((failures > 0))
