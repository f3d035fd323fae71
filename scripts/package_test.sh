#!/usr/bin/env bash
# CI's check of the Debian package, without installing it: builds it with
# scripts/package.sh, runs lintian (no E: and no W: line), compares
# dpkg-deb -c with the files the package must hold, unpacks it with
# dpkg-deb -x into a scratch root and runs the unpacked programs there: the
# version, a sample BBS, a configuration check and a mail run.
# Ends with "package: N passed, M failed" (one per check).
set -uo pipefail
cd "$(dirname "$0")/.."
passed=0
failed=0
check() {  # check NAME COMMAND...: counts the command's result
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "package: FAILED: $name" >&2; fi
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/harlow-package-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! deb=$(scripts/package.sh); then
  echo "package: 0 passed, 1 failed"
  exit 1
fi
echo "package: built $deb"

lintian_clean() {
  local report
  report=$(lintian --info "$deb" 2>&1 | grep -v '^N:')
  echo "$report" | grep -v 'running with root privileges'
  ! grep -q -E '^[EW]: ' <<<"$report"
}
check lintian lintian_clean

expected_files() {
  cat <<'LIST'
./usr/bin/harlow
./usr/bin/harlow-inspect
./usr/bin/harlow-make-sample
./usr/lib/harlow/reset.exe
./usr/lib/systemd/system/harlow@.service
./usr/lib/systemd/system/harlow@.timer
./usr/share/doc/harlow/README.md.gz
./usr/share/doc/harlow/changelog.gz
./usr/share/doc/harlow/copyright
./usr/share/doc/harlow/examples/node/HARLOW.CFG
./usr/share/doc/harlow/examples/node/binkd.cfg
./usr/share/doc/harlow/examples/node/configure.sh
./usr/share/doc/harlow/examples/node/crashmail.prefs
./usr/share/doc/harlow/examples/node/mailrun.sh
./usr/share/doc/harlow/examples/node/node.vars
./usr/share/man/man1/harlow-inspect.1.gz
./usr/share/man/man1/harlow-make-sample.1.gz
./usr/share/man/man1/harlow.1.gz
./usr/share/man/man5/harlow.cfg.5.gz
./usr/share/man/man8/reset.exe.8.gz
LIST
  # The documents the README links, compressed when large, as dh_compress does.
  for doc in docs/*.md; do
    [ -e "$doc" ] || continue
    if [ "$(stat -c %s "$doc")" -gt 4096 ]; then echo "./usr/share/doc/harlow/$doc.gz"; else echo "./usr/share/doc/harlow/$doc"; fi
  done
}
contents_as_expected() {
  # Files only (directories follow from them); the lintian overrides dh adds are not ours.
  diff -u <(expected_files | sort) \
          <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | grep -v '^./usr/share/lintian/' | sort)
}
check contents contents_as_expected

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check "unpacked harlow --version" sh -c '"$1/usr/bin/harlow" --version | grep -q "Harlow v"' sh "$root"
check "unpacked harlow-make-sample" sh -c '"$1/usr/bin/harlow-make-sample" "$2/sample" >/dev/null' sh "$root" "$scratch"
# A configuration check and a mail run of the sample, with a bare PATH.
check "unpacked harlow --check" sh -c 'cd "$2/sample" && env -i PATH=/usr/bin:/bin "$1/usr/bin/harlow" --check' sh \
      "$root" "$scratch"
check "unpacked harlow run" sh -c 'cd "$2/sample" && env -i PATH=/usr/bin:/bin "$1/usr/bin/harlow" </dev/null &&
                                   grep -q "end: exit code 0" harlow.log' sh "$root" "$scratch"

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
