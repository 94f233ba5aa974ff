// The regional background and the masked points in the fit: the regional's columns of the
// Jacobian, the line through the residuals when it is turned on, the survey's sphere and
// regional recovered, and masked spikes fitted as the clean profile.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fitting/fit_problem.h"
#include "fitting/refine.h"
#include "fitting/regional.h"
#include "tests/fitting/sample_models.h"

namespace korvelan {
namespace {

using testing::SurveySpikes;

// The regional's two columns after two bodies' (one with a held parameter), against
// central differences of the residuals.
TEST(RegionalProblem, JacobianMatchesCentralDifferences) {
    FitBody sphere, sheet;
    sphere.model = BodyModel::Sphere;
    sphere.value = {40.3, 900, 12, 0, 35};
    sphere.free.fill(true);
    sheet.model = BodyModel::Sheet;
    sheet.value = {61, 20, 4, 30, 58};
    sheet.free.fill(true);
    sheet.free[2] = false;
    std::vector<double> x, v;
    for (double p = 0.25; p < 130.0; p += 3.7) {
        x.push_back(p);
        v.push_back(std::sin(p / 9.0));
    }
    const FitRegional regional{65.0, 3.5, -0.02, true, true};
    const FitProblem problem({sphere, sheet}, x, v, regional);
    ASSERT_EQ(problem.inputs(), 10u);  // the sphere's four, the sheet's four, the regional's
    ASSERT_TRUE(problem.isRegionalEntry(8) && problem.isRegionalEntry(9));
    EXPECT_FALSE(problem.isRegionalEntry(7));
    EXPECT_EQ(problem.parameterOf(9), FitParameter::Gradient);
    const std::size_t n = problem.values(), q = problem.inputs();
    const std::vector<double> start = problem.start();
    EXPECT_EQ(start[8], 3.5);
    std::vector<double> jacobian(n * q);
    problem.jacobian(start, jacobian);
    for (std::size_t k = 0; k < q; ++k) {
        const double step = 1e-5 * std::max(1.0, std::fabs(start[k]));
        std::vector<double> up = start, down = start, rUp(n), rDown(n);
        up[k] += step;
        down[k] -= step;
        problem.residuals(up, rUp);
        problem.residuals(down, rDown);
        for (std::size_t i = 0; i < n; ++i) {
            const double numeric = (rUp[i] - rDown[i]) / (2.0 * step);
            EXPECT_NEAR(jacobian[k * n + i], numeric, 1e-5 * (1.0 + std::fabs(numeric)))
                << "entry " << k << " point " << i;
        }
    }
}

// Turned on, the regional is the least-squares line through the residuals about the middle
// of the span: exact for residuals on a line; on points of one x its gradient is 0 and held.
TEST(RegionalStart, IsTheLineThroughTheResiduals) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    w.profile.pointCount = 5;
    for (std::size_t i = 0; i < 5; ++i) {
        w.profile.x[i] = 100.0f + 25.0f * static_cast<float>(i);
        w.profile.v[i] = 3.0f + 0.5f * static_cast<float>(i);  // 3 + 0.02 (x - 100)
    }
    // A body far away that adds nearly nothing, and a masked point off the line.
    recordBody(w.table, 1.0e5f, "SPHERE", 1.0f, 10.0f, 0.0f);
    w.curve.sampleCount = 1;
    w.profile.v[2] = 50.0f;
    w.table.masked[2] = true;
    const std::optional<RegionalStart> start =
        regionalThroughResiduals(w.profile, w.table, w.curve);
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->gradientHeld);
    EXPECT_TRUE(start->regional.on);
    EXPECT_EQ(start->regional.centreX, 150.0f);
    EXPECT_NEAR(start->regional.level, 4.0, 1e-5);
    EXPECT_NEAR(start->regional.gradient, 0.02, 1e-7);

    w.profile.pointCount = 1;
    const std::optional<RegionalStart> one = regionalThroughResiduals(w.profile, w.table, w.curve);
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->gradientHeld);
    EXPECT_EQ(one->regional.gradient, 0.0f);
    EXPECT_NEAR(one->regional.level, 3.0, 1e-5);
    // F holds it there too.
    w.table.regional = one->regional;
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    for (const ParameterResult& p : r.parameters) {
        if (p.parameter == FitParameter::Gradient) {
            EXPECT_TRUE(p.held);
        }
    }

    w.table.masked[0] = true;  // no point counts
    EXPECT_FALSE(regionalThroughResiduals(w.profile, w.table, w.curve));
}

struct SurveyFit {
    std::unique_ptr<Workspace> w = std::make_unique<Workspace>();
    RefineResult r;
};

