// Refinement by least squares: the hand-worked Jacobian, the recovery of the sample files'
// bodies, the curve computed again, held parameters, the step limit, the standard errors,
// the estimate of a sheet's unknown H, the fixed set of points, the bounds, the round trip
// through the model file, and the cases that change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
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

// The hand-worked derivatives against central differences of the residuals, for every
// model and parameter: by the natural values, and by the solver's bounded vector (the sine,
// the logarithm of the depths, a sheet's H moving with its free h and standing on a held one).
TEST(FitProblem, JacobianMatchesCentralDifferences) {
    std::vector<FitBody> bodies{fitBody(BodyModel::Sphere, 40.3, 900, 12, 0, 35),
                                fitBody(BodyModel::Cylinder, 75.5, 300, 7.5, 0, 110),
                                fitBody(BodyModel::Sheet, 61, 20, 4, 30, 58),
                                fitBody(BodyModel::Sheet, 90, -15, 6, 11, 130)};
    bodies[1].free[1] = false;  // a held M leaves its column out
    bodies[3].free[2] = false;  // a held h: the sheet's H above it
    std::vector<double> x, v;
    for (double p = 0.25; p < 130.0; p += 3.7) {
        x.push_back(p);
        v.push_back(std::sin(p / 9.0));
    }
    const FitProblem problem(bodies, x, v);
    ASSERT_EQ(problem.inputs(), 16u);
    const std::size_t n = problem.values(), q = problem.inputs();
    const ProfileReach reach = {0.25, 129.75, 129.5};
    std::vector<BodyBox> boxes;
    for (const FitBody& b : bodies) boxes.push_back(bodyBox(b, reach));
    const BoundedVector vector(problem, boxes);
    const std::vector<double> start = problem.start();
    const std::vector<double> u = vector.fromNatural(start);
    std::vector<double> natural(q);
    vector.toNatural(u, natural);
    for (std::size_t k = 0; k < q; ++k)
        EXPECT_NEAR(natural[k], start[k], 1e-9 * (1 + std::fabs(start[k])));

    const auto residualsAt = [&](const std::vector<double>& values) {
        std::vector<double> r(n);
        problem.residuals(values, r);
        return r;
    };
    const auto naturalAt = [&](const std::vector<double>& w) {
        std::vector<double> values(q);
        vector.toNatural(w, values);
        return values;
    };
    std::vector<double> byNatural(n * q), byU(n * q);
    problem.jacobian(natural, byNatural);
    vector.chain(u, byNatural, byU, n);
    for (const bool bounded : {false, true}) {
        const std::vector<double>& at = bounded ? u : natural;
        const std::vector<double>& analytic = bounded ? byU : byNatural;
        for (std::size_t k = 0; k < q; ++k) {
            const double step = bounded ? 1e-6 : 1e-5 * std::max(1.0, std::fabs(at[k]));
            std::vector<double> up = at, down = at;
            up[k] += step;
            down[k] -= step;
            const std::vector<double> rUp = residualsAt(bounded ? naturalAt(up) : up);
            const std::vector<double> rDown = residualsAt(bounded ? naturalAt(down) : down);
            for (std::size_t i = 0; i < n; ++i) {
                const double numeric = (rUp[i] - rDown[i]) / (2.0 * step);
                EXPECT_NEAR(analytic[k * n + i], numeric, 1e-5 * (1.0 + std::fabs(numeric)))
                    << "body " << problem.bodyOf(k) << " "
                    << fitParameterName(problem.parameterOf(k)) << " point " << i
                    << (bounded ? " by u" : " natural");
            }
        }
    }
}

// Each sample file from its bodies placed 20 % off: the result lowers the RMS to about the
// noise the file was made with, every parameter lands within four standard errors of the
// truth (and the half hundredth the file's rounding adds), and the result's rows hold the
// values reported.
struct Recovery {
    const char* file;
    double noise;  // mV, as the sample was made
};

class RefineRecovers : public ::testing::TestWithParam<Recovery> {};

