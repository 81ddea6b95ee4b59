#!/usr/bin/env bash
# A Slurm array task cancelled in the middle of its shard, then the array
# submitted again: on a private one-node cluster (tools/slurm-local) a batch of
# twelve lines runs as an array of four tasks through tools/zorn-batch.sbatch.
# Task 1 takes lines 1, 5 and 9 (counted from 0); the left frame of line 5 is
# a FIFO that the test holds open without writing to it, so the task waits
# there once line 1 is done, and is cancelled with scancel.  The array
# submitted again with the real frame skips what was done and does the rest:
# every file is then the uninterrupted batch's byte for byte, no hidden
# temporary file is left, and each task's report says which of its lines it
# skipped and which it did.
# Usage: slurm_cancel_resume.sh BUILD_DIR SOURCE_DIR; exit 77 (skipped) without Slurm.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
# The whole test runs inside the cluster, which slurm-local starts and stops.
if [ -z "${ZORN_INSIDE_SLURM_LOCAL:-}" ]; then
  ZORN_INSIDE_SLURM_LOCAL=1 ZORN_CLI="$build/cli/zorn-cli" exec "$source/tools/slurm-local" bash "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Task 1's lines: the one it finishes, the one it waits in, the one after.
tasks=4 lines=12 cancelled=1 finished=1 blocked=5 after=9
for folder in one array; do
  mkdir "$work/$folder"
  cp "$source/samples/left.bmp" "$source/samples/right.bmp" "$work/$folder/"
  printf 'left\tright\tfar\tnear\tradius\tdepth-map\t3dbmp\n' >"$work/$folder/batch.tsv"
  for i in $(seq 0 $((lines - 1))); do
    left=left.bmp
    [ "$i" = "$blocked" ] && left=left-$i.bmp
    printf '%s\tright.bmp\t2,1\t16,1\t%d\tdepth-%d.bmp\tpicture-%d.bmp\n' "$left" $((i % 6)) "$i" "$i" \
      >>"$work/$folder/batch.tsv"
  done
done
cp "$source/samples/left.bmp" "$work/one/left-$blocked.bmp"
fifo="$work/array/left-$blocked.bmp"
mkfifo "$fifo"
"$build/cli/zorn-cli" --batch "$work/one/batch.tsv" --quiet || fail "one-process batch: exit $?"

outputs_of() { echo "$work/array/depth-$1.bmp" "$work/array/picture-$1.bmp"; }
exist() { for file in "$@"; do [ -e "$file" ] || return 1; done; }
task_state() { squeue --noheader --array --jobs="$job" --format='%i %T' | sed -n "s/^${job}_$1 //p"; }
hidden_files() { (cd "$work/array" && ls -A | grep '^\.'); }

submit=(--array=0-$((tasks - 1)) --cpus-per-task=1 --chdir="$work/array" --output="$work/array/slurm-%a.out"
  "$source/tools/zorn-batch.sbatch" "$work/array/batch.tsv")
job=$(sbatch --parsable "${submit[@]}") || { echo "FAIL: sbatch refused the array"; exit 1; }
job=${job%%;*}
# Ends with the array, however it ends; a writer still waiting for the FIFO
# is then let go, so that a task that never reached it fails the test
# rather than hanging it.
(
  sbatch --wait --quiet --dependency=afterany:"$job" --output=/dev/null --wrap=true
  [ -p "$fifo" ] && exec 4<>"$fifo"
) &
array_end=$!

# The task opens the FIFO when it reads ahead (its first line under way) or
# when it reaches the line; either way the writer's open returns, and from
# then on the task can only wait for bytes that never come.
exec 3>"$fifo"
state=$(task_state "$cancelled")
if [ "$state" = RUNNING ]; then
  # The first line is done once both of its files exist (each appears whole).
  while ! exist $(outputs_of $finished); do
    state=$(task_state "$cancelled")
    [ "$state" = RUNNING ] || break
    sleep 0.05
  done
  exist $(outputs_of $finished) || fail "task $cancelled ended ($state) before line $finished was done"
  scancel "$job"_"$cancelled"
else
  fail "task $cancelled never opened the FIFO; it is ${state:-gone}"
fi
wait "$array_end"
exec 3>&-

# What the cancel left: the finished line's files, whole; nothing of the others.
for i in $finished $blocked $after; do
  for file in $(outputs_of "$i"); do
    if [ "$i" = "$finished" ]; then
      cmp -s "$file" "$work/one/$(basename "$file")" || fail "$(basename "$file") after the cancel is not whole"
    elif [ -e "$file" ]; then
      fail "$(basename "$file") exists after the cancel"
    fi
  done
done
[ -z "$(hidden_files)" ] || fail "left behind by the cancel: $(hidden_files)"
echo "cancelled task $cancelled of array $job; files after the cancel: $(ls "$work/array" | grep -c '^depth-\|^picture-')"
# Without the cancel where it belongs, what follows would only repeat the fault.
[ "$failures" = 0 ] || exit 1

rm "$fifo"
cp "$source/samples/left.bmp" "$fifo"
sbatch --wait --quiet "${submit[@]}" || fail "the array submitted again ended with $?: $(cat "$work/array"/slurm-*.out)"

# Every line of every task skipped, but for the two that the cancel stopped.
expected=""
for i in $(seq 0 $((lines - 1))); do
  status=skipped
  [ $((i % tasks)) = "$cancelled" ] && [ "$i" -ge "$blocked" ] && status=done
  expected+="$((i + 2))"$'\t'"$status"$'\n'
done
reports=$(cat "$work/array"/batch.tsv.task-*.report | grep -v '^line' | cut -f1,2 | sort -n)
[ "$reports"$'\n' = "$expected" ] || fail "the tasks' reports, line and status: $(echo "$reports" | tr '\n\t' '; ')"
for file in "$work/one"/depth-* "$work/one"/picture-*; do
  cmp -s "$file" "$work/array/$(basename "$file")" || fail "$(basename "$file") differs from the one-process batch"
done
[ -z "$(hidden_files)" ] || fail "left behind: $(hidden_files)"
[ "$(ls "$work/array" | grep -c '^depth-\|^picture-')" = $((2 * lines)) ] ||
  fail "$(ls "$work/array" | grep -c '^depth-\|^picture-') files instead of $((2 * lines))"

echo "$lines lines in $tasks tasks, task $cancelled cancelled and resumed, $failures failures"
[ "$failures" = 0 ]
