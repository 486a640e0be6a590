#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from a clean copy of this tree in build/deb
# (dpkg-buildpackage writes beside the tree it builds, so the copy keeps
# that inside build/), then checks it with lintian: any error fails.
#   scripts/deb.sh
set -eu
cd "$(dirname "$0")/.."
out=build/deb
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
mkdir -p "$out/morvane"
# The tracked files as they are now, nothing built.
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$out/morvane"
(cd "$out/morvane" && dpkg-buildpackage -us -uc -b)
deb=$(ls "$out"/morvane_"$version"_*.deb)
lintian --fail-on error --info "$deb"
echo "Built $deb"
