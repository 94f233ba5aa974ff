#include "inference/posterior.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "bodies/body_terms.h"
#include "bodies/single_precision.h"
#include "fitting/bounds.h"
#include "inference/chain_statistics.h"
#include "inference/ensemble_sampler.h"
#include "inference/linearized_model.h"
#include "inference/seeded_random.h"

namespace korvelan {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double MinusInfinity = -Infinity;

// The walkers' ball around the fit, in standard errors, or in widths of the interval for a
// parameter without one.
constexpr double BallInErrors = 0.1;
constexpr double BallInWidths = 1.0e-4;

// More samples than this are refused: the chain would not fit in memory.
constexpr std::size_t MostSamples = 10'000'000;

// The percentiles reported.
constexpr std::array<double, 5> Percentiles{2.5, 16.0, 50.0, 84.0, 97.5};

// One free parameter: where its value goes (a body, or the regional: body = the bodies'
// count) and the interval of its prior (for a sheet's H, of its height above h).
struct Slot {
    std::size_t body = 0;
    FitParameter parameter = FitParameter::OriginX;
    Interval prior;
};

// The log-probability of the bodies' free values: -inf outside the priors, else the Gaussian
// log-likelihood of the residuals up to a constant. It keeps its bodies between calls.
class LogPosterior {
  public:
    LogPosterior(std::vector<FitBody> bodies, std::optional<FitRegional> regional,
                 std::vector<Slot> slots, FitPoints points, double sigmaSquared)
        : bodies_(std::move(bodies)),
          regional_(regional),
          slots_(std::move(slots)),
          points_(std::move(points)),
          halfPrecision_(0.5 / sigmaSquared),
          model_(points_.x.size()) {}

    double operator()(std::span<const double> values) {
        for (std::size_t k = 0; k < slots_.size(); ++k) {
            const Slot& s = slots_[k];
            if (s.body == bodies_.size()) {
                (s.parameter == FitParameter::Level ? regional_->level : regional_->gradient) =
                    values[k];
            } else {
                bodies_[s.body][s.parameter] = values[k];
            }
        }
        for (const Slot& s : slots_) {
            if (s.body == bodies_.size()) continue;  // the regional has no bounds
            const FitBody& b = bodies_[s.body];
            double value = b[s.parameter];
            if (s.parameter == FitParameter::LowerDepth) value -= b[FitParameter::Depth];
            if (!(value >= s.prior.low && value <= s.prior.high)) return MinusInfinity;
        }
        // A held H with a free h: the height between them keeps within its interval.
        for (const FitBody& b : bodies_) {
            if (b.model == BodyModel::Sheet && !b.isFree(FitParameter::LowerDepth) &&
                !(b[FitParameter::LowerDepth] > b[FitParameter::Depth])) {
                return MinusInfinity;
            }
        }
        const std::size_t n = points_.x.size();
        std::fill(model_.begin(), model_.end(), 0.0);
        for (const FitBody& b : bodies_) add(b);
        if (regional_) {
            for (std::size_t i = 0; i < n; ++i) model_[i] += regional_->valueAt(points_.x[i]);
        }
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = model_[i] - points_.v[i];
            sum += r * r;
        }
        return std::isfinite(sum) ? -halfPrecision_ * sum : MinusInfinity;
    }

  private:
    // The body's values at the points added to the model: the formulas of body_terms.h, a
    // sphere's and a cylinder's from their linear coefficients, with the model fixed in each
    // loop so that the loop over the points is tight.
    void add(const FitBody& b) {
        const FitBodyAngle angle(b);
        const double x0 = b[FitParameter::OriginX];
        const double m = b[FitParameter::Moment];
        const double h = b[FitParameter::Depth];
        const double* x = points_.x.data();
        double* model = model_.data();
        const std::size_t n = points_.x.size();
        const auto addDipole = [&](BodyModel dipole) {
            const double factor = dipoleScale(dipole) * m;
            const double along = factor * angle.cosine;
            const double across = factor * angle.sine;
            for (std::size_t i = 0; i < n; ++i) {
                model[i] += dipoleValueOfCoefficients(dipole, along, across, h, x[i] - x0);
            }
        };
        switch (b.model) {
            case BodyModel::Sphere:
                addDipole(BodyModel::Sphere);
                return;
            case BodyModel::Cylinder:
                addDipole(BodyModel::Cylinder);
                return;
            case BodyModel::Sheet: {
                const double lower = b[FitParameter::LowerDepth];
                const double offset = sheetEdgeOffset(h, lower, angle.tangent);
                for (std::size_t i = 0; i < n; ++i) {
                    model[i] += m * sheetColumn(h, lower, offset, x[i] - x0);
                }
                return;
            }
        }
    }

