#include "fitting/file_values.h"

#include <cmath>
#include <limits>
#include <string>

#include "bodies/single_precision.h"
#include "formats/free_format.h"
#include "formats/model_format.h"

namespace korvelan {

namespace {

// Hundredths are formed in doubles: a margin of a millionth of one keeps a value such as
// 0.01 * 100 = 1.0000000000000002 on its hundredth.
constexpr double HundredthMargin = 1.0e-6;

}  // namespace

std::optional<float> singleValue(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const float single = roundToSingle(value);
    if (!std::isfinite(single)) return std::nullopt;
    return single;
}

double columnCeiling(double low) {
    return std::ceil(low * 100.0 - HundredthMargin) / 100.0;
}

double columnFloor(double high) {
    return std::floor(high * 100.0 + HundredthMargin) / 100.0;
}

std::optional<float> lowerDepthLineValue(double value) {
    const std::optional<float> single = singleValue(value);
    if (!single) return std::nullopt;
    const std::string text = formatFreeReal(*single);
    const std::optional<float> read =
        parseNumber(text.substr(text.find_first_not_of(' ')), NumberForm::Real);
    if (!read || !std::isfinite(*read)) return std::nullopt;
    return read;
}

}  // namespace korvelan
