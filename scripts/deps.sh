#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages that one of the make targets needs, and
# nothing when they are all present. As root it runs apt-get itself;
# otherwise it prints the line to run and stops.
#   scripts/deps.sh run|test|bench|deb [ARCH]|cross-test ARCH
# ARCH is a Debian architecture other than this machine's (arm64, armhf):
# the cross compiler, and the target's libraries installed beside this
# machine's through multiarch, which never replaces a package of this
# machine.
set -eu

# libpulse-dev and libglib2.0-dev: the headers of the sound server's client
# and of its GLib main loop, found through pkg-config (pkgconf); the
# libraries themselves are opened at run time. libxkbcommon-dev: Qt's CMake
# files look for it on every configure.
build="cmake ninja-build g++ make pkgconf qt6-base-dev libpulse-dev libglib2.0-dev libxkbcommon-dev fonts-dejavu-core"
case "${1:-}" in
run)
    pkgs="$build"
    # Without a display the game is shown on a private VNC server, locked
    # with a password (vncpasswd) and an X authority cookie (xauth).
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        pkgs="$pkgs tigervnc-standalone-server tigervnc-tools xauth"
    fi
    # On a Wayland desktop it runs natively, through Qt's Wayland plugin.
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        pkgs="$pkgs qt6-wayland"
    fi
    ;;
# The end-to-end tests run the program on Xvfb, find its windows through
# Xlib, drive it with xdotool and read it through the accessibility bus
# (at-spi2-core in a private session bus, dbus-run-session); the fuzz tree
# is built by clang with its libFuzzer and sanitizer runtimes. The install
# tests check the installed files with the desktop's validators. tst_run
# tries make run's private VNC display (Xvnc, vncpasswd, xauth). python3
# runs the script that makes the touch click, to check the sound in the tree;
# the click is heard through a private PulseAudio server (pulseaudio), its
# null sink recorded by parec and listed by pactl (pulseaudio-utils), and
# libpulse0 with libpulse-mainloop-glib0 plays it.
# strace slows down a save's calls on its file, for a kill to fall amid them.
# The Wayland end-to-end tests run the program through Qt's Wayland plugin
# (qt6-wayland) on a headless sway, type with wtype and take pictures with
# grim. The installed game is started from Phosh's app grid (phosh on phoc,
# nested in Xvfb); phosh aborts without the settings schemas of
# gnome-settings-daemon-common, which it only recommends. The touch feedback
# goes to a real feedback daemon (feedbackd) on a private session bus; the
# tests set its settings with gsettings (libglib2.0-bin), among them the
# desktop's sound theme (gsettings-desktop-schemas, which it recommends), and
# hear its sounds through libcanberra's PulseAudio backend
# (libcanberra-pulse).
test) pkgs="$build libx11-dev xvfb xdotool dbus-daemon at-spi2-core clang libclang-rt-14-dev desktop-file-utils appstream tigervnc-standalone-server tigervnc-tools xauth python3 strace pulseaudio pulseaudio-utils libpulse0 libpulse-mainloop-glib0 qt6-wayland sway wtype grim phosh phoc gnome-settings-daemon-common feedbackd libglib2.0-bin gsettings-desktop-schemas libcanberra-pulse" ;;
# Google Benchmark times the turn and the frame; bench_start watches the X
# server through Xlib, on a private Xvfb and session bus (dbus-run-session);
# bench_click plays through libpulse0 and libpulse-mainloop-glib0. bench_key
# types through the XTEST extension (libxtst-dev) and xdotool on Xvfb, and
# through wtype on a headless sway with Qt's Wayland plugin.
bench) pkgs="$build libx11-dev libxtst-dev xvfb xdotool dbus-daemon pulseaudio pulseaudio-utils libpulse0 libpulse-mainloop-glib0 libbenchmark-dev qt6-wayland sway wtype" ;;
# The package build and its check; the tree is copied for it without git.
deb) pkgs="$build build-essential dpkg-dev debhelper lintian" ;;
# The test preset built for ARCH and run under qemu-user. The tests link
# Xlib (tests/support) and the sanitizers' runtimes of the target; the
# programs they run on this machine (the display servers, the input and
# picture tools, the sound server) come with "test" (make cross-test asks
# for both).
cross-test) pkgs="$build qemu-user" ;;
*)
    echo "usage: $0 run|test|bench|deb [ARCH]|cross-test ARCH" >&2
    exit 2
    ;;
esac

arch=${2:-}
native=$(dpkg --print-architecture)
[ "$arch" = "$native" ] && arch=""
if [ "$1" = cross-test ] && [ -z "$arch" ]; then
    echo "usage: $0 cross-test ARCH (a Debian architecture such as arm64 or armhf)" >&2
    exit 2
fi
if [ -n "$arch" ]; then
    # The target's libraries are the -dev packages of the build list, so
    # that they follow it, and its pkgconf gives the target's pkg-config;
    # the package build checks its result under qemu-user.
    target=""
    for p in $build; do
        case "$p" in *-dev | pkgconf) target="$target $p:$arch" ;; esac
    done
    case "$1" in
    deb) pkgs="$pkgs crossbuild-essential-$arch qemu-user file$target" ;;
    # The game under test is the target's, on the target's Qt: its Wayland
    # plugin (qt6-wayland) for the Wayland end-to-end tests, and libpulse0
    # with its GLib main loop for the touch click.
    cross-test) pkgs="$pkgs crossbuild-essential-$arch$target libx11-dev:$arch libasan8:$arch libubsan1:$arch libqt6waylandclient6:$arch qt6-wayland:$arch libpulse0:$arch libpulse-mainloop-glib0:$arch" ;;
    *)
        echo "$0: $1 builds for this machine only" >&2
        exit 2
        ;;
    esac
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "This machine has no $arch packages yet. Add the architecture with:" >&2
            echo "  sudo dpkg --add-architecture $arch" >&2
            echo "then install what scripts/deps.sh $1 $arch asks for." >&2
            exit 1
        fi
        # Its package lists come with the update below.
        dpkg --add-architecture "$arch"
    fi
fi

missing=""
for p in $pkgs; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-remove$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (a second make target, an unattended upgrade) holds the
# lock for a while: wait for it rather than fail.
apt-get -o DPkg::Lock::Timeout=600 update -q
# Never at the cost of another package: a target's library that cannot
# stand beside this machine's stops the install instead.
# shellcheck disable=SC2086
apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends --no-remove $missing
