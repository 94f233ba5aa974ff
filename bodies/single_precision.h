#pragma once
// Storing results formed in double precision as single-precision reals, without relying on
// a conversion of an out-of-range value (which the language leaves undefined).

#include <limits>

namespace korvelan {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the interpretation relies on IEEE single and double precision");

// A single-precision real as the double in which the formulas and the arrow's steps are
// formed (exact: every float is a double).
inline double widen(float value) {
    return static_cast<double>(value);
}

// Rounds to single precision; beyond the single range the result is the infinity of the
// value's sign, as IEEE arithmetic gives it. Used for values that only the formulas see.
inline float roundToSingle(double value) {
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Rounds to single precision, holding values beyond the single range at the largest finite
// real of their sign. Used for positions the user sees and saves.
inline float saturateToSingle(double value) {
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    if (value > largest) return std::numeric_limits<float>::max();
    if (value < -largest) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

}  // namespace korvelan
