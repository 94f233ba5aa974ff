// The three forward models against hand-worked values.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "bodies/forward_models.h"

namespace korvelan {
namespace {

struct WorkedValue {
    const char* name;
    std::function<BodyFormula()> body;
    std::int64_t d;
    double expected;
    double tolerance;
};

class WorkedValues : public ::testing::TestWithParam<WorkedValue> {};

TEST_P(WorkedValues, MatchTheHandComputation) {
    const WorkedValue& w = GetParam();
    EXPECT_NEAR(w.body().value(w.d), w.expected, w.tolerance);
}

BodyFormula sphere(float m, float h, float angle) {
    return sphereFormula(m, h, angle);
}
BodyFormula cylinder(float m, float h, float angle) {
    return cylinderFormula(m, h, angle);
}
BodyFormula sheet(float m, float h, float lower, float angle) {
    return sheetFormula(m, h, lower, angle);
}

INSTANTIATE_TEST_SUITE_P(
    Models, WorkedValues,
    ::testing::Values(
        // 25 * 10 / 200^1.5: the sphere carries 25 in front of M.
        WorkedValue{"SphereRight", [] { return sphere(1, 10, 0); }, 10, 0.0883883, 1e-6},
        WorkedValue{"SphereLeft", [] { return sphere(1, 10, 0); }, -10, -0.0883883, 1e-6},
        WorkedValue{"SphereOrigin", [] { return sphere(1, 10, 0); }, 0, 0.0, 0.0},
        // -25 * 10 * sin(1.57) / 1000, with 3.14 for pi.
        WorkedValue{"SphereVertical", [] { return sphere(1, 10, 90); }, 0, -0.2499999, 1e-7},
        WorkedValue{"CylinderRight", [] { return cylinder(100, 5, 0); }, 5, 10.0, 1e-12},
        WorkedValue{"CylinderLeft", [] { return cylinder(100, 5, 0); }, -5, -10.0, 1e-12},
        // 10 ln(4 / (a^2 + 100)) with a = 8 / tan(1.57) = 0.00637.
        WorkedValue{"SheetVertical", [] { return sheet(10, 2, 10, 90); }, 0, -32.18876, 1e-5},
        // 10 ln(68 / ((8 - a)^2 + 100)) with a = 8 / tan(0.785) = 8.00637.
        WorkedValue{"SheetInclined", [] { return sheet(10, 2, 10, 45); }, 8, -3.856629, 1e-5},
        // Both edges at the same depth: the offset is 0 and the two poles cancel everywhere.
        WorkedValue{"SheetFlatLeft", [] { return sheet(10, 5, 5, 30); }, -7, 0.0, 0.0},
        WorkedValue{"SheetFlatOrigin", [] { return sheet(10, 5, 5, 30); }, 0, 0.0, 0.0},
        WorkedValue{"SheetFlatRight", [] { return sheet(10, 5, 5, 30); }, 12, 0.0, 0.0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ForwardModels, DerivedValuesAreStoredInSinglePrecision) {
    const BodyFormula vertical = sphereFormula(1, 10, 90);
    EXPECT_EQ(vertical.theta, 1.57f);
    EXPECT_EQ(vertical.sinTheta, static_cast<float>(std::sin(static_cast<double>(1.57f))));
    EXPECT_NEAR(vertical.cosTheta, 0.000796, 1e-6);
    EXPECT_EQ(vertical.scaledMoment, 25.0f);
    // With 3.14 for pi, tan(theta) at 90 degrees is about 1255.85 and at 180 about -0.00159.
    EXPECT_NEAR(sheetFormula(10, 2, 10, 90).edgeOffset, 8.0 / 1255.85, 1e-6);
    EXPECT_NEAR(sheetFormula(10, 2, 10, 45).edgeOffset, 8.00637, 1e-5);
    EXPECT_NEAR(sheetFormula(10, 2, 10, 180).edgeOffset, -5023.39, 0.01);
    EXPECT_EQ(cylinderFormula(100, 5, 0).scaledMoment, 0.0f);  // only the sphere scales M
}

TEST(ForwardModels, SingularPointsGiveValuesThatAreNotFinite) {
    // The parameter entry accepts these; the sampling leaves such values out.
    EXPECT_FALSE(std::isfinite(sphereFormula(1, 0, 0).value(0)));
    EXPECT_FALSE(std::isfinite(cylinderFormula(1, 0, 30).value(0)));
    EXPECT_FALSE(std::isfinite(sheetFormula(10, 2, 10, 0).value(3)));   // tan(0) = 0
    EXPECT_FALSE(std::isfinite(sheetFormula(10, 0, 10, 45).value(0)));  // ln(0)
    // Away from the origin, h = 0 is harmless.
    EXPECT_NEAR(cylinderFormula(1, 0, 0).value(4), 0.25, 1e-12);
}

// The real-distance evaluation that refinement uses: at whole distances it is the grid's
// value bit for bit, and between them it follows the same formula.
TEST(ForwardModels, RealDistanceValueIsTheGridValueAtWholeDistances) {
    const BodyFormula bodies[] = {sphereFormula(4000, 25, 30), cylinderFormula(1500, 20, 60),
                                  sheetFormula(30, 10, 60, 50), sheetFormula(25, 15, 90, 120),
                                  sphereFormula(1, 0, 0)};
    for (const BodyFormula& f : bodies) {
        for (const std::int64_t d : {-1499, -250, -7, -1, 0, 1, 3, 64, 1000, 99'999'999}) {
            const double grid = f.value(d), real = f.valueAt(static_cast<double>(d));
            if (std::isnan(grid)) {
                EXPECT_TRUE(std::isnan(real)) << d;
            } else {
                EXPECT_EQ(real, grid) << d;
            }
        }
    }
    // Half a metre right of the origin: 25 M (0.5 c - h s) / (0.25 + h^2)^1.5 by hand.
    const BodyFormula s = sphereFormula(4000, 25, 30);
    const double c = static_cast<double>(s.cosTheta), sn = static_cast<double>(s.sinTheta);
    EXPECT_NEAR(s.valueAt(0.5), 100000.0 * (0.5 * c - 25.0 * sn) / std::pow(625.25, 1.5), 1e-9);
}

}  // namespace
}  // namespace korvelan
