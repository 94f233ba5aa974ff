/*
 * Checks two ways of printing a real into a field of a set width: formatFixed, which keeps the
 * decimals asked for or fills the field with asterisks, and formatReadable, which gives up
 * decimals first. One table drives both: formatFixed is compared with its literal texts, then
 * serves as the expected value for formatReadable wherever it gave no asterisk. Numbers that need
 * the shortening have a second table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formats/number_format.h"

namespace korvelan {
namespace {

struct FixedCase {
    double value;
    int width, decimals;
    const char* text;
};

// The point takes a column even with no decimals, and so does a minus sign: 6.0 holds -9999.4 as
// "-9999.", while -10000 would need seven columns. Halves round away from zero (2.5 gives "3."), a
// zero before the decimals is dropped, and a value that rounds to zero loses its sign.
const FixedCase FixedCases[] = {
    {123.4, 6, 0, "  123."},        {-3.6, 6, 0, "   -4."},         {0.4, 6, 0, "    0."},
    {-0.4, 6, 0, "    0."},         {2.5, 6, 0, "    3."},          {-2.5, 6, 0, "   -3."},
    {99999.4, 6, 0, "99999."},      {100000.0, 6, 0, "******"},     {-9999.4, 6, 0, "-9999."},
    {-10000.0, 6, 0, "******"},     {120.0, 9, 2, "   120.00"},     {0.5, 9, 2, "      .50"},
    {-0.25, 9, 2, "     -.25"},     {0.0, 9, 2, "      .00"},       {-0.001, 9, 2, "      .00"},
    {0.125, 9, 2, "      .13"},     {2.0, 9, 2, "     2.00"},       {999999.99, 9, 2, "999999.99"},
    {1000000.0, 9, 2, "*********"}, {-99999.99, 9, 2, "-99999.99"}, {-100000.0, 9, 2, "*********"},
    {99999.99, 8, 2, "99999.99"},   {100000.0, 8, 2, "********"},   {-9999.99, 8, 2, "-9999.99"},
    {-10000.0, 8, 2, "********"},   {999.99, 6, 2, "999.99"},       {1000.0, 6, 2, "******"},
    {-99.99, 6, 2, "-99.99"},       {-100.0, 6, 2, "******"},       {1e30, 9, 2, "*********"},
};

TEST(NumberFormat, FixedFields) {
    for (const FixedCase& c : FixedCases) {
        EXPECT_EQ(formatFixed(c.value, c.width, c.decimals), c.text)
            << c.value << " in " << c.width << "." << c.decimals;
    }
}

TEST(NumberFormat, NonFiniteValuesAreAsterisks) {
    EXPECT_EQ(formatFixed(std::nan(""), 9, 2), "*********");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 6, 0), "******");
}

// A readable field is the fixed one wherever that fits; a wider number loses decimals, then
// its point, in the same field, before it becomes asterisks.
TEST(NumberFormat, ReadableFieldsShortenBeforeAsterisks) {
    for (const FixedCase& c : FixedCases) {
        const std::string fixed = formatFixed(c.value, c.width, c.decimals);
        if (fixed.find('*') == std::string::npos) {
            EXPECT_EQ(formatReadable(c.value, c.width, c.decimals), fixed)
                << c.value << " in " << c.width << "." << c.decimals;
        }
    }
    // 9999.96 in 6.2 needs seven columns, and with one decimal it rounds up to "10000.0", still
    // seven, so it ends as "10000.". 999999.5 rounds to seven digits, too wide even without the
    // point.
    const FixedCase wide[] = {
        {1499.0, 6, 2, "1499.0"},        {1000.0, 6, 2, "1000.0"},
        {-100.0, 6, 2, "-100.0"},        {12345.67, 6, 2, "12346."},
        {9999.96, 6, 2, "10000."},       {512340.0, 6, 2, "512340"},
        {512340.4, 6, 0, "512340"},      {100000.0, 6, 0, "100000"},
        {-12345.0, 6, 0, "-12345"},      {999999.5, 6, 0, "******"},
        {-99999.6, 6, 0, "******"},      {-0.25, 3, 2, "-.3"},
        {5800000.25, 9, 2, "5800000.3"}, {-123456.7, 9, 2, "-123456.7"},
        {123456.7, 8, 2, "123456.7"},    {-1234567.0, 8, 2, "-1234567"},
        {1e30, 9, 2, "*********"},
    };
    for (const FixedCase& c : wide) {
        EXPECT_EQ(formatReadable(c.value, c.width, c.decimals), c.text)
            << c.value << " in " << c.width << "." << c.decimals;
    }
    EXPECT_EQ(formatReadable(std::nan(""), 8, 2), "********");
    EXPECT_EQ(formatReadable(-std::numeric_limits<double>::infinity(), 6, 0), "******");
}

}  // namespace
}  // namespace korvelan