    std::vector<FitBody> bodies_;
    std::optional<FitRegional> regional_;
    std::vector<Slot> slots_;
    FitPoints points_;
    double halfPrecision_;
    std::vector<double> model_;
};

// The fit's rows as bodies (free where the fit left them free) and its regional, with the
// fit's free parameters in order.
struct FittedModel {
    std::vector<FitBody> bodies;
    std::optional<FitRegional> regional;
    std::vector<const ParameterResult*> free;
};

// The model of the fit; why it cannot be sampled, or nothing (empty) when it can.
std::string_view modelOfFit(const RefineResult& fit, FittedModel& model) {
    const ModelTable& table = fit.table;
    std::vector<FitBody>& bodies = model.bodies;
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const std::optional<BodyModel> m = modelOfRow(table.rows[i]);
        if (!m) return "a row is no body model";
        if (*m == BodyModel::Sheet && !table.lowerDepthKnown[i]) return "a sheet's H is not known";
        FitBody b;
        b.model = *m;
        for (std::size_t p = 0; p < FitParameterCount; ++p) {
            b.value[p] = widen(rowParameter(table, k, static_cast<FitParameter>(p)));
        }
        bodies.push_back(b);
    }
    if (table.regional.on) {
        model.regional = FitRegional{widen(table.regional.centreX), widen(table.regional.level),
                                     widen(table.regional.gradient)};
    }
    for (const ParameterResult& pr : fit.parameters) {
        if (pr.held) continue;
        if (isRegionalParameter(pr.parameter)) {
            if (model.regional) model.free.push_back(&pr);
            continue;
        }
        if (pr.row < 1 || pr.row > static_cast<int>(bodies.size())) continue;
        bodies[static_cast<std::size_t>(pr.row - 1)].free[static_cast<std::size_t>(pr.parameter)] =
            true;
        model.free.push_back(&pr);
    }
    if (model.free.empty()) return "no parameter is free";
    return {};
}

// The free parameters' slots with their priors (the bounds around the fit's rows, one mode
// per body), and where their walkers start: around `centre`, spread by `spread`.
struct Priors {
    std::vector<Slot> slots;
    std::vector<double> centre, spread;
};

// The priors of the model's free parameters; why not, or nothing (empty).
std::string_view priorsOf(const FittedModel& model, const ProfileReach& reach, Priors& priors) {
    const std::vector<FitBody>& bodies = model.bodies;
    for (const ParameterResult* pr : model.free) {
        if (isRegionalParameter(pr->parameter)) {
            // No bound of its own: a prior uniform over every value.
            const double value = pr->parameter == FitParameter::Level ? model.regional->level
                                                                      : model.regional->gradient;
            priors.slots.push_back({bodies.size(), pr->parameter, {-Infinity, Infinity}});
            priors.centre.push_back(value);
            priors.spread.push_back(pr->standardError && *pr->standardError > 0.0
                                        ? BallInErrors * *pr->standardError
                                        : BallInWidths * std::max(std::fabs(value), 1.0));
            continue;
        }
        const auto b = static_cast<std::size_t>(pr->row - 1);
        const FitBody& body = bodies[b];
        const BodyBox box = bodyBox(body, reach);
        Slot s{b, pr->parameter, box[pr->parameter]};
        const double value = body[pr->parameter];
        const bool sheet = body.model == BodyModel::Sheet;
        if (pr->parameter == FitParameter::Moment && !sheet && value != 0.0) {
            s.prior = intersection(
                s.prior, value > 0.0 ? Interval{0.0, s.prior.high} : Interval{s.prior.low, 0.0});
        }
        if (pr->parameter == FitParameter::Angle) {
            s.prior = intersection(s.prior, searchAngleBounds(reach, value));
            if (sheet) {
                s.prior = intersection(
                    s.prior, {value - SheetAnglePeriod / 2.0, value + SheetAnglePeriod / 2.0});
            }
        }
        if (s.prior.empty()) return "a parameter's bounds leave it no room";
        priors.slots.push_back(s);
        priors.centre.push_back(value);
        const double width = s.prior.high - s.prior.low;
        priors.spread.push_back(pr->standardError && *pr->standardError > 0.0
                                    ? std::min(BallInErrors * *pr->standardError, width / 4.0)
                                    : BallInWidths * std::max(width, 1.0));
    }
    return {};
}

