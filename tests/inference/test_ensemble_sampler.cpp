// The stretch move against densities whose moments are known (a correlated Gaussian, a
// uniform box with -infinity outside), and the sampler around it: the chain's layout and
// burn-in, its repeats for a seed, and the starts it refuses.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "inference/ensemble_sampler.h"
#include "inference/stretch_move.h"

namespace korvelan {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// A Gaussian in 3 dimensions with mean Mu and covariance L L^T (L lower triangular):
// ln p = -|L^-1 (x - Mu)|^2 / 2, by forward substitution.
constexpr std::array<double, 3> Mu{1.0, -2.0, 0.5};
constexpr double L[3][3] = {{2.0, 0.0, 0.0}, {1.5, 1.0, 0.0}, {-0.5, 0.8, 0.5}};

double gaussian(std::span<const double> x) {
    std::array<double, 3> y{};
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        double r = x[i] - Mu[i];
        for (std::size_t k = 0; k < i; ++k) r -= L[i][k] * y[k];
        y[i] = r / L[i][i];
        sum += y[i] * y[i];
    }
    return -0.5 * sum;
}

double covariance(std::size_t i, std::size_t j) {
    double c = 0.0;
    for (std::size_t k = 0; k < 3; ++k) c += L[i][k] * L[j][k];
    return c;
}

// Walkers spread over [centre - 1, centre + 1] in every parameter.
std::vector<double> ball(std::size_t walkers, std::size_t dimensions, double centre,
                         std::uint64_t seed) {
    SeededRandom r(seed);
    std::vector<double> start(walkers * dimensions);
    for (double& v : start) v = centre + r.uniform(-1.0, 1.0);
    return start;
}

// The sample mean and covariance of the walkers' positions over many steps of the move
// alone agree with the Gaussian's within their Monte Carlo error: 160 000 samples whose
// autocorrelation time stays below 50 steps leave at least 3200 independent ones, so 5
// standard errors are 0.09 of a standard deviation for the means and 12 % for the
// covariances.
TEST(StretchMove, SamplesACorrelatedGaussianWithItsMeanAndCovariance) {
    constexpr std::size_t Walkers = 32, BurnIn = 500, Steps = 5000;
    EnsembleState state;
    state.walkers = Walkers;
    state.dimensions = 3;
    state.positions = ball(Walkers, 3, 0.0, 3);
    for (std::size_t w = 0; w < Walkers; ++w) {
        state.logProbabilities.push_back(gaussian(state.walker(w)));
    }
    const StretchMove move;
    SeededRandom random(11);
    std::array<double, 3> sum{};
    std::array<std::array<double, 3>, 3> products{};
    std::size_t accepted = 0;
    for (std::size_t s = 0; s < BurnIn + Steps; ++s) {
        move.advance(state, gaussian, random);
        ASSERT_EQ(state.accepted.size(), Walkers);
        if (s < BurnIn) continue;
        for (std::size_t w = 0; w < Walkers; ++w) {
            const std::span<const double> x = state.walker(w);
            ASSERT_EQ(state.logProbabilities[w], gaussian(x));
            accepted += state.accepted[w];
            for (std::size_t i = 0; i < 3; ++i) {
                sum[i] += x[i];
                for (std::size_t j = 0; j < 3; ++j) products[i][j] += x[i] * x[j];
            }
        }
    }
    const double n = static_cast<double>(Walkers * Steps);
    for (std::size_t i = 0; i < 3; ++i) {
        const double mean = sum[i] / n;
        EXPECT_NEAR(mean, Mu[i], 0.09 * std::sqrt(covariance(i, i))) << i;
        for (std::size_t j = 0; j < 3; ++j) {
            const double c = products[i][j] / n - mean * (sum[j] / n);
            const double scale = std::sqrt(covariance(i, i) * covariance(j, j));
            EXPECT_NEAR(c, covariance(i, j), 0.12 * scale) << i << ", " << j;
        }
    }
    // For a Gaussian in a few dimensions the stretch move takes about half its proposals.
    EXPECT_GT(static_cast<double>(accepted) / n, 0.3);
    EXPECT_LT(static_cast<double>(accepted) / n, 0.8);
}

