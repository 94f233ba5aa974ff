// The search for a model's bodies with no start values: synthetic profiles of one to three
// bodies of each model, with noise, found to within a few standard errors of the truth at an
// RMS no higher than the truth's; the linear solve of the moments; determinism for a seed;
// the start rows kept when nothing better is found; the cases that cannot be searched.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bodies/body_terms.h"
#include "fitting/misfit.h"
#include "formats/model_format.h"
#include "inference/model_comparison.h"
#include "inference/search.h"
#include "records/history.h"
#include "records/workspace.h"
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
        {"two spheres",
         {{{M::Sphere, 60, 400, 12, 0, 150}, {M::Sphere, 140, -300, 10, 0, 230}}, 0, 2, 101, 0.5}},
        {"cylinder and sheet",
         {{{M::Cylinder, 70, 500, 9, 0, 100}, {M::Sheet, 150, -25, 6, 30, 100}}, 0, 2, 101, 0.5}},
        {"sphere, cylinder and sheet",
         {{{M::Sphere, 60, 700, 14, 0, 160},
           {M::Cylinder, 150, 600, 11, 0, 250},
           {M::Sheet, 250, 20, 7, 35, 110}},
          0,
          3,
          101,
          0.5}},
        {"sheet on a regional, two spikes masked",
         {{{M::Sheet, 110, -30, 8, 40, 130}}, 0, 2, 101, 0.5, 12, 0.08, 100},
         {30, 31}},
        {"sphere and cylinder on a regional",
         {{{M::Sphere, 50, 500, 12, 0, 140}, {M::Cylinder, 140, -700, 9, 0, 210}},
          0,
          2,
          101,
          0.5,
          -20,
          -0.1,
          100}},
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
        const auto profileRecord = std::make_unique<ProfileData>(makeProfile(c.profile));
        ProfileData& profile = *profileRecord;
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
        const auto someCurveRecord = std::make_unique<ModelCurve>();
        ModelCurve& someCurve = *someCurveRecord;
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

// A sphere 400 m deep under a line of 3 km needs M of 2 * 10^6 mV, beyond what a 9-column
// field shows: found all the same, within a few standard errors and off every bound, its
// row holding values as found, which the model file keeps on a "#V" line.
TEST(Search, FindsADeepSphereWhoseMomentNoFieldShows) {
    SyntheticProfile p;
    p.bodies = {{M::Sphere, 1500, 2.0e6f, 400, 0, 60}};
    p.step = 30.0;
    p.noise = 1.0;
    const auto profileRecord = makeProfile(p);
    const ProfileData& profile = *profileRecord;
    const ModelSearchResult s = searchModel(profile, ModelTable{}, std::vector<M>{M::Sphere}, {});
    ASSERT_EQ(s.outcome, ModelSearchOutcome::Searched);
    const RefineResult& r = s.result;
    ASSERT_TRUE(r.changed());
    EXPECT_LT(r.after.rms, 1.2);
    EXPECT_FALSE(r.firstAtBound().has_value());
    const TrueBody found = testing::asFound(
        p.bodies[0], static_cast<double>(parameterOf(r, 1, FitParameter::Angle)->refined));
    for (const auto& [q, value] : {std::pair{FitParameter::Moment, found.moment},
                                   std::pair{FitParameter::Depth, found.depth}}) {
        const ParameterResult* pr = parameterOf(r, 1, q);
        ASSERT_TRUE(pr && pr->standardError) << fitParameterName(q);
        EXPECT_NEAR(pr->refined, value, 4.0 * *pr->standardError) << fitParameterName(q);
    }
    EXPECT_GT(std::fabs(r.table.rows[0].moment), 1.0e6f);
    EXPECT_TRUE(r.table.valuesAsFound[0]);
    EXPECT_TRUE(needsValuesLine(r.table, 1));
}

