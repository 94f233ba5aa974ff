#include "inference/chain_statistics.h"

#include <unsupported/Eigen/FFT>

#include <algorithm>
#include <cmath>
#include <complex>

namespace korvelan {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The transform's length for a series of n values: at least 2 n, so that no lag wraps round,
// a multiple of 4 (which the real transform halves) with no prime factor above 5, which the
// transform takes quickly: at most some 30 % above 2 n, where the next power of two can be
// twice as far.
std::size_t transformSize(std::size_t n) {
    const std::size_t least = std::max<std::size_t>(2 * n, 4);
    std::size_t best = 4;
    while (best < least) best <<= 1;
    for (std::size_t fives = 4; fives < best; fives *= 5) {
        for (std::size_t threes = fives; threes < best; threes *= 3) {
            std::size_t m = threes;
            while (m < least) m <<= 1;
            best = std::min(best, m);
        }
    }
    return best;
}

// Sokal's window on the walkers' mean autocorrelation function f (f[0] = 1).
AutocorrelationTime windowed(const std::vector<double>& f, double c, double tolerance) {
    AutocorrelationTime t;
    double sum = 0.0;
    for (std::size_t m = 0; m < f.size(); ++m) {
        sum += f[m];
        t.tau = 2.0 * sum - 1.0;
        t.window = m;
        if (!(static_cast<double>(m) < c * t.tau)) {
            t.windowFound = true;
            break;
        }
    }
    t.reliable = t.windowFound && tolerance * t.tau <= static_cast<double>(f.size());
    return t;
}

}  // namespace

std::vector<AutocorrelationTime> integratedAutocorrelationTimes(std::span<const double> chain,
                                                                std::size_t walkers,
                                                                std::size_t dimensions, double c,
                                                                double tolerance) {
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
    // transform of x zero-padded to `size` (at least 2 n, so that no lag wraps round).
    // Normalising each walker's to 1 at lag 0 is dividing its |X|^2 by sum x^2 * size
    // (Parseval), and the transform is linear, so the walkers' mean takes one inverse
    // transform per parameter. Each walker's series of every parameter are taken from the
    // chain in one pass, as they lie side by side in it.
    const std::size_t size = transformSize(steps);
    Eigen::FFT<double> fft;
    fft.SetFlag(Eigen::FFT<double>::HalfSpectrum);
    fft.SetFlag(Eigen::FFT<double>::Unscaled);
    std::vector<double> series(dimensions * size), lags(size), f(steps);
    std::vector<double> means(dimensions);
    std::vector<std::complex<double>> spectrum(size / 2 + 1);
    std::vector<std::complex<double>> power(dimensions * (size / 2 + 1));
    std::vector<std::size_t> constant(dimensions, 0);
    std::vector<bool> finite(dimensions, true);
    for (std::size_t w = 0; w < walkers; ++w) {
        std::fill(means.begin(), means.end(), 0.0);
        for (std::size_t s = 0; s < steps; ++s) {
            const double* at = &chain[s * stride + w * dimensions];
            for (std::size_t d = 0; d < dimensions; ++d) {
                series[d * size + s] = at[d];
                means[d] += at[d];
            }
        }
        for (std::size_t d = 0; d < dimensions; ++d) {
            if (!finite[d]) continue;
            double* x = &series[d * size];
            const double mean = means[d] / static_cast<double>(steps);
            double squares = 0.0;
            for (std::size_t s = 0; s < steps; ++s) {
                x[s] -= mean;
                squares += x[s] * x[s];
            }
            if (!std::isfinite(squares)) {
                finite[d] = false;
                continue;
            }
            if (squares == 0.0) {
                ++constant[d];
                continue;
            }
            std::fill(x + steps, x + size, 0.0);
            fft.fwd(spectrum.data(), x, static_cast<Eigen::Index>(size));
            const double scale = 1.0 / (squares * static_cast<double>(size));
            std::complex<double>* sum = &power[d * (size / 2 + 1)];
            for (std::size_t k = 0; k < spectrum.size(); ++k) {
                sum[k] += std::norm(spectrum[k]) * scale;
            }
        }
    }
    for (std::size_t d = 0; d < dimensions; ++d) {
        if (!finite[d]) continue;
        std::fill(f.begin(), f.end(), static_cast<double>(constant[d]));
        if (constant[d] < walkers) {
            fft.inv(lags.data(), &power[d * (size / 2 + 1)], static_cast<Eigen::Index>(size));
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

namespace {

// Where percentile q lies among n sorted values: the order statistics lo and hi (lo + 1, or
// lo at the end) and the weight t of hi, as numpy's linear method places it.
struct PercentilePlace {
    std::size_t lo = 0, hi = 0;
    double t = 0.0;
};

PercentilePlace placeOf(std::size_t n, double q) {
    const std::size_t last = n - 1;
    const double index = static_cast<double>(last) * (q / 100.0);
    const double below = std::floor(index);
    PercentilePlace p;
    p.lo = std::min(static_cast<std::size_t>(below), last);
    p.hi = std::min(p.lo + 1, last);
    p.t = index - below;
    return p;
}

// The straight line from a to b at t, formed from the nearer end (so that t = 1 gives b).
double between(double a, double b, double t) {
    const double difference = b - a;
    return t >= 0.5 ? b - difference * (1.0 - t) : a + difference * t;
}

bool validPercentile(double q) {
    return q >= 0.0 && q <= 100.0;
}

}  // namespace

double percentileOfSorted(std::span<const double> sorted, double q) {
    if (sorted.empty() || !validPercentile(q)) return NaN;
    const PercentilePlace p = placeOf(sorted.size(), q);
    return between(sorted[p.lo], sorted[p.hi], p.t);
}

std::vector<double> percentiles(std::span<const double> values, std::span<const double> qs) {
    std::vector<double> result(qs.size(), NaN);
    if (values.empty() ||
        std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) {
        return result;
    }
    // Only the order statistics asked for are put in place, in ascending order, each by a
    // selection within what lies above the last one placed: a few passes over the values
    // rather than a sort.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < qs.size(); ++i) {
        if (validPercentile(qs[i])) order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [qs](std::size_t a, std::size_t b) { return qs[a] < qs[b]; });
    std::vector<double> work(values.begin(), values.end());
    std::size_t placed = 0;  // every position below it that was asked for holds its statistic
    const auto place = [&work, &placed](std::size_t k) {
        if (k < placed) return;
        const auto at = work.begin() + static_cast<std::ptrdiff_t>(k);
        if (k == placed) {
            std::iter_swap(at, std::min_element(at, work.end()));
        } else {
            std::nth_element(work.begin() + static_cast<std::ptrdiff_t>(placed), at, work.end());
        }
        placed = k + 1;
    };
    for (const std::size_t i : order) {
        const PercentilePlace p = placeOf(work.size(), qs[i]);
        place(p.lo);
        place(p.hi);
        result[i] = between(work[p.lo], work[p.hi], p.t);
    }
    return result;
}

}  // namespace korvelan
