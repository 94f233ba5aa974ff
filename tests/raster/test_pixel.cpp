// Reals into pixel coordinates and 32-bit integers: truncation toward zero, and no undefined
// behaviour for values too large for either, infinities or NaN.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "raster/pixel.h"

namespace korvelan {
namespace {

TEST(PixelConversion, HugeAndNonFiniteRealsStayDefined) {
    EXPECT_EQ(toPixel(12.9), 12);
    EXPECT_EQ(toPixel(-12.9), -12);
    EXPECT_GT(toPixel(1e300), 1'000'000);
    EXPECT_LT(toPixel(-1e300), -1'000'000);
    EXPECT_GT(toPixel(std::numeric_limits<double>::infinity()), 1'000'000);
    EXPECT_LT(toPixel(std::nan("")), -1'000'000);
    EXPECT_EQ(truncToInt32(3.99), 3);
    EXPECT_EQ(truncToInt32(-3.99), -3);
    EXPECT_EQ(truncToInt32(1e20), INT32_MAX);
    EXPECT_EQ(truncToInt32(-1e20), INT32_MIN);
    EXPECT_EQ(truncToInt32(std::nan("")), 0);
}

}  // namespace
}  // namespace korvelan
