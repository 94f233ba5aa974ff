#pragma once
// An ensemble sampler of a probability density: walkers that a move (the stretch move of
// stretch_move.h unless another is given) takes step after step, and the chain they leave.
//
// How to call it:
//
//     std::vector<double> start(walkers * dimensions);   // each walker near the fit, apart
//     ...                                                 // from the others
//     EnsembleSettings settings{.walkers = 32, .steps = 3500, .seed = 1};
//     const EnsembleChain chain = sampleEnsemble(logProbability, dimensions, start, settings);
//     if (!chain.refusal.empty()) report(chain.refusal);
//     const std::size_t burnIn = 500;                     // the caller's choice
//     std::vector<double> m = chain.samplesOf(1, burnIn); // one parameter, every walker
//     const auto tau = integratedAutocorrelationTimes(chain.after(burnIn), chain.walkers,
//                                                     chain.dimensions);  // chain_statistics.h
//
// Refusals (the chain is then empty): no parameter; fewer walkers than twice the parameters
// (a stretch move among too few walkers explores a subspace); a start that does not hold
// every walker's position, or holds a value that is not finite; starts that are not
// independent (as emcee judges them: the condition number of the walkers' deviations from
// their mean, each parameter scaled to unit length, above 1e8), from which the walkers
// could never leave a subspace; a start whose log-probability is not finite; a chain too
// large to hold.
//
// The same log-probability, start and settings give bit-identical chains from the same
// build: every draw comes from SeededRandom (seeded_random.h) seeded with settings.seed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "inference/ensemble_move.h"

namespace korvelan {

struct EnsembleSettings {
    std::size_t walkers = 0;
    std::size_t steps = 0;
    std::uint64_t seed = 1;
};

struct EnsembleChain {
    std::string_view refusal;  // why nothing was sampled; empty otherwise
    std::size_t steps = 0;
    std::size_t walkers = 0;
    std::size_t dimensions = 0;
    // Every walker's position after every step, step-major: steps x walkers x dimensions.
    std::vector<double> positions;
    std::vector<double> logProbabilities;    // steps x walkers
    std::vector<std::size_t> acceptedMoves;  // per walker, over every step

    std::span<const double> position(std::size_t step, std::size_t walker) const {
        return std::span<const double>(positions).subspan((step * walkers + walker) * dimensions,
                                                          dimensions);
    }
    // The chain from step `burnIn` on (nothing when it has no more steps), step-major.
    std::span<const double> after(std::size_t burnIn) const;
    // Every value of one parameter from step `burnIn` on, step by step, walker by walker.
    std::vector<double> samplesOf(std::size_t parameter, std::size_t burnIn) const;
    // The moves taken over the moves made (0 when nothing was sampled).
    double acceptanceFraction() const;
};

// The walkers taken step by step, for a caller that decides as it goes how many steps to
// take and which to keep (sampleEnsemble keeps them all): the same refusals, the same draws
// and so the same positions as sampleEnsemble's chain, step for step. The log-probability
// and the move must outlive it.
class EnsembleWalk {
  public:
    // `start` holds walkers x dimensions values, walker-major; refusal() says why the walk
    // cannot be taken (then step() does nothing).
    EnsembleWalk(const LogProbability& logProbability, std::size_t dimensions,
                 std::span<const double> start, std::size_t walkers, std::uint64_t seed,
                 const EnsembleMove& move);
    std::string_view refusal() const { return refusal_; }

    // One step of every walker.
    void step();
    // Every walker's position after the last step (the start before the first),
    // walker-major.
    std::span<const double> positions() const { return state_.positions; }
    // Each walker's log-probability there, and whether the last step moved it.
    std::span<const double> logProbabilities() const { return state_.logProbabilities; }
    std::span<const unsigned char> moved() const { return state_.accepted; }
    std::size_t steps() const { return steps_; }
    std::size_t walkers() const { return state_.walkers; }
    // The moves taken over the moves made (0 before the first step).
    double acceptanceFraction() const;

  private:
    const LogProbability& logProbability_;
    const EnsembleMove& move_;
    std::string_view refusal_;
    EnsembleState state_;
    SeededRandom random_;
    std::size_t steps_ = 0;
    std::size_t accepted_ = 0;
};

// `start` holds walkers x dimensions values, walker-major.
EnsembleChain sampleEnsemble(const LogProbability& logProbability, std::size_t dimensions,
                             std::span<const double> start, const EnsembleSettings& settings,
                             const EnsembleMove& move);
// With the stretch move, a = 2.
EnsembleChain sampleEnsemble(const LogProbability& logProbability, std::size_t dimensions,
                             std::span<const double> start, const EnsembleSettings& settings);

// Whether the walkers' starts span every dimension (the independence test above).
bool walkersIndependent(std::span<const double> start, std::size_t walkers, std::size_t dimensions);

}  // namespace korvelan
