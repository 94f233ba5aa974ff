// The C library forms of readReal, writeScientific, writeReal and writeShortest, which the
// browser build uses, give what the C++ library's from_chars and to_chars give, which the
// native builds use.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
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
    // from_chars leaves its output alone when it fails, so both start from the same value: a
    // reader that stored zero or infinity for a text out of range would no longer match the -7.
    Real expected = -7, actual = -7;
    const auto e = std::from_chars(first, last, expected);
    const auto a = portable::readReal(first, last, actual);
    // Where reading stops counts as much as the value: "1e" is read as 1 and ends before the e, at
    // offset 1.
    EXPECT_EQ(a.ptr - first, e.ptr - first) << "'" << text << "'";
    EXPECT_EQ(a.ec, e.ec) << "'" << text << "'";
    // Comparing bits keeps -0 apart from 0, which == would not. Widening a float to double is
    // exact, so one comparison serves both types.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(actual)),
              std::bit_cast<std::uint64_t>(static_cast<double>(expected)))
        << "'" << text << "'";
}

TEST(RealChars, ReadsTheDecimalFormsAsFromChars) {
    // from_chars takes neither a leading plus nor a leading space, though strtod takes both.
    // 16777217 is 2^24 + 1, halfway between two floats, and 9007199254740993 is the same for
    // doubles. The last text lies just above the midpoint of 1 and the next float: rounded to a
    // double first it would lose its tail and then fall to 1.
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
        // Random bits rather than random values spread the cases over the whole range of
        // exponents, subnormals included; the infinities and NaNs among them are skipped.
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
    // 12.5 with six decimals is "1.250000e+01", twelve characters, so four must give the error.
    char tiny[4];
    EXPECT_EQ(portable::writeScientific(tiny, tiny + sizeof tiny, 12.5, 6).ec,
              std::errc::value_too_large);
}

// portable::writeShortest of `value` and portable::writeReal in every format give what
// to_chars gives.
template <class Real>
void expectSameWritten(Real value) {
    // The longest text is the fixed form of the largest double: 309 digits, a sign, a point and 17
    // decimals, 328 characters in all.
    char expected[512], actual[512];
    const auto e = std::to_chars(expected, expected + sizeof expected, value);
    const auto a = portable::writeShortest(actual, actual + sizeof actual, value);
    ASSERT_EQ(a.ec, e.ec);
    ASSERT_EQ(std::string(actual, a.ptr), std::string(expected, e.ptr)) << "shortest";
    // The shortest text depends on the type, so it is made from the Real itself. With a given
    // precision the digits come from the exact value, which widening keeps.
    const auto wide = static_cast<double>(value);
    for (const auto format : {std::chars_format::fixed, std::chars_format::scientific,
                              std::chars_format::general}) {
        for (const int precision : {0, 1, 3, 7, 17}) {
            const auto ef = std::to_chars(expected, expected + sizeof expected, wide, format,
                                          precision);
            const auto af = portable::writeReal(actual, actual + sizeof actual, wide, format,
                                                precision);
            ASSERT_EQ(af.ec, ef.ec);
            ASSERT_EQ(std::string(actual, af.ptr), std::string(expected, ef.ptr))
                << "format " << static_cast<int>(format) << ", precision " << precision;
        }
    }
}

TEST(RealChars, WritesTheShortestAndEveryFormatAsToChars) {
    // Ties of the fixed and scientific lengths, integers written whole (123456792 for the
    // float nearest 123456789), the ends of each range, a carry into a new digit.
    for (const double value :
         {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3, 20000.0, 100000.0, 1e-5, 0.001, 1e15, 1e16,
          1e21, 1e22, 1e23, 123456789012345680000.0, 9.999999999999999e22, 5e-324,
          2.2250738585072014e-308, 1.7976931348623157e308, 0.30000000000000004,
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // The assertions in expectSameWritten don't print the value, so the trace adds it to a
        // failure.
        SCOPED_TRACE(value);
        expectSameWritten(value);
    }
    for (const float value : {0.0f, 123456789.0f, 16777216.0f, 1e-5f, 3.4028235e38f, 1e-45f,
                              1.17549435e-38f, 20000.0f, 40.110138f, 0.1f}) {
        SCOPED_TRACE(value);
        expectSameWritten(value);
    }
    // The seed is fixed, so a failure comes back at the same round on the next run.
    std::mt19937_64 random(20251221);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        const double d = std::bit_cast<double>(bits);
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(d)) expectSameWritten(d);
        if (std::isfinite(f)) expectSameWritten(f);
        // Reals of everyday size, where fixed and scientific compete.
        const double everyday = std::ldexp(static_cast<double>(bits >> 11) * 0x1p-53,
                                           static_cast<int>(bits % 140) - 70);
        expectSameWritten(everyday);
        expectSameWritten(static_cast<float>(everyday));
        // A failed ASSERT leaves only expectSameWritten, not this loop, which would otherwise go
        // on and could report thousands of failures.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace korvelan
