#!/bin/sh
# SPDX-License-Identifier: MIT
# A bounded fuzzing run: FUZZER SEEDS SCRATCH SECONDS. New inputs and any
# crashing input are kept under SCRATCH; the seeds are only read. Prints the
# run's figures and, on a failure, the fuzzer's whole report.
set -u
fuzzer=$1 seeds=$2 scratch=$3 seconds=$4
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch/corpus" "$seeds" 2>"$scratch/log"
status=$?
if [ "$status" -ne 0 ]; then
    cat "$scratch/log"
    exit "$status"
fi
grep -E '^(Done|stat::)' "$scratch/log"
