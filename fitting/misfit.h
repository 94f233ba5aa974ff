#pragma once
// How well the model curve fits the profile: the residuals at the profile's points and their
// RMS, normalised RMS and largest magnitude, in millivolts.
//
// The curve is the one the program holds: samples on the 1-metre grid. A point counts when
// its x lies between the first and the last sample's x; the model's value there is the
// straight-line interpolation between the two samples around it. Residual r = V - model.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

struct Misfit {
    std::int32_t count = 0;  // N: the points that count
    double rms = 0.0;        // sqrt(mean r^2); 0 when N = 0
    // RMS / (vMax - vMin) in per cent, vMax and vMin of all the profile's points; nothing
    // when vMax = vMin or N = 0.
    std::optional<double> nrmsPercent;
    double maxAbs = 0.0;  // max |r|; 0 when N = 0
};

// The curve's value at x by straight-line interpolation between the samples around it;
// nothing when x lies outside the curve (or the curve is empty). The samples are expected on
// an increasing grid, as the program writes them; a curve read from a hand-edited file whose
// x do not increase is searched sample by sample for the first pair around x.
class CurveLookup {
  public:
    explicit CurveLookup(const ModelCurve& curve);
    std::optional<double> valueAt(double x) const;

  private:
    const ModelCurve& curve_;
    std::size_t count_ = 0;
    bool increasing_ = false;
};

// The misfit of the curve against points 1..pointCount of the profile.
Misfit computeMisfit(const ProfileData& profile, const ModelCurve& curve);

}  // namespace korvelan
