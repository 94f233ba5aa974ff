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

TEST(NumberFormat, FixedFields) {
    const FixedCase cases[] = {
        {123.4, 6, 0, "  123."},        {-3.6, 6, 0, "   -4."},
        {0.4, 6, 0, "    0."},          {-0.4, 6, 0, "    0."},
        {2.5, 6, 0, "    3."},          {-2.5, 6, 0, "   -3."},
        {99999.4, 6, 0, "99999."},      {100000.0, 6, 0, "******"},
        {-9999.4, 6, 0, "-9999."},      {-10000.0, 6, 0, "******"},
        {120.0, 9, 2, "   120.00"},     {0.5, 9, 2, "      .50"},
        {-0.25, 9, 2, "     -.25"},     {0.0, 9, 2, "      .00"},
        {-0.001, 9, 2, "      .00"},    {0.125, 9, 2, "      .13"},
        {2.0, 9, 2, "     2.00"},       {999999.99, 9, 2, "999999.99"},
        {1000000.0, 9, 2, "*********"}, {-99999.99, 9, 2, "-99999.99"},
        {-100000.0, 9, 2, "*********"}, {99999.99, 8, 2, "99999.99"},
        {100000.0, 8, 2, "********"},   {-9999.99, 8, 2, "-9999.99"},
        {-10000.0, 8, 2, "********"},   {999.99, 6, 2, "999.99"},
        {1000.0, 6, 2, "******"},       {-99.99, 6, 2, "-99.99"},
        {-100.0, 6, 2, "******"},       {1e30, 9, 2, "*********"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.width, c.decimals), c.text)
            << c.value << " in " << c.width << "." << c.decimals;
    }
}

TEST(NumberFormat, NonFiniteValuesAreAsterisks) {
    EXPECT_EQ(formatFixed(std::nan(""), 9, 2), "*********");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 6, 0), "******");
}

}  // namespace
}  // namespace korvelan
