#!/usr/bin/env bash
# run_fuzzer.sh <binary> <seed corpus> <work corpus> <seconds>
# Runs one libFuzzer target for a few seconds from its committed seeds; the
# grown corpus stays in the build tree.
set -euo pipefail
bin=$1 seeds=$2 work=$3 secs=$4
mkdir -p "$work"
args=("$work")
[ -d "$seeds" ] && args+=("$seeds")
exec "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
     -artifact_prefix="$work/" "${args[@]}"
