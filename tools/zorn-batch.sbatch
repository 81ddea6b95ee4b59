#!/bin/bash
# One task of a batch spread over a Slurm job array: task K of N takes the
# manifest lines i with i mod N = K.  A requeued task skips every line whose
# files are already there (saves are atomic: a file that exists is complete).
#
#   sbatch --array=0-(N-1) tools/zorn-batch.sbatch MANIFEST [zorn-cli options]
#
# ZORN_CLI names the program when it is not on PATH; each task writes its
# report beside the manifest as MANIFEST.task-K.report.
#SBATCH --job-name=zorn-batch
#SBATCH --cpus-per-task=2
#SBATCH --output=zorn-batch-%A_%a.out
#SBATCH --requeue
set -euo pipefail
manifest=${1:?Usage: sbatch --array=0-(N-1) zorn-batch.sbatch MANIFEST [zorn-cli options]}
shift
: "${SLURM_ARRAY_TASK_ID:?submit this script as a job array: sbatch --array=0-(N-1)}"
cpus=${SLURM_CPUS_PER_TASK:-1}
# A pair in flight per two CPUs, as zorn-cli chooses on a machine of its own.
jobs=$((cpus / 2 > 0 ? cpus / 2 : 1))
exec "${ZORN_CLI:-zorn-cli}" --batch "$manifest" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --skip-existing \
  --threads "$cpus" --jobs "$jobs" --report "$manifest.task-$SLURM_ARRAY_TASK_ID.report" --quiet "$@"
