#!/usr/bin/env bash
# zorn-cli's exit codes and messages, from a table of argument and file cases.
# Usage: cli_exit_codes.sh BUILD_DIR SOURCE_DIR
set -u
cli="$1/cli/zorn-cli"
samples="$2/samples"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# Broken and mismatched inputs, made here.
printf 'not a picture at all, just some text that is longer than a header\n%.0s' 1 2 >"$work/text.bmp"
python3 - "$work/small.bmp" <<'EOF'
import struct, sys
w, h = 8, 6
row = (w * 3 + 3) // 4 * 4
data = b"BM" + struct.pack("<IHHI", 54 + row * h, 0, 0, 54)
data += struct.pack("<iiiHHIIiiII", 40, w, h, 1, 24, 0, row * h, 0, 0, 0, 0) + bytes(row * h)
open(sys.argv[1], "wb").write(data)
EOF
head -c 1000 "$samples/left.bmp" >"$work/cut.bmp"
# Files no reader may take (the window's loaders refuse the same ones), and
# two 3Dbmp files whose trailer the frame reader does not look at.
python3 - "$work" "$samples/right.bmp" <<'EOF'
import struct, sys
work, right = sys.argv[1], open(sys.argv[2], "rb").read()
def bmp(w, h, bits=24, compression=0, offset=54, rows=None):
    row = (abs(w) * 3 + 3) // 4 * 4
    pixels = bytes(row * (abs(h) if rows is None else rows))
    head = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, offset)
    return head + struct.pack("<iiiHHIIiiII", 40, w, h, 1, bits, compression, len(pixels), 0, 0, 0, 0) + pixels
trailer = b"3D_file" + bytes([1, 20, 1]) + bytes(320 * 240)
files = {
    "empty": b"", "ten": b"BM" + bytes(8), "bits1": bmp(4, 3, bits=1), "bits8": bmp(4, 3, bits=8),
    "bits32": bmp(4, 3, bits=32), "rle": bmp(4, 3, compression=1), "w0": bmp(0, 3), "wneg": bmp(-4, 3),
    "h0": bmp(4, 0), "hneg": bmp(4, -3), "w2049": bmp(2049, 1, rows=0), "h1537": bmp(1, 1537, rows=0),
    "onerow": bmp(4, 1536, rows=1), "huge": bmp(2048, 1536, rows=0), "far": bmp(4, 3, offset=0xFFFFFFF0),
    "cut3d": right + trailer[:-5], "format2": right + trailer[:7] + b"\2" + trailer[8:],
}
for name, data in files.items():
    open(f"{work}/{name}.bmp", "wb").write(data)
EOF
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
  "4|«$work/text.bmp»: это не файл BMP|$OK $L $work/text.bmp"
  "4|«$work/cut.bmp»: файл короче|$OK $work/cut.bmp $R"
  "4|«$work»: это папка|$OK $L $work"
  "4|«$work/small.bmp»: размер 8 × 6 не совпадает с размером левого кадра 320 × 240|$OK $L $work/small.bmp"
  "4|«$work/empty.bmp»: файл слишком короткий для заголовка BMP (0 байт|$OK $L $work/empty.bmp"
  "4|«$work/ten.bmp»: файл слишком короткий для заголовка BMP (10 байт|$OK $L $work/ten.bmp"
  "4|«$work/bits1.bmp»: поддерживаются только несжатые 24-битные BMP, а в файле 1 бит|$OK $L $work/bits1.bmp"
  "4|«$work/bits8.bmp»: поддерживаются только несжатые 24-битные BMP, а в файле 8 бит|$OK $L $work/bits8.bmp"
  "4|«$work/bits32.bmp»: поддерживаются только несжатые 24-битные BMP, а в файле 32 бит|$OK $L $work/bits32.bmp"
  "4|«$work/rle.bmp»: поддерживаются только несжатые 24-битные BMP, а в файле 24 бит на точку, сжатие 1|$OK $L $work/rle.bmp"
  "4|«$work/w0.bmp»: ширина и высота должны быть не меньше 1, а в файле 0 × 3|$OK $L $work/w0.bmp"
  "4|«$work/wneg.bmp»: ширина и высота должны быть не меньше 1, а в файле -4 × 3|$OK $L $work/wneg.bmp"
  "4|«$work/h0.bmp»: ширина и высота должны быть не меньше 1, а в файле 4 × 0|$OK $L $work/h0.bmp"
  "4|«$work/hneg.bmp»: ширина и высота должны быть не меньше 1, а в файле 4 × -3|$OK $L $work/hneg.bmp"
  "4|«$work/w2049.bmp»: размер 2049 × 1 больше наибольшего принимаемого 2048 × 1536|$OK $work/w2049.bmp $R"
  "4|«$work/h1537.bmp»: размер 1 × 1537 больше наибольшего принимаемого 2048 × 1536|$OK $L $work/h1537.bmp"
  "4|«$work/onerow.bmp»: файл короче, чем обещает его заголовок|$OK $L $work/onerow.bmp"
  "4|«$work/huge.bmp»: файл короче, чем обещает его заголовок|$OK $work/huge.bmp $R"
  "4|«$work/far.bmp»: файл короче, чем обещает его заголовок|$OK $L $work/far.bmp"
  "0|320 × 240, дальнее 2,1|$OK $L $work/cut3d.bmp"
  "0|320 × 240, дальнее 2,1|$OK $work/format2.bmp $R"
  "5|«$work/no/such/folder/d.bmp»: нет такого файла или папки|$OK $L $R --depth-map $work/no/such/folder/d.bmp"
  "5|«$work/plain-file/d.bmp»: часть пути не является папкой|$OK $L $R --3dbmp $work/plain-file/d.bmp"
)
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
  --quiet --help --version; do
  grep -qF -- "$option" "$work/help" || { echo "FAIL: --help does not mention $option"; failures=$((failures + 1)); }
done

echo "${#cases[@]} cases, $failures failures"
[ "$failures" = 0 ]