TEST_P(RefineRecovers, TheSampleFilesBodiesFromAStartTwentyPerCentOff) {
    const Recovery& c = GetParam();
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    sampleModel(w, c.file, 0.2f);
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    EXPECT_LT(r.after.rms, r.before.rms);
    EXPECT_LT(r.after.rms, 1.15 * c.noise);
    EXPECT_GT(r.steps, 0);
    EXPECT_EQ(r.points, w.profile.pointCount);
    EXPECT_EQ(r.before.count, r.points);
    EXPECT_EQ(r.after.count, r.points);

    const std::vector<TrueBody> truth = testing::sampleBodies(c.file);
    for (const ParameterResult& p : r.parameters) {
        const TrueBody& t = truth[static_cast<std::size_t>(p.row - 1)];
        const float expected = p.parameter == FitParameter::OriginX  ? t.originX
                               : p.parameter == FitParameter::Moment ? t.moment
                               : p.parameter == FitParameter::Depth  ? t.depth
                               : p.parameter == FitParameter::Angle  ? t.polAngle
                                                                     : t.lowerDepth;
        ASSERT_TRUE(p.standardError.has_value()) << p.row << " " << fitParameterName(p.parameter);
        EXPECT_NEAR(static_cast<double>(p.refined), static_cast<double>(expected),
                    4.0 * *p.standardError + 0.005)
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
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    sampleModel(w, "BODIES.DAT", 0.2f);
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed());
    const auto expectedRecord = std::make_unique<ModelCurve>();
    ModelCurve& expected = *expectedRecord;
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
    EXPECT_EQ(r.after.rms, computeMisfit(w.profile, r.table, r.curve).rms);
    EXPECT_EQ(r.table.nextRow, w.table.nextRow);
    EXPECT_TRUE(r.table.lowerDepthKnown[2]);
}

// Held parameters keep their values bit for bit and get no standard error; a model linear
// in its one free parameter (M) has the textbook standard error sqrt(sigma^2 / sum g^2).
TEST(Refine, HeldParametersStayAndTheStandardErrorFollowsSigmaSquared) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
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
    // Over every point of the profile, the body at its own origin (251.25 m) from each.
    double sumSquares = 0.0, sumG = 0.0;
    int n = 0;
    const BodyFormula unit = sphereFormula(1.0f, after.depth, after.polAngle);
    const BodyFormula fitted = sphereFormula(after.moment, after.depth, after.polAngle);
    for (int i = 0; i < w.profile.pointCount; ++i) {
        ++n;
        const double d = static_cast<double>(w.profile.x[static_cast<std::size_t>(i)]) -
                         static_cast<double>(after.originX);
        const double g = unit.valueAt(d);
        const double residual =
            static_cast<double>(w.profile.v[static_cast<std::size_t>(i)]) - fitted.valueAt(d);
        sumG += g * g;
        sumSquares += residual * residual;
    }
    EXPECT_EQ(n, 101);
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
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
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

// At its step limit the best of the solver's steps that lower the RMS is taken, and said so.
TEST(Refine, TheStepLimitTakesTheBestStepThatLowersTheRms) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    sampleModel(w, "BODIES.DAT", 0.3f);
    RefineOptions options;
    options.stepLimit = 2;
    const RefineResult r = refineModel(w.profile, w.table, w.curve, options);
    EXPECT_EQ(r.outcome, RefineOutcome::StepLimitReached);
    EXPECT_EQ(r.steps, 2);
    EXPECT_LT(r.after.rms, r.before.rms);
    options.stepLimit = 1;
    EXPECT_LE(r.after.rms, refineModel(w.profile, w.table, w.curve, options).after.rms);
    EXPECT_EQ(refineStepLimit(101, 13), 100);
    EXPECT_EQ(refineStepLimit(1500, 140), 8);
}

// A sheet read from a model file without its #H line: refinement first estimates H from the
// curve as the file left it, and says so in estimatedRows.
TEST(Refine, ASheetsUnknownHIsEstimatedFromTheLoadedCurve) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    testing::loadSample(w, "BODIES.DAT");
    for (const TrueBody& b : testing::sampleBodies("BODIES.DAT")) testing::addBody(w, b);
    std::string text = formatModelFile(w.table, w.profile, w.curve);
    text.erase(text.find("#H"));
    const ModelFileContents read = parseModelFile(text);
    ASSERT_TRUE(read.complete);
    const auto loadedRecord = std::make_unique<Workspace>();
    Workspace& loaded = *loadedRecord;
    applyModelFile(read, loaded.table, loaded.profile, loaded.curve);
    ASSERT_FALSE(loaded.table.lowerDepthKnown[2]);
    const auto stateRecord = std::make_unique<ModelState>(ModelState{loaded.table, loaded.curve});
    const ModelState& state = *stateRecord;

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
    const auto flatRecord = std::make_unique<ModelState>(state);
    ModelState& flat = *flatRecord;
    flat.table.rows[2].moment = 0.0f;
    EXPECT_FALSE(estimateLowerDepths(loaded.profile, flat.table, &flat, failedRow).has_value());
    EXPECT_EQ(failedRow, 3);
}

