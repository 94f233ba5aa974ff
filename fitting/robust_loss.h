#pragma once
// The robust misfit: Huber's loss of the residuals scaled by a robust scale, so that a few
// points far off the model (a faulty electrode, a fence, a pipe) pull on it no more than in
// proportion to their distance, while the others count as in least squares.
//
// The loss of a residual r at scale s is rho(r / s) s^2, with
//     rho(u) = u^2 / 2                      for |u| <= c
//     rho(u) = c |u| - c^2 / 2              beyond,      c = 1.345
// (the threshold at which the estimate keeps 95 % of least squares' efficiency for normal
// errors), and s = 1.4826 median |r - median r| over the points that count (the median
// absolute deviation, scaled to be the standard deviation of normal errors).
//
// The refinement minimises the loss with its own solver: the residuals it is given are the
// root residuals sign(r) s sqrt(2 rho(r / s)), whose squares sum to twice the loss, and the
// Jacobian's rows are scaled by their slope; where |r| <= c s both are the residual itself.

#include <cstddef>
#include <span>

namespace korvelan {

inline constexpr double HuberThreshold = 1.345;
// The median absolute deviation of normal errors is 1 / 1.4826 of their standard deviation.
inline constexpr double MadToSigma = 1.4826;
// A point whose residual exceeds this many scales is a suspect.
inline constexpr double SuspectScales = 4.0;
// The scale is refitted until it changes by less than this share, or this many times.
inline constexpr double ScaleTolerance = 1.0e-6;
inline constexpr int MostScaleRefits = 20;

// Huber's rho of the scaled residual u, its first derivative psi and its second.
struct HuberLoss {
    static double rho(double u);
    static double psi(double u);
    static double psiSlope(double u);  // 1 within the threshold, 0 beyond
};

// s = 1.4826 median |r - median r|, but not below the spacing of single-precision reals at
// `magnitude` (the largest |V| of the points): residuals finer than the values are held say
// nothing. 0 only with no residual and no magnitude.
double robustScale(std::span<const double> residuals, double magnitude);

// Sum of rho(r / s) s^2.
double huberSum(std::span<const double> residuals, double scale);

// The root residual of r at scale s and, through `slope`, its derivative by r.
double huberRootResidual(double r, double scale, double& slope);

// The variance factor of the Huber sandwich at N residuals and P free parameters: the
// covariance is this times (J^T J)^-1, as sigma^2 is for least squares (Huber's correction
// K^2 sum psi^2 / (N - P) / (mean psi')^2 s^2, with K = 1 + P/N var(psi') / (mean psi')^2;
// sum r^2 / (N - P) when every residual lies within the threshold). Nothing (NaN) when no
// residual does.
double huberVarianceFactor(std::span<const double> residuals, double scale, std::size_t free);

}  // namespace korvelan