// Two profiles of two sheets on a regional, with the noise of a seed on which a search of one
// run, collapsing onto its starts, ends in another minimum (10 and 13 % above the truth's
// RMS): two overlapping sheets (one place for both, the deeper one's anomaly wide and faint)
// and a pair 100 m apart whose lower edges are easily traded, the shallow one given the deep
// one's height. Each is found at an RMS no higher than the truth's, and the pair's heights
// each within a fifth of their own.
TEST(Search, RecoversOverlappingSheetsAndASameModelPair) {
    struct Case {
        std::string name;
        SyntheticProfile profile;
        bool heightsKnown;  // the data determine each sheet's H
    };
    const std::vector<Case> cases{
        {"overlapping sheets",
         {{{M::Sheet, 1704.1f, -58.52f, 34.45f, 135.8f, 132.2f},
           {M::Sheet, 1755.9f, -31.97f, 92.64f, 624.0f, 150.7f}},
          1390,
          2,
          390,
          3.2,
          -18.17,
          0.2123,
          1779,
          16},
         false},
        {"a pair of sheets",
         {{{M::Sheet, 775.54f, -23.65f, 15.7f, 44.27f, 39.42f},
           {M::Sheet, 876.46f, -13.15f, 21.04f, 124.36f, 32.19f}},
          330,
          1,
          704,
          0.48,
          30.87,
          0.08857,
          681.5,
          2},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto profileRecord = makeProfile(c.profile);
        const ProfileData& profile = *profileRecord;
        ModelTable frame;
        frame.regional.on = true;
        frame.regional.centreX = static_cast<float>(c.profile.centre);
        const std::vector<M> models{M::Sheet, M::Sheet};
        const ModelSearchResult s = searchModel(profile, frame, models, {});
        ASSERT_TRUE(s.result.changed());
        ModelTable truth = trueTable(c.profile.bodies);
        truth.regional = {true, frame.regional.centreX, static_cast<float>(c.profile.level),
                          static_cast<float>(c.profile.gradient)};
        HeapRecord<ModelCurve> someCurve;
        someCurve->sampleCount = 1;
        EXPECT_LE(s.result.after.rms, computeMisfit(profile, truth, *someCurve).rms);
        if (!c.heightsKnown) continue;
        // Each true sheet against the found row nearest its origin.
        const ModelTable& t = s.result.table;
        for (const TrueBody& b : c.profile.bodies) {
            const std::size_t i = std::fabs(t.rows[0].originX - b.originX) <=
                                          std::fabs(t.rows[1].originX - b.originX)
                                      ? 0
                                      : 1;
            const double height = static_cast<double>(b.lowerDepth - b.depth);
            EXPECT_NEAR(static_cast<double>(t.lowerDepth[i] - t.rows[i].depth), height,
                        0.2 * height)
                << "the sheet at " << b.originX;
        }
    }
}

// The sample files, each searched for bodies of the models it was made from, with the
// default seed: the RMS at most the truth's. BODIES.DAT's strong sphere has two lobes that
// outrank its weak cylinder, which the starts must still give a body.
TEST(Search, FindsTheSampleFilesBodiesFromNoStart) {
    for (const std::string name :
         {"SPHERE.DAT", "CYLINDER.DAT", "SHEET.DAT", "BODIES.DAT", "LONG.DAT"}) {
        SCOPED_TRACE(name);
        const auto wRecord = std::make_unique<Workspace>();
        Workspace& w = *wRecord;
        testing::loadSample(w, name);
        std::vector<M> models;
        ModelTable truth;
        for (const TrueBody& b : testing::sampleBodies(name)) models.push_back(b.model);
        truth = trueTable(testing::sampleBodies(name));
        const ModelSearchResult s = searchModel(w.profile, ModelTable{}, models, {});
        ASSERT_EQ(s.outcome, ModelSearchOutcome::Searched);
        ASSERT_TRUE(s.result.changed());
        const auto someCurveRecord = std::make_unique<ModelCurve>();
        ModelCurve& someCurve = *someCurveRecord;
        someCurve.sampleCount = 1;
        EXPECT_LE(s.result.after.rms, computeMisfit(w.profile, truth, someCurve).rms);
    }
}

// A search writes a sphere's or cylinder's M as 0 or more and its angle within one turn: a
// body made with M < 0 is found with -M and its angle half a turn on (180 pi / 3.14 degrees),
// through the polish as well as the linear solve.
TEST(Search, FindsANegativeMomentAsAPositiveOneHalfATurnOn) {
    const double half = 180.0 * std::numbers::pi / ModelPi;
    for (const TrueBody& truth : {TrueBody{M::Sphere, 104, -600, 15, 0, 40},
                                  TrueBody{M::Cylinder, 82.5, -800, 10, 0, 300}}) {
        SCOPED_TRACE(std::string(bodyName(truth.model)));
        const auto profileRecord =
            std::make_unique<ProfileData>(makeProfile({{truth}, 0, 2, 101, 1.0}));
        const std::vector<M> models{truth.model};
        const ModelSearchResult s = searchModel(*profileRecord, ModelTable{}, models, {});
        ASSERT_TRUE(s.result.changed());
        const BodyRow& row = s.result.table.rows[0];
        const double moment = truth.moment, polAngle = truth.polAngle;
        EXPECT_NEAR(row.moment, -moment, 0.05 * std::fabs(moment));
        const double angle = polAngle < 180.0 ? polAngle + half : polAngle - half;
        EXPECT_NEAR(row.polAngle, angle, 2.0);
    }
}

// The generating model ranks first, by more than 2 in BIC, for a profile of each model (a
// thin sheet comes near a cylinder), and no body at all last; the ranking's figures follow
// their definitions.
TEST(Search, ComparisonRanksTheGeneratingModelFirst) {
    const std::vector<TrueBody> truths{{M::Sphere, 104, 600, 15, 0, 120},
                                       {M::Cylinder, 82.5, 800, 10, 0, 200},
                                       {M::Sheet, 110, 30, 8, 40, 130}};
    for (const TrueBody& truth : truths) {
        SCOPED_TRACE(std::string(bodyName(truth.model)));
        const auto profileRecord =
            std::make_unique<ProfileData>(makeProfile({{truth}, 0, 2, 101, 1.0}));
        const ProfileData& profile = *profileRecord;
        const ModelComparison c = compareModels(profile, ModelTable{}, {});
        ASSERT_EQ(c.ranked.size(), 4u);
        ASSERT_EQ(c.ranked[0].models, std::vector<M>{truth.model});
        EXPECT_EQ(c.ranked[0].deltaBic, 0.0);
        EXPECT_GT(c.ranked[1].deltaBic, 2.0);  // positive evidence on the usual scale
        EXPECT_FALSE(c.ranked[3].hasBodies());
        const Verdict v = verdictOf(c);
        EXPECT_EQ(v.deltaBic, c.ranked[1].deltaBic);
        EXPECT_NE(v.evidence, Evidence::None);
        for (const ComparedModel& m : c.ranked) {
            const double n = 101.0;
            const double rss = m.search.result.after.sumSquares;
            const int p = m.hasBodies() ? bodyParameterCount(m.models[0]) : 0;
            EXPECT_EQ(m.parameters, p);
            EXPECT_NEAR(m.bic, n * std::log(rss / n) + p * std::log(n), 1e-9);
            EXPECT_NEAR(m.aic, n * std::log(rss / n) + 2.0 * p, 1e-9);
        }
        // No body: the profile's own values are the residuals.
        EXPECT_EQ(c.ranked[3].search.result.after.rms, c.ranked[3].search.result.before.rms);
    }
}

// The background alone is fitted by least squares: with a level, the mean of the values at
// the points that count, and with a regional, their line; each model of bodies carries it
// among its parameters.
TEST(Search, ComparisonFitsTheBackgroundAloneByLeastSquares) {
    const auto profileRecord = std::make_unique<ProfileData>(
        makeProfile({{{M::Sphere, 104, 600, 15, 0, 120}}, 0, 2, 101, 1.0}));
    ProfileData& profile = *profileRecord;
    for (int i = 0; i < profile.pointCount; ++i) {
        profile.v[static_cast<std::size_t>(i)] += 7.0f + 0.05f * profile.x[static_cast<std::size_t>(i)];
    }
    for (const bool level : {true, false}) {
        SCOPED_TRACE(level ? "level" : "line");
        ModelTable table;
        table.regional.on = true;
        table.regional.centreX = 100.0f;
        ModelSearchOptions options;
        options.levelOnly = level;
        const ModelComparison c = compareModels(profile, table, options);
        const auto none = std::find_if(c.ranked.begin(), c.ranked.end(),
                                       [](const ComparedModel& m) { return !m.hasBodies(); });
        ASSERT_NE(none, c.ranked.end());
        EXPECT_EQ(none->parameters, level ? 1 : 2);
        double mean = 0.0, sx = 0.0, sxx = 0.0, sxv = 0.0;
        const double n = profile.pointCount;
        for (int i = 0; i < profile.pointCount; ++i) {
            const double x = static_cast<double>(profile.x[static_cast<std::size_t>(i)]) - 100.0;
            const double v = static_cast<double>(profile.v[static_cast<std::size_t>(i)]);
            mean += v / n;
            sx += x;
            sxx += x * x;
            sxv += x * v;
        }
        const RegionalBackground& g = none->search.result.table.regional;
        const double gradient = (sxv - sx * mean) / (sxx - sx * sx / n);
        EXPECT_NEAR(g.gradient, level ? 0.0 : gradient, 1e-6);
        EXPECT_NEAR(g.level, level ? mean : mean - gradient * sx / n, 1e-4);
        for (const ComparedModel& m : c.ranked) {
            if (!m.hasBodies()) continue;
            EXPECT_EQ(m.parameters, bodyParameterCount(m.models[0]) + (level ? 1 : 2));
            EXPECT_EQ(m.search.result.table.regional.gradient == 0.0f, level);
        }
    }
}

// Kass and Raftery's words for a difference of BIC, at the ends of their ranges.
TEST(Search, EvidenceFollowsTheKassRafteryScale) {
    const std::vector<std::pair<double, Evidence>> cases{
        {0.0, Evidence::None},    {1.999, Evidence::None},       {2.0, Evidence::Positive},
        {5.999, Evidence::Positive}, {6.0, Evidence::Strong},    {9.999, Evidence::Strong},
        {10.0, Evidence::VeryStrong}, {400.0, Evidence::VeryStrong}};
    for (const auto& [delta, evidence] : cases) {
        EXPECT_EQ(evidenceOf(delta), evidence) << delta;
    }
    EXPECT_EQ(evidenceName(Evidence::VeryStrong), "very strong");
}

// --- the linear solve of the moments

// A problem of bodies whose non-linear values are given, on 101 points with a little
// deterministic noise, solved for its linear values by solveLinearParameters and directly: the
// columns formed from bodyValue at unit coefficients, solved by Householder QR.
struct LinearCase {
    std::string name;
    std::vector<TrueBody> bodies;
    std::vector<double> angleCentres;  // the rows' angles (a sheet's keeps within 180 of it)
    std::optional<double> regionalCentre;
    double scale = 1.0;  // of the values: large enough, a moment leaves its bound
    bool solved = true;  // false: nothing, the moments not determined or beyond their bounds
    bool levelOnly = false;  // the regional's level alone, its gradient held at 0
};
void PrintTo(const LinearCase& c, std::ostream* out) {
    *out << c.name;
}

BodySearchProblem linearProblem(const LinearCase& c) {
    BodySearchProblem problem;
    const auto spanRecord = std::make_unique<ProfileData>();
    ProfileData& span = *spanRecord;
    span.pointCount = 101;
    span.x[0] = 0.0f;
    span.x[100] = 200.0f;
    problem.reach = profileReach(span);
    problem.angleCentres = c.angleCentres;
    problem.regionalCentre = c.regionalCentre;
    problem.levelOnly = c.levelOnly;
    for (const TrueBody& b : c.bodies) problem.models.push_back(b.model);
    for (int i = 0; i <= 100; ++i) {
        const double x = 2.0 * i;
        double v = 0.3 * std::sin(1.7 * i) + (c.regionalCentre ? 5.0 - 0.02 * (x - 100.0) : 0.0);
        for (const TrueBody& b : c.bodies) {
            v += bodyValue(b.model, b.moment, b.depth, b.lowerDepth, BodyAngle(b.polAngle),
                           x - static_cast<double>(b.originX));
        }
        problem.x.push_back(x);
        problem.v.push_back(c.scale * v);
    }
    return problem;
}

// The bodies with their non-linear values (and no moment: the solve ignores it).
std::vector<FitBody> nonLinear(const LinearCase& c) {
    std::vector<FitBody> bodies;
    for (const TrueBody& b : c.bodies) {
        FitBody f;
        f.model = b.model;
        f.free.fill(true);
        f[FitParameter::OriginX] = b.originX;
        f[FitParameter::Depth] = b.depth;
        f[FitParameter::LowerDepth] = b.lowerDepth;
        f[FitParameter::Angle] = b.model == M::Sheet ? static_cast<double>(b.polAngle) : 0.0;
        bodies.push_back(f);
    }
    return bodies;
}

class LinearSolve : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearSolve, MatchesADirectSolve) {
    const LinearCase& c = GetParam();
    const BodySearchProblem problem = linearProblem(c);
    const std::vector<FitBody> bodies = nonLinear(c);
    const std::optional<SearchedModel> found = solveLinearParameters(problem, bodies);
    ASSERT_EQ(found.has_value(), c.solved);
    if (!c.solved) return;

