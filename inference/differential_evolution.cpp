/*
 * Minimises a function over a box by evolving a population of candidate points. The constructor
 * sizes the population, checks the settings and fills the first rows without calling the
 * objective; solve() then rates them and runs the generations. In a generation, mutate() writes a
 * trial into trial_, evaluate() maps it into point_ and rates it, and offer() copies it into the
 * population if it is good enough. These steps share trial_ and point_, so they must run in that
 * order for one member before the next begins. Members are held scaled to [0, 1] and only toBox()
 * turns them into real parameter values.
 */
#include "inference/differential_evolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace korvelan {

namespace {

// Energy of a point that is rejected or not yet rated. Mapping NaN to it as well keeps the
// comparisons between energies well ordered.
constexpr double Infinity = std::numeric_limits<double>::infinity();

struct StrategyInfo {
    MutationStrategy strategy;
    std::string_view name;
    std::size_t draws;  // distinct members other than the candidate
};

// A strategy's draws must match the rows its case in mutate() reads, and may not exceed the five
// slots of the index array there.
constexpr std::array<StrategyInfo, 5> Strategies{{
    {MutationStrategy::Best1Bin, "best1bin", 2},
    {MutationStrategy::Rand1Bin, "rand1bin", 3},
    {MutationStrategy::CurrentToBest1Bin, "currenttobest1bin", 2},
    {MutationStrategy::Best2Bin, "best2bin", 4},
    {MutationStrategy::Rand2Bin, "rand2bin", 5},
}};

const StrategyInfo& infoOf(MutationStrategy s) {
    for (const StrategyInfo& info : Strategies) {
        if (info.strategy == s) return info;
    }
    // A value outside the enumeration falls back to the first entry, so the caller still gets a
    // valid reference.
    return Strategies[0];
}

// Every value of a point finite, one per parameter.
bool finitePoint(std::span<const double> x, std::size_t parameters) {
    return x.size() == parameters &&
           std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

std::string_view mutationStrategyName(MutationStrategy s) {
    return infoOf(s).name;
}

std::optional<MutationStrategy> mutationStrategyNamed(std::string_view name) {
    for (const StrategyInfo& info : Strategies) {
        if (info.name == name) return info.strategy;
    }
    return std::nullopt;
}

DifferentialEvolution::DifferentialEvolution(SearchObjective objective,
                                             std::vector<SearchBound> bounds,
                                             DifferentialEvolutionSettings settings)
    : objective_(std::move(objective)),
      bounds_(std::move(bounds)),
      settings_(std::move(settings)),
      random_(settings_.seed) {
    const std::size_t n = bounds_.size();
    // One more than the draws leaves enough others besides the candidate: rand2bin draws 5 and so
    // needs 6 members, while best1bin with 3 per parameter and one parameter is raised from 3 to
    // 5.
    const std::size_t least = std::max<std::size_t>(5, infoOf(settings_.strategy).draws + 1);
    // Dividing tests whether the product would overflow without forming it. On overflow members_
    // stays 0, which check() reports as too large.
    if (n > 0 && settings_.populationPerParameter <= std::numeric_limits<std::size_t>::max() / n) {
        members_ = std::max(least, settings_.populationPerParameter * n);
    }
    result_.refusal = check();
    if (!result_.refusal.empty()) {
        // With no members, member() returns nothing for any index and no buffer is needed.
        members_ = 0;
        return;
    }
    trial_.resize(n);
    point_.resize(n);
    initialisePopulation();
}

// Returns the first reason found, or an empty text. The empty-bounds test has to come first, since
// the size test further down divides by the number of bounds.
std::string_view DifferentialEvolution::check() const {
    const DifferentialEvolutionSettings& s = settings_;
    if (bounds_.empty()) return "there is no parameter to search";
    for (const SearchBound& b : bounds_) {
        // Two finite ends can still span too much: -1e308 to 1e308 has an infinite width, which
        // would spoil the scaling.
        if (!std::isfinite(b.lower) || !std::isfinite(b.upper) || b.lower > b.upper ||
            !std::isfinite(b.upper - b.lower)) {
            return "a bound is not a finite range from its lower to its upper end";
        }
    }
    // Needs its own test, because the constructor's minimum has already lifted a setting of 0 to a
    // usable member count.
    if (s.populationPerParameter == 0) return "the population has no members";
    if (members_ == 0 || members_ > population_.max_size() / bounds_.size()) {
        return "the population is too large";
    }
    // Stated as a negated condition so that a NaN, which fails every comparison, is refused too.
    if (!(s.mutationLow >= 0.0 && s.mutationLow <= s.mutationHigh && s.mutationHigh < 2.0)) {
        return "the mutation factor's range is not within [0, 2)";
    }
    if (!(s.crossover >= 0.0 && s.crossover <= 1.0)) return "the crossover rate is not in [0, 1]";
    if (!(s.tolerance >= 0.0) || !(s.absoluteTolerance >= 0.0)) {
        return "a tolerance is negative or not a number";
    }
    for (const std::vector<double>& start : s.starts) {
        if (!finitePoint(start, bounds_.size())) {
            return "a start does not have a finite value for every parameter";
        }
    }
    if (s.starts.size() > members_) return "there are more starts than members";
    return {};
}

void DifferentialEvolution::initialisePopulation() {
    const std::size_t n = bounds_.size();
    population_.resize(members_ * n);
    energies_.assign(members_, Infinity);
    // Latin hypercube: member i in stratum i of every parameter, then each parameter's
    // column shuffled (Fisher-Yates), so that the strata pair up at random.
    const auto count = static_cast<double>(members_);
    for (std::size_t i = 0; i < members_; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // With 5 members, member 2 and a draw of 0.5 give 2.5 / 5 = 0.5, inside its stratum
            // from 0.4 to 0.6.
            population_[i * n + j] = (static_cast<double>(i) + random_.uniform()) / count;
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = members_ - 1; k > 0; --k) {
            const std::size_t other = random_.below(k + 1);
            std::swap(population_[k * n + j], population_[other * n + j]);
        }
    }
    // Done after the shuffle so that the hints stay in the first rows; check() has ensured that
    // there are no more of them than members.
    for (std::size_t k = 0; k < settings_.starts.size(); ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            const SearchBound& b = bounds_[j];
            const double width = b.upper - b.lower;
            // In a bound from -50 to 150 a start of 0 becomes 50 / 200 = 0.25, and one of 200
            // becomes 1.25, then clamped to 1. A bound of zero width takes 0 to avoid dividing by
            // zero.
            const double s = width > 0.0 ? (settings_.starts[k][j] - b.lower) / width : 0.0;
            population_[k * n + j] = std::clamp(s, 0.0, 1.0);
        }
    }
}

