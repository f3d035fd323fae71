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
# Hostile input: every kept fuzz input replayed, then each fuzz target
# fuzzed briefly (clang, ASan, UBSan; build-fuzz).
step fuzz scripts/fuzz.sh --replay
fuzz_summary=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed' "$logs/fuzz.log" | tail -n 1)
if [ -n "$fuzz_summary" ]; then
  fuzz_passed=$(sed -E 's/^fuzz: ([0-9]+) passed.*/\1/' <<<"$fuzz_summary")
  fuzz_failed=$(sed -E 's/.* ([0-9]+) failed/\1/' <<<"$fuzz_summary")
else
  fuzz_passed=0
  fuzz_failed=1  # the fuzz build itself failed
fi
echo "fuzz replay: $fuzz_passed passed, $fuzz_failed failed"
passed=$((passed + fuzz_passed))
failed=$((failed + fuzz_failed))

# The Debian package: built, lintian-clean, the expected files, the unpacked
# programs run (scripts/package_test.sh; one count per check).
step package scripts/package_test.sh
package_summary=$(grep -E '^package: [0-9]+ passed, [0-9]+ failed' "$logs/package.log" | tail -n 1)
if [ -n "$package_summary" ]; then
  package_passed=$(sed -E 's/^package: ([0-9]+) passed.*/\1/' <<<"$package_summary")
  package_failed=$(sed -E 's/.* ([0-9]+) failed/\1/' <<<"$package_summary")
else
  package_passed=0
  package_failed=1
fi
echo "package: $package_passed passed, $package_failed failed"
passed=$((passed + package_passed))
failed=$((failed + package_failed))

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
