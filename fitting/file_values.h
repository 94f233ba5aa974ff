#pragma once
// The values a model file holds: a body's x0, M, h and angle in 9-column fields with 2
// decimals, a sheet's H on its "#H" line as a free-format real of 7 significant digits. A
// value rounded here is the one Model input reads back from what Model saving writes, and
// it writes and reads back as itself again.

#include <optional>

namespace korvelan {

// The widest values a body field holds: above -100000 and below 1000000 once rounded to 2
// decimals. The upper one is the largest 2-decimal value whose single-precision real still
// writes within the 9 columns (999999.99 would be read as 1000000, which does not).
inline constexpr double LowestColumnValue = -99999.99;
inline constexpr double HighestColumnValue = 999999.9;

// `value` as its 9-column field writes it and Model input reads it back; nothing when it
// does not fit the field (it would be written as asterisks) or is not finite.
std::optional<float> columnValue(double value);
// The 2-decimal values at or above `low`, and at or below `high` (in hundredths, with a
// margin for the double's rounding of them).
double columnCeiling(double low);
double columnFloor(double high);

// `value` as a "#H" line writes it and Model input reads it back; nothing when it is not
// finite.
std::optional<float> lowerDepthLineValue(double value);
// `value` as a "#R" line writes the regional's centre, level and gradient: the same free
// format as the "#H" lines.
inline std::optional<float> regionalLineValue(double value) {
    return lowerDepthLineValue(value);
}
// The next value a "#H" line can hold above (up) or below `value`, itself such a value.
float nextLowerDepthLineValue(float value, bool up);

}  // namespace korvelan
