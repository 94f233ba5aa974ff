// The values a model file holds: body fields of 2 decimals and "#H" lines of 7 digits, which
// write and read back as themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>

#include "fitting/file_values.h"
#include "formats/model_format.h"

namespace korvelan {
namespace {

// A body field holds 2 decimals within 9 columns: what it reads back, and that this writes
// and reads back as itself.
TEST(FileValues, ColumnsHoldTwoDecimalsThatReadBackAsThemselves) {
    const std::pair<double, std::optional<float>> cases[] = {
        {183.456, 183.46f},
        {183.5, 183.5f},
        {-0.004, 0.0f},             // no minus sign on a zero
        {0.005, 0.01f},             // halves away from zero
        {999999.9, 999999.9f},      // the real nearest to it (999999.875)
        {999999.99, std::nullopt},  // reads back as 1000000, which does not fit
        {-99999.99, -99999.99f},
        {-100000.0, std::nullopt},
        {INFINITY, std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(columnValue(value), expected) << value;
    // Every magnitude the fields hold, where the reals are finer and coarser than 0.01.
    for (double magnitude = 0.001; magnitude < 1e6; magnitude *= 10) {
        for (const double v :
             {1.23456789 * magnitude, -0.98765432 * magnitude, 7.7777777 * magnitude}) {
            if (v >= 999999.9 || v <= -99999.99) continue;
            const std::optional<float> held = columnValue(v);
            ASSERT_TRUE(held.has_value()) << v;
            EXPECT_NEAR(static_cast<double>(*held), v, 0.005 + 0.04 * (std::fabs(v) > 131072));
            EXPECT_EQ(columnValue(static_cast<double>(*held)), held) << v;
            EXPECT_EQ(parseFixedField(bodyLine({*held, {}, 0, 0, 0}).substr(0, 9)), held) << v;
        }
    }
    EXPECT_EQ(columnCeiling(0.01), 0.01);  // 0.01 * 100 is a hair above 1
    EXPECT_EQ(columnCeiling(0.0001), 0.01);
    EXPECT_EQ(columnFloor(999999.999), 999999.99);
}

// A "#H" line holds 7 significant digits: the value read back, its neighbours one digit away.
TEST(FileValues, LowerDepthLinesHoldSevenDigits) {
    EXPECT_EQ(lowerDepthLineValue(95.766983), 95.76698f);
    EXPECT_EQ(lowerDepthLineValue(12345678.0), 12345680.0f);
    EXPECT_EQ(lowerDepthLineValue(NAN), std::nullopt);
    const std::pair<float, std::pair<float, float>> neighbours[] = {
        {95.76698f, {95.76697f, 95.76699f}},
        {10.0f, {9.999999f, 10.00001f}},
        {0.05f, {0.04999999f, 0.05000001f}},
    };
    for (const auto& [value, around] : neighbours) {
        EXPECT_EQ(nextLowerDepthLineValue(value, false), around.first) << value;
        EXPECT_EQ(nextLowerDepthLineValue(value, true), around.second) << value;
        EXPECT_EQ(lowerDepthLineValue(static_cast<double>(around.second)), around.second);
    }
}

}  // namespace
}  // namespace korvelan
