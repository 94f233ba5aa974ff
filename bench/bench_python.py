#!/usr/bin/env python3
"""The Python module's speed, against what a numpy and scipy user would write instead.

- forward: the bodies of BODIES.DAT (a sphere, a cylinder and a sheet) at 10^6 points, by
  korvelan.forward and by numpy evaluating the same formulas on whole arrays (the program's
  formulas: 25 M (d cos - h sin) / q^1.5, M (d cos - h sin) / q, M ln(q / ((d - a)^2 + H^2)),
  3.14 for pi); their largest difference is printed beside the times.
- search: one sphere on a 101-point profile, read and searched in this process by
  korvelan.search and by the fair scipy peer (bench/peer_search_fair.py, its main called
  here, with its output kept), the medians of repeated runs.
- dask: a dask.distributed LocalCluster of threads mapping read_data and search over 200
  profiles of one sphere each, on 4 workers and on 1, the cluster started before the clock.

It prints each figure, then one JSON object of the ratios that bench_main checks against
their goals (forward_over_numpy >= 1, search_over_peer >= 100, dask_speedup >= 3).

    python3 bench/bench_python.py BUILD/python [WORK_DIR]
"""

import contextlib
import io
import json
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.abspath(sys.argv[1]))  # the build's korvelan package
sys.path.insert(1, os.path.dirname(os.path.abspath(__file__)))  # the peers, also with -I

import numpy as np  # noqa: E402

import korvelan  # noqa: E402

PI = 3.14


def median_time(work, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def numpy_forward(bodies, x):
    """The program's formulas on whole numpy arrays, as a numpy user writes them."""
    total = np.zeros_like(x)
    for b in bodies:
        theta = np.float64(np.float32(b.angle)) * (PI / 180.0)
        d = x - b.x0
        q = d * d + b.h * b.h
        if b.model == "SHEET":
            a = (b.H - b.h) / np.tan(theta)
            total += b.M * np.log(q / ((d - a) ** 2 + b.H * b.H))
        elif b.model == "SPHERE":
            total += 25.0 * b.M * (d * np.cos(theta) - b.h * np.sin(theta)) / (q * np.sqrt(q))
        else:
            total += b.M * (d * np.cos(theta) - b.h * np.sin(theta)) / q
    return total


def sphere_file(path, seed, x0=250.0, h=25.0, angle=30.0):
    x = np.arange(101) * 5.0
    theta = angle * PI / 180.0
    d = x - x0
    q = d * d + h * h
    v = 25.0 * 4000.0 * (d * np.cos(theta) - h * np.sin(theta)) / (q * np.sqrt(q))
    v += np.random.default_rng(seed).normal(0.0, 1.0, len(x))
    with open(path, "w") as f:
        f.writelines(f"{a:.2f} {b:.3f}\n" for a, b in zip(x, v))
    return path


def forward_figures():
    bodies = [korvelan.Body("SPHERE", 200, 20000, 40, angle=20),
              korvelan.Body("CYLINDER", 520, 1200, 30, angle=80),
              korvelan.Body("SHEET", 800, 25, 15, H=90, angle=120)]
    x = np.linspace(-500.0, 1500.0, 1_000_000)
    ours = median_time(lambda: korvelan.forward(bodies, x), 15)
    theirs = median_time(lambda: numpy_forward(bodies, x), 15)
    a, b = korvelan.forward(bodies, x), numpy_forward(bodies, x)
    apart = np.max(np.abs(a - b)) / np.max(np.abs(b))
    print(f"forward, 10^6 points, 3 bodies: korvelan {ours * 1e3:.2f} ms, numpy "
          f"{theirs * 1e3:.2f} ms (largest difference {apart:.1e} of the largest value)")
    return theirs / ours


def search_figures(work):
    import peer_search_fair

    path = sphere_file(os.path.join(work, "ONE.DAT"), seed=1)
    ours = median_time(lambda: korvelan.search(korvelan.read_data(path)), 21)

    def peer():
        with contextlib.redirect_stdout(io.StringIO()):
            peer_search_fair.main(path, ["sphere"], False, 1)

    theirs = median_time(peer, 3)
    found = korvelan.search(korvelan.read_data(path))
    print(f"search, 1 sphere, 101 points, in process: korvelan {ours * 1e3:.2f} ms, fair "
          f"scipy peer {theirs * 1e3:.0f} ms (korvelan's RMS {found.rms_after:.3f} mV)")
    return theirs / ours


def dask_figures(work):
    from dask.distributed import Client, LocalCluster

    files = [sphere_file(os.path.join(work, f"L{k:03d}.DAT"), seed=k, x0=150.0 + k,
                         h=15.0 + k % 20, angle=k * 7 % 360) for k in range(200)]

    def fit_file(path):
        return korvelan.search(korvelan.read_data(path)).to_dict()

    def mapped(workers):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=False,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            client.gather(client.map(fit_file, files[:8], pure=False))  # warm
            times = []
            for _ in range(3):
                start = time.perf_counter()
                client.gather(client.map(fit_file, files, pure=False))
                times.append(time.perf_counter() - start)
            return statistics.median(times)

    one, four = mapped(1), mapped(4)
    print(f"dask, 200 profiles: 1 worker {one * 1e3:.0f} ms, 4 workers {four * 1e3:.0f} ms "
          f"({os.cpu_count()} processors)")
    return one / four


def main():
    with tempfile.TemporaryDirectory() as work:
        figures = {
            "forward_over_numpy": forward_figures(),
            "search_over_peer": search_figures(work),
            "dask_speedup": dask_figures(work),
        }
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
