#include "fitting/refine.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <utility>

#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fitting/file_values.h"
#include "fitting/robust_loss.h"
#include "fitting/uncertainties.h"
#include "raster/pixel.h"

namespace korvelan {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// What the solver sees of a residual that is not finite (a trial step into a singular
// point): large enough that the step is refused, small enough that its norm stays finite.
constexpr double RefusedResidual = 1.0e30;

std::size_t index(FitParameter p) {
    return static_cast<std::size_t>(p);
}

// A Levenberg-Marquardt functor over residual and Jacobian functions.
template <class Residuals, class Jacobian>
struct LmFunctor : Eigen::DenseFunctor<double> {
    LmFunctor(std::size_t inputs, std::size_t values, Residuals r, Jacobian j)
        : Eigen::DenseFunctor<double>(static_cast<int>(inputs), static_cast<int>(values)),
          residuals(std::move(r)),
          jacobian(std::move(j)) {}

    int operator()(const VectorXd& u, VectorXd& f) {
        residuals(u, f);
        for (Eigen::Index i = 0; i < f.size(); ++i) {
            if (!std::isfinite(f[i])) f[i] = RefusedResidual;
        }
        return 0;
    }
    // A Jacobian that is not finite stops the solver where it stands.
    int df(const VectorXd& u, MatrixXd& j) {
        jacobian(u, j);
        return j.allFinite() ? 0 : -1;
    }

    Residuals residuals;
    Jacobian jacobian;
};

template <class Residuals, class Jacobian>
LmFunctor<Residuals, Jacobian> makeFunctor(std::size_t inputs, std::size_t values, Residuals r,
                                           Jacobian j) {
    return LmFunctor<Residuals, Jacobian>(inputs, values, std::move(r), std::move(j));
}

std::span<const double> spanOf(const VectorXd& v) {
    return {v.data(), static_cast<std::size_t>(v.size())};
}
std::span<double> spanOf(VectorXd& v) {
    return {v.data(), static_cast<std::size_t>(v.size())};
}
std::span<double> spanOf(MatrixXd& m) {
    return {m.data(), static_cast<std::size_t>(m.size())};
}

// --- the lower edge of sheets read without it

// The loaded curve's samples as the sum of the loaded rows on the grid: the rows whose
// values are known, summed once, and the sheets whose H is sought.
struct LowerDepthProblem {
    std::vector<double> target;  // loaded sample less the known rows' values
    struct Sheet {
        int row = 0;
        FitBody body;  // H is the unknown
        FitBodyAngle angle;
        std::int64_t first = 0;  // the distance of sample 1, in steps of the grid
        std::size_t count = 0;   // the samples this sheet reaches
        double grid = 1.0;       // the loaded curve's grid, metres
    };
    std::vector<Sheet> sheets;

    double sheetValue(const Sheet& s, double lowerDepth, std::size_t i,
                      std::array<double, FitParameterCount>* gradient) const {
        FitBody b = s.body;
        b[FitParameter::LowerDepth] = lowerDepth;
        return fitBodyValue(b, s.angle,
                            static_cast<double>(s.first + static_cast<std::int64_t>(i)) * s.grid,
                            gradient);
    }

