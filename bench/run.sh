#!/bin/sh
# Runs every benchmark of a bench build and prints its figures, one per line:
# "NAME: VALUE UNIT" and "ratio NAME: R" (ours against its floor, measured in
# the same run); "# goal ..." lines say which goals were met.
#   bench/run.sh BUILD-DIR        (make bench runs it on build/bench)
# Arguments after the build directory go to the Google Benchmark programs.
set -eu
build=$(realpath "${1:-build/bench}")
[ $# -gt 0 ] && shift

echo "# turn: processKey on mid-game boards against a table-driven floor"
"$build/bench/bench_turn" "$@"

# The board view paints on Qt's offscreen platform: no display needed.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
echo "# frame: an arrow key to the board view's finished repaint, against bare QPainter calls"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$build/bench/bench_frame" "$@"
