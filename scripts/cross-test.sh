#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the test preset for ARCH (arm64 or armhf) with its toolchain file
# and runs CTest, which starts every test program under qemu-user; no binfmt
# registration is needed. Then lists what the emulator kept from running:
# the test functions that skipped, with their reasons.
#   scripts/cross-test.sh ARCH
set -eu
cd "$(dirname "$0")/.."
arch=${1:-}
case "$arch" in
arm64 | armhf) ;;
*)
    echo "usage: $0 arm64|armhf" >&2
    exit 2
    ;;
esac
cmake --preset "cross-$arch"
cmake --build --preset "cross-$arch"
status=0
ctest --preset "cross-$arch" || status=$?

log="build/test-$arch/Testing/Temporary/LastTest.log"
echo
echo "Under qemu-user: leak checking off; the end-to-end tests (tests/e2e) are native only."
skipped=$(grep -E '^SKIP +: ' "$log" || true)
if [ -n "$skipped" ]; then
    echo "Test functions that skipped:"
    echo "$skipped" | sed 's/^SKIP *: /  /'
fi
exit "$status"