    // r_i for the sheets' H = exp(u).
    void residuals(std::span<const double> u, std::span<double> r) const {
        for (std::size_t i = 0; i < target.size(); ++i) {
            double sum = 0.0;
            for (std::size_t k = 0; k < sheets.size(); ++k) {
                if (i < sheets[k].count) sum += sheetValue(sheets[k], std::exp(u[k]), i, nullptr);
            }
            r[i] = sum - target[i];
        }
    }
    void jacobian(std::span<const double> u, std::span<double> j) const {
        std::array<double, FitParameterCount> g{};
        const std::size_t n = target.size();
        for (std::size_t k = 0; k < sheets.size(); ++k) {
            const double lower = std::exp(u[k]);
            for (std::size_t i = 0; i < n; ++i) {
                double value = 0.0;
                if (i < sheets[k].count) {
                    sheetValue(sheets[k], lower, i, &g);
                    value = g[index(FitParameter::LowerDepth)] * lower;
                }
                j[k * n + i] = value;
            }
        }
    }
    double squaredSum(std::span<const double> u) const {
        std::vector<double> r(target.size());
        residuals(u, r);
        double sum = 0.0;
        for (const double x : r) sum += std::isfinite(x) ? x * x : RefusedResidual;
        return sum;
    }
};

// --- refinement

// A row's parameter as the table holds it (a sheet's H beside its row); the regional's
// whatever i.
template <class Table>
auto& tableValue(Table& t, std::size_t i, FitParameter p) {
    if (p == FitParameter::Level) return t.regional.level;
    if (p == FitParameter::Gradient) return t.regional.gradient;
    auto& row = t.rows[i];
    switch (p) {
        case FitParameter::OriginX:
            return row.originX;
        case FitParameter::Moment:
            return row.moment;
        case FitParameter::Depth:
            return row.depth;
        case FitParameter::LowerDepth:
            return t.lowerDepth[i];
        case FitParameter::Angle:
        case FitParameter::Level:
        case FitParameter::Gradient:
            break;
    }
    return row.polAngle;
}

constexpr std::array<FitParameter, 4> ColumnParameters{FitParameter::OriginX, FitParameter::Moment,
                                                       FitParameter::Depth, FitParameter::Angle};

// The rows of `start` with the free values of `bodies` as single-precision reals, kept
// within each body's box; held values keep their bits. A row with a free value of its own
// columns holds values as found. Nothing when a value cannot be held so.
std::optional<ModelTable> roundedTable(const ModelTable& start, const std::vector<FitBody>& bodies,
                                       const std::optional<FitRegional>& regional,
                                       const std::vector<BodyBox>& boxes) {
    ModelTable t = start;
    if (regional) {
        const std::optional<float> level = singleValue(regional->level);
        const std::optional<float> gradient = singleValue(regional->gradient);
        if (!level || !gradient) return std::nullopt;
        if (regional->levelFree) t.regional.level = *level;
        if (regional->gradientFree) t.regional.gradient = *gradient;
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const FitBody& b = bodies[i];
        const BodyBox& box = boxes[i];
        for (const FitParameter p : ColumnParameters) {
            if (!b.isFree(p)) continue;
            // Within the box, the nearest real lies within the reals nearest its ends.
            const Interval& in = box[p];
            const std::optional<float> value = singleValue(std::clamp(b[p], in.low, in.high));
            if (!value) return std::nullopt;
            tableValue(t, i, p) = *value;
            t.valuesAsFound[i] = true;
        }
        if (b.model != BodyModel::Sheet || !b.isFree(FitParameter::LowerDepth)) continue;
        // H at its height above the row's h, which the rounding may take just out of its
        // interval: then the next real inside it.
        const Interval& room = box[FitParameter::LowerDepth];
        const double h = widen(t.rows[i].depth);
        const std::optional<float> rounded =
            singleValue(std::clamp(b[FitParameter::LowerDepth], h + room.low, h + room.high));
        if (!rounded) return std::nullopt;
        float lower = *rounded;
        constexpr float Largest = std::numeric_limits<float>::max();
        for (int k = 0; k < 4 && widen(lower) - h < room.low; ++k) {
            lower = std::nextafter(lower, Largest);
        }
        for (int k = 0; k < 4 && widen(lower) - h > room.high; ++k) {
            lower = std::nextafter(lower, -Largest);
        }
        t.lowerDepth[i] = lower;
        t.lowerDepthKnown[i] = true;
    }
    return t;
}

// Where a result stands on its bound: within a ten-thousandth of its interval from an end
// (on a log scale for the depths), which is nearer than a start is put inside and where
// the solver's sine hardly moves it any more.
constexpr double OnBoundFraction = 1.0e-4;

// Whether row i's value of p, as the table holds it, stands on a bound of its box (for a
// sheet's H, its height above h on the interval of heights).
bool onBound(const ModelTable& t, std::size_t i, FitParameter p, const BodyBox& box) {
    if (isRegionalParameter(p)) return false;  // the regional has no bounds
    double v = widen(tableValue(t, i, p));
    if (p == FitParameter::LowerDepth) v -= widen(t.rows[i].depth);
    return nearEnds(p, v, box[p], OnBoundFraction).any();
}

// One result of the solver as the table would hold it, with its misfit.
struct Candidate {
    ModelTable table;
    Misfit misfit;
};

// Why a refinement cannot run, and the row and parameter it names.
struct Refusal {
    RefineOutcome outcome = RefineOutcome::NotFinite;
    int row = 0;
    FitParameter parameter = FitParameter::OriginX;
};

// The rows of the start as bodies of the problem, free where the options do not hold them,
// and every parameter of every row in r.parameters (the free ones in r.freeIndex).
std::vector<FitBody> bodiesOfRows(const ModelTable& start, const std::vector<BodyModel>& models,
                                  const FixedParameters& fixed, RefineResult& r) {
    std::vector<FitBody> bodies;
    for (int k = 1; k <= static_cast<int>(models.size()); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        FitBody b;
        b.model = models[i];
        for (std::size_t p = 0; p < FitParameterCount; ++p) {
            const auto parameter = static_cast<FitParameter>(p);
            if (parameter == FitParameter::LowerDepth && b.model != BodyModel::Sheet) continue;
            b.value[p] = widen(tableValue(start, i, parameter));
            b.free[p] = !fixed.isHeld(k, parameter);
            ParameterResult pr;
            pr.row = k;
            pr.parameter = parameter;
            pr.held = !b.free[p];
            pr.start = pr.refined = tableValue(start, i, parameter);
            r.parameters.push_back(pr);
            if (b.free[p]) r.freeIndex.push_back(r.parameters.size() - 1);
        }
        bodies.push_back(b);
    }
    return bodies;
}

// The regional's level and gradient, which follow the bodies' in r.parameters; the gradient
// is held where the points share one x, which gives it nothing to be fitted to. Nothing when
// the start has no regional.
std::optional<FitRegional> regionalOfStart(const ModelTable& start, const FitPoints& points,
                                           const FixedParameters& fixed, RefineResult& r) {
    if (!start.regional.on) return std::nullopt;
    FitRegional g;
    g.centre = widen(start.regional.centreX);
    g.level = widen(start.regional.level);
    g.gradient = widen(start.regional.gradient);
    const bool oneX = std::adjacent_find(points.x.begin(), points.x.end(), std::not_equal_to<>()) ==
                      points.x.end();
    g.levelFree = !fixed.isHeld(0, FitParameter::Level);
    g.gradientFree = !fixed.isHeld(0, FitParameter::Gradient) && !oneX;
    for (const FitParameter parameter : {FitParameter::Level, FitParameter::Gradient}) {
        ParameterResult pr;
        pr.parameter = parameter;
        pr.held = !(parameter == FitParameter::Level ? g.levelFree : g.gradientFree);
        pr.start = pr.refined = tableValue(start, 0, parameter);
        r.parameters.push_back(pr);
        if (!pr.held) r.freeIndex.push_back(r.parameters.size() - 1);
    }
    return g;
}

// Each body's box for the profile (its angle and moment narrowed to the options' intervals
// where given); why not, when a held value lies outside its box or a free parameter has no
// room.
std::optional<Refusal> boxesOf(const std::vector<FitBody>& bodies, const ProfileReach& reach,
                               const RefineOptions& options, std::vector<BodyBox>& boxes) {
    const auto narrow = [&boxes](FitParameter p, const std::vector<Interval>& narrower,
                                 std::size_t i) {
        if (i >= narrower.size()) return;
        Interval& interval = boxes.back().of[static_cast<std::size_t>(p)];
        interval = intersection(interval, narrower[i]);
    };
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        boxes.push_back(bodyBox(bodies[i], reach));
        narrow(FitParameter::Angle, options.angleBounds, i);
        narrow(FitParameter::Moment, options.momentBounds, i);
        if (const std::optional<BoxProblem> bad = heldOutsideBox(bodies[i], boxes.back())) {
            return Refusal{bad->kind == BoxProblem::Kind::NoRoomForDepth
                               ? RefineOutcome::NoRoomForDepth
                               : RefineOutcome::HeldOutsideBounds,
                           static_cast<int>(i + 1), bad->parameter};
        }
        // Only a start that is not a number leaves a free parameter no interval.
        for (std::size_t k = 0; k < FitParameterCount; ++k) {
            if (bodies[i].free[k] && boxes.back().of[k].empty()) return Refusal{};
        }
    }
    return std::nullopt;
}

