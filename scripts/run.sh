#!/usr/bin/env bash
# Installs what is missing, builds, starts the loopback peers and runs the
# terminal against them on the user's display.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=ini_section.sh
. "$top/scripts/ini_section.sh"
build_dir=${BUILD_DIR:-$top/build}
export BUILD_DIR=$build_dir

# Started through sudo, only the packages are installed as root: the build,
# the peers and the terminal are the invoking user's, whose display and
# files they are (the web engine refuses its sandbox to root). A build
# folder an earlier start made as root is handed to that user.
if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  "$top/scripts/setup.sh" --no-build
  if [ -e "$build_dir" ] && [ "$(stat -c %U "$build_dir")" != "$SUDO_USER" ]; then
    echo "run: handing the build folder $build_dir to $SUDO_USER"
    chown -R "$SUDO_USER:$(id -gn "$SUDO_USER")" "$build_dir"
  fi
  exec runuser -u "$SUDO_USER" -- "$0" "$@"
fi

"$top/scripts/setup.sh"
bin=$build_dir/bin

# The sign-centre listens on its fixed port 4010 and names the quote server
# in its server list (for the quote and the F10 service) and accepts the
# demo account. The quote server's synthetic market opens on
# today's trading day; PUSH_RATE sets its pushes a second per connection.
# The web service serves the notices and the information pages.
sign_address=${SIGN_ADDRESS:-127.0.0.2}
data_port=${DATA_PORT:-7709}
web_port=${WEB_PORT:-8087}
push_rate=${PUSH_RATE:-20}
demo_user=demo
demo_password=demo
logs=$(mktemp -d)
pids=()
stop_peers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$bin/Plugins/chatmain.handle"
}
trap stop_peers EXIT

"$bin/quoteserver" --address 127.0.0.1 --port "$data_port" --push-rate "$push_rate" \
    >"$logs/quoteserver.log" 2>&1 &
pids+=($!)
"$bin/signcentre" --address "$sign_address" --user "$demo_user:$demo_password" \
    --server "127.0.0.1:$data_port:loopback" >"$logs/signcentre.log" 2>&1 &
pids+=($!)
"$bin/webservice" --address 127.0.0.1 --port "$web_port" >"$logs/webservice.log" 2>&1 &
pids+=($!)
# The chat program's stand-in leaves its window's handle in the plug-in
# folder, where the terminal's link finds it.
mkdir -p "$bin/Plugins"
"$bin/chatpeer" --handle-file "$bin/Plugins/chatmain.handle" --log "$logs/chatpeer.log" --stay \
    </dev/null >/dev/null 2>&1 &
pids+=($!)

# The update service of the terminal's background update: the updater asks
# the self-update servers (five ports of their own address, as the named
# data centres are reached) for its sign centre, signs in there and
# fetches the manifest's files from the update server. The manifest names
# one harmless file of the plug-in folder.
update_address=${UPDATE_ADDRESS:-127.0.6.${sign_address##*.}}
update_folder=$logs/update
mkdir -p "$update_folder"
printf 'Release notes of the loopback update service.\n' >"$update_folder/notes.txt"
printf 'user\t10001\nproduct\t15\tCalvore\t行情终端\nmodule\t15\t1\t001\t1\t0\t1\t说明\nfile\t1\t10\t100\t$ROOT$\\Plugins\\\tupdate_notes.txt\tnotes.txt\t3\n' \
    >"$update_folder/manifest.txt"
"$bin/updateserver" --address "$update_address" --port 0 --folder "$update_folder" \
    >"$logs/updateserver.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  grep -q "listening on" "$logs/updateserver.log" 2>/dev/null && break
  sleep 0.1
done
update_port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$logs/updateserver.log" | head -1)
"$bin/signcentre" --address "$update_address" --user "$demo_user:$demo_password" --error-form code \
    --server "$update_address:$update_port:更新:5:1" >"$logs/update_signcentre.log" 2>&1 &
pids+=($!)
for port in 5220 5221 5222 5223 5224; do
  "$bin/updateserver" --self-update --address "$update_address" --port "$port" --sign-host "$update_address" \
      >"$logs/selfupdate_$port.log" 2>&1 &
  pids+=($!)
done
for key in SelfUpdateHost SelfUpdateHostUnicom SelfUpdateHostTelecom; do echo "$key=$update_address"; done |
  replace_ini_section "$bin/upkeeper.ini" Settings

# The information mines of the quote server's market (the same seed, shares
# and day), where the terminal looks for them: data/shase/mine/ and
# data/sznse/mine/ of its work folder.
"$bin/minewriter" --out "$bin" >"$logs/minewriter.log" 2>&1

# The terminal finds the sign-centre through Servers.ini beside the program
# (service type 5 is the quote service, 201 the F10 service, both served by
# the loopback quote server) and the web service through the Web section of
# termmain.ini; the outside sites of the information pages are the web
# service's stand-ins.
cat >"$bin/Servers.ini" <<INI
[SignServer]
ServerAlias=$sign_address
ServerNumber=2
ServerType0=5
ServerType1=201
INI
web="http://127.0.0.1:$web_port"
{
  echo "BaseAddress=$web"
  for pair in StockStarSite:stockstar SohuSite:sohu SinaSite:sina NetEaseSite:netease \
              ShanghaiExchangeSite:sse ShenzhenExchangeSite:szse HongKongExchangeSite:hkex \
              LondonExchangeSite:lse NewYorkExchangeSite:nyse NasdaqSite:nasdaq \
              SecuritiesTimesSite:stcn ShanghaiSecuritiesNewsSite:cnstock ChinaSecuritiesJournalSite:cs; do
    echo "${pair%%:*}=$web/site/${pair#*:}"
  done
} | replace_ini_section "$bin/termmain.ini" Web

for port in "4010@$sign_address" "$data_port@127.0.0.1" "$web_port@127.0.0.1"; do
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/${port#*@}/${port%@*}") 2>/dev/null && break
    sleep 0.1
  done
done
echo "run: loopback peers started (logs in $logs): sign-centre $sign_address:4010," \
     "quote server 127.0.0.1:$data_port, web service $web, chat peer," \
     "update service $update_address (self-update 5220-5224, sign-centre 4010, service port $update_port)"
echo "run: sign on as \"$demo_user\" with the password \"$demo_password\""

cd "$bin"
status=0
"$bin/termmain" "$@" || status=$?
# The terminal's 自动升级 closes the terminal and starts the updater, which
# may start the terminal again when it is done: the peers stay while a
# program of this build's folder still runs.
still_running() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    case $(readlink "$exe" 2>/dev/null) in "$bin/upkeeper" | "$bin/termmain") return 0 ;; esac
  done
  return 1
}
while still_running; do sleep 1; done
exit "$status"