    // The direct solve: a column per linear value, each body's at unit coefficients.
    const auto n = static_cast<Eigen::Index>(problem.x.size());
    std::vector<Eigen::VectorXd> columns;
    for (const FitBody& b : bodies) {
        // The body's value for M = 1 with its angle's cosine and sine as given.
        const auto column = [&](double cosine, double sine) {
            BodyAngle unit(b[FitParameter::Angle]);
            if (b.model != M::Sheet) {
                unit.cosine = cosine;
                unit.sine = sine;
            }
            Eigen::VectorXd g(n);
            for (Eigen::Index i = 0; i < n; ++i) {
                const double d = problem.x[static_cast<std::size_t>(i)] - b[FitParameter::OriginX];
                g[i] = bodyValue(b.model, 1.0, b[FitParameter::Depth], b[FitParameter::LowerDepth],
                                 unit, d);
            }
            return g;
        };
        if (b.model == M::Sheet) {
            columns.push_back(column(0.0, 0.0));
        } else {
            // M cos and M sin, the sphere's factor 25 inside the column.
            columns.push_back(column(1.0, 0.0));
            columns.push_back(column(0.0, 1.0));
        }
    }
    if (c.regionalCentre) {
        columns.push_back(Eigen::VectorXd::Ones(n));
        Eigen::VectorXd along(n);
        for (Eigen::Index i = 0; i < n; ++i) {
            along[i] = problem.x[static_cast<std::size_t>(i)] - *c.regionalCentre;
        }
        if (!c.levelOnly) columns.push_back(along);
    }
    Eigen::MatrixXd g(n, static_cast<Eigen::Index>(columns.size()));
    for (std::size_t k = 0; k < columns.size(); ++k)
        g.col(static_cast<Eigen::Index>(k)) = columns[k];
    const Eigen::VectorXd v = Eigen::Map<const Eigen::VectorXd>(problem.v.data(), n);
    const Eigen::VectorXd direct = g.colPivHouseholderQr().solve(v);

