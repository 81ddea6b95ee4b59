#!/usr/bin/env bash
# zorn-cli --auto, --align, --refine and --disparity-pfm on the real binary:
# offsets found on the sample pair and on teddy (when the stereo data is
# there), the PFM read back with numpy against the depth map and the far
# offset, a pair without matches refused with nothing written, and a
# manifest of automatic, given and refused lines whose files are those of
# single runs.
# Usage: cli_auto_offsets.sh BUILD_DIR SOURCE_DIR
set -u
cli="$(cd "$1" && pwd)/cli/zorn-cli"
samples="$2/samples"
stereo="$2/../shared/testdata/stereo"
python=/usr/bin/python3  # the one with numpy and Pillow
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
"$python" -c 'import numpy, PIL' 2>/dev/null || { echo "SKIP: $python has no numpy or Pillow"; exit 77; }

"$cli" --help >"$work/help"
for option in --auto --align --refine --disparity-pfm; do
  grep -qF -- "$option" "$work/help" || fail "--help does not mention $option"
done

# Refusals before anything is loaded: exit 2, the reason in Russian.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$cli" $args "$samples/left.bmp" "$samples/right.bmp" 2>"$work/err"
  code=$?
  [ "$code" = 2 ] || fail "$args: exit $code, expected 2"
  grep -qF -- "$message" "$work/err" || fail "$args: no «$message» in: $(cat "$work/err")"
done <<'CASES'
--auto --far 2,1|--auto находит смещения само и не сочетается с --far
--auto --near 16,1|не сочетается с --near
--align --far 2,1 --near 16,1|--align действует только вместе с --auto
--align|--align действует только вместе с --auto
CASES

# PFM (read with numpy) against the 8-bit depth map (read with Pillow): in
# every searched row the chosen X is the depth plus the far X for a search
# along X (the far offset left of the near one), +inf in the rows the
# defined search leaves out (the refined one gives every row an offset);
# whole numbers from the defined search, fractions from the refined one.
check_pfm() {  # PFM DEPTH_BMP FAR_X RADIUS REFINED
  "$python" - "$@" <<'PY'
import sys
import numpy as np
from PIL import Image
pfm, depth_bmp, far_x, radius, refined = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "yes"
with open(pfm, "rb") as f:
    assert f.readline() == b"Pf\n", "not a one-channel PFM"
    w, h = map(int, f.readline().split())
    assert float(f.readline()) == -1.0, "scale is not -1 (little-endian)"
    values = np.fromfile(f, dtype="<f4")
assert values.size == w * h, f"{values.size} values for {w} x {h}"
offsets = np.flipud(values.reshape(h, w))  # the file's rows run bottom to top
depth = np.asarray(Image.open(depth_bmp).convert("RGB"))[:, :, 0].astype(np.float32)
assert depth.shape == (h, w), f"depth map {depth.shape}, PFM {h} x {w}"
# Searched rows, counted from the bottom: radius .. h - radius - 2.
searched = np.zeros(h, bool)
searched[h - 1 - (h - radius - 2):h - radius] = True
if refined:
    searched[:] = True
assert np.isinf(offsets[~searched]).all() and (offsets[~searched] > 0).all(), "rows not searched are not +inf"
assert np.isfinite(offsets[searched]).all(), "a searched pixel without an offset"
if refined:
    assert (offsets[searched] != np.round(offsets[searched])).mean() > 0.5, "the refined offsets are whole"
    near = np.abs(offsets[searched] - (depth[searched] + far_x)) <= 1
    assert near.mean() > 0.97, f"refined offsets off their depths: {near.mean():.3f} within a pixel"
else:
    differ = offsets[searched] != depth[searched] + far_x
    assert not differ.any(), f"{differ.sum()} pixels whose X is not depth + far"
PY
}

# The offsets from a summary line: "..., дальнее X,Y, ближнее X,Y (найдены автоматически), ...".
offsets_of() { sed -nE 's/.*дальнее (-?[0-9]+),(-?[0-9]+), ближнее (-?[0-9]+),(-?[0-9]+) \(найдены автоматически.*/\1 \2 \3 \4/p' "$1"; }

pairs=("$samples|3")
[ -d "$stereo/teddy" ] && pairs+=("$stereo/teddy|3")
for entry in "${pairs[@]}"; do
  IFS='|' read -r folder radius <<<"$entry"
  name=$(basename "$folder")
  for refine in no yes; do
    extra=$([ $refine = yes ] && echo --refine)
    # shellcheck disable=SC2086
    "$cli" --auto $extra --radius "$radius" --depth-map "$work/$name.bmp" --disparity-pfm "$work/$name.pfm" \
      "$folder/left.bmp" "$folder/right.bmp" 2>"$work/err" || { fail "--auto $extra on $name: exit $?: $(cat "$work/err")"; continue; }
    grep -q '^zorn-cli: смещения найдены автоматически по [0-9]\+ совпадениям: дальнее' "$work/err" ||
      fail "$name: no notice of the offsets found: $(cat "$work/err")"
    read -r far_x far_y near_x near_y <<<"$(offsets_of "$work/err")"
    [ -n "${near_y:-}" ] || { fail "$name: summary without automatic offsets: $(cat "$work/err")"; continue; }
    [ $refine = yes ] && { grep -q 'поиск уточнённый' "$work/err" || fail "$name: summary does not name the refined search"; }
    [ "$far_x" -lt "$near_x" ] || fail "$name: far $far_x is not left of near $near_x"
    check_pfm "$work/$name.pfm" "$work/$name.bmp" "$far_x" "$radius" "$refine" || fail "$name ($extra): PFM"
  done
  # The sample's scene: every plane at Y = 1, X from 2 (background) to 14.
  if [ "$name" = samples ]; then
    [ "$far_y $near_y" = "1 1" ] && [ "$far_x" -le 2 ] && [ "$near_x" -ge 14 ] ||
      fail "sample pair: found $far_x,$far_y .. $near_x,$near_y, which does not hold 2,1 .. 14,1"
  fi
