#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs every benchmark of a bench build and prints its figures, one per line:
# "NAME: VALUE UNIT" and "ratio NAME: R" (ours against its floor, measured in
# the same run); "# goal ..." lines say which goals were met.
#   bench/run.sh BUILD-DIR        (make bench runs it on build/bench)
# Arguments after the build directory go to the turn and frame programs, as
# Google Benchmark's flags (--benchmark_repetitions=N, --benchmark_min_time=S)
# and --processes=N (bench/figures.h); MORVANE_BENCH_STARTS sets how many
# pairs of starts are timed.
set -eu
build=$(realpath "${1:-build/bench}")
[ $# -gt 0 ] && shift

echo "# turn: processKey on mid-game boards against a table-driven floor"
"$build/bench/bench_turn" "$@"

# The board view paints on Qt's offscreen platform, no display needed, once
# per density, each in a process of its own: on a screen of 96, 192 and 288
# dpi, which Qt scales by 1, 2 and 3 as it does a desktop's. Scale settings
# of the calling environment would change them.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
echo "# frame: an arrow key to the board view's finished repaint at ratio 1, 2 and 3, against bare QPainter calls and against copies of prepared tiles"
for scale in 1 2 3; do
    cat >"$runtime/screen.json" <<EOF
{ "synchronousWindowSystemEvents": false, "windowFrameMargins": false,
  "screens": [ { "name": "Screen", "x": 0, "y": 0, "width": 1600, "height": 1200,
                 "logicalDpi": $((96 * scale)), "logicalBaseDpi": 96, "dpr": 1 } ] }
EOF
    env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_ENABLE_HIGHDPI_SCALING \
        -u QT_USE_PHYSICAL_DPI -u QT_FONT_DPI -u QT_SCALE_FACTOR_ROUNDING_POLICY \
        QT_QPA_PLATFORM="offscreen:configfile=$runtime/screen.json" XDG_RUNTIME_DIR="$runtime" \
        "$build/bench/bench_frame" "$@"
done

# The start is watched on a private X server on a free display, stopped
# afterwards; the game runs there as it would on any X display. Its touch
# click connects to the sound server once the window is up: a private
# PulseAudio with a null sink serves it, as a desktop's server would, so that
# the peak memory holds the click's connection and upload.
command -v Xvfb >/dev/null || { echo "bench/run.sh: Xvfb is missing (scripts/deps.sh bench)" >&2; exit 1; }
command -v pulseaudio >/dev/null || { echo "bench/run.sh: pulseaudio is missing (scripts/deps.sh bench)" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 480x640x24 -nolisten tcp 3>"$runtime/display" >/dev/null 2>&1 &
server=$!
mkdir -p "$runtime/pulse"
HOME="$runtime/pulse" XDG_RUNTIME_DIR="$runtime/pulse" DBUS_SESSION_BUS_ADDRESS=disabled: \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
    --high-priority=no --log-target=stderr --log-level=error \
    -L "module-null-sink sink_name=click" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native" >/dev/null 2>&1 &
sound=$!
trap 'kill "$server" "$sound" 2>/dev/null || true; rm -rf "$runtime"' EXIT
i=0
while { [ ! -s "$runtime/display" ] || [ ! -S "$runtime/pulse/native" ]; } && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
[ -s "$runtime/display" ] || { echo "bench/run.sh: Xvfb did not start" >&2; exit 1; }
[ -S "$runtime/pulse/native" ] || { echo "bench/run.sh: pulseaudio did not start" >&2; exit 1; }
# The click reads the sound server's address from the X display too, as it
# does in the game.
echo "# click: the longest the touch click holds the user-interface thread, with a real and with failing sound servers"
env DISPLAY=":$(cat "$runtime/display")" XDG_RUNTIME_DIR="$runtime" "$build/bench/bench_click"
# Both programs start on a session bus of their own, as a desktop's
# programs do (Qt's accessibility bridge connects to it), with no feedback
# daemon on it: the game looks for one there when the pointer comes.
command -v dbus-run-session >/dev/null || { echo "bench/run.sh: dbus-run-session is missing (scripts/deps.sh bench)" >&2; exit 1; }
echo "# start: process start to the main window's first painted frame, and peak memory, against a bare Qt program"
env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS DISPLAY=":$(cat "$runtime/display")" \
    XDG_RUNTIME_DIR="$runtime" PULSE_SERVER="unix:$runtime/pulse/native" \
    dbus-run-session -- \
    "$build/bench/bench_start" "$build/morvane" "$build/bench/bench_bare" "${MORVANE_BENCH_STARTS:-121}"

# A key as the player has it: the game and bench_bare's key floor on the
# private Xvfb (its windows open at 240 x 320), on a second one of the
# height at which the game opens at scale 3 (bench_key gives a window of
# another size the one it measures at), and on a headless sway at scale 1
# and 3, one after the other (bench/key.cpp). Each screen is wide enough for
# the two programs' windows side by side.
command -v xdotool >/dev/null || { echo "bench/run.sh: xdotool is missing (scripts/deps.sh bench)" >&2; exit 1; }
echo "# key: processor time and latency of a key, the peak memory after the menus and the idle game, through the display server, against a bare Qt program"
key() {
    env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" PULSE_SERVER="unix:$runtime/pulse/native" \
        "$build/bench/bench_key" "$@"
}
DISPLAY=":$(cat "$runtime/display")" key x11 "$server" "" 1 "$build/morvane" "$build/bench/bench_bare" \
    cpu latency menus idle
Xvfb -displayfd 3 -screen 0 1480x1600x24 -nolisten tcp 3>"$runtime/display3" >/dev/null 2>&1 &
server3=$!
trap 'kill "$server" "$server3" "$sound" 2>/dev/null || true; rm -rf "$runtime"' EXIT
i=0
while [ ! -s "$runtime/display3" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
[ -s "$runtime/display3" ] || { echo "bench/run.sh: the second Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$runtime/display3")" key x11 "$server3" .scale3 3 "$build/morvane" "$build/bench/bench_bare" \
    cpu menus
kill "$server3" 2>/dev/null || true

# sway does not run as root: a root's run starts it as the user nobody, in a
# directory of its own, and the programs reach its socket by its full path.
# No borders, title bars or bar; two outputs side by side, whose only
# window each fills it: the game on the left one, the bare program on the
# right one, open at once while their keys' processor time is measured.
command -v sway >/dev/null && command -v wtype >/dev/null \
    || { echo "bench/run.sh: sway or wtype is missing (scripts/deps.sh bench)" >&2; exit 1; }
wayland() { # OUTPUT-PIXELS SCALE SUFFIX WHAT...
    # Outside the run's directory, which the user nobody cannot enter.
    dir=$(mktemp -d)
    printf 'output HEADLESS-1 resolution %s scale %s position 0 0\noutput HEADLESS-2 resolution %s scale %s position %s 0\ndefault_border none\ndefault_floating_border none\nfocus_follows_mouse no\nxwayland disable\n' \
        "$1" "$2" "$1" "$2" "$((${1%x*} / $2))" >"$dir/config"
    as=""
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody "$dir" "$dir/config"
        as="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
    fi
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u XDG_SESSION_TYPE HOME="$dir" XDG_RUNTIME_DIR="$dir" \
        WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        $as sway -c "$dir/config" >"$dir/log" 2>&1 &
    compositor=$!
    trap 'kill "$server" "$sound" "$compositor" 2>/dev/null || true; rm -rf "$runtime" "$dir"' EXIT
    i=0
    while { ! ls "$dir"/wayland-? >/dev/null 2>&1 || ! ls "$dir"/sway-ipc.*.sock >/dev/null 2>&1; } && [ $i -lt 200 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    socket=$(ls "$dir"/wayland-? 2>/dev/null | head -n 1)
    [ -n "$socket" ] || { cat "$dir/log" >&2; echo "bench/run.sh: sway did not start" >&2; exit 1; }
    suffix=$3
    shift 3
    env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" \
        SWAYSOCK="$(ls "$dir"/sway-ipc.*.sock | head -n 1)" XDG_RUNTIME_DIR="$runtime" \
        "$build/bench/bench_key" wayland "$compositor" "$suffix" 1 \
        "$build/morvane" "$build/bench/bench_bare" "$@"
    kill "$compositor" 2>/dev/null || true
    wait "$compositor" 2>/dev/null || true
    rm -rf "$dir"
}
wayland 240x320 1 .wayland cpu idle
wayland 720x960 3 .wayland.scale3 cpu
