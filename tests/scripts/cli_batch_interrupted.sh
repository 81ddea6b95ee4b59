#!/usr/bin/env bash
# A batch of 60 pairs killed with SIGKILL when it is held at a tenth, a half
# and nine tenths of its lines, then run again with --skip-existing: every file
# is then the uninterrupted batch's byte for byte, the files that existed at
# the kill were whole already, no hidden temporary file is left, and the
# second run's report says which lines it skipped and which it did.
# Usage: cli_batch_interrupted.sh BUILD_DIR SOURCE_DIR; exit 77 without numpy.
set -u
cli="$(cd "$1" && pwd)/cli/zorn-cli"
work=$(mktemp -d)
batch_pid=""
cleanup() {
  [ -n "$batch_pid" ] && kill -KILL "$batch_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "SKIP: no numpy for /usr/bin/python3"; exit 77; }

pairs=60
# Crops of one random texture, each pair displaced by its own offset.  The
# kills wait for the test's own events, not for the pairs to take a while:
# small areas keep the batch quick.
reach=12 rise=1
mkdir "$work/frames"
/usr/bin/python3 - "$work/frames" "$work/pairs.tsv" "$pairs" "$reach" "$rise" <<'EOF'
import struct, sys
import numpy as np
folder, manifest, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
reach, rise = int(sys.argv[4]), int(sys.argv[5])
rng = np.random.default_rng(60)
texture = rng.integers(0, 256, size=(400, 520, 3), dtype=np.uint8)
w, h = 256, 192

def bmp(path, pixels):
    # bottom-up BGR rows; 256 * 3 bytes needs no padding
    data = b"BM" + struct.pack("<IHHI", 54 + w * h * 3, 0, 0, 54)
    data += struct.pack("<iiiHHIIiiII", 40, w, h, 1, 24, 0, w * h * 3, 2835, 2835, 0, 0)
    open(path, "wb").write(data + pixels[::-1].tobytes())

with open(manifest, "w", encoding="utf-8") as out:
    out.write("left\tright\tfar\tnear\tradius\tdepth-map\t3dbmp\n")
    for i in range(count):
        x0, y0 = 40 + (i * 37) % 200, 20 + (i * 23) % 160
        dx, dy = 3 + i % 17, i % 3 - 1
        right = texture[y0:y0 + h, x0:x0 + w]
        left = texture[y0 - dy:y0 - dy + h, x0 - dx:x0 - dx + w]
        bmp(f"{folder}/левый {i}.bmp", left)
        bmp(f"{folder}/правый {i}.bmp", right)
        out.write(f"../frames/левый {i}.bmp\t../frames/правый {i}.bmp\t0,{-rise}\t{dx + reach},{rise}\t{2 + i % 3}\t"
                  f"глубина {i}.bmp\tкартинка {i}.3d\n")
EOF
outputs=$((2 * pairs))

mkdir "$work/whole"
cp "$work/pairs.tsv" "$work/whole/"
start=$(date +%s%N)
"$cli" --batch "$work/whole/pairs.tsv" --jobs 2 --quiet || fail "uninterrupted batch: exit $?"
echo "the uninterrupted batch took $((($(date +%s%N) - start) / 1000000)) ms"
[ "$(ls "$work/whole" | grep -vc '^pairs.tsv$')" = "$outputs" ] || fail "the uninterrupted batch wrote $(ls "$work/whole")"

outputs_in() { find "$1" -maxdepth 1 \( -name 'глубина *' -o -name 'картинка *' \) | wc -l; }

# A line whose left frame is a FIFO holds the batch there: the slot that
# takes it blocks reading a frame that never comes, and the test's opening
# of the FIFO for writing returns once the batch has opened it.  The kill
# then lands at a point the test chooses, however fast the machine.
fifo_manifest() {
  local blocked=$1 fifo=$2
  /usr/bin/python3 - "$work/pairs.tsv" "$blocked" "$fifo" <<'EOF2'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines(True)
fields = lines[int(sys.argv[2]) + 1].split("\t")
fields[0] = sys.argv[3]
lines[int(sys.argv[2]) + 1] = "\t".join(fields)
sys.stdout.write("".join(lines))
EOF2
}

# Kills a batch of JOBS slots held at line BLOCKED (from 0), then resumes it.
# One slot kills once every line before BLOCKED is written: exactly those
# lines' files exist.  Two slots kill as soon as the FIFO is opened, the
# other slot somewhere in its own line, or once every other line is written.
interrupted() {
  local name=$1 blocked=$2 jobs=$3 wait_for=$4 dir="$work/killed$1"
  mkdir "$dir"
  mkfifo "$work/held$name.bmp"
  fifo_manifest "$blocked" "$work/held$name.bmp" >"$dir/pairs.tsv"
  "$cli" --batch "$dir/pairs.tsv" --jobs "$jobs" --quiet &
  batch_pid=$!
  exec 3>"$work/held$name.bmp"
  local wanted=0
  case $wait_for in
    before) wanted=$((2 * blocked)) ;;
    others) wanted=$((outputs - 2)) ;;
  esac
  until [ "$(outputs_in "$dir")" -ge "$wanted" ]; do
    kill -0 "$batch_pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -KILL "$batch_pid" 2>/dev/null || fail "$name: the batch ended while held at line $((blocked + 2))"
  wait "$batch_pid" 2>/dev/null
  exec 3>&-
  batch_pid=""
  cp "$work/pairs.tsv" "$dir/pairs.tsv"
  local existed
  existed=$(outputs_in "$dir")
  [ "$existed" -lt "$outputs" ] || fail "$name: every file exists although line $((blocked + 2)) was held"
  [ "$wait_for" = before ] && [ "$existed" != "$wanted" ] &&
    fail "$name: one slot held at line $((blocked + 2)) left $existed files instead of $wanted"
  echo "$name: killed with $existed of $outputs files written; left behind: $(cd "$dir" && ls -A | grep '^\.' | tr '\n' ' ')"
  # What a kill leaves is whole: a file exists only once it is complete.
  for file in "$dir"/глубина* "$dir"/картинка*; do
    [ -e "$file" ] || continue
    cmp -s "$file" "$work/whole/${file##*/}" || fail "$name: ${file##*/} was torn by the kill"
  done
  # A line is skipped only when all of its files exist.
  local expected="" skipped=0 done=0 i
  for i in $(seq 0 $((pairs - 1))); do
    if [ -e "$dir/глубина $i.bmp" ] && [ -e "$dir/картинка $i.3d" ]; then
      expected+="$((i + 2)) skipped"$'\n'
      skipped=$((skipped + 1))
    else
      expected+="$((i + 2)) done"$'\n'
      done=$((done + 1))
    fi
  done
  "$cli" --batch "$dir/pairs.tsv" --jobs 2 --skip-existing --report "$dir/pairs.report" 2>"$dir.err" ||
    fail "$name: resumed batch: exit $?: $(cat "$dir.err")"
  [ "$(tail -n +2 "$dir/pairs.report" | cut -f1,2 | tr '\t' ' ')"$'\n' = "$expected" ] ||
    fail "$name: resumed report: $(cat "$dir/pairs.report")"
  grep -qxF "пакет: строк $pairs из $pairs, готово $done, пропущено $skipped, отклонено 0, не удалось 0" \
    < <(sed -E 's/; [0-9.]+ с, [0-9.]+ пар\/с$//' "$dir.err") ||
    fail "$name: the summary is not «готово $done, пропущено $skipped»: $(cat "$dir.err")"
  for file in "$work/whole"/*; do
    [ "${file##*/}" = pairs.tsv ] && continue
    cmp -s "$file" "$dir/${file##*/}" || fail "$name: ${file##*/} differs from the uninterrupted batch"
  done
  local others
  others=$(cd "$dir" && ls -A | grep -v -e '^pairs.tsv$' -e '^pairs.report$' -e '^глубина ' -e '^картинка ')
  [ -z "$others" ] || fail "$name: left behind after the resumed batch: $others"
  [ "$(outputs_in "$dir")" = "$outputs" ] || fail "$name: $(outputs_in "$dir") files instead of $outputs"
}

# At a tenth with one slot; at half with two, the kill in the middle of the
# other slot's line; at nine tenths with two, every other line written.
interrupted tenth 6 1 before
interrupted half 30 2 fifo
interrupted nine-tenths 54 2 others

echo "$pairs pairs killed three times, $failures failures"
[ "$failures" = 0 ]
