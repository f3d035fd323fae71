#!/usr/bin/env bash
# Builds Harlow twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test under both, then replays
# the fuzz targets' kept corpus and fuzzes each briefly, and builds and checks
# the Debian package (scripts/package_test.sh). Each step prints one
# line; the build's and the tests' own output is kept in build-logs/ and
# shown only when its step fails. The last line sums up all four:
# "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"
passed=0
failed=0

# step NAME COMMAND...: runs the command with its output into the step's log;
# on failure shows the end of it.
step() {
  local name=$1
  shift
  if ! "$@" >"$logs/$name.log" 2>&1; then
    echo "$name: FAILED (the end of $logs/$name.log follows)"
    tail -n 60 "$logs/$name.log"
    return 1
  fi
}

# tests NAME BUILD_DIR [ENV...]: ctest in BUILD_DIR; adds its counts.
tests() {
  local name=$1 dir=$2
  shift 2
  local ok=0
  step "$name-tests" env "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs" || ok=1
  local summary total bad
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/$name-tests.log" | tail -n 1)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  if [ -z "$summary" ]; then total=1; bad=1; fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  echo "$name: $((total - bad)) passed, $bad failed"
  return $ok
}

# build NAME BUILD_DIR CMAKE_OPTIONS...: configure and build; a failed build
# counts as one failure.
build() {
  local name=$1 dir=$2
  shift 2
  if step "$name-build" sh -c 'cmake -S . -B "$0" -G Ninja "$@" && cmake --build "$0" -j '"$jobs" "$dir" "$@"; then
    return 0
  fi
  failed=$((failed + 1))
  return 1
}

if build plain build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
  tests plain build
fi
if build sanitised build-sanitize -DCMAKE_BUILD_TYPE=Debug -DHARLOW_SANITIZE=ON; then
  tests sanitised build-sanitize ASAN_OPTIONS=detect_leaks=0
fi
# counted NAME LABEL COMMAND...: a step whose log ends with its own
# "NAME: N passed, M failed"; adds those counts (one failure when the
# step gave none, a build that failed say).
counted() {
  local name=$1 label=$2
  shift 2
  step "$name" "$@"
  local summary ok=0 bad=1
  summary=$(grep -E "^$name: [0-9]+ passed, [0-9]+ failed" "$logs/$name.log" | tail -n 1)
  if [ -n "$summary" ]; then
    ok=$(sed -E "s/^$name: ([0-9]+) passed.*/\1/" <<<"$summary")
    bad=$(sed -E 's/.* ([0-9]+) failed/\1/' <<<"$summary")
  fi
  echo "$label: $ok passed, $bad failed"
  passed=$((passed + ok))
  failed=$((failed + bad))
}

# Hostile input: every kept fuzz input replayed, then each fuzz target
# fuzzed briefly (clang, ASan, UBSan; build-fuzz).
counted fuzz "fuzz replay" scripts/fuzz.sh --replay
# The Debian package: built, lintian-clean, the expected files, the unpacked
# programs run (scripts/package_test.sh; one count per check).
counted package package scripts/package_test.sh

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
