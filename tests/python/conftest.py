"""Fixtures of the Python module's tests: korvelan-fit and the sample files of the build, and
small data files written for a test.

ctest runs these tests with PYTHONPATH naming the build's python folder, KORVELAN_FIT the
build's korvelan-fit and KORVELAN_SAMPLES the samples folder.
"""

import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest


@pytest.fixture(scope="session")
def samples():
    return Path(os.environ.get("KORVELAN_SAMPLES", Path(__file__).parents[2] / "samples"))


@pytest.fixture(scope="session")
def fit_tool():
    """korvelan-fit ARGS --json: its objects, one per line, as json.loads gives them."""
    program = os.environ.get("KORVELAN_FIT")
    if not program:
        pytest.skip("KORVELAN_FIT names no korvelan-fit")

    def run(*args, cwd=None):
        done = subprocess.run([program, *map(str, args), "--json"], capture_output=True,
                              text=True, cwd=cwd, check=False)
        assert done.returncode == 0, done.stderr
        return [json.loads(line) for line in done.stdout.splitlines()]

    return run


def sphere_points(x0=250.0, M=-4000.0, h=25.0, angle=210.0, noise=0.5, seed=0, points=101):
    """A sphere's anomaly on points 0, 5, ... m, with Gaussian noise: the sphere formula of
    the program (25 M (d cos - h sin) / q^1.5, 3.14 for pi)."""
    x = np.arange(points) * 5.0
    theta = angle * 3.14 / 180.0
    d = x - x0
    q = d * d + h * h
    v = 25.0 * M * (d * np.cos(theta) - h * np.sin(theta)) / (q * np.sqrt(q))
    v += np.random.default_rng(seed).normal(0.0, noise, points)
    return x, v


def write_data(path, x, v):
    path.write_text("".join(f"{a:.2f} {b:.3f}\n" for a, b in zip(x, v)))
    return path
