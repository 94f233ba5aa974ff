#include "bodies/forward_models.h"

#include <cmath>

#include "bodies/single_precision.h"

namespace korvelan {

namespace {

// d * d as an exact integer product, converted to a real. Distances from the sampling stay
// within about 2.2e9 in magnitude, whose squares fit 64 bits; beyond 3e9 the product is
// formed in reals, which rounds the same exact square once, as the conversion would.
double squaredDistance(std::int64_t d) {
    constexpr std::int64_t exactLimit = 3'000'000'000;
    if (d >= -exactLimit && d <= exactLimit) return static_cast<double>(d * d);
    const double real = static_cast<double>(d);
    return real * real;
}

// theta = (alpha * 3.14) / 180: multiplied first, then divided.
float angleInRadians(float polAngle) {
    return roundToSingle((widen(polAngle) * ModelPi) / 180.0);
}

BodyFormula dipoleFormula(BodyModel model, float moment, float depth, float polAngle) {
    BodyFormula f;
    f.model = model;
    f.moment = moment;
    f.depth = depth;
    f.polAngle = polAngle;
    f.theta = angleInRadians(polAngle);
    f.sinTheta = roundToSingle(std::sin(widen(f.theta)));
    f.cosTheta = roundToSingle(std::cos(widen(f.theta)));
    return f;
}

}  // namespace

BodyFormula sphereFormula(float moment, float depth, float polAngle) {
    BodyFormula f = dipoleFormula(BodyModel::Sphere, moment, depth, polAngle);
    f.scaledMoment = roundToSingle(SphereScale * widen(moment));
    return f;
}

BodyFormula cylinderFormula(float moment, float depth, float polAngle) {
    return dipoleFormula(BodyModel::Cylinder, moment, depth, polAngle);
}

BodyFormula sheetFormula(float moment, float depth, float lowerDepth, float polAngle) {
    BodyFormula f;
    f.model = BodyModel::Sheet;
    f.moment = moment;
    f.depth = depth;
    f.lowerDepth = lowerDepth;
    f.polAngle = polAngle;
    f.theta = angleInRadians(polAngle);
    // With 3.14 for pi, tan(theta) is zero only at an angle of 0 (the offset is then
    // infinite, or NaN when H = h) and never infinite.
    f.edgeOffset = roundToSingle((widen(lowerDepth) - widen(depth)) / std::tan(widen(f.theta)));
    return f;
}

double sphereValue(const BodyFormula& f, std::int64_t d) {
    const double h = widen(f.depth);
    const double power = std::pow(squaredDistance(d) + h * h, 1.5);
    const double numerator = (static_cast<double>(d) * widen(f.cosTheta) - h * widen(f.sinTheta)) *
                             widen(f.scaledMoment);
    return numerator / power;
}

double cylinderValue(const BodyFormula& f, std::int64_t d) {
    const double h = widen(f.depth);
    const double numerator =
        (static_cast<double>(d) * widen(f.cosTheta) - h * widen(f.sinTheta)) * widen(f.moment);
    const double denominator = squaredDistance(d) + h * h;
    return numerator / denominator;
}

double sheetValue(const BodyFormula& f, std::int64_t d) {
    const double h = widen(f.depth);
    const double lower = widen(f.lowerDepth);
    const double t = static_cast<double>(d) - widen(f.edgeOffset);
    const double numerator = squaredDistance(d) + h * h;
    const double denominator = t * t + lower * lower;
    return std::log(numerator / denominator) * widen(f.moment);
}

double BodyFormula::valueAt(double d) const {
    // d * d of a whole number below 2^26 in magnitude is exact in a double, as the integer
    // product converted is; beyond, both round the same exact square once.
    const double squared = d * d;
    switch (model) {
        case BodyModel::Sphere: {
            const double h = widen(depth);
            const double power = std::pow(squared + h * h, 1.5);
            return (d * widen(cosTheta) - h * widen(sinTheta)) * widen(scaledMoment) / power;
        }
        case BodyModel::Cylinder: {
            const double h = widen(depth);
            return (d * widen(cosTheta) - h * widen(sinTheta)) * widen(moment) / (squared + h * h);
        }
        case BodyModel::Sheet: {
            const double h = widen(depth);
            const double lower = widen(lowerDepth);
            const double t = d - widen(edgeOffset);
            return std::log((squared + h * h) / (t * t + lower * lower)) * widen(moment);
        }
    }
    return 0.0;
}

double BodyFormula::value(std::int64_t d) const {
    switch (model) {
        case BodyModel::Sphere:
            return sphereValue(*this, d);
        case BodyModel::Cylinder:
            return cylinderValue(*this, d);
        case BodyModel::Sheet:
            return sheetValue(*this, d);
    }
    return 0.0;
}

std::string_view bodyName(BodyModel model) {
    switch (model) {
        case BodyModel::Sphere:
            return "SPHERE";
        case BodyModel::Cylinder:
            return "CYLINDER";
        case BodyModel::Sheet:
            return "SHEET";
    }
    return "";
}

}  // namespace korvelan
