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
#include "inference/stretch_move.h"

namespace korvelan {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double MinusInfinity = -Infinity;

// The walkers' ball around the fit, in standard errors, or in widths of the interval for a
// parameter without one.
constexpr double BallInErrors = 0.1;
constexpr double BallInWidths = 1.0e-4;

// How near an end of its prior's range a percentile stands at its bound, in ranges.
constexpr double AtBoundFraction = 1.0e-3;
// How much auto adds at each check, of the samples so far, and how little every tau must
// change from one check to the next.
constexpr double AutomaticGrowth = 0.1;
constexpr double SteadyTau = 0.01;

// The percentiles reported.
constexpr std::array<double, 5> Percentiles{2.5, 16.0, 50.0, 84.0, 97.5};

// One free parameter: where its value goes (a body, or the regional: body = the bodies'
// count) and the interval of its prior (for a sheet's H, of its height above h).
struct Slot {
    std::size_t body = 0;
    FitParameter parameter = FitParameter::OriginX;
    Interval prior;
    // For a sphere's or cylinder's M: the fit's, whose sign the prior keeps (its end at 0).
    std::optional<double> signKept;
};

// The degrees of freedom of a robust fit's Student's t errors: tails heavy enough that a spike
// moves the posterior little, a variance still finite.
constexpr double StudentFreedom = 4.0;

// The log-probability of the bodies' free values: -inf outside the priors, else the
// log-likelihood of the residuals up to a constant: Gaussian of variance sigma^2, or for a
// robust fit (studentScale s > 0) Student's t of 4 degrees of freedom and scale s,
// -(nu + 1) / 2 sum ln(1 + r^2 / (nu s^2)). It keeps its bodies between calls.
class LogPosterior {
  public:
    LogPosterior(std::vector<FitBody> bodies, std::optional<FitRegional> regional,
                 std::vector<Slot> slots, FitPoints points, double sigmaSquared,
                 double studentScale = 0.0)
        : bodies_(std::move(bodies)),
          regional_(regional),
          slots_(std::move(slots)),
          points_(std::move(points)),
          halfPrecision_(0.5 / sigmaSquared),
          studentSpread_(StudentFreedom * studentScale * studentScale),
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
        if (studentSpread_ > 0.0) {
            for (std::size_t i = 0; i < n; ++i) {
                const double r = model_[i] - points_.v[i];
                sum += std::log1p(r * r / studentSpread_);
            }
            return std::isfinite(sum) ? -0.5 * (StudentFreedom + 1.0) * sum : MinusInfinity;
        }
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
    double studentSpread_;  // nu s^2 of a robust fit's t errors, 0 for Gaussian ones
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
            priors.slots.push_back(
                {bodies.size(), pr->parameter, {-Infinity, Infinity}, std::nullopt});
            priors.centre.push_back(value);
            priors.spread.push_back(pr->standardError && *pr->standardError > 0.0
                                        ? BallInErrors * *pr->standardError
                                        : BallInWidths * std::max(std::fabs(value), 1.0));
            continue;
        }
        const auto b = static_cast<std::size_t>(pr->row - 1);
        const FitBody& body = bodies[b];
        const BodyBox box = bodyBox(body, reach);
        Slot s{b, pr->parameter, box[pr->parameter], std::nullopt};
        const double value = body[pr->parameter];
        const bool sheet = body.model == BodyModel::Sheet;
        if (pr->parameter == FitParameter::Moment && !sheet && value != 0.0) {
            s.prior = intersection(
                s.prior, value > 0.0 ? Interval{0.0, s.prior.high} : Interval{s.prior.low, 0.0});
            s.signKept = value;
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

// Whether a percentile pair of slot k stands at an end of its prior, and which: the values
// of `low` and `high` (its 2.5 and 97.5 % points, of the height H - h for a sheet's H).
void judgeBounds(const Slot& s, double low, double high, PosteriorParameter& p) {
    if (!std::isfinite(s.prior.low) || !std::isfinite(s.prior.high)) return;  // the regional
    const auto at = [&p](double bound) {
        p.atBound = true;
        p.bound = bound;
    };
    const NearEnds nearLow = nearEnds(s.parameter, low, s.prior, AtBoundFraction);
    const NearEnds nearHigh = nearEnds(s.parameter, high, s.prior, AtBoundFraction);
    if (s.signKept) {
        // The end at 0 has no range of its own to be measured in: the fit's moment is.
        const double reach = AtBoundFraction * std::fabs(*s.signKept);
        if (*s.signKept > 0.0) {
            if (!(low > reach)) at(0.0);
            if (nearHigh.high) at(s.prior.high);
        } else {
            if (!(high < -reach)) at(0.0);
            if (nearLow.low) at(s.prior.low);
        }
        return;
    }
    if (nearLow.low) at(s.prior.low);
    if (nearHigh.high) at(s.prior.high);
}

// The kept chain (steps x walkers x dimensions, step-major, which is sample-major) summed
// up: each parameter's autocorrelation time over every kept step, the percentiles of the
// first post.samples samples, their effective number and whether they stand at a bound.
void summarise(std::span<const double> kept, const std::vector<Slot>& slots,
               const FittedModel& model, Posterior& post) {
    const std::size_t dimensions = slots.size(), bodies = model.bodies.size();
    const std::vector<AutocorrelationTime> tau =
        integratedAutocorrelationTimes(kept, post.walkers, dimensions);
    post.autocorrelation = std::numeric_limits<double>::quiet_NaN();
    post.converged = true;
    post.parameters.clear();
    std::vector<double> values(post.samples);
    const auto column = [&](std::size_t k, std::size_t i) { return kept[i * dimensions + k]; };
    for (std::size_t k = 0; k < dimensions; ++k) {
        const Slot& s = slots[k];
        for (std::size_t i = 0; i < post.samples; ++i) values[i] = column(k, i);
        const std::vector<double> q = percentiles(values, Percentiles);
        PosteriorParameter p;
        p.row = s.body == bodies ? 0 : static_cast<int>(s.body) + 1;
        p.parameter = s.parameter;
        p.p2_5 = q[0];
        p.p16 = q[1];
        p.median = q[2];
        p.p84 = q[3];
        p.p97_5 = q[4];
        p.autocorrelation = k < tau.size() ? tau[k].tau : std::numeric_limits<double>::quiet_NaN();
        p.effectiveSamples = static_cast<double>(post.samples) / p.autocorrelation;
        p.converged = ConvergedTaus * p.autocorrelation < static_cast<double>(post.steps);
        post.converged = post.converged && p.converged;
        if (std::isfinite(p.autocorrelation) && !(p.autocorrelation <= post.autocorrelation)) {
            post.autocorrelation = p.autocorrelation;
        }
        double low = p.p2_5, high = p.p97_5;
        if (s.parameter == FitParameter::LowerDepth && s.body < bodies) {
            // A sheet's H is bounded as its height above the sample's own h.
            std::optional<std::size_t> depth;
            for (std::size_t j = 0; j < dimensions; ++j) {
                if (slots[j].body == s.body && slots[j].parameter == FitParameter::Depth) depth = j;
            }
            const double held = model.bodies[s.body][FitParameter::Depth];
            for (std::size_t i = 0; i < post.samples; ++i) {
                values[i] = column(k, i) - (depth ? column(*depth, i) : held);
            }
            const std::array<double, 2> ends{2.5, 97.5};
            const std::vector<double> heights = percentiles(values, ends);
            low = heights[0];
            high = heights[1];
        }
        judgeBounds(s, low, high, p);
        post.parameters.push_back(p);
    }
}

// The autocorrelation times of a kept chain, every one finite, or nothing.
std::optional<std::vector<double>> tausOf(std::span<const double> kept, std::size_t walkers,
                                          std::size_t dimensions) {
    std::vector<double> taus;
    for (const AutocorrelationTime& t : integratedAutocorrelationTimes(kept, walkers, dimensions)) {
        if (!std::isfinite(t.tau)) return std::nullopt;
        taus.push_back(t.tau);
    }
    return taus;
}

// Whether automatic sampling may stop at the times `now`, after `steps` kept steps, with
// `before` the times of the last check: every chain longer than ConvergedTaus tau, and
// every tau within SteadyTau of its value then.
bool steady(const std::optional<std::vector<double>>& now,
            const std::optional<std::vector<double>>& before, std::size_t steps) {
    if (!now || !before || now->size() != before->size()) return false;
    for (std::size_t k = 0; k < now->size(); ++k) {
        const double tau = (*now)[k];
        if (!(ConvergedTaus * tau < static_cast<double>(steps))) return false;
        if (!(std::fabs(tau - (*before)[k]) < SteadyTau * tau)) return false;
    }
    return true;
}

}  // namespace

bool chainFits(std::size_t samples, std::size_t parameters) {
    constexpr std::size_t Bytes = sizeof(double);
    return parameters == 0 || samples <= MostChainBytes / Bytes / parameters;
}

std::size_t mostAutomaticSamples(std::size_t parameters) {
    return std::min(MostSamples,
                    MostChainBytes / sizeof(double) / std::max<std::size_t>(parameters, 1));
}

Posterior samplePosterior(const ProfileData& profile, const RefineResult& fit,
                          const PosteriorSettings& settings) {
    Posterior post;
    const auto refuse = [&post](std::string_view why) {
        post.refusal = why;
        return post;
    };
    if (!settings.automatic && settings.samples == 0) return refuse("no samples were asked for");
    if (!settings.automatic && settings.samples > MostSamples) {
        return refuse("more samples than can be held");
    }

    FittedModel model;
    if (const std::string_view why = modelOfFit(fit, model); !why.empty()) return refuse(why);
    if (!settings.automatic && !chainFits(settings.samples, model.free.size())) {
        return refuse("the chain would take more than 2^30 bytes");
    }
    const PointFlags masked = combinedMask(fit.table.masked, settings.mask);
    FitPoints points = pointsThatCount(profile, PointMask(masked));
    if (points.x.size() <= model.free.size()) return refuse("no more points than free parameters");
    const double spread = fit.robust ? fit.robustScale * fit.robustScale : fit.sigmaSquared;
    if (!(spread > 0.0) || !std::isfinite(spread)) {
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
    const std::size_t firstSamples =
        settings.automatic ? std::min(AutomaticFirstSamples, mostAutomaticSamples(dimensions))
                           : settings.samples;
    post.steps = (firstSamples + post.walkers - 1) / post.walkers;
    const std::vector<double> start = walkersBall(model, priors, post.walkers, settings.seed);
    // A body at each point that counts for every walker's step.
    const double evaluationsPerStep = static_cast<double>(post.walkers) *
                                      static_cast<double>(model.bodies.size()) *
                                      static_cast<double>(points.x.size());
    LogPosterior logPosterior(model.bodies, model.regional, priors.slots, std::move(points), spread,
                              fit.robust ? fit.robustScale : 0.0);
    const LogProbability probability = [&logPosterior](std::span<const double> v) {
        return logPosterior(v);
    };
    const StretchMove move(2.0);
    EnsembleWalk walk(probability, dimensions, start, post.walkers, settings.seed, move);
    if (!walk.refusal().empty()) return refuse(walk.refusal());

    // The kept steps the sampling takes at most: those asked for, or with automatic whole
    // steps of the walkers within the samples and evaluations allowed. (The first samples
    // are drawn whatever they cost.)
    std::size_t mostSteps = post.steps;
    if (settings.automatic) {
        mostSteps = mostAutomaticSamples(dimensions) / post.walkers;
        const double evaluationSteps =
            std::floor(MostBodyEvaluations / std::max(evaluationsPerStep, 1.0)) -
            static_cast<double>(post.burnIn);
        if (evaluationSteps < static_cast<double>(mostSteps)) {
            mostSteps = static_cast<std::size_t>(std::max(evaluationSteps, 0.0));
        }
        mostSteps = std::max(mostSteps, post.steps);
    }

    // The kept steps, step-major: sample i is walker i % W of kept step i / W.
    std::vector<double> kept;
    const std::size_t perStep = post.walkers * dimensions;
    // The progress shown; true when the sampling is to stop.
    const auto stopAsked = [&] {
        if (!settings.progress) return false;
        const std::size_t taken = walk.steps();
        const std::size_t keptSteps = taken > post.burnIn ? taken - post.burnIn : 0;
        WorkProgress p;
        p.share = static_cast<double>(taken) / static_cast<double>(post.burnIn + mostSteps);
        p.total = settings.automatic ? post.steps * post.walkers : settings.samples;
        p.done = std::min(keptSteps * post.walkers, p.total);
        return settings.progress(p);
    };
    // Walks on to `keptSteps` kept steps; false when stopped on the way.
    const auto walkTo = [&](std::size_t keptSteps) {
        kept.reserve(keptSteps * perStep);
        while (walk.steps() < post.burnIn + keptSteps) {
            walk.step();
            if (walk.steps() > post.burnIn) {
                const std::span<const double> at = walk.positions();
                kept.insert(kept.end(), at.begin(), at.end());
            }
            if (stopAsked()) return false;
        }
        return true;
    };
    constexpr std::string_view Stopped = "the sampling was stopped";
    if (stopAsked() || !walkTo(post.steps)) return refuse(Stopped);
    if (settings.automatic) {
        std::optional<std::vector<double>> before;
        for (;;) {
            const std::optional<std::vector<double>> now = tausOf(kept, post.walkers, dimensions);
            if (steady(now, before, post.steps)) {
                post.stopped = PosteriorStop::Converged;
                break;
            }
            if (post.steps >= mostSteps) {
                post.stopped = PosteriorStop::Limit;
                break;
            }
            before = now;
            const auto more = static_cast<std::size_t>(
                std::ceil(AutomaticGrowth * static_cast<double>(post.steps)));
            post.steps = std::min(mostSteps, post.steps + std::max<std::size_t>(more, 1));
            if (!walkTo(post.steps)) return refuse(Stopped);
        }
    }
    post.samples = settings.automatic ? post.steps * post.walkers : settings.samples;
    post.acceptance = walk.acceptanceFraction();
    summarise(kept, priors.slots, model, post);
    // The samples asked for, of whole steps' more: the rest of the last step goes (without a
    // copy of the chain, which may be a gigabyte).
    kept.resize(post.samples * dimensions);
    post.chain = std::move(kept);
    return post;
}

}  // namespace korvelan