// The solver's run from u0: its vector after each step that moved it, its steps, and whether
// it stopped at its limit of steps or of evaluations.
struct SolverRun {
    std::vector<VectorXd> steps;
    int stepCount = 0;
    bool limitReached = false;
    bool stopped = false;  // by the progress function
};

// Eigen's Levenberg-Marquardt solver on the problem's free parameters as the bounded vector,
// with its working space. It is made once per refinement and kept until the refinement ends,
// as its large buffers (the Jacobian's, N P values each) then are allocated once.
class BoundedSolver {
  public:
    BoundedSolver(const FitProblem& problem, const BoundedVector& vector, int stepLimit,
                  const ProgressFunction& progress)
        : problem_(problem),
          vector_(vector),
          stepLimit_(stepLimit),
          progress_(progress),
          natural_(problem.inputs()),
          naturalJacobian_(problem.values() * problem.inputs()),
          functor_(problem.inputs(), problem.values(), Residuals{this}, Jacobian{this}),
          lm_(functor_) {
        lm_.setMaxfev(20 * stepLimit);
    }
    BoundedSolver(const BoundedSolver&) = delete;
    BoundedSolver& operator=(const BoundedSolver&) = delete;

    // The scale of Huber's loss the solver minimises from now on; 0 for the sum of squares.
    void setScale(double scale) { scale_ = scale; }

