/*
 * Fits one general body with a free shape factor q to a profile, then samples how widely q may
 * vary about that fit. The fit gathers the counting points into a ShapeProblem, solves a coarse
 * grid of trials in which only the linear parameters are unknown, and polishes the best trial of
 * each q with Levenberg-Marquardt in a vector that cannot leave the bounds. The best polished
 * trial becomes the result, with a standard error from the Jacobian. The sampler needs such a
 * result first: it rebuilds the same problem, starts its walkers about the fit and reduces the
 * kept q values to percentiles.
 */
#include "inference/shape_factor.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <span>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <utility>

#include "bodies/body_terms.h"
#include "bodies/single_precision.h"
#include "fitting/bounds.h"
#include "fitting/uncertainties.h"
#include "inference/chain_statistics.h"
#include "inference/ensemble_sampler.h"
#include "inference/seeded_random.h"
#include "inference/stretch_move.h"

namespace korvelan {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
// One turn in the program's degrees (with 3.14 for pi a little over 360).
constexpr double Turn = 2.0 * std::numbers::pi / RadiansPerDegree;
// What the solver sees of a residual that is not finite, as in a refinement.
constexpr double RefusedResidual = 1.0e30;
// A value within this share of its interval from an end stands on its bound, as in a
// refinement; a start is put this far inside.
constexpr double OnBoundFraction = 1.0e-4;
// The posterior's percentile within this share of q's range from an end stands there.
constexpr double PercentileBoundFraction = 1.0e-3;

// The grid of trials: x0 at this many places across the profile, h at quarter decades from
// L 10^-2.5 to L 10^0.5, and q at these values.
constexpr int GridOrigins = 25;
// The exponent is the quarter divided by 4, so -10 to 2 gives 13 depths; with 25 origins and 8
// shape factors the grid costs at most 2600 linear solves.
constexpr int LeastDepthQuarter = -10, MostDepthQuarter = 2;
// Holds the three values of shapeFactorOf (0.5, 1.0 and 1.5), so each simple shape is tried
// exactly before the polish frees q.
constexpr std::array<double, 8> GridShapeFactors = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.9, 2.4};
// The solver's evaluations of the residuals at most, per polish.
constexpr int PolishEvaluations = 2000;

// The natural parameters, in this order, then the background's level and gradient.
enum Entry : std::size_t { X0 = 0, Along = 1, Across = 2, Depth = 3, Q = 4, Level = 5 };
// Must stay equal to Level: the body's entries fill 0 to 4 and the background's follow directly,
// both in the parameter vector and in the Jacobian's columns.
constexpr std::size_t BodyEntries = 5;

// The points that count, the background and the bounds of x0, h and q.
struct ShapeProblem {
    // Positions and measured values in step with each other, already without the masked points.
    std::vector<double> x, v;
    ShapeBackground background = ShapeBackground::None;
    double centre = 0.0;
    Interval x0Box, hBox, qBox{LeastShapeFactor, MostShapeFactor};

    // Fixes the length of every parameter vector here: 5, 6 or 7 entries for no background, a
    // level or a line. Level + 1 may be read only for a line.
    std::size_t backgroundEntries() const {
        return background == ShapeBackground::Line    ? 2
               : background == ShapeBackground::Level ? 1
                                                      : 0;
    }
    std::size_t inputs() const { return BodyEntries + backgroundEntries(); }
    std::size_t values() const { return x.size(); }

