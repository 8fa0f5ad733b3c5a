#!/usr/bin/env bash
# The section replacement of run.sh on the files the programs leave: line
# feeds, carriage returns with line feeds (as the programs once wrote
# them), a header written in another case or with blanks, a last line
# without its end, and a file that is not there yet.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../ini_section.sh
. "$top/scripts/ini_section.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # name, file content before, expected content after
  local name=$1 before=$2 expected=$3 file=$work/$RANDOM.ini
  [ "$before" = "<none>" ] || printf '%s' "$before" >"$file"
  # Twice: the second run finds the first one's section and replaces it.
  for _ in 1 2; do
    printf 'Host=127.0.0.17\nPort=8097\n' | replace_ini_section "$file" Web
  done
  local got
  got=$(cat "$file"; printf x)
  got=${got%x}
  if [ "$got" != "$expected" ]; then
    echo "FAILED: $name"
    echo "  expected: $(printf '%s' "$expected" | od -c | head -20)"
    echo "  got:      $(printf '%s' "$got" | od -c | head -20)"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check "line feeds" $'[Main]\nA=1\n[Web]\nHost=old\n[Last]\nB=2\n' \
  $'[Main]\nA=1\n[Last]\nB=2\n[Web]\nHost=127.0.0.17\nPort=8097\n'
check "carriage returns" $'[Main]\r\nA=1\r\n[Web]\r\nHost=old\r\n\r\n[Web]\r\nPort=1\r\n[Last]\r\nB=2\r\n' \
  $'[Main]\r\nA=1\r\n[Last]\r\nB=2\r\n[Web]\r\nHost=127.0.0.17\r\nPort=8097\r\n'
check "header in another case and with blanks" $'[Main]\nA=1\n  [ web ]  \nHost=old\n' \
  $'[Main]\nA=1\n[Web]\nHost=127.0.0.17\nPort=8097\n'
check "no end on the last line" $'[Main]\r\nA=1' $'[Main]\r\nA=1\r\n[Web]\r\nHost=127.0.0.17\r\nPort=8097\r\n'
check "a section of a longer name stays" $'[WebSites]\nA=1\n' \
  $'[WebSites]\nA=1\n[Web]\nHost=127.0.0.17\nPort=8097\n'
check "no file yet" "<none>" $'[Web]\nHost=127.0.0.17\nPort=8097\n'

[ "$failures" -eq 0 ]
