#!/usr/bin/env bash
# zorn-cli loads the offsets' estimate, and OpenCV with it, only for --auto,
# and only from its fixed place beside the binary.  Without it --auto is
# refused with the reason and a run with given offsets goes on.
# Usage: cli_offsets_module.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1")
cli="$build/cli/zorn-cli"
samples=$(realpath "$2/samples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
module=$(find "$build" -name offset-estimator.so -print -quit)
[ -n "$module" ] || { echo "FAIL: no offsets' module in $build"; exit 1; }

L="$samples/left.bmp"
R="$samples/right.bmp"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Whether OpenCV is loaded, as the dynamic loader itself tells it.
loads_opencv() {
  LD_DEBUG=libs "$@" >/dev/null 2>"$work/loader"
  grep -q 'libopencv_' "$work/loader"
}
# shellcheck disable=SC2086 # the arguments are split on purpose
for args in "--help" "--quiet --far 2,1 --near 16,1 --depth-map $work/d.bmp $L $R"; do
  loads_opencv "$cli" $args && fail "zorn-cli $args loads OpenCV"
done
# shellcheck disable=SC2086
loads_opencv "$cli" --quiet --auto $L $R || fail "zorn-cli --auto does not load OpenCV"

# The binary alone, without its modules.
lone="$work/bin/zorn-cli"
mkdir -p "$(dirname "$lone")"
cp "$cli" "$lone"
"$lone" --quiet --auto "$L" "$R" >"$work/out" 2>"$work/err"
code=$?
[ "$code" = 3 ] && grep -qF "модуль оценки смещений недоступен" "$work/err" ||
  fail "--auto without the module: expected exit 3 naming the module, got $code: $(cat "$work/err")"
"$lone" --quiet --far 2,1 --near 16,1 --depth-map "$work/d.bmp" "$L" "$R" ||
  fail "a run with given offsets needs the offsets' module"

[ "$failures" = 0 ] && echo "PASS" || exit 1
