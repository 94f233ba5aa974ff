#!/usr/bin/env bash
# Makes the README's exported figure again: builds the program and korvelan-export, fits
# BODIES.DAT with the key script docs/bodies-fit.keys in a scratch copy of the working
# directory, and exports the saved model as docs/bodies-figure.png.
#   tools/readme-figure.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
.ci/install-deps
# The same build as ./run.sh makes.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target korvelan korvelan-export korvelan_run_dir >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp build/run/* "$scratch"/
cd "$scratch"
./korvelan --headless --keys "$top/docs/bodies-fit.keys"
"$top/build/tools/korvelan-export" BODIES.MOD --png "$top/docs/bodies-figure.png" \
    --title "BODIES.DAT fitted by hand: a sphere, a cylinder and a sheet"
echo "docs/bodies-figure.png"
