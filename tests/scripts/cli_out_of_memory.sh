#!/usr/bin/env bash
# zorn-cli short of memory.  Under address-space limits around what a
# 2048 x 1536 pair needs, every run either finishes with the unlimited run's
# file or ends with exit 7 and the Russian message: never an abort.  Skipped
# (exit 77) under a sanitizer, which reserves terabytes of address space.
# Usage: cli_out_of_memory.sh BUILD_DIR SOURCE_DIR
set -u
cli="$(cd "$1" && pwd)/cli/zorn-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "SKIP: no numpy for /usr/bin/python3"; exit 77; }

# The largest pair; the left frame is the right one shifted.
/usr/bin/python3 - "$work" <<'EOF'
import struct, sys
import numpy as np
folder = sys.argv[1]
rng = np.random.default_rng(7)

def bmp(path, pixels):
    h, w, _ = pixels.shape
    row = (w * 3 + 3) // 4 * 4
    data = b"BM" + struct.pack("<IHHI", 54 + row * h, 0, 0, 54)
    data += struct.pack("<iiiHHIIiiII", 40, w, h, 1, 24, 0, row * h, 2835, 2835, 0, 0)
    padded = np.zeros((h, row), dtype=np.uint8)
    padded[:, : w * 3] = pixels[::-1].reshape(h, w * 3)
    open(path, "wb").write(data + padded.tobytes())

w, h = 2048, 1536
texture = rng.integers(0, 256, size=(h, w + 8, 3), dtype=np.uint8)
bmp(f"{folder}/большой левый.bmp", texture[:, 4 : 4 + w])
bmp(f"{folder}/большой правый.bmp", texture[:, 0:w])
EOF

out_of_memory="Недостаточно памяти: поиску нужно около 140 МиБ"
if ldd "$cli" | grep -q -e libasan -e libtsan; then
  echo "SKIP: zorn-cli is built with a sanitizer"
  exit 77
fi
big=("$work/большой левый.bmp" "$work/большой правый.bmp")
"$cli" --quiet --far 0,0 --near 6,0 --depth-map "$work/whole.bmp" "${big[@]}" || fail "unlimited run: exit $?"
# The limits: from well below what the working state takes up past what the
# whole run takes, in steps that meet the state, the frames, the threads.
refused=0 finished=0
for mib in 120 160 $(seq 200 4 300); do
  rm -f "$work/limited.bmp"
  prlimit --as=$((mib * 1048576)) "$cli" --quiet --far 0,0 --near 6,0 --depth-map "$work/limited.bmp" "${big[@]}" \
    2>"$work/limited.err"
  code=$?
  case $code in
    0)
      finished=$((finished + 1))
      cmp -s "$work/whole.bmp" "$work/limited.bmp" || fail "$mib MiB: finished with another depth map"
      ;;
    7)
      refused=$((refused + 1))
      grep -qF "zorn-cli: $out_of_memory" "$work/limited.err" || fail "$mib MiB: exit 7 without the message: $(cat "$work/limited.err")"
      [ -e "$work/limited.bmp" ] && fail "$mib MiB: a depth map after running out of memory"
      ;;
    *) fail "$mib MiB: exit $code: $(cat "$work/limited.err")" ;;
  esac
done
echo "memory limits: $refused refused with the message, $finished finished"
[ "$refused" -gt 0 ] || fail "no limit was too small: the table no longer reaches below the working state"
[ "$finished" -gt 0 ] || fail "no limit was large enough: the run now needs more than 300 MiB"

# The refined search, and a batch whose every slot lacks its working state.
prlimit --as=$((160 * 1048576)) "$cli" --quiet --refine --far 0,0 --near 6,0 --depth-map "$work/r.bmp" "${big[@]}" \
  2>"$work/refine.err"
code=$?
[ "$code" = 7 ] && grep -qF "$out_of_memory" "$work/refine.err" || fail "--refine at 160 MiB: exit $code: $(cat "$work/refine.err")"
printf 'left\tright\tfar\tnear\tdepth-map\n' >"$work/batch.tsv"
for i in 1 2 3; do printf '%s\t%s\t0,0\t6,0\tпакет %s.bmp\n' "${big[0]}" "${big[1]}" "$i" >>"$work/batch.tsv"; done
prlimit --as=$((160 * 1048576)) "$cli" --batch "$work/batch.tsv" --jobs 2 2>"$work/batch.err"
code=$?
[ "$code" = 6 ] || fail "batch at 160 MiB: exit $code: $(cat "$work/batch.err")"
for line in 2 3 4; do
  grep -qF "строка $line: $out_of_memory" "$work/batch.err" || fail "batch at 160 MiB: line $line: $(cat "$work/batch.err")"
done
grep -qF "не удалось 3" "$work/batch.err" || fail "batch at 160 MiB: summary: $(cat "$work/batch.err")"

echo "$failures failures"
[ "$failures" = 0 ]
