#!/usr/bin/env bash
# A Slurm batch script that renders one picture over several nodes with
# raytracer-render-mpi: one rank per node, each drawing with all its cores.
#
#   sbatch scripts/render-cluster.sbatch SCENE.txt OUT.png [raytracer-render options]
#
# Example: sbatch --nodes=16 scripts/render-cluster.sbatch scenes/showcase.txt big.png \
#              --size 7680x4320 --aa uniform --shadows soft --seed 7
#SBATCH --job-name=raytracer
#SBATCH --nodes=4
#SBATCH --ntasks-per-node=1
#SBATCH --exclusive
#SBATCH --time=02:00:00
#SBATCH --output=raytracer-%j.log
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: sbatch $0 SCENE.txt OUT.png [raytracer-render options]" >&2
    exit 2
fi
scene=$1
output=$2
shift 2

# Every core a task was given draws; with --exclusive that is the whole node.
threads=${SLURM_CPUS_ON_NODE:-$(nproc)}

# --kill-on-bad-exit ends every task as soon as one fails, so that a lost node
# ends the job at once instead of leaving the others waiting for its rows.
# Open MPI started by srun finds its peers through PMIx; without it every task
# stops in MPI_Init ("OMPI was not built with SLURM's PMI support"). A site whose
# MPI wants another plugin (srun --mpi=list) sets SLURM_MPI_TYPE, as for srun.
# Only rank 0 reads SCENE and writes OUT: they need not be on a shared file system
# (beyond the node that runs rank 0).
srun --kill-on-bad-exit=1 --mpi="${SLURM_MPI_TYPE:-pmix}" --cpus-per-task="$threads" \
    raytracer-render-mpi "$scene" -o "$output" --threads "$threads" --quiet --stats "$@"
