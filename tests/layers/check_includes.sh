#!/usr/bin/env bash
# Checks the include graph of the code folders against the Code map of README.md: every
# code folder (a top-level folder with a CMakeLists.txt, tests, benchmarks and tools aside)
# has a row, every row a folder, each #include "folder/..." names the folder itself or one
# of its row (app/ only where the row names it), only window/ includes SDL, and only
# browser/ and web/ include emscripten's headers (the browser's code).
set -euo pipefail
top=${1:?usage: check_includes.sh SOURCE_DIR}
cd "$top"

declare -A allowed
rows=0
while IFS= read -r line; do
    # | `folder/` | what lives there | `a` `b` ... |
    folder=$(sed -E 's/^\| `([a-z_]+)\/` \|.*/\1/' <<<"$line")
    deps=$(awk -F'|' '{print $4}' <<<"$line")
    if [[ $deps == *"every folder above"* ]]; then
        allowed[$folder]="*"
    else
        allowed[$folder]=$(grep -o '`[a-z_]*`' <<<"$deps" | tr -d '`' | tr '\n' ' ' || true)
    fi
    rows=$((rows + 1))
done < <(sed -n '/^## Code map/,/^## /p' README.md | grep -E '^\| `[a-z_]+/` \|')
[[ $rows -gt 0 ]] || { echo "README.md has no Code map table"; exit 1; }

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

for dir in */; do
    dir=${dir%/}
    case $dir in tests | bench | tools | assets | samples | cmake | build*) continue ;; esac
    [[ -f $dir/CMakeLists.txt ]] || continue
    [[ -v allowed[$dir] ]] || fail "$dir/ is not in the Code map of README.md"
done
for folder in "${!allowed[@]}"; do
    [[ -d $folder ]] || fail "the Code map names $folder/, which does not exist"
done

for folder in "${!allowed[@]}"; do
    [[ -d $folder ]] || continue
    while IFS=: read -r file _ included; do
        [[ $included == "$folder" ]] && continue
        if [[ $included == app ]]; then
            [[ " ${allowed[$folder]} " == *" app "* ]] ||
                fail "$file includes app/: no folder may whose row does not name it"
            continue
        fi
        [[ ${allowed[$folder]} == "*" ]] && continue
        [[ " ${allowed[$folder]} " == *" $included "* ]] ||
            fail "$file includes $included/, which the Code map does not allow $folder/"
    done < <(grep -rHn --include='*.h' --include='*.cpp' -E '^#include "[a-z_]+/' "$folder" |
        sed -E 's/^([^:]+):([0-9]+):#include "([a-z_]+)\/.*/\1:\2:\3/')
    if [[ $folder != window ]] && grep -rln --include='*.h' --include='*.cpp' -E '^#include <SDL' "$folder"; then
        fail "$folder/ includes SDL: only window/ may"
    fi
    if [[ $folder != browser && $folder != web ]] &&
        grep -rln --include='*.h' --include='*.cpp' -E '^#include <emscripten' "$folder"; then
        fail "$folder/ includes emscripten: only browser/ and web/ may"
    fi
done

if [[ $failures -gt 0 ]]; then
    echo "$failures include(s) do not follow the Code map"
    exit 1
fi
echo "every include follows the Code map"
