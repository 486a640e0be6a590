#!/bin/sh
# SPDX-License-Identifier: MIT
# A bounded fuzzing run: FUZZER SEEDS SCRATCH SECONDS [WORKERS]. New inputs
# and any crashing input are kept under SCRATCH; the seeds are only read.
# With more than one worker, that many fuzzer processes run side by side for
# the whole time (-jobs), sharing what they find through SCRATCH/corpus.
# WORKERS "auto" sizes the run to what this process may use: one worker per
# processor it may run on (its affinity mask, as nproc counts it, and its
# control group's processor quota), and no more workers than the memory it
# may take holds at the memory limit of each (MORVANE_FUZZ_RSS_MB, given to
# the fuzzer as -rss_limit_mb): the kernel's available memory and its
# control group's limit, less what the group already uses.
# Prints the run's figures (total inputs, inputs per second) and, on a
# failure, the fuzzer's whole report.
set -u
fuzzer=$(realpath "$1") seeds=$(realpath "$2") scratch=$3 seconds=$4 workers=${5:-1}
rss=${MORVANE_FUZZ_RSS_MB:-1024}

# The first line of a file, or nothing.
first() { [ -r "$1" ] && head -n 1 "$1"; }

# This process's control group directory of a controller (v1) or of the
# unified hierarchy (v2, controller ""), if it is mounted where it usually is.
group() {
    if [ -z "$1" ]; then
        path=$(sed -n 's/^0:://p' /proc/self/cgroup)
        base=/sys/fs/cgroup
    else
        path=$(sed -n "s/^[0-9]*:\([^:]*,\)*$1\(,[^:]*\)*://p" /proc/self/cgroup)
        base=/sys/fs/cgroup/$1
    fi
    # Inside a control group namespace the mount is the group itself.
    for dir in "$base$path" "$base"; do
        [ -d "$dir" ] && { echo "$dir"; return; }
    done
}

# Processors: the affinity mask, then a quota of whole processors.
cpus() {
    n=$(nproc)
    quota=""
    if g=$(group "") && [ -r "$g/cpu.max" ]; then
        set -- $(first "$g/cpu.max")
        [ "$1" != max ] && quota="$1 $2"
    elif g=$(group cpu) && [ -r "$g/cpu.cfs_quota_us" ]; then
        q=$(first "$g/cpu.cfs_quota_us")
        [ "$q" -gt 0 ] 2>/dev/null && quota="$q $(first "$g/cpu.cfs_period_us")"
    fi
    if [ -n "$quota" ]; then
        set -- $quota
        whole=$((($1 + $2 - 1) / $2))
        [ "$whole" -lt "$n" ] && n=$whole
    fi
    echo "$n"
}

# Memory in MiB: what the kernel has available, and what the control group
# still allows.
memory() {
    m=$(($(sed -n 's/^MemAvailable: *\([0-9]*\) kB/\1/p' /proc/meminfo) / 1024))
    limit="" used=""
    if g=$(group "") && [ -r "$g/memory.max" ]; then
        limit=$(first "$g/memory.max") used=$(first "$g/memory.current")
    elif g=$(group memory) && [ -r "$g/memory.limit_in_bytes" ]; then
        limit=$(first "$g/memory.limit_in_bytes") used=$(first "$g/memory.usage_in_bytes")
    fi
    # No limit reads "max", or a huge number on v1.
    if [ -n "$limit" ] && [ "$limit" != max ] && [ ${#limit} -lt 19 ]; then
        left=$(((limit - ${used:-0}) / 1048576))
        [ "$left" -lt "$m" ] && m=$left
    fi
    echo "$m"
}

if [ "$workers" = auto ]; then
    workers=$(cpus)
    fit=$(($(memory) / rss))
    [ "$fit" -lt "$workers" ] && workers=$fit
    [ "$workers" -lt 1 ] && workers=1
fi
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
cd "$scratch" || exit 1
if [ "$workers" -gt 1 ]; then
    # Each job writes its report to fuzz-N.log here.
    "$fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" -rss_limit_mb="$rss" \
        -print_final_stats=1 -artifact_prefix="$PWD/" corpus "$seeds" >log 2>&1
    status=$?
    logs=$(ls fuzz-*.log)
else
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb="$rss" -print_final_stats=1 -artifact_prefix="$PWD/" \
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
