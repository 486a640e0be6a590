#!/bin/sh
# SPDX-License-Identifier: MIT
# Every source file of the tree carries an SPDX-License-Identifier line near
# its top, in its own comment form.
#   scripts/spdx.sh --check   list the tracked files without one; fails if any
#   scripts/spdx.sh --add     give one to each of them
set -eu
cd "$(dirname "$0")/.."
mode=${1:-}
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git tree: nothing to check" >&2
    exit 77
fi
tag="SPDX-License-Identifier: MIT"

comment() {
    case "$1" in
    *.cpp | *.h | *.h.in) echo "// $tag" ;;
    *.xml.in | *.svg) echo "<!-- $tag -->" ;;
    *.6.in) echo ".\\\" $tag" ;;
    *) echo "# $tag" ;;
    esac
}

missing=0
for f in $(git ls-files --cached --others --exclude-standard \
    '*.cpp' '*.h' '*.h.in' '*.cmake' '*CMakeLists.txt' '*.sh' '*.in' '*.svg' '*.supp' \
    Makefile .clang-format .ci/run debian/rules); do
    [ -f "$f" ] || continue
    head -n 3 "$f" | grep -q "$tag" && continue
    missing=$((missing + 1))
    if [ "$mode" = --add ]; then
        line=$(comment "$f")
        # After a #! or <?xml ...?> first line, else first.
        if head -n 1 "$f" | grep -q '^#!\|^<?xml'; then
            sed -i "1a\\
$line" "$f"
        else
            sed -i "1i\\
$line" "$f"
        fi
    else
        echo "no SPDX line: $f"
    fi
done
[ "$mode" = --add ] || [ "$missing" -eq 0 ]
