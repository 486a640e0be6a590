#!/bin/sh
# SPDX-License-Identifier: MIT
# A bounded fuzzing run: FUZZER SEEDS SCRATCH SECONDS [WORKERS]. New inputs
# and any crashing input are kept under SCRATCH; the seeds are only read.
# With more than one worker, that many fuzzer processes run side by side for
# the whole time (-jobs), sharing what they find through SCRATCH/corpus.
# Prints the run's figures (total inputs, inputs per second) and, on a
# failure, the fuzzer's whole report.
set -u
fuzzer=$(realpath "$1") seeds=$(realpath "$2") scratch=$3 seconds=$4 workers=${5:-1}
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
cd "$scratch" || exit 1
if [ "$workers" -gt 1 ]; then
    # Each job writes its report to fuzz-N.log here.
    "$fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="$PWD/" corpus "$seeds" >log 2>&1
    status=$?
    logs=$(ls fuzz-*.log)
else
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$PWD/" \
        corpus "$seeds" 2>log
    status=$?
    logs=log
fi
if [ "$status" -ne 0 ]; then
    # shellcheck disable=SC2086
    cat log $logs
    exit "$status"
fi
# shellcheck disable=SC2086
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' $logs | awk '{ n += $1 } END { print n + 0 }')
# shellcheck disable=SC2086
peak=$(sed -n 's/^stat::peak_rss_mb: *//p' $logs | sort -n | tail -n 1)
echo "$(basename "$fuzzer"): $runs inputs in $seconds s on $workers worker(s)," \
    "$((runs / seconds)) per second, $((runs / seconds / workers)) per worker;" \
    "peak memory per worker ${peak} MB"
