#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for SECONDS (default 20) on a copy
# of its seed corpus; the first crash stops the run and leaves its input in build-fuzz/.
#   tools/fuzz.sh            short run, as in CI
#   tools/fuzz.sh 600        ten minutes per target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELAN_FUZZ=ON \
    -DKORVELAN_TESTS=OFF -DKORVELAN_WERROR=ON >/dev/null
targets=$(sed -n 's/^korvelan_add_fuzzer(\([a-z_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
# Everything is built, so that clang's warnings (as errors) are checked on all the code.
cmake --build build-fuzz -j"$(nproc)"
for t in $targets; do
    corpus=build-fuzz/corpus/$t
    mkdir -p "$corpus"
    cp -n tests/fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
    echo "== $t for ${seconds}s"
    (cd build-fuzz && "./tests/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
        -max_len=65536 "corpus/$t" 2>&1 | tail -n 12)
done
echo "== Fuzzing found nothing"