std::vector<double> DifferentialEvolution::member(std::size_t i) const {
    if (i >= members_) return {};
    std::vector<double> x(bounds_.size());
    toBox(std::span<const double>(population_).subspan(i * bounds_.size(), bounds_.size()), x);
    return x;
}

void DifferentialEvolution::toBox(std::span<const double> scaled, std::span<double> x) const {
    for (std::size_t j = 0; j < bounds_.size(); ++j) {
        const SearchBound& b = bounds_[j];
        // Clamped, since lower + 1 * (upper - lower) may round past upper.
        x[j] = std::clamp(b.lower + scaled[j] * (b.upper - b.lower), b.lower, b.upper);
    }
}

// Leaves the rated point in point_, from which offer() and solve() copy the best point. Rejected
// points count as evaluations too.
double DifferentialEvolution::evaluate() {
    toBox(trial_, point_);
    const double energy = objective_(point_);
    ++evaluations_;
    return std::isfinite(energy) ? energy : Infinity;
}

// Expects evaluate() to have just run on the same trial, because the best point is taken from
// point_. Ties are accepted, so members can move across a plateau, and one rejected point can
// replace another.
void DifferentialEvolution::offer(std::size_t i, double energy) {
    if (!(energy <= energies_[i])) return;
    std::copy(trial_.begin(), trial_.end(), population_.begin() + i * bounds_.size());
    energies_[i] = energy;
    // The finite test keeps a rejected trial from becoming the best while bestEnergy_ is still
    // infinite.
    if (energy < Infinity && energy <= bestEnergy_) {
        bestMember_ = i;
        bestEnergy_ = energy;
        bestPoint_ = point_;
    }
}

bool DifferentialEvolution::stopAsked() const {
    if (!settings_.stop) return false;
    // The progress holds a view of bestPoint_, which a later improvement overwrites, so a callback
    // that wants to keep the point must copy it.
    return settings_.stop(SearchProgress{generation_, evaluations_, bestEnergy_, bestPoint_});
}

