#include "fitting/file_values.h"

#include <cmath>
#include <limits>
#include <string>

#include "bodies/single_precision.h"
#include "formats/free_format.h"
#include "formats/model_format.h"
#include "formats/number_format.h"

namespace korvelan {

namespace {

// A body field as Model saving writes it (formatFixed, as bodyLine) and Model input reads it.
constexpr int ColumnWidth = 9, ColumnDecimals = 2;

// Hundredths are formed in doubles: a margin of a millionth of one keeps a value such as
// 0.01 * 100 = 1.0000000000000002 on its hundredth.
constexpr double HundredthMargin = 1.0e-6;

}  // namespace

std::optional<float> columnValue(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const std::string field = formatFixed(value, ColumnWidth, ColumnDecimals);
    if (isAsteriskField(field)) return std::nullopt;
    const std::optional<float> read = parseFixedField(field);
    if (!read || !std::isfinite(*read)) return std::nullopt;
    // The real read back must fit the field too (999999.99 reads as 1000000, which does
    // not); when it does, it writes and reads back as itself.
    if (isAsteriskField(formatFixed(widen(*read), ColumnWidth, ColumnDecimals))) {
        return std::nullopt;
    }
    return read;
}

double columnCeiling(double low) {
    return std::ceil(low * 100.0 - HundredthMargin) / 100.0;
}

double columnFloor(double high) {
    return std::floor(high * 100.0 + HundredthMargin) / 100.0;
}

std::optional<float> lowerDepthLineValue(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const float single = roundToSingle(value);
    if (!std::isfinite(single)) return std::nullopt;
    const std::string text = formatFreeReal(single);
    const std::optional<float> read =
        parseNumber(text.substr(text.find_first_not_of(' ')), NumberForm::Real);
    if (!read || !std::isfinite(*read)) return std::nullopt;
    return read;
}

float nextLowerDepthLineValue(float value, bool up) {
    // The reals one after another from `value` until their seven digits change: a handful of
    // steps, since a seven-digit step is at most some twenty single-precision ones.
    const float towards =
        up ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    float x = value;
    for (int step = 0; step < 64; ++step) {
        x = std::nextafter(x, towards);
        const std::optional<float> held = lowerDepthLineValue(widen(x));
        if (held && *held != value && (*held > value) == up) return *held;
    }
    return value;
}

}  // namespace korvelan
