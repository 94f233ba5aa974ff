/*
 * Advances an ensemble of walkers by one step, in place. Positions lie in one flat array,
 * `dimensions` values per walker, beside a log-probability kept for each walker, so a step
 * evaluates the density only at proposals and not again where a walker stands. The caller must
 * have filled positions and log-probabilities; the order, the proposal and the accepted flags are
 * set up anew here.
 */
#include "inference/stretch_move.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace korvelan {

void StretchMove::advance(EnsembleState& state, const LogProbability& logProbability,
                          SeededRandom& random) const {
    const std::size_t n = state.walkers;
    const std::size_t d = state.dimensions;
    state.accepted.assign(n, 0);
    // Written as a negation so that a NaN scale is turned away too. With no walkers n - 1 below
    // would wrap round, and with one the second half would offer no partner.
    if (n < 2 || !(a_ > 1.0)) return;
    state.order.resize(n);
    state.proposal.resize(d);
    std::iota(state.order.begin(), state.order.end(), std::size_t{0});
    for (std::size_t k = n - 1; k > 0; --k)
        std::swap(state.order[k], state.order[random.below(k + 1)]);
    const std::size_t half = (n + 1) / 2;
    const double stretchFactor = static_cast<double>(d) - 1.0;

    for (int split = 0; split < 2; ++split) {
        const std::size_t begin = split == 0 ? 0 : half;
        const std::size_t end = split == 0 ? half : n;
        const std::size_t otherBegin = split == 0 ? half : 0;
        const std::size_t otherCount = split == 0 ? n - half : half;
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t w = state.order[i];
            const std::size_t partner = state.order[otherBegin + random.below(otherCount)];
            const double u = (a_ - 1.0) * random.uniform() + 1.0;
            // With a = 2 and a uniform draw of 0.5, u is 1.5 and z is 1.125, a step slightly away
            // from the partner.
            const double z = u * u / a_;
            double* x = state.positions.data() + w * d;
            const double* y = state.positions.data() + partner * d;
            bool finite = true;
            for (std::size_t j = 0; j < d; ++j) {
                state.proposal[j] = y[j] + z * (x[j] - y[j]);
                finite = finite && std::isfinite(state.proposal[j]);
            }
            if (!finite) continue;
            const double proposed = logProbability(state.proposal);
            if (!std::isfinite(proposed)) continue;
            const double change =
                stretchFactor * std::log(z) + proposed - state.logProbabilities[w];
            // A draw of 0 gives minus infinity on the right, so a finite change is then accepted.
            if (change > std::log(random.uniform())) {
                std::copy(state.proposal.begin(), state.proposal.end(), x);
                state.logProbabilities[w] = proposed;
                state.accepted[w] = 1;
            }
        }
    }
}

}  // namespace korvelan
