#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, peer, gui,
# x11 on a virtual X server of their own, and the fuzz targets' short
# runs). CTest's summary is the last thing printed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build}
export BUILD_DIR=$build_dir
start=$(date +%s)
"$top/scripts/setup.sh"
built=$(date +%s)
echo "test: build took $((built - start)) s"
cd "$build_dir"
export QT_QPA_PLATFORM=offscreen
# A run that finds no test fails instead of passing quietly.
ctest --output-on-failure --no-tests=error --parallel "${JOBS:-$(nproc)}" "$@"
