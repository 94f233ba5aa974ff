#!/usr/bin/env python3
"""korvelan-fit --data's search written as a careful geophysicist writes it with numpy and scipy.

It is the peer that the benchmarks' project set of random profiles times `korvelan-fit --data
--bodies LIST [--regional] --json DATA.DAT` against, and it does the same job with the same
model: the bodies of LIST found with no start values within the same bounds, the result
rounded to single precision as the table holds it.

- The parameters that enter the model linearly are solved for every trial by linear least
  squares: a sphere's and a cylinder's M cos(theta) and M sin(theta) (the model is
  M (d cos(theta) - h sin(theta)) / r^k), a sheet's M, and with --regional the level and
  gradient of V = level + gradient (x - xc), xc the middle of the first and last point's x.
  A moment beyond its bound of 10^9 mV either way is cut back to it.
- scipy's differential_evolution searches the rest (each body's x0 and depth h, a sheet's
  height H - h and angle), the population evaluated at once (vectorized), within the bounds
  korvelan-fit keeps: x0 within [xmin - L, xmax + L], h within [L 1e-4, 10 L] and H - h
  within [L 1e-4, 20 L] on a logarithmic scale, a sheet's angle within [0, 360].
- Four restarts, each with its own seed, each polished by scipy.optimize.least_squares over
  every parameter (x0, M, h, H, angle and the regional) within the same bounds, the angles
  of spheres and cylinders within [0, 360] too; the best polished result is taken.

The program's formulas, the moment's bounds and the rounding to single precision are
bench/peer_fit.py's. It prints one JSON object: the RMS, the bodies as korvelan-fit --json
names them, the regional and the work done (generations of the four searches, evaluations of
the polishes). The same file and seed give the same result.

    python3 bench/peer_search_fair.py DATA.DAT sphere[,cylinder,sheet...] [--regional] [--seed S]
"""

import json
import os
import sys

import numpy as np
from scipy.optimize import differential_evolution, least_squares

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # beside peer_fit.py, also with -I
from peer_fit import HIGHEST, LOWEST, PI, as_file_holds, model_at

RESTARTS = 4
# korvelan-fit's differential evolution takes most of a trial from the mutant, which suits
# bodies whose parameters move together; the peer does the same. Its other settings are
# scipy's defaults, which are korvelan-fit's too: best1bin, 15 members per parameter from a
# Latin hypercube, the mutation dithered within [0.5, 1), a tolerance of 0.01, at most 1000
# generations.
CROSSOVER = 0.9
DEGREES = 180 / PI  # the program's degrees per radian


def read_data(path):
    # The first two numbers of each line that holds numbers.
    points = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            fields = line.replace(",", " ").split()
            try:
                points.append((float(fields[0]), float(fields[1])))
            except (IndexError, ValueError):
                continue
    return np.array(points)


