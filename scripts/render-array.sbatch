#!/usr/bin/env bash
# A Slurm job array that renders many separate scenes, one plain raytracer-render
# per array task, each task on one node's cores.
#
#   ls scenes/*.txt > scenes.list
#   sbatch --array=1-$(wc -l < scenes.list) scripts/render-array.sbatch scenes.list pictures/ \
#          --size 1920x1080 --aa uniform --shadows soft --seed 7
#
# A whole node a task (--exclusive), whatever its size: a fixed core count would
# leave the tasks pending for ever on nodes with fewer cores.
#SBATCH --job-name=raytracer-array
#SBATCH --nodes=1
#SBATCH --ntasks=1
#SBATCH --exclusive
#SBATCH --time=01:00:00
#SBATCH --output=raytracer-array-%A_%a.log
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: sbatch --array=1-N $0 LIST_OF_SCENES OUTPUT_FOLDER [raytracer-render options]" >&2
    exit 2
fi
list=$1
folder=$2
shift 2

# Line N of the list is the scene of array task N.
scene=$(sed -n "${SLURM_ARRAY_TASK_ID}p" "$list")
if [ -z "$scene" ]; then
    echo "no scene on line $SLURM_ARRAY_TASK_ID of $list" >&2
    exit 2
fi
mkdir -p "$folder"
picture="$folder/$(basename "${scene%.*}").png"
# Every core the task was given draws (--cpus-per-task, else the whole node).
threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-$(nproc)}}
raytracer-render "$scene" -o "$picture" --threads "$threads" --quiet "$@"
