#!/usr/bin/env bash
# mailrun.sh [mailrun.conf]: one mail run of a Harlow node, step by step:
#
#   harlow (export) -> crashmail SCAN -> binkd (call, or the daemon's check)
#   -> crashmail TOSS -> harlow (import)
#
# crashmail and binkd exit 0 also when they fail, so every step is judged by
# its result: Harlow's exit code (and its log when HARLOW.CFG names one),
# the new lines of crashmail's and binkd's logs, what is left in the inbound.
# The first failure ends the run with a message on standard error and exit
# code 1; the rest of the mail waits for the next run. On success it prints
# nothing unless standard output is a terminal (so cron mails failures only).
# Every step is also written to NODE/log/mailrun.log, and what binkd prints
# itself to NODE/log/binkd.out. /usr/sbin and /sbin are added to PATH, where
# Debian keeps binkd.
set -uo pipefail
# Debian puts binkd in /usr/sbin, which cron's PATH (/usr/bin:/bin) lacks.
PATH=$PATH:/usr/sbin:/sbin
export PATH

conf=${1:-$(dirname "$0")/mailrun.conf}
[ -r "$conf" ] || { echo "mailrun: cannot read $conf" >&2; exit 1; }
CALL_TIMEOUT=300
# shellcheck disable=SC1090
. "$conf"
for key in NODE HARLOW_DIR HARLOW UPLINK BINKD_MODE CRASHMAIL_PREFS BINKD_CFG; do
  [ -n "${!key:-}" ] || { echo "mailrun: $key is not set in $conf" >&2; exit 1; }
done

run_log=$NODE/log/mailrun.log
# What binkd itself prints (a configuration it refuses, a missing program)
# goes here; its own log (the log line of binkd.cfg) may never be written then.
binkd_output=$NODE/log/binkd.out
mkdir -p "$NODE/log"
verbose=${MAILRUN_VERBOSE:-}
[ -t 1 ] && verbose=1
note() {
  echo "$(date '+%Y-%m-%d %H:%M:%S') $*" >>"$run_log"
  [ -z "$verbose" ] || echo "mailrun: $*"
}
fail() {
  echo "$(date '+%Y-%m-%d %H:%M:%S') FAILED: $*" >>"$run_log"
  echo "mailrun: FAILED: $*" >&2
  exit 1
}

# The bytes a log file has now, and the lines written since then (all of
# it when the file was rotated meanwhile).
log_size() { if [ -f "$1" ]; then stat -c %s "$1"; else echo 0; fi; }
lines_since() {
  [ -f "$1" ] || return 0
  if [ "$(log_size "$1")" -lt "$2" ]; then cat "$1"; else tail -c +"$(($2 + 1))" "$1"; fi
}

# A value from a configuration file: crashmail's KEY "value", binkd's key value.
prefs_value() { sed -n -E "s/^[[:space:]]*$1[[:space:]]+\"?([^\"]*)\"?.*/\\1/Ip" "$CRASHMAIL_PREFS" | tail -n 1; }
binkd_value() { sed -n -E "s/^[[:space:]]*$1[[:space:]]+([^[:space:]]+).*/\\1/p" "$BINKD_CFG" | tail -n 1; }

crashmail_log=$(prefs_value LOGFILE)
inbound=$(prefs_value INBOUND)
bad_dir=$(sed -n -E 's/^[[:space:]]*AREA[[:space:]]+"BAD"[[:space:]]+[^[:space:]]+[[:space:]]+MSG[[:space:]]+"([^"]*)".*/\1/Ip' "$CRASHMAIL_PREFS" | tail -n 1)
binkd_log=$(binkd_value log)
binkd_pid_file=$(binkd_value pid-file)
[ -n "$crashmail_log" ] || fail "$CRASHMAIL_PREFS has no LOGFILE line; without its log a crashmail step cannot be judged"
[ -n "$inbound" ] || fail "$CRASHMAIL_PREFS has no INBOUND line"
[ -n "$binkd_log" ] || fail "$BINKD_CFG has no log line; without its log a call cannot be judged"

