#pragma once
// A global minimiser over a box by differential evolution, independent of any model.
//
// How to call it:
//
//     DifferentialEvolutionSettings settings;         // the defaults below
//     settings.seed = 7;
//     settings.starts = {{x0, h, angle}};             // a hint: one member starts there
//     settings.stop = [deadline](const SearchProgress&) { return Clock::now() > deadline; };
//     settings.polish = [&](const SearchPoint& best) { return refineFrom(best); };
//     DifferentialEvolution search(objective, {{-50, 150}, {0.01, 100}, {0, 360}}, settings);
//     const SearchResult r = search.solve();
//     if (r.found()) use(r.best.x, r.best.energy);    // r.outcome says why it stopped
//
// The objective takes a parameter vector (as many values as bounds, each within its bound)
// and returns a double to minimise; a value that is not finite (infinite or NaN) marks the
// point as rejected, ranked below every finite one.
//
// What it does: the population holds `populationPerParameter` members per parameter (at
// least 5, and enough for the strategy's draws), kept scaled to [0, 1] per parameter (lower
// bound 0, upper 1; a bound whose ends are equal holds its value). It starts as a Latin
// hypercube: each parameter's range cut into as many equal strata as members, every stratum
// holding one member at a uniform place within it, the strata shuffled per parameter; the
// `starts` then replace the first members (a start outside the box is moved onto it). Each
// generation draws the mutation factor F uniformly from [mutationLow, mutationHigh) (dither;
// equal ends fix it) and, for every member in turn, builds a trial: the strategy's mutant
// (distinct random members r0, r1, ... other than the member itself)
//
//     best1bin           best + F (r0 - r1)
//     rand1bin           r0 + F (r1 - r2)
//     currenttobest1bin  member + F (best - member + r0 - r1)
//     best2bin           best + F (r0 + r1 - r2 - r3)
//     rand2bin           r0 + F (r1 + r2 - r3 - r4)
//
// crossed binomially with the member (each parameter from the mutant with probability
// `crossover`, one random parameter always), each value outside [0, 1] drawn again
// uniformly. A trial whose energy is at most the member's replaces it at once, and becomes
// the best when its energy is at most the best's (later members of the same generation see
// it). After each generation the search has converged when every energy is finite and
//
//     std(energies) <= absoluteTolerance + tolerance * |mean(energies)|
//
// (the population's standard deviation). It ends there, at `maxGenerations`, or when `stop`
// says so; then `polish`, when given, starts from the best point, and its result is taken
// when its energy is finite and lower (the polish keeps the box; its point is taken as it
// returns it).
//
// Determinism: the draws come from SeededRandom (seeded_random.h), in a fixed order, so the
// same objective, bounds and settings give bit-identical results from the same build,
// unless `stop` decides by the clock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "inference/seeded_random.h"

namespace korvelan {

enum class MutationStrategy { Best1Bin, Rand1Bin, CurrentToBest1Bin, Best2Bin, Rand2Bin };

// "best1bin", "rand1bin", "currenttobest1bin", "best2bin", "rand2bin".
std::string_view mutationStrategyName(MutationStrategy s);
// The strategy of a name, case-sensitive; nothing for any other text.
std::optional<MutationStrategy> mutationStrategyNamed(std::string_view name);

struct SearchBound {
    double lower = 0.0;
    double upper = 0.0;
};

// A point of the search space and its energy (the objective's value there).
struct SearchPoint {
    std::vector<double> x;
    double energy = std::numeric_limits<double>::infinity();
};

// What `stop` is shown after every evaluation of the objective.
struct SearchProgress {
    std::size_t generation = 0;   // generations completed (0 while the first population is rated)
    std::size_t evaluations = 0;  // of the objective so far
    double bestEnergy = std::numeric_limits<double>::infinity();
    std::span<const double> best;  // the best point so far
};

using SearchObjective = std::function<double(std::span<const double>)>;
// True ends the search (the polish still follows).
using SearchStop = std::function<bool(const SearchProgress&)>;
// A local refinement from the best point found; returns the point it reached and its energy.
using SearchPolish = std::function<SearchPoint(const SearchPoint& best)>;

struct DifferentialEvolutionSettings {
    MutationStrategy strategy = MutationStrategy::Best1Bin;
    std::size_t populationPerParameter = 15;
    double mutationLow = 0.5;  // F's range, within [0, 2)
    double mutationHigh = 1.0;
    double crossover = 0.7;  // within [0, 1]
    std::size_t maxGenerations = 1000;
    double tolerance = 0.01;  // relative, of the spread of the energies
    double absoluteTolerance = 0.0;
    std::uint64_t seed = 1;
    // Points that start as members of the first population (each with a value per bound).
    std::vector<std::vector<double>> starts{};
    SearchStop stop{};
    SearchPolish polish{};
};

enum class SearchOutcome {
    Converged,        // the spread of the energies fell within the tolerances
    GenerationLimit,  // maxGenerations were made without converging
    Stopped,          // `stop` ended it
    Refused,          // the bounds or settings cannot make a search (`refusal` says why)
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::Refused;
    std::string_view refusal;  // why it was refused; empty otherwise
    SearchPoint best;          // the best point, after the polish
    std::size_t generations = 0;
    std::size_t evaluations = 0;  // of the objective, the polish's own not counted
    bool polished = false;        // the polish's point was taken

    // A point with a finite energy was found.
    bool found() const { return best.energy < std::numeric_limits<double>::infinity(); }
};

class DifferentialEvolution {
  public:
    // Builds the first population (nothing is evaluated yet). Refusals, which solve()
    // returns: no bound, a bound that is not finite, is reversed or spans more than a double
    // holds; populationPerParameter 0; a mutation range outside [0, 2) or reversed; a
    // crossover outside [0, 1]; a tolerance that is negative or not a number; a start of
    // the wrong size or with a value that is not finite; more starts than members.
    DifferentialEvolution(SearchObjective objective, std::vector<SearchBound> bounds,
                          DifferentialEvolutionSettings settings = {});

    // The whole search. It runs once: later calls return the same result.
    const SearchResult& solve();

    std::size_t parameters() const { return bounds_.size(); }
    std::size_t members() const { return members_; }
    // A member of the population as a point of the box (the first population before solve);
    // nothing for a member that does not exist.
    std::vector<double> member(std::size_t i) const;

  private:
    std::string_view check() const;
    void initialisePopulation();
    void toBox(std::span<const double> scaled, std::span<double> x) const;
    // The objective at the trial held in trial_ (scaled); +infinity for a rejected point.
    double evaluate();
    // Takes trial_ with its energy into member i when it is no worse; keeps the best.
    void offer(std::size_t i, double energy);
    bool stopAsked() const;
    void mutate(std::size_t candidate, double f);
    bool converged() const;

    SearchObjective objective_;
    std::vector<SearchBound> bounds_;
    DifferentialEvolutionSettings settings_;
    SeededRandom random_;
    std::size_t members_ = 0;
    std::vector<double> population_;  // members_ rows of parameters() scaled values
    std::vector<double> energies_;
    std::size_t bestMember_ = 0;
    std::vector<double> trial_;  // scaled
    std::vector<double> point_;  // the trial in the box, as the objective sees it
    std::vector<double> bestPoint_;
    double bestEnergy_ = std::numeric_limits<double>::infinity();
    std::size_t generation_ = 0;
    std::size_t evaluations_ = 0;
    bool solved_ = false;
    SearchResult result_;
};

}  // namespace korvelan