// -infinity outside the unit square: no walker ever leaves it, and inside the samples are
// uniform (mean 1/2, variance 1/12), which the move reaches only with its z^(d-1) factor.
TEST(StretchMove, KeepsToThePriorAndSamplesItUniformly) {
    const LogProbability square = [](std::span<const double> x) {
        return x[0] >= 0 && x[0] <= 1 && x[1] >= 0 && x[1] <= 1 ? 0.0 : -Inf;
    };
    std::vector<double> start = ball(16, 2, 0.5, 5);
    for (double& v : start) v = 0.5 + 0.4 * (v - 0.5);
    const EnsembleChain chain = sampleEnsemble(square, 2, start, {16, 6000, 2});
    ASSERT_TRUE(chain.refusal.empty());
    for (std::size_t d = 0; d < 2; ++d) {
        const std::vector<double> x = chain.samplesOf(d, 500);
        double sum = 0.0, squares = 0.0;
        for (const double v : x) {
            ASSERT_GE(v, 0.0);
            ASSERT_LE(v, 1.0);
            sum += v;
            squares += v * v;
        }
        const double mean = sum / static_cast<double>(x.size());
        EXPECT_NEAR(mean, 0.5, 0.02);
        EXPECT_NEAR(squares / static_cast<double>(x.size()) - mean * mean, 1.0 / 12, 0.006);
    }
}

// The chain holds every walker after every step (its log-probability beside it), the
// burn-in is cut at a step, and the same seed repeats it bit for bit.
TEST(EnsembleSampler, KeepsEveryStepAndRepeatsForASeed) {
    const std::vector<double> start = ball(8, 3, 0.0, 1);
    const EnsembleSettings settings{8, 200, 9};
    const EnsembleChain chain = sampleEnsemble(gaussian, 3, start, settings);
    ASSERT_TRUE(chain.refusal.empty());
    ASSERT_EQ(chain.positions.size(), 200u * 8 * 3);
    ASSERT_EQ(chain.logProbabilities.size(), 200u * 8);
    for (std::size_t s = 0; s < chain.steps; s += 37) {
        for (std::size_t w = 0; w < chain.walkers; ++w) {
            EXPECT_EQ(chain.logProbabilities[s * 8 + w], gaussian(chain.position(s, w)));
        }
    }
    const std::span<const double> after = chain.after(150);
    ASSERT_EQ(after.size(), 50u * 8 * 3);
    EXPECT_EQ(after[0], chain.position(150, 0)[0]);
    const std::vector<double> m = chain.samplesOf(2, 150);
    ASSERT_EQ(m.size(), 50u * 8);
    EXPECT_EQ(m[9], chain.position(151, 1)[2]);
    EXPECT_TRUE(chain.after(200).empty());
    EXPECT_TRUE(chain.samplesOf(3, 0).empty());
    EXPECT_GT(chain.acceptanceFraction(), 0.0);
    EXPECT_LT(chain.acceptanceFraction(), 1.0);

    const EnsembleChain again = sampleEnsemble(gaussian, 3, start, settings);
    EXPECT_EQ(again.positions, chain.positions);
    EXPECT_EQ(again.acceptedMoves, chain.acceptedMoves);
    const EnsembleChain other = sampleEnsemble(gaussian, 3, start, {8, 200, 10});
    EXPECT_NE(other.positions, chain.positions);
}

TEST(EnsembleSampler, RefusesWalkersThatCannotSampleTheSpace) {
    const std::vector<double> good = ball(6, 3, 0.0, 1);
    const auto changed = [&good](auto change) {
        std::vector<double> start = good;
        change(start);
        return start;
    };
    const LogProbability bounded = [](std::span<const double> x) {
        return std::fabs(x[0]) < 10 ? gaussian(x) : -Inf;
    };
    struct Case {
        const char* what;
        std::size_t dimensions, walkers;
        std::vector<double> start;
    };
    const Case cases[] = {
        {"no parameter", 0, 6, {}},
        {"fewer walkers than twice the parameters", 3, 5, good},
        {"a start too short", 3, 6, std::vector<double>(good.begin(), good.end() - 1)},
        {"a value that is not finite", 3, 6, changed([](auto& x) { x[4] = std::nan(""); })},
        {"walkers in a plane", 3, 6, changed([](auto& x) {
             for (std::size_t w = 0; w < 6; ++w) x[w * 3 + 2] = x[w * 3] + x[w * 3 + 1];
         })},
        {"a parameter the same in every walker", 3, 6, changed([](auto& x) {
             for (std::size_t w = 0; w < 6; ++w) x[w * 3 + 1] = 4.0;
         })},
        {"a walker outside the prior", 3, 6, changed([](auto& x) { x[0] = 50.0; })},
    };
    for (const Case& c : cases) {
        const EnsembleChain chain =
            sampleEnsemble(bounded, c.dimensions, c.start, {c.walkers, 10, 1});
        EXPECT_FALSE(chain.refusal.empty()) << c.what;
        EXPECT_TRUE(chain.positions.empty()) << c.what;
        EXPECT_EQ(chain.acceptanceFraction(), 0.0) << c.what;
    }
    EXPECT_TRUE(sampleEnsemble(bounded, 3, good, {6, 10, 1}).refusal.empty());
}

}  // namespace
}  // namespace korvelan
