/*
 * Each public function passes its arguments on unchanged, either to std::from_chars or
 * std::to_chars or to its namesake in portable; one macro, set at compile time, chooses for all of
 * them. In portable, reading first finds by hand where the number ends, then gives a
 * zero-terminated copy of just that part to strtof or strtod. Writing formats into a local buffer
 * and copies the text to the caller's range only when all of it fits, without a terminating zero.
 * No state is kept between calls.
 */
#include "formats/real_chars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace korvelan {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// The test has to stay below the includes: __cpp_lib_to_chars comes from the library's headers,
// and above them it would be undefined and choose the portable forms.
#define KORVELAN_FLOAT_CHARCONV 1
#endif

namespace portable {

namespace {

// Unlike std::isdigit, this does not depend on the locale and accepts negative char values.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The unnamed second parameter only selects the overload for the template below. A float is read
// by strtof directly, because reading a double and narrowing it would round twice.
float toReal(const char* text, float) {
    return std::strtof(text, nullptr);
}

double toReal(const char* text, double) {
    return std::strtod(text, nullptr);
}

// `value` is assigned only on success, so each error leaves it as it was.
template <class Real>
std::from_chars_result read(const char* first, const char* last, Real& value) {
    // The longest prefix of the decimal form, as from_chars takes it: an exponent without
    // digits is not part of the number.
    const char* p = first;
    // Only a minus is skipped: "+5" stops here with no digits and is refused.
    if (p != last && *p == '-') ++p;
    std::size_t digits = 0;
    // Set by any mantissa digit other than 0, so that "0.000" can later be told from "1e-999",
    // which also converts to 0.
    bool nonzero = false;
    for (; p != last && isDigit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && isDigit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
    }
    // "-", "." and an empty range end here, with the pointer back at the start.
    if (digits == 0) return {first, std::errc::invalid_argument};
    // `p` moves past the exponent only when it has a digit: "2e+" reads as 2 and leaves the
    // pointer at the "e".
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && isDigit(*q)) ++q;
        if (q != exponent) p = q;
    }
    // The C functions read a text ended by a zero byte, which the range has not.
    const auto length = static_cast<std::size_t>(p - first);
    // Up to 63 characters need no allocation. `large` is declared out here because `text` may
    // point into it until the conversion is done.
    char small[64];
    std::string large;
    const char* text = small;
    if (length < sizeof small) {
        std::memcpy(small, first, length);
        small[length] = '\0';
    } else {
        large.assign(first, length);
        text = large.c_str();
    }
    const Real r = toReal(text, Real{});
    // Too large a number converts to infinity and too small a one to 0; the pointer still goes
    // past the number, so a caller can skip it.
    if (std::isinf(r) || (r == 0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = r;
    return {p, std::errc{}};
}

}  // namespace

std::from_chars_result readReal(const char* first, const char* last, float& value) {
    return read(first, last, value);
}

std::from_chars_result readReal(const char* first, const char* last, double& value) {
    return read(first, last, value);
}

namespace {

// printf's conversion %.*f, %.*e or %.*g (any other `conversion`) of `value`.
int print(char* buffer, std::size_t size, char conversion, int precision, double value) {
    switch (conversion) {
        case 'f':
            return std::snprintf(buffer, size, "%.*f", precision, value);
        case 'e':
            return std::snprintf(buffer, size, "%.*e", precision, value);
        default:
            return std::snprintf(buffer, size, "%.*g", precision, value);
    }
}

// The text of printf's `conversion` of `value`, into [first, last).
std::to_chars_result printed(char* first, char* last, char conversion, int precision,
                             double value) {
    // The largest double has 309 digits before the point in fixed form, which leaves room for
    // about 200 decimals.
    char buffer[512];
    const int n = print(buffer, sizeof buffer, conversion, precision, value);
    // snprintf returns the length the whole text needs, so a count of at least the buffer's size
    // means it was cut.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer || n > last - first)
        return {last, std::errc::value_too_large};
    std::memcpy(first, buffer, static_cast<std::size_t>(n));
    return {first + n, std::errc{}};
}

bool readsBackAs(const char* text, float value) {
    return std::strtof(text, nullptr) == value;
}

bool readsBackAs(const char* text, double value) {
    return std::strtod(text, nullptr) == value;
}

// The shortest form: the fewest significant digits that read back as `value` (the nearest
// such number, as printf rounds it), written fixed or scientific, whichever is shorter.
template <class Real>
std::to_chars_result shortest(char* first, char* last, Real value) {
    const auto wide = static_cast<double>(value);
    // Infinity and NaN have no exponent to find below, and NaN never compares equal to itself.
    if (!std::isfinite(value)) return printed(first, last, 'g', 0, wide);
    // 9 digits for float and 17 for double, enough for every value to read back; the loop
    // therefore need not test that last length.
    constexpr int MaxDigits = std::numeric_limits<Real>::max_digits10;
    char scientific[64];
    int digits = 1;
    for (; digits < MaxDigits; ++digits) {
        print(scientific, sizeof scientific, 'e', digits - 1, wide);
        if (readsBackAs(scientific, value)) break;
    }
    // After a break this prints the same text again; when the loop ran out, it prints the full
    // MaxDigits for the first time.
    print(scientific, sizeof scientific, 'e', digits - 1, wide);
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    // Fixed: an integer is written whole (its nearest integer, which reads back too), else
    // as many decimals as the digits after the point need.
    char fixed[512];
    // For 12.5, "1.25e+01" has 3 digits and exponent 1, which gives 1 decimal: "12.5". For 1e10
    // the difference is negative and becomes 0 decimals.
    const int decimals = std::max(0, digits - 1 - exponent);
    print(fixed, sizeof fixed, 'f', decimals, wide);
    // 10000 and 1e+04 are equally long, so the fixed form is taken; 100000 loses to 1e+05.
    const char* text = std::strlen(fixed) <= std::strlen(scientific) ? fixed : scientific;
    const std::size_t n = std::strlen(text);
    if (static_cast<std::ptrdiff_t>(n) > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc{}};
}

}  // namespace

std::to_chars_result writeScientific(char* first, char* last, double value, int precision) {
    return printed(first, last, 'e', precision, value);
}

std::to_chars_result writeReal(char* first, char* last, double value, std::chars_format format,
                               int precision) {
    switch (format) {
        case std::chars_format::fixed:
            return printed(first, last, 'f', precision, value);
        case std::chars_format::scientific:
            return printed(first, last, 'e', precision, value);
        default:
            return printed(first, last, 'g', precision, value);
    }
}

std::to_chars_result writeShortest(char* first, char* last, float value) {
    return shortest(first, last, value);
}

std::to_chars_result writeShortest(char* first, char* last, double value) {
    return shortest(first, last, value);
}

}  // namespace portable

