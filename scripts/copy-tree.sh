#!/bin/sh
# SPDX-License-Identifier: MIT
# Copies the source tree as it stands (edits and new files included) into
# DEST, leaving out git's own data, build/ and whatever the top .gitignore
# names: build trees and the package build's outputs. It reads no git
# repository, so that a release tarball or a `git archive` export copies
# like a clone, and a clone owned by another user like one's own.
#   scripts/copy-tree.sh SOURCE DEST
# Of .gitignore's patterns it knows the kinds this tree uses: a name
# matched anywhere (`build/`, `.cache/`), a path from the top (`/obj-*/`,
# `/debian/*.substvars`), either one for directories only with a trailing
# slash. Any other kind (a `!` exception, `**`, a backslash, a .gitignore
# further down) stops the copy instead of copying what git would leave out.
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE DEST" >&2
    exit 2
fi
src=$1 dest=$2
fail() {
    echo "$0: $*" >&2
    exit 1
}
[ -d "$src" ] || fail "$src is no directory"

# The patterns, as find's tests for what is left out: one \( ... \) -o
# group each, after git's data and build/, which are never copied.
set -f
set -- -name .git -o -path ./build
if [ -f "$src/.gitignore" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
        # Trailing blanks do not count; blank lines and comments say nothing.
        pattern=$(printf '%s' "$line" | sed 's/[[:space:]]*$//')
        case "$pattern" in
        '' | '#'*) continue ;;
        '!'* | *'**'* | *\\*) fail ".gitignore: \"$pattern\" is a kind of pattern this copy does not know" ;;
        esac
        dironly=""
        case "$pattern" in */)
            dironly=yes
            pattern=${pattern%/}
            ;;
        esac
        case "$pattern" in
        */*) kind=-path pattern=./${pattern#/} ;;
        *) kind=-name ;;
        esac
        if [ -n "$dironly" ]; then
            set -- "$@" -o \( "$kind" "$pattern" -type d \)
        else
            set -- "$@" -o \( "$kind" "$pattern" \)
        fi
    done <"$src/.gitignore"
fi
set +f

mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
list=$(mktemp)
trap 'rm -f "$list"' EXIT
# Files and links, each under its path from the top, with their modes; a
# link is copied as the link it is, as git keeps it.
(cd "$src" && find . \( "$@" \) -prune -o \( -type f -o -type l \) -print0) >"$list"
if tr '\0' '\n' <"$list" | grep '/\.gitignore$' | grep -qvx '\./\.gitignore'; then
    fail "a .gitignore below the top: this copy reads only the top one"
fi
# xargs runs nothing for an empty list (GNU's -r).
(cd "$src" && xargs -0 -r cp -P --preserve=mode --parents -t "$dest") <"$list"
