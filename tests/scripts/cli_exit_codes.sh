#!/usr/bin/env bash
# zorn-cli's exit codes and messages, from a table of argument and file cases.
# Usage: cli_exit_codes.sh BUILD_DIR SOURCE_DIR
set -u
cli="$1/cli/zorn-cli"
samples="$2/samples"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# The shared table of unusable files, written by the test support.
"$1/tests/support/zorn_unusable_files" "$work" >"$work/unusable.txt" || { echo "FAIL: no unusable files"; exit 1; }
touch "$work/inputs-made"
mkdir "$work/locked" && chmod 555 "$work/locked"
touch "$work/plain-file"

L="$samples/left.bmp"
R="$samples/right.bmp"
OK="--far 2,1 --near 16,1"

# expected code | text that stderr (or stdout for code 0) must hold | arguments
cases=(
  "0|--max-depth|--help"
  "0|zorn-cli 1.|--version"
  "2|нужны два файла, LEFT и RIGHT, или один|$OK"
  "2|нужны два файла, LEFT и RIGHT, или один|$OK $L $R $R"
  "2|--far X,Y|--near 16,1 $L $R"
  "2|--near X,Y|--far 2,1 $L $R"
  "2|«--far» нет значения|--far"
  "2|--far: ожидаются два целых числа|--far 2 --near 16,1 $L $R"
  "2|--near: ожидаются два целых числа|--far 2,1 --near 1x,1 $L $R"
  "2|--radius: значение 21 вне|$OK --radius 21 $L $R"
  "2|--radius: значение -1 вне|$OK --radius -1 $L $R"
  "2|--radius: \"3.5\" не является целым|$OK --radius 3.5 $L $R"
  "2|--width: значение 0 вне|$OK --width 0 $L $R --depth-map $work/w0.bmp"
  "2|--width: ширина 9999999 слишком велика|$OK --width 9999999 $L $R --depth-map $work/wbig.bmp"
  "2|--threads: значение 0 вне|$OK --threads 0 $L $R"
  "2|--max-depth: \"abc\" не является|$OK --max-depth abc $L $R"
  "2|--engine: неизвестный движок «turbo»|$OK --engine turbo $L $R"
  "2|неизвестный параметр «speed»|$OK --speed 3 $L $R"
  "3|Максимальное смещение превысило 149 точек|--far 0,0 --near 149,0 $L $R --depth-map $work/long.bmp"
  "3|Максимальное смещение превысило 149 точек|--far -2147483648,0 --near 2147483647,0 $L $R"
  "3|Ближнее смещение совпадает с дальним: область поиска пуста|--far 3,1 --near 3,1 $L $R --depth-map $work/empty.bmp"
  "4|«$work/absent.bmp»: нет такого файла|$OK $work/absent.bmp $R"
  "4|«$work/signature.bmp»: это не файл BMP|$OK $L $work/signature.bmp"
  "4|«$work/last-byte-missing.bmp»: файл короче|$OK $work/last-byte-missing.bmp $R"
  "4|«$work»: это папка|$OK $L $work"
  "4|«$work/3Dbmp-format-2.bmp»: размер 6 × 5 не совпадает с размером левого кадра 320 × 240|$OK $L $work/3Dbmp-format-2.bmp"
  "5|«$work/no/such/folder/d.bmp»: нет такого файла или папки|$OK $L $R --depth-map $work/no/such/folder/d.bmp"
  "5|«$work/plain-file/d.bmp»: часть пути не является папкой|$OK $L $R --3dbmp $work/plain-file/d.bmp"
)
# Every unusable file as the left and as the right frame: refused with its
# reason, a frame too large too; the files taken (the frame reader does not
# look at a depth trailer) are searched, as both frames.
while IFS='|' read -r name verdict reason; do
  file="$work/$name.bmp"
  if [ "$verdict" = Taken ]; then
    cases+=("0|6 × 5, дальнее 2,1|$OK $file $file")
  else
    cases+=("4|$reason|$OK $file $R" "4|$reason|$OK $L $file")
  fi
done <"$work/unusable.txt"
# Root writes into a read-only folder all the same; only others can see the refusal.
if [ "$(id -u)" != 0 ]; then
  cases+=("5|«$work/locked/d.bmp»: нет прав доступа|$OK $L $R --depth-map $work/locked/d.bmp")
fi

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r expected needle args <<<"$entry"
  # Off a terminal there is no progress bar to silence; the summary shows a run that was done.
  # shellcheck disable=SC2086 # the arguments are split on purpose
  "$cli" $args >"$work/out" 2>"$work/err"
  code=$?
  # Help and version go to stdout, a finished run's summary to stderr.
  if [ "$expected" = 0 ]; then cat "$work/out" "$work/err" >"$work/both"; stream="$work/both"; else stream="$work/err"; fi
  if [ "$code" != "$expected" ] || ! grep -qF -- "$needle" "$stream"; then
    echo "FAIL: zorn-cli $args"
    echo "  expected exit $expected with «$needle», got exit $code:"
    sed 's/^/  | /' "$work/out" "$work/err"
    failures=$((failures + 1))
  fi
done

# A refused run leaves no file behind, not even a temporary one.
leftovers=$(find "$work" -name '*.bmp*' -newer "$work/inputs-made")
if [ -n "$leftovers" ]; then
  echo "FAIL: refused runs left files: $leftovers"
  failures=$((failures + 1))
fi

# --help documents every option.
"$cli" --help >"$work/help"
for option in --far --near --radius --depth-map --3dbmp --width --max-depth --engine --threads \
  --quiet --help --version --batch --jobs --skip-existing --shard --report; do
  grep -qF -- "$option" "$work/help" || { echo "FAIL: --help does not mention $option"; failures=$((failures + 1)); }
done

echo "${#cases[@]} cases, $failures failures"
[ "$failures" = 0 ]
