/*
 * Turns a Jacobian into standard errors and correlations by inverting its normal matrix. Columns
 * without a usable length are set aside, the rest are scaled to unit length, and the inverse comes
 * from a Cholesky factor or, when that is too near singular, from the eigenvectors. The inverse is
 * then scaled back into a covariance, from which the standard errors are written first, because
 * the correlations are divided by them.
 */
#include "fitting/uncertainties.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvelan {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// r.freeIndex must hold an entry for each column. Standard errors are set here but not cleared, so
// one already present stays where a parameter turns out undetermined.
void fillUncertainties(RefineResult& r, std::span<const double> jacobian, std::size_t points,
                       double sigmaSquared) {
    const auto n = static_cast<Eigen::Index>(points);
    // No points means no columns, which avoids dividing by zero and leaves the correlations empty.
    const Eigen::Index columns = n > 0 ? static_cast<Eigen::Index>(jacobian.size()) / n : 0;
    const Eigen::Map<const MatrixXd> j(jacobian.data(), n, columns);
    const Eigen::Index p = j.cols();
    const MatrixXd normal = j.transpose() * j;
    VectorXd scale(p);
    for (Eigen::Index k = 0; k < p; ++k) scale[k] = std::sqrt(normal(k, k));
    std::vector<bool> determined(static_cast<std::size_t>(p), true);
    std::vector<Eigen::Index> used;
    for (Eigen::Index k = 0; k < p; ++k) {
        // A column of zeros belongs to a parameter that does not move the model; dividing by its
        // length would spoil the whole matrix.
        if (scale[k] > 0.0 && std::isfinite(scale[k])) {
            used.push_back(k);
        } else {
            determined[static_cast<std::size_t>(k)] = false;
        }
    }
    const auto q = static_cast<Eigen::Index>(used.size());
    MatrixXd scaled(q, q);
    for (Eigen::Index a = 0; a < q; ++a) {
        for (Eigen::Index b = 0; b < q; ++b) {
            // The diagonal becomes 1: with diagonal entries 4 and 9 and 3 beside them, the scaled
            // entry is 3 / (2 * 3) = 0.5.
            scaled(a, b) =
                normal(used[static_cast<std::size_t>(a)], used[static_cast<std::size_t>(b)]) /
                (scale[used[static_cast<std::size_t>(a)]] *
                 scale[used[static_cast<std::size_t>(b)]]);
        }
    }
    MatrixXd covariance = MatrixXd::Constant(p, p, Nan);
    const auto spread = [&](const MatrixXd& inverse) {
        for (Eigen::Index a = 0; a < q; ++a) {
            for (Eigen::Index b = 0; b < q; ++b) {
                const Eigen::Index ka = used[static_cast<std::size_t>(a)];
                const Eigen::Index kb = used[static_cast<std::size_t>(b)];
                // Dividing by both lengths again undoes the scaling, since the inverse scales the
                // opposite way to the matrix.
                covariance(ka, kb) = sigmaSquared * inverse(a, b) / (scale[ka] * scale[kb]);
            }
        }
    };
    // Well determined (the usual case): the Cholesky factor gives the inverse; otherwise the
    // eigenvectors tell which parameters take part in what is not determined.
    const Eigen::LLT<MatrixXd> cholesky(scaled);
    const bool regular = q > 0 && cholesky.info() == Eigen::Success && cholesky.rcond() > 1.0e-12;
    if (regular) {
        spread(cholesky.solve(MatrixXd::Identity(q, q)));
    } else if (q > 0) {
        const Eigen::SelfAdjointEigenSolver<MatrixXd> eigen(scaled);
        const VectorXd& lambda = eigen.eigenvalues();
        const MatrixXd& vectors = eigen.eigenvectors();
        const double largest = lambda.cwiseAbs().maxCoeff();
        const double tolerance = largest * 1.0e-12;
        // The pseudo-inverse over the directions J^T J determines; whoever takes part in one
        // it does not is left undetermined.
        VectorXd reciprocal = VectorXd::Zero(q);
        for (Eigen::Index e = 0; e < q; ++e) {
            if (lambda[e] > tolerance) {
                reciprocal[e] = 1.0 / lambda[e];
                continue;
            }
            for (Eigen::Index a = 0; a < q; ++a) {
                // Eigenvectors have unit length, so this share is free of units. Two identical
                // columns give 0.707 and -0.707 in the direction of eigenvalue 0, and both
                // parameters are marked.
                if (std::fabs(vectors(a, e)) > 1.0e-6) {
                    determined[static_cast<std::size_t>(used[static_cast<std::size_t>(a)])] = false;
                }
            }
        }
        spread(vectors * reciprocal.asDiagonal() * vectors.transpose());
    }
    const auto size = static_cast<std::size_t>(p);
    r.correlations.assign(size * size, Nan);
    for (std::size_t a = 0; a < size; ++a) {
        // The pseudo-inverse gives a finite variance even here, but it leaves out the undetermined
        // direction and would look too small.
        if (!determined[a]) continue;
        const auto ea = static_cast<Eigen::Index>(a);
        const double variance = covariance(ea, ea);
        if (!(variance >= 0.0) || !std::isfinite(variance)) continue;
        r.parameters[r.freeIndex[a]].standardError = std::sqrt(variance);
    }
    for (std::size_t a = 0; a < size; ++a) {
        for (std::size_t b = 0; b < size; ++b) {
            const auto& sa = r.parameters[r.freeIndex[a]].standardError;
            const auto& sb = r.parameters[r.freeIndex[b]].standardError;
            // Such pairs keep their NaN; a zero error, as from sigmaSquared = 0, would divide by
            // zero.
            if (!sa || !sb || *sa == 0.0 || *sb == 0.0) continue;
            const double c =
                covariance(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) /
                (*sa * *sb);
            // Rounding can carry the quotient slightly past 1.
            r.correlations[a * size + b] = std::clamp(c, -1.0, 1.0);
        }
    }
}

}  // namespace korvelan