class Problem:
    def __init__(self, xs, vs, models, regional):
        self.xs, self.vs, self.models = xs, vs, models
        self.length = xs.max() - xs.min() or 1.0
        self.centre = (xs[0] + xs[-1]) / 2 if regional else None
        length = self.length
        self.x0_bounds = (max(xs.min() - length, LOWEST), min(xs.max() + length, HIGHEST))
        self.h_bounds = (np.log(1e-4 * length), np.log(10 * length))
        self.height_bounds = (np.log(1e-4 * length), np.log(20 * length))
        # The search's vector: x0 and log h of every body, then a sheet's log(H - h) and angle.
        self.search_bounds = []
        for model in models:
            self.search_bounds += [self.x0_bounds, self.h_bounds]
            if model == "SHEET":
                self.search_bounds += [self.height_bounds, (0.0, 360.0)]

    def columns(self, p):
        """The linear parameters' columns for the trials p (one trial a column of p), shape
        (trials, points, columns), with the bodies' depths and sheets' offsets."""
        d_all = self.xs[None, :]
        cols = []
        at = 0
        for model in self.models:
            x0, h = p[at][:, None], np.exp(p[at + 1])[:, None]
            d = d_all - x0
            r2 = d * d + h * h
            if model == "SHEET":
                height, angle = np.exp(p[at + 2])[:, None], p[at + 3][:, None]
                with np.errstate(divide="ignore", invalid="ignore"):
                    offset = height / np.tan(angle / DEGREES)
                    cols.append(np.log(r2 / ((d - offset) ** 2 + (h + height) ** 2)))
                at += 4
            else:
                scale = 25 / r2 ** 1.5 if model == "SPHERE" else 1 / r2
                cols += [d * scale, -h * scale]
                at += 2
        if self.centre is not None:
            ones = np.ones_like(cols[0])
            cols += [ones, ones * (self.xs - self.centre)[None, :]]
        return np.stack(cols, axis=2)

    def solve(self, a):
        """The linear parameters for the columns a, each moment within its bounds,
        and the sums of squared residuals they leave."""
        norms = np.sqrt(np.einsum("snk,snk->sk", a, a))
        norms = np.where(np.isfinite(norms) & (norms > 0), norms, 1.0)
        scaled = a / norms[:, None, :]
        gram = np.einsum("snk,snj->skj", scaled, scaled)
        gram += 1e-12 * np.eye(a.shape[2])
        rhs = np.einsum("snk,n->sk", scaled, self.vs)
        good = np.all(np.isfinite(gram), axis=(1, 2)) & np.all(np.isfinite(rhs), axis=1)
        coef = np.zeros_like(rhs)
        if good.any():
            coef[good] = np.linalg.solve(gram[good], rhs[good][:, :, None])[:, :, 0]
        coef /= norms
        at = 0
        for model in self.models:
            if model == "SHEET":
                coef[:, at] = np.clip(coef[:, at], LOWEST, HIGHEST)
                at += 1
            else:
                size = np.hypot(coef[:, at], coef[:, at + 1])
                cut = np.where(size > HIGHEST, HIGHEST / np.maximum(size, 1e-300), 1.0)
                coef[:, at:at + 2] *= cut[:, None]
                at += 2
        with np.errstate(invalid="ignore", over="ignore"):
            r = self.vs[None, :] - np.einsum("snk,sk->sn", a, coef)
            energy = np.einsum("sn,sn->s", r, r)
        return coef, np.where(good & np.isfinite(energy), energy, np.inf)

    def energy(self, p):
        p = np.asarray(p, dtype=float)
        if p.ndim == 1:
            return self.solve(self.columns(p[:, None]))[1][0]
        return self.solve(self.columns(p))[1]

    def model_of(self, p):
        """The bodies and the regional of a trial, its linear parameters solved."""
        coef = self.solve(self.columns(np.asarray(p, dtype=float)[:, None]))[0][0]
        bodies, at, c = [], 0, 0
        for model in self.models:
            b = {"model": model, "x0": p[at], "h": np.exp(p[at + 1]), "H": None}
            if model == "SHEET":
                b["H"] = b["h"] + np.exp(p[at + 2])
                b["angle"], b["M"] = p[at + 3], coef[c]
                at, c = at + 4, c + 1
            else:
                # The direction as an angle within 90 degrees of 180, the moment taking the
                # sign that needs, so that the polish starts far from the angle's bounds; a
                # moment beyond what its negative bound holds keeps its sign instead.
                cosine, sine = coef[c], coef[c + 1]
                theta = np.arctan2(sine, cosine) % (2 * np.pi)
                b["M"] = np.hypot(cosine, sine)
                if abs(theta - np.pi) > np.pi / 2 and b["M"] <= -LOWEST:
                    b["M"], theta = -b["M"], (theta + np.pi) % (2 * np.pi)
                b["angle"] = min(theta * DEGREES, 360.0)
                at, c = at + 2, c + 2
            bodies.append(b)
        regional = (coef[c], coef[c + 1]) if self.centre is not None else None
        return bodies, regional

    # The polish's vector: x0, M, log h, a sheet's log(H - h), the angle of every body, then
    # the regional's level and gradient.
    def full_bounds(self):
        low, high = [], []
        for model in self.models:
            names = [self.x0_bounds, (LOWEST, HIGHEST), self.h_bounds]
            if model == "SHEET":
                names.append(self.height_bounds)
            names.append((0.0, 360.0))
            low += [b[0] for b in names]
            high += [b[1] for b in names]
        if self.centre is not None:
            low += [-np.inf, -np.inf]
            high += [np.inf, np.inf]
        return np.array(low), np.array(high)

    def full_vector(self, bodies, regional):
        u = []
        for b in bodies:
            u += [b["x0"], b["M"], np.log(b["h"])]
            if b["model"] == "SHEET":
                u.append(np.log(b["H"] - b["h"]))
            u.append(b["angle"])
        if regional is not None:
            u += list(regional)
        return np.array(u, dtype=float)

    def full_model(self, u):
        bodies, at = [], 0
        for model in self.models:
            b = {"model": model, "x0": u[at], "M": u[at + 1], "h": np.exp(u[at + 2]), "H": None}
            at += 3
            if model == "SHEET":
                b["H"] = b["h"] + np.exp(u[at])
                at += 1
            b["angle"] = u[at]
            at += 1
            bodies.append(b)
        regional = (u[at], u[at + 1]) if self.centre is not None else None
        return bodies, regional

    def values(self, bodies, regional):
        v = model_at(bodies, self.xs)
        if regional is not None:
            v = v + regional[0] + regional[1] * (self.xs - self.centre)
        return v

    def residuals(self, u):
        r = self.values(*self.full_model(u)) - self.vs
        return np.where(np.isfinite(r), r, 1e30)

    def rms(self, bodies, regional):
        r = self.vs - self.values(bodies, regional)
        return float(np.sqrt(np.mean(r * r)))