    // A run of at most `steps` steps (the solver's step limit when 0).
    SolverRun run(const std::vector<double>& u0, int steps = 0) {
        SolverRun run;
        const Eigen::Map<const VectorXd> start(u0.data(), static_cast<Eigen::Index>(u0.size()));
        VectorXd u = start;
        const int limit = steps > 0 ? steps : stepLimit_;
        Eigen::LevenbergMarquardtSpace::Status status = lm_.minimizeInit(u);
        while (status == Eigen::LevenbergMarquardtSpace::NotStarted ||
               status == Eigen::LevenbergMarquardtSpace::Running) {
            if (run.stepCount == limit) {
                run.limitReached = true;
                break;
            }
            status = lm_.minimizeOneStep(u);
            ++run.stepCount;
            const bool moved = run.steps.empty() ? u != start : u != run.steps.back();
            if (moved) run.steps.push_back(u);
            const bool going = status == Eigen::LevenbergMarquardtSpace::Running;
            if (going && progress_ &&
                progress_(WorkProgress{static_cast<double>(run.stepCount) / stepLimit_})) {
                run.stopped = true;
                break;
            }
        }
        if (status == Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation) {
            run.limitReached = true;
        }
        return run;
    }

  private:
    // The residuals and the Jacobian by the solver's vector x, through the natural values.
    struct Residuals {
        BoundedSolver* solver;
        void operator()(const VectorXd& x, VectorXd& f) const {
            solver->vector_.toNatural(spanOf(x), solver->natural_);
            solver->problem_.residuals(solver->natural_, spanOf(f));
            if (solver->scale_ > 0.0) {
                double slope = 0.0;
                for (Eigen::Index i = 0; i < f.size(); ++i) {
                    f[i] = huberRootResidual(f[i], solver->scale_, slope);
                }
            }
        }
    };
    struct Jacobian {
        BoundedSolver* solver;
        void operator()(const VectorXd& x, MatrixXd& j) const {
            BoundedSolver& s = *solver;
            s.vector_.toNatural(spanOf(x), s.natural_);
            s.problem_.jacobian(s.natural_, s.naturalJacobian_);
            s.vector_.chain(spanOf(x), s.naturalJacobian_, spanOf(j), s.problem_.values());
            if (s.scale_ > 0.0) {
                // Each row by the slope of its root residual.
                s.residuals_.resize(s.problem_.values());
                s.problem_.residuals(s.natural_, s.residuals_);
                double slope = 0.0;
                for (std::size_t i = 0; i < s.residuals_.size(); ++i) {
                    huberRootResidual(s.residuals_[i], s.scale_, slope);
                    j.row(static_cast<Eigen::Index>(i)) *= slope;
                }
            }
        }
    };

    const FitProblem& problem_;
    const BoundedVector& vector_;
    int stepLimit_;
    const ProgressFunction& progress_;
    double scale_ = 0.0;
    std::vector<double> natural_, naturalJacobian_, residuals_;
    LmFunctor<Residuals, Jacobian> functor_;
    Eigen::LevenbergMarquardt<LmFunctor<Residuals, Jacobian>> lm_;
};

// The residuals of the points that count, in file order.
std::vector<double> countedResiduals(const ProfileData& profile, const ModelTable& table,
                                     const ModelCurve& curve, const PointMask& mask) {
    std::vector<double> residuals;
    for (const PointFit& f : fitAtPoints(profile, table, curve, mask)) {
        if (f.counts()) residuals.push_back(f.residual);
    }
    return residuals;
}

// The largest |V| of the profile's points, which sets the finest scale worth having.
double largestValue(const ProfileData& profile) {
    double largest = 0.0;
    const auto n =
        static_cast<std::size_t>(std::clamp<std::int32_t>(profile.pointCount, 0, MaxPoints));
    for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(widen(profile.v[i])));
    return largest;
}

// The solver's result, or at its step limit the best of its steps, each rounded to single
// precision and measured at the same points as the start; nothing when none lowers the
// start's RMS. `anyStored` says whether any step could be held by the table at all. The given
// curve only stands for there being one: every row is computed at the points' own x.
//
// A robust refinement measures by the Huber loss at the start's scale (`robustScale` > 0) in
// place of the RMS, and tries the ends of its fits (`ends`, the last first) before any step.
std::optional<Candidate> bestStep(const ProfileData& profile, const ModelTable& start,
                                  const ModelCurve& curve, const PointMask& mask,
                                  const Misfit& before, const FitProblem& problem,
                                  const BoundedVector& vector, const std::vector<BodyBox>& boxes,
                                  const SolverRun& run, bool& anyStored, double robustScale = 0.0,
                                  const std::vector<VectorXd>& ends = {}) {
    std::vector<double> natural(problem.inputs());
    std::optional<Candidate> taken;
    double takenScore = 0.0;
    const auto score = [&](const ModelTable& t, const Misfit& misfit) {
        if (robustScale <= 0.0) return misfit.rms;
        return huberSum(countedResiduals(profile, t, curve, mask), robustScale);
    };
    const double startScore = score(start, before);
    const auto consider = [&](const VectorXd& step) {
        vector.toNatural(spanOf(step), natural);
        std::optional<ModelTable> rounded =
            roundedTable(start, problem.bodiesAt(natural), problem.regionalAt(natural), boxes);
        if (!rounded) return;
        anyStored = true;
        const Misfit misfit = computeMisfit(profile, *rounded, curve, mask);
        if (misfit.count != before.count) return;
        const double value = score(*rounded, misfit);
        if (!(value < startScore)) return;
        if (!taken || value < takenScore) {
            taken = Candidate{*rounded, misfit};
            takenScore = value;
        }
    };
    for (auto end = ends.rbegin(); end != ends.rend() && !taken; ++end) consider(*end);
    if (taken) return taken;
    if (run.limitReached || run.stopped) {
        for (const VectorXd& step : run.steps) consider(step);
    } else if (!run.steps.empty()) {
        consider(run.steps.back());
    }
    return taken;
}

