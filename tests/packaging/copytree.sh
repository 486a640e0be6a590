#!/bin/sh
# SPDX-License-Identifier: MIT
# The copy of the tree that make deb builds the package from
# (scripts/copy-tree.sh): exactly the source files, modes and links as they
# are, from a clone, from an exported tree without .git and from a tree
# that another user owns, whatever build outputs and git data stand beside
# them; and a .gitignore it cannot read stops it.
#   copytree.sh SOURCE_DIR
set -eu
src=$1
copy="sh $src/scripts/copy-tree.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Every file and link of a tree, one a line: its path, kind and mode, and
# where a link leads; then each file's contents' sum.
listing() {
    (
        cd "$1"
        find . \( -type f -o -type l \) -printf '%p %y %m %l\n' | LC_ALL=C sort
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum
    )
}

# Whether two listings are the same; the difference is shown when not.
same() {
    if ! diff -u "$1" "$2" >&2; then
        fail "$3"
        return 1
    fi
}

# The tree itself, against git's own list of the files it has and does not
# ignore, where git may read it.
tree=$work/tree
$copy "$src" "$tree"
if top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null) && [ "$top" -ef "$src" ]; then
    (cd "$tree" && find . \( -type f -o -type l \) -print | LC_ALL=C sort) >"$work/copied"
    git -C "$src" ls-files -z --cached --others --exclude-per-directory=.gitignore \
        | (cd "$src" && xargs -0 -r sh -c 'for f; do { [ -e "$f" ] || [ -L "$f" ]; } && echo "./$f"; done' sh) \
        | LC_ALL=C sort >"$work/listed"
    same "$work/listed" "$work/copied" "the copy of $src is not what git lists" || true

    # A release as git exports it: copied whole.
    mkdir "$work/export"
    git -C "$src" archive HEAD | tar -x -C "$work/export"
    $copy "$work/export" "$work/export-copy"
    listing "$work/export" >"$work/expected"
    listing "$work/export-copy" >"$work/got"
    same "$work/expected" "$work/got" "the copy of a git export is not the export" || true
else
    echo "$src is no git tree that git will read here: the copy is not compared with git's list"
fi

# That copy, a tree without .git, with files that only look like what is
# left out: they are copied like the rest.
mkdir -p "$tree/objects"
printf 'a file, not a build tree\n' >"$tree/tests/build"
printf 'a file, not a cache\n' >"$tree/docs/.cache"
printf 'spaces\n' >"$tree/data/a name with spaces.txt"
printf 'not a package build\n' >"$tree/objects/obj-note"
printf 'not debhelper'"'"'s list\n' >"$tree/debian/files.txt"
ln -s ../README.md "$tree/data/readme-link"
chmod 750 "$tree/objects/obj-note"
listing "$tree" >"$work/expected"

# Then what is never copied: git's data (a clone's directory, a worktree's
# or submodule's file) and, for each pattern of .gitignore, something it
# names, at the top and further down where it names a name anywhere.
mkdir -p "$tree/.git/objects"
printf 'ref: refs/heads/main\n' >"$tree/.git/HEAD"
printf 'gitdir: /elsewhere\n' >"$tree/tests/.git"
planted=0
while IFS= read -r line || [ -n "$line" ]; do
    pattern=$(printf '%s' "$line" | sed 's/[[:space:]]*$//')
    case "$pattern" in '' | '#'*) continue ;; esac
    dironly=""
    case "$pattern" in */)
        dironly=yes
        pattern=${pattern%/}
        ;;
    esac
    path=$(printf '%s' "${pattern#/}" | sed 's/\*/planted/g')
    places=$path
    case "$pattern" in */*) ;; *) places="$path game/$path" ;; esac
    for p in $places; do
        if [ -n "$dironly" ]; then
            mkdir -p "$tree/$p/sub"
            printf 'built\n' >"$tree/$p/sub/output"
        else
            mkdir -p "$(dirname "$tree/$p")"
            printf 'built\n' >"$tree/$p"
        fi
        planted=$((planted + 1))
    done
done <"$src/.gitignore"
[ "$planted" -gt 0 ] || fail ".gitignore names nothing to leave out"
# The owner of a clone need not be the one who builds it.
[ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$tree"

# Copied where make deb copies it, inside the tree's own build/.
$copy "$tree" "$tree/build/deb/morvane"
listing "$tree/build/deb/morvane" >"$work/got"
same "$work/expected" "$work/got" "the copy took build outputs or git data, or left out a source file" || true

# A .gitignore with a pattern the copy cannot follow, or one further down,
# stops it rather than copying what git would leave out.
for case in exception nested; do
    odd=$work/odd-$case
    mkdir -p "$odd/sub"
    printf 'x\n' >"$odd/sub/file"
    case "$case" in
    exception) printf 'sub/\n!sub/file\n' >"$odd/.gitignore" ;;
    nested) printf '*.o\n' >"$odd/sub/.gitignore" ;;
    esac
    if $copy "$odd" "$work/odd-copy-$case" 2>"$work/odd-error"; then
        fail "a .gitignore with a pattern it cannot follow ($case) did not stop the copy"
    elif ! [ -s "$work/odd-error" ]; then
        fail "the copy stopped over a .gitignore ($case) without saying why"
    fi
done

[ "$failures" -eq 0 ]