def seven_digits(value):
    # What a "#R" line's free-format real keeps.
    return float(np.float32(float("%.7g" % value)))


def main(path, models, regional, seed):
    profile = read_data(path)
    problem = Problem(profile[:, 0], profile[:, 1], models, regional)
    low, high = problem.full_bounds()
    inset = 1e-9 * np.where(np.isfinite(high - low), high - low, 0.0)
    best, generations, polish_evaluations = None, 0, 0
    for restart in range(RESTARTS):
        found = differential_evolution(problem.energy, problem.search_bounds,
                                       recombination=CROSSOVER, seed=seed + restart,
                                       polish=False, vectorized=True, updating="deferred")
        start = np.clip(problem.full_vector(*problem.model_of(found.x)), low + inset, high - inset)
        polished = least_squares(problem.residuals, start, bounds=(low, high), method="trf",
                                 x_scale="jac")
        generations += found.nit
        polish_evaluations += polished.nfev
        bodies, line = problem.full_model(polished.x)
        bodies = as_file_holds(bodies)
        if line is not None:
            line = (seven_digits(line[0]), seven_digits(line[1]))
        rms = problem.rms(bodies, line)
        if best is None or rms < best[0]:
            best = (rms, bodies, line)
    rms, bodies, line = best
    report = {"stations": len(profile), "rms_after": rms,
              "bodies": [{"row": k + 1, "model": b["model"], "x0": b["x0"], "M": b["M"],
                          "h": b["h"], "H": b["H"], "angle": b["angle"]}
                         for k, b in enumerate(bodies)],
              "restarts": RESTARTS, "generations": generations,
              "polish_evaluations": polish_evaluations, "seed": seed}
    if line is not None:
        report["regional"] = {"xc": problem.centre, "level": line[0], "gradient": line[1]}
    print(json.dumps(report))


if __name__ == "__main__":
    args = sys.argv[1:]
    regional = "--regional" in args
    args = [a for a in args if a != "--regional"]
    seed = 1
    if "--seed" in args[:-1]:
        at = args.index("--seed")
        seed = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    main(args[0], [m.upper() for m in args[1].split(",")], regional, seed)
