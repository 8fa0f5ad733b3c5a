#!/usr/bin/env bash
# Installs what is missing, builds, starts the loopback peers and runs the
# terminal against them. Until the terminal exists this runs the part of
# the main road that is built (see README).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build}
export BUILD_DIR=$build_dir
"$top/scripts/setup.sh"
bin=$build_dir/bin

if [ -x "$bin/termmain" ]; then
  exec "$top/scripts/run_terminal.sh" "$bin"
fi

echo "run: the terminal is not built yet; running the self-checks of what is."
cd "$build_dir"
ctest --output-on-failure -L unit
