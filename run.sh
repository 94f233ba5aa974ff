#!/usr/bin/env bash
# Builds KORVELAN and its companion programs (installing what is missing) in build/ and
# starts KORVELAN in its working directory, build/run, which holds the resource file, the
# fonts and the sample data files. The tests build in folders of their own (./test.sh), so
# the two never reconfigure each other's build.
set -euo pipefail
cd "$(dirname "$0")"
.ci/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build/run
exec ./korvelan "$@"
