#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from a clean copy of this tree in build/deb
# (dpkg-buildpackage writes beside the tree it builds, so the copy keeps
# that inside build/), then checks it with lintian: any error fails.
# With ARCH, a Debian architecture other than this machine's, the package
# is cross-built for it (in build/deb-ARCH), and its executable must be of
# that architecture and answer --version under qemu-user.
#   scripts/deb.sh [ARCH]
# The compiler's warnings are errors here (MORVANE_WERROR, which
# debian/rules passes on): the build must stay clean with Debian's flags.
# A build of the package anywhere else leaves them warnings.
set -eu
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture)
arch=${1:-$native}
out=build/deb
[ "$arch" = "$native" ] || out=build/deb-$arch
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
# The tree as it stands, nothing built; from a clone, an export or a
# tarball alike, without asking git.
scripts/copy-tree.sh . "$out/morvane"

export MORVANE_WERROR=ON
set -- -us -uc -b -a"$arch"
# As many jobs as the other builds take (CMAKE_BUILD_PARALLEL_LEVEL), not
# one per processor, on a shared machine.
[ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || set -- "$@" -j"$CMAKE_BUILD_PARALLEL_LEVEL"
if [ "$arch" != "$native" ]; then
    # The package runs no tests at build time (the tests are make test's),
    # so a cross build says so: dh then has no tests to warn about.
    set -- "$@" -Pcross,nocheck
    export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck"
    # dpkg-architecture checks the host type against CC's, which is this
    # machine's gcc unless CC names the cross compiler. The type comes from
    # dpkg's own table: asking dpkg-architecture would make that check.
    host=$(perl -MDpkg::Arch=debarch_to_gnutriplet -e 'print debarch_to_gnutriplet($ARGV[0]) // ""' "$arch")
    if [ -z "$host" ]; then
        echo "$0: $arch is no Debian architecture" >&2
        exit 2
    fi
    export CC="$host-gcc"
fi
(cd "$out/morvane" && dpkg-buildpackage "$@")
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