// The walkers' ball, walker by walker, each value within its prior: a sheet's H within its
// interval of heights above the walker's own h (drawn after the other values, so that h is
// known).
std::vector<double> walkersBall(const FittedModel& model, const Priors& priors, std::size_t walkers,
                                std::uint64_t seed) {
    const std::vector<Slot>& slots = priors.slots;
    const std::size_t dimensions = slots.size(), bodies = model.bodies.size();
    SeededRandom random(seed ^ 0x5DEECE66DULL);
    std::vector<double> start(walkers * dimensions);
    for (std::size_t w = 0; w < walkers; ++w) {
        double* walker = &start[w * dimensions];
        const auto depthOf = [&](std::size_t body) {
            for (std::size_t k = 0; k < dimensions; ++k) {
                if (slots[k].body == body && slots[k].parameter == FitParameter::Depth) {
                    return walker[k];
                }
            }
            return model.bodies[body][FitParameter::Depth];
        };
        for (const bool heights : {false, true}) {
            for (std::size_t k = 0; k < dimensions; ++k) {
                const Slot& s = slots[k];
                if ((s.parameter == FitParameter::LowerDepth) != heights) continue;
                const double drawn = priors.centre[k] + priors.spread[k] * random.normal();
                if (s.body == bodies) {
                    walker[k] = drawn;
                    continue;
                }
                double low = s.prior.low, high = s.prior.high;
                if (heights) {
                    const double h = depthOf(s.body);
                    low += h;
                    high += h;
                }
                const double inset = (high - low) * 1.0e-9;
                walker[k] = std::clamp(drawn, low + inset, high - inset);
            }
        }
    }
    return start;
}

// The chain after the burn-in as post's samples, and each parameter's percentiles and
// autocorrelation time.
void summarise(const EnsembleChain& chain, const std::vector<Slot>& slots, std::size_t bodies,
               Posterior& post) {
    const std::size_t dimensions = slots.size();
    post.acceptance = chain.acceptanceFraction();
    const std::span<const double> kept = chain.after(post.burnIn);
    post.chain.assign(kept.begin(),
                      kept.begin() + static_cast<std::ptrdiff_t>(post.samples * dimensions));
    const std::vector<AutocorrelationTime> tau =
        integratedAutocorrelationTimes(kept, post.walkers, dimensions);
    post.autocorrelation = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values(post.samples);
    for (std::size_t k = 0; k < dimensions; ++k) {
        for (std::size_t i = 0; i < post.samples; ++i) values[i] = post.chain[i * dimensions + k];
        const std::vector<double> q = percentiles(values, Percentiles);
        PosteriorParameter p;
        p.row = slots[k].body == bodies ? 0 : static_cast<int>(slots[k].body) + 1;
        p.parameter = slots[k].parameter;
        p.p2_5 = q[0];
        p.p16 = q[1];
        p.median = q[2];
        p.p84 = q[3];
        p.p97_5 = q[4];
        p.autocorrelation = k < tau.size() ? tau[k].tau : std::numeric_limits<double>::quiet_NaN();
        if (std::isfinite(p.autocorrelation) && !(p.autocorrelation <= post.autocorrelation)) {
            post.autocorrelation = p.autocorrelation;
        }
        post.parameters.push_back(p);
    }
}

}  // namespace

Posterior samplePosterior(const ProfileData& profile, const RefineResult& fit,
                          const PosteriorSettings& settings) {
    Posterior post;
    const auto refuse = [&post](std::string_view why) {
        post.refusal = why;
        return post;
    };
    if (settings.samples == 0) return refuse("no samples were asked for");
    if (settings.samples > MostSamples) return refuse("more samples than can be held");

    FittedModel model;
    if (const std::string_view why = modelOfFit(fit, model); !why.empty()) return refuse(why);
    const PointFlags masked = combinedMask(fit.table.masked, settings.mask);
    FitPoints points = pointsThatCount(profile, PointMask(masked));
    if (points.x.size() <= model.free.size()) return refuse("no more points than free parameters");
    if (!(fit.sigmaSquared > 0.0) || !std::isfinite(fit.sigmaSquared)) {
        return refuse("the fit's residuals give no error to sample with");
    }
    Priors priors;
    if (const std::string_view why = priorsOf(model, profileReach(profile), priors); !why.empty()) {
        return refuse(why);
    }

    const std::size_t dimensions = priors.slots.size();
    post.walkers = std::max(LeastWalkers, 2 * dimensions + 2);
    post.walkers += post.walkers % 2;
    post.burnIn = BurnInSteps;
    post.steps = (settings.samples + post.walkers - 1) / post.walkers;
    const std::vector<double> start = walkersBall(model, priors, post.walkers, settings.seed);
    LogPosterior logPosterior(model.bodies, model.regional, priors.slots, std::move(points),
                              fit.sigmaSquared);
    const EnsembleSettings ensemble{post.walkers, post.burnIn + post.steps, settings.seed};
    const EnsembleChain chain =
        sampleEnsemble([&logPosterior](std::span<const double> v) { return logPosterior(v); },
                       dimensions, start, ensemble);
    if (!chain.refusal.empty()) return refuse(chain.refusal);
    post.samples = settings.samples;
    summarise(chain, priors.slots, model.bodies.size(), post);
    return post;
}

}  // namespace korvelan
