#!/usr/bin/env bash
# zorn-cli loads the photograph decoders, and Qt GUI with them, only for a
# run that needs them, and only from their fixed place beside the binary:
# not from the current folder nor from the loader's search path.  Without
# them a photograph or a 16-bit PNG is refused and a BMP run goes on.
# Usage: cli_photo_module.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1")
cli="$build/cli/zorn-cli"
samples=$(realpath "$2/samples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
module=$(find "$build" -name photo-decoders.so -print -quit)
[ -n "$module" ] || { echo "FAIL: no photograph module in $build"; exit 1; }

L="$samples/left.bmp"
R="$samples/right.bmp"
OK="--quiet --far 2,1 --near 16,1"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >"$work/cut.png"
printf 'left\tright\tfar\tnear\n%s\t%s\t2,1\t16,1\n' "$L" "$R" >"$work/bmp.tsv"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Whether Qt GUI (or, with "libQt6", any of Qt) is loaded, as the dynamic
# loader itself tells it.
loads() {
  local library="$1"
  shift
  LD_DEBUG=libs "$@" >/dev/null 2>"$work/loader"
  grep -q "$library" "$work/loader"
}
loads_gui() { loads libQt6Gui "$@"; }
# The command line, --help and a run on BMP files load no Qt library at all.
# shellcheck disable=SC2086 # the arguments are split on purpose
for args in "--help" "--colour" "$OK --far 0,0 --near 0,0 $L $R" "$OK --depth-map $work/d.bmp --3dbmp $work/3d.bmp $L $R" \
  "$OK $L $samples/README.md" "--quiet --jobs 1 --batch $work/bmp.tsv"; do
  loads libQt6 "$cli" $args && fail "zorn-cli $args loads Qt"
done
# shellcheck disable=SC2086
for args in "$OK --split parallel $L" "$OK --depth-png16 $work/d.png $L $R" "$OK $work/cut.png $R" \
  "--quiet --batch $work/bmp.tsv --split parallel"; do
  loads_gui "$cli" $args || fail "zorn-cli $args does not load Qt GUI"
done

# The binary elsewhere, its module where it would sit beside it, started
# from the module's own folder with that folder on the loader's path.
lone="$work/bin/zorn-cli"
placed=$(realpath -m "$work/bin/$(realpath --relative-to="$(dirname "$cli")" "$module")")
mkdir -p "$(dirname "$lone")" "$(dirname "$placed")"
cp "$cli" "$lone"
run() {
  local expected="$1" needle="$2" args="$3" code
  # shellcheck disable=SC2086
  (cd "$(dirname "$module")" && LD_LIBRARY_PATH="$(dirname "$module")" "$lone" $args) >"$work/out" 2>"$work/err"
  code=$?
  if [ "$code" != "$expected" ] || { [ -n "$needle" ] && ! grep -qF -- "$needle" "$work/err"; }; then
    fail "zorn-cli $args: expected exit $expected with «$needle», got exit $code:"
    sed 's/^/  | /' "$work/out" "$work/err"
  fi
}
for module_there in none junk; do
  [ "$module_there" = junk ] && echo "not a module" >"$placed"
  run 4 "«$work/cut.png»: модуль снимков недоступен: $placed" "$OK $work/cut.png $R"
  run 4 "«$L»: модуль снимков недоступен" "$OK --split parallel $L"
  run 5 "«$work/d16.png»: модуль снимков недоступен" "$OK --depth-png16 $work/d16.png $L $R"
  run 0 "" "$OK --depth-map $work/lone.bmp $L $R"
done
cmp -s "$work/lone.bmp" "$work/d.bmp" || fail "the binary without its module wrote another depth map"
# Put in its place, the module serves the moved binary as it serves the build's.
cp "$module" "$placed"
run 4 "«$work/cut.png»: файл PNG не читается" "$OK $work/cut.png $R"
run 0 "" "$OK --depth-png16 $work/lone.png $L $R"
cmp -s "$work/lone.png" "$work/d.png" || fail "the moved binary wrote another 16-bit PNG"

echo "$failures failures"
[ "$failures" = 0 ]
