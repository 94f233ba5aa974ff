#pragma once
// The values a model file holds. A row's "#V" line, and the "#H" and "#R" lines, hold every
// finite single-precision real exactly (formats/model_format.h), so a refinement's or a
// search's result is held as the nearest single-precision real and nothing more. What is
// typed or started by hand keeps the forms it always had: a body field's 2 decimals, and the
// 7 significant digits of the free-format lines, as the regional's start is written.

#include <optional>

namespace korvelan {

// The single-precision real nearest to `value`; nothing when it is not finite or lies beyond
// the single-precision range.
std::optional<float> singleValue(double value);

// The 2-decimal values at or above `low`, and at or below `high` (in hundredths, with a
// margin for the double's rounding of them).
double columnCeiling(double low);
double columnFloor(double high);

// `value` as a free-format line of 7 significant digits writes it and Model input reads it
// back; nothing when it is not finite. The regional's start (the B key, korvelan-fit
// --regional) is held so, and then writes as it always did.
std::optional<float> lowerDepthLineValue(double value);
inline std::optional<float> regionalLineValue(double value) {
    return lowerDepthLineValue(value);
}

}  // namespace korvelan