    // The level is the background's value at `centre`, since the gradient multiplies the distance
    // from there: level 10, gradient 2 and centre 100 give 16 at x = 103. Changing the centre
    // without the level would shift the line.
    double backgroundAt(std::span<const double> p, std::size_t i) const {
        double b = 0.0;
        if (background != ShapeBackground::None) b += p[Level];
        if (background == ShapeBackground::Line) b += p[Level + 1] * (x[i] - centre);
        return b;
    }
    // Model less measurement. The jacobian below has the model's own derivatives, so the sign here
    // must not be turned without turning it there as well.
    void residuals(std::span<const double> p, std::span<double> r) const {
        for (std::size_t i = 0; i < x.size(); ++i) {
            r[i] = generalBodyValue(p[Along], p[Across], p[Depth], p[Q], x[i] - p[X0]) +
                   backgroundAt(p, i) - v[i];
        }
    }
    // A sum that overflows or is NaN becomes infinity, so a plain `<` between two fits rejects it,
    // and the sampler sees a probability of zero.
    double sumSquares(std::span<const double> p) const {
        double sum = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double r = generalBodyValue(p[Along], p[Across], p[Depth], p[Q], x[i] - p[X0]) +
                             backgroundAt(p, i) - v[i];
            sum += r * r;
        }
        return std::isfinite(sum) ? sum : std::numeric_limits<double>::infinity();
    }
    // Column k at j[k * values()].
    void jacobian(std::span<const double> p, std::span<double> j) const {
        const std::size_t n = x.size();
        // The five derivatives must come in the order of Entry, because g[k] goes straight into
        // column k. The body's value, returned by the same call, is not needed here.
        GeneralBodyGradient g{};
        for (std::size_t i = 0; i < n; ++i) {
            generalBodyValue(p[Along], p[Across], p[Depth], p[Q], x[i] - p[X0], &g);
            for (std::size_t k = 0; k < BodyEntries; ++k) j[k * n + i] = g[k];
            if (background != ShapeBackground::None) j[Level * n + i] = 1.0;
            if (background == ShapeBackground::Line) j[(Level + 1) * n + i] = x[i] - centre;
        }
    }
};

// The sine mapping of bounds.h for x0, h (on a log scale) and q; the other entries are the
// values themselves.
struct ShapeVector {
    // Held by reference: the problem must outlive the mapping.
    const ShapeProblem& problem;

    bool bounded(std::size_t k) const { return k == X0 || k == Depth || k == Q; }
    // Meant for bounded entries only: whatever is not X0 or Q gets the depth's interval. That
    // interval is in logarithms, so a depth must be compared with it as log(h), as the callers do.
    Interval intervalOf(std::size_t k) const {
        if (k == X0) return problem.x0Box;
        if (k == Q) return problem.qBox;
        return {std::log(problem.hBox.low), std::log(problem.hBox.high)};
    }
    std::vector<double> fromNatural(std::span<const double> natural) const {
        std::vector<double> u(natural.begin(), natural.end());
        for (std::size_t k = 0; k < u.size(); ++k) {
            if (!bounded(k)) continue;
            const Interval i = intervalOf(k);
            const double t = k == Depth ? std::log(natural[k]) : natural[k];
            const double width = i.high - i.low;
            // At an end itself the sine is flat and the slope is 0, so the solver could not move
            // the entry away. Put 1e-4 of the width inside, the lower end gives asin(-0.9998),
            // about -1.551, where the slope is still about 0.01 of the width. A value in the
            // middle of its interval gives u = 0.
            const double inside =
                std::clamp(t, i.low + OnBoundFraction * width, i.high - OnBoundFraction * width);
            u[k] = std::asin(std::clamp(2.0 * (inside - i.low) / width - 1.0, -1.0, 1.0));
        }
        return u;
    }
    void toNatural(std::span<const double> u, std::span<double> natural) const {
        for (std::size_t k = 0; k < u.size(); ++k) {
            if (!bounded(k)) {
                natural[k] = u[k];
                continue;
            }
            const Interval i = intervalOf(k);
            // The sine repeats, so any finite u lands within the interval and the solver can step
            // freely without constraints. For u = 0 this gives the middle; for a depth that is the
            // geometric mean of its bounds.
            const double t = i.low + (i.high - i.low) * (1.0 + std::sin(u[k])) / 2.0;
            natural[k] = k == Depth ? std::exp(t) : t;
        }
    }
    // d natural / d u.
    double slope(std::size_t k, double u, double natural) const {
        if (!bounded(k)) return 1.0;
        const Interval i = intervalOf(k);
        // The derivative of toNatural's sine. For the depth, exp adds a factor h by the chain
        // rule, which is why the natural value is passed in along with u.
        const double dt = (i.high - i.low) * std::cos(u) / 2.0;
        return k == Depth ? dt * natural : dt;
    }
};

