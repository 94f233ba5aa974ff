// The posterior of a fit: its 68 % intervals cover the truth about as often as they should
// over a set of noisy profiles, the same seed repeats every number, the moment keeps the
// fit's sign, the progress it shows and a stop, and the cases that cannot be sampled say
// why.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "inference/posterior.h"
#include "inference/search.h"
#include "records/workspace.h"
#include "tests/inference/synthetic_profiles.h"

namespace korvelan {
namespace {

using testing::makeProfile;
using testing::SyntheticProfile;
using testing::TrueBody;

using M = BodyModel;

double truthOf(const TrueBody& b, FitParameter p) {
    switch (p) {
        case FitParameter::OriginX:
            return b.originX;
        case FitParameter::Moment:
            return b.moment;
        case FitParameter::Depth:
            return b.depth;
        case FitParameter::LowerDepth:
            return b.lowerDepth;
        case FitParameter::Angle:
        case FitParameter::Level:
        case FitParameter::Gradient:
            break;
    }
    return b.polAngle;
}

RefineResult fitOf(const ProfileData& profile, const std::vector<TrueBody>& bodies) {
    std::vector<M> models;
    for (const TrueBody& b : bodies) models.push_back(b.model);
    return searchModel(profile, ModelTable{}, models, {}).result;
}

// Forty profiles of one body each (a sphere, a cylinder or a sheet) with independent noise:
// of their 173 free parameters, about 118 should lie within their 68 % intervals and 164
// within their 95 % ones. A body's parameters move together, so the counts scatter widely
// from one set of profiles to the next; fewer than 87 (50 %) or more than 147 (85 %) within
// the 68 % intervals, or fewer than 147 (85 %) within the 95 % ones, would say the intervals
// are too narrow or too wide.
TEST(Posterior, IntervalsCoverTheTruth68PercentOnes87To147Of173And95PercentOnesAtLeast147) {
    const std::vector<TrueBody> truths{{M::Sphere, 104, 600, 15, 0, 120},
                                       {M::Cylinder, 92.5, 800, 10, 0, 200},
                                       {M::Sheet, 110, 30, 8, 40, 130}};
    int covered = 0, covered95 = 0, total = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const TrueBody& truth = truths[(seed - 1) % truths.size()];
        SyntheticProfile s{{truth}, 0, 2, 101, 2.0};
        s.seed = seed;
        const auto profileRecord = std::make_unique<ProfileData>(makeProfile(s));
        const ProfileData& profile = *profileRecord;
        const RefineResult fit = fitOf(profile, {truth});
        ASSERT_TRUE(fit.changed());
        PosteriorSettings settings;
        settings.samples = 6400;
        settings.seed = seed;
        const Posterior post = samplePosterior(profile, fit, settings);
        ASSERT_TRUE(post.refusal.empty()) << post.refusal;
        EXPECT_GT(post.acceptance, 0.2);
        EXPECT_LT(post.acceptance, 0.8);
        const TrueBody found = testing::asFound(
            truth, static_cast<double>(rowParameter(fit.table, 1, FitParameter::Angle)));
        for (const PosteriorParameter& p : post.parameters) {
            ++total;
            const double value = truthOf(found, p.parameter);
            if (p.p16 <= value && value <= p.p84) ++covered;
            if (p.p2_5 <= value && value <= p.p97_5) ++covered95;
        }
    }
    ASSERT_EQ(total, 173);
    EXPECT_GE(covered, 87) << covered << " of 173 within the 68 % intervals";
    EXPECT_LE(covered, 147) << covered << " of 173 within the 68 % intervals";
    EXPECT_GE(covered95, 147) << covered95 << " of 173 within the 95 % intervals";
}

TEST(Posterior, SameSeedRepeatsEveryNumberAndTheMomentKeepsItsSign) {
    const TrueBody truth{M::Cylinder, 92.5, -800, 10, 0, 200};
    const auto profileRecord =
        std::make_unique<ProfileData>(makeProfile({{truth}, 0, 2, 101, 1.0}));
    const ProfileData& profile = *profileRecord;
    const RefineResult fit = fitOf(profile, {truth});
    ASSERT_TRUE(fit.changed());
    PosteriorSettings settings;
    settings.samples = 3000;
    settings.seed = 7;
    const Posterior a = samplePosterior(profile, fit, settings);
    const Posterior b = samplePosterior(profile, fit, settings);
    ASSERT_TRUE(a.refusal.empty()) << a.refusal;
    EXPECT_EQ(a.chain, b.chain);
    EXPECT_EQ(a.samples, 3000u);
    EXPECT_EQ(a.chain.size(), 3000u * 4u);
    EXPECT_EQ(a.acceptance, b.acceptance);
    settings.seed = 8;
    EXPECT_NE(samplePosterior(profile, fit, settings).chain, a.chain);

    const float m = rowParameter(fit.table, 1, FitParameter::Moment);
    for (std::size_t i = 0; i < a.samples; ++i) {
        ASSERT_EQ(std::signbit(a.chain[i * 4 + 1]), std::signbit(m)) << "sample " << i;
    }
}

// A sheet whose depth the data hardly tell (an error far larger than h, as for a sheet
// found on its depth's bound): the walkers start with their own h spread widely, and each
// one's H still above its h, so that every sample keeps H > h.
TEST(Posterior, ASheetsWalkersStartWithHAboveTheirOwnDepth) {
    const TrueBody truth{M::Sheet, 110, 30, 8, 40, 130};
    const auto profileRecord =
        std::make_unique<ProfileData>(makeProfile({{truth}, 0, 2, 101, 0.5}));
    const ProfileData& profile = *profileRecord;
    RefineResult fit = fitOf(profile, {truth});
    ASSERT_TRUE(fit.changed());
    for (ParameterResult& p : fit.parameters) {
        if (p.parameter == FitParameter::Depth) p.standardError = 300.0;
    }
    PosteriorSettings settings;
    settings.samples = 2000;
    const Posterior post = samplePosterior(profile, fit, settings);
    ASSERT_TRUE(post.refusal.empty()) << post.refusal;
    // The columns: x0, M, h, H, angle.
    for (std::size_t i = 0; i < post.samples; ++i) {
        ASSERT_GT(post.chain[i * 5 + 3], post.chain[i * 5 + 2]) << "sample " << i;
    }
}

// A chain far too short for its autocorrelation times (32 steps of each walker) says so, and
// which parameters; automatic sampling goes on until every chain is longer than 50 of them,
// in whole steps of the walkers.
TEST(Posterior, AShortChainIsNotConvergedAndAutomaticSamplingGoesOnUntilItIs) {
    const TrueBody truth{M::Sphere, 104, 600, 15, 0, 120};
    const auto profileRecord = makeProfile({{truth}, 60, 2, 41, 1.0});
    const ProfileData& profile = *profileRecord;
    const RefineResult fit = fitOf(profile, {truth});
    ASSERT_TRUE(fit.changed());
    PosteriorSettings settings;
    settings.samples = 1000;
    const Posterior brief = samplePosterior(profile, fit, settings);
    ASSERT_TRUE(brief.refusal.empty()) << brief.refusal;
    EXPECT_EQ(brief.steps, 32u);
    EXPECT_FALSE(brief.converged);
    EXPECT_EQ(brief.stopped, PosteriorStop::Samples);
    for (const PosteriorParameter& p : brief.parameters) {
        EXPECT_EQ(p.converged, 50.0 * p.autocorrelation < 32.0) << fitParameterName(p.parameter);
        EXPECT_DOUBLE_EQ(p.effectiveSamples, 1000.0 / p.autocorrelation);
    }

    settings.automatic = true;
    const Posterior full = samplePosterior(profile, fit, settings);
    ASSERT_TRUE(full.refusal.empty()) << full.refusal;
    EXPECT_EQ(full.stopped, PosteriorStop::Converged);
    EXPECT_TRUE(full.converged);
    EXPECT_GE(full.samples, 10000u);
    EXPECT_EQ(full.samples, full.steps * full.walkers);
    EXPECT_EQ(full.chain.size(), full.samples * 4);
    for (const PosteriorParameter& p : full.parameters) {
        EXPECT_TRUE(p.converged) << fitParameterName(p.parameter);
        EXPECT_LT(50.0 * p.autocorrelation, static_cast<double>(full.steps));
    }
}

// The progress shown along the way: the samples kept so far of those being drawn, none
// during the burn-in, and a share of the steps that never falls and reaches 1 with the last
// step asked for; with `automatic`, the samples of each check in turn. Watching changes no
// number, and a stop asked for ends the sampling at once with a refusal.
TEST(Posterior, ProgressCountsTheSamplesAndAStopEndsTheSampling) {
    const TrueBody truth{M::Sphere, 104, 600, 15, 0, 120};
    const auto profileRecord = makeProfile({{truth}, 60, 2, 41, 1.0});
    const ProfileData& profile = *profileRecord;
    const RefineResult fit = fitOf(profile, {truth});
    ASSERT_TRUE(fit.changed());
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "3000 samples");
        PosteriorSettings settings;
        settings.samples = 3000;
        settings.automatic = automatic;
        const Posterior unwatched = samplePosterior(profile, fit, settings);
        std::vector<WorkProgress> shown;
        settings.progress = [&shown](const WorkProgress& p) {
            shown.push_back(p);
            return false;
        };
        const Posterior post = samplePosterior(profile, fit, settings);
        ASSERT_TRUE(post.refusal.empty()) << post.refusal;
        EXPECT_EQ(post.chain, unwatched.chain);
        // Before the first step, then after each of the burn-in and the kept steps.
        ASSERT_EQ(shown.size(), 1 + post.burnIn + post.steps);
        EXPECT_EQ(shown.front().share, 0.0);
        EXPECT_EQ(shown[post.burnIn].done, 0u);
        EXPECT_EQ(shown[post.burnIn + 1].done, post.walkers);
        for (std::size_t i = 1; i < shown.size(); ++i) {
            ASSERT_GE(shown[i].share, shown[i - 1].share) << "call " << i;
            ASSERT_GE(shown[i].done, shown[i - 1].done) << "call " << i;
            ASSERT_GE(shown[i].total, shown[i - 1].total) << "call " << i;
            ASSERT_LE(shown[i].done, shown[i].total) << "call " << i;
        }
        EXPECT_EQ(shown.back().done, post.samples);
        EXPECT_EQ(shown.back().total, post.samples);
        if (automatic) {
            EXPECT_GT(post.samples, shown.front().total);  // it went on beyond its first check
            EXPECT_LT(shown.back().share, 1.0);            // short of its limit
        } else {
            EXPECT_EQ(shown.front().total, 3000u);
            EXPECT_EQ(shown.back().share, 1.0);
        }

