#!/usr/bin/env python3
"""korvelan-fit --data's search written as a user would write it with numpy and scipy.

It is the peer that tools/bench.sh times `korvelan-fit --data --bodies LIST DATA.DAT` against:
read the data file (the first two numbers of each line that holds numbers), search the bodies
of LIST with no start values by scipy's differential_evolution over every parameter within the
same bounds (x0 within L of the points, the depth h and a sheet's height H - h as logarithms
within [L/10000, 10 L] and [L/10000, 20 L], the angle within [0, 360], M within what its
9-column field holds), then refine the best by least squares (scipy.optimize.least_squares,
its bounded trust-region method), round to what the model file holds and print the bodies and
the RMS.

    python3 bench/peer_search.py DATA.DAT sphere[,cylinder,sheet...] [SEED]
"""

import os
import sys

import numpy as np
from scipy.optimize import differential_evolution, least_squares

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # beside peer_fit.py, also with -I
from peer_fit import LOWEST, HIGHEST, as_file_holds, model_at


def read_data(path):
    points = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            fields = line.replace(",", " ").split()
            try:
                x, v = float(fields[0]), float(fields[1])
            except (IndexError, ValueError):
                continue
            points.append((x, v))
    return np.array(points[:1500])


def layout_of(models):
    names = []
    for k, model in enumerate(models):
        for name in ("x0", "M", "h") + (("H",) if model == "SHEET" else ()) + ("angle",):
            names.append((k, name))
    return names


def bounds_of(layout, length, x_min, x_max):
    bounds = []
    for _, name in layout:
        if name == "x0":
            bounds.append((max(x_min - length, LOWEST), min(x_max + length, HIGHEST)))
        elif name == "M":
            bounds.append((LOWEST, HIGHEST))
        elif name == "h":
            bounds.append((np.log(max(1e-4 * length, 0.01)), np.log(min(10 * length, HIGHEST))))
        elif name == "H":
            bounds.append((np.log(1e-4 * length), np.log(20 * length)))
        else:
            bounds.append((0.0, 360.0))
    return bounds


def bodies_at(models, layout, u):
    bodies = [{"model": m, "H": None} for m in models]
    for (k, name), value in zip(layout, u):
        bodies[k][name] = np.exp(value) if name == "h" else value
    for (k, name), value in zip(layout, u):
        if name == "H":
            bodies[k]["H"] = bodies[k]["h"] + np.exp(value)
    return bodies


def main(path, models, seed):
    profile = read_data(path)
    xs, vs = profile[:, 0], profile[:, 1]
    length = xs.max() - xs.min() or 1.0
    layout = layout_of(models)
    bounds = bounds_of(layout, length, xs.min(), xs.max())

    def residuals(u):
        r = model_at(bodies_at(models, layout, u), xs) - vs
        return np.where(np.isfinite(r), r, 1e30)

    def energy(u):
        r = residuals(u)
        return float(r @ r)

    found = differential_evolution(energy, bounds, seed=seed, polish=False)
    low, high = np.array(bounds).T
    start = np.clip(found.x, low + 1e-9 * (high - low), high - 1e-9 * (high - low))
    refined = least_squares(residuals, start, bounds=(low, high), method="trf")
    bodies = as_file_holds(bodies_at(models, layout, refined.x))
    r = vs - model_at(bodies, xs)
    print("%s: %d + %d evaluations, N = %d points" % (path, found.nfev, refined.nfev, len(xs)))
    for k, b in enumerate(bodies):
        print("%d %-8s x0 %.2f M %.2f h %.2f H %s angle %.2f" % (
            k + 1, b["model"], b["x0"], b["M"], b["h"],
            "%.7g" % b["H"] if b["H"] is not None else "-", b["angle"]))
    print("RMS %.6f" % np.sqrt(np.mean(r * r)))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(sys.argv[1], [m.upper() for m in sys.argv[2].split(",")],
         int(sys.argv[3]) if len(sys.argv) == 4 else 1)
