// The bounds a refinement keeps: the intervals for a profile, and a held H's narrowing of h.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "fitting/bounds.h"
#include "fitting/refine.h"
#include "tests/support/heap.h"

namespace korvelan {
namespace {

// The intervals on a profile from -100 to 300 m (L = 400), and on a profile whose x lie
// beyond what an x0 field shows, which bound x0 alike.
TEST(Bounds, TheIntervalsOfAProfile) {
    const auto pRecord = std::make_unique<ProfileData>();
    ProfileData& p = *pRecord;
    p.pointCount = 3;
    testing::setEntries(p.x, {120, -100, 300});
    const ProfileReach reach = profileReach(p);
    EXPECT_EQ(reach.xMin, -100.0);
    EXPECT_EQ(reach.xMax, 300.0);
    EXPECT_EQ(reach.length, 400.0);
    const std::pair<FitParameter, std::pair<double, double>> cases[] = {
        {FitParameter::OriginX, {-500, 700}},
        {FitParameter::Moment, {-1e9, 1e9}},
        {FitParameter::Depth, {0.04, 4000}},
        {FitParameter::LowerDepth, {0.04, 8000}},  // the height H - h
        {FitParameter::Angle, {-330, 390}},
    };
    for (const auto& [parameter, interval] : cases) {
        const Interval i = parameterBounds(parameter, reach, 30.0);
        EXPECT_DOUBLE_EQ(i.low, interval.first) << fitParameterName(parameter);
        EXPECT_DOUBLE_EQ(i.high, interval.second) << fitParameterName(parameter);
    }
    // One point: L is 1 m, and h at least a ten-thousandth of it.
    p.pointCount = 1;
    const ProfileReach one = profileReach(p);
    EXPECT_EQ(one.length, 1.0);
    EXPECT_DOUBLE_EQ(parameterBounds(FitParameter::Depth, one, 0).low, 1e-4);
    EXPECT_DOUBLE_EQ(parameterBounds(FitParameter::OriginX, one, 0).low, 119.0);
    // UTM coordinates, which no x0 field shows: x0 within L of the profile all the same.
    p.pointCount = 2;
    testing::setEntries(p.x, {5.2e6f, 5.2e6f + 1500});
    const Interval utm = parameterBounds(FitParameter::OriginX, profileReach(p), 0);
    EXPECT_DOUBLE_EQ(utm.low, 5.2e6 - 1500);
    EXPECT_DOUBLE_EQ(utm.high, 5.2e6 + 3000);
    // A held value is within its interval as the table holds the ends: 0.04 is a hair
    // below its single-precision real.
    const Interval h = parameterBounds(FitParameter::Depth, reach, 0);
    EXPECT_TRUE(h.holds(static_cast<double>(0.04f)));
    EXPECT_FALSE(h.holds(0.0));
}

// Under a held H a free h keeps below it, within the least and the most height.
TEST(Bounds, AHeldLowerDepthNarrowsTheDepth) {
    const ProfileReach reach{0, 100, 100};
    FitBody sheet;
    sheet.model = BodyModel::Sheet;
    sheet.value = {50, 10, 5, 30, 60};
    sheet.free = {true, true, true, false, true};
    const BodyBox box = bodyBox(sheet, reach);
    EXPECT_DOUBLE_EQ(box[FitParameter::Depth].low, 0.01);
    EXPECT_DOUBLE_EQ(box[FitParameter::Depth].high, 29.99);
    EXPECT_FALSE(heldOutsideBox(sheet, box).has_value());
    sheet.value[3] = 0.015;  // less than the least height above the least depth
    const std::optional<BoxProblem> none = heldOutsideBox(sheet, bodyBox(sheet, reach));
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->kind, BoxProblem::Kind::NoRoomForDepth);
}

}  // namespace
}  // namespace korvelan
