/*
 * Fits the straight line that the profile's residuals leave over once the bodies' part is taken
 * out. One pass over the counting points finds the means of x and residual, a second the sums
 * about those means, and their ratio is the gradient. The line is then re-expressed about the
 * middle of the whole profile, and each value goes through regionalLineValue, where one missing
 * result drops the whole start.
 */
#include "fitting/regional.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bodies/single_precision.h"
#include "fitting/file_values.h"
#include "fitting/misfit.h"

namespace korvelan {

std::optional<RegionalStart> regionalThroughResiduals(const ProfileData& profile,
                                                      const ModelTable& table,
                                                      const ModelCurve& curve) {
    ModelTable bodies = table;
    // Cleared on the copy, so that a regional already in the caller's table does not enter the
    // residuals being fitted.
    bodies.regional = RegionalBackground{};
    const std::vector<PointFit> fits = fitAtPoints(profile, bodies, curve);
    // The residuals of the points that count, about their mean x.
    double n = 0.0, sumX = 0.0, sumR = 0.0;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        if (!fits[i].counts()) continue;
        n += 1.0;
        sumX += widen(profile.x[i]);
        sumR += fits[i].residual;
    }
    if (n == 0.0) return std::nullopt;
    const double meanX = sumX / n, meanR = sumR / n;
    double sxx = 0.0, sxr = 0.0;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        if (!fits[i].counts()) continue;
        const double dx = widen(profile.x[i]) - meanX;
        sxx += dx * dx;
        sxr += dx * (fits[i].residual - meanR);
    }

    // The clamp keeps the index inside the arrays even for a count of 0 or one above MaxPoints.
    const auto last = static_cast<std::size_t>(std::clamp(profile.pointCount, 1, MaxPoints) - 1);
    const std::optional<float> centre =
        regionalLineValue((widen(profile.x[0]) + widen(profile.x[last])) / 2.0);
    if (!centre) return std::nullopt;
    RegionalStart start;
    // Written as a negation so that a NaN sum also holds the gradient at 0 instead of dividing by
    // it.
    start.gradientHeld = !(sxx > 0.0);
    const double gradient = start.gradientHeld ? 0.0 : sxr / sxx;
    // The line at the mean x is the mean residual.
    const std::optional<float> level =
        regionalLineValue(meanR - gradient * (meanX - widen(*centre)));
    // The level above uses the centre as stored, not the exact midpoint, so level and centre
    // describe the same line. Residuals 1 and 3 at x = 0 and 10 in a span of 0 to 20 give gradient
    // 10 / 50 = 0.2 and level 2 - 0.2 (5 - 10) = 3 at centre 10.
    const std::optional<float> held = regionalLineValue(gradient);
    if (!level || !held) return std::nullopt;
    start.regional = RegionalBackground{true, *centre, *level, *held};
    return start;
}

}  // namespace korvelan
