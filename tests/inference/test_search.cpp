// The search for a model's bodies with no start values: synthetic profiles of one to three
// bodies of each model, with noise, found to within a few standard errors of the truth at an
// RMS no higher than the truth's; the linear solve of the moments; determinism for a seed;
// the start rows kept when nothing better is found; the cases that cannot be searched.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fitting/misfit.h"
#include "inference/search.h"
#include "tests/fitting/sample_models.h"
#include "tests/inference/synthetic_profiles.h"

namespace korvelan {
namespace {

using testing::makeProfile;
using testing::SyntheticProfile;
using testing::TrueBody;
using testing::trueTable;

using M = BodyModel;

struct SearchCase {
    std::string name;
    SyntheticProfile profile;
    // Points (1-based) spoilt by a spike of 40 mV and masked.
    std::vector<int> spikes{};
};

std::vector<SearchCase> searchCases() {
    return {
        {"sphere", {{{M::Sphere, 104, 600, 15, 0, 120}}, 0, 2, 101, 0.5}},
        {"cylinder", {{{M::Cylinder, 82.5, 800, 10, 0, 200}}, 0, 2, 101, 0.5}},
        {"sheet", {{{M::Sheet, 110, 30, 8, 40, 130}}, 0, 2, 101, 0.5}},
        {"two spheres", {{{M::Sphere, 60, 400, 12, 0, 150}, {M::Sphere, 140, -300, 10, 0, 230}},
                         0, 2, 101, 0.5}},
        {"cylinder and sheet",
         {{{M::Cylinder, 70, 500, 9, 0, 100}, {M::Sheet, 150, -25, 6, 30, 100}}, 0, 2, 101, 0.5}},
        {"sphere, cylinder and sheet",
         {{{M::Sphere, 60, 700, 14, 0, 160},
           {M::Cylinder, 150, 600, 11, 0, 250},
           {M::Sheet, 250, 20, 7, 35, 110}},
          0, 3, 101, 0.5}},
        {"sheet on a regional, two spikes masked",
         {{{M::Sheet, 110, -30, 8, 40, 130}}, 0, 2, 101, 0.5, 12, 0.08, 100},
         {30, 31}},
        {"sphere and cylinder on a regional",
         {{{M::Sphere, 50, 500, 12, 0, 140}, {M::Cylinder, 140, -700, 9, 0, 210}},
          0, 2, 101, 0.5, -20, -0.1, 100}},
    };
}

// Row `row`'s value of `p` and its standard error in the result.
const ParameterResult* parameterOf(const RefineResult& r, int row, FitParameter p) {
    for (const ParameterResult& pr : r.parameters) {
        if (pr.row == row && pr.parameter == p) return &pr;
    }
    return nullptr;
}

TEST(Search, FindsSyntheticBodiesFromNoStartWithinFewStandardErrors) {
    for (const SearchCase& c : searchCases()) {
        SCOPED_TRACE(c.name);
        ProfileData profile = makeProfile(c.profile);
        // The regional about the middle of the profile, as B turns it on; the spikes masked.
        ModelTable frame;
        const bool regional = c.profile.level != 0.0 || c.profile.gradient != 0.0;
        frame.regional.on = regional;
        frame.regional.centreX = static_cast<float>(c.profile.centre);
        for (const int point : c.spikes) {
            profile.v[static_cast<std::size_t>(point - 1)] += 40.0f;
            frame.masked[static_cast<std::size_t>(point - 1)] = true;
        }
        std::vector<M> models;
        for (const TrueBody& b : c.profile.bodies) models.push_back(b.model);
        const ModelSearchResult s = searchModel(profile, frame, models, {});
        ASSERT_EQ(s.outcome, ModelSearchOutcome::Searched);
        const RefineResult& r = s.result;
        ASSERT_TRUE(r.changed());
        EXPECT_FALSE(s.stopped);

        // The truth's own RMS: the noise. The search's is at most that.
        ModelTable truth = trueTable(c.profile.bodies);
        truth.regional = {regional, frame.regional.centreX, static_cast<float>(c.profile.level),
                          static_cast<float>(c.profile.gradient)};
        truth.masked = frame.masked;
        EXPECT_EQ(r.table.masked, frame.masked);
        EXPECT_EQ(r.table.regional.on, regional);
        EXPECT_EQ(r.after.count, 101 - static_cast<int>(c.spikes.size()));
        if (regional) {
            EXPECT_NEAR(r.table.regional.level, c.profile.level, 1.0);
            EXPECT_NEAR(r.table.regional.gradient, c.profile.gradient, 0.02);
        }
        ModelCurve someCurve;
        someCurve.sampleCount = 1;
        const double truthRms = computeMisfit(profile, truth, someCurve).rms;
        EXPECT_LE(r.after.rms, truthRms);

        // Each true body matched by the found row of its model nearest its origin.
        std::vector<bool> used(c.profile.bodies.size(), false);
        for (const TrueBody& b : c.profile.bodies) {
            int best = 0;
            double nearest = 1e30;
            for (int row = 1; row <= r.table.bodyCount(); ++row) {
                const BodyRow& found = r.table.rows[static_cast<std::size_t>(row - 1)];
                if (used[static_cast<std::size_t>(row - 1)] || modelOfRow(found) != b.model) {
                    continue;
                }
                const double d = std::fabs(found.originX - b.originX);
                if (d < nearest) {
                    nearest = d;
                    best = row;
                }
            }
            ASSERT_GT(best, 0);
            used[static_cast<std::size_t>(best - 1)] = true;
            const TrueBody found = testing::asFound(
                b, static_cast<double>(parameterOf(r, best, FitParameter::Angle)->refined));
            const std::vector<std::pair<FitParameter, double>> truths{
                {FitParameter::OriginX, found.originX},
                {FitParameter::Moment, found.moment},
                {FitParameter::Depth, found.depth},
                {FitParameter::Angle, found.polAngle}};
            for (const auto& [p, value] : truths) {
                const ParameterResult* pr = parameterOf(r, best, p);
                ASSERT_NE(pr, nullptr);
                ASSERT_TRUE(pr->standardError) << fitParameterName(p);
                EXPECT_NEAR(pr->refined, value, 4.0 * *pr->standardError + 0.02)
                    << "row " << best << " " << fitParameterName(p);
            }
            if (b.model == M::Sheet) {
                const ParameterResult* pr = parameterOf(r, best, FitParameter::LowerDepth);
                ASSERT_TRUE(pr && pr->standardError);
                EXPECT_NEAR(pr->refined, b.lowerDepth, 4.0 * *pr->standardError + 0.02);
            }
        }
    }
}

// The sample files, each searched for bodies of the models it was made from, with the
// default seed: the RMS at most the truth's. BODIES.DAT's strong sphere has two lobes that
// outrank its weak cylinder, which the starts must still give a body.
TEST(Search, FindsTheSampleFilesBodiesFromNoStart) {
    for (const std::string name : {"SPHERE.DAT", "CYLINDER.DAT", "SHEET.DAT", "BODIES.DAT",
                                   "LONG.DAT"}) {
        SCOPED_TRACE(name);
        Workspace w;
        testing::loadSample(w, name);
        std::vector<M> models;
        ModelTable truth;
        for (const TrueBody& b : testing::sampleBodies(name)) models.push_back(b.model);
        truth = trueTable(testing::sampleBodies(name));
        const ModelSearchResult s = searchModel(w.profile, ModelTable{}, models, {});
        ASSERT_EQ(s.outcome, ModelSearchOutcome::Searched);
        ASSERT_TRUE(s.result.changed());
        ModelCurve someCurve;
        someCurve.sampleCount = 1;
        EXPECT_LE(s.result.after.rms, computeMisfit(w.profile, truth, someCurve).rms);
    }
}

// The generating model ranks first, by more than 2 in BIC, for a profile of each model (a
// thin sheet comes near a cylinder); the ranking's
// figures follow their definitions.
TEST(Search, ComparisonRanksTheGeneratingModelFirst) {
    const std::vector<TrueBody> truths{{M::Sphere, 104, 600, 15, 0, 120},
                                       {M::Cylinder, 82.5, 800, 10, 0, 200},
                                       {M::Sheet, 110, 30, 8, 40, 130}};
    for (const TrueBody& truth : truths) {
        SCOPED_TRACE(std::string(bodyName(truth.model)));
        const ProfileData profile = makeProfile({{truth}, 0, 2, 101, 1.0});
        const std::vector<ComparedModel> ranked = compareModels(profile, ModelTable{}, {});
        ASSERT_EQ(ranked.size(), 3u);
        EXPECT_EQ(ranked[0].model, truth.model);
        EXPECT_EQ(ranked[0].deltaBic, 0.0);
        EXPECT_GT(ranked[1].deltaBic, 2.0);  // positive evidence on the usual scale
        for (const ComparedModel& c : ranked) {
            const double n = 101.0;
            const double rss = c.search.result.after.sumSquares;
            EXPECT_EQ(c.parameters, bodyParameterCount(c.model));
            EXPECT_NEAR(c.bic, n * std::log(rss / n) + c.parameters * std::log(n), 1e-9);
            EXPECT_NEAR(c.aic, n * std::log(rss / n) + 2.0 * c.parameters, 1e-9);
        }
    }
}

}  // namespace
}  // namespace korvelan
