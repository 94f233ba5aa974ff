// The seeded draws: their distributions, and the numbers a seed gives, pinned so that a
// change of a draw (which would change every seeded search and chain) shows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "inference/seeded_random.h"

namespace korvelan {
namespace {

TEST(SeededRandom, GivesTheSameNumbersForASeed) {
    SeededRandom r(1);
    EXPECT_EQ(r.uniform(), 0x1.122deafddb434p-3);
    EXPECT_EQ(r.uniform(), 0x1.175c928118c7cp-3);
    EXPECT_EQ(r.uniform(), 0x1.ce0b479deb99p-2);
    // The normal draws pass through the mathematics library's log: its last digits may vary.
    EXPECT_DOUBLE_EQ(r.normal(), 0x1.c04a2e7d4a49ep-1);
    EXPECT_DOUBLE_EQ(r.normal(), -0x1.fdfad7c84e103p-5);
    EXPECT_DOUBLE_EQ(r.normal(), -0x1.8493f55b2709p-1);
    EXPECT_EQ(r.below(10), 4u);
    EXPECT_EQ(r.below(10), 6u);
    EXPECT_EQ(r.below(10), 3u);
}

TEST(SeededRandom, DrawsFromTheirDistributions) {
    constexpr int Draws = 1'000'000;
    SeededRandom r(7);
    double sum = 0.0, squares = 0.0;
    bool inRange = true;
    for (int i = 0; i < Draws; ++i) {
        const double u = r.uniform();
        inRange = inRange && u >= 0.0 && u < 1.0;
        sum += u;
        squares += u * u;
    }
    EXPECT_TRUE(inRange);
    const double mean = sum / Draws;
    EXPECT_NEAR(mean, 0.5, 5 * std::sqrt(1.0 / 12 / Draws));
    EXPECT_NEAR(squares / Draws - mean * mean, 1.0 / 12, 0.001);

    // Mean 0, variance 1, and the normal's share within one and two standard deviations.
    sum = squares = 0.0;
    int withinOne = 0, withinTwo = 0;
    for (int i = 0; i < Draws; ++i) {
        const double z = r.normal();
        sum += z;
        squares += z * z;
        withinOne += std::fabs(z) < 1.0;
        withinTwo += std::fabs(z) < 2.0;
    }
    EXPECT_NEAR(sum / Draws, 0.0, 5 / std::sqrt(Draws));
    EXPECT_NEAR(squares / Draws, 1.0, 5 * std::sqrt(2.0 / Draws));
    EXPECT_NEAR(static_cast<double>(withinOne) / Draws, 0.682689, 0.0025);
    EXPECT_NEAR(static_cast<double>(withinTwo) / Draws, 0.954500, 0.0011);

    // below(n) is even over 0..n-1, also where 2^64 is far from a multiple of n: for
    // n = 3 * 2^62 a plain remainder would put half the draws below 2^62 instead of a third.
    std::vector<int> counts(3, 0);
    for (int i = 0; i < 300'000; ++i) ++counts[r.below(3)];
    for (const int c : counts) EXPECT_NEAR(c, 100'000, 1500);
    const std::uint64_t large = 3ull << 62;
    int low = 0;
    for (int i = 0; i < 300'000; ++i) {
        const std::uint64_t v = r.below(large);
        ASSERT_LT(v, large);
        low += v < (1ull << 62);
    }
    EXPECT_NEAR(low, 100'000, 1500);
    EXPECT_EQ(r.below(1), 0u);
    EXPECT_EQ(r.below(0), 0u);
}

}  // namespace
}  // namespace korvelan
