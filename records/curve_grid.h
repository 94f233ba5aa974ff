#pragma once
// The grid the model curve is sampled on: 1 m for profiles whose points stand a metre or more
// apart on a line short enough for MaxSamples samples, as the curve has always been; a finer
// grid where the points stand closer (a curve no finer than its points would miss their
// shape), and a coarser one where a 1-metre curve would need more samples than it holds.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// Every grid the curve can have, in metres, finest first; 1 m among them.
inline constexpr std::array<double, 19> CurveGrids{0.001, 0.002, 0.005, 0.01,  0.02,  0.05, 0.1,
                                                   0.2,   0.5,   1.0,   2.0,   5.0,   10.0, 20.0,
                                                   50.0,  100.0, 200.0, 500.0, 1000.0};
inline constexpr std::size_t OneMetreGrid = 9;  // CurveGrids[OneMetreGrid] == 1.0
static_assert(CurveGrids[OneMetreGrid] == 1.0);

// The median of the non-zero |x[i] - x[i-1]| in the order held, the lower middle one of an
// even count; 1 m when no two neighbouring points stand apart.
inline double medianSpacing(std::span<const float> x) {
    std::vector<double> steps;
    steps.reserve(x.size());
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double step = std::fabs(static_cast<double>(x[i]) - static_cast<double>(x[i - 1]));
        if (step > 0.0) steps.push_back(step);  // NaN (which no reader stores) is passed over
    }
    if (steps.empty()) return 1.0;
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>((steps.size() - 1) / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

// The samples a body needs at most on grid s along a line of length L: trunc(L / s) + 2.
inline bool gridHoldsLine(double grid, double length) {
    return std::floor(length / grid) + 2.0 <= static_cast<double>(MaxSamples);
}

// The grid for points whose median spacing is `median` along a line of length `length`: 1 m
// while the median is 1 m or more, otherwise the coarsest finer grid that is at most a
// quarter of the median (the finest, 1 mm, for points closer than 4 mm); then, while a body
// on the line would need more than MaxSamples samples, the next coarser grid, up to 1000 m.
inline double curveGrid(double median, double length) {
    std::size_t k = OneMetreGrid;
    if (median < 1.0) {
        k = 0;
        for (std::size_t j = OneMetreGrid; j-- > 0;) {
            if (CurveGrids[j] <= median / 4.0) {
                k = j;
                break;
            }
        }
    }
    while (k + 1 < CurveGrids.size() && !gridHoldsLine(CurveGrids[k], length)) ++k;
    return CurveGrids[k];
}

// The grid of a profile: from the median spacing of points 1..pointCount and the length of
// the line they span, their largest x less their smallest.
inline double curveGridOf(const ProfileData& profile) {
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int32_t>(profile.pointCount, 0, MaxPoints));
    if (count == 0) return 1.0;
    const std::span<const float> x(profile.x.data(), count);
    const auto [low, high] = std::minmax_element(x.begin(), x.end());
    const double length = static_cast<double>(*high) - static_cast<double>(*low);
    return curveGrid(medianSpacing(x), length);
}

// The grid that samples stand on, when it is one of the program's: the grid nearest their
// mean step, if the step is that grid to a part in a thousand, give or take what the
// rounding of the first and the last x can make of it (a single-precision real, and the 7
// significant digits the model file keeps of each x). Nothing for fewer than two samples or
// any other step.
inline std::optional<double> gridOfSamples(std::span<const float> sampleX) {
    if (sampleX.size() < 2) return std::nullopt;
    const double first = static_cast<double>(sampleX[0]);
    const double last = static_cast<double>(sampleX.back());
    const double steps = static_cast<double>(sampleX.size() - 1);
    const double step = (last - first) / steps;
    if (!(step > 0.0) || !std::isfinite(step)) return std::nullopt;
    const double rounding = (std::fabs(first) + std::fabs(last)) * 1.0e-6 / steps;
    double nearest = CurveGrids[0];
    for (const double grid : CurveGrids) {
        if (std::fabs(std::log(step / grid)) < std::fabs(std::log(step / nearest))) {
            nearest = grid;
        }
    }
    if (std::fabs(step - nearest) <= 1.0e-3 * nearest + rounding) return nearest;
    return std::nullopt;
}

}  // namespace korvelan