// --- bounds, the fixed set of points and the round trip

// A profile of `count` points from x = `first` every `spacing` metres, V the bodies' sum at
// each point's own x plus a uniform noise of the given width (a fixed sequence), its span
// filled as the plot fills it.
void syntheticProfile(Workspace& w, double first, double spacing, int count,
                      const std::vector<TrueBody>& truth, double noise = 0.0,
                      std::uint32_t seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    ProfileData& p = w.profile;
    p.pointCount = count;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const double x =
            static_cast<double>(static_cast<float>(first + spacing * static_cast<double>(i)));
        double v = noise * uniform(random);
        for (const TrueBody& b : truth) {
            v += testing::formulaOf(b).valueAt(x - static_cast<double>(b.originX));
        }
        p.x[i] = static_cast<float>(x);
        p.v[i] = static_cast<float>(v);
    }
    p.startX = p.x[0];
    p.endX = p.x[static_cast<std::size_t>(count - 1)];
}

// Every value of a result within the bounds as they are stated: x0 within L of the profile's
// points, h within [L 1e-4, 10 L], H within [h + L 1e-4, h + 20 L], the angle within 360
// degrees of its start, and M within 1e9 mV either way, whatever the 9-column fields show.
void expectWithinBounds(const RefineResult& r, const ProfileData& p) {
    const auto n = static_cast<std::size_t>(p.pointCount);
    const double xMin = static_cast<double>(
        *std::min_element(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(n)));
    const double xMax = static_cast<double>(
        *std::max_element(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(n)));
    const double l = xMax > xMin ? xMax - xMin : 1.0;
    const double slack = 1e-6 * l;  // the single-precision real nearest to a bound
    for (const ParameterResult& q : r.parameters) {
        const auto i = static_cast<std::size_t>(q.row - 1);
        const double v = static_cast<double>(q.refined);
        const double h = static_cast<double>(r.table.rows[i].depth);
        SCOPED_TRACE("row " + std::to_string(q.row) + " " +
                     std::string(fitParameterName(q.parameter)) + " = " + std::to_string(v));
        EXPECT_EQ(v, static_cast<double>(rowParameter(r.table, q.row, q.parameter)));
        switch (q.parameter) {
            case FitParameter::OriginX:
                EXPECT_GE(v, xMin - l - slack);
                EXPECT_LE(v, xMax + l + slack);
                break;
            case FitParameter::Depth:
                EXPECT_GE(v, 1e-4 * l - slack);
                EXPECT_LE(v, 10 * l + slack);
                break;
            case FitParameter::LowerDepth:
                EXPECT_GE(v - h, 1e-4 * l * (1 - 1e-5));
                EXPECT_LE(v - h, 20 * l * (1 + 1e-5));
                break;
            case FitParameter::Angle:
                EXPECT_LE(std::fabs(v - static_cast<double>(q.start)), 360.0 + 1e-3);
                break;
            case FitParameter::Moment:
                EXPECT_LE(std::fabs(v), 1e9);
                break;
            case FitParameter::Level:
            case FitParameter::Gradient:
                break;
        }
    }
}

// The result saved by Model saving loses nothing (a value its fields do not hold is on the
// row's "#V" line), and Model input reads it back as the same table, bit for bit.
void expectRoundTrip(const RefineResult& r, const ProfileData& p) {
    EXPECT_EQ(firstRowWithTooWideField(r.table), 0);
    const ModelFileContents read = parseModelFile(formatModelFile(r.table, p, r.curve));
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(read.asteriskRow, 0);
    const auto backRecord = std::make_unique<Workspace>();
    Workspace& back = *backRecord;
    applyModelFile(read, back.table, back.profile, back.curve);
    EXPECT_TRUE(sameBits(back.table, r.table));
    // Every row the refinement set holds values as found.
    for (const ParameterResult& q : r.parameters) {
        if (q.held || q.row == 0) continue;
        EXPECT_TRUE(r.table.valuesAsFound[static_cast<std::size_t>(q.row - 1)]) << q.row;
    }
}

bool ran(const RefineResult& r) {
    return r.changed() || r.outcome == RefineOutcome::NotLower;
}

