#pragma once
// What a sampler's chain says: the integrated autocorrelation time of each parameter, and
// percentiles of a parameter's samples.

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace korvelan {

struct AutocorrelationTime {
    double tau = std::numeric_limits<double>::quiet_NaN();  // in steps
    std::size_t window = 0;                                 // the last lag summed
    bool windowFound = false;                               // some lag M reached M >= c * tau(M)
    // The window was found and the chain is at least `tolerance` times tau long: shorter
    // chains underestimate tau.
    bool reliable = false;
};

// The integrated autocorrelation time of every parameter of a chain held step-major
// (steps x walkers x dimensions, as EnsembleChain::after gives it), by the method of emcee:
// each walker's series less its mean, its autocorrelation function by FFT (zero-padded to
// twice the next power of two) normalised to 1 at lag 0, averaged over the walkers;
// tau(M) = 1 + 2 * sum of the average's lags 1..M, taken at Sokal's automatic window, the
// first M with M >= c * tau(M). When no lag reaches it the last lag is taken (the chain is
// too short to tell; windowFound and reliable say so). A walker whose series is constant
// counts as correlated at every lag. Nothing (an empty vector) when the chain's size is not
// a multiple of walkers x dimensions or either is 0; a NaN tau for a chain of no steps or a
// parameter with a value that is not finite.
std::vector<AutocorrelationTime> integratedAutocorrelationTimes(std::span<const double> chain,
                                                                std::size_t walkers,
                                                                std::size_t dimensions,
                                                                double c = 5.0,
                                                                double tolerance = 50.0);
// The same for one series.
AutocorrelationTime integratedAutocorrelationTime(std::span<const double> series, double c = 5.0,
                                                  double tolerance = 50.0);

// The q-th percentile (q in [0, 100]) of values sorted ascending, as numpy's default
// (linear) method: the order statistics at index floor(v) and the next, v = (n - 1) q / 100,
// joined by a straight line (formed from the nearer end, as numpy forms it). NaN when there
// is no value or q is outside [0, 100].
double percentileOfSorted(std::span<const double> sorted, double q);
// The percentiles `qs` of values in any order (sorted once); every one NaN when a value is.
std::vector<double> percentiles(std::span<const double> values, std::span<const double> qs);

}  // namespace korvelan
