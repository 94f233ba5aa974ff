#pragma once
// The three body models with which the user fits a profile: a polarised sphere, a
// horizontal cylinder across the profile and an inclined sheet. Each gives the anomaly of
// one body, in millivolts, at a whole-metre horizontal distance d from the body's origin
// (positive to the right).

#include <cstdint>
#include <string_view>

namespace korvelan {

enum class BodyModel { Sphere, Cylinder, Sheet };

// The program's value of pi, used in the angle conversion of all three models.
inline constexpr double ModelPi = 3.14;
// The factor in front of M in the sphere formula.
inline constexpr double SphereScale = 25.0;

// One body's parameters as typed, and the values derived from them once per body. Every
// stored value is single precision; the evaluation works in double precision.
struct BodyFormula {
    BodyModel model = BodyModel::Sphere;
    float moment = 0.0f;      // M, mV
    float depth = 0.0f;       // h, metres: the centre, the axis or the sheet's top edge
    float lowerDepth = 0.0f;  // H, metres: the sheet's bottom edge (sheet only)
    float polAngle = 0.0f;    // alpha, degrees

    float theta = 0.0f;         // (alpha * 3.14) / 180
    float sinTheta = 0.0f;      // sphere and cylinder
    float cosTheta = 0.0f;      // sphere and cylinder
    float scaledMoment = 0.0f;  // 25 * M (sphere only)
    float edgeOffset = 0.0f;    // (H - h) / tan(theta) (sheet only): bottom edge's x offset

    // The anomaly at distance d. It may be infinite or NaN at the formulas' singular
    // points (h = 0 at d = 0, a sheet angle of 0, a zero logarithm argument); the caller
    // decides what to do with such a value.
    double value(std::int64_t d) const;
    // The anomaly at a real distance d (a profile point's own x less the origin), from the
    // same single-precision derived values; for a whole number d it is value(d) exactly.
    double valueAt(double d) const;
};

BodyFormula sphereFormula(float moment, float depth, float polAngle);
BodyFormula cylinderFormula(float moment, float depth, float polAngle);
BodyFormula sheetFormula(float moment, float depth, float lowerDepth, float polAngle);

// M' (d c - h s) / (d^2 + h^2)^1.5
double sphereValue(const BodyFormula& f, std::int64_t d);
// M (d c - h s) / (d^2 + h^2)
double cylinderValue(const BodyFormula& f, std::int64_t d);
// M ln[(d^2 + h^2) / ((d - a)^2 + H^2)]
double sheetValue(const BodyFormula& f, std::int64_t d);

// "SPHERE", "CYLINDER" or "SHEET": the name a body of the model has in the table.
std::string_view bodyName(BodyModel model);

}  // namespace korvelan