// A sphere on 0..100 m with an outlier at the last point: before and after count the same
// 101 points, and the RMS over them falls; the result's misfit is the panel's.
TEST(Refine, AnOutlierAtTheLastPointCountsBeforeAndAfter) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    const TrueBody truth{BodyModel::Sphere, 50.5f, 600, 9, 0, 40};
    syntheticProfile(w, 0, 1, 101, {truth}, 1.0);
    w.profile.v[100] += 20.0f;
    testing::addBody(w, testing::offBy(truth, 0.1f));
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    EXPECT_EQ(r.before.count, 101);
    EXPECT_EQ(r.after.count, 101);
    EXPECT_EQ(r.before.rms, computeMisfit(w.profile, w.table, w.curve).rms);
    EXPECT_LT(r.after.rms, r.before.rms);
    const Misfit panel = computeMisfit(w.profile, r.table, r.curve);
    EXPECT_EQ(panel.count, 101);
    EXPECT_EQ(panel.rms, r.after.rms);
    expectRoundTrip(r, w.profile);
}

// Random bodies on random profiles (a fixed seed), fitted from random starts, among them a
// full table on LONG.DAT: every result within the bounds, saved and read back
// as the same table, and refined again (finding nothing better, or
// lowering the RMS further).
TEST(Refine, RandomBodiesStayWithinTheBoundsAndRoundTrip) {
    std::mt19937 random(20240611);
    const auto real = [&random](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const auto bodyOn = [&](double first, double length) {
        const auto model = static_cast<BodyModel>(std::uniform_int_distribution<int>(0, 2)(random));
        const auto h = static_cast<float>(real(0.5, 0.3 * length));
        const double scale = model == BodyModel::Sphere     ? 2000.0
                             : model == BodyModel::Cylinder ? 200.0
                                                            : 20.0;
        return TrueBody{model,
                        static_cast<float>(first + real(-0.2, 1.2) * length),
                        static_cast<float>(real(-scale, scale)),
                        h,
                        static_cast<float>(static_cast<double>(h) + real(0.5, length)),
                        static_cast<float>(real(-400, 400))};
    };
    struct Case {
        int points, bodies;
        double spacing;
    };
    for (const Case c : {Case{1500, 35, 1.0}, Case{60, 3, 0.7}, Case{200, 8, 5.0},
                         Case{400, 12, 2.5}, Case{25, 2, 40.0}, Case{800, 20, 1.5}}) {
        SCOPED_TRACE(std::to_string(c.bodies) + " bodies on " + std::to_string(c.points) +
                     " points");
        const double first = std::round(real(-500, 500));
        const double length = c.spacing * (c.points - 1);
        std::vector<TrueBody> truth, start;
        for (int k = 0; k < std::max(1, c.bodies / 3); ++k) truth.push_back(bodyOn(first, length));
        for (int k = 0; k < c.bodies; ++k) start.push_back(bodyOn(first, length));
        auto w = std::make_unique<Workspace>();
        syntheticProfile(*w, first, c.spacing, c.points, truth, 2.0,
                         static_cast<std::uint32_t>(c.points));
        for (const TrueBody& b : start) testing::addBody(*w, b);
        const RefineResult r = refineModel(w->profile, w->table, w->curve);
        ASSERT_TRUE(ran(r)) << static_cast<int>(r.outcome);
        EXPECT_EQ(r.after.count, c.points);
        if (!r.changed()) continue;
        EXPECT_LT(r.after.rms, r.before.rms);
        expectWithinBounds(r, w->profile);
        expectRoundTrip(r, w->profile);
        const RefineResult again = refineModel(w->profile, r.table, r.curve);
        ASSERT_TRUE(ran(again)) << static_cast<int>(again.outcome);
        EXPECT_EQ(again.before.rms, r.after.rms);
        if (again.changed()) {
            EXPECT_LT(again.after.rms, r.after.rms);
            expectWithinBounds(again, w->profile);
        }
    }
}

// A rough start by hand on 0..400 m (the sphere 77 m aside, M five times too small, h three
// times too deep) stays within the bounds, whatever the solver makes of it.
TEST(Refine, ARoughStartStaysWithinTheBounds) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    const TrueBody truth{BodyModel::Sphere, 200, 4000, 20, 0, 30};
    syntheticProfile(w, 0, 4, 101, {truth}, 1.0);
    testing::addBody(w, {BodyModel::Sphere, 277, 800, 60, 0, 30});
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(ran(r)) << static_cast<int>(r.outcome);
    if (r.changed()) {
        EXPECT_LT(r.after.rms, r.before.rms);
        expectWithinBounds(r, w.profile);
        expectRoundTrip(r, w.profile);
    }
}