// The values reported: those of the rows `at` (the rows taken, or the start's), each on its
// bound or not, and their uncertainties, from the residuals of the program's own formulas at
// the points' x.
void reportParameters(RefineResult& r, const ModelTable& at, bool taken, const FitProblem& problem,
                      const std::vector<BodyBox>& boxes) {
    const std::size_t p = problem.inputs(), m = problem.values();
    std::vector<double> values(p);
    for (std::size_t k = 0; k < p; ++k) {
        values[k] = widen(tableValue(at, problem.bodyOf(k), problem.parameterOf(k)));
    }
    for (ParameterResult& pr : r.parameters) {
        const auto i = static_cast<std::size_t>(pr.row - 1);
        pr.refined = tableValue(at, i, pr.parameter);
        pr.atBound = taken && !pr.held && pr.row > 0 && onBound(at, i, pr.parameter, boxes[i]);
    }
    const Misfit atRows = taken ? r.after : r.before;
    r.sigmaSquared = atRows.sumSquares / static_cast<double>(m - p);
    if (r.robust) {
        std::vector<double> residuals(m);
        problem.residuals(values, residuals);
        r.sigmaSquared = huberVarianceFactor(residuals, r.robustScale, p);
    }
    std::vector<double> jacobian(m * p);
    problem.jacobian(values, jacobian);
    MatrixXd j = Eigen::Map<const MatrixXd>(jacobian.data(), static_cast<Eigen::Index>(m),
                                            static_cast<Eigen::Index>(p));
    // A parameter on its bound is held there by the bound, not by the data: it takes no part
    // in the others' uncertainties, and has none of its own.
    for (std::size_t k = 0; k < p; ++k) {
        if (r.parameters[r.freeIndex[k]].atBound) j.col(static_cast<Eigen::Index>(k)).setZero();
    }
    if (std::isfinite(r.sigmaSquared) && j.allFinite()) {
        fillUncertainties(r, {j.data(), static_cast<std::size_t>(j.size())}, m, r.sigmaSquared);
    } else {
        r.correlations.assign(p * p, Nan);
    }
}
}  // namespace

std::string_view fitParameterName(FitParameter p) {
    switch (p) {
        case FitParameter::OriginX:
            return "x0";
        case FitParameter::Moment:
            return "M";
        case FitParameter::Depth:
            return "h";
        case FitParameter::LowerDepth:
            return "H";
        case FitParameter::Angle:
            return "angle";
        case FitParameter::Level:
            return "level";
        case FitParameter::Gradient:
            return "gradient";
    }
    return "";
}

std::optional<FitParameter> fitParameterNamed(std::string_view name) {
    for (std::size_t p = 0; p < AllFitParameterCount; ++p) {
        const auto parameter = static_cast<FitParameter>(p);
        if (fitParameterName(parameter) == name) return parameter;
    }
    return std::nullopt;
}

float rowParameter(const ModelTable& table, int row, FitParameter p) {
    return tableValue(table, static_cast<std::size_t>(row - 1), p);
}

int refineStepLimit(int points, int freeParameters) {
    constexpr double Work = 2.5e8;
    constexpr int Most = 100, Fewest = 8;
    const double perStep = std::max(1.0, static_cast<double>(points)) *
                           std::max(1.0, static_cast<double>(freeParameters)) *
                           std::max(1.0, static_cast<double>(freeParameters));
    return static_cast<int>(std::clamp(std::floor(Work / perStep), double{Fewest}, double{Most}));
}

std::optional<double> RefineResult::correlation(std::size_t a, std::size_t b) const {
    const auto position = [this](std::size_t parameter) -> std::optional<std::size_t> {
        const auto it = std::find(freeIndex.begin(), freeIndex.end(), parameter);
        if (it == freeIndex.end()) return std::nullopt;
        return static_cast<std::size_t>(it - freeIndex.begin());
    };
    const auto pa = position(a), pb = position(b);
    if (!pa || !pb) return std::nullopt;
    const double c = correlations[*pa * freeIndex.size() + *pb];
    if (std::isnan(c)) return std::nullopt;
    return c;
}

