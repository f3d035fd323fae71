#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) in build-fuzz and runs
# them, all at once, each on a copy of its kept corpus in fuzz/corpus/<name>.
#
#   scripts/fuzz.sh [seconds]      fuzz each target that long (default 60)
#   scripts/fuzz.sh --merge [s]    the same, then merge the inputs that add
#                                  coverage back into fuzz/corpus/<name>
#   scripts/fuzz.sh --replay       replay every kept input once, then fuzz each
#                                  target briefly (the test run's check)
#   --only NAME                    just the target NAME (e.g. run_config)
#
# A crash, sanitizer report or failed invariant leaves the input in
# build-fuzz/artifacts/<name>/ and makes the script fail; the log of each
# target is build-fuzz/logs/<name>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=60
merge=0
replay=0
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --merge) merge=1 ;;
    --replay) replay=1 ;;
    --only) only="$2"; shift ;;
    [0-9]*) seconds="$1" ;;
    *) echo "usage: scripts/fuzz.sh [--merge] [--replay] [--only NAME] [seconds]" >&2; exit 2 ;;
  esac
  shift
done
if [ "$replay" -eq 1 ]; then seconds=10; fi

build="$root/build-fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DHARLOW_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc)"

targets=()
for source in fuzz/*_fuzzer.cpp; do
  name=$(basename "$source" _fuzzer.cpp)
  if [ -z "$only" ] || [ "$only" = "$name" ]; then targets+=("$name"); fi
done
if [ ${#targets[@]} -eq 0 ]; then echo "no fuzz target named $only" >&2; exit 2; fi

# The longest stored message the import reads is 190 + 63,999 bytes; the
# import target may grow inputs past that bound.
max_len_for() {
  case "$1" in
    import_text) echo 65536 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/logs"

# Paths are absolute: the configuration target changes its own directory.
run_target() {
  local name=$1
  local binary="$build/${name}_fuzzer" kept="$root/fuzz/corpus/$name"
  local work="$build/corpus/$name" artifacts="$build/artifacts/$name/" log="$build/logs/$name.log"
  rm -rf "$work" && mkdir -p "$work" "$artifacts" "$kept"
  cp -r "$kept/." "$work/"
  local dict=()
  if [ -f "$root/fuzz/$name.dict" ]; then dict=(-dict="$root/fuzz/$name.dict"); fi
  {
    if [ "$replay" -eq 1 ]; then
      # Every kept input once, on its own: a kept reproducer that fails again
      # fails the run.
      "$binary" -artifact_prefix="$artifacts" -runs=0 "$kept" || return 1
    fi
    "$binary" -artifact_prefix="$artifacts" -max_total_time="$seconds" -max_len="$(max_len_for "$name")" \
              -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" "$work" || return 1
    if [ "$merge" -eq 1 ]; then
      "$binary" -merge=1 -max_len="$(max_len_for "$name")" "$kept" "$work" || return 1
    fi
  } >"$log" 2>&1
}

pids=()
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=($!)
done
failed=0
passed_count=0
failed_count=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" | tail -1 | grep -o '[0-9]*$' || true)
    echo "fuzz $name: ok (${runs:-?} runs)"
    passed_count=$((passed_count + 1))
  else
    failed=1
    failed_count=$((failed_count + 1))
    echo "fuzz $name: FAILED, see $build/logs/$name.log and $build/artifacts/$name/"
    grep -E 'ERROR|invariant failed|runtime error|SUMMARY' "$build/logs/$name.log" | head -5 || true
  fi
done
echo "fuzz: $passed_count passed, $failed_count failed"
exit "$failed"
