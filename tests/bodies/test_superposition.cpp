// Recording bodies, sampling them on the curve's grid and adding them into the curve.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "records/curve_grid.h"
#include "tests/support/heap.h"

namespace korvelan {
namespace {

// A span from startX to endX on the 1-metre grid.
CurveSpan span(float startX, float endX) {
    return {startX, endX, 1.0};
}

float sample(const ModelCurve& c, int i) {
    return c.sampleV[static_cast<std::size_t>(i - 1)];
}
float sampleX(const ModelCurve& c, int i) {
    return c.sampleX[static_cast<std::size_t>(i - 1)];
}

struct IndexCase {
    const char* name;
    float startX, endX, originX;
    int count;           // samples taken
    int firstDistance;   // d of sample 1
    float firstSampleX;  // where sample 1 is shown
};

class SampleIndices : public ::testing::TestWithParam<IndexCase> {};

TEST_P(SampleIndices, DistancesRunFromTheTruncatedOffsetOfTheFirstPoint) {
    const IndexCase& t = GetParam();
    const BodyFormula body = cylinderFormula(100, 5, 0);
    testing::Heap heap;
    ModelCurve& curve = heap.make<ModelCurve>();
    EXPECT_EQ(accumulateBody(curve, span(t.startX, t.endX), body, t.originX),
              SamplingOutcome::Complete);
    ASSERT_EQ(curve.sampleCount, t.count);
    for (int i = 1; i <= t.count; ++i) {
        const int d = t.firstDistance + i - 1;
        EXPECT_EQ(sample(curve, i), static_cast<float>(body.value(d))) << "sample " << i;
        EXPECT_EQ(sampleX(curve, i), t.firstSampleX + static_cast<float>(i - 1)) << "sample " << i;
    }
    EXPECT_EQ(sample(curve, t.count + 1), 0.0f);  // nothing written beyond the count
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleIndices,
    ::testing::Values(
        // Distance 0 is sample 51, shown at x = 50.
        IndexCase{"OriginInTheMiddle", 0, 100, 50, 101, -50, 0},
        // trunc(-3.7) = -3: distance 0 is sample 4, shown at x = 3; trunc(96.3) = 96.
        IndexCase{"FractionalOrigin", 0, 100, 3.7f, 100, -3, 0},
        // trunc(-20.5) = -20 is where sample 1 is shown; trunc(-10.5) = -10 its distance.
        IndexCase{"NegativeStart", -20.5f, 30, -10, 51, -10, -20},
        // A profile whose last point lies left of its first makes no step at all.
        IndexCase{"ReversedProfile", 100, 0, 50, 0, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Superposition, BodiesAreSummedSampleBySampleAndRecordedInOrder) {
    const CurveSpan p = span(0, 100);
    const BodyFormula first = sphereFormula(50, 10, 30);
    const BodyFormula second = sheetFormula(10, 2, 10, 45);
    ModelTable table;
    testing::Heap heap;
    ModelCurve& curve = heap.make<ModelCurve>();
    ASSERT_TRUE(recordBody(table, 50, bodyName(first.model), 50, 10, 30));
    accumulateBody(curve, p, first, 50);
    ASSERT_TRUE(recordBody(table, 20.5f, bodyName(second.model), 10, 2, 45));
    accumulateBody(curve, p, second, 20.5f);

    EXPECT_EQ(table.nextRow, 3.0f);
    EXPECT_EQ(table.bodyCount(), 2);
    EXPECT_EQ(table.rows[0].bodyName.view(), "SPHERE  ");
    EXPECT_EQ(table.rows[0].originX, 50.0f);
    EXPECT_EQ(table.rows[1].bodyName.view(), "SHEET   ");
    EXPECT_EQ(table.rows[1].originX, 20.5f);
    EXPECT_EQ(table.rows[1].moment, 10.0f);
    EXPECT_EQ(table.rows[1].depth, 2.0f);
    EXPECT_EQ(table.rows[1].polAngle, 45.0f);

    // The second body needs trunc(79.5) - trunc(-20.5) + 1 = 100 samples, one fewer than
    // the first: the count is the last body's, and sample 101 keeps the first body alone.
    ASSERT_EQ(curve.sampleCount, 100);
    for (int i = 1; i <= 100; ++i) {
        const float once = static_cast<float>(first.value(i - 51));
        const float twice = static_cast<float>(static_cast<double>(once) + second.value(i - 21));
        EXPECT_EQ(sample(curve, i), twice) << "sample " << i;
    }
    EXPECT_EQ(sample(curve, 101), static_cast<float>(first.value(50)));
}

TEST(Superposition, SingularAndOverflowingContributionsAddNothing) {
    const CurveSpan p = span(0, 10);
    testing::Heap heap;
    ModelCurve& curve = heap.make<ModelCurve>();
    // h = 0 at the origin is 0 / 0 for the sphere; the neighbours are finite.
    accumulateBody(curve, p, sphereFormula(1, 0, 0), 5);
    EXPECT_EQ(sample(curve, 6), 0.0f);
    EXPECT_NE(sample(curve, 7), 0.0f);
    // A sheet at an angle of 0 has an infinite offset: it adds nothing anywhere.
    const ModelCurve& before = heap.make<ModelCurve>(curve);
    accumulateBody(curve, p, sheetFormula(10, 2, 10, 0), 5);
    EXPECT_EQ(curve.sampleV, before.sampleV);
    EXPECT_EQ(curve.sampleCount, 11);
    // 3e38 at d = 1, twice: the second sum would not fit a single real and is left out.
    const BodyFormula huge = cylinderFormula(3e38f, 0, 0);
    accumulateBody(curve, p, huge, 5);
    const float once = sample(curve, 7);
    EXPECT_GT(once, 2.9e38f);
    accumulateBody(curve, p, huge, 5);
    EXPECT_EQ(sample(curve, 7), once);
    for (const float v : curve.sampleV) EXPECT_TRUE(std::isfinite(v));
    // An angle of 180 in the sheet puts the lower edge about 5000 m to the left; it still
    // samples.
    ModelCurve& flat = heap.make<ModelCurve>();
    accumulateBody(flat, p, sheetFormula(10, 2, 10, 180), 5);
    EXPECT_EQ(flat.sampleCount, 11);
    EXPECT_LT(sample(flat, 6), 0.0f);
}

// A span longer than its grid holds (a plot whose span is not the points', or a line beyond
// what the coarsest grid holds) is sampled up to the capacity.
TEST(Superposition, ABodyNeedingMoreThanTheCurveHoldsIsSampledUpToItsEnd) {
    const CurveSpan p = span(0, 200000);
    EXPECT_EQ(samplesNeeded(p, 0), 200001);
    testing::Heap heap;
    ModelCurve& curve = heap.make<ModelCurve>();
    EXPECT_EQ(accumulateBody(curve, p, cylinderFormula(100, 5, 0), 0),
              SamplingOutcome::CutAtCapacity);
    EXPECT_EQ(curve.sampleCount, MaxSamples);
    EXPECT_EQ(sampleX(curve, MaxSamples), static_cast<float>(MaxSamples - 1));
    EXPECT_EQ(sample(curve, MaxSamples),
              static_cast<float>(cylinderFormula(100, 5, 0).value(MaxSamples - 1)));
}

// The curve's grid: the median of the spacings that are not zero (the lower middle of an even
// count), then a quarter of it on the finer grids, then coarser while a line needs more
// samples than the curve holds.
TEST(CurveGrid, MedianSpacingAndTheGridOfALine) {
    const std::vector<float> uneven{0, 1, 1, 3, 3.5f, 7.5f};  // 1, 0, 2, 0.5, 4
    EXPECT_EQ(medianSpacing(uneven), 1.0);
    EXPECT_EQ(medianSpacing(std::vector<float>{5, 5, 5}), 1.0) << "no spacing: 1 m";
    EXPECT_EQ(medianSpacing(std::vector<float>{10, 7, 6, 0}), 3.0) << "in the order held";
    struct Case {
        double median, length, grid;
    };
    for (const Case c : {
             Case{1.0, 1499, 1},       // the program's 1-metre grid
             Case{25.0, 99998, 1},     // 100 000 samples at most
             Case{25.0, 99999, 2},     // 100 001
             Case{1000.0, 300000, 5},  // 300 km: 2 m would need 150 002
             Case{0.4, 4.4, 0.1},      // a quarter of 0.4 m is 0.1 m
             Case{0.999, 100, 0.2},    // 0.24975
             Case{0.003, 0.3, 0.001},  // finer than any grid: the finest
             Case{0.4, 40000, 0.5},    // 0.1 and 0.2 m would need more than 100 000
             Case{1.0, 2.0e8, 1000},   // beyond what even 1000 m holds
         }) {
        EXPECT_EQ(curveGrid(c.median, c.length), c.grid) << c.median << " m over " << c.length;
    }
}

// A curve read from a model file stands on one of the grids when its mean step is one, to
// the 7 digits the file keeps of each x.
TEST(CurveGrid, TheGridThatSamplesStandOn) {
    EXPECT_EQ(gridOfSamples(std::vector<float>{-20, -19, -18}), 1.0);
    EXPECT_EQ(gridOfSamples(std::vector<float>{512340.1f, 512340.2f, 512340.3f}), 0.1);
    EXPECT_EQ(gridOfSamples(std::vector<float>{0, 5, 10, 15}), 5.0);
    EXPECT_EQ(gridOfSamples(std::vector<float>{0, 3, 6}), std::nullopt);
    EXPECT_EQ(gridOfSamples(std::vector<float>{7}), std::nullopt);
}

// On a grid finer than 1 m the distances and the abscissae are whole steps of it: 12 points
// 0.4 m apart (grid 0.1 m) give a sample every 0.1 m, every fourth of them on a point. The
// distances are truncated onto the grid as whole metres are on the 1-metre grid: with the
// origin at 2.05 m they run from trunc(-20.5) = -20 steps to trunc(23.5) = 23.
TEST(Superposition, AFineGridSamplesBetweenThePoints) {
    const CurveSpan fine{0.0f, 4.4f, 0.1};
    const BodyFormula body = sphereFormula(40, 0.5f, 30);
    testing::Heap heap;
    ModelCurve& curve = heap.make<ModelCurve>();
    EXPECT_EQ(accumulateBody(curve, fine, body, 2.05f), SamplingOutcome::Complete);
    ASSERT_EQ(curve.sampleCount, 44);
    EXPECT_EQ(curve.grid, 0.1);
    for (int i = 1; i <= 44; ++i) {
        EXPECT_EQ(sampleX(curve, i), static_cast<float>((i - 1) * 0.1)) << "sample " << i;
        EXPECT_EQ(sample(curve, i), static_cast<float>(body.valueAt((i - 21) * 0.1)))
            << "sample " << i;
    }
    // On 1 m the same body would have had 5 samples, too few for the peak between them.
    testing::Heap other;
    ModelCurve& metres = other.make<ModelCurve>();
    accumulateBody(metres, span(0.0f, 4.4f), body, 2.05f);
    EXPECT_EQ(metres.sampleCount, 5);
}

// On a grid coarser than 1 m the distances are whole multiples of it, the same values as the
// whole-metre formulas give.
TEST(Superposition, ACoarseGridSamplesAWholeLine) {
    const CurveSpan line{0.0f, 300000.0f, 5.0};
    const BodyFormula body = cylinderFormula(2000, 800, 45);
    testing::Heap heap;
    ModelCurve& curve = heap.make<ModelCurve>();
    EXPECT_EQ(accumulateBody(curve, line, body, 150000.0f), SamplingOutcome::Complete);
    ASSERT_EQ(curve.sampleCount, 60001);
    EXPECT_EQ(sampleX(curve, 60001), 300000.0f);
    for (const int i : {1, 30001, 30002, 60001}) {
        EXPECT_EQ(sample(curve, i), static_cast<float>(body.value(5 * (i - 30001))))
            << "sample " << i;
    }
}

TEST(Superposition, TheTableTakesThirtyFiveBodies) {
    ModelTable table;
    for (int k = 1; k <= MaxBodies; ++k) {
        ASSERT_EQ(freeRow(table), k);
        ASSERT_TRUE(recordBody(table, static_cast<float>(k), "SPHERE", 1, 2, 3));
    }
    EXPECT_EQ(table.nextRow, 36.0f);
    EXPECT_EQ(freeRow(table), 0);
    const ModelTable full = table;
    EXPECT_FALSE(recordBody(table, 99, "SHEET", 1, 2, 3));
    EXPECT_EQ(table.nextRow, 36.0f);
    EXPECT_EQ(table.rows[MaxBodies - 1].originX, 35.0f);
    EXPECT_EQ(table.rows[MaxBodies - 1].bodyName, full.rows[MaxBodies - 1].bodyName);
    // A row number that no table has (from a damaged model file) is refused as well.
    table.nextRow = 0.5f;
    EXPECT_EQ(freeRow(table), 0);
    EXPECT_FALSE(recordBody(table, 99, "SHEET", 1, 2, 3));
}

}  // namespace
}  // namespace korvelan
