#!/usr/bin/env bash
# Builds Harlow and runs it in a fresh directory of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
rm -rf sample && mkdir -p sample
cd sample
set +e
../build/harlow
code=$?
set -e
echo
echo "harlow exit code: $code"
