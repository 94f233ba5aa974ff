#pragma once
// A local descent in a search's own values: Levenberg-Marquardt over the values z of the
// linearised model (each body's x0 and ln h, a sheet's ln(H - h) and the x of its lower
// edge), the moments, the angles of spheres and cylinders and the regional solved by linear
// least squares at every trial, as the search solves them (the variable projection of Golub
// and Pereyra). Its few values make a step cheap, and the linear ones, which the data
// correlate strongly with the depths, never slow it down: it reaches the bottom of a basin in
// a few steps where the refinement over every parameter may need dozens.
//
// How to call it:
//
//     LinearizedModel model(problem);
//     const std::vector<SearchBound> box = *model.bounds();
//     const SearchPoint end = descend(model, box, model.encode(bodies), DescentSteps);
//     if (end.energy < start.energy) use(model.modelAt(end.x));
//
// The Jacobian is taken by forward differences of a millionth of each value's range; a trial
// outside the box is moved onto it. It ends after `steps` steps, or when a step no longer
// lowers the energy by more than a part in 1e10.

#include <cstddef>
#include <span>
#include <vector>

#include "inference/differential_evolution.h"
#include "inference/linearized_model.h"

namespace korvelan {

// The steps a descent takes at most from a search's candidate.
inline constexpr int DescentSteps = 40;

// Up to this many bodies a search descends from its candidates and its polish's moves;
// beyond, a step (a solve of every column for each of the values) costs more than the
// refinement's.
inline constexpr std::size_t MostDescentBodies = 4;

// From z (each value within its bound of `box`): the point it reached and its energy, the sum
// of squared residuals; z itself, with an infinite energy, where the linear values are not
// determined there.
SearchPoint descend(LinearizedModel& model, const std::vector<SearchBound>& box,
                    std::span<const double> z, int steps);

}  // namespace korvelan