    // The solve's values as the same coefficients.
    std::vector<double> solved;
    for (const FitBody& b : found->bodies) {
        const double m = b[FitParameter::Moment];
        if (b.model == M::Sheet) {
            solved.push_back(m);
            continue;
        }
        const double theta = b[FitParameter::Angle] * RadiansPerDegree;
        solved.push_back(m * std::cos(theta));
        solved.push_back(m * std::sin(theta));
    }
    if (c.regionalCentre) {
        solved.push_back(found->level);
        if (c.levelOnly) {
            EXPECT_EQ(found->gradient, 0.0);
        } else {
            solved.push_back(found->gradient);
        }
    }
    ASSERT_EQ(solved.size(), static_cast<std::size_t>(direct.size()));
    for (std::size_t k = 0; k < solved.size(); ++k) {
        const double expected = direct[static_cast<Eigen::Index>(k)];
        EXPECT_NEAR(solved[k], expected, 1e-8 * std::max(std::fabs(expected), 1.0))
            << "column " << k;
    }
    const double rss = (g * direct - v).squaredNorm();
    EXPECT_NEAR(found->sumSquares, rss, 1e-9 * rss);

    // A sphere's or cylinder's coefficients written with M >= 0 and the angle within one
    // turn, whatever its row's angle; the non-linear values as given.
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        const FitBody& f = found->bodies[b];
        EXPECT_EQ(f[FitParameter::OriginX], bodies[b][FitParameter::OriginX]);
        EXPECT_EQ(f[FitParameter::Depth], bodies[b][FitParameter::Depth]);
        if (f.model == M::Sheet) {
            EXPECT_EQ(f[FitParameter::Angle], bodies[b][FitParameter::Angle]);
        } else {
            EXPECT_GE(f[FitParameter::Moment], 0.0);
            EXPECT_GE(f[FitParameter::Angle], 0.0);
            EXPECT_LT(f[FitParameter::Angle], 360.0 * std::numbers::pi / ModelPi);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinearSolve,
    ::testing::Values(LinearCase{"Sphere", {{M::Sphere, 80, 600, 10, 0, 120}}, {}, std::nullopt},
                      // -700 at 20 degrees is 700 at 200.23, whatever the row's 30.
                      LinearCase{"CylinderOfANegativeMoment",
                                 {{M::Cylinder, 120, -700, 12, 0, 20}},
                                 {30.0},
                                 std::nullopt},
                      LinearCase{"Sheet", {{M::Sheet, 110, 30, 8, 40, 130}}, {}, std::nullopt},
                      LinearCase{"ThreeModelsOnARegional",
                                 {{M::Sphere, 50, 500, 12, 0, 140},
                                  {M::Cylinder, 100, -300, 9, 0, 250},
                                  {M::Sheet, 160, -25, 6, 30, 100}},
                                 {},
                                 100.0},
                      LinearCase{"ASphereOnALevel",
                                 {{M::Sphere, 50, -500, 12, 0, 140}},
                                 {},
                                 100.0,
                                 1.0,
                                 true,
                                 true},
                      LinearCase{
                          "TwoBodiesInOnePlace",
                          {{M::Sphere, 80, 600, 10, 0, 120}, {M::Sphere, 80, 300, 10, 0, 60}},
                          {},
                          std::nullopt,
                          1.0,
                          false},
                      // 10^7 mV, beyond what a 9-column field shows, is solved: M keeps
                      // within 10^9 either way, which 10^10 leaves.
                      LinearCase{"AMomentBeyondTheColumns",
                                 {{M::Cylinder, 100, 1000, 10, 0, 30}},
                                 {},
                                 std::nullopt,
                                 1e4,
                                 true},
                      LinearCase{"AMomentBeyondItsBound",
                                 {{M::Cylinder, 100, 1000, 10, 0, 30}},
                                 {},
                                 std::nullopt,
                                 1e7,
                                 false}),
    [](const auto& p) { return p.param.name; });

// A model keeps each body's columns while that body's values stand, so that a descent's
// differences, which move one value at a time, recompute one body: the energies and
// residuals at values visited in any order are those of a model that meets them first.
TEST(LinearSolve, KeptColumnsGiveTheValuesOfAFreshModel) {
    const LinearCase c{"ThreeModelsOnARegional",
                       {{M::Sphere, 50, 500, 12, 0, 140},
                        {M::Cylinder, 100, -300, 9, 0, 250},
                        {M::Sheet, 160, -25, 6, 30, 100}},
                       {},
                       100.0};
    for (const double robustScale : {0.0, 0.05}) {
        BodySearchProblem problem = linearProblem(c);
        problem.robustScale = robustScale;
        LinearizedModel model(problem);
        const std::vector<double> start = model.encode(nonLinear(c));
        std::vector<std::vector<double>> visits{start};
        for (std::size_t k = 0; k < start.size(); ++k) {
            std::vector<double> moved = start;
            moved[k] += 0.01 * static_cast<double>(k + 1);
            visits.push_back(moved);
            visits.push_back(start);
        }
        std::vector<double> r(problem.x.size()), fromFresh(problem.x.size());
        for (std::size_t k = 0; k < visits.size(); ++k) {
            const std::vector<double>& z = visits[k];
            LinearizedModel fresh(problem);
            const double energy = fresh.energy(z);
            ASSERT_TRUE(std::isfinite(energy)) << k;
            EXPECT_EQ(model.energy(z), energy) << robustScale << " visit " << k;
            ASSERT_TRUE(fresh.residuals(z, fromFresh));
            ASSERT_TRUE(model.residuals(z, r));
            EXPECT_EQ(r, fromFresh) << robustScale << " visit " << k;
        }
    }
}

// --- determinism, the start kept, the refusals

struct SeededCase {
    std::string name;
    std::function<void(Workspace&)> make;
    std::vector<M> models;  // empty: the table's rows
};
void PrintTo(const SeededCase& c, std::ostream* out) {
    *out << c.name;
}

class SeededSearch : public ::testing::TestWithParam<SeededCase> {};

// The same profile, table and seed give the same result to the last bit, and so does the
// global search alone.
TEST_P(SeededSearch, GivesTheSameResultForTheSameSeed) {
    const SeededCase& c = GetParam();
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    c.make(w);
    ModelSearchOptions options;
    options.seed = 7;
    const ModelSearchResult a = searchModel(w.profile, w.table, c.models, options);
    const ModelSearchResult b = searchModel(w.profile, w.table, c.models, options);
    ASSERT_EQ(a.outcome, ModelSearchOutcome::Searched);
    EXPECT_EQ(a.result.outcome, b.result.outcome);
    EXPECT_TRUE(sameBits(a.result.table, b.result.table));
    EXPECT_TRUE(sameBits(a.result.curve, b.result.curve));
    EXPECT_EQ(a.result.after.sumSquares, b.result.after.sumSquares);
    EXPECT_EQ(a.result.steps, b.result.steps);
    EXPECT_EQ(a.evaluations, b.evaluations);
    EXPECT_EQ(a.generations, b.generations);
    ASSERT_EQ(a.result.parameters.size(), b.result.parameters.size());
    for (std::size_t k = 0; k < a.result.parameters.size(); ++k) {
        EXPECT_EQ(a.result.parameters[k].standardError, b.result.parameters[k].standardError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeededSearch,
    ::testing::Values(
        SeededCase{
            "OneSphereFromNoStart",
            [](Workspace& w) {
                w.profile = makeProfile({{{M::Sphere, 104, 600, 15, 0, 120}}, 0, 2, 101, 0.5});
            },
            {M::Sphere}},
        SeededCase{"BodiesDatFromNoStart",
                   [](Workspace& w) { testing::loadSample(w, "BODIES.DAT"); },
                   {M::Sphere, M::Cylinder, M::Sheet}},
        SeededCase{"TheRowsOfATableOnARegional",
                   [](Workspace& w) {
                       w.profile = makeProfile(
                           {{{M::Cylinder, 70, 500, 9, 0, 100}, {M::Sheet, 150, -25, 6, 30, 100}},
                            0,
                            2,
                            101,
                            0.5,
                            -10,
                            0.05,
                            100});
                       testing::addBody(w, {M::Cylinder, 75, 400, 11, 0, 90});
                       testing::addBody(w, {M::Sheet, 140, -20, 5, 25, 110});
                       w.table.regional = {true, 100.0f, 0.0f, 0.0f};
                   },
                   {}}),
    [](const auto& p) { return p.param.name; });

// A table that already fits as well as its file's values allow: the search finds nothing
// better, and the result is the table as it was, its rows' misfit before and after.
TEST(Search, KeepsTheStartRowsWhenNothingBetterIsFound) {
    const std::vector<std::vector<TrueBody>> tables{
        {{M::Sphere, 104, 600, 15, 0, 120}},
        {{M::Cylinder, 70, 500, 9, 0, 100}, {M::Sheet, 150, -25, 6, 30, 100}}};
    for (const std::vector<TrueBody>& bodies : tables) {
        SCOPED_TRACE(std::string(bodyName(bodies.front().model)));
        const auto wRecord = std::make_unique<Workspace>();
        Workspace& w = *wRecord;
        w.profile = makeProfile({bodies, 0, 2, 101, 0.0});
        for (const TrueBody& b : bodies) testing::addBody(w, b);
        const ModelSearchResult s = searchModel(w.profile, w.table, {}, {});
        ASSERT_EQ(s.outcome, ModelSearchOutcome::Searched);
        const RefineResult& r = s.result;
        EXPECT_EQ(r.outcome, RefineOutcome::NotLower);
        EXPECT_FALSE(r.changed());
        EXPECT_TRUE(sameBits(r.table, w.table));
        EXPECT_EQ(r.after.rms, r.before.rms);
        EXPECT_EQ(r.before.rms, computeMisfit(w.profile, w.table, w.curve).rms);
    }
}

struct SearchRefusal {
    std::string name;
    std::function<void(Workspace&)> make;
    std::vector<M> models;  // empty: the table's rows
    ModelSearchOutcome outcome;
    int problemRow = 0;
};
void PrintTo(const SearchRefusal& c, std::ostream* out) {
    *out << c.name;
}

// A profile of the given points.
void pointsOf(Workspace& w, const std::vector<std::pair<float, float>>& points) {
    ProfileData& p = w.profile;
    for (const auto& [x, v] : points) {
        p.x[static_cast<std::size_t>(p.pointCount)] = x;
        p.v[static_cast<std::size_t>(p.pointCount)] = v;
        ++p.pointCount;
    }
    p.startX = p.x[0];
    p.endX = p.x[static_cast<std::size_t>(p.pointCount - 1)];
}

class SearchRefuses : public ::testing::TestWithParam<SearchRefusal> {};

TEST_P(SearchRefuses, AndChangesNothing) {
    const SearchRefusal& c = GetParam();
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    c.make(w);
    const ModelSearchResult s = searchModel(w.profile, w.table, c.models, {});
    EXPECT_EQ(s.outcome, c.outcome);
    EXPECT_EQ(s.result.problemRow, c.problemRow);
    EXPECT_FALSE(s.result.changed());
    EXPECT_EQ(s.evaluations, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchRefuses,
    ::testing::Values(SearchRefusal{"NoBodies",
                                    [](Workspace& w) { testing::loadSample(w, "SPHERE.DAT"); },
                                    {},
                                    ModelSearchOutcome::NoBodies},
                      SearchRefusal{
                          "MoreBodiesThanTheTableHolds",
                          [](Workspace& w) { testing::loadSample(w, "LONG.DAT"); },
                          std::vector<M>(static_cast<std::size_t>(MaxBodies) + 1, M::Sphere),
                          ModelSearchOutcome::TooManyBodies},
                      SearchRefusal{"ARowThatIsNoBodyModel",
                                    [](Workspace& w) {
                                        testing::sampleModel(w, "BODIES.DAT", 0.1f);
                                        w.table.rows[1].bodyName.assign("BLOB");
                                    },
                                    {},
                                    ModelSearchOutcome::UnknownModel,
                                    2},
                      SearchRefusal{"NoMorePointsThanParameters",
                                    [](Workspace& w) {
                                        pointsOf(w, {{0, 1}, {2, 3}, {4, 1}, {5, 0}});
                                    },
                                    {M::Sphere},
                                    ModelSearchOutcome::TooFewPoints},
                      // A data file walked backwards is read in reverse; a model file's
                      // points are held in file order, and then x may decrease.
                      SearchRefusal{"AProfileWhoseXDecrease",
                                    [](Workspace& w) {
                                        pointsOf(w, {{50, 1},
                                                     {40, 2},
                                                     {30, 3},
                                                     {20, 1},
                                                     {10, 0},
                                                     {0, 1}});
                                    },
                                    {M::Cylinder},
                                    ModelSearchOutcome::NoCurve}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace korvelan
