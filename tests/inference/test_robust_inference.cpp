// The robust search and posterior: on a profile with spikes, every model is found on the
// anomaly and none on a spike, the spikes are the suspect points, a robust comparison ranks
// by the Huber loss, and the posterior with Student's t errors is that of the profile without
// the spikes.

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "inference/model_comparison.h"
#include "inference/posterior.h"
#include "inference/search.h"
#include "tests/inference/synthetic_profiles.h"

namespace korvelan {
namespace {

using M = BodyModel;

// A sphere under a line of 201 points with noise of 1 mV, and spikes of up to 1.5 V far
// out on both flanks, where a body of a few centimetres' depth explains one exactly.
constexpr int Spikes[] = {20, 61, 170};
constexpr double SpikeSizes[] = {1500, -250, 300};

HeapRecord<ProfileData> spikedProfile() {
    testing::SyntheticProfile p;
    p.bodies = {{M::Sphere, 200, 3000, 20, 0, 40}};
    p.step = 2.0;
    p.points = 201;
    p.noise = 1.0;
    p.seed = 7;
    HeapRecord<ProfileData> profile = testing::makeProfile(p);
    for (std::size_t k = 0; k < std::size(Spikes); ++k) {
        float& v = profile->v[static_cast<std::size_t>(Spikes[k] - 1)];
        v = static_cast<float>(static_cast<double>(v) + SpikeSizes[k]);
    }
    return profile;
}

TEST(RobustSearch, NeverPlacesABodyOnASpike) {
    const HeapRecord<ProfileData> profile = spikedProfile();
    // Least squares is best served by a shallow body on the largest spike.
    const M sphere = M::Sphere;
    const ModelSearchResult plain =
        searchModel(*profile, ModelTable{}, std::span<const M>(&sphere, 1), {});
    ASSERT_TRUE(plain.result.changed());
    EXPECT_NEAR(plain.result.table.rows[0].originX, profile->x[Spikes[0] - 1], 2.0f);
    ModelSearchOptions options;
    options.robust = true;
    for (const M model : {M::Sphere, M::Cylinder, M::Sheet}) {
        SCOPED_TRACE(bodyName(model));
        const ModelSearchResult s =
            searchModel(*profile, ModelTable{}, std::span<const M>(&model, 1), options);
        ASSERT_TRUE(s.result.changed());
        const BodyRow& row = s.result.table.rows[0];
        EXPECT_NEAR(row.originX, 200.0f, 10.0f);
        EXPECT_GT(row.depth, 5.0f);
        for (const int spike : Spikes) {
            EXPECT_GT(std::fabs(row.originX - profile->x[static_cast<std::size_t>(spike - 1)]),
                      20.0f);
        }
        EXPECT_EQ(s.result.suspect, std::vector<int>(std::begin(Spikes), std::end(Spikes)));
    }
}

TEST(RobustSearch, ComparesByTheHuberLoss) {
    const HeapRecord<ProfileData> profile = spikedProfile();
    ModelSearchOptions options;
    options.robust = true;
    const ModelComparison comparison = compareModels(*profile, ModelTable{}, options);
    const std::vector<ComparedModel>& compared = comparison.ranked;
    ASSERT_FALSE(compared.empty());
    EXPECT_EQ(compared.front().models, std::vector<M>{M::Sphere});
    for (const ComparedModel& c : compared) {
        SCOPED_TRACE(c.models.size());
        const RefineResult& r = c.search.result;
        const double n = r.after.count;
        EXPECT_NEAR(c.bic, n * std::log(2.0 * r.huberLoss / n) + c.parameters * std::log(n),
                    1e-9 * std::fabs(c.bic));
    }
}

TEST(RobustPosterior, IsThatOfTheProfileWithoutItsSpikes) {
    const HeapRecord<ProfileData> profile = spikedProfile();
    const ModelTable truth = testing::trueTable({{M::Sphere, 200, 3000, 20, 0, 40}});
    HeapRecord<ModelCurve> curve;
    ASSERT_TRUE(computedCurve(*profile, truth, *curve));
    RefineOptions robust;
    robust.robust = true;
    const RefineResult fit = refineModel(*profile, truth, *curve, robust);
    ASSERT_TRUE(fit.changed());
    ModelTable masked = truth;
    for (const int spike : Spikes) masked.masked[static_cast<std::size_t>(spike - 1)] = true;
    const RefineResult clean = refineModel(*profile, masked, *curve);
    ASSERT_TRUE(clean.changed());
    PosteriorSettings settings;
    settings.samples = 40000;
    const Posterior t = samplePosterior(*profile, fit, settings);
    const Posterior gauss = samplePosterior(*profile, clean, settings);
    ASSERT_TRUE(t.refusal.empty()) << t.refusal;
    ASSERT_EQ(t.parameters.size(), gauss.parameters.size());
    for (std::size_t k = 0; k < t.parameters.size(); ++k) {
        const PosteriorParameter& a = t.parameters[k];
        const PosteriorParameter& b = gauss.parameters[k];
        SCOPED_TRACE(fitParameterName(b.parameter));
        const double width = b.p84 - b.p16;
        EXPECT_NEAR(a.median, b.median, width);
        const double ratio = (a.p84 - a.p16) / width;
        EXPECT_GT(ratio, 0.7);
        EXPECT_LT(ratio, 1.5);
    }
}

}  // namespace
}  // namespace korvelan
