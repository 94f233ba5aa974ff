// The shape factor q of one anomaly: recovered within two standard errors for a sphere, a
// horizontal cylinder and a vertical cylinder's field (q = 0.5) in noise, with and without a
// regional; a noise-free sphere exactly; q beyond its range held on its bound; the nearest
// simple shape; and the posterior of q about the fit, repeated for its seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bodies/body_terms.h"
#include "bodies/forward_models.h"
#include "inference/seeded_random.h"
#include "inference/shape_factor.h"
#include "records/heap_record.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "tests/fitting/sample_models.h"

namespace korvelan {
namespace {

// 101 points from 0 to 500 m of `anomaly`, a line level + gradient (x - 250) and Gaussian
// noise of `noise` mV.
HeapRecord<ProfileData> profileOf(const std::function<double(double)>& anomaly, double noise,
                                  std::uint64_t seed, double level = 0.0, double gradient = 0.0) {
    HeapRecord<ProfileData> profile;
    ProfileData& p = *profile;
    SeededRandom random(seed);
    p.pointCount = 101;
    for (std::size_t i = 0; i < 101; ++i) {
        const double x = 5.0 * static_cast<double>(i);
        p.x[i] = static_cast<float>(x);
        p.v[i] = static_cast<float>(anomaly(x) + level + gradient * (x - 250.0) +
                                    noise * random.normal());
    }
    p.startX = p.x[0];
    p.endX = p.x[100];
    return profile;
}

std::function<double(double)> bodyAnomaly(const testing::TrueBody& b) {
    return [f = testing::formulaOf(b), x0 = static_cast<double>(b.originX)](double x) {
        return f.valueAt(x - x0);
    };
}

// The general body of shape factor q, K = k, at `angle` degrees.
std::function<double(double)> generalAnomaly(double x0, double k, double h, double angle,
                                             double q) {
    const BodyAngle a(angle);
    return [=](double x) { return generalBodyValue(k * a.cosine, k * a.sine, h, q, x - x0); };
}

struct RecoveryCase {
    std::string name;
    std::function<double(double)> anomaly;
    double q;
    SimpleShape nearest;
    bool regional;
};

TEST(ShapeFactor, IsRecoveredWithinTwoStandardErrors) {
    using M = BodyModel;
    const std::vector<RecoveryCase> cases = {
        {"sphere", bodyAnomaly({M::Sphere, 250, 4000, 25, 0, 30}), 1.5, SimpleShape::Sphere, false},
        {"horizontal cylinder", bodyAnomaly({M::Cylinder, 320, 1500, 20, 0, 60}), 1.0,
         SimpleShape::HorizontalCylinder, false},
        {"vertical cylinder", generalAnomaly(180, 80, 20, 80, 0.5), 0.5,
         SimpleShape::VerticalCylinder, false},
        {"cylinder on a regional", bodyAnomaly({M::Cylinder, 320, 1500, 20, 0, 60}), 1.0,
         SimpleShape::HorizontalCylinder, true},
    };
    for (std::uint64_t seed : {1u, 2u}) {
        for (const RecoveryCase& c : cases) {
            SCOPED_TRACE(c.name + ", seed " + std::to_string(seed));
            const auto profile =
                profileOf(c.anomaly, 1.0, seed, c.regional ? 40.0 : 0.0, c.regional ? 0.05 : 0.0);
            ModelTable table;
            table.regional.on = c.regional;
            table.regional.centreX = 250.0f;
            const ShapeFactorFit fit = fitShapeFactor(*profile, table);
            ASSERT_TRUE(fit.fitted()) << fit.refusal;
            ASSERT_TRUE(fit.sd.has_value());
            EXPECT_GT(*fit.sd, 0.0);
            EXPECT_LT(std::fabs(fit.q - c.q), 2.0 * *fit.sd) << "q " << fit.q << " sd " << *fit.sd;
            EXPECT_LT(*fit.sd, 0.05);  // well apart from the next simple shape
            EXPECT_EQ(nearestSimpleShape(fit.q), c.nearest);
            EXPECT_TRUE(fit.atBound.empty());
            EXPECT_EQ(fit.parameters, c.regional ? 7 : 5);
            // About 1 mV of noise is left.
            EXPECT_NEAR(std::sqrt(fit.sigmaSquared), 1.0, 0.25);
            if (c.regional) {
                EXPECT_NEAR(fit.gradient, 0.05, 0.01);
            }
        }
    }
}

// Without noise a sphere is found as it was made: q = 1.5, K = 25 M, its place, depth and angle.
TEST(ShapeFactor, ANoiseFreeSphereIsFoundExactly) {
    const auto profile = profileOf(bodyAnomaly({BodyModel::Sphere, 230, 4000, 25, 0, 300}), 0.0, 1);
    const ShapeFactorFit fit = fitShapeFactor(*profile, ModelTable{});
    ASSERT_TRUE(fit.fitted());
    EXPECT_NEAR(fit.q, 1.5, 1e-4);
    EXPECT_NEAR(fit.k, 25.0 * 4000.0, 25.0 * 4000.0 * 1e-3);
    EXPECT_NEAR(fit.x0, 230.0, 1e-3);
    EXPECT_NEAR(fit.h, 25.0, 1e-3);
    EXPECT_NEAR(fit.angle, 300.0, 1e-2);
    EXPECT_EQ(nearestSimpleShape(fit.q), SimpleShape::Sphere);
}

// A body whose field falls off faster than q = 2.5 allows is held on q's bound, which then has
// no standard error; too few points for the parameters is refused.
TEST(ShapeFactor, BeyondItsRangeItStandsOnItsBound) {
    const auto profile = profileOf(generalAnomaly(250, 1.0e10, 30, 40, 3.2), 0.5, 3);
    const ShapeFactorFit fit = fitShapeFactor(*profile, ModelTable{});
    ASSERT_TRUE(fit.fitted());
    EXPECT_NEAR(fit.q, MostShapeFactor, 1e-3);
    EXPECT_EQ(fit.atBound, std::vector<std::string_view>{"q"});
    EXPECT_FALSE(fit.sd.has_value());

    HeapRecord<ProfileData> few;
    few->pointCount = 5;
    for (std::size_t i = 0; i < 5; ++i) {
        few->x[i] = static_cast<float>(i);
        few->v[i] = static_cast<float>(i * i);
    }
    EXPECT_EQ(fitShapeFactor(*few, ModelTable{}).refusal, "no more points than free parameters");
}

TEST(ShapeFactor, NearestSimpleShapeTakesTheLargerQOnATie) {
    const struct {
        double q;
        SimpleShape nearest;
    } cases[] = {
        {2.5, SimpleShape::Sphere},
        {1.25, SimpleShape::Sphere},
        {1.2499, SimpleShape::HorizontalCylinder},
        {0.75, SimpleShape::HorizontalCylinder},
        {0.7499, SimpleShape::VerticalCylinder},
        {0.2, SimpleShape::VerticalCylinder},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestSimpleShape(c.q), c.nearest) << c.q;
}

// The posterior of q lies about the fit, its 68 % interval about as wide as two standard
// errors; the same seed gives the same numbers.
TEST(ShapeFactor, ThePosteriorOfQLiesAboutTheFit) {
    const auto profile =
        profileOf(bodyAnomaly({BodyModel::Cylinder, 320, 1500, 20, 0, 60}), 1.0, 4);
    const ShapeFactorFit fit = fitShapeFactor(*profile, ModelTable{});
    ASSERT_TRUE(fit.fitted() && fit.sd);
    PosteriorSettings settings;
    settings.samples = 20000;
    settings.seed = 7;
    const ShapePosterior post = sampleShapeFactor(*profile, ModelTable{}, fit, settings);
    ASSERT_TRUE(post.refusal.empty()) << post.refusal;
    EXPECT_EQ(post.samples, 20000u);
    EXPECT_LT(post.p2_5, post.p16);
    EXPECT_LT(post.p16, post.median);
    EXPECT_LT(post.median, post.p84);
    EXPECT_LT(post.p84, post.p97_5);
    EXPECT_NEAR(post.median, fit.q, *fit.sd);
    const double width = post.p84 - post.p16;
    EXPECT_GT(width, *fit.sd);
    EXPECT_LT(width, 4.0 * *fit.sd);
    EXPECT_FALSE(post.atBound);
    EXPECT_GT(post.acceptance, 0.1);

    const ShapePosterior again = sampleShapeFactor(*profile, ModelTable{}, fit, settings);
    EXPECT_EQ(again.median, post.median);
    EXPECT_EQ(again.p97_5, post.p97_5);
    EXPECT_EQ(again.autocorrelation, post.autocorrelation);

    // Shown its progress, it counts up to its samples and the same numbers come out; asked
    // to stop, it gives none.
    std::size_t lastDone = 0, lastTotal = 0;
    settings.progress = [&](const WorkProgress& p) {
        EXPECT_GE(p.done, lastDone);
        lastDone = p.done;
        lastTotal = p.total;
        return false;
    };
    const ShapePosterior shown = sampleShapeFactor(*profile, ModelTable{}, fit, settings);
    EXPECT_EQ(shown.median, post.median);
    EXPECT_EQ(lastDone, 20000u);
    EXPECT_EQ(lastTotal, 20000u);
    int calls = 0;
    settings.progress = [&calls](const WorkProgress&) { return ++calls > 3; };
    const ShapePosterior stopped = sampleShapeFactor(*profile, ModelTable{}, fit, settings);
    EXPECT_EQ(stopped.refusal, "the sampling was stopped");
}

}  // namespace
}  // namespace korvelan
