#!/usr/bin/env bash
# Checks the include graph of the code folders against the Code map, docs/code-map.md: every
# code folder (a top-level folder with a CMakeLists.txt, tests, benchmarks and tools aside)
# has a row, every row a folder, each row names only folders of the rows above it (so the
# layers stand in one order, and their include graph has no cycle), each #include
# "folder/..." names the folder itself or one of its row (app/ only where the row names
# it), and the outside libraries that only some folders may use stay there: SDL in window/
# only, emscripten's headers in the browser's code only (browser/ and web/), and libpng in
# png/, beside the print preview's pages (printing/) and the report figure (reporting/),
# which write PNG files of their own.
set -euo pipefail
top=${1:?usage: check_includes.sh SOURCE_DIR}
cd "$top"
map=docs/code-map.md

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

declare -A allowed
above=""  # the folders of the rows read so far
rows=0
while IFS= read -r line; do
    # | `folder/` | what lives there | `a` `b` ... |
    folder=$(sed -E 's/^\| `([a-z_]+)\/` \|.*/\1/' <<<"$line")
    deps=$(awk -F'|' '{print $4}' <<<"$line")
    if [[ $deps == *"every folder above"* ]]; then
        allowed[$folder]=$above
    else
        allowed[$folder]=$(grep -o '`[a-z_]*`' <<<"$deps" | tr -d '`' | tr '\n' ' ' || true)
        for dep in ${allowed[$folder]}; do
            [[ " $above " == *" $dep "* ]] ||
                fail "the Code map's row of $folder/ names $dep/, which has no row above it"
        done
    fi
    above+="$folder "
    rows=$((rows + 1))
done < <(sed -n '/^# Code map$/,/^## /p' "$map" | grep -E '^\| `[a-z_]+/` \|')
[[ $rows -gt 0 ]] || { echo "$map has no Code map table"; exit 1; }

for dir in */; do
    dir=${dir%/}
    case $dir in tests | bench | tools | assets | samples | cmake | build*) continue ;; esac
    [[ -f $dir/CMakeLists.txt ]] || continue
    [[ -v allowed[$dir] ]] || fail "$dir/ is not in the Code map of $map"
done
for folder in "${!allowed[@]}"; do
    [[ -d $folder ]] || fail "the Code map names $folder/, which does not exist"
done

# The outside libraries that only some folders may include: the pattern of their headers
# and those folders.
declare -A library_headers=(
    [SDL]='SDL'
    [emscripten]='emscripten'
    [libpng]='(png|pngconf|libpng[0-9]*/png)\.h>'
)
declare -A library_folders=(
    [SDL]='window'
    [emscripten]='browser web'
    [libpng]='png printing reporting'
)

for folder in "${!allowed[@]}"; do
    [[ -d $folder ]] || continue
    while IFS=: read -r file _ included; do
        [[ $included == "$folder" ]] && continue
        if [[ $included == app ]]; then
            [[ " ${allowed[$folder]} " == *" app "* ]] ||
                fail "$file includes app/: no folder may whose row does not name it"
            continue
        fi
        [[ " ${allowed[$folder]} " == *" $included "* ]] ||
            fail "$file includes $included/, which the Code map does not allow $folder/"
    done < <(grep -rHn --include='*.h' --include='*.cpp' -E '^#include "[a-z_]+/' "$folder" |
        sed -E 's/^([^:]+):([0-9]+):#include "([a-z_]+)\/.*/\1:\2:\3/')
    for library in "${!library_headers[@]}"; do
        [[ " ${library_folders[$library]} " == *" $folder "* ]] && continue
        if grep -rln --include='*.h' --include='*.cpp' -E "^#include <${library_headers[$library]}" \
            "$folder"; then
            fail "$folder/ includes $library: only $(sed -E 's/([a-z_]+)/\1\//g' \
                <<<"${library_folders[$library]}") may"
        fi
    done
done

if [[ $failures -gt 0 ]]; then
    echo "$failures include(s) or row(s) do not follow the Code map"
    exit 1
fi
echo "every include follows the Code map"
