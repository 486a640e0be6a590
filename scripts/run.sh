#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts the game: in a window on the user's display when there is one;
# otherwise on a private virtual display served over VNC, on the loopback
# address only, locked with a password made for this run.
#   scripts/run.sh PATH-TO-morvane
# Ctrl-C or SIGTERM ends the game and the virtual display at once.
set -eu
exe=$(realpath "$1")

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$exe"
fi

# Everything of this run (password file, X authority, the server's log) in
# a directory only this user can read, removed when the run ends. The game
# itself gets the user's own umask back, for the files it writes.
user_umask=$(umask)
umask 077
private=$(mktemp -d "${TMPDIR:-/tmp}/morvane-run.XXXXXXXX")
server=""
game=""
stop() {
    trap - EXIT INT TERM
    set +e
    [ -n "$game" ] && kill "$game" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    [ -n "$game" ] && wait "$game" 2>/dev/null
    [ -n "$server" ] && wait "$server" 2>/dev/null
    rm -rf "$private"
}
trap 'stop' EXIT
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM

# A VNC password holds at most 8 characters; 8 random letters and digits.
password=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 8)
printf '%s\n' "$password" | vncpasswd -f >"$private/passwd"

# The X display takes only clients that hold this cookie. The server reads
# every entry of its file whatever display it names (its own number is not
# known yet); the game's copy is added under the number once it is.
# Any user of the machine may read every process's command line, so the
# cookie goes to xauth on its input, never as an argument (printf is the
# shell's own, not a process).
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
: >"$private/server.auth"
: >"$private/game.auth"
printf 'add :0 MIT-MAGIC-COOKIE-1 %s\n' "$cookie" | xauth -q -f "$private/server.auth" source -

# The server picks a free display number itself, holding its lock, and
# writes it to the pipe once it takes connections (-displayfd): no race with
# another run, and no waiting on a socket that may be someone else's.
mkfifo "$private/display"
Xvnc -displayfd 3 -auth "$private/server.auth" -nolisten tcp -localhost \
    -interface 127.0.0.1 -SecurityTypes VncAuth -PasswordFile "$private/passwd" \
    -geometry 240x320 -depth 24 3>"$private/display" >"$private/Xvnc.log" 2>&1 &
server=$!
n=""
read -r n <"$private/display" || true
case "$n" in
'' | *[!0-9]*)
    echo "Could not start the virtual display (Xvnc):" >&2
    cat "$private/Xvnc.log" >&2
    exit 1
    ;;
esac
# The VNC port as the server reports it (5900 + the display by default).
port=$(sed -n 's/.*Listening for VNC connections on .* port \([0-9]*\).*/\1/p' "$private/Xvnc.log" |
    head -n 1)
[ -n "$port" ] || port=$((5900 + n))
XAUTHORITY="$private/game.auth"
export XAUTHORITY
printf 'add :%s MIT-MAGIC-COOKIE-1 %s\n' "$n" "$cookie" | xauth -q -f "$XAUTHORITY" source -

echo "No display here: Morvane is on a private VNC display (:$n)."
echo "  address:  127.0.0.1:$port (this machine only)"
echo "  password: $password"
echo "From another machine, tunnel it over SSH (see README.md): ssh -L $port:127.0.0.1:$port" \
    "$(id -un)@$(hostname), then point the viewer at 127.0.0.1:$port there."
(umask "$user_umask" && DISPLAY=":$n" exec "$exe") &
game=$!
# The shell runs its traps only between commands: wait is interrupted by a
# signal at once, then the trap ends the game and the server.
status=0
wait "$game" || status=$?
game=""
exit "$status"
