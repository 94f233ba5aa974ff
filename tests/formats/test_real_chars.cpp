// The C library forms of readReal and writeScientific, which the browser build uses, give
// what the C++ library's from_chars and to_chars give, which the native builds use.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "formats/real_chars.h"

namespace korvelan {
namespace {

template <class Real>
void expectSameRead(std::string_view text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    Real expected = -7, actual = -7;
    const auto e = std::from_chars(first, last, expected);
    const auto a = portable::readReal(first, last, actual);
    EXPECT_EQ(a.ptr - first, e.ptr - first) << "'" << text << "'";
    EXPECT_EQ(a.ec, e.ec) << "'" << text << "'";
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(actual)),
              std::bit_cast<std::uint64_t>(static_cast<double>(expected)))
        << "'" << text << "'";
}

TEST(RealChars, ReadsTheDecimalFormsAsFromChars) {
    const char* const texts[] = {
        "0",
        "-0",
        "12",
        "-3.5",
        ".5",
        "5.",
        "-.25",
        "00012.50",
        "1.2E3",
        "1e+2",
        "7e-3",
        "1e",
        "1e+",
        "2E-",
        "3.e5",
        "1.5x",
        "1,5",
        "0x10",
        "--1",
        "-",
        ".",
        "",
        "+1",
        " 1",
        "e5",
        "-e5",
        "3.4028235e38",
        "3.4028236e38",
        "1e39",
        "-1e39",
        "1e-38",
        "1e-40",
        "1e-45",
        "7e-46",
        "-1e-50",
        "0e-50",
        "0.0000000000000000000000000000000000000000001",
        "1e308",
        "1e309",
        "2.4703282292062328e-324",
        "1e-400",
        "1e400",
        "123456789012345678901234567890",
        "0.1000000000000000055511151231257827021181583404541015625",
        "16777217",
        "9007199254740993",
        "1.00000005960464477539062500000000001",
    };
    for (const char* text : texts) {
        expectSameRead<float>(text);
        expectSameRead<double>(text);
    }
}

TEST(RealChars, WritesAndReadsEveryKindOfRealAsCharconv) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(f)) continue;
        const double value = static_cast<double>(f);
        char expected[64], actual[64];
        const int precision = i % 10;
        const auto e = std::to_chars(expected, expected + sizeof expected, value,
                                     std::chars_format::scientific, precision);
        const auto a = portable::writeScientific(actual, actual + sizeof actual, value, precision);
        ASSERT_EQ(a.ec, e.ec);
        const std::string text(expected, e.ptr);
        ASSERT_EQ(std::string(actual, a.ptr), text);
        expectSameRead<float>(text);
        // The shortest text that reads back as the same real, at every length of mantissa.
        char shortest[64];
        const auto s = std::to_chars(shortest, shortest + sizeof shortest, f);
        expectSameRead<float>(std::string_view(shortest, s.ptr));
        expectSameRead<double>(std::string_view(shortest, s.ptr));
    }
    char tiny[4];
    EXPECT_EQ(portable::writeScientific(tiny, tiny + sizeof tiny, 12.5, 6).ec,
              std::errc::value_too_large);
}

}  // namespace
}  // namespace korvelan
