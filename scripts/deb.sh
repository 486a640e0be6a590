#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from a clean copy of this tree in build/deb
# (dpkg-buildpackage writes beside the tree it builds, so the copy keeps
# that inside build/), then checks it with lintian: any error fails.
# With ARCH, a Debian architecture other than this machine's, the package
# is cross-built for it (in build/deb-ARCH), and its executable must be of
# that architecture and answer --version under qemu-user.
#   scripts/deb.sh [ARCH]
set -eu
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture)
arch=${1:-$native}
out=build/deb
[ "$arch" = "$native" ] || out=build/deb-$arch
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
mkdir -p "$out/morvane"
# The tracked files as they are now, nothing built.
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$out/morvane"
(cd "$out/morvane" && dpkg-buildpackage -us -uc -b -a"$arch")
deb="$out/morvane_${version}_$arch.deb"
lintian --fail-on error --info "$deb"
if [ "$arch" != "$native" ]; then
    dpkg-deb -x "$deb" "$out/root"
    exe="$out/root/usr/games/morvane"
    file -L "$exe"
    # The ELF machine the package's architecture runs.
    case "$arch" in
    arm64) machine=aarch64 want="ARM aarch64" ;;
    armhf) machine=arm want="ARM, EABI5" ;;
    *) machine="" want="" ;;
    esac
    if [ -n "$want" ] && ! file -L "$exe" | grep -q "$want"; then
        echo "$exe is not an $arch executable" >&2
        exit 1
    fi
    if [ -n "$machine" ]; then
        qemu-"$machine" "$exe" --version
    fi
fi
echo "Built $deb"
