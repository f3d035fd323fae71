#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Harlow.
# As root it uses apt-get; otherwise it names the packages to install.
#
#   scripts/install-deps.sh           everything the tests need too
#   scripts/install-deps.sh --build   only what building and running need
#   scripts/install-deps.sh --package what building the Debian package needs
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libncurses-dev zlib1g-dev)
case "${1:-}" in
  --build) ;;
  --package) packages+=(build-essential debhelper fakeroot lintian) ;;
  "") packages+=(libgtest-dev libgmock-dev tmux clang libclang-rt-14-dev libbenchmark-dev
                 crashmail binkd) ;;
  *) echo "usage: scripts/install-deps.sh [--build|--package]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# binkd's package starts a daemon with its example configuration, listening
# on every interface. A policy-rc.d that exits 101 forbids starting services
# for the time of the install; whatever policy was there before comes back.
policy=/usr/sbin/policy-rc.d
forbid_service_starts() {
  if [ -e "$policy" ]; then mv "$policy" "$policy.harlow-saved"; fi
  trap restore_service_policy EXIT
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod 755 "$policy"
}
restore_service_policy() {
  rm -f "$policy"
  if [ -e "$policy.harlow-saved" ]; then mv "$policy.harlow-saved" "$policy"; fi
}
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  forbid_service_starts
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Please install: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
