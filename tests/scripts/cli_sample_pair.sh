#!/usr/bin/env bash
# Runs the command that samples/README.md shows, as it stands there, and
# checks the depths against the scene's true offsets where they are
# unambiguous; also checks that the committed pair is what the script renders.
# Usage: cli_sample_pair.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$source/samples/make_sample_pair.py" "$work" || exit 1
for side in left right; do
  cmp -s "$work/$side.bmp" "$source/samples/$side.bmp" ||
    { echo "FAIL: samples/$side.bmp is not what make_sample_pair.py renders"; exit 1; }
done

command=$(grep -m1 '^build/cli/zorn-cli ' "$source/samples/README.md")
[ -n "$command" ] || { echo "FAIL: no zorn-cli command in samples/README.md"; exit 1; }
output=$(sed -E 's/.*--depth-map ([^ ]+).*/\1/' <<<"$command")

# A fresh clone's layout: build/ and samples/ side by side.
mkdir -p "$work/run/build"
ln -s "$build/cli" "$work/run/build/cli"
ln -s "$source/samples" "$work/run/samples"
(cd "$work/run" && eval "$command") || { echo "FAIL: '$command' ended with $?"; exit 1; }

python3 - "$work/run/$output" <<'EOF'
import struct, sys

data = open(sys.argv[1], "rb").read()
width, height = struct.unpack("<ii", data[18:26])
assert (width, height) == (320, 240), f"size {width} x {height}"
row_bytes = (width * 3 + 3) // 4 * 4

def depth(x, y):
    at = 54 + y * row_bytes + x * 3
    b, g, r = data[at:at + 3]
    assert b == g == r, f"channels differ at ({x}, {y})"
    return b

# name, x range, y range (right frame, from the bottom row), true depth
regions = [
    ("background, top", (8, 300), (222, 232), 0),
    ("background, bottom left", (8, 100), (8, 32), 0),
    ("background, right", (250, 300), (8, 115), 0),
    ("A", (28, 100), (48, 201), 3),
    ("B", (183, 291), (133, 211), 7),
    ("C", (118, 221), (28, 91), 12),
]
LARGEST_BAD_FRACTION = 0.01
failed = False
for name, (x0, x1), (y0, y1), truth in regions:
    pixels = [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)]
    bad = sum(depth(x, y) != truth for x, y in pixels)
    print(f"{name}: depth {truth}, {bad} of {len(pixels)} pixels wrong")
    failed |= bad > LARGEST_BAD_FRACTION * len(pixels)
# With radius 3, rows 0..2 and 236..239 are never searched and stay 0.
unsearched = [depth(x, y) for y in (0, 1, 2, 236, 237, 238, 239) for x in range(width)]
if any(unsearched):
    print("unsearched rows are not 0")
    failed = True
sys.exit(1 if failed else 0)
EOF
