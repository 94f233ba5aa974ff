#pragma once
// What korvelan-fit writes of the shape factor q beside a comparison (inference/
// shape_factor.h): a line or two of text under the comparison's table, and JSON.

#include <string>
#include <string_view>
#include <vector>

#include "inference/shape_factor.h"

namespace korvelan::reporting {

// The JSON name of a simple shape: "sphere", "horizontal_cylinder", "vertical_cylinder".
std::string_view simpleShapeJsonName(SimpleShape shape);

// The fit as a JSON object: {"q": .., "sd": .. (null without one), "K": .., "x0": .., "h": ..,
// "angle": .., "at_bound": ["q", ..], "nearest": "horizontal_cylinder"}, each value rounded
// to single precision (the standard error as found); null when it was not fitted.
std::string shapeFactorJson(const ShapeFactorFit& fit);
// The posterior of q as a JSON object: {"samples": N, "walkers": W, "burn_in": B, "steps": S,
// "acceptance": f, "q": {"median": .., "p2.5": .., "p16": .., "p84": .., "p97.5": ..},
// "tau": .., "converged": true, "at_bound": []}; null when it was not sampled.
std::string shapePosteriorJson(const ShapePosterior& post);

// Why the fit, or q's posterior when `post` is given, was not made, one line each without a
// heading ("cannot fit the shape factor: ...").
std::vector<std::string> shapeFactorWarnings(const ShapeFactorFit& fit,
                                             const ShapePosterior* post = nullptr);

// The lines under the comparison's table:
//     Shape factor q = 0.987 ± 0.014 (nearest: horizontal cylinder)
// with "at its bound" in place of a standard error, "; on a bound: x0, h" for the body's
// other values on theirs, or the reason it was not fitted; and, when `post` is given, q's
// posterior:
//     Shape factor q, posterior of 20000 samples: median 0.988, 68 % in [0.974, 1.002],
//     95 % in [0.960, 1.016]
// (one line) with "; not converged (tau 62.1 steps)" or "; at its bound" where so.
std::string shapeFactorReport(const ShapeFactorFit& fit, const ShapePosterior* post = nullptr);

}  // namespace korvelan::reporting