// Starts outside the bounds are moved onto them: a free depth of 0 and an origin far off the
// profile refine, and the result lies within the bounds.
TEST(Refine, StartsOutsideTheBoundsAreMovedOntoThem) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    sampleModel(w, "SPHERE.DAT", 0.1f);
    w.table.rows[0].depth = 0.0f;
    testing::addBody(w, {BodyModel::Cylinder, 90000, 20, 5, 0, 30});
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    EXPECT_LT(r.after.rms, r.before.rms);
    expectWithinBounds(r, w.profile);
    EXPECT_GT(r.table.rows[0].depth, 0.0f);
}

// An anomaly whose body lies beyond where x0 may go (260 m off a 0..100 m profile, x0 within
// 200 m): the origin stops on its bound, which the result says, and which has no standard
// error; the others have theirs.
TEST(Refine, AResultOnABoundSaysSo) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    syntheticProfile(w, 0, 2, 51, {{BodyModel::Cylinder, 260, 20000, 20, 0, 10}});
    testing::addBody(w, {BodyModel::Cylinder, 150, 4000, 20, 0, 10});
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    ASSERT_EQ(r.firstAtBound(), std::optional<std::size_t>(0));
    EXPECT_EQ(r.table.rows[0].originX, 200.0f);
    for (const ParameterResult& q : r.parameters) {
        EXPECT_EQ(q.atBound, q.parameter == FitParameter::OriginX) << fitParameterName(q.parameter);
        EXPECT_EQ(q.standardError.has_value(), !q.atBound) << fitParameterName(q.parameter);
    }
    expectRoundTrip(r, w.profile);
}

// A short profile of 10 points 0.7 m apart: every point counts, and the refined sphere is
// the one the points were computed from (the least-squares fit of the formula at the points
// of noise-free data), to far below the hundredths a body field shows.
TEST(Refine, ASubMetreProfileCountsEveryPoint) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    const TrueBody truth{BodyModel::Sphere, 3.35f, 2, 1.2f, 0, 40};
    syntheticProfile(w, 0, 0.7, 10, {truth});
    testing::addBody(w, testing::offBy(truth, 0.15f));
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    EXPECT_EQ(r.points, 10);
    EXPECT_EQ(r.before.count, 10);
    EXPECT_EQ(r.after.count, 10);
    const BodyRow& b = r.table.rows[0];
    EXPECT_NEAR(static_cast<double>(b.originX), 3.35, 1e-4);
    EXPECT_NEAR(static_cast<double>(b.moment), 2.0, 1e-4);
    EXPECT_NEAR(static_cast<double>(b.depth), 1.2, 1e-4);
    EXPECT_NEAR(static_cast<double>(b.polAngle), 40.0, 1e-3);
    EXPECT_LT(r.after.rms, 1e-4 * r.before.rms);
}

// A held origin with a fractional part: the refinement finds the better model that exists
// with it (the others are measured at the points' own x, not on the grid), and the origin
// keeps its bits.
TEST(Refine, AHeldFractionalOriginIsRefinedAround) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    const TrueBody truth{BodyModel::Sphere, 183.5f, 5000, 22, 0, 35};
    syntheticProfile(w, 0, 5, 81, {truth}, 1.0);
    TrueBody start = testing::offBy(truth, 0.2f);
    start.originX = 183.5f;
    testing::addBody(w, start);
    RefineOptions options;
    options.fixed.hold(1, FitParameter::OriginX);
    const RefineResult r = refineModel(w.profile, w.table, w.curve, options);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    EXPECT_EQ(r.table.rows[0].originX, 183.5f);
    EXPECT_LT(r.after.rms, 1.0);
    EXPECT_NEAR(static_cast<double>(r.table.rows[0].depth), 22.0, 0.5);
}