std::vector<CorrelatedPair> RefineResult::strongCorrelations(double threshold) const {
    std::vector<CorrelatedPair> pairs;
    const std::size_t p = freeIndex.size();
    for (std::size_t a = 0; a < p; ++a) {
        for (std::size_t b = a + 1; b < p; ++b) {
            const double c = correlations[a * p + b];
            if (std::fabs(c) > threshold) pairs.push_back({freeIndex[a], freeIndex[b], c});
        }
    }
    return pairs;
}

std::optional<std::array<std::optional<float>, MaxBodies>> estimateLowerDepths(
    const ProfileData& profile, const ModelTable& table, const ModelState* loaded, int& failedRow) {
    std::array<std::optional<float>, MaxBodies> estimates{};
    std::vector<int> rows;
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (isSheetRow(table.rows[i]) && !table.lowerDepthKnown[i]) rows.push_back(k);
    }
    if (rows.empty()) return estimates;
    failedRow = rows.front();
    if (!loaded) return std::nullopt;
    const ModelTable& lt = loaded->table;
    const KeptCurve& lc = loaded->curve;
    const auto samples =
        static_cast<std::size_t>(std::clamp<std::int32_t>(lc.sampleCount, 0, MaxSamples));
    if (samples == 0) return std::nullopt;
    for (const int k : rows) {
        const auto i = static_cast<std::size_t>(k - 1);
        failedRow = k;
        if (k > lt.bodyCount() || !isSheetRow(lt.rows[i]) || lt.lowerDepthKnown[i]) {
            return std::nullopt;
        }
    }

    // The loaded curve's samples were computed on its own grid, from the first point on.
    CurveSpan span = pointSpan(profile);
    span.grid = lc.grid;
    LowerDepthProblem problem;
    problem.target.assign(lc.sampleV.begin(),
                          lc.sampleV.begin() + static_cast<std::ptrdiff_t>(samples));
    // A loaded regional is in the loaded curve's samples, beside the rows.
    if (lt.regional.on) {
        for (std::size_t j = 0; j < samples; ++j) {
            problem.target[j] -= regionalValue(lt.regional, widen(lc.sampleX[j]));
        }
    }
    for (int k = 1; k <= lt.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const BodyRow& row = lt.rows[i];
        const std::optional<BodyModel> model = modelOfRow(row);
        failedRow = k;
        if (!model) return std::nullopt;
        const double toStart = widen(span.startX) - widen(row.originX);
        const std::int64_t first = truncToInt32(span.grid == 1.0 ? toStart : toStart / span.grid);
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(samplesNeeded(span, row.originX), MaxSamples));
        if (*model == BodyModel::Sheet && !lt.lowerDepthKnown[i]) {
            LowerDepthProblem::Sheet s;
            s.row = k;
            s.body.model = BodyModel::Sheet;
            s.body[FitParameter::Moment] = widen(row.moment);
            s.body[FitParameter::Depth] = widen(row.depth);
            s.body[FitParameter::Angle] = widen(row.polAngle);
            s.angle = FitBodyAngle(s.body);
            s.first = first;
            s.count = std::min(count, samples);
            s.grid = span.grid;
            problem.sheets.push_back(s);
            continue;
        }
        // A known row adds what the run's sampling added: its finite values.
        const BodyFormula f = formulaOfRow(*model, row, lt.lowerDepth[i]);
        for (std::size_t j = 0; j < std::min(count, samples); ++j) {
            const std::int64_t step = first + static_cast<std::int64_t>(j);
            const double v =
                span.grid == 1.0 ? f.value(step) : f.valueAt(static_cast<double>(step) * span.grid);
            if (std::isfinite(v)) problem.target[j] -= v;
        }
    }

    // A start for each H from a scan over 0.1 m to 100 km, the others at their best so far
    // (the residuals of all the others kept, so that each trial adds one sheet's values);
    // then all of them together by least squares.
    const std::size_t m = problem.sheets.size();
    std::vector<double> u(m, std::log(100.0));
    std::vector<double> residual(samples), without(samples);
    problem.residuals(u, residual);
    const auto contribution = [&](std::size_t k, double lower, std::size_t i) {
        return i < problem.sheets[k].count
                   ? problem.sheetValue(problem.sheets[k], lower, i, nullptr)
                   : 0.0;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < m; ++k) {
            for (std::size_t i = 0; i < samples; ++i) {
                without[i] = residual[i] - contribution(k, std::exp(u[k]), i);
            }
            double bestU = u[k], best = std::numeric_limits<double>::infinity();
            for (int step = -12; step <= 60; ++step) {
                const double trial = std::log(10.0) * step / 12.0;
                double sum = 0.0;
                for (std::size_t i = 0; i < samples; ++i) {
                    const double r = without[i] + contribution(k, std::exp(trial), i);
                    sum += std::isfinite(r) ? r * r : RefusedResidual;
                }
                if (sum < best) {
                    best = sum;
                    bestU = trial;
                }
            }
            u[k] = bestU;
            for (std::size_t i = 0; i < samples; ++i) {
                residual[i] = without[i] + contribution(k, std::exp(u[k]), i);
            }
        }
    }
    if (samples > m) {
        auto functor = makeFunctor(
            m, samples,
            [&problem](const VectorXd& x, VectorXd& f) { problem.residuals(spanOf(x), spanOf(f)); },
            [&problem](const VectorXd& x, MatrixXd& j) { problem.jacobian(spanOf(x), spanOf(j)); });
        Eigen::LevenbergMarquardt<decltype(functor)> lm(functor);
        lm.setMaxfev(400);
        VectorXd x = Eigen::Map<const VectorXd>(u.data(), static_cast<Eigen::Index>(m));
        const double before = problem.squaredSum(u);
        lm.minimize(x);
        const std::vector<double> solved(x.data(), x.data() + m);
        if (x.allFinite() && problem.squaredSum(solved) <= before) u = solved;
    }

    // An H the curve does not determine (the sheet adds the same whatever H is) is no
    // estimate.
    std::vector<double> j(samples * m);
    problem.jacobian(u, j);
    for (std::size_t k = 0; k < m; ++k) {
        failedRow = problem.sheets[k].row;
        const double lower = std::exp(u[k]);
        bool moves = false;
        for (std::size_t i = 0; i < samples; ++i) moves = moves || (j[k * samples + i] != 0.0);
        if (!moves || !std::isfinite(lower) || !(lower <= 1.0e30)) return std::nullopt;
        const auto value = static_cast<float>(lower);
        if (!(value > 0.0f)) return std::nullopt;
        estimates[static_cast<std::size_t>(problem.sheets[k].row - 1)] = value;
    }
    failedRow = 0;
    return estimates;
}

