#pragma once
// The walkers of an ensemble sampler and the move that takes them one step: what
// sampleEnsemble (ensemble_sampler.h) runs step after step, apart from how a move proposes.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "inference/seeded_random.h"

namespace korvelan {

// The logarithm of a probability density, up to a constant, at a point of the parameter
// space. A value that is not finite (-infinity outside the prior, NaN, +infinity) counts as
// -infinity: the point is never taken.
using LogProbability = std::function<double(std::span<const double>)>;

// Every walker's position and the log-probability there.
struct EnsembleState {
    std::size_t walkers = 0;
    std::size_t dimensions = 0;
    std::vector<double> positions;         // walker w at [w * dimensions, (w + 1) * dimensions)
    std::vector<double> logProbabilities;  // one per walker, each finite
    std::vector<unsigned char> accepted;   // of the latest move: 1 where the walker moved
    // Working space of the moves, kept here so that a step allocates nothing.
    std::vector<std::size_t> order;
    std::vector<double> proposal;

    std::span<const double> walker(std::size_t w) const {
        return std::span<const double>(positions).subspan(w * dimensions, dimensions);
    }
};

class EnsembleMove {
  public:
    virtual ~EnsembleMove() = default;
    // One step of every walker: each may move (accepted 1, its position and log-probability
    // replaced) or stay (accepted 0). A state of fewer than two walkers stays as it is.
    virtual void advance(EnsembleState& state, const LogProbability& logProbability,
                         SeededRandom& random) const = 0;
};

}  // namespace korvelan
