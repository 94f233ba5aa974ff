/*
 * Precomputes an angle's sine, cosine and tangent from degrees.
 */
#include "bodies/body_terms.h"

#include <cmath>

namespace korvelan {

BodyAngle::BodyAngle(double degrees) {
    const double theta = degrees * RadiansPerDegree;
    sine = std::sin(theta);
    cosine = std::cos(theta);
    // Zero at 0 degrees, and sheetEdgeOffset divides by it; finite at 90, about 1256.
    tangent = std::tan(theta);
}

}  // namespace korvelan
