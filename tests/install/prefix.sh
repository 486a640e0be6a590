#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the game in its own tree for a new temporary prefix and installs it
# there, as a user would with cmake --install; the prefix's path is written
# to PREFIX_FILE for the tests that use it. The executable must be built
# for the prefix it lies in, since it knows itself as installed by that.
#   prefix.sh SOURCE_DIR BUILD_DIR PREFIX_FILE CXX [CMAKE-ARGS...]
#   prefix.sh --remove PREFIX_FILE
set -eu

# A prefix made read-only below must be writable again to be removed.
remove() {
    [ -f "$1" ] || return 0
    chmod -R u+w "$(cat "$1")" 2>/dev/null || true
    rm -rf "$(cat "$1")"
    rm -f "$1"
}

if [ "$1" = --remove ]; then
    remove "$2"
    exit 0
fi

src=$1 build=$2 file=$3 cxx=$4
shift 4
remove "$file"
prefix=$(mktemp -d /tmp/morvane-prefix.XXXXXX)
echo "$prefix" >"$file"
# Readable by all, writable by its owner only (root when the tests run as
# root): an ordinary user cannot write into it.
chmod 755 "$prefix"

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DMORVANE_SANITIZE=ON -DMORVANE_WERROR=ON -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
# A share of the cores: the other tests run meanwhile.
cmake --build "$build" --target morvane -j 4
cmake --install "$build" >/dev/null
# Not being root, the installing user can still write there; take that away.
[ "$(id -u)" -eq 0 ] || chmod -R a-w "$prefix"
