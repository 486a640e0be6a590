# SPDX-License-Identifier: MIT
# Cross build for 32-bit ARM with hardware floating point (Debian armhf) on
# a Debian machine:
#   cmake --preset release -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(MORVANE_TARGET_TRIPLET arm-linux-gnueabihf)
set(MORVANE_TARGET_PROCESSOR armv7l)
set(MORVANE_QEMU_NAME arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
