// The integrated autocorrelation time against AR(1) series, whose time is known, and
// against values worked by hand on short chains; percentiles against hand values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "inference/chain_statistics.h"
#include "inference/seeded_random.h"

namespace korvelan {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// x(t) = phi x(t-1) + e(t), e standard normal, has tau = (1 + phi) / (1 - phi). Each of 32
// walkers runs 20 000 steps (started from its stationary distribution); the estimate's
// relative standard error, sqrt(2 (2 M + 1) / N) for a window M of about 5 tau, stays below
// 2.5 %, so 10 % holds it at four of them. Two parameters at once check the chain's layout.
TEST(Autocorrelation, FindsTheKnownTimeOfAutoregressiveSeries) {
    constexpr std::size_t Walkers = 32, Steps = 20000;
    const double phis[][2] = {{0.0, 0.5}, {0.9, 0.75}};
    for (const auto& phi : phis) {
        SeededRandom r(17);
        std::vector<double> chain(Steps * Walkers * 2);
        for (std::size_t w = 0; w < Walkers; ++w) {
            for (std::size_t d = 0; d < 2; ++d) {
                double x = r.normal() / std::sqrt(1.0 - phi[d] * phi[d]);
                for (std::size_t s = 0; s < Steps; ++s) {
                    x = phi[d] * x + r.normal();
                    chain[(s * Walkers + w) * 2 + d] = x;
                }
            }
        }
        const std::vector<AutocorrelationTime> tau =
            integratedAutocorrelationTimes(chain, Walkers, 2);
        ASSERT_EQ(tau.size(), 2u);
        for (std::size_t d = 0; d < 2; ++d) {
            const double expected = (1 + phi[d]) / (1 - phi[d]);
            EXPECT_NEAR(tau[d].tau, expected, 0.1 * expected) << phi[d];
            EXPECT_TRUE(tau[d].windowFound);
            EXPECT_TRUE(tau[d].reliable);
            EXPECT_GE(static_cast<double>(tau[d].window), 5 * tau[d].tau);
        }
    }
    // A random walk is far longer correlated than a short chain can tell.
    SeededRandom r(3);
    std::vector<double> walk(500);
    double x = 0.0;
    for (double& v : walk) v = x += r.normal();
    const AutocorrelationTime t = integratedAutocorrelationTime(walk);
    EXPECT_FALSE(t.reliable);
    EXPECT_GT(t.tau, 10.0);
}

// The functions by hand: the series less its mean, its correlation at each lag without
// wrapping round, normalised at lag 0, averaged over walkers; tau(M) = 2 sum f - 1 up to the
// first M >= 5 tau(M).
TEST(Autocorrelation, MatchesHandValuesOnShortChains) {
    // [1, -1, 1, -1]: f = 1, -3/4, 1/2, -1/4 (wrapping round would give -1 at lag 1);
    // tau = 1, -1/2: the window is lag 1.
    const double alternating[] = {1, -1, 1, -1};
    AutocorrelationTime t = integratedAutocorrelationTime(alternating);
    EXPECT_DOUBLE_EQ(t.tau, -0.5);
    EXPECT_EQ(t.window, 1u);
    EXPECT_TRUE(t.windowFound);

    // [0, 1, 2]: f = 1, 0, -1/2; tau = 1, 1, 0: lag 2.
    const double ramp[] = {0, 1, 2};
    t = integratedAutocorrelationTime(ramp);
    EXPECT_NEAR(t.tau, 0.0, 1e-15);
    EXPECT_EQ(t.window, 2u);

    // Beside it a walker that stays at 3 counts as correlated at every lag: f = 1, 1/8, 3/4,
    // 3/8; tau = 1, 5/4, 11/4, 7/2 never reaches the window, so the last lag is taken.
    const double twoWalkers[] = {1, 3, -1, 3, 1, 3, -1, 3};
    const std::vector<AutocorrelationTime> two = integratedAutocorrelationTimes(twoWalkers, 2, 1);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_DOUBLE_EQ(two[0].tau, 3.5);
    EXPECT_EQ(two[0].window, 3u);
    EXPECT_FALSE(two[0].windowFound);
    EXPECT_FALSE(two[0].reliable);

    // A parameter with a value that is not finite has no time; the other still has one.
    const double withNaN[] = {1, NaN, -1, 2, 1, 3, -1, 1};
    const std::vector<AutocorrelationTime> mixed = integratedAutocorrelationTimes(withNaN, 1, 2);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_DOUBLE_EQ(mixed[0].tau, -0.5);
    EXPECT_TRUE(std::isnan(mixed[1].tau));
    EXPECT_FALSE(mixed[1].reliable);

    // A chain of no steps has no time; one whose size does not fit its shape, no answer.
    EXPECT_TRUE(std::isnan(integratedAutocorrelationTime({}).tau));
    EXPECT_TRUE(integratedAutocorrelationTimes(alternating, 3, 1).empty());
    EXPECT_TRUE(integratedAutocorrelationTimes(alternating, 0, 1).empty());
}

TEST(Percentiles, InterpolateBetweenOrderStatisticsAsNumpyDoes) {
    // Sorted: 1, 1, 3, 4, 5; index (n - 1) q / 100.
    const double values[] = {3, 1, 4, 1, 5};
    const double qs[] = {0, 2.5, 25, 50, 62.5, 84, 90, 97.5, 100};
    const double expected[] = {1, 1, 1, 3, 3.5, 4.36, 4.6, 4.9, 5};
    const std::vector<double> p = percentiles(values, qs);
    ASSERT_EQ(p.size(), std::size(qs));
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], expected[i], 1e-12) << qs[i];

    // Selecting only the order statistics asked for gives what sorting everything gives,
    // with the percentiles asked in any order, repeated, and on many equal values.
    SeededRandom r(5);
    std::vector<double> many(1001);
    for (double& v : many) v = std::floor(r.uniform(0, 300));
    const double scrambled[] = {97.5, 50, 2.5, 50, 100, 0, 84, 16, 0.05, 99.95};
    const std::vector<double> selected = percentiles(many, scrambled);
    std::sort(many.begin(), many.end());
    for (std::size_t i = 0; i < std::size(scrambled); ++i) {
        EXPECT_EQ(selected[i], percentileOfSorted(many, scrambled[i])) << scrambled[i];
    }

    const double one[] = {-7.25};
    for (const double q : {0.0, 16.0, 100.0}) EXPECT_EQ(percentileOfSorted(one, q), -7.25);
    // Nothing to take, or no such percentile.
    EXPECT_TRUE(std::isnan(percentileOfSorted({}, 50)));
    const double sorted[] = {1, 2};
    for (const double q : {-1.0, 100.5, NaN})
        EXPECT_TRUE(std::isnan(percentileOfSorted(sorted, q)));
    const double withNaN[] = {1, NaN, 2};
    for (const double v : percentiles(withNaN, qs)) EXPECT_TRUE(std::isnan(v));
}

}  // namespace
}  // namespace korvelan
