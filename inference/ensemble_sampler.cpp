/*
 * Runs an ensemble of walkers through a probability density and records where they go. A start is
 * first checked for shape, finite values and spread; then EnsembleWalk rates every walker once and
 * advances them all by one move per step(). sampleEnsemble() drives such a walk and copies its
 * state after each step into a step-major chain, which the EnsembleChain methods read back.
 * Failures are reported as a refusal text, and a refused walk ignores further steps.
 */
#include "inference/ensemble_sampler.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

#include "inference/stretch_move.h"

namespace korvelan {

// With 10 walkers, 3 dimensions and a burn-in of 20 steps the view skips 600 values. It points
// into the chain's own storage, so it must not outlive the chain.
std::span<const double> EnsembleChain::after(std::size_t burnIn) const {
    if (burnIn >= steps) return {};
    return std::span<const double>(positions).subspan(burnIn * walkers * dimensions);
}

// Values come step by step, and walker by walker within a step, so one walker's series is spread
// out at intervals of the walker count.
std::vector<double> EnsembleChain::samplesOf(std::size_t parameter, std::size_t burnIn) const {
    std::vector<double> values;
    if (parameter >= dimensions || burnIn >= steps) return values;
    values.reserve((steps - burnIn) * walkers);
    for (std::size_t s = burnIn; s < steps; ++s) {
        for (std::size_t w = 0; w < walkers; ++w) values.push_back(position(s, w)[parameter]);
    }
    return values;
}

double EnsembleChain::acceptanceFraction() const {
    if (steps == 0 || walkers == 0) return 0.0;
    std::size_t taken = 0;
    for (const std::size_t a : acceptedMoves) taken += a;
    // The average over all walkers: 12 moves taken by 4 walkers in 10 steps give 12 / 40 = 0.3.
    return static_cast<double>(taken) / (static_cast<double>(steps) * static_cast<double>(walkers));
}

// Centres each parameter's column, scales it to unit length and accepts the start if the largest
// singular value is at most 1e8 times the smallest. The scaling keeps parameters of very different
// sizes from looking dependent. For two parameters with correlation 0.6 the singular values are
// sqrt(1.6) and sqrt(0.4), a ratio of 2; in exact proportion the smaller one falls to about 0.
bool walkersIndependent(std::span<const double> start, std::size_t walkers,
                        std::size_t dimensions) {
    // Compares by division and remainder because walkers * dimensions could overflow.
    if (walkers == 0 || dimensions == 0 || start.size() / walkers != dimensions ||
        start.size() % walkers != 0) {
        return false;
    }
    const auto rows = static_cast<Eigen::Index>(walkers);
    const auto cols = static_cast<Eigen::Index>(dimensions);
    Eigen::MatrixXd c(rows, cols);
    for (Eigen::Index w = 0; w < rows; ++w) {
        for (Eigen::Index j = 0; j < cols; ++j) {
            const double v = start[static_cast<std::size_t>(w * cols + j)];
            if (!std::isfinite(v)) return false;
            c(w, j) = v;
        }
    }
    c.rowwise() -= c.colwise().mean();
    for (Eigen::Index j = 0; j < cols; ++j) {
        // Scaled by the largest deviation first, so that the length below cannot overflow.
        const double largest = c.col(j).cwiseAbs().maxCoeff();
        // All walkers share one value here, so they have no spread in this parameter and the
        // division below would be by zero.
        if (!(largest > 0.0)) return false;
        c.col(j) /= largest;
        c.col(j) /= c.col(j).norm();
    }
    // Eigen returns singular values in decreasing order, so the first is the largest and the last
    // the smallest.
    const Eigen::VectorXd sv = Eigen::BDCSVD<Eigen::MatrixXd>(c).singularValues();
    const double smallest = sv(sv.size() - 1);
    return smallest > 0.0 && sv(0) / smallest <= 1e8;
}

namespace {

// Why walkers from `start` cannot be taken; empty when they can.
std::string_view startRefusal(std::size_t dimensions, std::span<const double> start,
                              std::size_t walkers) {
    if (dimensions == 0) return "there is no parameter to sample";
    // For 3 parameters 5 walkers are refused (5 / 2 is 2) and 6 accepted. Halving avoids overflow
    // in doubling, and passing this test means walkers is not 0 for the division that follows.
    if (walkers / 2 < dimensions) return "there are fewer walkers than twice the parameters";
    if (start.size() / walkers != dimensions || start.size() % walkers != 0) {
        return "the start does not hold a position for every walker";
    }
    if (!std::all_of(start.begin(), start.end(), [](double v) { return std::isfinite(v); })) {
        return "a walker starts at a value that is not finite";
    }
    // Comes last because walkersIndependent() also returns false for a wrong size or a value that
    // is not finite, and those have their own messages.
    if (!walkersIndependent(start, walkers, dimensions)) {
        return "the walkers' starts are not independent: they lie in a subspace";
    }
    return {};
}

}  // namespace

EnsembleWalk::EnsembleWalk(const LogProbability& logProbability, std::size_t dimensions,
                           std::span<const double> start, std::size_t walkers, std::uint64_t seed,
                           const EnsembleMove& move)
    : logProbability_(logProbability), move_(move), random_(seed) {
    refusal_ = startRefusal(dimensions, start, walkers);
    if (!refusal_.empty()) return;
    state_.walkers = walkers;
    state_.dimensions = dimensions;
    state_.positions.assign(start.begin(), start.end());
    state_.logProbabilities.resize(walkers);
    for (std::size_t w = 0; w < walkers; ++w) {
        const double lp = logProbability(state_.walker(w));
        // The state promises a finite log-probability for every walker. Leaving early keeps the
        // state partly filled, but step() does nothing once refusal_ is set.
        if (!std::isfinite(lp)) {
            refusal_ = "a walker starts where the log-probability is not finite";
            return;
        }
        state_.logProbabilities[w] = lp;
    }
}

void EnsembleWalk::step() {
    if (!refusal_.empty()) return;
    move_.advance(state_, logProbability_, random_);
    // The flags are 1 for a walker that moved and 0 for one that stayed, so their sum counts the
    // moves of this step.
    for (const unsigned char a : state_.accepted) accepted_ += a;
    ++steps_;
}

double EnsembleWalk::acceptanceFraction() const {
    if (steps_ == 0 || state_.walkers == 0) return 0.0;
    return static_cast<double>(accepted_) /
           (static_cast<double>(steps_) * static_cast<double>(state_.walkers));
}

EnsembleChain sampleEnsemble(const LogProbability& logProbability, std::size_t dimensions,
                             std::span<const double> start, const EnsembleSettings& settings,
                             const EnsembleMove& move) {
    EnsembleChain chain;
    const std::size_t walkers = settings.walkers;
    const auto refuse = [&chain](std::string_view why) {
        chain.refusal = why;
        return chain;
    };
    // Checked before the walk is built, since the size test below divides by perStep and should
    // come before any call of logProbability. Passing also shows that walkers * dimensions equals
    // the start's size, so the product cannot overflow.
    if (const std::string_view why = startRefusal(dimensions, start, walkers); !why.empty()) {
        return refuse(why);
    }
    const std::size_t perStep = walkers * dimensions;
    if (settings.steps > chain.positions.max_size() / perStep) {
        return refuse("the chain is too large to hold");
    }
    EnsembleWalk walk(logProbability, dimensions, start, walkers, settings.seed, move);
    if (!walk.refusal().empty()) return refuse(walk.refusal());

    chain.steps = settings.steps;
    chain.walkers = walkers;
    chain.dimensions = dimensions;
    chain.positions.resize(settings.steps * perStep);
    chain.logProbabilities.resize(settings.steps * walkers);
    chain.acceptedMoves.assign(walkers, 0);
    // The walk holds only its current state, so each step is copied out before the next. With 10
    // walkers and 3 dimensions, step 2 starts at position 60 and log-probability 20. A walker that
    // stayed is recorded again, as the chain's statistics require.
    for (std::size_t s = 0; s < settings.steps; ++s) {
        walk.step();
        const std::span<const double> at = walk.positions();
        std::copy(at.begin(), at.end(),
                  chain.positions.begin() + static_cast<std::ptrdiff_t>(s * perStep));
        const std::span<const double> lp = walk.logProbabilities();
        std::copy(lp.begin(), lp.end(),
                  chain.logProbabilities.begin() + static_cast<std::ptrdiff_t>(s * walkers));
        for (std::size_t w = 0; w < walkers; ++w) chain.acceptedMoves[w] += walk.moved()[w];
    }
    return chain;
}

EnsembleChain sampleEnsemble(const LogProbability& logProbability, std::size_t dimensions,
                             std::span<const double> start, const EnsembleSettings& settings) {
    // The temporary move lives until this call returns, which covers the whole life of the walk
    // that uses it.
    return sampleEnsemble(logProbability, dimensions, start, settings, StretchMove(2.0));
}

}  // namespace korvelan
