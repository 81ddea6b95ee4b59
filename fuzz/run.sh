#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into their own build folder, then runs each
# target for a bounded time from the committed seeds.  Prints the executions
# of each run; any crash, leak or sanitizer report fails the script, and the
# input that caused it is kept under BUILD/crashes/.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZORN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=(frame_reader picture3d depth_map cli_options manifest mpo_index)

mkdir -p "$build"
(cd "$root" && cmake --preset fuzz -B "$build") >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzz}"

# A target's dictionary and, for the BMP readers, the longest input worth
# trying: a 2048-wide 3Dbmp of one row (54 + 6144 + 10 + 2048 bytes) reaches
# every branch, and anything longer only adds rows that take the same path.
options() {
  case "$1" in
    cli_options | manifest | mpo_index) echo "-dict=$root/fuzz/$1.dict" ;;
    *) echo "-dict=$root/fuzz/bmp.dict -max_len=8256" ;;
  esac
}

failed=0
for target in "${targets[@]}"; do
  # The corpus the fuzzer grows stays in the build folder; the seeds are read only.
  corpus="$build/corpus/$target"
  crashes="$build/crashes"
  log="$build/$target.log"
  mkdir -p "$corpus" "$crashes"
  status=0
  read -ra target_options <<<"$(options "$target")"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" "${target_options[@]}" \
    "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    printf '%-13s %10s executions in %s s, nothing found\n' "$target" "${runs:-?}" "${time:-$seconds}"
  else
    failed=1
    printf '%-13s FAILED (exit %s) after %s executions; the report:\n' "$target" "$status" "${runs:-?}"
    grep -E 'ERROR:|SUMMARY:|runtime error|#[0-9]+ 0x|artifact_prefix|Test unit written' "$log" | head -n 40 |
      sed 's/^/  | /'
  fi
done
exit "$failed"
