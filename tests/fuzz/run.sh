#!/bin/sh
# SPDX-License-Identifier: MIT
# A bounded fuzzing run: FUZZER SEEDS SCRATCH SECONDS [WORKERS]. New inputs
# and any crashing input are kept under SCRATCH; the seeds are only read.
# With more than one worker the fuzzer forks that many processes, which share
# what they find. Prints the run's figures (total executions, executions per
# second) and, on a failure, the fuzzer's whole report.
set -u
fuzzer=$1 seeds=$2 scratch=$3 seconds=$4 workers=${5:-1}
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
if [ "$workers" -gt 1 ]; then
    parallel="-fork=$workers"
else
    parallel=""
fi
# shellcheck disable=SC2086
"$fuzzer" $parallel -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch/corpus" "$seeds" 2>"$scratch/log"
status=$?
if [ "$status" -ne 0 ]; then
    cat "$scratch/log"
    exit "$status"
fi
if [ "$workers" -gt 1 ]; then
    # The fork mode's progress lines: "#RUNS: cov: ... exec/s N ...".
    last=$(grep -E '^#[0-9]+: cov:' "$scratch/log" | tail -n 1)
    runs=$(echo "$last" | sed -E 's/^#([0-9]+):.*/\1/')
    echo "$last"
else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/log")
    grep -E '^(Done|stat::)' "$scratch/log"
fi
echo "$(basename "$fuzzer"): $runs inputs in $seconds s on $workers worker(s)," \
    "$((runs / seconds)) per second"
