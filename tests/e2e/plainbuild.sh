#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the game without the sanitizers, in a tree of its own, for the
# end-to-end tests that hold it to a limit on its address space:
# AddressSanitizer reserves terabytes of it, which no such limit allows.
#   plainbuild.sh SOURCE_DIR BUILD_DIR CXX [CMAKE-ARGS...]
set -eu
src=$1 build=$2 cxx=$3
shift 3
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_WERROR=ON "$@" >/dev/null
# A share of the cores: the other tests run meanwhile.
cmake --build "$build" --target morvane -j 4