// What refuses to refine, and changes nothing.
struct Refusal {
    const char* name;
    void (*make)(Workspace&, RefineOptions&);
    RefineOutcome outcome;
    int problemRow;
    FitParameter problemParameter = FitParameter::OriginX;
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
    // A data file walked backwards is held in reverse; a model file's points are held as
    // they stand, and model curves run from the first point to the last.
    {"NoCurveOnAProfileWhoseXDecreases",
     [](Workspace& w, RefineOptions&) {
         sphereOn(w, {{40, 1}, {30, 2}, {20, 3}, {10, 1}, {0, 0}, {-10, 1}}, 5);
     },
     RefineOutcome::NoCurve, 0},
    {"TooFewPoints",
     [](Workspace& w, RefineOptions&) {
         sphereOn(w, {{0, 1}, {2, 3}, {4, 1}, {5, 0}}, 3);
     },
     RefineOutcome::TooFewPoints, 0},
    {"HeldDepthOfZero",
     [](Workspace& w, RefineOptions& o) {
         sphereOn(w, {{0, 1}, {1, 2}, {3, 3}, {4, 1}, {5, 0}, {6, 1}}, 0);
         o.fixed.holdEverywhere(FitParameter::Depth);
     },
     RefineOutcome::HeldOutsideBounds, 1, FitParameter::Depth},
    {"HeldOriginOffTheProfile",
     [](Workspace& w, RefineOptions& o) {
         sampleModel(w, "SPHERE.DAT", 0.1f);
         testing::addBody(w, {BodyModel::Cylinder, 1000.5f, 10, 5, 0, 30});  // beyond 1000 m
         o.fixed.hold(2, FitParameter::OriginX);
     },
     RefineOutcome::HeldOutsideBounds, 2, FitParameter::OriginX},
    {"HeldHBelowTheHeldDepth",
     [](Workspace& w, RefineOptions& o) {
         testing::loadSample(w, "SHEET.DAT");
         testing::addBody(w, {BodyModel::Sheet, 200, 30, 10, 9.5f, 50});
         o.fixed.holdEverywhere(FitParameter::Depth);
         o.fixed.holdEverywhere(FitParameter::LowerDepth);
     },
     RefineOutcome::HeldOutsideBounds, 1, FitParameter::LowerDepth},
    {"HeldHLeavesTheDepthNoRoom",
     [](Workspace& w, RefineOptions& o) {
         // On 500 m, h is at least 0.05 m and H at least that below h.
         testing::loadSample(w, "SHEET.DAT");
         testing::addBody(w, {BodyModel::Sheet, 200, 30, 10, 0.08f, 50});
         o.fixed.hold(1, FitParameter::LowerDepth);
     },
     RefineOutcome::NoRoomForDepth, 1, FitParameter::LowerDepth},
    {"NotFiniteAtTheStart",
     [](Workspace& w, RefineOptions&) {
         // A sheet's angle of 0: its lower edge lies infinitely far aside.
         testing::loadSample(w, "SHEET.DAT");
         testing::addBody(w, {BodyModel::Sheet, 200, 30, 10, 60, 0});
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
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    RefineOptions options;
    c.make(w, options);
    const RefineResult r = refineModel(w.profile, w.table, w.curve, options);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.problemRow, c.problemRow);
    EXPECT_EQ(r.problemParameter, c.problemParameter);
    EXPECT_FALSE(r.changed());
    EXPECT_TRUE(sameBits(r.table, w.table));
    EXPECT_TRUE(sameBits(r.curve, w.curve));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefineRefuses, ::testing::ValuesIn(Refusals),
                         [](const auto& p) { return std::string(p.param.name); });

// A profile in UTM eastings, whose x no x0 field shows: refined as any other, x0 within L of
// its points, and saved exactly on the row's "#V" line.
TEST(Refine, AProfileBeyondTheFieldsIsRefined) {
    const auto records = std::make_unique<Workspace>();
    Workspace& w = *records;
    const TrueBody truth{BodyModel::Sphere, 5.2e6f + 100, 600, 9, 0, 40};
    syntheticProfile(w, 5.2e6, 2, 101, {truth}, 0.5);
    testing::addBody(w, testing::offBy(truth, 0.1f));
    const RefineResult r = refineModel(w.profile, w.table, w.curve);
    ASSERT_TRUE(r.changed()) << static_cast<int>(r.outcome);
    EXPECT_LT(r.after.rms, 0.6);
    EXPECT_NEAR(static_cast<double>(r.table.rows[0].originX), 5.2e6 + 100, 0.5);
    EXPECT_TRUE(needsValuesLine(r.table, 1));
    expectWithinBounds(r, w.profile);
    expectRoundTrip(r, w.profile);
}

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
