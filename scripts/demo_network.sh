#!/usr/bin/env bash
# The two-node exchange of examples/node, shown (scripts/demo.sh --network):
# two sample BBSes in ./sample-network, node A (1:234/5) and node B
# (1:234/6), each with Harlow, crashmail and binkd on the loopback interface.
# A message is posted on each, one mail run moves them, and build/inspect
# shows them arriving on the other BBS. Expects a built build/.
set -euo pipefail
cd "$(dirname "$0")/.."
for program in crashmail binkd; do
  command -v "$program" >/dev/null || { echo "demo: $program is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
section() { printf '\n===== %s =====\n\n' "$1"; }

top=$PWD/sample-network
rm -rf "$top"
mkdir -p "$top"

# Two ports on 127.0.0.1 that nobody answers on.
free_port() {
  local port=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}
port_a=$(free_port 24601)
port_b=$(free_port $((port_a + 1)))

setup_node() {  # setup_node <name> <address> <uplink> <port> <uplink port> <call|daemon>
  local root=$top/$1
  build/make_sample "$root/bbs" >/dev/null
  cat >"$root/node.vars" <<VARS
NODE=$root/node
HARLOW_DIR=$root/bbs
HARLOW=$PWD/build/harlow
VELMOR=$root/bbs/BBS
ADDRESS=$2
UPLINK=$3
UPLINK_HOST=127.0.0.1:$5
PASSWORD=DemoPass1
LISTEN=127.0.0.1
PORT=$4
BINKD_MODE=$6
CALL_TIMEOUT=30
SYSOP="Harriet Vale"
STATION="Node $1 BBS"
TAGLINE="Node $1 BBS"
ECHO_TAG=DEMO.ECHO
ECHO_CONF=1
NETMAIL_CONF=3
VARS
  examples/node/configure.sh "$root/node.vars"
  # A fresh HARLOW.HGH starts at the newest messages: the sample's own stay home.
  rm -f "$root"/bbs/[Hh][Aa][Rr][Ll][Oo][Ww].[Hh][Gg][Hh]
  (cd "$root/bbs" && ./reset.exe >/dev/null)
}

section "Two nodes in $top"
setup_node A 1:234/5 1:234/6 "$port_a" "$port_b" call
setup_node B 1:234/6 1:234/5 "$port_b" "$port_a" daemon

section "Posting on A (conference 1, and netmail to Bob Brown at B) and on B (conference 1)"
printf 'Hello node B,\nthe ride starts at nine.\nJohn\n' |
  build/post_message "$top/A/bbs/BBS" 1 "John Smith" All "Weekend ride"
printf 'Bob,\nyour modem is fixed.\n' |
  build/post_message "$top/A/bbs/BBS" 3 "John Smith" "Bob Brown" "Your modem" 1:234/6 1:234/5
printf 'New files are online.\n' | build/post_message "$top/B/bbs/BBS" 1 Sysop All "Board news"

section "Node B's binkd answers on 127.0.0.1:$port_b"
binkd -s "$top/B/node/binkd.cfg" </dev/null >/dev/null 2>&1 &
binkd_pid=$!
stop_binkd() { kill -- "$binkd_pid" 2>/dev/null || true; wait "$binkd_pid" 2>/dev/null || true; }
trap stop_binkd EXIT
for _ in $(seq 100); do
  grep -q "listen on 127.0.0.1:$port_b" "$top/B/node/log/binkd.log" 2>/dev/null && break
  sleep 0.1
done

section "Mail runs: B packs, A calls B, B tosses"
export MAILRUN_VERBOSE=1
"$top/B/node/mailrun.sh"
"$top/A/node/mailrun.sh"
for _ in $(seq 100); do
  grep -q "done (from 1:234/5@fidonet, OK" "$top/B/node/log/binkd.log" && break
  sleep 0.1
done
"$top/B/node/mailrun.sh"

section "On B: conference 1 and the netmail conference (newest messages last)"
build/inspect --lines=6 conf "$top/B/bbs/BBS" 1 | tail -n 11
build/inspect --lines=6 conf "$top/B/bbs/BBS" 3 | tail -n 13
section "On A: conference 1 ('Board news' from B's Sysop, under the sysop's name)"
build/inspect --lines=6 conf "$top/A/bbs/BBS" 1 | tail -n 9

stop_binkd
trap - EXIT
echo
echo "Done; binkd is stopped. Logs: $top/{A,B}/node/log/ (mailrun.log, crashmail.log, binkd.log)."
