#!/usr/bin/env bash
# Builds the Debian package from a copy of this checkout (what git tracks,
# and new files it does not ignore), so the checkout stays as it is:
# dpkg-buildpackage -us -uc -b with debhelper, the tests left to
# scripts/test.sh (DEB_BUILD_OPTIONS=nocheck). Prints the path of the .deb,
# which lands in dist/. As root it installs what it needs with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package

# The version lives in one place, the program's own header; the package's
# changelog must name the same.
version=$(sed -n -E 's/.*harlowVersion\[\] = "([^"]+)".*/\1/p' src/base/harlow_version.h)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$version" ] || [ "$version" != "$changelog_version" ]; then
  echo "package.sh: debian/changelog names version $changelog_version, src/base/harlow_version.h ${version:-none};" \
       "add a changelog entry for $version (dch -v $version)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/harlow-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
source_dir=$work/harlow-$version
mkdir -p "$source_dir"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
  [ -e "$file" ] && printf '%s\0' "$file"  # a file deleted but not yet committed stays out
done | tar --null -T - -cf - | tar -xf - -C "$source_dir"

echo "package.sh: building harlow $version in $source_dir (the log: dist/build.log)" >&2
mkdir -p dist
if ! (cd "$source_dir" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
    >dist/build.log 2>&1; then
  tail -n 40 dist/build.log >&2
  echo "package.sh: dpkg-buildpackage failed (all of it in dist/build.log)" >&2
  exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=harlow_${version}_${arch}.deb
mv "$work/$deb" dist/
echo "$PWD/dist/$deb"
