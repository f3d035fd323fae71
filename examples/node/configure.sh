#!/usr/bin/env bash
# configure.sh <vars file>: sets up one node from the values in the file (see
# node.vars): the mail directories under NODE, NODE/binkd.cfg,
# NODE/crashmail.prefs and HARLOW_DIR/HARLOW.CFG from the templates beside
# this script, and NODE/mailrun.conf with NODE/mailrun.sh for the mail runs.
# A file it replaces is kept as <file>.bak.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "configure.sh: $*" >&2; exit 1; }

[ $# -eq 1 ] || { echo "usage: configure.sh <vars file>   (start from $here/node.vars)" >&2; exit 2; }
[ -r "$1" ] || fail "cannot read $1"
BINKD_MODE=call
CALL_TIMEOUT=300
LOCATION=
# shellcheck disable=SC1090
. "$1"

for key in NODE HARLOW_DIR HARLOW VELMOR ADDRESS UPLINK UPLINK_HOST PASSWORD LISTEN PORT SYSOP STATION TAGLINE \
           ECHO_TAG ECHO_CONF NETMAIL_CONF; do
  [ -n "${!key:-}" ] || fail "$key is not set in $1"
done
for key in NODE HARLOW_DIR HARLOW VELMOR; do
  [[ ${!key} == /* ]] || fail "$key must be an absolute path (crashmail takes no other): ${!key}"
done
# What the node runs must be there already (a mistyped path would only show
# as exit code 127 in the first mail run); NODE and its directories are made.
[ -d "$HARLOW_DIR" ] || fail "HARLOW_DIR does not exist: $HARLOW_DIR (create it as the BBS's user, who owns it)"
[ -d "$VELMOR" ] || fail "VELMOR is not a directory: $VELMOR (the Velmor main directory)"
[ -f "$HARLOW" ] && [ -x "$HARLOW" ] || fail "HARLOW is not an executable program: $HARLOW (the Debian package's is /usr/bin/harlow)"
for key in ADDRESS UPLINK; do
  [[ ${!key} =~ ^[0-9]+:[0-9]+/[0-9]+$ ]] || fail "$key must be zone:net/node: ${!key}"
done
[[ $PASSWORD =~ ^[^[:space:]\"]+$ ]] || fail "PASSWORD may not hold blanks or quotes"
[[ $UPLINK_HOST =~ ^[^[:space:]]+:[0-9]+$ ]] || fail "UPLINK_HOST must be host:port: $UPLINK_HOST"
[[ $PORT =~ ^[0-9]+$ ]] || fail "PORT must be a number: $PORT"
[[ $CALL_TIMEOUT =~ ^[0-9]+$ ]] || fail "CALL_TIMEOUT must be a number of seconds: $CALL_TIMEOUT"
[[ $ECHO_CONF =~ ^[0-9]+$ && $NETMAIL_CONF =~ ^[0-9]+$ ]] || fail "ECHO_CONF and NETMAIL_CONF are Velmor conference numbers"
[[ $ECHO_TAG =~ ^[A-Za-z0-9._-]+$ ]] || fail "ECHO_TAG may hold letters, digits, '.', '_' and '-' only: $ECHO_TAG"
case $BINKD_MODE in call|daemon) ;; *) fail "BINKD_MODE is call or daemon, not $BINKD_MODE" ;; esac

# binkd refuses to start without a location.
LOCATION=${LOCATION:-$STATION}
ECHO_DIR=${ECHO_TAG,,}
ZONE=${ADDRESS%%:*}
# Harlow refuses longer directories and values with a message at every run.
echo_path="$NODE/echo/$ECHO_DIR"
[ ${#echo_path} -le 79 ] || fail "the echo directory $echo_path is longer than Harlow's 79 characters; choose a shorter NODE"
[ ${#VELMOR} -le 80 ] && [ ${#TAGLINE} -le 80 ] || fail "VELMOR and TAGLINE may hold at most 80 characters"

mkdir -p "$NODE"/{echo/"$ECHO_DIR",netmail,inbound,insecure,tmp-in,outbound,log} \
         "$NODE"/crashmail/{tmp,create,packets,bad}

# "&" in a replacement would stand for the matched text otherwise.
shopt -u patsub_replacement 2>/dev/null || true
fill() {  # fill <template> <target>
  local text key
  text=$(<"$here/$1")
  for key in NODE VELMOR ADDRESS UPLINK UPLINK_HOST PASSWORD LISTEN PORT SYSOP STATION LOCATION TAGLINE \
             ECHO_TAG ECHO_DIR ECHO_CONF NETMAIL_CONF ZONE; do
    text=${text//@$key@/${!key}}
  done
  [ -e "$2" ] && cp -p "$2" "$2.bak"
  printf '%s\n' "$text" >"$2"
}
fill binkd.cfg "$NODE/binkd.cfg"
fill crashmail.prefs "$NODE/crashmail.prefs"
fill HARLOW.CFG "$HARLOW_DIR/HARLOW.CFG"

[ -e "$NODE/mailrun.conf" ] && cp -p "$NODE/mailrun.conf" "$NODE/mailrun.conf.bak"
{
  echo "# Read by mailrun.sh; written by configure.sh from $1."
  for key in NODE HARLOW_DIR HARLOW UPLINK BINKD_MODE CALL_TIMEOUT; do printf '%s=%q\n' "$key" "${!key}"; done
  printf 'CRASHMAIL_PREFS=%q\nBINKD_CFG=%q\n' "$NODE/crashmail.prefs" "$NODE/binkd.cfg"
} >"$NODE/mailrun.conf"
cp "$here/mailrun.sh" "$NODE/mailrun.sh"
chmod 755 "$NODE/mailrun.sh"

# reset.exe where harlow takes it from: the Harlow directory, the install's
# lib/harlow beside the program, beside the program.
harlow_bin=$(dirname "$HARLOW")
reset=
for candidate in "$HARLOW_DIR/reset.exe" "$harlow_bin/../lib/harlow/reset.exe" "$harlow_bin/reset.exe"; do
  if [ -x "$candidate" ]; then reset=$(cd "$(dirname "$candidate")" && pwd)/reset.exe; break; fi
done

echo "Node $ADDRESS configured in $NODE (uplink $UPLINK at $UPLINK_HOST; binkd listens on $LISTEN:$PORT)."
echo "HARLOW.CFG written to $HARLOW_DIR; one mail run: $NODE/mailrun.sh"
echo
echo "Next steps (as the BBS's user, who owns $HARLOW_DIR and $NODE):"
if [ -n "$reset" ]; then
  echo "  1. Start the pointers at the newest messages, so the history stays home:"
  echo "       cd $HARLOW_DIR && $reset"
else
  echo "  1. reset.exe was not found in $HARLOW_DIR nor beside $HARLOW; install Harlow, then run it"
  echo "     in $HARLOW_DIR, so the pointers start at the newest messages."
fi
if [ "$BINKD_MODE" = daemon ]; then
  echo "  2. Start binkd as a daemon (a service of its own): $(command -v binkd || echo /usr/sbin/binkd) -s $NODE/binkd.cfg"
else
  echo "  2. binkd needs no daemon: every mail run calls $UPLINK at $UPLINK_HOST."
fi
echo "  3. Try one mail run by hand ($NODE/mailrun.sh; silent when all went well), then add to crontab -e:"
echo "       */30 * * * * $NODE/mailrun.sh"
