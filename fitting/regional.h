#pragma once
// The regional background when it is turned on: the least-squares line through the residuals
// of the points that count, about the middle of the profile's span.

#include <optional>

#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

struct RegionalStart {
    RegionalBackground regional;  // on, its values as a "#R" line holds them
    // The points that count share one x (a profile of one point): the gradient is 0 and held.
    bool gradientHeld = false;
};

// The regional that turning it on gives for the model of `table` (its bodies, the regional
// left out) and `curve`: centreX = (startX + endX) / 2 of the profile's first and last point,
// level and gradient the least-squares line V = level + gradient (x - centreX) through the
// residuals of the points that count. Nothing when no point counts or a value would not be
// finite.
std::optional<RegionalStart> regionalThroughResiduals(const ProfileData& profile,
                                                      const ModelTable& table,
                                                      const ModelCurve& curve);

}  // namespace korvelan
