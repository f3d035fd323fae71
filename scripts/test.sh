#!/usr/bin/env bash
# Builds Harlow twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test under both, then runs the
# fuzz targets over their kept corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHARLOW_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs")
# Hostile input: every kept fuzz input replayed, then each fuzz target
# fuzzed briefly (clang, ASan, UBSan; build-fuzz).
scripts/fuzz.sh --replay
