#!/usr/bin/env bash
# Runs the Slurm job scripts on a one-node Slurm cluster started here, in a scratch
# folder, and compares their pictures with one machine's raytracer-render pictures.
#
# The cluster is private: its own munged (key and socket in the scratch folder), its
# own slurm.conf, state, spool, logs and free ports; no cgroups. Everything started
# is stopped on exit. Needs root and the Debian packages slurmctld, slurmd,
# slurm-client and munge. Without them it skips (status 77), except under CI
# (CI set in the environment), where a skip would hide the scripts breaking.
# Usage: tests/cluster/slurm_test.sh RAYTRACER_RENDER RAYTRACER_RENDER_MPI
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
render=$(realpath "$1")
render_mpi=$(realpath "$2")
scenes=("$root/scenes/glass-and-mirror.txt" "$root/scenes/crystals.txt")
options=(--size 80x60 --seed 7 --shadows soft)
deadline=$((SECONDS + 150)) # for everything, start-up to the last job

fail() {
    echo "slurm test: FAIL: $*"
    exit 1
}

cannot_run() {
    if [ -n "${CI:-}" ]; then
        fail "$* (under CI this is a failure: the Slurm scripts would go untested)"
    fi
    echo "slurm test: SKIP: $*"
    exit 77
}

for program in munged munge slurmctld slurmd srun sbatch squeue scontrol scancel; do
    command -v "$program" >/dev/null ||
        cannot_run "$program is missing (Debian: munge slurmctld slurmd slurm-client)"
done
[ "$(id -u)" -eq 0 ] || cannot_run "a private Slurm needs root here (slurmd starts the jobs)"

work=$(mktemp -d /tmp/raytracer-slurm.XXXXXX)
# munged insists that every folder above its socket can be entered by all.
chmod 755 "$work"
pids=()        # the daemons, each started in the foreground as a child of this script
slurm_up=false # whether jobs may exist

# Polls a command every tenth of a second until it succeeds or the deadline passes.
wait_until() {
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

logs() {
    local log
    for log in "$work"/*.log "$work"/*.out "$work"/run/*.log; do
        [ -f "$log" ] && echo "--- $log" && tail -n 20 "$log"
    done
}

cleanup() {
    deadline=$((SECONDS + 30))
    if $slurm_up; then
        # Jobs first, so that no job step outlives the daemons.
        scancel --quiet --full --user=root 2>/dev/null
        wait_until no_jobs_left
    fi
    # The daemons in the reverse order of their start, munged last; waiting for
    # each reaps it, so none is left even where nothing else would reap it.
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

no_jobs_left() { [ -z "$(squeue -h -o %i 2>/dev/null)" ]; }

# A port that nothing listens on, near a start that differs between runs.
free_port() {
    local port=$1
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
        port=$((port + 1))
    done
    echo "$port"
}

echo "--- munged"
head -c 1024 /dev/urandom >"$work/munge.key"
chmod 600 "$work/munge.key"
munged --foreground --socket="$work/munge.socket" --key-file="$work/munge.key" \
    --pid-file="$work/munged.pid" --log-file="$work/munged.log" \
    --seed-file="$work/munged.seed" >"$work/munged.out" 2>&1 &
pids+=($!)
munge_answers() { munge -S "$work/munge.socket" -n | unmunge -S "$work/munge.socket"; }
wait_until munge_answers || cannot_run "munged does not start: $(cat "$work/munged.out")"

echo "--- slurmctld and slurmd"
controller_port=$(free_port $((20000 + $$ % 20000)))
node_port=$(free_port $((controller_port + 1)))
mkdir -p "$work/state" "$work/spool" "$work/bin" "$work/run"
cat >"$work/slurm.conf" <<EOF
ClusterName=raytracer-test
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
MpiDefault=none
ReturnToService=2
NodeName=node1 NodeAddr=127.0.0.1 NodeHostname=$(hostname) CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=node1 Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N node1 >"$work/slurmd.out" 2>&1 &
pids+=($!)
slurm_up=true
node_idle() { [ "$(sinfo -h -n node1 -o %T 2>/dev/null)" = idle ]; }
wait_until node_idle || {
    logs
    cannot_run "the one-node Slurm did not come up"
}

# The job scripts call the programs by name, as installed; the jobs inherit PATH.
ln -s "$render" "$work/bin/raytracer-render"
ln -s "$render_mpi" "$work/bin/raytracer-render-mpi"
export PATH=$work/bin:$PATH
cd "$work/run" || fail "no scratch folder"

# Waits for job $1 (every task of an array) to end and checks that all completed.
job_completed() {
    local job=$1
    states() { scontrol -o show job "$job" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2; }
    still_running() { states | grep -qvE '^(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|BOOT_FAIL|DEADLINE|PREEMPTED)$'; }
    # A job the node can never run waits for ever with one of these reasons.
    unrunnable() { scontrol -o show job "$job" 2>/dev/null | grep -qE 'Reason=(PartitionConfig|BadConstraints)'; }
    ended() { unrunnable || { [ -n "$(states)" ] && ! still_running; }; }
    if ! wait_until ended || unrunnable; then
        fail "job $job did not end: $(scontrol -o show job "$job" | grep -o 'JobState=[^ ]* Reason=[^ ]*')"
    fi
    if states | grep -qvx COMPLETED; then
        logs
        fail "job $job: $(states | sort | uniq -c | tr '\n' ' ')"
    fi
}

for scene in "${scenes[@]}"; do
    "$render" "$scene" -o "$work/$(basename "${scene%.txt}").png" --quiet "${options[@]}" ||
        fail "raytracer-render $scene"
done
expected=$work/glass-and-mirror.png

echo "--- srun: two ranks of raytracer-render-mpi"
timeout $((deadline - SECONDS)) srun --mpi=pmix --ntasks=2 --cpus-per-task=1 \
    raytracer-render-mpi "${scenes[0]}" -o srun.png --threads 1 --quiet --stats "${options[@]}" \
    >srun.out 2>&1 || fail "srun: $(cat srun.out)"
# Two singletons would write the same picture; the rank count tells them apart.
grep -Eq '^ranks +2$' srun.out || fail "srun did not start one MPI job of two ranks: $(cat srun.out)"
cmp srun.png "$expected" || fail "srun's picture differs from raytracer-render's"

echo "--- sbatch scripts/render-cluster.sbatch"
job=$(sbatch --parsable --nodes=1 "$root/scripts/render-cluster.sbatch" "${scenes[0]}" cluster.png \
    "${options[@]}") || fail "sbatch render-cluster.sbatch refused the job"
job_completed "$job"
cmp cluster.png "$expected" || fail "render-cluster.sbatch's picture differs from raytracer-render's"
grep -Eq '^seed +7$' "raytracer-$job.log" ||
    fail "render-cluster.sbatch's log lacks the --stats lines: $(cat "raytracer-$job.log")"

echo "--- sbatch scripts/render-array.sbatch"
printf '%s\n' "${scenes[@]}" >scenes.list
job=$(sbatch --parsable --array=1-${#scenes[@]} "$root/scripts/render-array.sbatch" scenes.list \
    pictures "${options[@]}") || fail "sbatch render-array.sbatch refused the job"
job_completed "$job"
for scene in "${scenes[@]}"; do
    name=$(basename "${scene%.txt}").png
    cmp "pictures/$name" "$work/$name" || fail "render-array.sbatch's $name differs from raytracer-render's"
done

echo "slurm test: PASS (srun, render-cluster.sbatch and render-array.sbatch match raytracer-render)"
