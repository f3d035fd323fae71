#!/usr/bin/env bash
# Installs the Debian package for real and takes it away again, as a sysop
# would: builds it (scripts/package.sh), apt-get install ./harlow_*.deb, a
# mail run of a sample BBS from the installed programs, apt-get purge, and
# then checks that none of the package's files is left. Not part of CI, since
# it changes the machine; it refuses to run where harlow is installed already.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package_install_check.sh: run it as root (it installs and purges harlow)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' harlow 2>/dev/null | grep -q "install ok installed"; then
  echo "package_install_check.sh: harlow is installed already; purge it first" >&2
  exit 1
fi
deb=$(scripts/package.sh)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
scratch=$(mktemp -d "${TMPDIR:-/tmp}/harlow-install-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export DEBIAN_FRONTEND=noninteractive

apt-get install -y -qq "$deb" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; exit 1; }
echo "installed: $(harlow --version)"
for unit in harlow@.service harlow@.timer; do
  state=$(systemctl is-enabled "$unit" 2>/dev/null || true)
  case $state in enabled*) echo "FAILED: $unit was enabled by the install" >&2; exit 1 ;; esac
done
harlow-make-sample "$scratch/sample" >/dev/null
(cd "$scratch/sample" && env -i PATH=/usr/bin:/bin harlow </dev/null) || { echo "FAILED: the mail run" >&2; exit 1; }
grep "end: exit code 0" "$scratch/sample/harlow.log"
harlow-inspect hgh "$scratch/sample" >/dev/null
man -w harlow.cfg >/dev/null

apt-get purge -y -qq harlow >"$scratch/purge.log" 2>&1 || { cat "$scratch/purge.log"; exit 1; }
left=0
if dpkg-query -W harlow >/dev/null 2>&1 && [ -n "$(dpkg -L harlow 2>/dev/null)" ]; then
  echo "FAILED: dpkg still lists files of harlow" >&2
  left=1
fi
while IFS= read -r file; do
  if [ -e "$file" ] || [ -L "$file" ]; then echo "FAILED: left after the purge: $file" >&2; left=1; fi
done <<<"$files"
for dir in /usr/lib/harlow /usr/share/doc/harlow; do
  if [ -e "$dir" ]; then echo "FAILED: left after the purge: $dir" >&2; left=1; fi
done
[ "$left" -eq 0 ] && echo "installed, ran and purged without residue: $deb"
exit "$left"