// Joins the problem to Eigen's solver: the solver moves u, and both calls turn it into natural
// parameters before evaluating. It keeps references to the problem and the mapping, so both must
// live as long as it does.
struct ShapeFunctor : Eigen::DenseFunctor<double> {
    ShapeFunctor(const ShapeProblem& p, const ShapeVector& m)
        : Eigen::DenseFunctor<double>(static_cast<int>(p.inputs()), static_cast<int>(p.values())),
          problem(p),
          mapping(m),
          natural(p.inputs()) {}
    int operator()(const VectorXd& u, VectorXd& f) {
        mapping.toNatural({u.data(), static_cast<std::size_t>(u.size())}, natural);
        problem.residuals(natural, {f.data(), static_cast<std::size_t>(f.size())});
        // A NaN would spread through the solver's norms. A huge finite residual instead makes the
        // step look bad and be turned down; its square, 1e60, is still far within a double's
        // range.
        for (Eigen::Index i = 0; i < f.size(); ++i) {
            if (!std::isfinite(f[i])) f[i] = RefusedResidual;
        }
        return 0;
    }
    int df(const VectorXd& u, MatrixXd& j) {
        // Converted again rather than reused from the last residual call, which may have been for
        // a trial step the solver turned down.
        mapping.toNatural({u.data(), static_cast<std::size_t>(u.size())}, natural);
        problem.jacobian(natural, {j.data(), static_cast<std::size_t>(j.size())});
        // The problem's derivatives are by natural parameters; the solver needs them by u, so each
        // column is multiplied by its d natural / d u.
        for (Eigen::Index k = 0; k < j.cols(); ++k) {
            const auto e = static_cast<std::size_t>(k);
            j.col(k) *= mapping.slope(e, u[k], natural[e]);
        }
        // A negative return ends the minimization; polished then compares whatever point was
        // reached with its start.
        return j.allFinite() ? 0 : -1;
    }
    const ShapeProblem& problem;
    const ShapeVector& mapping;
    std::vector<double> natural;
};

// The best trial of the grid for one q: its natural parameters and sum of squares.
struct Trial {
    // Stays empty when no trial of this q gave a finite misfit; fitShapeFactor skips such a trial.
    std::vector<double> natural;
    double sumSquares = std::numeric_limits<double>::infinity();
};

