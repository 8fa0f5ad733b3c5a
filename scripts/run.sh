#!/usr/bin/env bash
# Installs what is missing, builds, starts the loopback peers and runs the
# terminal against them. Until the terminal is built, this runs the part of
# the road to the market data that is: the network libraries signing on at
# the loopback sign-centre and talking to the loopback data and quote
# servers, directly and through Debian's proxies (the peer tests), and says
# so.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build}
export BUILD_DIR=$build_dir
"$top/scripts/setup.sh"
bin=$build_dir/bin

if [ ! -x "$bin/termmain" ]; then
  echo "run: the terminal is not built yet; running the sign-on and market-data road of"
  echo "run: the network libraries against the loopback peers and proxies instead."
  cd "$build_dir"
  exec ctest --output-on-failure --no-tests=error -L peer
fi

# The sign-centre listens on its fixed port 4010 and names the quote server
# in its server list, and signs on any user with any password. The quote
# server's synthetic market opens on today's trading day; PUSH_RATE sets
# its pushes a second per connection.
sign_address=${SIGN_ADDRESS:-127.0.0.2}
data_port=${DATA_PORT:-7709}
push_rate=${PUSH_RATE:-20}
logs=$(mktemp -d)
pids=()
stop_peers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_peers EXIT

"$bin/quoteserver" --address 127.0.0.1 --port "$data_port" --push-rate "$push_rate" \
    >"$logs/quoteserver.log" 2>&1 &
pids+=($!)
"$bin/signcentre" --address "$sign_address" --any-password \
    --server "127.0.0.1:$data_port:loopback" >"$logs/signcentre.log" 2>&1 &
pids+=($!)
echo "run: loopback peers started (logs in $logs): sign-centre $sign_address:4010," \
     "quote server 127.0.0.1:$data_port"

cd "$bin"
"$bin/termmain" "$@"
