/*
 * Scores residuals so that those far off weigh by their distance rather than its square.
 * robustScale takes a scale from the residuals themselves; the sum, the root residual and the
 * variance factor divide each residual by the scale they are given and multiply it back in at the
 * end. Nothing is kept between calls.
 */
#include "fitting/robust_loss.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvelan {

double HuberLoss::rho(double u) {
    const double a = std::fabs(u);
    return a <= HuberThreshold ? 0.5 * u * u
                               : HuberThreshold * a - 0.5 * HuberThreshold * HuberThreshold;
}

double HuberLoss::psi(double u) {
    return std::clamp(u, -HuberThreshold, HuberThreshold);
}

double HuberLoss::psiSlope(double u) {
    return std::fabs(u) <= HuberThreshold ? 1.0 : 0.0;
}

namespace {

// The median of `values`, which it reorders.
double medianOf(std::vector<double>& values) {
    // Needs at least one value, which robustScale ensures by returning early on an empty span.
    const std::size_t n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    const double upper = *middle;
    if (n % 2 == 1) return upper;
    // nth_element leaves nothing larger before the middle, so the largest there is the lower
    // middle value: 4, 1, 3, 2 gives 2 and 3, median 2.5.
    const double lower = *std::max_element(values.begin(), middle);
    return 0.5 * (lower + upper);
}

}  // namespace

double robustScale(std::span<const double> residuals, double magnitude) {
    const double floor =
        static_cast<double>(std::numeric_limits<float>::epsilon()) * std::fabs(magnitude);
    if (residuals.empty()) return floor;
    std::vector<double> values(residuals.begin(), residuals.end());
    const double centre = medianOf(values);
    for (double& v : values) v = std::fabs(v - centre);
    const double s = MadToSigma * medianOf(values);
    return std::isfinite(s) ? std::max(s, floor) : s;
}

double huberSum(std::span<const double> residuals, double scale) {
    double sum = 0.0;
    for (const double r : residuals) sum += HuberLoss::rho(r / scale);
    return sum * scale * scale;
}

double huberRootResidual(double r, double scale, double& slope) {
    const double u = r / scale;
    const double a = std::fabs(u);
    // The negation sends a NaN quotient, as from r = 0 at scale 0, through this branch too.
    if (!(a > HuberThreshold)) {
        slope = 1.0;
        return r;
    }
    // For r = 3 at scale 1 the root is sqrt(8.07 - 1.809) = 2.502 and the slope 1.345 / 2.502 =
    // 0.538.
    const double root = std::sqrt(2.0 * HuberThreshold * a - HuberThreshold * HuberThreshold);
    slope = HuberThreshold / root;
    return std::copysign(scale * root, r);
}

double huberVarianceFactor(std::span<const double> residuals, double scale, std::size_t free) {
    const auto n = static_cast<double>(residuals.size());
    const auto p = static_cast<double>(free);
    if (!(n > p) || !(scale > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    double psiSquares = 0.0, inside = 0.0;
    for (const double r : residuals) {
        const double u = r / scale;
        psiSquares += HuberLoss::psi(u) * HuberLoss::psi(u);
        inside += HuberLoss::psiSlope(u);
    }
    const double mean = inside / n;
    if (!(mean > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    // psi' is 0 or 1: its variance is mean (1 - mean).
    const double k = 1.0 + p / n * (mean * (1.0 - mean)) / (mean * mean);
    // With 10 residuals, 8 of them inside, and 2 free parameters, mean is 0.8 and k is 1 + 0.2 *
    // 0.16 / 0.64 = 1.05.
    return k * k * psiSquares / (n - p) / (mean * mean) * scale * scale;
}

}  // namespace korvelan