// Builds the trial in scaled coordinates and leaves the population untouched, so the candidate's
// row is intact until offer() decides.
void DifferentialEvolution::mutate(std::size_t candidate, double f) {
    const std::size_t n = bounds_.size();
    const StrategyInfo& info = infoOf(settings_.strategy);
    // Distinct members other than the candidate, by drawing again on a repeat: the
    // population has at least one member more than the draws.
    std::array<std::size_t, 5> r{};
    for (std::size_t k = 0; k < info.draws; ++k) {
        for (;;) {
            r[k] = random_.below(members_);
            if (r[k] == candidate) continue;
            bool repeat = false;
            for (std::size_t m = 0; m < k; ++m) repeat = repeat || r[m] == r[k];
            if (!repeat) break;
        }
    }
    const auto row = [&](std::size_t i) { return population_.data() + i * n; };
    const double* current = row(candidate);
    const double* best = row(bestMember_);
    const double* a = row(r[0]);
    const double* b = row(r[1]);
    // Rows that the strategy does not draw stay null; the switch below reads them only in the
    // cases whose draw count covers them.
    const double* c = info.draws > 2 ? row(r[2]) : nullptr;
    const double* d = info.draws > 3 ? row(r[3]) : nullptr;
    const double* e = info.draws > 4 ? row(r[4]) : nullptr;
    // Without this parameter a crossover of 0 would make every trial a plain copy of its member.
    const std::size_t always = random_.below(n);
    for (std::size_t j = 0; j < n; ++j) {
        const bool fromMutant = random_.uniform() < settings_.crossover || j == always;
        if (!fromMutant) {
            trial_[j] = current[j];
            continue;
        }
        double v = 0.0;
        switch (settings_.strategy) {
            case MutationStrategy::Best1Bin:
                // With best 0.9, a 0.8, b 0.2 and f 0.5 this gives 0.9 + 0.3 = 1.2, which lies
                // outside the range and is drawn again below.
                v = best[j] + f * (a[j] - b[j]);
                break;
            case MutationStrategy::Rand1Bin:
                v = a[j] + f * (b[j] - c[j]);
                break;
            case MutationStrategy::CurrentToBest1Bin:
                v = current[j] + f * (best[j] - current[j] + a[j] - b[j]);
                break;
            case MutationStrategy::Best2Bin:
                v = best[j] + f * (a[j] + b[j] - c[j] - d[j]);
                break;
            case MutationStrategy::Rand2Bin:
                v = a[j] + f * (b[j] + c[j] - d[j] - e[j]);
                break;
        }
        // Drawing afresh, unlike clamping, does not gather members on the edge of the box.
        trial_[j] = v >= 0.0 && v <= 1.0 ? v : random_.uniform();
    }
}

// Energies 10, 10, 10, 10 and 10.2 have mean 10.04 and spread 0.08; a tolerance of 0.01 allows
// 0.1004, so they count as converged. For a mean near 0 the relative part vanishes and
// absoluteTolerance decides.
bool DifferentialEvolution::converged() const {
    double sum = 0.0;
    for (const double e : energies_) {
        // One rejected member is enough to go on; an infinite energy would also make the mean and
        // the spread meaningless.
        if (!(e < Infinity)) return false;
        sum += e;
    }
    const double mean = sum / static_cast<double>(members_);
    double squares = 0.0;
    for (const double e : energies_) squares += (e - mean) * (e - mean);
    const double spread = std::sqrt(squares / static_cast<double>(members_));
    return spread <= settings_.absoluteTolerance + settings_.tolerance * std::fabs(mean);
}

const SearchResult& DifferentialEvolution::solve() {
    if (solved_) return result_;
    solved_ = true;
    if (!result_.refusal.empty()) return result_;

    const std::size_t n = bounds_.size();
    bool stopped = false;
    for (std::size_t i = 0; i < members_ && !stopped; ++i) {
        std::copy_n(population_.begin() + i * n, n, trial_.begin());
        const double energy = evaluate();
        energies_[i] = energy;
        // The first member is taken even when rejected, so that bestPoint_ holds a point from the
        // first evaluation on.
        if (i == 0 || energy < bestEnergy_) {
            bestMember_ = i;
            bestEnergy_ = energy;
            bestPoint_ = point_;
        }
        stopped = stopAsked();
    }
    // Stands unless the loop below converges or is stopped, and also when maxGenerations is 0 and
    // the loop never runs.
    result_.outcome = SearchOutcome::GenerationLimit;
    const DifferentialEvolutionSettings& s = settings_;
    while (!stopped && generation_ < s.maxGenerations) {
        // One factor serves the whole generation. Equal ends consume no random draw.
        const double f = s.mutationLow == s.mutationHigh
                             ? s.mutationLow
                             : random_.uniform(s.mutationLow, s.mutationHigh);
        for (std::size_t i = 0; i < members_ && !stopped; ++i) {
            mutate(i, f);
            offer(i, evaluate());
            stopped = stopAsked();
        }
        // An interrupted generation is neither counted nor tested for convergence.
        if (stopped) break;
        ++generation_;
        if (converged()) {
            result_.outcome = SearchOutcome::Converged;
            break;
        }
    }
    if (stopped) result_.outcome = SearchOutcome::Stopped;
    result_.generations = generation_;
    result_.evaluations = evaluations_;
    result_.best = SearchPoint{bestPoint_, bestEnergy_};

    // Also runs after a stop, but not when every point was rejected, as there is nothing to
    // refine.
    if (s.polish && result_.found()) {
        SearchPoint polished = s.polish(result_.best);
        // A polish that returns a wrong size, a value that is not finite or no strict improvement
        // leaves the search's own best in place.
        if (finitePoint(polished.x, n) && std::isfinite(polished.energy) &&
            polished.energy < result_.best.energy) {
            result_.best = std::move(polished);
            result_.polished = true;
        }
    }
    return result_;
}

}  // namespace korvelan
