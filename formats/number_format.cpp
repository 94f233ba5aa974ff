#include "formats/number_format.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace korvelan {

namespace {

// The number rounded to `decimals` places, with its point (always, also for 0 decimals) or
// without it (only for 0 decimals), unpadded; nothing when it is not finite or too wide
// for any field of ours.
std::optional<std::string> numberText(double value, int decimals, bool withPoint) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 9) return std::nullopt;
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, decimals));
    // Nothing wider than 18 digits fits a field of ours.
    if (scaled >= 1e18) return std::nullopt;
    const auto units = static_cast<std::uint64_t>(scaled);
    std::string digits = std::to_string(units);
    std::string text;
    if (decimals == 0) {
        text = withPoint ? digits + "." : digits;
    } else if (digits.size() <= static_cast<std::size_t>(decimals)) {
        digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
        text = "." + digits;
    } else {
        text = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals)) + "." +
               digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    }
    if (value < 0 && units != 0) text.insert(0, "-");
    return text;
}

std::string stars(int width) {
    return std::string(static_cast<std::size_t>(width > 0 ? width : 0), '*');
}

// The text right-aligned in `width` characters, or nothing when it is wider.
std::optional<std::string> padded(const std::optional<std::string>& text, int width) {
    if (!text || width < 0 || text->size() > static_cast<std::size_t>(width)) return std::nullopt;
    return std::string(static_cast<std::size_t>(width) - text->size(), ' ') + *text;
}

}  // namespace

std::string formatFixed(double value, int width, int decimals) {
    return padded(numberText(value, decimals, true), width).value_or(stars(width));
}

std::string formatReadable(double value, int width, int decimals) {
    for (int d = decimals; d >= 0; --d) {
        if (auto field = padded(numberText(value, d, true), width)) return *field;
    }
    if (decimals < 0) return stars(width);
    return padded(numberText(value, 0, false), width).value_or(stars(width));
}

}  // namespace korvelan