// For each q of the grid, the (x0, h) that fits best with its linear parameters solved.
std::vector<Trial> gridTrials(const ShapeProblem& problem, const ProfileReach& reach,
                              std::size_t& solves) {
    // With x0, h and q fixed, the model is linear in Along, Across and the background, so one
    // least-squares solve gives their best values and only three parameters need a grid.
    const std::size_t n = problem.values(), linear = 2 + problem.backgroundEntries();
    std::vector<Trial> best(GridShapeFactors.size());
    MatrixXd a(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(linear));
    const Eigen::Map<const VectorXd> v(problem.v.data(), static_cast<Eigen::Index>(n));
    // The background's columns do not depend on the trial and are filled once; the loops below
    // rewrite columns 0 and 1 only.
    for (std::size_t i = 0; i < n; ++i) {
        const auto row = static_cast<Eigen::Index>(i);
        if (problem.background != ShapeBackground::None) a(row, 2) = 1.0;
        if (problem.background == ShapeBackground::Line) a(row, 3) = problem.x[i] - problem.centre;
    }
    Eigen::ColPivHouseholderQR<MatrixXd> qr(static_cast<Eigen::Index>(n),
                                            static_cast<Eigen::Index>(linear));
    std::vector<double> logR2(n), d(n);
    // When all the profile lies at one x a single origin is enough, and the division by origins -
    // 1 is avoided.
    const int origins = reach.xMax > reach.xMin ? GridOrigins : 1;
    for (int io = 0; io < origins; ++io) {
        const double x0 =
            origins > 1 ? reach.xMin + (reach.xMax - reach.xMin) * io / (origins - 1) : reach.xMin;
        for (int quarter = LeastDepthQuarter; quarter <= MostDepthQuarter; ++quarter) {
            // Clamping can make neighbouring quarters give the same depth. That costs repeated
            // solves but changes nothing, since an equal misfit does not replace the earlier
            // trial.
            const double h = std::clamp(reach.length * std::pow(10.0, quarter / 4.0),
                                        problem.hBox.low, problem.hBox.high);
            // The logarithm is shared by all values of q at this place and depth, leaving one
            // exponential per point and q.
            for (std::size_t i = 0; i < n; ++i) {
                d[i] = problem.x[i] - x0;
                logR2[i] = std::log(d[i] * d[i] + h * h);
            }
            for (std::size_t iq = 0; iq < GridShapeFactors.size(); ++iq) {
                const double q = GridShapeFactors[iq];
                for (std::size_t i = 0; i < n; ++i) {
                    // This is (d^2 + h^2)^-q. For d = 3, h = 4 and q = 0.5 it is 25^-0.5 = 0.2,
                    // and the row's two body terms are 0.6 and -0.8.
                    const double power = std::exp(-q * logR2[i]);
                    a(static_cast<Eigen::Index>(i), 0) = d[i] * power;
                    a(static_cast<Eigen::Index>(i), 1) = -h * power;
                }
                if (!a.allFinite()) continue;
                // Column pivoting keeps the solve usable when columns are nearly dependent, as
                // when a deep body looks much like the background.
                qr.compute(a);
                const VectorXd c = qr.solve(v);
                ++solves;
                const double sum = (a * c - v).squaredNorm();
                // Written as a negated `<` so that only a strictly better finite sum passes; of
                // equal trials the first one met, with the smaller x0 and then the smaller h, is
                // kept.
                if (!std::isfinite(sum) || !(sum < best[iq].sumSquares)) continue;
                best[iq].sumSquares = sum;
                best[iq].natural.assign(problem.inputs(), 0.0);
                best[iq].natural[X0] = x0;
                best[iq].natural[Along] = c[0];
                best[iq].natural[Across] = c[1];
                best[iq].natural[Depth] = h;
                best[iq].natural[Q] = q;
                for (std::size_t k = 0; k < problem.backgroundEntries(); ++k) {
                    best[iq].natural[Level + k] = c[static_cast<Eigen::Index>(2 + k)];
                }
            }
        }
    }
    return best;
}

// A trial polished by the solver; the trial itself when the polish does not fit better.
Trial polished(const ShapeProblem& problem, const Trial& start, int& steps) {
    const ShapeVector mapping{problem};
    ShapeFunctor functor(problem, mapping);
    Eigen::LevenbergMarquardt<ShapeFunctor> lm(functor);
    lm.setMaxfev(PolishEvaluations);
    const std::vector<double> u0 = mapping.fromNatural(start.natural);
    VectorXd u = Eigen::Map<const VectorXd>(u0.data(), static_cast<Eigen::Index>(u0.size()));
    // The solver's status is not consulted: whether it converged, ran out of evaluations or
    // stopped early, the misfits compared below decide.
    lm.minimize(u);
    steps += static_cast<int>(lm.iterations());
    Trial result;
    result.natural.assign(problem.inputs(), 0.0);
    mapping.toNatural({u.data(), static_cast<std::size_t>(u.size())}, result.natural);
    result.sumSquares = problem.sumSquares(result.natural);
    // The start as the solver's vector holds it (moved inside its bounds).
    Trial inside;
    // Judged again after the mapping, because a grid trial may stand on a bound, such as a clamped
    // depth, and its misfit there belongs to a slightly different point.
    inside.natural.assign(problem.inputs(), 0.0);
    mapping.toNatural(u0, inside.natural);
    inside.sumSquares = problem.sumSquares(inside.natural);
    return result.sumSquares < inside.sumSquares ? result : inside;
}

