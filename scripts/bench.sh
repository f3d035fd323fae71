#!/usr/bin/env bash
# Measures whole Harlow runs against the plain-I/O floor of the same files
# and prints one markdown table.
#
#   scripts/bench.sh [N ...]          (default: 1000 10000 30000)
#
# For every N, each repeat starts from a fresh copy of two trees made by
# make_bench_tree:
#   export      N local network messages, empty echo directory: the run
#               exports them all, and its import pass reads every file it has
#               written and finds it a duplicate;
#   import      N stored messages from another system: the run posts them all;
#   duplicates  a second run over the same echo directory: every file is a
#               duplicate.
# Beside each run, io_floor moves the same files and bytes with plain open,
# read, write and close; for the duplicate run also as a shared, locked open
# must (the "locked floor": sharing marks, size, each read under its lock). Times are the best of the repeats (the machine may
# be busy with other work; the fastest run is the one least disturbed), peak
# memory the largest. "ratio" is Harlow's time over the floor's; "less
# start-up" takes off the time of a run with no messages at all (process
# start, configuration, the Velmor start-up and the final reset.exe), which
# is also what "µs each" is counted after.
#
# Environment: HARLOW_BENCH_DIR (scratch, default /tmp/harlow-bench),
# HARLOW_BENCH_REPEATS (default 5), HARLOW_BENCH_BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${HARLOW_BENCH_BUILD:-build-bench}")
work=${HARLOW_BENCH_DIR:-/tmp/harlow-bench}
repeats=${HARLOW_BENCH_REPEATS:-5}
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(1000 10000 30000); fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARLOW_BENCH=ON >/dev/null
cmake --build "$build" --target harlow reset make_bench_tree io_floor run_measured >/dev/null
rm -rf "$work"
mkdir -p "$work"

best() { sort -g | head -n 1; }
fail() { echo "bench: $*" >&2; exit 1; }

# run_harlow DIR TIMES: one measured run; appends "seconds rss_kib" to TIMES.
run_harlow() {
  local dir=$1 seconds rss code
  read -r seconds rss code < <(PATH="$build:$PATH" "$build/run_measured" "$dir" "$dir.out" "$build/harlow")
  [ "$code" = 0 ] || fail "harlow exited with $code in $dir: $(cat "$dir.out")"
  echo "$seconds $rss" >>"$2"
}

size_of() { stat -c %s "$(find "$1" -maxdepth 1 -iname "$2" | head -n 1)"; }
message_count() { find "$1" -maxdepth 1 -iname '*.msg' | wc -l; }

# The fixed cost of a run: no local and no stored messages.
"$build/make_bench_tree" "$work/empty.pristine" import 0
for _ in $(seq "$repeats"); do
  rm -rf "$work/empty"
  cp -a "$work/empty.pristine" "$work/empty"
  run_harlow "$work/empty" "$work/empty.times"
done
empty=$(cut -d' ' -f1 "$work/empty.times" | best)

rows=()
for n in "${sizes[@]}"; do
  base=$work/$n
  mkdir -p "$base"
  "$build/make_bench_tree" "$base/export.pristine" export "$n"
  "$build/make_bench_tree" "$base/import.pristine" import "$n"
  for _ in $(seq "$repeats"); do
    # Export: every message written, none posted back.
    rm -rf "$base/export"
    cp -a "$base/export.pristine" "$base/export"
    run_harlow "$base/export" "$base/export.times"
    [ "$(message_count "$base/export/Echo")" = "$n" ] || fail "export wrote $(message_count "$base/export/Echo") files, not $n"
    [ "$(size_of "$base/export/BBS/MWORK" M0001.HDR)" = $((n * 1024)) ] || fail "the export run posted messages back"
    "$build/io_floor" export "$base/export/BBS/MWORK/M0001.HDR" "$base/export/BBS/MWORK/M0001.TXT" \
      "$base/export/Echo" "$base/scratch" >>"$base/export.floor"

    # Import with posting, then the same directory again: all duplicates.
    rm -rf "$base/import"
    cp -a "$base/import.pristine" "$base/import"
    run_harlow "$base/import" "$base/import.times"
    headers=$(size_of "$base/import/BBS/MWORK" M0001.HDR)
    [ "$headers" = $((n * 1024)) ] || fail "import posted $((headers / 1024)) messages, not $n"
    "$build/io_floor" import "$base/import/Echo" "$(size_of "$base/import/BBS/MWORK" M0001.TXT)" "$headers" \
      "$base/scratch" >>"$base/import.floor"
    run_harlow "$base/import" "$base/dupes.times"
    [ "$(size_of "$base/import/BBS/MWORK" M0001.HDR)" = "$headers" ] || fail "the duplicate run posted messages"
    "$build/io_floor" dupes "$base/import/Echo" >>"$base/dupes.floor"
    "$build/io_floor" locked "$base/import/Echo" >>"$base/dupes.locked"
  done
  for run in export import dupes; do
    seconds=$(cut -d' ' -f1 "$base/$run.times" | best)
    rss=$(cut -d' ' -f2 "$base/$run.times" | sort -n | tail -n 1)
    floor=$(best <"$base/$run.floor")
    case $run in
      export) label="export (local messages out)"; unit="msg/s" ;;
      import) label="import with posting"; unit="msg/s" ;;
      dupes) label="duplicates (second run)"; unit="files/s" ;;
    esac
    locked=-
    [ "$run" = dupes ] && locked=$(best <"$base/dupes.locked")
    rows+=("$(awk -v n="$n" -v label="$label" -v unit="$unit" -v t="$seconds" -v rss="$rss" -v f="$floor" -v e="$empty" -v l="$locked" \
      'BEGIN { printf "| %d | %s | %.3f | %.0f %s | %.1f | %.1f | %.3f | %.2f | %.2f |", n, label, t, n / t, unit, (t - e) * 1e6 / n, rss / 1024, f, t / f, (t - e) / f;
               if (l == "-") printf " – | – |"; else printf " %.3f | %.2f |", l, (t - e) / l }')")
  done
  rm -rf "$base"
done

echo
echo "Best of $repeats runs each; a run with no messages takes $(awk -v e="$empty" 'BEGIN { printf "%.1f", e * 1000 }') ms."
echo
echo "| N | run | Harlow (s) | rate | µs each | peak RSS (MiB) | I/O floor (s) | ratio | ratio less start-up | locked floor (s) | ratio to it less start-up |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
rm -rf "$work"
