#!/usr/bin/env bash
# zorn-cli --batch against single runs: a dozen small pairs of different
# sizes and areas give the same files as zorn-cli gives for each pair alone,
# with one job or three, in three shards, and after a run killed halfway and
# resumed with --skip-existing; refused and failed lines are reported and do
# not stop the others.
# Usage: cli_batch.sh BUILD_DIR SOURCE_DIR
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

frames="кадры с пробелами"
mkdir "$work/$frames"
# Pairs made here: a random texture, the left frame the right one displaced by
# the pair's offset.  Columns: sizes, areas (one of them vertical, one walked
# backwards), radii down to 0 and past the frame's height, widths, max-depth.
python3 - "$work/$frames" "$work/pairs.tsv" <<'EOF'
import random, struct, sys
folder, manifest = sys.argv[1], sys.argv[2]
rng = random.Random(14)

def bmp(path, w, h, pixel):
    row = (w * 3 + 3) // 4 * 4
    data = bytearray(b"BM" + struct.pack("<IHHI", 54 + row * h, 0, 0, 54))
    data += struct.pack("<iiiHHIIiiII", 40, w, h, 1, 24, 0, row * h, 2835, 2835, 0, 0)
    for y in range(h):
        line = bytearray()
        for x in range(w):
            line += bytes(pixel(x, y))
        data += line + bytes(row - len(line))
    open(path, "wb").write(data)

# w, h, true offset, far, near, radius, width, max-depth, outputs
pairs = [
    (97, 61, (5, 0), "0,0", "9,0", "3", "", "", "both"),
    (23, 17, (2, 1), "0,0", "4,2", "1", "", "", "depth"),
    (160, 120, (7, 0), "12,0", "2,0", "2", "100", "", "both"),
    (40, 30, (0, 3), "0,-2", "0,5", "0", "", "300", "picture"),
    (64, 48, (3, 0), "0,0", "8,1", "", "64", "", "both"),
    (18, 18, (1, 0), "0,0", "3,0", "9", "", "", "depth"),
    (150, 40, (11, 0), "4,0", "20,0", "4", "31", "", "both"),
    (71, 71, (4, 2), "2,1", "6,3", "2", "", "7", "both"),
    (33, 80, (6, 0), "0,0", "10,0", "3", "200", "", "depth"),
    (120, 90, (9, 1), "5,0", "14,2", "5", "", "", "picture"),
    (200, 150, (13, 0), "0,0", "24,0", "3", "450", "", "both"),
    (48, 36, (2, 0), "6,0", "0,0", "1", "", "-1", "both"),
]
with open(manifest, "w", encoding="utf-8") as out:
    out.write("left\tright\tfar\tnear\tradius\twidth\tmax-depth\tdepth-map\t3dbmp\n")
    for i, (w, h, (dx, dy), far, near, radius, width, max_depth, outputs) in enumerate(pairs):
        texture = [[tuple(rng.randrange(256) for _ in range(3)) for _ in range(w + 40)] for _ in range(h + 40)]
        right = lambda x, y: texture[y + 20][x + 20]
        left = lambda x, y: texture[y + 20 - dy][x + 20 - dx]
        bmp(f"{folder}/левый {i}.bmp", w, h, left)
        bmp(f"{folder}/правый {i}.bmp", w, h, right)
        depth = f"глубина {i}.bmp" if outputs in ("both", "depth") else ""
        picture = f"картинка {i}.3d" if outputs in ("both", "picture") else ""
        out.write(f"../кадры с пробелами/левый {i}.bmp\t../кадры с пробелами/правый {i}.bmp\t"
                  f"{far}\t{near}\t{radius}\t{width}\t{max_depth}\t{depth}\t{picture}\n")
EOF
lines=$(($(wc -l <"$work/pairs.tsv") - 1))

# The reference: each line as a single run, empty cells left to the defaults
# (tabs become unit separators: read would merge adjacent tabs).
mkdir "$work/single"
while IFS=$'\037' read -r left right far near radius width max_depth depth picture; do
  args=(--quiet --far "$far" --near "$near")
  [ -n "$radius" ] && args+=(--radius "$radius")
  [ -n "$width" ] && args+=(--width "$width")
  [ -n "$max_depth" ] && args+=(--max-depth "$max_depth")
  [ -n "$depth" ] && args+=(--depth-map "$work/single/$depth")
  [ -n "$picture" ] && args+=(--3dbmp "$work/single/$picture")
  (cd "$work/single" && "$cli" "${args[@]}" "$left" "$right") || fail "single run of $left: exit $?"
done < <(tail -n +2 "$work/pairs.tsv" | tr '\t' '\037')
outputs=$(ls "$work/single" | wc -l)
[ "$outputs" -gt "$lines" ] || fail "only $outputs files from $lines single runs"

