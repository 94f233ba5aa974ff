#!/usr/bin/env python3
"""korvelan-fit's work written as a user would write it with numpy and scipy.

It is the peer that tools/bench.sh times `korvelan-fit MODEL.MOD` against: read the model
file (bodies, profile, curve, #H and #V lines), refine every body's x0, M, h, angle and a
sheet's H together by least squares at every point of the profile, each body at the point's
own x, within the same bounds (scipy.optimize.least_squares with bounds, its trust-region
method; the depth and a sheet's height H - h as logarithms), round the result to single
precision as the table holds it and take it when its RMS is lower, compute the curve again
on the 1-metre grid, then print the table with standard errors at the rounded values and
correlation warnings; with OUT.MOD, as korvelan-fit's -o, write the refined model too. Every
sheet's H must be in the file (its #H line): the peer does not estimate one.

    python3 bench/peer_fit.py FIT.MOD [OUT.MOD]
"""

import sys

import numpy as np
from scipy.optimize import least_squares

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


def body_value(body, d):
    if body["model"] == "SHEET":
        return sheet(d, body["M"], body["h"], body["H"], body["angle"])
    formula = sphere if body["model"] == "SPHERE" else cylinder
    return formula(d, body["M"], body["h"], body["angle"])


def fixed_field(text):
    text = text.strip()
    if not text or text.startswith("*"):
        return 0.0
    return float(text) if "." in text else float(text) / 100


def read_model(path):
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    count = int(float(lines[0]))
    bodies = []
    for line in lines[1:1 + count]:
        bodies.append({"x0": fixed_field(line[0:9]), "model": line[10:18].strip(),
                       "M": fixed_field(line[19:28]), "h": fixed_field(line[29:38]),
                       "angle": fixed_field(line[39:48]), "H": None})
    at = 1 + count
    points = int(lines[at])
    profile = np.array([line.split() for line in lines[at + 1:at + 1 + points]], dtype=float)
    at += 1 + points
    samples = int(lines[at])
    curve = np.array([line.split() for line in lines[at + 1:at + 1 + samples]], dtype=float)
    for line in lines[at + 1 + samples:]:
        if line.startswith("#H"):
            _, row, lower = line.split()
            bodies[int(row) - 1]["H"] = float(lower)
        elif line.startswith("#V"):
            # A row's exact values, in place of its fields.
            _, row, *values = line.split()
            for name, value in zip(("x0", "M", "h", "angle"), values):
                bodies[int(row) - 1][name] = float(np.float32(float(value)))
    return bodies, profile, curve.reshape(-1, 2)


def recomputed_curve(bodies, start, end):
    # As the program adds a body on the 1-metre grid (the grid of the profiles the peer is
    # timed on): its samples at whole-metre distances from its origin, from the first point's
    # to the last point's, at most 100 000; the curve as long as the last body's samples.
    total = np.zeros(100000, dtype=np.float32)
    count = 0
    for b in bodies:
        x0 = float(np.float32(b["x0"]))
        first, last = int(start - x0), int(end - x0)
        count = min(100000, max(0, last - first + 1))
        d = first + np.arange(count, dtype=float)
        with np.errstate(divide="ignore", invalid="ignore"):
            v = body_value(b, d)
        total[:count] += np.where(np.isfinite(v), v, 0).astype(np.float32)
    grid = int(start) + np.arange(count, dtype=float)
    return np.column_stack([grid, total[:count]])


def model_at(bodies, x):
    total = np.zeros_like(x)
    for b in bodies:
        with np.errstate(divide="ignore", invalid="ignore"):
            v = body_value(b, x - b["x0"])
        total += np.where(np.isfinite(v), v, 0)
    return total


NAMES = ["x0", "M", "h", "H", "angle"]
LOWEST, HIGHEST = -1e9, 1e9  # a moment's bounds; the model file holds every other value


def slots(bodies):
    return [(k, name) for k, b in enumerate(bodies) for name in NAMES
            if name != "H" or b["model"] == "SHEET"]


def bounds_of(bodies, layout, length, x_min, x_max):
    # The solver's vector: x0, M and the angle as they are, h and the height H - h as
    # logarithms.
    low, high = [], []
    for k, name in layout:
        if name == "x0":
            lo, hi = max(x_min - length, LOWEST), min(x_max + length, HIGHEST)
        elif name == "M":
            lo, hi = LOWEST, HIGHEST
        elif name == "h":
            lo, hi = np.log(1e-4 * length), np.log(10 * length)
        elif name == "H":
            lo, hi = np.log(1e-4 * length), np.log(20 * length)
        else:
            start = bodies[k]["angle"]
            lo, hi = start - 360, start + 360
        low.append(lo)
        high.append(hi)
    return np.array(low), np.array(high)


def bodies_at(bodies, layout, u):
    out = [dict(b) for b in bodies]
    for (k, name), value in zip(layout, u):
        out[k][name] = np.exp(value) if name == "h" else value
    for (k, name), value in zip(layout, u):
        if name == "H":
            out[k]["H"] = out[k]["h"] + np.exp(value)
    return out


def vector_of(bodies, layout, low, high):
    u = []
    for k, name in layout:
        b = bodies[k]
        if name == "h":
            u.append(np.log(max(b["h"], 1e-30)))
        elif name == "H":
            u.append(np.log(max(b["H"] - b["h"], 1e-30)))
        else:
            u.append(b[name])
    return np.clip(np.array(u), low + 1e-9 * (high - low), high - 1e-9 * (high - low))