        std::size_t calls = 0;
        settings.progress = [&calls](const WorkProgress& p) {
            ++calls;
            return p.done >= 1000;
        };
        EXPECT_EQ(samplePosterior(profile, fit, settings).refusal, "the sampling was stopped");
        EXPECT_EQ(calls, 1 + post.burnIn + (1000 + post.walkers - 1) / post.walkers);
    }
}

// A body beyond where x0 may go: the fit stands on x0's bound of 800 m (L = 200 m beyond the
// profile's end), and the posterior's interval is cut there, which it says; the others are
// not.
TEST(Posterior, AnIntervalCutByItsBoundIsNoted) {
    const TrueBody truth{M::Cylinder, 1040, 80000, 80, 0, 10};
    SyntheticProfile s{{truth}, 0, 4, 101, 1.0};
    const auto profileRecord = makeProfile(s);
    const ProfileData& profile = *profileRecord;
    const auto records = std::make_unique<Workspace>();
    Workspace& w = *records;
    w.profile = profile;
    testing::addBody(w, {M::Cylinder, 600, 16000, 80, 0, 10});
    const RefineResult fit = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(fit.changed());
    ASSERT_TRUE(fit.firstAtBound().has_value());
    PosteriorSettings settings;
    settings.samples = 6400;
    const Posterior post = samplePosterior(profile, fit, settings);
    ASSERT_TRUE(post.refusal.empty()) << post.refusal;
    for (const PosteriorParameter& p : post.parameters) {
        EXPECT_EQ(p.atBound, p.parameter == FitParameter::OriginX) << fitParameterName(p.parameter);
    }
    EXPECT_EQ(post.parameters[0].bound, 800.0);
    EXPECT_GT(post.parameters[0].p97_5, 800.0 - 1.2);
}

TEST(Posterior, RefusesWhatCannotBeSampled) {
    const TrueBody truth{M::Sphere, 104, 600, 15, 0, 120};
    const auto profileRecord =
        std::make_unique<ProfileData>(makeProfile({{truth}, 0, 2, 101, 1.0}));
    const ProfileData& profile = *profileRecord;
    const RefineResult fit = fitOf(profile, {truth});
    PosteriorSettings settings;
    EXPECT_FALSE(samplePosterior(profile, fit, settings).refusal.empty());  // no samples
    settings.samples = 100;
    RefineResult held = fit;
    for (ParameterResult& p : held.parameters) p.held = true;
    EXPECT_FALSE(samplePosterior(profile, held, settings).refusal.empty());
    RefineResult exact = fit;
    exact.sigmaSquared = 0.0;
    EXPECT_FALSE(samplePosterior(profile, exact, settings).refusal.empty());
}

}  // namespace
}  // namespace korvelan
