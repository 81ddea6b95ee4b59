#!/usr/bin/env bash
# zorn-cli's files: both engines write the same bytes, names are taken as
# given, the 3Dbmp carries the right frame and the maximum-depth byte, and
# stderr holds the progress only on a terminal.
# Usage: cli_outputs.sh BUILD_DIR SOURCE_DIR
set -u
cli="$1/cli/zorn-cli"
samples="$2/samples"
stereo="$2/../shared/testdata/stereo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Same files from both engines; a real pair too when the test data is there.
pairs=("$samples|--far 2,1 --near 16,1 --radius 2 --width 200")
[ -d "$stereo/tsukuba" ] && pairs+=("$stereo/tsukuba|--far 5,0 --near 14,0")
[ -d "$stereo/venus" ] && pairs+=("$stereo/venus|--far 20,1 --near 3,-1 --radius 5 --width 500")
for entry in "${pairs[@]}"; do
  IFS='|' read -r folder args <<<"$entry"
  for engine in literal fast; do
    threads=$([ $engine = literal ] && echo 1 || echo 2)
    # shellcheck disable=SC2086
    "$cli" $args --engine $engine --threads "$threads" --depth-map "$work/$engine.depth" \
      --3dbmp "$work/$engine.3d" "$folder/left.bmp" "$folder/right.bmp" 2>"$work/err" ||
      fail "$engine engine on $folder: exit $?: $(cat "$work/err")"
  done
  cmp -s "$work/literal.depth" "$work/fast.depth" || fail "depth maps differ between engines on $folder ($args)"
  cmp -s "$work/literal.3d" "$work/fast.3d" || fail "3Dbmp files differ between engines on $folder ($args)"
done

# Names are used exactly as given: nothing appended, an earlier file replaced.
echo "earlier" >"$work/map"
"$cli" --quiet --far 2,1 --near 16,1 --depth-map "$work/map" --3dbmp "$work/pic.x" \
  "$samples/left.bmp" "$samples/right.bmp" 2>/dev/null || fail "writing map and pic.x: exit $?"
[ -e "$work/map.bmp" ] || [ -e "$work/pic.x.bmp" ] && fail "a .bmp was appended to a name"
[ "$(head -c 2 "$work/map")" = BM ] || fail "the earlier file 'map' was not replaced"

# At the frame's own width the 3Dbmp picture is the right frame itself, and the
# trailer carries the search length (14) or the given --max-depth, low 8 bits.
"$cli" --quiet --far 2,1 --near 16,1 --3dbmp "$work/given.3d" --max-depth 300 \
  "$samples/left.bmp" "$samples/right.bmp" 2>/dev/null || fail "writing with --max-depth 300: exit $?"
python3 - "$samples/right.bmp" "$work/pic.x" "$work/given.3d" <<'EOF' || fail "3Dbmp layout"
import sys
right, default, given = (open(p, "rb").read() for p in sys.argv[1:])
picture_end = len(right)  # 54 + rows, the same header fields too
w, h = 320, 240
for name, data, max_depth in (("default", default, 14), ("--max-depth 300", given, 300 % 256)):
    assert data[:picture_end] == right, f"{name}: the picture is not the right frame"
    trailer = data[picture_end:]
    assert trailer[:8] == b"3D_file\x01", f"{name}: marker {trailer[:8]!r}"
    assert trailer[8] == max_depth, f"{name}: maximum depth {trailer[8]}, expected {max_depth}"
    assert trailer[9] == 1, f"{name}: scale byte {trailer[9]}"
    assert len(trailer) == 10 + w * h, f"{name}: trailer of {len(trailer)} bytes"
EOF

# Not a terminal: the summary line and nothing else.
"$cli" --far 2,1 --near 16,1 "$samples/left.bmp" "$samples/right.bmp" 2>"$work/err" >"$work/out"
[ "$(wc -l <"$work/err")" = 1 ] || fail "stderr off a terminal holds more than the summary: $(cat "$work/err")"
[ -s "$work/out" ] && fail "stdout is not empty: $(cat "$work/out")"
grep -qE '^320 × 240, дальнее 2,1, ближнее 16,1, кандидатов 15, длина поиска 14, движок fast, потоков [0-9]+, [0-9.]+ мс, [0-9.]+ млн оценок точка-кандидат/с$' "$work/err" ||
  fail "summary line: $(cat "$work/err")"

# --quiet leaves nothing but errors, not even the summary.
"$cli" --quiet --far 2,1 --near 16,1 "$samples/left.bmp" "$samples/right.bmp" 2>"$work/err" >"$work/out" ||
  fail "--quiet run: exit $?"
[ -s "$work/err" ] && fail "stderr with --quiet: $(cat "$work/err")"

# --timings: the stages in milliseconds, quiet or not.
"$cli" --quiet --timings --far 2,1 --near 16,1 --depth-map "$work/t.bmp" "$samples/left.bmp" "$samples/right.bmp" \
  2>"$work/err" || fail "--timings run: exit $?"
ms='[0-9][0-9.]* мс'
grep -qxE "zorn-cli: время: загрузка $ms, план $ms, поиск $ms, запись $ms, всего $ms" "$work/err" &&
  [ "$(wc -l <"$work/err")" = 1 ] || fail "--timings: $(cat "$work/err")"

# A terminal gets the progress bar, unless --quiet.
for quiet in "" --quiet; do
  script -qec "'$cli' $quiet --far 2,1 --near 16,1 '$samples/left.bmp' '$samples/right.bmp'" /dev/null >"$work/tty"
  if [ -z "$quiet" ]; then
    grep -q '233/233 строк 100%' "$work/tty" || fail "no progress bar on a terminal: $(cat "$work/tty")"
  else
    grep -q 'строк' "$work/tty" && fail "progress bar despite --quiet"
  fi
done

echo "${#pairs[@]} pairs compared, $failures failures"
[ "$failures" = 0 ]