std::from_chars_result readReal(const char* first, const char* last, float& value) {
#ifdef KORVELAN_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    return portable::readReal(first, last, value);
#endif
}

std::from_chars_result readReal(const char* first, const char* last, double& value) {
#ifdef KORVELAN_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    return portable::readReal(first, last, value);
#endif
}

// The precision counts digits after the point: 12.5 with precision 6 gives 1.250000e+01.
std::to_chars_result writeScientific(char* first, char* last, double value, int precision) {
#ifdef KORVELAN_FLOAT_CHARCONV
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#else
    return portable::writeScientific(first, last, value, precision);
#endif
}

std::to_chars_result writeReal(char* first, char* last, double value, std::chars_format format,
                               int precision) {
#ifdef KORVELAN_FLOAT_CHARCONV
    return std::to_chars(first, last, value, format, precision);
#else
    return portable::writeReal(first, last, value, format, precision);
#endif
}

// A float needs its own overload: widened to double, 0.1f would be written as 0.10000000149011612.
std::to_chars_result writeShortest(char* first, char* last, float value) {
#ifdef KORVELAN_FLOAT_CHARCONV
    return std::to_chars(first, last, value);
#else
    return portable::writeShortest(first, last, value);
#endif
}

std::to_chars_result writeShortest(char* first, char* last, double value) {
#ifdef KORVELAN_FLOAT_CHARCONV
    return std::to_chars(first, last, value);
#else
    return portable::writeShortest(first, last, value);
#endif
}

}  // namespace korvelan