// SURVEY.DAT with its sphere placed 20 % off and the regional turned on, its spikes masked
// (or not), refined until F changes nothing more.
SurveyFit fitSurvey(bool maskSpikes, bool removeSpikes = false) {
    SurveyFit f;
    Workspace& w = *f.w;
    testing::sampleModel(w, "SURVEY.DAT", 0.2f);
    for (const auto& spike : SurveySpikes) {
        const auto i = static_cast<std::size_t>(spike.point - 1);
        if (removeSpikes) {
            w.profile.v[i] = static_cast<float>(static_cast<double>(w.profile.v[i]) - spike.offset);
        }
        w.table.masked[i] = maskSpikes;
    }
    w.table.regional = regionalThroughResiduals(w.profile, w.table, w.curve)->regional;
    for (int pass = 0; pass < 10; ++pass) {
        RefineResult r = refineModel(w.profile, w.table, w.curve);
        if (!r.changed()) break;
        w.table = r.table;
        w.curve = r.curve;
        f.r = std::move(r);
    }
    return f;
}

double valueOf(const RefineResult& r, int row, FitParameter p) {
    for (const ParameterResult& q : r.parameters) {
        if (q.row == row && q.parameter == p) return static_cast<double>(q.refined);
    }
    return std::nan("");
}
double errorOf(const RefineResult& r, int row, FitParameter p) {
    for (const ParameterResult& q : r.parameters) {
        if (q.row == row && q.parameter == p) return q.standardError.value_or(std::nan(""));
    }
    return std::nan("");
}

// The sphere and the regional the survey was made from lie within three standard errors of
// the fit (with its spikes masked), which lowers the RMS to the noise of 0.5 mV; the white
// curve is the rows' samples with the regional added at each sample's x.
TEST(RegionalFit, RecoversTheSphereAndTheRegionalOfASlopingSurvey) {
    const SurveyFit f = fitSurvey(true);
    const RefineResult& r = f.r;
    EXPECT_EQ(r.after.count, 185 - 4);
    EXPECT_LT(r.after.rms, 0.6);
    const testing::TrueBody truth = testing::sampleBodies("SURVEY.DAT")[0];
    const struct {
        int row;
        FitParameter p;
        double truth;
    } expected[] = {{1, FitParameter::OriginX, truth.originX},
                    {1, FitParameter::Moment, truth.moment},
                    {1, FitParameter::Depth, truth.depth},
                    {1, FitParameter::Angle, truth.polAngle},
                    {0, FitParameter::Level, testing::SurveyLevel},
                    {0, FitParameter::Gradient, testing::SurveyGradient}};
    for (const auto& e : expected) {
        SCOPED_TRACE(fitParameterName(e.p));
        const double sd = errorOf(r, e.row, e.p);
        ASSERT_TRUE(sd > 0.0);
        // The half hundredth the file's rounding adds to the columns.
        EXPECT_LE(std::fabs(valueOf(r, e.row, e.p) - e.truth), 3.0 * sd + 0.005);
    }
    EXPECT_EQ(r.table.regional.centreX, static_cast<float>(testing::SurveyCentre));

    const auto bodiesRecord = std::make_unique<ModelCurve>();
    ModelCurve& bodies = *bodiesRecord;
    const BodyRow& row = r.table.rows[0];
    accumulateBody(bodies, f.w->profile, formulaOfRow(BodyModel::Sphere, row, 0.0f), row.originX);
    ASSERT_EQ(r.curve->sampleCount, bodies.sampleCount);
    for (std::size_t i = 0; i < static_cast<std::size_t>(bodies.sampleCount); ++i) {
        const double x = static_cast<double>(bodies.sampleX[i]);
        const double regional =
            static_cast<double>(r.table.regional.level) +
            static_cast<double>(r.table.regional.gradient) * (x - testing::SurveyCentre);
        ASSERT_EQ(r.curve->sampleV[i],
                  static_cast<float>(static_cast<double>(bodies.sampleV[i]) + regional))
            << "sample " << i;
    }
}

// Masked, the spikes leave the fit as it is on the profile without them; counted, they
// pull the depth many standard errors away.
TEST(RegionalFit, MaskedSpikesFitAsTheCleanProfileDoes) {
    const SurveyFit masked = fitSurvey(true), clean = fitSurvey(false, true),
                    spiked = fitSurvey(false);
    for (const FitParameter p :
         {FitParameter::OriginX, FitParameter::Moment, FitParameter::Depth, FitParameter::Angle}) {
        SCOPED_TRACE(fitParameterName(p));
        EXPECT_LE(std::fabs(valueOf(masked.r, 1, p) - valueOf(clean.r, 1, p)),
                  errorOf(clean.r, 1, p) + 0.005);
    }
    EXPECT_GT(std::fabs(valueOf(spiked.r, 1, FitParameter::Depth) -
                        valueOf(clean.r, 1, FitParameter::Depth)),
              5.0 * errorOf(clean.r, 1, FitParameter::Depth));
}

}  // namespace
}  // namespace korvelan
