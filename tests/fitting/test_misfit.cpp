// The misfit: which points count, the interpolated model value, RMS, NRMS, max |r| and N.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

#include "fitting/misfit.h"

namespace korvelan {
namespace {

ModelCurve curveOf(std::initializer_list<std::pair<float, float>> samples) {
    ModelCurve c;
    for (const auto& [x, v] : samples) {
        c.sampleX[static_cast<std::size_t>(c.sampleCount)] = x;
        c.sampleV[static_cast<std::size_t>(c.sampleCount)] = v;
        ++c.sampleCount;
    }
    return c;
}

ProfileData profileOf(std::initializer_list<std::pair<float, float>> points) {
    ProfileData p;
    for (const auto& [x, v] : points) {
        p.x[static_cast<std::size_t>(p.pointCount)] = x;
        p.v[static_cast<std::size_t>(p.pointCount)] = v;
        ++p.pointCount;
    }
    return p;
}

TEST(CurveLookup, InterpolatesBetweenTheSamplesAroundX) {
    const ModelCurve c = curveOf({{10, 0}, {11, 4}, {12, -2}, {13, -2}});
    const CurveLookup lookup(c);
    const std::pair<double, std::optional<double>> cases[] = {
        {10.0, 0.0},            // the first sample
        {10.25, 1.0},           // between two samples
        {11.0, 4.0},            // on a sample
        {11.5, 1.0},            // between, falling
        {13.0, -2.0},           // the last sample
        {9.999, std::nullopt},  // left of the curve
        {13.5, std::nullopt},   // right of it
        {NAN, std::nullopt},
    };
    for (const auto& [x, value] : cases) EXPECT_EQ(lookup.valueAt(x), value) << x;

    EXPECT_EQ(CurveLookup(ModelCurve{}).valueAt(0.0), std::nullopt);
    const ModelCurve single = curveOf({{5, 7}});
    EXPECT_EQ(CurveLookup(single).valueAt(5.0), 7.0);
    EXPECT_EQ(CurveLookup(single).valueAt(5.5), std::nullopt);
    // Samples that do not increase (a hand-edited model file) are still looked through.
    const ModelCurve falling = curveOf({{3, 30}, {2, 20}, {1, 10}});
    EXPECT_EQ(CurveLookup(falling).valueAt(1.5), 15.0);
    EXPECT_EQ(CurveLookup(falling).valueAt(3.5), std::nullopt);
}

TEST(Misfit, CountsThePointsOnTheCurveOnly) {
    const ModelCurve c = curveOf({{0, 0}, {1, 2}, {2, 4}, {3, 6}});
    // Residuals 1, -2 and 2 at the three points on the curve; the others do not count.
    const ProfileData p = profileOf({{-1, 50}, {0.5f, 2}, {2, 2}, {3, 8}, {4, -50}});
    const Misfit m = computeMisfit(p, c);
    EXPECT_EQ(m.count, 3);
    EXPECT_DOUBLE_EQ(m.rms, std::sqrt(9.0 / 3.0));
    EXPECT_DOUBLE_EQ(m.maxAbs, 2.0);
    ASSERT_TRUE(m.nrmsPercent.has_value());
    EXPECT_DOUBLE_EQ(*m.nrmsPercent, 100.0 * std::sqrt(3.0) / 100.0);  // vMax - vMin = 100
}

TEST(Misfit, NoPointsOnTheCurveAndAFlatProfile) {
    const ModelCurve c = curveOf({{0, 0}, {1, 0}});
    const Misfit none = computeMisfit(profileOf({{5, 1}, {6, 2}}), c);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.rms, 0.0);
    EXPECT_FALSE(none.nrmsPercent.has_value());
    EXPECT_EQ(computeMisfit(profileOf({{0, 1}}), ModelCurve{}).count, 0);
    // vMax = vMin: no normalised RMS.
    const Misfit flat = computeMisfit(profileOf({{0, 3}, {1, 3}}), c);
    EXPECT_EQ(flat.count, 2);
    EXPECT_DOUBLE_EQ(flat.rms, 3.0);
    EXPECT_FALSE(flat.nrmsPercent.has_value());
}

}  // namespace
}  // namespace korvelan
