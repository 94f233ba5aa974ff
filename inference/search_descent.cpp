#include "inference/search_descent.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace korvelan {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The forward difference of each value: this share of its bound's range.
constexpr double DifferenceShare = 1.0e-6;
// The damping at the first step, relative to the largest diagonal of the normal matrix, and
// how it shrinks after a step taken and grows after one refused (Nielsen's factors, rounded).
constexpr double FirstDamping = 1.0e-3;
constexpr double Shrink = 1.0 / 3.0;
constexpr double Grow = 4.0;
// A step is tried with at most this many dampings before the descent ends.
constexpr int MostTrials = 12;
// A step that lowers the energy by less than this share of it ends the descent.
constexpr double LeastGain = 1.0e-10;

// The residuals at z moved into the box, and their sum of squares; infinite where the linear
// values are not determined.
double residualsAt(LinearizedModel& model, const std::vector<SearchBound>& box,
                   std::vector<double>& z, VectorXd& r) {
    for (std::size_t j = 0; j < z.size(); ++j) z[j] = std::clamp(z[j], box[j].lower, box[j].upper);
    if (!model.residuals(z, {r.data(), static_cast<std::size_t>(r.size())})) return Infinity;
    const double sum = r.squaredNorm();
    return std::isfinite(sum) ? sum : Infinity;
}

}  // namespace

SearchPoint descend(LinearizedModel& model, const std::vector<SearchBound>& box,
                    std::span<const double> start, int steps) {
    const std::size_t d = start.size();
    const auto n = static_cast<Eigen::Index>(model.points());
    std::vector<double> z(start.begin(), start.end()), trial(d);
    VectorXd r(n), rt(n);
    double energy = residualsAt(model, box, z, r);
    if (!(energy < Infinity) || d != box.size() || n == 0) return {z, energy};

    MatrixXd j(n, static_cast<Eigen::Index>(d));
    double damping = -1.0;
    for (int step = 0; step < steps; ++step) {
        // The Jacobian by forward differences, each toward the inside of the box.
        bool finite = true;
        for (std::size_t k = 0; k < d && finite; ++k) {
            const double width = box[k].upper - box[k].lower;
            double h = DifferenceShare * (width > 0.0 ? width : 1.0);
            if (z[k] + h > box[k].upper) h = -h;
            trial = z;
            trial[k] += h;
            const double e = residualsAt(model, box, trial, rt);
            finite = e < Infinity;
            const double moved = trial[k] - z[k];
            if (moved == 0.0) {
                j.col(static_cast<Eigen::Index>(k)).setZero();
                continue;
            }
            j.col(static_cast<Eigen::Index>(k)) = (rt - r) / moved;
        }
        if (!finite) break;
        const MatrixXd a = j.transpose() * j;
        const VectorXd g = j.transpose() * r;
        if (damping < 0.0) damping = FirstDamping * std::max(a.diagonal().maxCoeff(), 1e-300);
        bool taken = false;
        double gain = 0.0;
        for (int t = 0; t < MostTrials && !taken; ++t) {
            MatrixXd damped = a;
            for (Eigen::Index k = 0; k < damped.rows(); ++k) {
                damped(k, k) += damping * std::max(a(k, k), 1e-12 * a.diagonal().maxCoeff());
            }
            const VectorXd delta = damped.ldlt().solve(-g);
            if (!delta.allFinite()) {
                damping *= Grow;
                continue;
            }
            for (std::size_t k = 0; k < d; ++k) {
                trial[k] = z[k] + delta[static_cast<Eigen::Index>(k)];
            }
            const double e = residualsAt(model, box, trial, rt);
            if (e < energy) {
                gain = (energy - e) / energy;
                z = trial;
                r = rt;
                energy = e;
                damping *= Shrink;
                taken = true;
            } else {
                damping *= Grow;
            }
        }
        if (!taken || gain < LeastGain) break;
    }
    return {z, energy};
}

}  // namespace korvelan
