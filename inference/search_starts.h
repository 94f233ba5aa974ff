#pragma once
// Where a search starts, besides the rows it is given: bodies placed at the profile's
// characteristic places (its largest departures from its median, each with its half-width),
// in every order while the table is short; and bodies placed one at a time where what the
// bodies before them leave stands out most (pursuit). A start need not lie within the
// search's box: the search moves it onto it.

#include <cstddef>
#include <vector>

#include "fitting/bounds.h"
#include "fitting/fit_problem.h"
#include "inference/linearized_model.h"

namespace korvelan {

// A characteristic point of a profile: where an anomaly stands out, and its half-width.
struct Place {
    double x, width;
};

// The largest departures of the values pv at px from their median, largest first, each at
// least a half-width from the others, at most `most` of them.
std::vector<Place> characteristicPlaces(const std::vector<double>& px,
                                        const std::vector<double>& pv, const ProfileReach& reach,
                                        std::size_t most);

// A body of the model at a place: its depth the place's half-width, a sheet upright with a
// height of twice that, a quarter turn from the centre of its angles.
FitBody bodyAt(BodyModel model, const Place& place, double angleCentre);

// Bodies at the profile's characteristic places. While the table is short, every way of
// giving the places to the bodies in order; else the places by size and by position along
// the profile, each body taking the next.
std::vector<std::vector<FitBody>> characteristicStarts(const BodySearchProblem& problem);

// Starts that place the bodies one at a time where what is left stands out most, the two
// orders of the models that fit best; none for a longer table.
std::vector<std::vector<FitBody>> pursuitStarts(const BodySearchProblem& problem);

}  // namespace korvelan
