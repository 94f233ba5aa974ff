#pragma once
// The adaptor through which the fitting hands its least-squares problems to Eigen's
// Levenberg-Marquardt solver (header-only): a functor over functions of the residuals and of
// the Jacobian, and the vectors' values as spans. For the fitting's own sources: it brings
// Eigen, which only fitting/ and inference/ may use.

#include <Eigen/Dense>
#include <cmath>
#include <cstddef>
#include <span>
#include <unsupported/Eigen/LevenbergMarquardt>
#include <utility>

namespace korvelan {

// What the solver sees of a residual that is not finite (a trial step into a singular
// point): large enough that the step is refused, small enough that its norm stays finite.
inline constexpr double RefusedResidual = 1.0e30;

// A Levenberg-Marquardt functor over residual and Jacobian functions.
template <class Residuals, class Jacobian>
struct LmFunctor : Eigen::DenseFunctor<double> {
    LmFunctor(std::size_t inputs, std::size_t values, Residuals r, Jacobian j)
        : Eigen::DenseFunctor<double>(static_cast<int>(inputs), static_cast<int>(values)),
          residuals(std::move(r)),
          jacobian(std::move(j)) {}

    int operator()(const Eigen::VectorXd& u, Eigen::VectorXd& f) {
        residuals(u, f);
        for (Eigen::Index i = 0; i < f.size(); ++i) {
            if (!std::isfinite(f[i])) f[i] = RefusedResidual;
        }
        return 0;
    }
    // A Jacobian that is not finite stops the solver where it stands.
    int df(const Eigen::VectorXd& u, Eigen::MatrixXd& j) {
        jacobian(u, j);
        return j.allFinite() ? 0 : -1;
    }

    Residuals residuals;
    Jacobian jacobian;
};

template <class Residuals, class Jacobian>
LmFunctor<Residuals, Jacobian> makeFunctor(std::size_t inputs, std::size_t values, Residuals r,
                                           Jacobian j) {
    return LmFunctor<Residuals, Jacobian>(inputs, values, std::move(r), std::move(j));
}

inline std::span<const double> spanOf(const Eigen::VectorXd& v) {
    return {v.data(), static_cast<std::size_t>(v.size())};
}
inline std::span<double> spanOf(Eigen::VectorXd& v) {
    return {v.data(), static_cast<std::size_t>(v.size())};
}
inline std::span<double> spanOf(Eigen::MatrixXd& m) {
    return {m.data(), static_cast<std::size_t>(m.size())};
}

}  // namespace korvelan
