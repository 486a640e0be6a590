#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the installed-game test program as an ordinary user, with a home and
# data directory of its own, the installed bin directory first in PATH: as
# root, as nobody (who cannot write to the root-owned prefix); otherwise as
# the user running it, the prefix then made read-only by prefix.sh.
#   asuser.sh PREFIX_FILE|BIN_DIRECTORY TEST_PROGRAM [ARGS...]
# (PREFIX_FILE as prefix.sh writes it; a bin directory such as /usr/games
# for a game installed from its package.)
set -eu
if [ -d "$1" ]; then
    bindir=$1
else
    bindir=$(cat "$1")/bin
fi
program=$2
shift 2

home=$(mktemp -d /tmp/morvane-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
# A copy the user can surely reach, whatever the build tree's permissions.
cp "$program" "$home/test"
mkdir "$home/data"
# The same for the library that the emulator preloads, if it does.
emulator=""
for word in ${MORVANE_TEST_EMULATOR:-}; do
    case $word in
    LD_PRELOAD=*)
        cp "${word#LD_PRELOAD=}" "$home/"
        word="LD_PRELOAD=$home/${word##*/}"
        ;;
    esac
    emulator="$emulator${emulator:+ }$word"
done
as=""
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:"$(id -gn nobody)" "$home"
    as="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --"
fi
cd "$home"
# A cross build's test program runs under the emulator that CTest names
# (words separated by spaces), and starts the game through it.
# shellcheck disable=SC2086
env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$home" XDG_DATA_HOME="$home/data" PATH="$bindir:$PATH" MORVANE_E2E_BINDIR="$bindir" \
    MORVANE_TEST_EMULATOR="$emulator" $as $emulator "$home/test" "$@"
