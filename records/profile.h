#pragma once
// The loaded field profile: positions in metres and potentials in millivolts, in file order.

#include <array>
#include <cstdint>

namespace korvelan {

inline constexpr int MaxPoints = 1500;

struct ProfileData {
    // Points 1..pointCount live at indices 0..pointCount - 1; entries beyond are 0 after a
    // File input.
    std::array<float, MaxPoints> x{};
    std::array<float, MaxPoints> v{};

    // Extremes, filled by the plot each time it draws.
    float xMax = 0.0f;
    float xMin = 0.0f;
    float vMax = 0.0f;
    float vMin = 0.0f;
    std::int32_t pointCount = 0;

    // The span: x of the first and of the last point in file order, filled by the plot.
    float startX = 0.0f;
    float endX = 0.0f;
};

}  // namespace korvelan
