#!/usr/bin/env python3
"""korvelan-fit --mcmc written as a user would write it with numpy and emcee.

It is the peer that tools/bench.sh times `korvelan-fit FIT.MOD --mcmc N` against: read a model
file whose bodies are already fitted (as korvelan-fit -o writes it), take sigma^2 = sum r^2 /
(N - P) from its residuals at every point, and sample the posterior of every body's x0, M, h,
a sheet's H and the angle with emcee's ensemble sampler (the stretch move): Gaussian errors,
priors uniform within the same bounds (x0 within L of the points, h within [L/10000, 10 L], a
sheet's H - h within [L/10000, 20 L], M keeping the fit's sign for a sphere or cylinder, the
angle within 180 degrees of the fit's, a sheet's within one period of its tangent), WALKERS
walkers started in a ball of a tenth of a standard error around the fit, BURN_IN steps
dropped, then as many steps as give N samples. Prints one JSON object: the samples, the
acceptance fraction, the largest integrated autocorrelation time and, per parameter, the
2.5, 16, 50, 84 and 97.5 percentiles.

    python3 bench/peer_mcmc.py FIT.MOD N WALKERS BURN_IN [SEED]
"""

import json
import os
import sys

import emcee
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # beside peer_fit.py, also with -I
from peer_fit import LOWEST, HIGHEST, model_at, read_model

PI = 3.14
SHEET_PERIOD = 180.0 * np.pi / PI


def main(path, samples, walkers, burn_in, seed):
    bodies, profile, _ = read_model(path)
    xs, vs = profile[:, 0], profile[:, 1]
    length = xs.max() - xs.min() or 1.0
    layout, low, high = [], [], []
    for k, b in enumerate(bodies):
        sheet = b["model"] == "SHEET"
        for name in ("x0", "M", "h") + (("H",) if sheet else ()) + ("angle",):
            layout.append((k, name))
            if name == "x0":
                lo, hi = max(xs.min() - length, LOWEST), min(xs.max() + length, HIGHEST)
            elif name == "M":
                lo, hi = LOWEST, HIGHEST
                if not sheet and b["M"] > 0:
                    lo = 0.0
                elif not sheet and b["M"] < 0:
                    hi = 0.0
            elif name == "h":
                lo, hi = max(1e-4 * length, 0.01), min(10 * length, HIGHEST)
            elif name == "H":
                lo, hi = 1e-4 * length, 20 * length  # of the height H - h
            else:
                reach = SHEET_PERIOD / 2 if sheet else 180.0
                lo, hi = b["angle"] - reach, b["angle"] + reach
            low.append(lo)
            high.append(hi)
    low, high = np.array(low), np.array(high)
    dimensions = len(layout)

    def bodies_at(theta):
        out = [dict(b) for b in bodies]
        for (k, name), value in zip(layout, theta):
            out[k][name] = value
        return out

    def heights(theta):
        values = theta.copy()
        for i, (k, name) in enumerate(layout):
            if name == "H":
                values[i] -= theta[layout.index((k, "h"))]
        return values

    fit = np.array([bodies[k][name] for k, name in layout])
    r = model_at(bodies, xs) - vs
    sigma2 = (r @ r) / (len(xs) - dimensions)

    def log_probability(theta):
        values = heights(theta)
        if np.any(values < low) or np.any(values > high):
            return -np.inf
        r = model_at(bodies_at(theta), xs) - vs
        value = -0.5 * (r @ r) / sigma2
        return value if np.isfinite(value) else -np.inf

    # The ball: a tenth of the standard errors from the Jacobian at the fit.
    jac = np.empty((len(xs), dimensions))
    for column in range(dimensions):
        step = 1e-6 * max(1.0, abs(fit[column]))
        up, down = fit.copy(), fit.copy()
        up[column] += step
        down[column] -= step
        jac[:, column] = (model_at(bodies_at(up), xs) - model_at(bodies_at(down), xs)) / (2 * step)
    sd = np.sqrt(np.diag(sigma2 * np.linalg.pinv(jac.T @ jac)))
    rng = np.random.default_rng(seed)
    start = fit + 0.1 * sd * rng.standard_normal((walkers, dimensions))

    steps = -(-samples // walkers)
    sampler = emcee.EnsembleSampler(walkers, dimensions, log_probability,
                                    moves=emcee.moves.StretchMove(a=2.0))
    sampler.random_state = np.random.RandomState(seed).get_state()
    sampler.run_mcmc(start, burn_in + steps, progress=False)
    chain = sampler.get_chain(discard=burn_in)  # steps x walkers x dimensions
    tau = emcee.autocorr.integrated_time(chain, quiet=True)
    flat = chain.reshape(-1, dimensions)[:samples]
    names = ["%d:%s" % (k + 1, name) for k, name in layout]
    report = {"samples": samples, "walkers": walkers, "burn_in": burn_in,
              "acceptance": float(np.mean(sampler.acceptance_fraction)),
              "autocorrelation": float(np.max(tau)), "parameters": {}}
    for i, name in enumerate(names):
        q = np.percentile(flat[:, i], [2.5, 16, 50, 84, 97.5])
        report["parameters"][name] = {"p2.5": q[0], "p16": q[1], "median": q[2], "p84": q[3],
                                      "p97.5": q[4], "tau": float(tau[i])}
    print(json.dumps(report))


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]),
         int(sys.argv[5]) if len(sys.argv) == 6 else 1)
