#pragma once
// Where a profile's x lie on the ground, for the reports: measured from an offset (the
// position is x + offset), or as the distance along a straight survey line, whose origin and
// azimuth give each x its map coordinates.

#include <optional>
#include <string>

#include "records/profile.h"

namespace korvelan::reporting {

struct GroundPlace {
    std::optional<double> xOffset;
    std::optional<SurveyLine> surveyLine;
    // Of stations read from a data file's coordinates: how far the farthest lies from their
    // line, and the line's length (its largest x less its smallest), in metres. A model file
    // keeps the line but not its stations' coordinates.
    std::optional<double> farthestFromLine;
    double lineLength = 0.0;

    bool any() const { return xOffset || surveyLine; }
};

// The offset and survey line the profile holds; nothing of its stations' scatter.
GroundPlace groundPlaceOf(const ProfileData& profile);

struct MapPoint {
    double easting = 0.0;
    double northing = 0.0;
};

// The place x metres along the line from its origin, towards its azimuth (degrees clockwise
// from north, as the reader measured it from the stations' coordinates).
MapPoint onSurveyLine(const SurveyLine& line, double x);

// The warning for stations that stray from their line by more than StraightLineTolerance of
// its length; nothing while they keep to it, or when the stations are not known.
std::optional<std::string> crookedLineWarning(const GroundPlace& place);

}  // namespace korvelan::reporting
