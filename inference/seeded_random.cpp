/*
 * Makes normal draws two at a time, taking new uniforms only when no spare is held.
 */
#include "inference/seeded_random.h"

#include <cmath>

namespace korvelan {

double SeededRandom::normal() {
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    double u = 0.0, v = 0.0, s = 0.0;
    // An s of 0 is redrawn too: its logarithm is infinite.
    do {
        u = 2.0 * uniform() - 1.0;
        v = 2.0 * uniform() - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = v * factor;
    hasSpare_ = true;
    return u * factor;
}

}  // namespace korvelan
