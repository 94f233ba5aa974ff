#pragma once
// The stretch move of Goodman and Weare's affine-invariant ensemble sampler, made on two
// half-ensembles in turn.
//
// Each step splits the walkers at random into two halves (the first holding the odd one).
// Every walker X of the first half draws a partner Y uniformly from the second half and
// z = ((a - 1) u + 1)^2 / a for u uniform in [0, 1) (so z lies in [1/a, a] with density
// proportional to 1/sqrt(z)), and proposes Y + z (X - Y); the proposal is taken when
//
//     (dimensions - 1) ln z + ln p(proposal) - ln p(X) > ln u'
//
// for another uniform u'. Then the second half moves the same way, its partners drawn from
// the first half as it now stands. A proposal with a value that is not finite, or whose
// log-probability is not finite, is never taken (and not evaluated in the first case).

#include "inference/ensemble_move.h"

namespace korvelan {

class StretchMove final : public EnsembleMove {
  public:
    // a, the scale of the stretch, greater than 1 (2 is the usual choice); with any other a
    // the walkers stay where they are.
    explicit StretchMove(double a = 2.0) : a_(a) {}
    double scale() const { return a_; }

    void advance(EnsembleState& state, const LogProbability& logProbability,
                 SeededRandom& random) const override;

  private:
    double a_;
};

}  // namespace korvelan
