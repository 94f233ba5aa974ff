// Differential evolution: the known minima of standard functions in a box with every
// strategy, bit-identical repeats for a seed, the Latin hypercube and the given starts,
// rejected points, the stopping rules and the polish, and the settings it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "inference/differential_evolution.h"

namespace korvelan {
namespace {

// Runs the differential evolution search on small analytic objectives whose minima are known, and
// checks both the answer and the bookkeeping around it. A test fills in settings, builds a search
// from an objective and one bound per parameter, and reads the result of `solve()`; the starting
// population can be read through `member()` before solving. Polishing and stopping are callbacks
// in the settings, so the tests observe the search through variables those callbacks capture.
// Settings that make no search are reported by `solve()` as a refused outcome with a reason, not
// by the constructor.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Pi = 3.141592653589793;

// Sums one term per neighbouring pair, so n coordinates give n - 1 terms, and both squares vanish
// only where each coordinate is 1. At (0, 0) the value is 100 * 0 + 1 = 1.
double rosenbrock(std::span<const double> x) {
    double sum = 0.0;
    // Written as `i + 1 < size` because `size - 1` would wrap round for an empty unsigned size.
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        sum += 100.0 * std::pow(x[i + 1] - x[i] * x[i], 2) + std::pow(1.0 - x[i], 2);
    }
    return sum;
}

// Many local minima, one on every point of the integer grid; the global one at 0.
double rastrigin(std::span<const double> x) {
    // The 10 per coordinate cancels the -10 cos(0) at the origin, making the global minimum 0. One
    // grid step away, at v = 1, a coordinate adds 1 - 10 + 10 = 1, so ending in a neighbouring dip
    // misses the expected energy by far more than the 1e-5 allowed.
    double sum = 10.0 * static_cast<double>(x.size());
    for (const double v : x) sum += v * v - 10.0 * std::cos(2.0 * Pi * v);
    return sum;
}

// The minimum lies outside the box: the search must end on its corner (2, 2, 2), f = 3.
double outsideTheBox(std::span<const double> x) {
    double sum = 0.0;
    for (const double v : x) sum += (v - 3.0) * (v - 3.0);
    return sum;
}

// Gives the same range to all n parameters; the length of this vector is what sets the dimension
// of the search.
std::vector<SearchBound> box(std::size_t n, double lower, double upper) {
    return std::vector<SearchBound>(n, SearchBound{lower, upper});
}

TEST(DifferentialEvolution, FindsTheKnownMinimumOfStandardFunctionsWithEveryStrategy) {
    struct Case {
        const char* name;
        SearchObjective f;
        std::size_t n;
        double lower, upper;
        double minimum;  // every coordinate of the minimising point
        double energy;
        const char* strategy;
    };
    const Case cases[] = {
        {"Rosenbrock 2-D", rosenbrock, 2, -5, 10, 1.0, 0.0, "best1bin"},
        {"Rosenbrock 4-D", rosenbrock, 4, -5, 10, 1.0, 0.0, "best1bin"},
        {"Rosenbrock 2-D", rosenbrock, 2, -5, 10, 1.0, 0.0, "currenttobest1bin"},
        {"Rastrigin 2-D", rastrigin, 2, -5.12, 5.12, 0.0, 0.0, "best1bin"},
        {"Rastrigin 3-D", rastrigin, 3, -5.12, 5.12, 0.0, 0.0, "rand1bin"},
        {"Rastrigin 4-D", rastrigin, 4, -5.12, 5.12, 0.0, 0.0, "best1bin"},
        {"Rastrigin 2-D", rastrigin, 2, -5.12, 5.12, 0.0, 0.0, "currenttobest1bin"},
        {"Rastrigin 2-D", rastrigin, 2, -5.12, 5.12, 0.0, 0.0, "best2bin"},
        {"Rastrigin 2-D", rastrigin, 2, -5.12, 5.12, 0.0, 0.0, "rand2bin"},
        {"a minimum beyond the box", outsideTheBox, 3, -1, 2, 2.0, 3.0, "rand1bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.strategy);
        DifferentialEvolutionSettings settings;
        const auto strategy = mutationStrategyNamed(c.strategy);
        // Stops the test on an unknown name, since the optional is dereferenced on the next line.
        ASSERT_TRUE(strategy.has_value());
        settings.strategy = *strategy;
        // Tight enough for coordinates to settle within 1e-3 of the minimum; the generous
        // generation limit lets the run end by converging.
        settings.tolerance = 1e-6;
        settings.maxGenerations = 3000;
        DifferentialEvolution search(c.f, box(c.n, c.lower, c.upper), settings);
        const SearchResult& r = search.solve();
        EXPECT_EQ(r.outcome, SearchOutcome::Converged);
        ASSERT_EQ(r.best.x.size(), c.n);
        for (const double v : r.best.x) EXPECT_NEAR(v, c.minimum, 1e-3);
        EXPECT_NEAR(r.best.energy, c.energy, 1e-5);
        // Compared exactly: with no polish set, the reported energy has to be the very value the
        // objective gives at the reported point, not a rounded or outdated one.
        EXPECT_EQ(r.best.energy, c.f(r.best.x));
        // One evaluation per member for the first population, then one per member in each
        // generation. An early exit within a generation or a skipped trial would break this
        // equality.
        EXPECT_EQ(r.evaluations, search.members() * (r.generations + 1));
    }
}

TEST(DifferentialEvolution, RepeatsBitForBitForASeed) {
    // The deduced return type is a plain value, so the result is copied out before the local
    // search is destroyed.
    const auto run = [](std::uint64_t seed) {
        DifferentialEvolutionSettings settings;
        settings.seed = seed;
        settings.strategy = MutationStrategy::CurrentToBest1Bin;
        DifferentialEvolution search(rastrigin, box(3, -5.12, 5.12), settings);
        return search.solve();
    };
    const SearchResult a = run(42), b = run(42), other = run(43);
    EXPECT_EQ(a.best.x, b.best.x);
    EXPECT_EQ(a.best.energy, b.best.energy);
    EXPECT_EQ(a.evaluations, b.evaluations);
    EXPECT_NE(a.best.x, other.best.x);
}

// Every parameter's range cut into as many strata as members holds one member in each; a
// start replaces the first member, moved onto the box where it lies outside.
TEST(DifferentialEvolution, StartsFromALatinHypercubeWithTheGivenStarts) {
    DifferentialEvolutionSettings settings;
    // 7 per parameter times 3 parameters gives the 21 members expected below; the parameter of
    // zero width counts too.
    settings.populationPerParameter = 7;
    // The second and third coordinates lie outside their ranges, 40 above [10, 30] and -3 below
    // [-2, -2], so member 0 must read (0.25, 30, -2).
    settings.starts = {{0.25, 40.0, -3.0}};
    const std::vector<SearchBound> bounds{{0, 1}, {10, 30}, {-2, -2}};
    DifferentialEvolution search(outsideTheBox, bounds, settings);
    const std::size_t members = search.members();
    ASSERT_EQ(members, 21u);
    EXPECT_EQ(search.member(0), (std::vector<double>{0.25, 30.0, -2.0}));
    // Only the first two parameters are cut into strata: the third has equal bounds, and scaling
    // it would divide by zero. Member 0 is left out because it is the given start, not a hypercube
    // draw.
    for (std::size_t j = 0; j < 2; ++j) {
        std::vector<int> perStratum(members, 0);
        for (std::size_t i = 1; i < members; ++i) {
            const double x = search.member(i)[j];
            const double scaled = (x - bounds[j].lower) / (bounds[j].upper - bounds[j].lower);
            ASSERT_GE(scaled, 0.0);
            ASSERT_LE(scaled, 1.0);
            // A value on the upper bound scales to 1 and would index stratum 21, one past the end,
            // so it is counted in stratum 20. For the second parameter, x = 20 scales to 0.5 and
            // falls in stratum 10.
            ++perStratum[std::min(members - 1, static_cast<std::size_t>(scaled * members))];
        }
        int empty = 0;
        for (const int count : perStratum) {
            EXPECT_LE(count, 1);
            empty += count == 0;
        }
        EXPECT_EQ(empty, 1);  // the one the start took the place of
    }
    for (std::size_t i = 0; i < members; ++i) EXPECT_EQ(search.member(i)[2], -2.0);
}

// Points where the objective is infinite or NaN are never taken: the search finds the
// minimum of the part of the box where it is finite, and with no such part finds nothing
// (without converging and without polishing).
TEST(DifferentialEvolution, NeverTakesARejectedPoint) {
    // Rejects in both ways, infinity where x[0] > 0.5 and NaN elsewhere below the line x[0] + x[1]
    // = 1. The smallest finite value, 0.5 at (0.5, 0.5), lies right on that line, so the search
    // has to close in on the edge of the rejected region.
    const SearchObjective halfPlane = [](std::span<const double> x) {
        if (x[0] + x[1] < 1.0) return x[0] > 0.5 ? Inf : std::nan("");
        return x[0] * x[0] + x[1] * x[1];
    };
    DifferentialEvolutionSettings tight;
    tight.tolerance = 1e-6;
    DifferentialEvolution search(halfPlane, box(2, -4, 4), tight);
    const SearchResult& r = search.solve();
    ASSERT_TRUE(r.found());
    EXPECT_NEAR(r.best.x[0], 0.5, 1e-3);
    EXPECT_NEAR(r.best.x[1], 0.5, 1e-3);
    // Has no tolerance, unlike the two checks above: a best point even slightly over the line
    // would be a rejected one.
    EXPECT_GE(r.best.x[0] + r.best.x[1], 1.0);

    bool polished = false;
    DifferentialEvolutionSettings settings;
    settings.maxGenerations = 20;
    settings.polish = [&polished](const SearchPoint& p) {
        polished = true;
        return p;
    };
    DifferentialEvolution nowhere([](std::span<const double>) { return Inf; }, box(2, 0, 1),
                                  settings);
    const SearchResult& none = nowhere.solve();
    EXPECT_FALSE(none.found());
    EXPECT_EQ(none.outcome, SearchOutcome::GenerationLimit);
    EXPECT_EQ(none.generations, 20u);
    // The point keeps its dimension even when nothing was found, so its size says nothing of
    // success; `found()` does.
    EXPECT_EQ(none.best.x.size(), 2u);
    EXPECT_FALSE(polished);
}

TEST(DifferentialEvolution, StopsWhenAskedAtTheGenerationLimitOrWhenConverged) {
    // `stop` is asked after every evaluation, with the best so far.
    std::size_t asked = 0;
    double lastBest = Inf;
    bool bestNeverRose = true;
    DifferentialEvolutionSettings settings;
    // The callback checks each report as it comes. Its own count must match `evaluations`, so it
    // is called once per evaluation with that one already included. Calling `rastrigin` directly
    // here does not pass through the search and leaves the count alone.
    settings.stop = [&](const SearchProgress& p) {
        ++asked;
        bestNeverRose = bestNeverRose && p.bestEnergy <= lastBest;
        lastBest = p.bestEnergy;
        EXPECT_EQ(p.evaluations, asked);
        EXPECT_EQ(rastrigin(p.best), p.bestEnergy);
        return p.evaluations == 100;
    };
    DifferentialEvolution stopped(rastrigin, box(2, -5.12, 5.12), settings);
    const SearchResult& s = stopped.solve();
    EXPECT_EQ(s.outcome, SearchOutcome::Stopped);
    EXPECT_EQ(s.evaluations, 100u);
    // 100 evaluations are 30 + 30 + 30 + 10, so the stop falls inside the third generation, which
    // is not counted as it was not completed.
    EXPECT_EQ(s.generations, 2u);  // 30 members: the first population and two generations
    EXPECT_EQ(s.best.energy, lastBest);
    EXPECT_TRUE(bestNeverRose);

    DifferentialEvolutionSettings limited;
    limited.maxGenerations = 3;
    DifferentialEvolution limit(rastrigin, box(2, -5.12, 5.12), limited);
    EXPECT_EQ(limit.solve().outcome, SearchOutcome::GenerationLimit);
    // 30 for the first population and 30 for each of three generations make 120. Calling `solve()`
    // a second time must not add to that total.
    EXPECT_EQ(limit.solve().evaluations, 4 * limit.members());

    // A flat objective has converged after its first generation; the absolute tolerance
    // lets a spread of energies around 0 converge.
    DifferentialEvolution flat([](std::span<const double>) { return 5.0; }, box(2, 0, 1));
    EXPECT_EQ(flat.solve().outcome, SearchOutcome::Converged);
    EXPECT_EQ(flat.solve().generations, 1u);
    DifferentialEvolutionSettings absolute;
    // With the relative part at zero only the absolute tolerance can end the search. The energies
    // lie between -0.5 and 0.5, so their spread cannot exceed 1.
    absolute.tolerance = 0.0;
    absolute.absoluteTolerance = 1.0;
    DifferentialEvolution nearZero([](std::span<const double> x) { return x[0] - 0.5; },
                                   box(1, 0, 1), absolute);
    EXPECT_EQ(nearZero.solve().outcome, SearchOutcome::Converged);
}

TEST(DifferentialEvolution, TakesThePolishOnlyWhenItIsLower) {
    // Runs a short search whose polish moves the first coordinate by `shift` and claims `energy`,
    // whatever the objective would give there. The seed stays at its default, so the runs differ
    // only in their polish and can be compared exactly.
    const auto withPolish = [](double shift, double energy) {
        DifferentialEvolutionSettings settings;
        settings.maxGenerations = 5;
        settings.polish = [shift, energy](const SearchPoint& best) {
            SearchPoint p = best;
            p.x[0] += shift;
            p.energy = energy;
            return p;
        };
        DifferentialEvolution search(outsideTheBox, box(2, -1, 2), settings);
        return search.solve();
    };
    // This objective is a sum of squares and cannot be -1, so the check also shows that the energy
    // returned by the polish is used as given, without evaluating the point again.
    const SearchResult lower = withPolish(0.5, -1.0);
    EXPECT_TRUE(lower.polished);
    EXPECT_EQ(lower.best.energy, -1.0);
    // An infinite energy is never lower, so this run gives the search's own best as the baseline.
    const SearchResult unpolished = withPolish(0.0, Inf);
    // A higher energy, a NaN and negative infinity must all leave the best untouched. The last is
    // lower but not finite, so being lower is not enough.
    for (const double energy : {100.0, std::nan(""), -Inf}) {
        const SearchResult r = withPolish(0.5, energy);
        EXPECT_FALSE(r.polished) << energy;
        EXPECT_EQ(r.best.x, unpolished.best.x) << energy;
        EXPECT_EQ(r.best.energy, unpolished.best.energy) << energy;
    }
}

TEST(DifferentialEvolution, RefusesBoundsAndSettingsThatMakeNoSearch) {
    struct Case {
        const char* what;
        std::vector<SearchBound> bounds;
        DifferentialEvolutionSettings settings;
    };
    const std::vector<SearchBound> unit{{0, 1}};
    // Each case departs from usable input in one respect, so a refusal can be put down to it. The
    // span from -1e308 to 1e308 has finite ends, but its width, 2e308, overflows a double. One
    // parameter gives 15 members by default, so 16 starts are one too many.
    const Case cases[] = {
        {"no bound", {}, {}},
        {"a reversed bound", {{0, 1}, {2, 1}}, {}},
        {"an infinite bound", {{0, Inf}}, {}},
        {"a NaN bound", {{std::nan(""), 1}}, {}},
        {"a span beyond a double", {{-1e308, 1e308}}, {}},
        {"no members", unit, {.populationPerParameter = 0}},
        {"F of 2", unit, {.mutationHigh = 2.0}},
        {"a reversed F", unit, {.mutationLow = 1.5}},
        {"a negative F", unit, {.mutationLow = -0.1}},
        {"a crossover above 1", unit, {.crossover = 1.5}},
        {"a NaN tolerance", unit, {.tolerance = std::nan("")}},
        {"a negative tolerance", unit, {.absoluteTolerance = -1}},
        {"a start of the wrong size", unit, {.starts = {{0.5, 0.5}}}},
        {"a NaN start", unit, {.starts = {{std::nan("")}}}},
        {"more starts than members", unit, {.starts = std::vector(16, std::vector{0.5})}},
    };
    for (const Case& c : cases) {
        std::size_t calls = 0;
        // The objective counts its calls, which shows that refusal comes before any evaluation.
        DifferentialEvolution search(
            [&calls](std::span<const double>) { return static_cast<double>(++calls); }, c.bounds,
            c.settings);
        const SearchResult& r = search.solve();
        EXPECT_EQ(r.outcome, SearchOutcome::Refused) << c.what;
        EXPECT_FALSE(r.refusal.empty()) << c.what;
        EXPECT_FALSE(r.found()) << c.what;
        EXPECT_EQ(calls, 0u) << c.what;
    }
}

}  // namespace
}  // namespace korvelan
