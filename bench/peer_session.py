#!/usr/bin/env python3
"""The benchmarked session's work written as a user would write it with numpy and matplotlib.

It is the peer that tools/bench.sh times the whole `korvelan --headless` session against:
read the 1500-point profile, then for each of 35 bodies (spheres, cylinders and sheets in
turn, with the values the session types, each about 34 m right of the one before) add its
one-metre samples into the total and redraw the profile and the total on a 640 x 480 Agg
canvas, and at the end save the plot as a PNG.

    python3 bench/peer_session.py LONG.DAT peer.png
"""

import sys

import numpy as np
import matplotlib

matplotlib.use("Agg")
from matplotlib.backends.backend_agg import FigureCanvasAgg  # noqa: E402
from matplotlib.figure import Figure  # noqa: E402

PI = 3.14  # as the program's body formulas have it


def sphere(d, moment, depth, angle):
    theta = angle * PI / 180
    return (25 * moment * (d * np.cos(theta) - depth * np.sin(theta))
            / (d * d + depth * depth) ** 1.5)


def cylinder(d, moment, depth, angle):
    theta = angle * PI / 180
    return moment * (d * np.cos(theta) - depth * np.sin(theta)) / (d * d + depth * depth)


def sheet(d, moment, depth, lower, angle):
    theta = angle * PI / 180
    offset = (lower - depth) / np.tan(theta)
    return moment * np.log((d * d + depth * depth) / ((d - offset) ** 2 + lower * lower))


# The session's bodies in turn: what it types for each.
BODIES = [
    lambda d: sphere(d, 40, 10, 30),
    lambda d: cylinder(d, 40, 10, 30),
    lambda d: sheet(d, 50, 10, 5, 45),
]


def main(data_file, png_file):
    x, v = np.loadtxt(data_file, unpack=True)
    samples_x = np.arange(int(x[0]), int(x[-1]) + 1, dtype=float)
    total = np.zeros_like(samples_x)

    figure = Figure(figsize=(6.4, 4.8), dpi=100)
    canvas = FigureCanvasAgg(figure)
    axes = figure.add_subplot()
    for k in range(35):
        origin = 34.0 * (k + 2)
        with np.errstate(divide="ignore", invalid="ignore"):
            values = BODIES[k % 3](samples_x - origin)
        total += np.where(np.isfinite(values), values, 0.0)

        axes.clear()
        axes.plot(x, v, color="gold", linewidth=1)
        axes.plot(samples_x, total, color="black", linewidth=1)
        axes.axhline(0.0, color="red", linewidth=1)
        axes.set_xlabel("X (meters)")
        axes.set_ylabel("millivolts")
        canvas.draw()
    figure.savefig(png_file)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: peer_session.py DATAFILE OUT.png")
    main(sys.argv[1], sys.argv[2])
