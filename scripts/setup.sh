#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then
# configures and builds. Quiet when everything is already there.
#   scripts/setup.sh            install + configure + build (build/ by default)
#   scripts/setup.sh --no-build install only
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build}
do_build=1
[ "${1:-}" = "--no-build" ] && do_build=0

want=()
while read -r line; do
  line=${line%%#*}
  line=$(echo "$line" | xargs)
  [ -n "$line" ] && want+=("$line")
done < "$top/scripts/packages.txt"

missing=()
for p in "${want[@]}"; do
  st=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$st" = "installed" ] || missing+=("$p")
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
    sudo="sudo"
  fi
  # Proxies such as dante-server and tinyproxy would start as system services
  # on install; the tests start their own on ports they choose, so keep the
  # package scripts from starting anything.
  policy=/usr/sbin/policy-rc.d
  placed_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    placed_policy=1
  fi
  # sudo drops the environment, so the frontend is set on the command.
  apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get)
  # Recommended packages stay out; a tool that needs one lists it itself.
  rc=0
  { "${apt[@]}" update -qq && \
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 || rc=$?
  if [ $placed_policy = 1 ]; then $sudo rm -f "$policy"; fi
  if [ $rc != 0 ]; then
    cat "$log" >&2
    echo "setup: apt-get failed ($rc)" >&2
    exit "$rc"
  fi
fi

[ $do_build = 1 ] || exit 0

gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build_dir" "${gen[@]}" "${launcher[@]}" \
        -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >"$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log" >&2; exit 1; }
fi
# On a terminal ninja keeps its progress line ([done/total] and the step
# running) up to date. In a log, as in CI, a line a step would be noise: one
# at every tenth of the build shows it moving. Errors and warnings show
# whole either way; in a log the test programs' complaint, while they list
# their cases for CTest, that no runtime folder is set is left out.
jobs=${JOBS:-$(nproc)}
if [ -t 1 ]; then
  rc=0
  cmake --build "$build_dir" --parallel "$jobs" || rc=$?
  exit "$rc"
fi
rcfile=$(mktemp)
{ cmake --build "$build_dir" --parallel "$jobs" 2>&1; echo $? >"$rcfile"; } |
  awk '
    BEGIN { start = systime() }
    /^ninja: no work to do/ || /^QStandardPaths: XDG_RUNTIME_DIR not set/ { next }
    match($0, /^\[[0-9]+\/[0-9]+\] /) {
      split(substr($0, 2, RLENGTH - 3), n, "/")
      step = int(n[1] * 10 / n[2])
      if (step > shown) {
        shown = step
        printf "setup: built %d of %d steps (%d%%) in %d s\n", n[1], n[2], step * 10, systime() - start
        fflush()
      }
      next
    }
    { print; fflush() }' || true
rc=$(cat "$rcfile")
rm -f "$rcfile"
exit "$rc"
