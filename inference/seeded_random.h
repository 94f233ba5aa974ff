#pragma once
// The random numbers of the searches and samplers: a seeded 64-bit Mersenne Twister and the
// draws made from it, written here rather than taken from the C++ library's distributions,
// whose algorithms differ between libraries (the browser build uses another). The engine's
// sequence is fixed by the C++ standard, and every draw below is a fixed function of it, so
// a seed gives the same numbers from every build, up to the last digits of the mathematics
// library's log for the normal draws.

#include <cstdint>
#include <random>

namespace korvelan {

class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, 1): the engine's top 53 bits as a double's fraction, every value k/2^53
    // equally likely.
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    // Uniform in [low, high) (high itself may come out of the rounding when they are far
    // apart; low when they are equal).
    double uniform(double low, double high) { return low + (high - low) * uniform(); }

    // Uniform over 0, 1, ..., n - 1 without the bias of a plain remainder: draws that fall
    // in the incomplete last run of n are drawn again. 0 when n is 0.
    std::uint64_t below(std::uint64_t n) {
        if (n == 0) return 0;
        const std::uint64_t incomplete = (0 - n) % n;  // 2^64 mod n
        for (;;) {
            const std::uint64_t r = engine_();
            if (r >= incomplete) return r % n;
        }
    }

    // Standard normal (mean 0, variance 1), by Marsaglia's polar method: a point uniform in
    // the unit disc gives two independent draws; the second is kept for the next call.
    double normal();

  private:
    std::mt19937_64 engine_;
    double spare_ = 0.0;
    bool hasSpare_ = false;
};

}  // namespace korvelan
