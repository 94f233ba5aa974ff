#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: Google Benchmark's report, then a table of
# each figure beside its goal (met or MISSED). Exit status 1 when a figure misses its goal.
# Without arguments each benchmark runs five times and the table shows the medians, and
# paired runs (A B A B ..., whole processes, medians) time the headless session against its
# peer written with numpy and matplotlib (bench/peer_session.py), korvelan-fit against its
# peer written with numpy and scipy (bench/peer_fit.py), its posterior sampling against
# emcee's (bench/peer_mcmc.py), and a headless start that ends on the title screen against
# /bin/true, and the Python module against numpy, scipy and one Dask worker
# (bench/bench_python.py); then korvelan-fit --data's search runs on the project set of
# random profiles against its fair peer written with scipy (bench/peer_search_fair.py), which
# takes a few minutes. Arguments go to the benchmark program instead; add --paired to them for
# the paired runs and the project set, or --search-set for the search's benchmarks and the
# project set alone:
#   tools/bench.sh
#   tools/bench.sh --benchmark_filter=SampleBody
#   tools/bench.sh --benchmark_filter=WholeSession --paired
#   tools/bench.sh --search-set
# KORVELAN_SEARCH_SET_DIR=DIR keeps the project set's data files and true models in DIR.
# The peers run with /usr/bin/python3 (Debian's numpy, matplotlib and scipy), or
# KORVELAN_PEER_PYTHON.
# Warnings are not errors here: GCC 12 reports false -Wrestrict warnings inside
# std::string at -O3.
set -euo pipefail
cd "$(dirname "$0")/.."
.ci/install-deps bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVELAN_BENCH=ON -DKORVELAN_TESTS=OFF \
    >/dev/null
cmake --build build-bench -j"$(nproc)" --target korvelan_bench korvelan korvelan_run_dir
if [[ $# -eq 0 ]]; then
    set -- --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --paired
fi
exec build-bench/bench/korvelan_bench "$@"
