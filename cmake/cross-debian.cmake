# SPDX-License-Identifier: MIT
# What the toolchain files share: a cross build on a Debian machine with
# multiarch, the target's libraries installed beside the build machine's
# (scripts/deps.sh cross-test ARCH puts them there). The toolchain file sets
# MORVANE_TARGET_TRIPLET (the GNU triplet, also the multiarch directory) and
# MORVANE_TARGET_PROCESSOR, then includes this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MORVANE_TARGET_PROCESSOR})
set(CMAKE_C_COMPILER ${MORVANE_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MORVANE_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MORVANE_TARGET_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${MORVANE_TARGET_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for the target")

# The target's libraries and headers lie in the build machine's own tree,
# under lib/TRIPLET: no sysroot. Programs (moc, rcc, uic) are the build
# machine's, from Qt's host tools.
set(QT_HOST_PATH /usr CACHE PATH "Where the build machine's Qt tools are")
execute_process(COMMAND c++ -print-multiarch OUTPUT_VARIABLE build_multiarch
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT build_multiarch)
  set(build_multiarch ${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu)
endif()
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake CACHE PATH
  "The CMake packages of the build machine's Qt tools")

# The target's programs run under qemu-user, started by name: CTest puts it
# in front of every test program, and the build runs none.
find_program(MORVANE_QEMU NAMES qemu-${MORVANE_QEMU_NAME} qemu-${MORVANE_QEMU_NAME}-static)
if(MORVANE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANE_QEMU})
endif()
