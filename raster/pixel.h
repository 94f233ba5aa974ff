#pragma once
// Turning reals into pixel coordinates and indices without undefined behaviour.

#include <cmath>
#include <cstdint>

namespace korvelan {

// Truncation toward zero of a real that should be a pixel coordinate. Values too large for
// any pixel (and infinities) come out as coordinates a thousand million pixels off the
// screen, where drawing clips them; NaN comes out as such a coordinate to the left/top.
inline int toPixel(double value) {
    constexpr double limit = 1.0e9;
    if (std::isnan(value)) return -1'000'000'000;
    if (value >= limit) return 1'000'000'000;
    if (value <= -limit) return -1'000'000'000;
    return static_cast<int>(value);
}

// Truncation toward zero into a 32-bit integer, saturating at the integer's range; NaN
// gives 0. For counts and indices derived from reals (callers still range-check them).
inline std::int32_t truncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

}  // namespace korvelan
