#pragma once
// The loaded field profile: positions in metres and potentials in millivolts, in file order.

#include <array>
#include <cstdint>

namespace korvelan {

// The points a profile holds; a data or model file with more holds its first MaxPoints.
inline constexpr int MaxPoints = 100000;

// A straight survey line in map coordinates: the place of x = 0 and the direction in which
// x increases.
struct SurveyLine {
    double easting = 0.0;   // metres
    double northing = 0.0;  // metres
    double azimuth = 0.0;   // degrees clockwise from north, 0 <= azimuth < 360
};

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

    // Where x is measured from, when it is not the position as the data file wrote it. They
    // belong to the profile, set by File input and Model input, and stay through a run.
    // With an offset, x = position - xOffset (positions too large for the model file's
    // fields); with a survey line, x is the distance along it from its origin. Never both.
    bool hasXOffset = false;
    double xOffset = 0.0;
    bool hasSurveyLine = false;
    SurveyLine surveyLine;
};

}  // namespace korvelan