# Runs a copy of the manifest in its own folder: run NAME ARGS...
run() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  cp "$work/pairs.tsv" "$work/$name/pairs.tsv"
  "$cli" --batch "$work/$name/pairs.tsv" "$@" 2>"$work/$name.err"
}
same_files() {
  local name=$1
  for file in "$work/single"/*; do
    cmp -s "$file" "$work/$name/$(basename "$file")" || fail "$name: $(basename "$file") differs from the single run"
  done
  [ "$(ls "$work/$name" | grep -vc -e '^pairs.tsv$' -e '\.report$')" = "$outputs" ] ||
    fail "$name: other files than the single runs': $(ls "$work/$name")"
}
# Prints the report's statuses as "line status" in the order of the manifest.
statuses() { tail -n +2 "$1" | cut -f1,2 | tr '\t' ' '; }

for jobs in 1 3; do
  run "jobs$jobs" --jobs "$jobs" --report "$work/jobs$jobs/pairs.report" || fail "--jobs $jobs: exit $?: $(cat "$work/jobs$jobs.err")"
  same_files "jobs$jobs"
  grep -qxF "пакет: строк $lines из $lines, готово $lines, пропущено 0, отклонено 0, не удалось 0" \
    < <(sed -E 's/; [0-9.]+ с, [0-9.]+ пар\/с$//' "$work/jobs$jobs.err") ||
    fail "--jobs $jobs: stderr is not the summary line alone: $(cat "$work/jobs$jobs.err")"
  [ "$(statuses "$work/jobs$jobs/pairs.report")" = "$(seq 2 $((lines + 1)) | sed 's/$/ done/')" ] ||
    fail "--jobs $jobs: report $(cat "$work/jobs$jobs/pairs.report")"
done

# Three shards into one folder: every line exactly once, all done.
for k in 0 1 2; do
  run shards --shard "$k/3" --quiet --report "$work/shards/$k.report" || fail "--shard $k/3: exit $?"
  [ -s "$work/shards.err" ] && fail "--shard $k/3 --quiet: stderr: $(cat "$work/shards.err")"
done
same_files shards
cat "$work/shards"/[012].report | grep -v '^line' | cut -f1,2 | sort -n >"$work/union"
[ "$(cat "$work/union")" = "$(seq 2 $((lines + 1)) | sed 's/$/\tdone/')" ] ||
  fail "the shards' reports are not every line once: $(cat "$work/union")"
[ "$(cut -f1 "$work/shards/1.report" | tail -n +2 | tr '\n' ' ')" = "3 6 9 12 " ] ||
  fail "--shard 1/3 took other lines than 3 6 9 12: $(cat "$work/shards/1.report")"

# Killed halfway: the seventh pair's left frame is a pipe nobody writes to, so
# the run stops there for certain; after the kill the real frame comes in and
# --skip-existing redoes nothing that was done.
mkdir "$work/resume"
sed 's|^../кадры с пробелами/левый 6.bmp|gate.bmp|' "$work/pairs.tsv" >"$work/resume/pairs.tsv"
mkfifo "$work/resume/gate.bmp"
"$cli" --batch "$work/resume/pairs.tsv" --jobs 1 --quiet 2>"$work/resume.err" &
batch_pid=$!
before=$(tail -n +2 "$work/pairs.tsv" | head -n 6 | cut -f8,9 | tr '\t' '\n' | grep -v '^$')
while kill -0 "$batch_pid" 2>/dev/null; do
  all=yes
  while read -r file; do [ -e "$work/resume/$file" ] || all=""; done <<<"$before"
  [ -n "$all" ] && break
  sleep 0.1
done
kill -0 "$batch_pid" 2>/dev/null || fail "the run did not wait at the pipe"
kill -KILL "$batch_pid"
wait "$batch_pid" 2>/dev/null
batch_pid=""
inodes() { (cd "$work/resume" && while read -r file; do stat -c '%n %i' "$file"; done <<<"$before"); }
kept=$(inodes)
rm "$work/resume/gate.bmp"
cp "$work/$frames/левый 6.bmp" "$work/resume/gate.bmp"
"$cli" --batch "$work/resume/pairs.tsv" --skip-existing --jobs 2 --quiet --report "$work/resume/pairs.report" ||
  fail "resumed run: exit $?"
[ "$(inodes)" = "$kept" ] || fail "files done before the kill were written again"
[ "$(statuses "$work/resume/pairs.report")" = "$( (seq 2 7 | sed 's/$/ skipped/'; seq 8 $((lines + 1)) | sed 's/$/ done/'))" ] ||
  fail "resumed report: $(cat "$work/resume/pairs.report")"
rm "$work/resume/gate.bmp"
same_files resume

# Refused and failed lines in the middle: reported by line, the others done, exit 6.
mkdir "$work/mixed"
{
  head -n 3 "$work/pairs.tsv"
  printf 'нет такого.bmp\t../%s/правый 1.bmp\t0,0\t4,2\t1\t\t\tx.bmp\t\n' "$frames"
  sed -n 4p "$work/pairs.tsv"
  printf '../%s/левый 1.bmp\t../%s/правый 1.bmp\t3,3\t3,3\t1\t\t\ty.bmp\t\n' "$frames" "$frames"
  printf '../%s/левый 1.bmp\t../%s/правый 1.bmp\t0,0\t4,2\t1\t\t\tнет папки/z.bmp\t\n' "$frames" "$frames"
  sed -n 5p "$work/pairs.tsv"
} >"$work/mixed/pairs.tsv"
"$cli" --batch "$work/mixed/pairs.tsv" --jobs 2 --report "$work/mixed/pairs.report" 2>"$work/mixed.err"
code=$?
[ "$code" = 6 ] || fail "a batch with refused lines ended with $code"
[ "$(statuses "$work/mixed/pairs.report" | tr '\n' ' ')" = "2 done 3 done 4 refused 5 done 6 refused 7 failed 8 done " ] ||
  fail "mixed report: $(cat "$work/mixed/pairs.report")"
for needle in "строка 4: Не удалось загрузить «$work/mixed/нет такого.bmp»" "строка 6: Ближнее смещение совпадает" \
  "строка 7: Не удалось сохранить «$work/mixed/нет папки/z.bmp»" "отклонено 2, не удалось 1"; do
  grep -qF "$needle" "$work/mixed.err" || fail "stderr lacks «$needle»: $(cat "$work/mixed.err")"
done
grep -qP '^4\trefused\t[0-9.]+\tНе удалось загрузить' "$work/mixed/pairs.report" || fail "report lacks the reason of line 4"
for i in 1 2; do cmp -s "$work/single/глубина $i.bmp" "$work/mixed/глубина $i.bmp" || fail "mixed: глубина $i.bmp"; done

# One-file pairs (the pair column) and 16-bit depth PNGs: side-by-side PNGs made
# here, split by the command line's --split; the widest is scaled down to fit,
# which its line's report entry tells.
mkdir "$work/photos"
python3 - "$work/photos" <<'EOF2'
import random, struct, sys, zlib
folder = sys.argv[1]
rng = random.Random(13)
def png(path, w, h, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
with open(f"{folder}/pairs.tsv", "w") as manifest:
    manifest.write("pair\tfar\tnear\tdepth-map\tdepth-png16\n")
    for i, (w, h, shift) in enumerate([(90, 60, 4), (2100, 24, 6), (41, 33, 2)]):
        texture = [[tuple(rng.randrange(256) for _ in range(3)) for _ in range(w + 10)] for _ in range(h)]
        # parallel: the left view on the left half, displaced by shift against the right one
        png(f"{folder}/пара {i}.png", 2 * w, h,
            lambda x, y: texture[y][x + 10 - shift] if x < w else texture[y][x - w + 10])
        manifest.write(f"пара {i}.png\t0,0\t{shift + 2},0\tглубина {i}.bmp\tглубина {i}.png\n")
EOF2
mkdir "$work/photos-single"
while IFS=$'\037' read -r pair far near depth png16; do
  (cd "$work/photos" && "$cli" --quiet --split parallel --far "$far" --near "$near" --depth-map "../photos-single/$depth" \
    --depth-png16 "../photos-single/$png16" "$pair") || fail "single run of $pair: exit $?"
done < <(tail -n +2 "$work/photos/pairs.tsv" | tr '\t' '\037')
"$cli" --batch "$work/photos/pairs.tsv" --split parallel --jobs 2 --report "$work/photos/pairs.report" 2>"$work/photos.err" ||
  fail "batch of one-file pairs: exit $?: $(cat "$work/photos.err")"
for file in "$work/photos-single"/*; do
  cmp -s "$file" "$work/photos/$(basename "$file")" || fail "one-file pairs: $(basename "$file") differs from the single run"
done
[ "$(ls "$work/photos-single" | wc -l)" = 6 ] || fail "one-file pairs: single runs wrote $(ls "$work/photos-single")"
grep -qP '^3\tdone\t[0-9.]+\t«.*пара 1.png» .+' "$work/photos/pairs.report" ||
  fail "the scaled pair's notice is not in the report: $(cat "$work/photos/pairs.report")"
grep -qF "строка 3: «$work/photos/пара 1.png»" "$work/photos.err" || fail "the scaled pair's notice on stderr: $(cat "$work/photos.err")"

# A bad manifest runs nothing: exit 2 naming the line and the column.
printf 'left\tright\tfar\tnear\nl.bmp\tr.bmp\t1,1\tfar\n' >"$work/bad.tsv"
"$cli" --batch "$work/bad.tsv" 2>"$work/bad.err"
code=$?
[ "$code" = 2 ] || fail "a bad manifest ended with $code"
grep -qF "строка 2, столбец near" "$work/bad.err" || fail "bad manifest message: $(cat "$work/bad.err")"

# A terminal gets one progress bar for the whole batch.
mkdir "$work/tty"
cp "$work/pairs.tsv" "$work/tty/"
script -qec "'$cli' --batch '$work/tty/pairs.tsv'" /dev/null >"$work/tty.out"
grep -q "$lines/$lines пар 100%" "$work/tty.out" || fail "no batch progress bar on a terminal: $(cat "$work/tty.out")"
grep -q 'строк 100%' "$work/tty.out" && fail "a pair's own progress bar inside the batch"

echo "$lines pairs, $failures failures"
[ "$failures" = 0 ]
