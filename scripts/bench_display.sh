#!/usr/bin/env bash
# What the progress display costs: N imports (default 30,000) run without a
# terminal and in an 80 x 25 tmux pane, each from a fresh copy of the same
# tree, best of the repeats; also the bytes the run wrote to the terminal.
#
#   scripts/bench_display.sh [N]
#
# Environment: HARLOW_BENCH_DIR (scratch, default /tmp/harlow-bench-display),
# HARLOW_BENCH_REPEATS (default 5), HARLOW_BENCH_BUILD (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${HARLOW_BENCH_BUILD:-build-bench}")
work=${HARLOW_BENCH_DIR:-/tmp/harlow-bench-display}
repeats=${HARLOW_BENCH_REPEATS:-5}
n=${1:-30000}
command -v tmux >/dev/null || { echo "bench_display: tmux is not installed" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARLOW_BENCH=ON >/dev/null
cmake --build "$build" --target harlow reset make_bench_tree run_measured >/dev/null
rm -rf "$work"
mkdir -p "$work"
"$build/make_bench_tree" "$work/pristine" import "$n"
socket="harlow-bench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fresh() { rm -rf "$work/run"; cp -a "$work/pristine" "$work/run"; }
posted() { stat -c %s "$(find "$work/run/BBS/MWORK" -maxdepth 1 -iname M0001.HDR)"; }
best() { sort -g | head -n 1; }

for _ in $(seq "$repeats"); do
  fresh
  PATH="$build:$PATH" "$build/run_measured" "$work/run" "$work/out" "$build/harlow" | cut -d' ' -f1 >>"$work/plain.times"
  [ "$(posted)" = $((n * 1024)) ] || { echo "bench_display: the run without a terminal did not post $n" >&2; exit 1; }

  fresh
  rm -f "$work/go" "$work/result" "$work/done" "$work/tty.bytes"
  tmux -L "$socket" new-session -d -s bench -x 80 -y 25 \
    "while [ ! -e '$work/go' ]; do sleep 0.01; done; PATH='$build':\$PATH '$build/run_measured' --terminal '$work/run' '$work/out' '$build/harlow' >'$work/result'; touch '$work/done'; sleep 60"
  tmux -L "$socket" pipe-pane -t bench -o "cat >'$work/tty.bytes'"
  touch "$work/go"
  while [ ! -e "$work/done" ]; do sleep 0.05; done
  tmux -L "$socket" kill-session -t bench
  cut -d' ' -f1 "$work/result" >>"$work/tmux.times"
  stat -c %s "$work/tty.bytes" >>"$work/tmux.bytes"
  [ "$(posted)" = $((n * 1024)) ] || { echo "bench_display: the run in tmux did not post $n" >&2; exit 1; }
done

plain=$(best <"$work/plain.times")
shown=$(best <"$work/tmux.times")
bytes=$(sort -n "$work/tmux.bytes" | tail -n 1)
echo "$n imports, best of $repeats: no terminal $plain s, tmux 80 x 25 $shown s" \
     "($(awk -v a="$plain" -v b="$shown" 'BEGIN { printf "%+.1f %%", (b - a) * 100 / a }')), at most $bytes bytes to the terminal"