// Both ends count, with the margin included. For an interval from 0 to 2 and a fraction of 1e-4
// the margin is 0.0002, so 1.9999 is near the end and 1.999 is not.
bool nearAnEnd(double value, const Interval& i, double fraction) {
    const double margin = fraction * (i.high - i.low);
    return value <= i.low + margin || value >= i.high - margin;
}

// The problem of a profile and table: the points that count, the background, the bounds.
ShapeProblem problemOf(const ProfileData& profile, const ModelTable& table,
                       const ShapeFactorOptions& options) {
    ShapeProblem problem;
    const PointFlags masked = combinedMask(table.masked, options.mask);
    FitPoints points = pointsThatCount(profile, PointMask(masked));
    problem.x = std::move(points.x);
    problem.v = std::move(points.v);
    problem.centre = widen(table.regional.centreX);
    // A background asked for in the options wins; otherwise the table's regional decides between a
    // line and none.
    problem.background = options.background.value_or(table.regional.on ? ShapeBackground::Line
                                                                       : ShapeBackground::None);
    // No neighbouring pair differs, so every point has the same x. The gradient's column would
    // then be a multiple of the level's (x = 5 with centre 2 gives 3 in every row), and the two
    // could not be told apart.
    const bool oneX = std::adjacent_find(problem.x.begin(), problem.x.end(),
                                         std::not_equal_to<>()) == problem.x.end();
    if (problem.background == ShapeBackground::Line && oneX) {
        problem.background = ShapeBackground::Level;
    }
    // Taken from the profile without the masks, so masking points does not itself move the bounds
    // or the grid.
    const ProfileReach reach = profileReach(profile);
    problem.x0Box = parameterBounds(FitParameter::OriginX, reach, 0.0);
    problem.hBox = parameterBounds(FitParameter::Depth, reach, 0.0);
    return problem;
}

// The standard errors of the natural parameters at `p`, those marked in `held` left out (a
// parameter on its bound); none where the Jacobian does not determine one.
std::vector<std::optional<double>> standardErrors(const ShapeProblem& problem,
                                                  std::span<const double> p,
                                                  const std::vector<bool>& held,
                                                  double sigmaSquared) {
    const std::size_t m = problem.values(), inputs = problem.inputs();
    std::vector<double> j(m * inputs);
    problem.jacobian(p, j);
    // A zeroed column takes the held parameter out of the problem, so the errors of the others are
    // those with it fixed at its value.
    for (std::size_t k = 0; k < inputs; ++k) {
        if (held[k]) std::fill_n(j.begin() + static_cast<std::ptrdiff_t>(k * m), m, 0.0);
    }
    // A result made up only to carry the parameters into fillUncertainties and their errors back;
    // every entry is listed as free so that its index matches the Jacobian's column.
    RefineResult r;
    r.parameters.resize(inputs);
    for (std::size_t k = 0; k < inputs; ++k) r.freeIndex.push_back(k);
    std::vector<std::optional<double>> errors(inputs);
    // One derivative that is not finite leaves all the errors empty rather than letting NaN reach
    // them.
    if (!std::all_of(j.begin(), j.end(), [](double x) { return std::isfinite(x); }) ||
        !std::isfinite(sigmaSquared)) {
        return errors;
    }
    fillUncertainties(r, j, m, sigmaSquared);
    for (std::size_t k = 0; k < inputs; ++k) {
        if (!held[k]) errors[k] = r.parameters[k].standardError;
    }
    return errors;
}

}  // namespace

// The vertical cylinder leaves the switch and takes the 0.5 at the end, which also serves a value
// outside the enumeration.
double shapeFactorOf(SimpleShape shape) {
    switch (shape) {
        case SimpleShape::Sphere:
            return 1.5;
        case SimpleShape::HorizontalCylinder:
            return 1.0;
        case SimpleShape::VerticalCylinder:
            break;
    }
    return 0.5;
}

