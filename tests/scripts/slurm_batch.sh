#!/usr/bin/env bash
# The sample batch on a real Slurm: a private one-node cluster (tools/slurm-local)
# runs it as a job array of three tasks through tools/zorn-batch.sbatch, and the
# files are those of the same batch run in one process.  Three lines with
# automatic offsets are added to the sample's.
# Usage: slurm_batch.sh BUILD_DIR SOURCE_DIR; exit 77 (skipped) without Slurm.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for folder in one array; do
  mkdir "$work/$folder"
  cp "$source/samples/batch.tsv" "$source/samples/left.bmp" "$source/samples/right.bmp" "$work/$folder/"
  printf 'left.bmp\tright.bmp\tauto\tauto\t%s\t%s\t%s\t%s\n' \
    3 "" depth-auto-r3.bmp "" \
    2 200 depth-auto-r2-200.bmp picture-auto-r2-200.bmp \
    5 "" depth-auto-r5.bmp "" >>"$work/$folder/batch.tsv"
done
"$build/cli/zorn-cli" --batch "$work/one/batch.tsv" --quiet || fail "one-process batch: exit $?"

start=$(date +%s%N)
ZORN_CLI="$build/cli/zorn-cli" "$source/tools/slurm-local" \
  sbatch --wait --array=0-2 --cpus-per-task=1 --chdir="$work/array" --output="$work/array/slurm-%a.out" \
  "$source/tools/zorn-batch.sbatch" "$work/array/batch.tsv"
code=$?
[ "$code" = 77 ] && { echo "SKIP: Slurm is not installed"; exit 77; }
[ "$code" = 0 ] || fail "sbatch --wait ended with $code: $(cat "$work/array"/slurm-*.out 2>/dev/null)"
echo "the array took $((($(date +%s%N) - start) / 1000000)) ms, the cluster's start and stop included"

for file in "$work/one"/*.bmp; do
  cmp -s "$file" "$work/array/$(basename "$file")" || fail "$(basename "$file") differs from the one-process batch"
done
lines=$(($(wc -l <"$work/array/batch.tsv") - 1))
cat "$work/array"/batch.tsv.task-*.report | grep -v '^line' | cut -f1,2 | sort -n >"$work/union"
[ "$(cat "$work/union")" = "$(seq 2 $((lines + 1)) | sed 's/$/\tdone/')" ] ||
  fail "the tasks' reports are not every line once, done: $(cat "$work/union")"

echo "$lines lines in 3 tasks, $failures failures"
[ "$failures" = 0 ]