done

# A pair without matches (two flat grey frames): the estimate's reason with
# the number of matches, exit 3, and no file.
"$python" -c "
from PIL import Image
Image.new('RGB', (64, 48), (90, 90, 90)).save('$work/flat.bmp')"
"$cli" --auto --depth-map "$work/flat-depth.bmp" --disparity-pfm "$work/flat.pfm" \
  "$work/flat.bmp" "$work/flat.bmp" 2>"$work/err"
code=$?
[ "$code" = 3 ] || fail "flat pair: exit $code, expected 3"
grep -q '^zorn-cli: Смещения не найдены: согласованных совпадений [0-9]\+' "$work/err" ||
  fail "flat pair: $(cat "$work/err")"
[ -e "$work/flat-depth.bmp" ] || [ -e "$work/flat.pfm" ] && fail "flat pair: a file was written"

# A batch: 24 pairs cut from the sample pair at the same place in both
# frames, the left one moved further by the line's own shift, so that each
# holds the sample's planes at offsets (2..14, 1) plus the shift; automatic
# lines (auto cells, and empty cells that --auto fills), given ones, aligned
# and refined ones, and the flat pair, refused.  Each file is what a single
# run of the line writes.
mkdir "$work/batch"
"$python" - "$samples" "$work/batch" <<'PY'
import random, sys
from PIL import Image
samples, folder = sys.argv[1], sys.argv[2]
left, right = (Image.open(f"{samples}/{side}.bmp").convert("RGB") for side in ("left", "right"))
rng = random.Random(7)
w, h = 200, 160
lines = ["left\tright\tfar\tnear\talign\trefine\tdepth-map\tdisparity-pfm"]
single = []
for i in range(99):
    sx, sy = rng.randint(0, 12), rng.randint(-2, 2)
    x0, y0 = rng.randint(12, 320 - w), rng.randint(2, 240 - h - 2)
    right.crop((x0, y0, x0 + w, y0 + h)).save(f"{folder}/r{i}.bmp")
    # offset = left - right, Y up: the left window sits sx further left and sy lower in the picture.
    left.crop((x0 - sx, y0 + sy, x0 - sx + w, y0 + sy + h)).save(f"{folder}/l{i}.bmp")
    kind = i % 4
    if kind == 0:
        cells, args = ["auto", "auto", "", ""], "--auto"
    elif kind == 1:
        cells, args = ["", "", "", "yes"], "--auto --refine"
    elif kind == 2:
        cells, args = ["auto", "auto", "1", "no"], "--auto --align"
    else:
        far, near = f"{sx},{sy + 1}", f"{sx + 16},{sy + 1}"
        cells, args = [far, near, "", ""], f"--far {far} --near {near}"
    lines.append(f"l{i}.bmp\tr{i}.bmp\t" + "\t".join(cells) + f"\td{i}.bmp\tp{i}.pfm")
    single.append(f"l{i}.bmp|r{i}.bmp|d{i}.bmp|p{i}.pfm|{args}")
Image.new("RGB", (64, 48), (90, 90, 90)).save(f"{folder}/flat.bmp")
lines.append("flat.bmp\tflat.bmp\tauto\tauto\t\t\tflat-d.bmp\tflat.pfm")
with open(f"{folder}/manifest.tsv", "w") as out:
    out.write("\n".join(lines) + "\n")
with open(f"{folder}/../single.txt", "w") as out:
    out.write("\n".join(single) + "\n")
PY
# Two slots of one thread each against single runs on every core: the
# bytes must not depend on the number of threads.
"$cli" --batch "$work/batch/manifest.tsv" --auto --threads 2 --jobs 2 --report "$work/batch/report.tsv" 2>"$work/err"
code=$?
[ "$code" = 6 ] || fail "batch with a refused line: exit $code, expected 6: $(cat "$work/err")"
grep -q $'^101\trefused\t[0-9.]*\tСмещения не найдены: согласованных совпадений [0-9]' "$work/batch/report.tsv" ||
  fail "the flat line is not refused with its reason: $(grep '^101' "$work/batch/report.tsv")"
[ -e "$work/batch/flat-d.bmp" ] && fail "the refused line wrote a file"
done_lines=$(grep -c $'\tdone\t' "$work/batch/report.tsv")
[ "$done_lines" = 99 ] || fail "$done_lines lines done, expected 99: $(cat "$work/batch/report.tsv")"
automatic=$(grep -c $'\tdone\t[0-9.]*\tсмещения найдены автоматически по [0-9]* совпадениям: дальнее' "$work/batch/report.tsv")
[ "$automatic" = 75 ] || fail "$automatic lines report automatic offsets, expected 75"
mkdir "$work/single"
while IFS='|' read -r left right depth pfm args; do
  # shellcheck disable=SC2086
  "$cli" --quiet $args --depth-map "$work/single/$depth" --disparity-pfm "$work/single/$pfm" \
    "$work/batch/$left" "$work/batch/$right" || fail "single run of $left ($args): exit $?"
  for file in "$depth" "$pfm"; do
    cmp -s "$work/single/$file" "$work/batch/$file" || fail "$file differs from a single run ($args)"
  done
done <"$work/single.txt"

echo "${#pairs[@]} pairs and a batch of 100 lines, $failures failures"
[ "$failures" = 0 ]