// Halfway values go to the larger factor: 1.25 gives the sphere and 0.75 the horizontal cylinder.
SimpleShape nearestSimpleShape(double q) {
    SimpleShape nearest = SimpleShape::Sphere;
    // From the largest q down, a later one taken only when strictly nearer.
    for (const SimpleShape s : {SimpleShape::HorizontalCylinder, SimpleShape::VerticalCylinder}) {
        if (std::fabs(q - shapeFactorOf(s)) < std::fabs(q - shapeFactorOf(nearest))) nearest = s;
    }
    return nearest;
}

ShapeFactorFit fitShapeFactor(const ProfileData& profile, const ModelTable& table,
                              const ShapeFactorOptions& options) {
    ShapeFactorFit fit;
    const ShapeProblem problem = problemOf(profile, table, options);
    fit.background = problem.background;
    fit.centre = problem.centre;
    fit.points = static_cast<int>(problem.values());
    fit.parameters = static_cast<int>(problem.inputs());
    // The variance below divides by points less parameters, so at least one must be left over: a
    // line background has 7 parameters and needs 8 points.
    if (problem.values() <= problem.inputs()) {
        fit.refusal = "no more points than free parameters";
        return fit;
    }

    const ProfileReach reach = profileReach(profile);
    const std::vector<Trial> trials = gridTrials(problem, reach, fit.trials);
    std::optional<Trial> best;
    // Each q's best trial is polished separately, since the misfit can have several minima and the
    // best grid trial need not lead to the lowest.
    for (const Trial& t : trials) {
        if (t.natural.empty()) continue;
        Trial p = polished(problem, t, fit.steps);
        if (!best || p.sumSquares < best->sumSquares) best = std::move(p);
    }
    if (!best || !std::isfinite(best->sumSquares)) {
        fit.refusal = "no general body gives a finite misfit";
        return fit;
    }

    const std::vector<double>& p = best->natural;
    fit.x0 = p[X0];
    fit.h = p[Depth];
    fit.q = p[Q];
    fit.k = std::hypot(p[Along], p[Across]);
    // Along and Across are K cos(angle) and K sin(angle). With K at 0 there is no direction, and
    // the angle keeps its initial value.
    if (fit.k > 0.0) {
        fit.angle = std::atan2(p[Across], p[Along]) / RadiansPerDegree;
        // atan2 gives half a turn either way, so -90 becomes about 270. A tiny negative angle plus
        // a turn can round to the whole turn, which the next line takes back to 0 to keep the
        // range half open.
        if (fit.angle < 0.0) fit.angle += Turn;
        if (!(fit.angle < Turn)) fit.angle = 0.0;
    }
    if (problem.background != ShapeBackground::None) fit.level = p[Level];
    if (problem.background == ShapeBackground::Line) fit.gradient = p[Level + 1];
    fit.sumSquares = best->sumSquares;
    // The residual variance per degree of freedom: 20 points and 7 parameters divide the sum by
    // 13. The sampler uses it as the error of the data.
    fit.sigmaSquared = fit.sumSquares / static_cast<double>(problem.values() - problem.inputs());

    const ShapeVector mapping{problem};
    std::vector<bool> held(problem.inputs(), false);
    // Both answers and records in `held`, so the three calls below must come before
    // standardErrors, which leaves out what is marked.
    const auto onBound = [&](std::size_t k) {
        const double t = k == Depth ? std::log(p[k]) : p[k];
        return held[k] = nearAnEnd(t, mapping.intervalOf(k), OnBoundFraction);
    };
    if (onBound(X0)) fit.atBound.push_back("x0");
    if (fit.k == 0.0) fit.atBound.push_back("K");
    if (onBound(Depth)) fit.atBound.push_back("h");
    if (onBound(Q)) fit.atBound.push_back("q");
    // Empty when q itself stands on a bound or the Jacobian does not determine it.
    fit.sd = standardErrors(problem, p, held, fit.sigmaSquared)[Q];
    return fit;
}

