#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all: Google Benchmark's report, then a
# table of each figure beside its budget (within or OVER). Exit status 1 when a figure is
# over its budget. Without arguments each benchmark runs five times and the table shows the
# medians; arguments go to the benchmark program instead:
#   tools/bench.sh
#   tools/bench.sh --benchmark_filter=SampleBody
# Warnings are not errors here: GCC 12 reports false -Wrestrict warnings inside
# std::string at -O3.
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/install-deps test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVELAN_BENCH=ON -DKORVELAN_TESTS=OFF \
    >/dev/null
cmake --build build-bench -j"$(nproc)" --target korvelan_bench korvelan korvelan_run_dir
if [[ $# -eq 0 ]]; then
    set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
exec build-bench/bench/korvelan_bench "$@"