def as_file_holds(bodies):
    # Every value as a single-precision real, which the model file holds exactly (a row's
    # #V line where its 9-column fields would not).
    out = []
    for b in bodies:
        r = dict(b)
        for name in ("x0", "M", "h", "angle"):
            r[name] = float(np.float32(r[name]))
        if r["H"] is not None:
            r["H"] = float(np.float32(r["H"]))
        out.append(r)
    return out


def write_model(path, bodies, profile, curve):
    def free(value):
        size = abs(value)
        if 1 <= size < 1e7:
            return "%15.6f" % value
        return "%15.6E" % value

    def fixed(value):
        text = "%9.2f" % value
        return text if len(text) == 9 else "*" * 9

    lines = ["%9.2f" % len(bodies)]
    for b in bodies:
        lines.append("%s %-8s %s %s %s" % (fixed(b["x0"]), b["model"], fixed(b["M"]),
                                           fixed(b["h"]), fixed(b["angle"])))
    lines.append(" %11d" % len(profile))
    lines += [" %s %s" % (free(x), free(v)) for x, v in profile]
    lines.append(" %11d" % len(curve))
    lines += [" %s %s" % (free(x), free(v)) for x, v in curve]
    def exact(value):
        return np.format_float_positional(np.float32(value), trim="-") if 1e-4 <= abs(
            value) < 1e16 or value == 0 else np.format_float_scientific(np.float32(value),
                                                                        trim="-")

    def holds(value):
        return float(np.float32(float(fixed(value)))) == value if "*" not in fixed(value) \
            else False

    for k, b in enumerate(bodies):
        if b["model"] == "SHEET" and b["H"] is not None:
            text = free(b["H"]).strip()
            if float(np.float32(float(text))) != b["H"]:
                text = exact(b["H"])
            lines.append("#H %d %s" % (k + 1, text))
    for k, b in enumerate(bodies):
        values = [b[name] for name in ("x0", "M", "h", "angle")]
        if not all(holds(v) for v in values):
            lines.append("#V %d %s" % (k + 1, " ".join(exact(v) for v in values)))
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


def main(model_path, out_path=None):
    bodies, profile, curve = read_model(model_path)
    start, end = profile[0, 0], profile[-1, 0]
    xs, vs = profile[:, 0], profile[:, 1]
    length = xs.max() - xs.min() or 1.0
    layout = slots(bodies)
    low, high = bounds_of(bodies, layout, length, xs.min(), xs.max())
    u0 = vector_of(bodies, layout, low, high)

    def residuals(u):
        return model_at(bodies_at(bodies, layout, u), xs) - vs

    def rms(candidate):
        r = vs - model_at(candidate, xs)
        return np.sqrt(np.mean(r * r))

    result = least_squares(residuals, u0, bounds=(low, high), method="trf")
    refined = as_file_holds(bodies_at(bodies, layout, result.x))
    rms_before, rms_after = rms(bodies), rms(refined)
    if rms_after < rms_before:
        new_curve = recomputed_curve(refined, start, end)
    else:
        refined, new_curve, rms_after = bodies, curve, rms_before

    # Standard errors from the Jacobian at the rounded values, by the parameters themselves
    # (central differences).
    def natural_residuals(values):
        out = [dict(b) for b in refined]
        for (k, name), value in zip(layout, values):
            out[k][name] = value
        return model_at(out, xs) - vs

    at = np.array([refined[k][name] for k, name in layout])
    jac = np.empty((len(xs), len(layout)))
    for column in range(len(layout)):
        step = 1e-6 * max(1.0, abs(at[column]))
        up, down = at.copy(), at.copy()
        up[column] += step
        down[column] -= step
        jac[:, column] = (natural_residuals(up) - natural_residuals(down)) / (2 * step)
    dof = len(xs) - len(layout)
    sigma2 = np.sum(natural_residuals(at) ** 2) / dof
    covariance = sigma2 * np.linalg.pinv(jac.T @ jac)
    sd = np.sqrt(np.diag(covariance))
    correlation = covariance / np.outer(sd, sd)

    print("%s: %d evaluations, N = %d points" % (model_path, result.nfev, len(xs)))
    print("RMS %.4g mV before, %.4g mV after" % (rms_before, rms_after))
    print()
    print("%3s  %-8s  %-9s  %12s  %12s  %s" % ("row", "body", "parameter", "start", "refined",
                                               "standard error"))
    for column, (k, name) in enumerate(layout):
        print("%3d  %-8s  %-9s  %12.7g  %12.7g  ± %.2g" % (
            k + 1, bodies[k]["model"], name, bodies[k][name], refined[k][name], sd[column]))
    for a in range(len(layout)):
        for b in range(a + 1, len(layout)):
            if abs(correlation[a, b]) > 0.95:
                print("warning: row %d %s and row %d %s are strongly correlated (%.3f)" % (
                    layout[a][0] + 1, layout[a][1], layout[b][0] + 1, layout[b][1],
                    correlation[a, b]))
    if out_path:
        write_model(out_path, refined, profile, new_curve)


if __name__ == "__main__":
    main(*sys.argv[1:3])
