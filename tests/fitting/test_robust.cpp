// The robust misfit: Huber's loss and its root residuals, the MAD scale, and the robust
// refinement on a profile with spikes planted: every spike found, no clean point suspect, the
// fit within the noise of the fit without the spikes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fitting/refine.h"
#include "fitting/robust_loss.h"
#include "tests/fitting/sample_models.h"

namespace korvelan {
namespace {

TEST(HuberLoss, RootResidualsSquareToTwiceTheLossAndTheirSlopeIsItsDerivative) {
    constexpr double s = 2.5;
    for (const double r : {-40.0, -3.3625, -1.0, 0.0, 0.7, 3.3625, 3.4, 12.0, 1.0e6}) {
        SCOPED_TRACE(r);
        double slope = 0.0;
        const double root = huberRootResidual(r, s, slope);
        EXPECT_NEAR(root * root, 2.0 * HuberLoss::rho(r / s) * s * s, 1e-9 * (1.0 + root * root));
        EXPECT_EQ(std::signbit(root), std::signbit(r));
        constexpr double h = 1e-6;
        double ignored = 0.0;
        const double numeric =
            (huberRootResidual(r + h, s, ignored) - huberRootResidual(r - h, s, ignored)) / (2 * h);
        EXPECT_NEAR(slope, numeric, 1e-5);
    }
    // Quadratic within the threshold, linear beyond, the two meeting smoothly.
    EXPECT_DOUBLE_EQ(HuberLoss::rho(1.0), 0.5);
    EXPECT_DOUBLE_EQ(HuberLoss::rho(10.0), 1.345 * 10.0 - 1.345 * 1.345 / 2);
    EXPECT_DOUBLE_EQ(HuberLoss::psi(-10.0), -1.345);
}

TEST(HuberLoss, ScaleIsTheMedianAbsoluteDeviationAndIgnoresSpikes) {
    // Residuals 1..9 about 5: deviations 0..4, median 2.
    const std::vector<double> even{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_DOUBLE_EQ(robustScale(even, 0.0), 1.4826 * 2.0);
    std::vector<double> spiked = even;
    spiked[0] = -1.0e4;
    spiked[8] = 1.0e5;
    EXPECT_DOUBLE_EQ(robustScale(spiked, 0.0), 1.4826 * 2.0);
    // An exact fit of most points still has a scale: the values' own resolution.
    const std::vector<double> exact{0, 0, 0, 0, 7};
    EXPECT_GT(robustScale(exact, 1000.0), 0.0);
    EXPECT_LT(robustScale(exact, 1000.0), 1e-3);
}

// SPHERE.DAT (noise about 1 mV) with the sphere 20 % off, and spikes planted.
constexpr int Spikes[] = {9, 23, 44, 66, 88};
constexpr double SpikeSizes[] = {60, -45, 150, 35, -80};

std::unique_ptr<Workspace> spikedSphere(bool spiked) {
    auto w = std::make_unique<Workspace>();
    testing::sampleModel(*w, "SPHERE.DAT", 0.2f);
    if (spiked) {
        for (std::size_t k = 0; k < std::size(Spikes); ++k) {
            float& v = w->profile.v[static_cast<std::size_t>(Spikes[k] - 1)];
            v = static_cast<float>(static_cast<double>(v) + SpikeSizes[k]);
        }
    }
    return w;
}

TEST(RobustRefinement, FindsEverySpikeAndFitsAsIfTheyWereMasked) {
    const auto w = spikedSphere(true);
    RefineOptions robust;
    robust.robust = true;
    const RefineResult r = refineModel(w->profile, w->table, w->curve, robust);
    ASSERT_TRUE(r.changed());
    EXPECT_EQ(r.suspect, std::vector<int>(std::begin(Spikes), std::end(Spikes)));
    // The scale is the noise's, about 1 mV, whatever the spikes.
    EXPECT_GT(r.robustScale, 0.5);
    EXPECT_LT(r.robustScale, 2.0);

    // The clean fit: least squares with the spikes masked.
    const auto clean = spikedSphere(true);
    for (const int p : Spikes) clean->table.masked[static_cast<std::size_t>(p - 1)] = true;
    const RefineResult c = refineModel(clean->profile, clean->table, clean->curve);
    ASSERT_TRUE(c.changed());
    // Least squares on every point is pulled off by the spikes.
    const RefineResult plain = refineModel(w->profile, w->table, w->curve);
    bool plainOff = false;
    ASSERT_EQ(r.parameters.size(), c.parameters.size());
    for (std::size_t k = 0; k < c.parameters.size(); ++k) {
        const ParameterResult& a = r.parameters[k];
        const ParameterResult& b = c.parameters[k];
        SCOPED_TRACE(fitParameterName(b.parameter));
        ASSERT_TRUE(a.standardError && b.standardError);
        const double difference = std::fabs(static_cast<double>(a.refined - b.refined));
        EXPECT_LT(difference, 2.0 * *b.standardError);
        // The sandwich's errors are near those of the clean fit.
        EXPECT_GT(*a.standardError, 0.7 * *b.standardError);
        EXPECT_LT(*a.standardError, 1.5 * *b.standardError);
        plainOff =
            plainOff || std::fabs(static_cast<double>(plain.parameters[k].refined - b.refined)) >
                            3.0 * *b.standardError;
    }
    EXPECT_TRUE(plainOff);
    // The RMS reported is the plain one, of every point that counts.
    EXPECT_EQ(r.after.count, 101);
    EXPECT_GT(r.after.rms, 10.0);
}

TEST(RobustRefinement, NoCleanPointIsSuspectAndHeldParametersAreRefusedAsWithout) {
    const auto w = spikedSphere(false);
    RefineOptions robust;
    robust.robust = true;
    const RefineResult r = refineModel(w->profile, w->table, w->curve, robust);
    ASSERT_TRUE(r.changed());
    EXPECT_TRUE(r.suspect.empty());
    for (const FitParameter p :
         {FitParameter::OriginX, FitParameter::Moment, FitParameter::Depth, FitParameter::Angle}) {
        robust.fixed.holdEverywhere(p);
    }
    EXPECT_EQ(refineModel(w->profile, w->table, w->curve, robust).outcome,
              RefineOutcome::NothingFree);
}

}  // namespace
}  // namespace korvelan
