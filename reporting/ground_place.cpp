#include "reporting/ground_place.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "formats/data_file.h"

namespace korvelan::reporting {

GroundPlace groundPlaceOf(const ProfileData& profile) {
    GroundPlace place;
    if (profile.hasXOffset) place.xOffset = profile.xOffset;
    if (profile.hasSurveyLine) place.surveyLine = profile.surveyLine;
    return place;
}

MapPoint onSurveyLine(const SurveyLine& line, double x) {
    // The reader's azimuth is atan2(east, north) of the line's direction in degrees of a
    // true pi, so the direction is (sin, cos) of it again.
    const double radians = line.azimuth * std::numbers::pi / 180.0;
    return {line.easting + x * std::sin(radians), line.northing + x * std::cos(radians)};
}

std::optional<std::string> crookedLineWarning(const GroundPlace& place) {
    if (!place.surveyLine || !place.farthestFromLine ||
        !(*place.farthestFromLine > StraightLineTolerance * place.lineLength)) {
        return std::nullopt;
    }
    std::array<char, 200> text{};
    std::snprintf(text.data(), text.size(),
                  "warning: the line is not straight: its farthest station lies %.2f m from it, "
                  "more than %.0f %% of its length (%.2f m)",
                  *place.farthestFromLine, StraightLineTolerance * 100.0, place.lineLength);
    return std::string(text.data());
}

}  // namespace korvelan::reporting