double huberLossOf(const ProfileData& profile, const ModelTable& table, const ModelCurve& curve,
                   const PointMask& mask, double scale) {
    return huberSum(countedResiduals(profile, table, curve, mask), scale);
}

std::optional<std::size_t> RefineResult::firstAtBound() const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].atBound) return i;
    }
    return std::nullopt;
}

RefineResult refineModel(const ProfileData& profile, const ModelTable& table,
                         const ModelCurve& curve, const RefineOptions& given) {
    // The points the table masks count no more than those the options mask.
    RefineOptions options = given;
    const PointFlags masked = combinedMask(table.masked, given.mask);
    options.mask = PointMask(masked);
    RefineResult r;
    r.table = table;
    r.curve = curve;
    r.before = r.after = computeMisfit(profile, table, curve, options.mask);
    // The result as it stands, moved out: nothing of r is used after a refusal.
    const auto fail = [&r](RefineOutcome outcome, int row = 0,
                           FitParameter parameter = FitParameter::OriginX) {
        r.outcome = outcome;
        r.problemRow = row;
        r.problemParameter = parameter;
        return std::move(r);
    };
    const int n = table.bodyCount();
    if (n == 0) return fail(RefineOutcome::NoBodies);
    // A curve runs from the first point to the last: a profile whose x decreases has none,
    // and neither would the result.
    const CurveSpan span = pointSpan(profile);
    if (curve.sampleCount <= 0 || r.before.count == 0 || span.endX < span.startX) {
        return fail(RefineOutcome::NoCurve);
    }
    std::vector<BodyModel> models;
    for (int k = 1; k <= n; ++k) {
        const std::optional<BodyModel> m = modelOfRow(table.rows[static_cast<std::size_t>(k - 1)]);
        if (!m) return fail(RefineOutcome::UnknownModel, k);
        models.push_back(*m);
    }

    // The start, with an estimate for each sheet H that is not known.
    ModelTable start = table;
    int failedRow = 0;
    const auto estimates = estimateLowerDepths(profile, table, options.loaded, failedRow);
    if (!estimates) return fail(RefineOutcome::LowerDepthUnknown, failedRow);
    for (int k = 1; k <= n; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (!(*estimates)[i]) continue;
        start.lowerDepth[i] = *(*estimates)[i];
        start.lowerDepthKnown[i] = true;
        r.estimatedRows.push_back(k);
    }

    // The parameters, and the points that count, before and after alike.
    const std::vector<FitBody> bodies = bodiesOfRows(start, models, options.fixed, r);
    const FitPoints points = pointsThatCount(profile, options.mask);
    const std::optional<FitRegional> regional = regionalOfStart(start, points, options.fixed, r);
    r.freeParameters = static_cast<int>(r.freeIndex.size());
    if (r.freeParameters == 0) return fail(RefineOutcome::NothingFree);

    // The bounds, and no held value outside them.
    const ProfileReach reach = profileReach(profile);
    std::vector<BodyBox> boxes;
    if (const std::optional<Refusal> refused = boxesOf(bodies, reach, options, boxes)) {
        return fail(refused->outcome, refused->row, refused->parameter);
    }

    r.points = static_cast<int>(points.x.size());
    if (r.points <= r.freeParameters) return fail(RefineOutcome::TooFewPoints);
    r.before = r.after = computeMisfit(profile, start, curve, options.mask);
    if (r.before.count == 0) return fail(RefineOutcome::NoCurve);

    const FitProblem problem(bodies, points.x, points.v, regional);
    const BoundedVector vector(problem, boxes);
    const std::vector<double> u0 = vector.fromNatural(problem.start());
    {
        std::vector<double> natural(problem.inputs());
        VectorXd f(static_cast<Eigen::Index>(problem.values()));
        vector.toNatural(u0, natural);
        problem.residuals(natural, spanOf(f));
        if (!f.allFinite()) return fail(RefineOutcome::NotFinite);
    }

    const int stepLimit =
        options.stepLimit > 0 ? options.stepLimit : refineStepLimit(r.points, r.freeParameters);
    // A robust refinement's fits in turn show the most of their shares.
    double shown = 0.0;
    ProgressFunction monotone = [&](const WorkProgress& p) {
        shown = std::max(shown, p.share);
        return options.progress(WorkProgress{shown});
    };
    const bool monotoneShown = options.robust && options.progress;
    BoundedSolver solver(problem, vector, stepLimit, monotoneShown ? monotone : options.progress);
    SolverRun run;
    std::vector<VectorXd> ends;
    double startScale = 0.0;
    const double magnitude = largestValue(profile);
    if (!options.robust) {
        run = solver.run(u0);
    } else {
        // Fit at the scale, take the scale again from the fit, until it settles; the fits
        // together take at most twice the steps of one.
        r.robust = true;
        startScale = robustScale(countedResiduals(profile, start, curve, options.mask), magnitude);
        if (!std::isfinite(startScale)) return fail(RefineOutcome::NotFinite);
        // No scale at all: every residual is 0 on a profile of zeros, which nothing betters.
        if (!(startScale > 0.0)) return fail(RefineOutcome::NotLower);
        double scale = startScale;
        std::vector<double> u = u0, natural(problem.inputs()), f(problem.values());
        for (int fit = 0; fit < MostScaleRefits; ++fit) {
            solver.setScale(scale);
            const SolverRun one = solver.run(u, 2 * stepLimit - run.stepCount);
            run.stepCount += one.stepCount;
            run.steps.insert(run.steps.end(), one.steps.begin(), one.steps.end());
            run.stopped = one.stopped;
            run.limitReached = one.limitReached;
            if (!one.steps.empty())
                u.assign(one.steps.back().data(), one.steps.back().data() + u.size());
            if (one.steps.empty() && fit > 0) break;
            ends.push_back(
                Eigen::Map<const VectorXd>(u.data(), static_cast<Eigen::Index>(u.size())));
            if (one.stopped || run.stepCount >= 2 * stepLimit) break;
            vector.toNatural(u, natural);
            problem.residuals(natural, f);
            const double next = robustScale(f, magnitude);
            if (!(next > 0.0) || !std::isfinite(next)) break;
            const bool settled = std::fabs(next - scale) < ScaleTolerance * scale;
            scale = next;
            if (settled) break;
        }
        run.limitReached = run.limitReached || run.stepCount >= 2 * stepLimit;
    }
    r.steps = run.stepCount;
    r.stopped = run.stopped;
    bool anyStored = false;
    const std::optional<Candidate> taken =
        bestStep(profile, start, curve, options.mask, r.before, problem, vector, boxes, run,
                 anyStored, startScale, ends);
    const ModelTable* at = &start;
    if (taken) {
        r.outcome = run.limitReached ? RefineOutcome::StepLimitReached : RefineOutcome::Refined;
        r.table = taken->table;
        if (!computedCurve(span, r.table, *r.curve)) clearCurve(*r.curve);
        r.after = taken->misfit;
        at = &r.table;
    } else {
        r.outcome =
            anyStored || run.steps.empty() ? RefineOutcome::NotLower : RefineOutcome::NotFinite;
    }
    if (r.robust) {
        // The scale, loss and suspects at the rows reported.
        const std::vector<PointFit> fits =
            fitAtPoints(profile, *at, taken ? *r.curve : curve, options.mask);
        std::vector<double> residuals;
        for (const PointFit& f : fits) {
            if (f.counts()) residuals.push_back(f.residual);
        }
        r.robustScale = robustScale(residuals, magnitude);
        r.huberLoss = huberSum(residuals, r.robustScale);
        for (std::size_t i = 0; i < fits.size(); ++i) {
            if (fits[i].counts() && std::fabs(fits[i].residual) > SuspectScales * r.robustScale) {
                r.suspect.push_back(static_cast<int>(i + 1));
            }
        }
    }
    reportParameters(r, *at, taken.has_value(), problem, boxes);
    return r;
}

}  // namespace korvelan
