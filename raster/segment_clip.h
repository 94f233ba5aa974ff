#pragma once
// The part of a straight segment inside an axis-aligned rectangle, in real coordinates: what
// the screen's section and the report figure keep of a line that may run far beyond them.
//
//     if (const auto part = clippedSegment(a, b, {0, 0}, {width, height})) draw(*part);

#include <algorithm>
#include <optional>
#include <utility>

namespace korvelan {

struct RealPoint {
    double x = 0.0, y = 0.0;
};

// The part of the segment a-b inside the rectangle from `low` to `high` (Liang and Barsky),
// or nothing when none of it is.
inline std::optional<std::pair<RealPoint, RealPoint>> clippedSegment(RealPoint a, RealPoint b,
                                                                     RealPoint low,
                                                                     RealPoint high) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - low.x, high.x - a.x, a.y - low.y, high.y - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return std::nullopt;
    }
    return std::pair{RealPoint{a.x + t0 * dx, a.y + t0 * dy},
                     RealPoint{a.x + t1 * dx, a.y + t1 * dy}};
}

}  // namespace korvelan
