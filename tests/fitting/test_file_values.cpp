// The values a model file holds: a result as the nearest single-precision real, and the
// regional's start with the 7 digits of a free-format line, which write and read back as
// themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "fitting/file_values.h"
#include "formats/model_format.h"

namespace korvelan {
namespace {

// A result keeps every digit single precision has, far beyond what a field shows; only what
// single precision cannot hold is no value.
TEST(FileValues, ResultsAreHeldAsTheNearestSingleReal) {
    const std::pair<double, std::optional<float>> cases[] = {
        {183.456789, 183.456789f}, {2.0e6, 2.0e6f},  // beyond the 9 columns
        {0.004, 0.004f},                             // below their hundredths
        {-1.0e9, -1.0e9f},                           // the moment's bound
        {1.0e39, std::nullopt},    {-1.0e39, std::nullopt},
        {INFINITY, std::nullopt},  {NAN, std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(singleValue(value), expected) << value;
    EXPECT_EQ(columnCeiling(0.01), 0.01);  // 0.01 * 100 is a hair above 1
    EXPECT_EQ(columnFloor(179.999), 179.99);
}

// The regional's start holds 7 significant digits, as its "#R" line writes it.
TEST(FileValues, StartsHoldSevenDigits) {
    EXPECT_EQ(regionalLineValue(95.766983), 95.76698f);
    EXPECT_EQ(regionalLineValue(12345678.0), 12345680.0f);
    EXPECT_EQ(regionalLineValue(NAN), std::nullopt);
    for (const float held : {95.76698f, 12345680.0f, 4.0e-2f}) {
        EXPECT_EQ(regionalLineValue(static_cast<double>(held)), held) << held;
    }
}

}  // namespace
}  // namespace korvelan
