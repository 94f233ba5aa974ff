#pragma once
// Where a search starts, besides the rows it is given: bodies placed at the profile's
// characteristic places (its largest departures from its median, or from the straight line
// through it when a regional is fitted, each with its half-width), in every order while the
// table is short, and two bodies at one place for anomalies that overlap; and bodies placed
// one at a time where what the bodies before them leave stands out most (pursuit), the first
// also scanned across the whole profile. A start need not lie within the search's box: the
// search moves it onto it. The polish's moves place bodies with the same grid and scan.

#include <cstddef>
#include <optional>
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

// Body b of `bodies` placed about `place` (its origin and depth tried on a small grid about
// the place, the other bodies as they are), the linear values of all solved: the best of the
// grid, or nothing when none is determined.
std::optional<SearchedModel> placeBody(const BodySearchProblem& problem,
                                       std::vector<FitBody> bodies, std::size_t b,
                                       const Place& place);

// Body b of `bodies` tried across the whole profile (its origin at places from the first
// point to the last, its depth from a few spacings to half the profile's length, the other
// bodies as they are), then about the best of those on placeBody's grid: the best found, or
// nothing when none is determined.
std::optional<SearchedModel> scanBody(const BodySearchProblem& problem, std::vector<FitBody> bodies,
                                      std::size_t b);

// The values the characteristic places are found in: the profile's, less the straight line
// through them when a regional is fitted (a gradient would otherwise put the largest
// departures at the profile's ends).
std::vector<double> departures(const BodySearchProblem& problem);

// Bodies at the profile's characteristic places. While the table is short, every way of
// giving the places to the bodies in order; else the places by size and by position along
// the profile, each body taking the next.
std::vector<std::vector<FitBody>> characteristicStarts(const BodySearchProblem& problem);

// Starts that place the bodies one at a time where what is left stands out most, the two
// orders of the models that fit best; none for a longer table.
std::vector<std::vector<FitBody>> pursuitStarts(const BodySearchProblem& problem);

}  // namespace korvelan