// `fit` must come from the same profile, table and mask, because its parameters and variance are
// used without being fitted again.
ShapePosterior sampleShapeFactor(const ProfileData& profile, const ModelTable& table,
                                 const ShapeFactorFit& fit, const PosteriorSettings& settings,
                                 const ShapeFactorOptions& given) {
    ShapePosterior post;
    // Returns a copy of `post` as filled so far, so a refusal after the set-up still carries the
    // numbers of walkers and steps.
    const auto refuse = [&post](std::string_view why) {
        post.refusal = why;
        return post;
    };
    if (!fit.fitted()) return refuse(fit.refusal);
    ShapeFactorOptions options = given;
    // The fit's own background and centre are imposed, so that its level and gradient keep their
    // meaning and the number of dimensions matches.
    options.background = fit.background;
    ShapeProblem problem = problemOf(profile, table, options);
    problem.centre = fit.centre;
    const std::size_t dimensions = problem.inputs();
    if (problem.values() <= dimensions) return refuse("no more points than free parameters");
    // This variance becomes the divisor of the log probability; an exact fit, with a sum of 0,
    // would divide by zero.
    if (!(fit.sigmaSquared > 0.0) || !std::isfinite(fit.sigmaSquared)) {
        return refuse("the fit's residuals give no error to sample with");
    }
    if (settings.samples == 0 || settings.samples > MostSamples) {
        return refuse("no samples, or more than a chain may hold");
    }

    // The fit's natural parameters and their spread.
    std::vector<double> centre(dimensions, 0.0);
    centre[X0] = fit.x0;
    centre[Along] = fit.k * std::cos(fit.angle * RadiansPerDegree);
    centre[Across] = fit.k * std::sin(fit.angle * RadiansPerDegree);
    centre[Depth] = fit.h;
    centre[Q] = fit.q;
    if (problem.background != ShapeBackground::None) centre[Level] = fit.level;
    if (problem.background == ShapeBackground::Line) centre[Level + 1] = fit.gradient;
    // Nothing is held here, unlike in the fit: a parameter on its bound also needs a width to
    // scatter the walkers over.
    const std::vector<std::optional<double>> errors =
        standardErrors(problem, centre, std::vector<bool>(dimensions, false), fit.sigmaSquared);
    // A tenth of each standard error, or a ten-thousandth of the parameter's size where it
    // has none.
    std::vector<double> spread(dimensions);
    for (std::size_t k = 0; k < dimensions; ++k) {
        const double size = k == X0  ? problem.x0Box.high - problem.x0Box.low
                            : k == Q ? problem.qBox.high - problem.qBox.low
                                     : std::max(std::fabs(centre[k]), 1.0);
        spread[k] = errors[k] && *errors[k] > 0.0 ? 0.1 * *errors[k] : 1.0e-4 * size;
    }
    // A NaN fails every comparison and so is outside. The linear parameters have no bounds and
    // need only be finite.
    const auto within = [&](std::size_t k, double value) {
        if (k == X0) return problem.x0Box.low <= value && value <= problem.x0Box.high;
        if (k == Depth) return problem.hBox.low <= value && value <= problem.hBox.high;
        if (k == Q) return problem.qBox.low <= value && value <= problem.qBox.high;
        return std::isfinite(value);
    };

    // Seven dimensions ask for 16 walkers, unless LeastWalkers is larger; an odd number is raised
    // by one.
    post.walkers = std::max(LeastWalkers, 2 * dimensions + 2);
    post.walkers += post.walkers % 2;
    post.burnIn = BurnInSteps;
    post.samples = settings.samples;
    // Rounded up, so at least the samples asked for are kept: 1000 samples from 32 walkers take 32
    // steps and keep 1024.
    post.steps = (settings.samples + post.walkers - 1) / post.walkers;
    std::vector<double> start(post.walkers * dimensions);
    // Derived from the given seed but different from the one handed to the walk, so the starting
    // positions are reproducible and have a seed of their own.
    SeededRandom random(settings.seed ^ 0x9E3779B97F4A7C15ULL);
    for (std::size_t w = 0; w < post.walkers; ++w) {
        for (std::size_t k = 0; k < dimensions; ++k) {
            double value = centre[k] + spread[k] * random.normal();
            // A draw beyond a bound is taken back inside it, to the other side of the fit.
            if (!within(k, value)) value = 2.0 * centre[k] - value;
            if (!within(k, value)) value = centre[k];
            start[w * dimensions + k] = value;
        }
    }
    const double twoSigmaSquared = 2.0 * fit.sigmaSquared;
    // Independent normal errors of the fit's fixed variance, with a prior flat inside the bounds.
    // The walk moves in natural parameters, so the prior is flat in h itself, not in its logarithm
    // as the polish's mapping might suggest.
    const LogProbability probability = [&](std::span<const double> p) {
        for (std::size_t k = 0; k < dimensions; ++k) {
            if (!within(k, p[k])) return -std::numeric_limits<double>::infinity();
        }
        return -problem.sumSquares(p) / twoSigmaSquared;
    };
    const StretchMove move(2.0);
    EnsembleWalk walk(probability, dimensions, start, post.walkers, settings.seed, move);
    if (!walk.refusal().empty()) return refuse(walk.refusal());
    // q's kept values, step-major.
    std::vector<double> kept;
    kept.reserve(post.steps * post.walkers);
    // Shown how far the chain has come before the first step and after every step; asked to
    // stop, it gives no percentiles.
    const std::size_t allSteps = post.burnIn + post.steps;
    const auto stopped = [&]() {
        if (!settings.progress) return false;
        WorkProgress p;
        // The share counts the burn-in steps too, while `done` counts kept values and so stays 0
        // until the burn-in is over.
        p.share = static_cast<double>(walk.steps()) / static_cast<double>(allSteps);
        p.done = std::min(kept.size(), post.samples);
        p.total = post.samples;
        return settings.progress(p);
    };
    if (stopped()) return refuse("the sampling was stopped");
    while (walk.steps() < allSteps) {
        walk.step();
        // Tested after the step, so the first position kept is that of step burnIn + 1 and exactly
        // post.steps rows are gathered, one q per walker in each.
        if (walk.steps() > post.burnIn) {
            const std::span<const double> at = walk.positions();
            for (std::size_t w = 0; w < post.walkers; ++w) kept.push_back(at[w * dimensions + Q]);
        }
        if (stopped()) return refuse("the sampling was stopped");
    }
    post.acceptance = walk.acceptanceFraction();
    const std::vector<AutocorrelationTime> tau =
        integratedAutocorrelationTimes(kept, post.walkers, 1);
    post.autocorrelation = tau.empty() ? Nan : tau.front().tau;
    // The length compared is steps per walker, not the samples of all walkers together; a time
    // that is not finite counts as not converged.
    post.converged = std::isfinite(post.autocorrelation) &&
                     static_cast<double>(post.steps) > ConvergedTaus * post.autocorrelation;
    // The order matters: the results are read back by index below, the median first.
    constexpr std::array<double, 5> Levels = {50.0, 2.5, 16.0, 84.0, 97.5};
    // Drops the surplus of the last step, so the percentiles rest on exactly the number of samples
    // asked for.
    const std::vector<double> values =
        percentiles(std::span<const double>(kept).first(post.samples), Levels);
    post.median = values[0];
    post.p2_5 = values[1];
    post.p16 = values[2];
    post.p84 = values[3];
    post.p97_5 = values[4];
    // One percentile at an end of q's range is enough to set the flag: the bound, not the data,
    // may then be limiting the spread.
    for (const double v : values) {
        post.atBound = post.atBound || nearAnEnd(v, problem.qBox, PercentileBoundFraction);
    }
    return post;
}

}  // namespace korvelan
