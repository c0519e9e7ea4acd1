#!/usr/bin/env bash
# Checks the tree's C++ against the house style (.clang-format, read by clang-format 14):
# names every file that differs and fails. With --fix it rewrites those files instead.
#   scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null || { echo "check-format.sh: $format is missing (scripts/install-deps.sh test)" >&2; exit 2; }

# The tracked files when this is a git clone, else every C++ file of the tree but its
# build folders (a copy without git, as the fresh machine of the tests gets).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
    mapfile -d '' files < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi

if [ "${1:-}" = "--fix" ]; then
    "$format" -i -- "${files[@]}"
    exit 0
fi

# Each file formatted and compared with itself, as many at once as there are processors.
drifted=$(printf '%s\0' "${files[@]}" |
    xargs -0 -r -P "$(nproc)" -n 16 sh -c 'for f; do "$0" -- "$f" | cmp -s - "$f" || echo "$f"; done' "$format")
[ -z "$drifted" ] && exit 0
while IFS= read -r f; do echo "$f differs from the house style: run scripts/check-format.sh --fix" >&2; done <<<"$drifted"
exit 1
