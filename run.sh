#!/usr/bin/env bash
# Builds KORVELAN (installing what is missing) and starts it in its working directory,
# build/run, which holds the resource file, the fonts and the sample data files.
set -euo pipefail
cd "$(dirname "$0")"
.ci/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target korvelan korvelan_run_dir
cd build/run
exec ./korvelan "$@"
