#include "reporting/ticks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "formats/real_chars.h"

namespace korvelan::reporting {

namespace {

constexpr std::string_view Minus = "\u2212";

// Multiples of a step are found with this much slack, so that a tick that lies on the end
// of the range by arithmetic but a rounding error outside it is kept.
constexpr double StepSlack = 1e-9;

double ticksBetween(double lo, double hi, double step) {
    return std::floor(hi / step + StepSlack) - std::ceil(lo / step - StepSlack) + 1.0;
}

std::string withTrueMinus(std::string text) {
    if (!text.empty() && text.front() == '-') text.replace(0, 1, Minus);
    return text;
}

std::string toChars(double value, std::chars_format format, int precision) {
    std::array<char, 64> buffer{};
    const auto result =
        writeReal(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

Ticks chooseTicks(double lo, double hi, int maxTicks) {
    maxTicks = std::max(maxTicks, 3);
    Ticks t;
    const double range = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(range > 0.0) || !std::isfinite(range)) {
        return t;
    }
    // Start at a power of ten no larger than an even share of the range, then climb through
    // 1, 2, 5, 10, 20, ... until the ticks are few enough. A few steps always do it.
    int exponent = static_cast<int>(std::floor(std::log10(range / maxTicks)));
    int mantissa = 1;
    for (int guard = 0; guard < 64; ++guard) {
        const double step = mantissa * std::pow(10.0, exponent);
        if (ticksBetween(lo, hi, step) <= maxTicks) break;
        if (mantissa == 1) {
            mantissa = 2;
        } else if (mantissa == 2) {
            mantissa = 5;
        } else {
            mantissa = 1;
            ++exponent;
        }
    }
    t.exponent = exponent;
    t.step = mantissa * std::pow(10.0, exponent);
    // Counted, not stepped through: where the multiples are too large to tell k from k + 1
    // a loop over k would never end.
    const double first = std::ceil(lo / t.step - StepSlack);
    const double count = std::floor(hi / t.step + StepSlack) - first + 1.0;
    if (!(count >= 1.0 && count <= maxTicks)) return Ticks{};
    for (int k = 0; k < static_cast<int>(count); ++k) t.values.push_back((first + k) * t.step);

    const double largest = std::max(std::fabs(lo), std::fabs(hi));
    t.decimals = std::max(0, -exponent);
    t.scientific = largest >= 1e7 || t.decimals > 6;
    if (t.scientific) {
        const int lead = static_cast<int>(std::floor(std::log10(largest)));
        t.significant = std::clamp(lead - exponent + 1, 1, 10);
    }
    return t;
}

std::string tickLabel(double value, const Ticks& ticks) {
    if (!std::isfinite(value)) return "\u2013";
    if (std::fabs(value) < ticks.step * 1e-6) return "0";
    if (ticks.scientific) {
        return withTrueMinus(toChars(value, std::chars_format::scientific, ticks.significant - 1));
    }
    return withTrueMinus(toChars(value, std::chars_format::fixed, ticks.decimals));
}

std::string formatSignificant(double value, int significant) {
    if (!std::isfinite(value)) return "\u2013";
    if (value == 0.0) return "0";
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-4 || magnitude >= 1e9) {
        return withTrueMinus(
            toChars(value, std::chars_format::scientific, std::max(significant - 1, 0)));
    }
    const int lead = static_cast<int>(std::floor(std::log10(magnitude)));
    const int decimals = std::max(0, significant - 1 - lead);
    std::string text = toChars(value, std::chars_format::fixed, decimals);
    // Rounding may carry into a new digit (9.9996 to 10.000); one decimal fewer then keeps
    // the count of significant digits.
    double rounded = 0.0;
    readReal(text.data(), text.data() + text.size(), rounded);
    if (decimals > 0 && std::fabs(rounded) >= std::pow(10.0, lead + 1)) {
        text = toChars(value, std::chars_format::fixed, decimals - 1);
    }
    return withTrueMinus(text);
}

}  // namespace korvelan::reporting
