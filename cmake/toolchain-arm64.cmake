# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM (Debian arm64) on a Debian machine:
#   cmake --preset release -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(MORVANE_TARGET_TRIPLET aarch64-linux-gnu)
set(MORVANE_TARGET_PROCESSOR aarch64)
set(MORVANE_QEMU_NAME aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
