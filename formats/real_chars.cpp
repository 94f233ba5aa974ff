#include "formats/real_chars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace korvelan {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define KORVELAN_FLOAT_CHARCONV 1
#endif

namespace portable {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

float toReal(const char* text, float) {
    return std::strtof(text, nullptr);
}

double toReal(const char* text, double) {
    return std::strtod(text, nullptr);
}

template <class Real>
std::from_chars_result read(const char* first, const char* last, Real& value) {
    // The longest prefix of the decimal form, as from_chars takes it: an exponent without
    // digits is not part of the number.
    const char* p = first;
    if (p != last && *p == '-') ++p;
    std::size_t digits = 0;
    bool nonzero = false;
    for (; p != last && isDigit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && isDigit(*p); ++p, ++digits) nonzero = nonzero || *p != '0';
    }
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && isDigit(*q)) ++q;
        if (q != exponent) p = q;
    }
    // The C functions read a text ended by a zero byte, which the range has not.
    const auto length = static_cast<std::size_t>(p - first);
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

std::to_chars_result writeScientific(char* first, char* last, double value, int precision) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer || n > last - first)
        return {last, std::errc::value_too_large};
    std::memcpy(first, buffer, static_cast<std::size_t>(n));
    return {first + n, std::errc{}};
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

std::to_chars_result writeScientific(char* first, char* last, double value, int precision) {
#ifdef KORVELAN_FLOAT_CHARCONV
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#else
    return portable::writeScientific(first, last, value, precision);
#endif
}

}  // namespace korvelan
