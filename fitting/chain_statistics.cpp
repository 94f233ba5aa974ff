/*
 * Estimates how strongly successive steps of a many-walker chain are correlated, and reads
 * percentiles from samples. The chain is taken apart into one series per walker and parameter;
 * each is centred and Fourier transformed, the walkers' normalised power is summed, and one
 * inverse transform gives the mean autocorrelation that the window then sums into a time. The
 * single-series form runs the same path with one walker and one parameter. Percentiles work on a
 * sorted copy and share nothing with the chain code.
 */
#include "fitting/chain_statistics.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>

namespace korvelan {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::size_t nextPowerOfTwo(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Sokal's window on the walkers' mean autocorrelation function f (f[0] = 1).
AutocorrelationTime windowed(const std::vector<double>& f, double c, double tolerance) {
    AutocorrelationTime t;
    double sum = 0.0;
    // tau after lag m is 1 + 2 (f[1] + ... + f[m]). With f halving at each lag and c = 5, tau
    // nears 3 and the loop stops at m = 15, the first lag not below 5 tau.
    for (std::size_t m = 0; m < f.size(); ++m) {
        sum += f[m];
        t.tau = 2.0 * sum - 1.0;
        t.window = m;
        if (!(static_cast<double>(m) < c * t.tau)) {
            t.windowFound = true;
            break;
        }
    }
    // With a tolerance of 50, a tau of 3 needs at least 150 steps. A NaN tau ends the loop above
    // but fails this comparison.
    t.reliable = t.windowFound && tolerance * t.tau <= static_cast<double>(f.size());
    return t;
}

}  // namespace

std::vector<AutocorrelationTime> integratedAutocorrelationTimes(std::span<const double> chain,
                                                                std::size_t walkers,
                                                                std::size_t dimensions, double c,
                                                                double tolerance) {
    // The division tests that walkers * dimensions does not overflow before the product is used,
    // and needs walkers checked for 0 first.
    if (walkers == 0 || dimensions == 0 ||
        dimensions > std::numeric_limits<std::size_t>::max() / walkers ||
        chain.size() % (walkers * dimensions) != 0) {
        return {};
    }
    const std::size_t stride = walkers * dimensions;
    const std::size_t steps = chain.size() / stride;
    std::vector<AutocorrelationTime> times(dimensions);
    if (steps == 0) return times;

    // The autocorrelation of a series x of n values is the inverse transform of |X|^2, X the
    // transform of x zero-padded to `size` (twice the next power of two, so that no lag wraps
    // round). Normalising each walker's to 1 at lag 0 is dividing its |X|^2 by sum x^2 * size
    // (Parseval), and the transform is linear, so the walkers' mean takes one inverse
    // transform per parameter.
    const std::size_t size = 2 * nextPowerOfTwo(steps);
    Eigen::FFT<double> fft;
    // A real series has a symmetric spectrum, so size / 2 + 1 bins suffice. Unscaled leaves the
    // division by `size` to `scale` below.
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    fft.SetFlag(Eigen::FFT<double>::Unscaled);
    std::vector<double> series(size), lags(size), f(steps);
    std::vector<std::complex<double>> spectrum(size / 2 + 1), power(size / 2 + 1);
    for (std::size_t d = 0; d < dimensions; ++d) {
        std::fill(power.begin(), power.end(), std::complex<double>{});
        std::size_t constant = 0;
        bool finite = true;
        for (std::size_t w = 0; w < walkers; ++w) {
            double mean = 0.0;
            // Values run by step, then walker, then parameter: with 4 walkers and 3 parameters,
            // step 2, walker 1, parameter 2 is at 24 + 3 + 2 = 29.
            for (std::size_t s = 0; s < steps; ++s) mean += chain[s * stride + w * dimensions + d];
            mean /= static_cast<double>(steps);
            double squares = 0.0;
            for (std::size_t s = 0; s < steps; ++s) {
                series[s] = chain[s * stride + w * dimensions + d] - mean;
                squares += series[s] * series[s];
            }
            // A NaN or infinity in one walker shows up in its sum of squares; the parameter's
            // entry then stays as constructed, and the next parameter is still computed.
            finite = std::isfinite(squares);
            if (!finite) break;
            // A walker that never moved has no variance to divide by; it counts as fully
            // correlated, 1 at each lag.
            if (squares == 0.0) {
                ++constant;
                continue;
            }
            std::fill(series.begin() + static_cast<std::ptrdiff_t>(steps), series.end(), 0.0);
            fft.fwd(spectrum.data(), series.data(), static_cast<Eigen::Index>(size));
            const double scale = 1.0 / (squares * static_cast<double>(size));
            for (std::size_t k = 0; k < spectrum.size(); ++k) {
                power[k] += std::norm(spectrum[k]) * scale;
            }
        }
        if (!finite) continue;
        // With one constant walker of 4, f[0] starts at 1, gains 3 from the others and becomes 1
        // after the division.
        std::fill(f.begin(), f.end(), static_cast<double>(constant));
        if (constant < walkers) {
            fft.inv(lags.data(), power.data(), static_cast<Eigen::Index>(size));
            for (std::size_t s = 0; s < steps; ++s) f[s] += lags[s];
        }
        for (double& v : f) v /= static_cast<double>(walkers);
        times[d] = windowed(f, c, tolerance);
    }
    return times;
}

AutocorrelationTime integratedAutocorrelationTime(std::span<const double> series, double c,
                                                  double tolerance) {
    const std::vector<AutocorrelationTime> t =
        integratedAutocorrelationTimes(series, 1, 1, c, tolerance);
    return t.empty() ? AutocorrelationTime{} : t[0];
}

// `sorted` must be ascending. For {10, 20, 40} and q = 75 the index is 1.5, halfway between 20 and
// 40, which gives 30.
double percentileOfSorted(std::span<const double> sorted, double q) {
    if (sorted.empty() || !(q >= 0.0 && q <= 100.0)) return NaN;
    const std::size_t last = sorted.size() - 1;
    const double index = static_cast<double>(last) * (q / 100.0);
    const double below = std::floor(index);
    const double t = index - below;
    const std::size_t lo = std::min(static_cast<std::size_t>(below), last);
    const std::size_t hi = std::min(lo + 1, last);
    const double a = sorted[lo];
    const double b = sorted[hi];
    const double difference = b - a;
    // Starting from the nearer neighbour keeps the rounding error small close to either one.
    return t >= 0.5 ? b - difference * (1.0 - t) : a + difference * t;
}

std::vector<double> percentiles(std::span<const double> values, std::span<const double> qs) {
    std::vector<double> result(qs.size(), NaN);
    // NaN has no place in the order std::sort requires, so a single one makes all the results NaN.
    if (std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) {
        return result;
    }
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < qs.size(); ++i) result[i] = percentileOfSorted(sorted, qs[i]);
    return result;
}

}  // namespace korvelan
