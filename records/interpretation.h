#pragma once
// The records of an interpretation: the table of bodies, the total synthetic anomaly and
// the arrow with which the user marks a body's origin.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

#include "raster/fixed_text.h"
#include "raster/pixel.h"
#include "records/profile.h"

namespace korvelan {

inline constexpr int MaxBodies = 35;
// The samples a curve holds: the grid it is sampled on (records/curve_grid.h) is chosen so
// that a body on any profile needs no more.
inline constexpr int MaxSamples = 100000;
inline constexpr std::size_t ArrowImageCapacity = 240;

struct BodyRow {
    float originX = 0.0f;   // metres: the arrow position when the model key was pressed
    FixedText<8> bodyName;  // "SPHERE", "CYLINDER" or "SHEET"
    float moment = 0.0f;    // M as typed, mV
    float depth = 0.0f;     // h as typed, metres
    float polAngle = 0.0f;  // polarisation angle as typed, degrees
};

// One flag for each of the profile's points (point i + 1 at index i), a bit each, so that a
// table that keeps them stays small to copy.
using PointFlags = std::bitset<MaxPoints>;

// How many of points 1..n are flagged.
inline std::size_t countFlags(const PointFlags& flags, std::size_t n) {
    if (n >= flags.size()) return flags.count();
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += flags[i] ? 1 : 0;
    return count;
}

// The regional background under the bodies, a straight line V = level + gradient (x - centreX)
// added to the model while it is on.
struct RegionalBackground {
    bool on = false;
    float centreX = 0.0f;   // xc, metres: the middle of the profile's span when turned on
    float level = 0.0f;     // a, mV at xc
    float gradient = 0.0f;  // g, mV per metre
};

struct ModelTable {
    std::array<BodyRow, MaxBodies> rows{};  // row k (1-based) at index k - 1
    float nextRow = 1.0f;                   // 1-based number of the next free row

    // A sheet's lower-edge depth H (metres), kept beside its row since the row has no field
    // for it: known for a sheet typed in the run or read with its "#H" line, unknown for a
    // sheet read from a model file without one. Only sheet rows use them.
    std::array<float, MaxBodies> lowerDepth{};
    std::array<bool, MaxBodies> lowerDepthKnown{};
    // The rows whose values were set as found, by a refinement, a search or a model file's
    // "#V" line, rather than typed: Model saving gives such a row a "#V" line with its exact
    // values wherever a 9-column field would read back as another value. A row added by a
    // model key has none.
    std::array<bool, MaxBodies> valuesAsFound{};

    // The rest of the model beside the rows: the regional background, and the profile's
    // points left out of the misfit (masked[i] for point i + 1), which keep their place
    // with the model that was fitted without them.
    RegionalBackground regional;
    PointFlags masked;

    // The number of bodies, nextRow - 1 truncated, limited to the rows the table has.
    int bodyCount() const {
        return std::clamp(truncToInt32(static_cast<double>(nextRow - 1.0f)), 0, MaxBodies);
    }
};

// True for a row of the sheet model: the row's name is "SHEET" (blank-padded).
inline bool isSheetRow(const BodyRow& row) {
    return row.bodyName.trimmed() == "SHEET";
}

struct ModelCurve {
    std::int32_t sampleCount = 0;
    // Sample i (1-based) at index i - 1.
    std::array<float, MaxSamples> sampleV{};
    std::array<float, MaxSamples> sampleX{};
    // The metres between samples (records/curve_grid.h): the grid the samples were computed
    // on, or for a curve read from a model file the grid its samples stand on.
    double grid = 1.0;
};

struct ArrowCursor {
    float pixelX = 0.0f;                                   // screen column of the left edge
    std::array<std::uint8_t, ArrowImageCapacity> image{};  // the arrow picture, zero-filled
    std::int32_t baseRow = 0;  // zero line's row in plot viewport coordinates
    // The row the arrow stands on, in plot viewport coordinates (its top screen row is
    // arrowRow + 12): baseRow, but on a profile all of one sign the plot's top row (V = 0
    // above it) or bottom row (V = 0 below it), so that the arrow stays in the plot.
    std::int32_t arrowRow = 0;
};

}  // namespace korvelan
