#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages that one of the make targets needs, and
# nothing when they are all present. As root it runs apt-get itself;
# otherwise it prints the line to run and stops.
#   scripts/deps.sh run|test|bench|deb
set -eu

build="cmake ninja-build g++ make qt6-base-dev qt6-multimedia-dev fonts-dejavu-core"
case "${1:-}" in
run)
    pkgs="$build"
    # Without a display the game is shown on a private VNC server, locked
    # with a password (vncpasswd) and an X authority cookie (xauth).
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        pkgs="$pkgs tigervnc-standalone-server tigervnc-tools xauth"
    fi
    ;;
# The end-to-end tests run the program on Xvfb, find its windows through
# Xlib, drive it with xdotool and read it through the accessibility bus
# (at-spi2-core in a private session bus, dbus-run-session); the fuzz tree
# is built by clang with its libFuzzer and sanitizer runtimes. The install
# tests check the installed files with the desktop's validators. tst_run
# tries make run's private VNC display (Xvnc, vncpasswd, xauth). python3
# runs the script that makes the touch click, to check the sound in the tree.
test) pkgs="$build libx11-dev xvfb xdotool dbus-daemon at-spi2-core clang libclang-rt-14-dev desktop-file-utils appstream tigervnc-standalone-server tigervnc-tools xauth python3" ;;
# Google Benchmark times the turn and the frame; bench_start watches the X
# server through Xlib, on a private Xvfb.
bench) pkgs="$build libx11-dev xvfb libbenchmark-dev" ;;
# The package build, and git to copy the tree for it.
deb) pkgs="$build git dpkg-dev debhelper lintian" ;;
*)
    echo "usage: $0 run|test|bench|deb" >&2
    exit 2
    ;;
esac

missing=""
for p in $pkgs; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (a second make target, an unattended upgrade) holds the
# lock for a while: wait for it rather than fail.
apt-get -o DPkg::Lock::Timeout=600 update -q
# shellcheck disable=SC2086
apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
