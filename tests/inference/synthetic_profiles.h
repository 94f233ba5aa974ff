#pragma once
// Synthetic profiles made from known bodies, with Gaussian noise and a straight regional,
// for the search and posterior tests and benchmarks.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "inference/seeded_random.h"
#include "records/heap_record.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "tests/fitting/sample_models.h"

namespace korvelan::testing {

struct SyntheticProfile {
    std::vector<TrueBody> bodies;
    double from = 0.0, step = 2.0;
    int points = 101;
    double noise = 0.0;  // the standard deviation, mV
    // A regional V = level + gradient (x - centre) added to the bodies.
    double level = 0.0, gradient = 0.0, centre = 0.0;
    std::uint64_t seed = 1;
};

// The profile's points: the bodies at each point's own x, the regional and the noise.
inline HeapRecord<ProfileData> makeProfile(const SyntheticProfile& s) {
    HeapRecord<ProfileData> profile;
    ProfileData& p = *profile;
    SeededRandom random(s.seed);
    p.pointCount = s.points;
    for (int i = 0; i < s.points; ++i) {
        const double x = s.from + s.step * i;
        double v = s.level + s.gradient * (x - s.centre) + s.noise * random.normal();
        for (const TrueBody& b : s.bodies)
            v += formulaOf(b).valueAt(x - static_cast<double>(b.originX));
        p.x[static_cast<std::size_t>(i)] = static_cast<float>(x);
        p.v[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    p.startX = p.x[0];
    p.endX = p.x[static_cast<std::size_t>(s.points - 1)];
    return profile;
}

// The true bodies as rows of a table.
inline ModelTable trueTable(const std::vector<TrueBody>& bodies) {
    ModelTable t;
    for (const TrueBody& b : bodies) {
        const bool sheet = b.model == BodyModel::Sheet;
        recordBody(t, b.originX, bodyName(b.model), b.moment, b.depth, b.polAngle,
                   sheet ? std::optional<float>(b.lowerDepth) : std::nullopt);
    }
    return t;
}

// The truth written as the body found is, when that is the same body another way: a sheet's
// angle a whole period of its tangent on (180 pi / 3.14 degrees, the same sheet), a sphere's
// or cylinder's -M with its angle half a turn on (nearly the same body).
inline TrueBody asFound(const TrueBody& truth, double foundAngle) {
    constexpr double HalfTurn = 180.0 * std::numbers::pi / ModelPi;
    TrueBody b = truth;
    const double angle = static_cast<double>(truth.polAngle);
    const double turns = std::round((foundAngle - angle) / HalfTurn);
    if (truth.model != BodyModel::Sheet && std::fmod(std::fabs(turns), 2.0) == 1.0) {
        b.moment = -b.moment;
    }
    b.polAngle = static_cast<float>(angle + turns * HalfTurn);
    return b;
}

}  // namespace korvelan::testing
