#pragma once
// The body formulas in double precision, as the fitting works with them: one body's anomaly
// at a real distance d from its origin (a profile point's own x less the origin), its
// derivatives by the body's parameters, and the columns in which its moment enters
// linearly. The misfit, the least-squares problem of a refinement, the search's linearised
// model and the posterior all form a body's value here; the run's own forms, which draw the
// curve in the stored single-precision values, are those of forward_models.h.
//
// With theta = angle 3.14 / 180, and k = 25, e = 1.5 for a sphere, k = 1, e = 1 for a
// cylinder:
//
//     sphere, cylinder   k M (d cos(theta) - h sin(theta)) / q^e       q = d^2 + h^2
//     sheet              M ln(q / ((d - a)^2 + H^2))                   a = (H - h) / tan(theta)
//
// A sphere's q^1.5 is formed as q sqrt(q). Each function forms its value in one fixed order
// of operations, so that its callers' numbers (a seeded search's among them) stay the same
// to the last bit. A sphere's or cylinder's value has two such orders: from its factor k M
// (dipoleValue: the misfit, the refinement) and from its two linear coefficients k M cos and
// k M sin (dipoleValueOfCoefficients: the posterior, whose loop then forms no product with M);
// they agree to rounding.
//
// Everything here is inline and allocates nothing, so that a caller's loop over the points
// stays one tight loop the compiler may vectorise.

#include <array>
#include <cmath>
#include <cstddef>

#include "bodies/forward_models.h"

