#!/usr/bin/env bash
# Builds Harlow, writes a fresh sample BBS into ./sample, runs harlow there
# (full screen on a terminal, silently without one), and then shows with
# build/inspect what the run sent out and brought in.
# With --network: two sample BBSes exchange mail through crashmail and binkd
# (scripts/demo_network.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build
# build/ with the build type scripts/test.sh uses, so neither rebuilds all of
# it after the other (the README's install build has build-release/).
echo "Building Harlow in build/ (RelWithDebInfo; a first build takes a minute or so)..."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! build_log=$(cmake --build build -j "$(nproc)" 2>&1); then
  echo "$build_log"
  exit 1
fi
echo "Built: build/harlow, build/make_sample, build/inspect, build/reset.exe."

[ "${1:-}" != --network ] || exec scripts/demo_network.sh

section() { printf '\n===== %s =====\n\n' "$1"; }

rm -rf sample
build/make_sample sample
# The stored messages lying there before the run, to tell the new ones.
before=$(cd sample && ls echo/*/*.msg | sort)
# ... and the newest message of each linked conference.
declare -A highest
for conference in 1 2 3 4; do
  highest[$conference]=$(build/inspect conf sample/BBS "$conference" | sed -n 's/^highestMsgNumber: //p')
done

section "Running harlow in ./sample"
set +e
(cd sample && ../build/harlow)
code=$?
set -e
echo "harlow exit code: $code"

section "The log the run appended to (sample/harlow.log, LOGFILE= in HARLOW.CFG)"
cat sample/harlow.log

section "Exported: the stored messages the run wrote"
after=$(cd sample && ls echo/*/*.msg | sort)
new_files=$(comm -13 <(echo "$before") <(echo "$after") | sort -t/ -k2,2 -k3n)
if [ -z "$new_files" ]; then
  echo "(none)"
else
  for f in $new_files; do build/inspect --lines=8 msg "sample/$f"; done
fi

section "Echo directories after the run (the files from other systems stay)"
for echo_dir in fido local netmail hub; do
  build/inspect echo "sample/echo/$echo_dir"
  echo
done

section "Imported: the Velmor conferences after the run"
for conference in 1 2 3 4; do
  echo "(messages above #${highest[$conference]} were posted by this run; texts cut at 3 lines)"
  build/inspect --lines=3 conf sample/BBS "$conference"
done

echo "Done. The sample stays in ./sample; run harlow there again with: (cd sample && ../build/harlow)"
echo "Its log: sample/harlow.log"
exit "$code"