# Harlow's own log, when HARLOW.CFG names one (LOGFILE=, relative to the
# Harlow directory). A harlow that does not write it is not held to it.
harlow_log=$(tr -d '\r' <"$HARLOW_DIR/HARLOW.CFG" 2>/dev/null | grep -i -E '^ *LOGFILE ?=' | tail -n 1 | sed -E 's/^[^=]*=//')
[ -z "$harlow_log" ] || [[ $harlow_log == /* ]] || harlow_log=$HARLOW_DIR/$harlow_log

# Only one mail run at a time: the steps share the directories.
exec 9>"$NODE/mailrun.lock"
flock -n 9 || fail "another mail run of $NODE is still going"

run_harlow() {  # run_harlow <export|import>
  local since output code
  since=$(log_size "$harlow_log")
  # TERM=dumb and no input: no full-screen display, no box waiting for Enter.
  output=$(cd "$HARLOW_DIR" && TERM=dumb "$HARLOW" </dev/null 2>&1)
  code=$?
  [ -z "$output" ] || echo "$output" >>"$run_log"
  [ $code -eq 0 ] || fail "harlow ($1) ended with exit code $code${output:+: $output}"
  if [ -n "$harlow_log" ] && [ -f "$harlow_log" ]; then
    # The run's end line (with its exit code) decides; without one, a fatal line.
    local new ended fatal
    new=$(lines_since "$harlow_log" "$since")
    ended=$(grep -i -E 'exit code:? *[0-9]+' <<<"$new" | tail -n 1)
    if [ -n "$ended" ]; then
      grep -q -i -E 'exit code:? *0([^0-9]|$)' <<<"$ended" || fail "harlow ($1) logged: $ended"
    else
      fatal=$(grep -i -m 1 'fatal' <<<"$new")
      [ -z "$fatal" ] || fail "harlow ($1) logged: $fatal"
    fi
  fi
  note "harlow ($1): done"
}

# crashmail's words for trouble, as its log puts them ("No routing configured
# for ... - message lost", "Renaming ... to .bad", "Failed to ...", "Unknown
# area ...", "Bounced message ..."). "Cannot send Crash to a point" is only a
# notice. Quoted names are taken out first: a user may be called "Unknown".
crashmail_trouble='lost|fail|unable|error|unknown|bounced|not allowed|not to me|not a type-2|to \.bad|bad file|cannot add|cannot scan|skipping area|does not receive|busy'

run_crashmail() {  # run_crashmail <SCAN|TOSS>
  local since code output trouble
  since=$(log_size "$crashmail_log")
  output=$(crashmail SETTINGS "$CRASHMAIL_PREFS" "$1" </dev/null 2>&1)
  code=$?
  [ $code -eq 0 ] || fail "crashmail $1 ended with exit code $code: $(tail -n 5 <<<"$output")"
  [ -f "$crashmail_log" ] || fail "crashmail $1 wrote no log to $crashmail_log: $(tail -n 5 <<<"$output")"
  trouble=$(lines_since "$crashmail_log" "$since" | sed -E 's/"[^"]*"/""/g' | grep -i -E "$crashmail_trouble")
  [ -z "$trouble" ] || fail "crashmail $1 reported (see $crashmail_log): $(head -n 3 <<<"$trouble")"
}

bad_count() { if [ -n "$bad_dir" ] && [ -d "$bad_dir" ]; then find "$bad_dir" -maxdepth 1 -iname '*.msg' | wc -l; else echo 0; fi; }

toss() {
  local bad_before bad_after left
  bad_before=$(bad_count)
  run_crashmail TOSS
  bad_after=$(bad_count)
  [ "$bad_after" -le "$bad_before" ] ||
    fail "crashmail TOSS put $((bad_after - bad_before)) message(s) into the BAD area $bad_dir (see $crashmail_log)"
  # A packet it could not take stays behind (or is renamed to .bad).
  left=$(find "$inbound" -maxdepth 1 -type f \( -iname '*.pkt' -o -iname '*.bad' \) | head -n 3)
  [ -z "$left" ] || fail "crashmail TOSS left packets in $inbound: $left"
  note "crashmail TOSS: done"
}

call_uplink() {
  local since new
  since=$(log_size "$binkd_log")
  local out_since code
  out_since=$(log_size "$binkd_output")
  command -v binkd >/dev/null || fail "binkd: not found along PATH ($PATH)"
  { echo "$(date '+%Y-%m-%d %H:%M:%S') binkd -p -P $UPLINK $BINKD_CFG"
    timeout "$CALL_TIMEOUT" binkd -p -P "$UPLINK" "$BINKD_CFG" </dev/null 2>&1; } >>"$binkd_output"
  code=$?
  [ $code -ne 124 ] || fail "binkd: the call to $UPLINK took more than $CALL_TIMEOUT s and was ended"
  new=$(lines_since "$binkd_log" "$since")
  if [ -z "$new" ]; then
    # Nothing in its log: binkd's own words, when it printed any, say why.
    local said
    said=$(lines_since "$binkd_output" "$out_since" | tail -n +2 | tail -n 2 |
           sed -E 's/^[[:space:]]*[?!]?[[:space:]]*[0-9:]+ \[[0-9]+\] //' | paste -s -d ';' -)
    [ -z "$said" ] || fail "binkd: the call to $UPLINK did not go through (exit code $code; see $binkd_output): $said"
  fi
  # binkd exits 0 whatever happened; only this line says the session went through.
  if ! grep -q -F "done (to $UPLINK@" <<<"$new" || ! grep -F "done (to $UPLINK@" <<<"$new" | grep -q -F ', OK'; then
    # binkd marks its errors with "?" or "!" in the first column.
    local why
    why=$(grep -E '^[?!]' <<<"$new" | head -n 2 | sed -E 's/^[?!] +//' | paste -s -d ';' -)
    fail "binkd: the call to $UPLINK did not go through (see $binkd_log): ${why:-no session was logged}"
  fi
  note "binkd: $(grep -F "done (to $UPLINK@" <<<"$new" | tail -n 1 | sed -E 's/^.*(done \()/\1/')"
}

check_daemon() {
  local pid
  [ -n "$binkd_pid_file" ] || fail "binkd: BINKD_MODE=daemon needs a pid-file line in $BINKD_CFG"
  pid=$(cat "$binkd_pid_file" 2>/dev/null)
  [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null ||
    fail "binkd: no daemon is running (pid file $binkd_pid_file); start it with: binkd -s $BINKD_CFG"
  note "binkd: the daemon (process $pid) moves the mail"
}

note "mail run of $NODE begins"
run_harlow export
run_crashmail SCAN
note "crashmail SCAN: done"
case $BINKD_MODE in
  call) call_uplink ;;
  daemon) check_daemon ;;
  *) fail "BINKD_MODE is call or daemon, not $BINKD_MODE" ;;
esac
toss
run_harlow import
insecure=$(binkd_value inbound-nonsecure)
if [ -n "$insecure" ] && [ -n "$(ls -A "$insecure" 2>/dev/null)" ]; then
  note "note: $insecure holds mail from sessions without the password; it is not tossed"
fi
note "mail run of $NODE done"
exit 0
