#!/usr/bin/env bash
# zorn-cli --gdepth read back by exiftool (Debian's libimage-exiftool-perl),
# not by our code: the GDepth properties, the depth PNG in Data (through
# extended XMP once it outgrows one segment) decoded by Pillow, and the
# picture itself still a JPEG of the right frame.
# Usage: cli_gdepth.sh BUILD_DIR SOURCE_DIR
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
command -v exiftool >/dev/null || { echo "SKIP: no exiftool (libimage-exiftool-perl)"; exit 77; }

# A small pair whose left frame is the right one moved 4 pixels, whose depth
# PNG fits the main XMP segment, and a large pair of unrelated noise, whose
# depths are as random and whose PNG does not fit.
"$python" - "$work" <<'EOF'
import sys
import numpy as np
from PIL import Image
rng = np.random.default_rng(3)
for name, (h, w) in (("small", (40, 64)), ("large", (400, 600))):
    wide = rng.integers(0, 256, (h, w + 4, 3), dtype=np.uint8)
    Image.fromarray(wide[:, 4:]).save(f"{sys.argv[1]}/{name}-right.bmp")
    left = wide[:, :-4] if name == "small" else rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    Image.fromarray(left).save(f"{sys.argv[1]}/{name}-left.bmp")
EOF

while IFS='|' read -r name args near far; do
  # shellcheck disable=SC2086
  "$cli" --quiet $args --gdepth "$work/$name.jpg" "$work/${name%%-*}-left.bmp" "$work/${name%%-*}-right.bmp" ||
    { fail "$name: exit $?"; continue; }
  exiftool -s -s -s -XMP-GDepth:Format -XMP-GDepth:Mime -XMP-GDepth:Near -XMP-GDepth:Far "$work/$name.jpg" >"$work/$name.tags"
  printf 'RangeInverse\nimage/png\n%s\n%s\n' "$near" "$far" | cmp -s - "$work/$name.tags" ||
    fail "$name: tags $(tr '\n' ' ' <"$work/$name.tags"), expected RangeInverse image/png $near $far"
  exiftool -b -XMP-GDepth:DepthImage "$work/$name.jpg" >"$work/$name-depth.png"
  "$python" - "$work/$name.jpg" "$work/$name-depth.png" "$work/${name%%-*}-right.bmp" "${args##*--radius }" <<'EOF' ||
import sys
import numpy as np
from PIL import Image
photo, depth, right, radius = Image.open(sys.argv[1]), Image.open(sys.argv[2]), Image.open(sys.argv[3]), int(sys.argv[4])
assert photo.format == "JPEG" and photo.size == right.size, f"picture {photo.format} {photo.size}"
assert depth.format == "PNG" and depth.mode == "L" and depth.size == right.size, f"depth {depth.mode} {depth.size}"
d = np.asarray(depth)
H, W = d.shape
y = H - 1 - np.arange(H)
known = (y >= radius) & (y <= H - radius - 2)
assert (d[~known] == 255).all(), "rows without depth are not stored as far"
# Offset 4 is depth 2 of 8 from the far offset 2: 255 - round(2 * 255 / 8).
# Unrelated noise gets any depth 0..8, each stored as 255 - its level.
inner = d[known][:, 12:W - 12]
if W < 100:
    assert (inner == 191).all(), f"interior values {np.unique(inner)}"
else:
    stored = {255 - (k * 255 + 4) // 8 for k in range(9)}
    assert set(np.unique(d[known]).tolist()) <= stored, f"values {np.unique(d[known])}"
    assert len(np.unique(inner)) > 5, "noise gave too few depths"
EOF
    fail "$name: the depth read back"
done <<EOF
small|--far 2,0 --near 10,0 --radius 2|1|5
small-camera|--far 2,0 --near 10,0 --focal 100 --baseline 0.5 --radius 2|5|25
large|--far 2,0 --near 10,0 --radius 3|1|5
EOF

# The large one needs extended XMP: exiftool sees the GUID and rebuilt Data.
exiftool -s -s -s -XMP-xmpNote:HasExtendedXMP "$work/large.jpg" | grep -qE '^[0-9A-F]{32}$' ||
  fail "large: no HasExtendedXMP"
exiftool -s -s -s -XMP-xmpNote:HasExtendedXMP "$work/small.jpg" | grep -q . && fail "small: extended XMP not needed"
for name in small large; do
  exiftool -validate -warning -a "$work/$name.jpg" | grep -i 'warning' && fail "$name: exiftool warns"
done

# Offsets that give no distance are refused before the search, nothing written.
for args in "--far 0,0 --near 8,0" "--far 8,0 --near 2,0" "--far -3,0 --near 5,0"; do
  # shellcheck disable=SC2086
  "$cli" --quiet $args --gdepth "$work/refused.jpg" "$work/small-left.bmp" "$work/small-right.bmp" 2>"$work/err"
  [ $? = 2 ] || fail "$args: not refused with exit 2"
  grep -q -- '--gdepth' "$work/err" || fail "$args: refusal $(cat "$work/err")"
  [ -e "$work/refused.jpg" ] && fail "$args: a file was written"
done

[ $failures = 0 ] && echo "all passed"
exit $((failures > 0))
