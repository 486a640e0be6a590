#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the test preset for ARCH (arm64 or armhf) with its toolchain file
# and runs CTest, which starts every test program under qemu-user; no binfmt
# registration is needed. The end-to-end tests run the game built for ARCH
# through the emulator on this machine's display servers, input tools and
# sound server. Then says what ran: the end-to-end tests with their results
# and times, and what the emulator kept from running (the tests and test
# functions that skipped, with their reasons).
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
tree="build/test-$arch"
output="$tree/Testing/Temporary/cross-test.log"
mkdir -p "$(dirname "$output")"
status=0
ctest --preset "cross-$arch" --output-log "$output" || status=$?
# Each test's output, kept before the listing below makes CTest start a log
# of its own.
log="$tree/Testing/Temporary/cross-test-details.log"
cp "$tree/Testing/Temporary/LastTest.log" "$log"

echo
echo "Under qemu-user, built for $arch: the unit tests, and the end-to-end tests with the"
echo "game for $arch on this machine's Xvfb, sway, Phosh, PulseAudio and feedbackd; leak checking off."
echo "End-to-end tests (label e2e):"
ctest --test-dir "$tree" -N -L e2e | sed -n 's/^ *Test *#[0-9]*: //p' | while read -r name; do
    line=$(grep -E "Test +#[0-9]+: $name \.+" "$output" | tail -n 1 || true)
    result=$(echo "$line" | sed -n 's/.*\.\.* *\** *\([A-Za-z][A-Za-z ]*[a-z]\) *\([0-9.]* sec\).*/\1 \2/p')
    printf '  %-26s %s\n' "$name" "${result:-not run}"
done
# A test that skipped says why as the first line of its output.
tests=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$output")
if [ -n "$tests" ]; then
    echo "Tests that skipped:"
    for name in $tests; do
        why=$(awk -v name="$name" '
            $0 ~ "^[0-9]+/[0-9]+ Test: " name "$" { found = 1 }
            found && /^<end of output>/ { exit }
            found && shown { print; exit }
            found && /^Output:/ { getline; shown = 1 }' "$log")
        echo "  $name: $why"
    done
fi
functions=$(grep -E '^SKIP +: ' "$log" || true)
if [ -n "$functions" ]; then
    echo "Test functions that skipped:"
    echo "$functions" | sed 's/^SKIP *: /  /'
fi
exit "$status"
