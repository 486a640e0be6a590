#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the game without the sanitizers, in a tree of its own, for the
# end-to-end tests that hold it to a limit on its address space:
# AddressSanitizer reserves terabytes of it, which no such limit allows.
#   plainbuild.sh SOURCE_DIR BUILD_DIR CXX
set -eu
cmake -S "$1" -B "$2" -G Ninja -DCMAKE_CXX_COMPILER="$3" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_WERROR=ON >/dev/null
# A share of the cores: the other tests run meanwhile.
cmake --build "$2" --target morvane -j 4