namespace korvelan {

// The program's degrees to radians, with 3.14 for pi.
inline constexpr double RadiansPerDegree = ModelPi / 180.0;

// A body's parameters in the order of its derivatives: x0, M, h, H (a sheet's lower edge),
// the angle.
inline constexpr std::size_t BodyParameterCount = 5;
using BodyGradient = std::array<double, BodyParameterCount>;

// What a body's formula forms once, not at every point: its angle's sine, cosine and
// tangent.
struct BodyAngle {
    BodyAngle() = default;
    explicit BodyAngle(double degrees);
    double sine = 0.0, cosine = 0.0, tangent = 0.0;
};

// k: the factor in front of a sphere's (25) or a cylinder's (1) moment.
inline double dipoleScale(BodyModel model) {
    return model == BodyModel::Sphere ? SphereScale : 1.0;
}

// q^e: a sphere's q sqrt(q), a cylinder's q.
inline double dipoleDenominator(BodyModel model, double q) {
    return model == BodyModel::Sphere ? q * std::sqrt(q) : q;
}

// A sphere's or cylinder's value at d from its factor k M: k M (d cos - h sin) / q^e.
inline double dipoleValue(BodyModel model, double factor, double cosine, double sine, double h,
                          double d) {
    const double q = d * d + h * h;
    return factor * (d * cosine - h * sine) / dipoleDenominator(model, q);
}

// The same value from its linear coefficients along = k M cos(theta) and across =
// k M sin(theta): (along d - across h) / q^e.
inline double dipoleValueOfCoefficients(BodyModel model, double along, double across, double h,
                                        double d) {
    const double q = d * d + h * h;
    return (along * d - across * h) / dipoleDenominator(model, q);
}

// A sphere's or cylinder's linear columns at d, whose coefficients are M cos(theta) and
// M sin(theta): k d / q^e and -k h / q^e.
struct DipoleColumns {
    double cosine = 0.0, sine = 0.0;
};
inline DipoleColumns dipoleColumns(BodyModel model, double h, double d) {
    const double q = d * d + h * h;
    const double f = dipoleScale(model) / dipoleDenominator(model, q);
    return {f * d, -f * h};
}

// a: how far a sheet's lower edge at depth `lower` lies beside its top edge at depth h.
inline double sheetEdgeOffset(double h, double lower, double tangent) {
    return (lower - h) / tangent;
}

// A sheet's linear column, its value for M = 1: ln(q / ((d - a)^2 + H^2)).
inline double sheetColumn(double h, double lower, double offset, double d) {
    const double t = d - offset;
    return std::log((d * d + h * h) / (t * t + lower * lower));
}

// A sphere's or cylinder's value at d from its moment m, and its derivatives by x0, M, h, H
// (0) and the angle in degrees.
inline double dipoleValueAndGradient(BodyModel model, double m, double h, const BodyAngle& angle,
                                     double d, BodyGradient& g) {
    const double k = dipoleScale(model);
    const double e = model == BodyModel::Sphere ? 1.5 : 1.0;
    const double s = angle.sine, c = angle.cosine;
    const double q = d * d + h * h;
    const double power = dipoleDenominator(model, q);
    const double shape = d * c - h * s;
    // d/dx0 is -d/dd.
    g[0] = -(k * m * (c - 2.0 * e * d * shape / q) / power);
    g[1] = k * shape / power;
    g[2] = k * m * (-s - 2.0 * e * h * shape / q) / power;
    g[3] = 0.0;
    g[4] = k * m * (-d * s - h * c) / power * RadiansPerDegree;
    return k * m * shape / power;
}

// A sheet's value at d, and its derivatives by x0, M, h, H and the angle in degrees.
inline double sheetValueAndGradient(double m, double h, double lower, const BodyAngle& angle,
                                    double d, BodyGradient& g) {
    const double tangent = angle.tangent, s = angle.sine;
    const double a = sheetEdgeOffset(h, lower, tangent);
    const double t = d - a;
    const double n = d * d + h * h;
    const double w = t * t + lower * lower;
    const double logarithm = std::log(n / w);
    g[0] = -m * (2.0 * d / n - 2.0 * t / w);
    g[1] = logarithm;
    g[2] = m * (2.0 * h / n - 2.0 * t / (w * tangent));
    g[3] = m * (2.0 * t / tangent - 2.0 * lower) / w;
    // da/dtheta = -(H - h) / sin^2(theta), and t moves the other way.
    g[4] = -m * 2.0 * t * (lower - h) / (s * s * w) * RadiansPerDegree;
    return m * logarithm;
}

// The general body of shape factor q, from its linear coefficients along = K cos(theta) and
// across = K sin(theta): (along d - across h) / (d^2 + h^2)^q, and, when `gradient` is
// given, its derivatives by x0, along, across, h and q (in that order). q = 1.5 with K = 25 M
// is a sphere, q = 1 with K = M a cylinder; the power is formed as exp(-q ln(d^2 + h^2)).
inline constexpr std::size_t GeneralBodyParameterCount = 5;
using GeneralBodyGradient = std::array<double, GeneralBodyParameterCount>;
inline double generalBodyValue(double along, double across, double h, double q, double d,
                               GeneralBodyGradient* gradient = nullptr) {
    const double r2 = d * d + h * h;
    const double logR2 = std::log(r2);
    const double power = std::exp(-q * logR2);
    const double shape = along * d - across * h;
    if (gradient) {
        GeneralBodyGradient& g = *gradient;
        // d/dx0 is -d/dd.
        g[0] = -(power * (along - 2.0 * q * d * shape / r2));
        g[1] = d * power;
        g[2] = -h * power;
        g[3] = power * (-across - 2.0 * q * h * shape / r2);
        g[4] = -shape * power * logR2;
    }
    return shape * power;
}

// A body's value at d from its moment, depth h, lower-edge depth H (a sheet's; ignored
// otherwise) and angle, and, when `gradient` is given, its derivatives by x0, M, h, H and the
// angle in degrees.
inline double bodyValue(BodyModel model, double moment, double depth, double lowerDepth,
                        const BodyAngle& angle, double d, BodyGradient* gradient = nullptr) {
    switch (model) {
        case BodyModel::Sphere:
        case BodyModel::Cylinder:
            if (gradient) return dipoleValueAndGradient(model, moment, depth, angle, d, *gradient);
            return dipoleValue(model, dipoleScale(model) * moment, angle.cosine, angle.sine, depth,
                               d);
        case BodyModel::Sheet:
            if (gradient) {
                return sheetValueAndGradient(moment, depth, lowerDepth, angle, d, *gradient);
            }
            return moment * sheetColumn(depth, lowerDepth,
                                        sheetEdgeOffset(depth, lowerDepth, angle.tangent), d);
    }
    return 0.0;
}

}  // namespace korvelan
