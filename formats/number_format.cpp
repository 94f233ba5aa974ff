#include "formats/number_format.h"

#include <cmath>
#include <cstdint>

namespace korvelan {

std::string formatFixed(double value, int width, int decimals) {
    const std::string stars(static_cast<std::size_t>(width > 0 ? width : 0), '*');
    if (!std::isfinite(value) || decimals < 0 || decimals > 9) return stars;
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, decimals));
    // Nothing wider than 18 digits fits a field of ours; beyond that only asterisks.
    if (scaled >= 1e18) return stars;
    const auto units = static_cast<std::uint64_t>(scaled);
    std::string digits = std::to_string(units);
    std::string text;
    if (decimals == 0) {
        text = digits + ".";
    } else {
        if (digits.size() <= static_cast<std::size_t>(decimals)) {
            digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
            text = "." + digits;
        } else {
            text = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals)) + "." +
                   digits.substr(digits.size() - static_cast<std::size_t>(decimals));
        }
    }
    if (value < 0 && units != 0) text.insert(0, "-");
    if (text.size() > static_cast<std::size_t>(width)) return stars;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace korvelan
