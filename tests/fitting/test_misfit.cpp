// The misfit: the model at each point's own x, which points count, the curve standing in
// where a row cannot be computed, the mask, RMS, NRMS, max |r| and N.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "bodies/superposition.h"
#include "fitting/misfit.h"
#include "records/heap_record.h"

namespace korvelan {
namespace {

HeapRecord<ModelCurve> curveOf(std::initializer_list<std::pair<float, float>> samples) {
    HeapRecord<ModelCurve> curve;
    ModelCurve& c = *curve;
    for (const auto& [x, v] : samples) {
        c.sampleX[static_cast<std::size_t>(c.sampleCount)] = x;
        c.sampleV[static_cast<std::size_t>(c.sampleCount)] = v;
        ++c.sampleCount;
    }
    return curve;
}

HeapRecord<ProfileData> profileOf(std::initializer_list<std::pair<float, float>> points) {
    HeapRecord<ProfileData> profile;
    ProfileData& p = *profile;
    for (const auto& [x, v] : points) {
        p.x[static_cast<std::size_t>(p.pointCount)] = x;
        p.v[static_cast<std::size_t>(p.pointCount)] = v;
        ++p.pointCount;
    }
    return profile;
}

TEST(CurveLookup, InterpolatesBetweenTheSamplesAroundX) {
    const auto cRecord =
        std::make_unique<ModelCurve>(curveOf({{10, 0}, {11, 4}, {12, -2}, {13, -2}}));
    const ModelCurve& c = *cRecord;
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

    EXPECT_EQ(CurveLookup(HeapRecord<ModelCurve>()).valueAt(0.0), std::nullopt);
    const auto singleRecord = std::make_unique<ModelCurve>(curveOf({{5, 7}}));
    const ModelCurve& single = *singleRecord;
    EXPECT_EQ(CurveLookup(single).valueAt(5.0), 7.0);
    EXPECT_EQ(CurveLookup(single).valueAt(5.5), std::nullopt);
    // Samples that do not increase (a hand-edited model file) are still looked through.
    const auto fallingRecord = std::make_unique<ModelCurve>(curveOf({{3, 30}, {2, 20}, {1, 10}}));
    const ModelCurve& falling = *fallingRecord;
    EXPECT_EQ(CurveLookup(falling).valueAt(1.5), 15.0);
    EXPECT_EQ(CurveLookup(falling).valueAt(3.5), std::nullopt);
}

// A table of a sphere at a fractional origin and a sheet with its H: the model at each point
// is the rows' formulas at the point's own x, every point counts (those beyond the curve's
// span too), and the curve's samples do not matter.
TEST(Misfit, TheRowsAtEachPointsOwnXWhateverTheCurve) {
    ModelTable t;
    recordBody(t, 50.4f, "SPHERE", 300, 6, 30);
    recordBody(t, 20.25f, "SHEET", 4, 2, 120, 9.5f);
    const auto pRecord = std::make_unique<ProfileData>(
        profileOf({{-3.5f, 1}, {0, 2}, {12.7f, -1}, {50.4f, -8}, {99, 0.5f}}));
    const ProfileData& p = *pRecord;
    const auto cRecord =
        std::make_unique<ModelCurve>(curveOf({{0, 0}, {1, 2}, {2, 4}}));  // spans 0 to 2 m only
    const ModelCurve& c = *cRecord;
    const BodyFormula sphere = sphereFormula(300, 6, 30), sheet = sheetFormula(4, 2, 9.5f, 120);
    double sum = 0.0, largest = 0.0;
    const std::vector<PointFit> fits = fitAtPoints(p, t, c);
    ASSERT_EQ(fits.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const double x = static_cast<double>(p.x[i]);
        // The formulas at a real distance (the sphere's power formed otherwise: to a few
        // units in the last place).
        const double model = sphere.valueAt(x - static_cast<double>(50.4f)) +
                             sheet.valueAt(x - static_cast<double>(20.25f));
        ASSERT_TRUE(fits[i].model.has_value()) << i;
        EXPECT_NEAR(*fits[i].model, model, 1e-13 * (1.0 + std::fabs(model))) << i;
        EXPECT_EQ(fits[i].residual, static_cast<double>(p.v[i]) - *fits[i].model);
        const double r = static_cast<double>(p.v[i]) - model;
        sum += r * r;
        largest = std::max(largest, std::fabs(r));
    }
    const Misfit m = computeMisfit(p, t, c);
    EXPECT_EQ(m.count, 5);
    EXPECT_DOUBLE_EQ(m.sumSquares, sum);
    EXPECT_EQ(m.rms, std::sqrt(m.sumSquares / 5));
    EXPECT_DOUBLE_EQ(m.maxAbs, largest);
    const auto otherRecord = std::make_unique<ModelCurve>(curveOf({{-100, 7}, {200, -7}}));
    ModelCurve& other = *otherRecord;
    EXPECT_EQ(computeMisfit(p, t, other).rms, m.rms);

    // A masked point keeps its value and residual, and only does not count.
    const std::array<bool, 5> masked{false, false, true, false, false};
    const PointMask mask(masked);
    const Misfit without = computeMisfit(p, t, c, mask);
    EXPECT_EQ(without.count, 4);
    EXPECT_DOUBLE_EQ(without.sumSquares, sum - fits[2].residual * fits[2].residual);
    const std::vector<PointFit> maskedFits = fitAtPoints(p, t, c, mask);
    EXPECT_TRUE(maskedFits[2].masked && !maskedFits[2].counts());
    EXPECT_EQ(maskedFits[2].model, fits[2].model);
    EXPECT_EQ(pointsThatCount(p, mask).x,
              (std::vector<double>{-3.5, 0, static_cast<double>(50.4f), 99}));
}

// Where a row cannot be computed (a sheet without its H, a row that is no body model) or the
// table holds no body, the curve's interpolation stands in for the whole model, and only the
// points within its span count; without a curve there is no model at all.
TEST(Misfit, TheCurveStandsInWhereARowCannotBeComputed) {
    const auto cRecord = std::make_unique<ModelCurve>(curveOf({{0, 0}, {1, 2}, {2, 4}, {3, 6}}));
    const ModelCurve& c = *cRecord;
    // Residuals 1, -2 and 2 at the three points on the curve; the others do not count.
    const auto pRecord =
        std::make_unique<ProfileData>(profileOf({{-1, 50}, {0.5f, 2}, {2, 2}, {3, 8}, {4, -50}}));
    const ProfileData& p = *pRecord;
    ModelTable sheet;
    recordBody(sheet, 1, "SHEET", 4, 2, 120);  // its H unknown
    ModelTable blob;
    recordBody(blob, 1, "BLOB", 4, 2, 120);
    for (const ModelTable& t : {sheet, blob, ModelTable{}}) {
        EXPECT_FALSE(PointModel(t, c).fromRows());
        const Misfit m = computeMisfit(p, t, c);
        EXPECT_EQ(m.count, 3);
        EXPECT_DOUBLE_EQ(m.rms, std::sqrt(9.0 / 3.0));
        EXPECT_DOUBLE_EQ(m.maxAbs, 2.0);
        ASSERT_TRUE(m.nrmsPercent.has_value());
        EXPECT_DOUBLE_EQ(*m.nrmsPercent, 100.0 * std::sqrt(3.0) / 100.0);  // vMax - vMin = 100
        EXPECT_FALSE(fitAtPoints(p, t, c)[0].model.has_value());
    }

    ModelTable sphere;
    recordBody(sphere, 1, "SPHERE", 4, 2, 30);
    EXPECT_TRUE(PointModel(sphere, c).fromRows());
    const Misfit none = computeMisfit(p, sphere, HeapRecord<ModelCurve>());
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.rms, 0.0);
    EXPECT_FALSE(none.nrmsPercent.has_value());
    EXPECT_EQ(computeMisfit(profileOf({{5, 1}, {6, 2}}), ModelTable{}, c).count, 0);
    // vMax = vMin: no normalised RMS.
    const Misfit flat =
        computeMisfit(profileOf({{0, 3}, {1, 3}}), ModelTable{}, curveOf({{0, 0}, {1, 0}}));
    EXPECT_EQ(flat.count, 2);
    EXPECT_DOUBLE_EQ(flat.rms, 3.0);
    EXPECT_FALSE(flat.nrmsPercent.has_value());
}

// A row's value that is not finite at a point (h = 0 under the origin) adds nothing there,
// as the run's sampling leaves it out of the curve.
TEST(Misfit, AValueThatIsNotFiniteAddsNothing) {
    ModelTable t;
    recordBody(t, 2, "SPHERE", 100, 0, 30);
    recordBody(t, 0, "CYLINDER", 10, 1, 0);
    const auto pRecord = std::make_unique<ProfileData>(profileOf({{1, 0}, {2, 0}, {3, 0}}));
    const ProfileData& p = *pRecord;
    const Misfit m = computeMisfit(p, t, curveOf({{0, 0}}));
    EXPECT_EQ(m.count, 3);
    EXPECT_TRUE(std::isfinite(m.rms));
    EXPECT_DOUBLE_EQ(*fitAtPoints(p, t, curveOf({{0, 0}}))[1].model,
                     cylinderFormula(10, 1, 0).valueAt(2.0));
}

}  // namespace
}  // namespace korvelan
