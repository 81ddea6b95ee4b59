#!/usr/bin/env bash
# Pairs per second of a batch beside the same pairs run one zorn-cli process
# each, in one run: 200 crops of about 450 x 375 of the real pairs, area 64 x 1
# (far 0,0, near 63,0), R = 3, a depth map written for each.  Then the peak
# resident memory of the batch after 20 and after 200 of the same pairs.
# Usage: bench/batch_bench.sh [BUILD_DIR] [PAIRS] [ROUNDS]; the fastest of
# ROUNDS (default 3) rounds counts.  Run it on a quiet machine
# (on the shared development machine: under flock /tmp/zorn-cpu.lock).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
pairs=${2:-200}
rounds=${3:-3}
cli="$build/cli/zorn-cli"
stereo="$root/../shared/testdata/stereo"
[ -d "$stereo" ] || { echo "no real pairs at $stereo" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Crops at different places of the scenes that are at least 440 x 370, so
# that no two pairs are the same file.
python3 - "$stereo" "$work" "$pairs" <<'EOF'
import struct, sys
stereo, work, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
W, H = 440, 370

def read(path):
    data = open(path, "rb").read()
    w, h = struct.unpack("<ii", data[18:26])
    offset = struct.unpack("<I", data[10:14])[0]
    row = (w * 3 + 3) // 4 * 4
    return w, h, [data[offset + y * row: offset + y * row + w * 3] for y in range(h)]

def write(path, rows):
    row = (W * 3 + 3) // 4 * 4
    head = b"BM" + struct.pack("<IHHI", 54 + row * H, 0, 0, 54)
    head += struct.pack("<iiiHHIIiiII", 40, W, H, 1, 24, 0, row * H, 2835, 2835, 0, 0)
    open(path, "wb").write(head + b"".join(r + bytes(row - len(r)) for r in rows))

scenes = []
for name in ("teddy", "cones", "art", "reindeer", "aloe", "art_full"):
    left, right = read(f"{stereo}/{name}/left.bmp"), read(f"{stereo}/{name}/right.bmp")
    w, h = left[0], left[1]
    places = [(x, y) for y in range(0, h - H + 1, 3) for x in range(0, w - W + 1, 3)]
    scenes.append((left[2], right[2], places))
with open(f"{work}/pairs.tsv", "w") as manifest:
    manifest.write("left\tright\tdepth-map\n")
    for i in range(count):
        left, right, places = scenes[i % len(scenes)]
        x, y = places[(i // len(scenes) * 7) % len(places)]
        for side, rows in (("l", left), ("r", right)):
            write(f"{work}/{i}{side}.bmp", [r[x * 3:(x + W) * 3] for r in rows[y:y + H]])
        manifest.write(f"{i}l.bmp\t{i}r.bmp\tdepth-{i}.bmp\n")
EOF
area=(--far 0,0 --near 63,0 --radius 3)
rate() { python3 -c "import sys; print(f'{int(sys.argv[1]) / (int(sys.argv[2]) / 1e9):.1f}')" "$1" "$2"; }
now() { date +%s%N; }

echo "$pairs pairs of 440 x 370, area 64 x 1, R = 3, $(nproc) cores, the fastest of $rounds rounds"
# Warm the page cache and the program so that no variant pays for the first.
cat "$work"/*.bmp >/dev/null
"$cli" --quiet "${area[@]}" "$work/0l.bmp" "$work/0r.bmp"

separate() {
  for ((i = 0; i < pairs; i++)); do
    "$cli" --quiet "${area[@]}" --depth-map "$work/single-$i.bmp" "$work/${i}l.bmp" "$work/${i}r.bmp"
  done
}
batch() { rm -f "$work"/depth-*.bmp && "$cli" --batch "$work/pairs.tsv" --quiet --jobs "$1" "${area[@]}"; }
# Nanoseconds of the fastest of the rounds; the rounds of all variants take turns,
# so that a passing load on the machine does not fall on one variant alone.
declare -A best
for ((round = 0; round < rounds; round++)); do
  for variant in separate "batch 1" "batch 2"; do
    start=$(now)
    $variant
    took=$(($(now) - start))
    [ -z "${best[$variant]:-}" ] || [ "$took" -lt "${best[$variant]}" ] && best[$variant]=$took
    [ "$variant" = separate ] && continue
    for ((i = 0; i < pairs; i++)); do
      cmp -s "$work/single-$i.bmp" "$work/depth-$i.bmp" || { echo "pair $i: $variant wrote other bytes" >&2; exit 1; }
    done
  done
done
ratio() { python3 -c "import sys; print(f'{int(sys.argv[1]) / int(sys.argv[2]):.2f}')" "$1" "$2"; }
echo "separate zorn-cli runs:   $(rate "$pairs" "${best[separate]}") pairs/s"
for jobs in 1 2; do
  echo "--batch --jobs $jobs:          $(rate "$pairs" "${best[batch $jobs]}") pairs/s," \
    "$(ratio "${best[separate]}" "${best[batch $jobs]}") x the separate runs"
done

# The same batch cut after 20 lines: memory must not grow with the pairs.
head -n 21 "$work/pairs.tsv" >"$work/first20.tsv"
for jobs in 1 2; do
  for manifest in first20 pairs; do
    lines=$(($(wc -l <"$work/$manifest.tsv") - 1))
    /usr/bin/time -f %M -o "$work/rss" "$cli" --batch "$work/$manifest.tsv" --quiet --jobs "$jobs" "${area[@]}"
    echo "peak resident memory, --jobs $jobs, $lines pairs: $(($(cat "$work/rss") / 1024)) MiB"
  done
done
