#!/usr/bin/env bash
# Builds KORVELAN and runs every test (installing what is missing): once with warnings as
# errors, once more with AddressSanitizer and UndefinedBehaviorSanitizer, then a short
# fuzzing run of every reader of outside input.
set -euo pipefail
cd "$(dirname "$0")"
.ci/install-deps test
jobs=$(nproc)

# build-test and build-sanitize are the tests' own: ./run.sh builds the program in build/.
echo "== Build with warnings as errors"
# The benchmarks are built with the tests, so that one that no longer compiles is found; they
# are run by tools/bench.sh.
cmake -S . -B build-test -DKORVELAN_WERROR=ON -DKORVELAN_TESTS=ON -DKORVELAN_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"
if [[ -f build-test/web-test/out/goals.txt ]]; then
    echo "== The page in Chromium"
    cat build-test/web-test/out/goals.txt
fi

echo "== Build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVELAN_WERROR=ON -DKORVELAN_TESTS=ON \
      -DKORVELAN_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
echo "== Fuzzing every reader of outside input for a short, fixed time"
tools/fuzz.sh 20

echo "== All tests passed"
