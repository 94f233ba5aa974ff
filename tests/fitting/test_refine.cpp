// Refinement by least squares: the hand-worked Jacobian, the recovery of the sample files'
// bodies, the acceptance rule on the curve computed again, held parameters, the step limit,
// the standard errors, the estimate of a sheet's unknown H and the cases that change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bodies/superposition.h"
#include "fitting/fit_problem.h"
#include "fitting/refine.h"
#include "formats/model_format.h"
#include "tests/fitting/sample_models.h"

namespace korvelan {
namespace {

using testing::sampleModel;
using testing::TrueBody;

FitBody fitBody(BodyModel model, double x0, double m, double h, double lower, double angle) {
    FitBody b;
    b.model = model;
    b.value = {x0, m, h, lower, angle};
    b.free.fill(true);
    return b;
}

// The analytic Jacobian against central differences, for every model and parameter, by the
// logarithm of the depths (as the solver sees them) and by the depths themselves.
TEST(FitProblem, JacobianMatchesCentralDifferences) {
    std::vector<FitBody> bodies{fitBody(BodyModel::Sphere, 40.3, 900, 12, 0, 35),
                                fitBody(BodyModel::Cylinder, 75.5, 300, 7.5, 0, 110),
                                fitBody(BodyModel::Sheet, 61, 20, 4, 30, 58)};
    bodies[1].free[1] = false;  // a held M leaves its column out
    std::vector<double> x, v;
    for (double p = 0.25; p < 130.0; p += 3.7) {
        x.push_back(p);
        v.push_back(std::sin(p / 9.0));
    }
    const FitProblem problem(bodies, x, v);
    ASSERT_EQ(problem.inputs(), 12u);
    const std::vector<double> u = problem.start();
    const std::size_t n = problem.values();
    for (const bool natural : {false, true}) {
        std::vector<double> analytic(n * problem.inputs());
        problem.jacobian(u, analytic, natural);
        for (std::size_t k = 0; k < problem.inputs(); ++k) {
            const FitParameter p = problem.parameterOf(k);
            const bool depth = p == FitParameter::Depth || p == FitParameter::LowerDepth;
            // A step in the depth itself is a step of log(1 + step / depth) in u.
            const double value = bodies[problem.bodyOf(k)][p];
            const double step = 1e-5 * std::max(1.0, std::fabs(value));
            std::vector<double> up = u, down = u, rUp(n), rDown(n);
            if (natural && depth) {
                up[k] = std::log(value + step);
                down[k] = std::log(value - step);
            } else {
                up[k] += depth ? step / value : step;
                down[k] -= depth ? step / value : step;
            }
            problem.residuals(up, rUp);
            problem.residuals(down, rDown);
            const double h = natural || !depth ? step : step / value;
            for (std::size_t i = 0; i < n; ++i) {
                const double numeric = (rUp[i] - rDown[i]) / (2.0 * h);
                EXPECT_NEAR(analytic[k * n + i], numeric, 1e-5 * (1.0 + std::fabs(numeric)))
                    << "body " << problem.bodyOf(k) << " " << fitParameterName(p) << " point " << i
                    << (natural ? " natural" : " by log");
            }
        }
    }
}

// Each sample file from its bodies placed 20 % off: the result lowers the RMS to about the
// noise the file was made with, and every parameter lands within four standard errors of the
// truth (an origin half a metre further: the grid shows a body at a whole metre).
struct Recovery {
    const char* file;
    double noise;  // mV, as the sample was made
};

class RefineRecovers : public ::testing::TestWithParam<Recovery> {};

TEST_P(RefineRecovers, TheSampleFilesBodiesFromAStartTwentyPerCentOff) {
    const Recovery& c = GetParam();
    Workspace w;
    sampleModel(w, c.file, 0.2f);
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    EXPECT_LT(r.after.rms, r.before.rms);
    EXPECT_LT(r.after.rms, 1.15 * c.noise);
    EXPECT_GT(r.steps, 0);
    EXPECT_EQ(r.points, r.before.count);

    const std::vector<TrueBody> truth = testing::sampleBodies(c.file);
    for (const ParameterResult& p : r.parameters) {
        const TrueBody& t = truth[static_cast<std::size_t>(p.row - 1)];
        const float expected = p.parameter == FitParameter::OriginX  ? t.originX
                               : p.parameter == FitParameter::Moment ? t.moment
                               : p.parameter == FitParameter::Depth  ? t.depth
                               : p.parameter == FitParameter::Angle  ? t.polAngle
                                                                     : t.lowerDepth;
        ASSERT_TRUE(p.standardError.has_value()) << p.row << " " << fitParameterName(p.parameter);
        const double slack = p.parameter == FitParameter::OriginX ? 0.5 : 0.0;
        EXPECT_NEAR(static_cast<double>(p.refined), static_cast<double>(expected),
                    4.0 * *p.standardError + slack)
            << c.file << " row " << p.row << " " << fitParameterName(p.parameter);
        // The result's table holds the refined values.
        const BodyRow& row = r.table.rows[static_cast<std::size_t>(p.row - 1)];
        const float stored = p.parameter == FitParameter::OriginX  ? row.originX
                             : p.parameter == FitParameter::Moment ? row.moment
                             : p.parameter == FitParameter::Depth  ? row.depth
                             : p.parameter == FitParameter::Angle
                                 ? row.polAngle
                                 : r.table.lowerDepth[static_cast<std::size_t>(p.row - 1)];
        EXPECT_EQ(stored, p.refined);
    }

    // Refining the result again never raises the RMS.
    const RefineResult again = refineModel(w.profile, r.table, r.curve);
    EXPECT_LE(again.after.rms, r.after.rms);
    if (!again.changed()) {
        EXPECT_EQ(again.outcome, RefineOutcome::NotLower);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RefineRecovers,
                         ::testing::Values(Recovery{"SPHERE.DAT", 1.0},
                                           Recovery{"CYLINDER.DAT", 1.0},
                                           Recovery{"SHEET.DAT", 1.5}, Recovery{"BODIES.DAT", 1.5},
                                           Recovery{"LONG.DAT", 1.0}),
                         [](const auto& p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The curve taken is the one a run would hold after adding the refined rows to an empty curve
// one by one, and the RMS reported is that curve's.
TEST(Refine, TheCurveTakenIsTheRowsAddedAgainAsTheRunAddsThem) {
    Workspace w;
    sampleModel(w, "BODIES.DAT", 0.2f);
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed());
    ModelCurve expected;
    for (int k = 0; k < r.table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k);
        const BodyRow& row = r.table.rows[i];
        const float h = row.depth, m = row.moment, a = row.polAngle;
        const BodyFormula f = isSheetRow(row) ? sheetFormula(m, h, r.table.lowerDepth[i], a)
                              : row.bodyName.trimmed() == "SPHERE" ? sphereFormula(m, h, a)
                                                                   : cylinderFormula(m, h, a);
        accumulateBody(expected, w.profile, f, row.originX);
    }
    EXPECT_TRUE(sameBits(r.curve, expected));
    EXPECT_EQ(r.after.rms, computeMisfit(w.profile, r.curve).rms);
    EXPECT_EQ(r.table.nextRow, w.table.nextRow);
    EXPECT_TRUE(r.table.lowerDepthKnown[2]);
}

// Held parameters keep their values bit for bit and get no standard error; a model linear
// in its one free parameter (M) has the textbook standard error sqrt(sigma^2 / sum g^2).
TEST(Refine, HeldParametersStayAndTheStandardErrorFollowsSigmaSquared) {
    Workspace w;
    sampleModel(w, "SPHERE.DAT", 0.05f);
    RefineOptions options;
    for (const FitParameter p : {FitParameter::OriginX, FitParameter::Depth, FitParameter::Angle}) {
        options.fixed.holdEverywhere(p);
    }
    const RefineResult r = refineModel(w.profile, w.table, w.curve, options);
    ASSERT_TRUE(r.changed());
    EXPECT_EQ(r.freeParameters, 1);
    const BodyRow& before = w.table.rows[0];
    const BodyRow& after = r.table.rows[0];
    EXPECT_EQ(after.originX, before.originX);
    EXPECT_EQ(after.depth, before.depth);
    EXPECT_EQ(after.polAngle, before.polAngle);
    EXPECT_NE(after.moment, before.moment);
    // Over the points that count: x = 500 lies beyond the last sample, since the grid puts
    // the body at 251 m and so stops at 499 m.
    double sumSquares = 0.0, sumG = 0.0;
    int n = 0;
    const BodyFormula unit = sphereFormula(1.0f, after.depth, after.polAngle);
    const BodyFormula fitted = sphereFormula(after.moment, after.depth, after.polAngle);
    const CurveLookup lookup(w.curve);
    for (int i = 0; i < w.profile.pointCount; ++i) {
        if (!lookup.valueAt(static_cast<double>(w.profile.x[static_cast<std::size_t>(i)]))) {
            continue;
        }
        ++n;
        const double d = static_cast<double>(w.profile.x[static_cast<std::size_t>(i)]) -
                         static_cast<double>(after.originX);
        const double g = unit.valueAt(d);
        const double residual =
            static_cast<double>(w.profile.v[static_cast<std::size_t>(i)]) - fitted.valueAt(d);
        sumG += g * g;
        sumSquares += residual * residual;
    }
    EXPECT_EQ(n, 100);
    EXPECT_EQ(r.points, n);
    const double sigma2 = sumSquares / (n - 1);
    EXPECT_NEAR(r.sigmaSquared, sigma2, 1e-9 * sigma2);
    for (const ParameterResult& p : r.parameters) {
        EXPECT_EQ(p.held, p.parameter != FitParameter::Moment);
        if (p.held) {
            EXPECT_FALSE(p.standardError.has_value());
            EXPECT_EQ(p.refined, p.start);
        } else {
            ASSERT_TRUE(p.standardError.has_value());
            EXPECT_NEAR(*p.standardError, std::sqrt(sigma2 / sumG), 1e-6 * *p.standardError);
        }
    }
    EXPECT_TRUE(r.strongCorrelations().empty());
}

// A direction the Jacobian does not determine: with its M held at 0, a second body adds
// nothing whatever its other parameters are, and those get no standard error; the first body's
// do, and its correlations are proper ones.
TEST(Refine, ASingularJacobianGivesNoStandardErrorWhereItIsSingular) {
    Workspace w;
    sampleModel(w, "SPHERE.DAT", 0.1f);
    testing::addBody(w, {BodyModel::Cylinder, 100, 0, 10, 0, 30});
    RefineOptions options;
    options.fixed.hold(2, FitParameter::Moment);
    const RefineResult r = refineModel(w.profile, w.table, w.curve, options);
    ASSERT_TRUE(r.changed());
    for (std::size_t i = 0; i < r.parameters.size(); ++i) {
        const ParameterResult& p = r.parameters[i];
        if (p.row == 1) {
            EXPECT_TRUE(p.standardError.has_value()) << fitParameterName(p.parameter);
            EXPECT_NEAR(r.correlation(i, i).value_or(0.0), 1.0, 1e-12);
        } else {
            EXPECT_FALSE(p.standardError.has_value()) << fitParameterName(p.parameter);
        }
    }
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = 0; b < 4; ++b) {
            ASSERT_TRUE(r.correlation(a, b).has_value());
            EXPECT_NEAR(*r.correlation(a, b), *r.correlation(b, a), 1e-12);
            EXPECT_LE(std::fabs(*r.correlation(a, b)), 1.0);
        }
    }
    EXPECT_FALSE(r.correlation(0, 5).has_value());
}

// At its step limit the solver's latest step that lowers the RMS is taken, and said so.
TEST(Refine, TheStepLimitTakesTheLatestStepThatLowersTheRms) {
    Workspace w;
    sampleModel(w, "BODIES.DAT", 0.3f);
    RefineOptions options;
    options.stepLimit = 2;
    const RefineResult r = refineModel(w.profile, w.table, w.curve, options);
    EXPECT_EQ(r.outcome, RefineOutcome::StepLimitReached);
    EXPECT_EQ(r.steps, 2);
    EXPECT_LT(r.after.rms, r.before.rms);
    EXPECT_EQ(refineStepLimit(101, 13), 100);
    EXPECT_EQ(refineStepLimit(1500, 140), 8);
}

// A sheet read from a model file without its #H line: refinement first estimates H from the
// curve as the file left it, and says so in estimatedRows.
TEST(Refine, ASheetsUnknownHIsEstimatedFromTheLoadedCurve) {
    Workspace w;
    testing::loadSample(w, "BODIES.DAT");
    for (const TrueBody& b : testing::sampleBodies("BODIES.DAT")) testing::addBody(w, b);
    std::string text = formatModelFile(w.table, w.profile, w.curve);
    text.erase(text.find("#H"));
    const ModelFileContents read = parseModelFile(text);
    ASSERT_TRUE(read.complete);
    Workspace loaded;
    applyModelFile(read, loaded.table, loaded.profile, loaded.curve);
    ASSERT_FALSE(loaded.table.lowerDepthKnown[2]);
    const ModelState state{loaded.table, loaded.curve};

    int failedRow = -1;
    const auto estimates = estimateLowerDepths(loaded.profile, loaded.table, &state, failedRow);
    ASSERT_TRUE(estimates.has_value());
    EXPECT_EQ(failedRow, 0);
    ASSERT_TRUE((*estimates)[2].has_value());
    EXPECT_NEAR(*(*estimates)[2], 90.0, 0.05);
    EXPECT_FALSE((*estimates)[0].has_value());

    RefineOptions options;
    options.loaded = &state;
    const RefineResult r = refineModel(loaded.profile, loaded.table, loaded.curve, options);
    EXPECT_EQ(r.estimatedRows, std::vector<int>{3});
    // Row 3's H follows the four parameters of rows 1 and 2 and the sheet's x0, M and h.
    EXPECT_EQ(r.parameters[11].parameter, FitParameter::LowerDepth);
    EXPECT_NEAR(r.parameters[11].start, 90.0, 0.05);
    if (r.changed()) {
        EXPECT_TRUE(r.table.lowerDepthKnown[2]);
    }

    // Without the loaded model, or with a sheet that adds nothing (M = 0), there is none.
    const RefineResult none = refineModel(loaded.profile, loaded.table, loaded.curve);
    EXPECT_EQ(none.outcome, RefineOutcome::LowerDepthUnknown);
    EXPECT_EQ(none.problemRow, 3);
    ModelState flat = state;
    flat.table.rows[2].moment = 0.0f;
    EXPECT_FALSE(estimateLowerDepths(loaded.profile, flat.table, &flat, failedRow).has_value());
    EXPECT_EQ(failedRow, 3);
}

// What refuses to refine, and changes nothing.
struct Refusal {
    const char* name;
    void (*make)(Workspace&, RefineOptions&);
    RefineOutcome outcome;
    int problemRow;
};

void sphereOn(Workspace& w, std::initializer_list<std::pair<float, float>> points, float h) {
    ProfileData& p = w.profile;
    for (const auto& [x, v] : points) {
        p.x[static_cast<std::size_t>(p.pointCount)] = x;
        p.v[static_cast<std::size_t>(p.pointCount)] = v;
        ++p.pointCount;
    }
    p.startX = p.x[0];
    p.endX = p.x[static_cast<std::size_t>(p.pointCount - 1)];
    testing::addBody(w, {BodyModel::Sphere, 2, 100, h, 0, 30});
}

const Refusal Refusals[] = {
    {"NoBodies", [](Workspace& w, RefineOptions&) { testing::loadSample(w, "SPHERE.DAT"); },
     RefineOutcome::NoBodies, 0},
    {"NoCurveOnAProfileWhoseXDecreases",
     [](Workspace& w, RefineOptions&) { sampleModel(w, "REVERSE.DAT", 0.0f); },
     RefineOutcome::NoCurve, 0},
    {"TooFewPoints",
     [](Workspace& w, RefineOptions&) {
         sphereOn(w, {{0, 1}, {2, 3}, {4, 1}, {5, 0}}, 3);
     },
     RefineOutcome::TooFewPoints, 0},
    {"DepthNotPositive",
     [](Workspace& w, RefineOptions&) {
         sphereOn(w, {{0, 1}, {1, 2}, {3, 3}, {4, 1}, {5, 0}, {6, 1}}, 0);
     },
     RefineOutcome::DepthNotPositive, 1},
    {"NotFiniteAtTheStart",
     [](Workspace& w, RefineOptions& o) {
         sphereOn(w, {{0, 1}, {1, 2}, {2, 3}, {4, 1}, {5, 0}, {6, 1}}, 0);
         o.fixed.holdEverywhere(FitParameter::Depth);  // h = 0 at a point on the origin
     },
     RefineOutcome::NotFinite, 0},
    {"NothingFree",
     [](Workspace& w, RefineOptions& o) {
         sampleModel(w, "SPHERE.DAT", 0.1f);
         for (std::size_t p = 0; p < FitParameterCount; ++p) {
             o.fixed.holdEverywhere(static_cast<FitParameter>(p));
         }
     },
     RefineOutcome::NothingFree, 0},
    {"UnknownModel",
     [](Workspace& w, RefineOptions&) {
         sampleModel(w, "BODIES.DAT", 0.1f);
         w.table.rows[1].bodyName.assign("BLOB");
     },
     RefineOutcome::UnknownModel, 2},
};

class RefineRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefineRefuses, AndChangesNothing) {
    const Refusal& c = GetParam();
    Workspace w;
    RefineOptions options;
    c.make(w, options);
    const RefineResult r = refineModel(w.profile, w.table, w.curve, options);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.problemRow, c.problemRow);
    EXPECT_FALSE(r.changed());
    EXPECT_TRUE(sameBits(r.table, w.table));
    EXPECT_TRUE(sameBits(r.curve, w.curve));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefineRefuses, ::testing::ValuesIn(Refusals),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FitParameters, NamesReadBackAndAreCaseSensitive) {
    for (std::size_t p = 0; p < FitParameterCount; ++p) {
        const auto parameter = static_cast<FitParameter>(p);
        EXPECT_EQ(fitParameterNamed(fitParameterName(parameter)), parameter);
    }
    EXPECT_EQ(fitParameterNamed("h"), FitParameter::Depth);
    EXPECT_EQ(fitParameterNamed("H"), FitParameter::LowerDepth);
    EXPECT_FALSE(fitParameterNamed("X0").has_value());
    EXPECT_FALSE(fitParameterNamed("").has_value());
    FixedParameters fixed;
    fixed.hold(2, FitParameter::Angle);
    fixed.hold(99, FitParameter::Moment);  // no such row: ignored
    EXPECT_TRUE(fixed.isHeld(2, FitParameter::Angle));
    EXPECT_FALSE(fixed.isHeld(1, FitParameter::Angle));
    EXPECT_FALSE(fixed.isHeld(35, FitParameter::Moment));
}

}  // namespace
}  // namespace korvelan
