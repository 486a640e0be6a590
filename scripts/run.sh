#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts the game: in a window on the user's display when there is one;
# otherwise on a private virtual display served over VNC on the loopback
# address only, for a VNC viewer on this machine.
#   scripts/run.sh PATH-TO-morvane
set -eu
exe=$(realpath "$1")

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$exe"
fi

# Find a free display number.
n=20
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
    n=$((n + 1))
done
port=$((5900 + n))
Xvnc ":$n" -localhost -nolisten tcp -SecurityTypes None -geometry 240x320 -depth 24 >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT INT TERM
i=0
while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
done
if [ ! -e "/tmp/.X11-unix/X$n" ]; then
    echo "Could not start the virtual display (Xvnc :$n)." >&2
    exit 1
fi
echo "No display here: Morvane is on a private VNC display."
echo "Connect a VNC viewer on this machine to 127.0.0.1:$port (display :$n)."
DISPLAY=":$n" "$exe"
