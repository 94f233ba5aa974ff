#pragma once
// The field data file read as text: one point (x in metres, V in millivolts) per line in
// free format, at most MaxPoints of them kept.

#include <array>
#include <cstdint>
#include <string_view>

#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

struct DataFileContents {
    enum Status {
        Loaded,      // pointCount points, the first MaxPoints if the file holds more
        NoPoints,    // not one complete point
        NotNumbers,  // `line` holds something that is not a number
        OutOfRange,  // `line` holds a number too large for a 32-bit real
    };
    Status status = NoPoints;
    int line = 0;                      // the offending line (NotNumbers, OutOfRange)
    std::int32_t pointCount = 0;       // points kept, 0..MaxPoints
    std::int64_t pointsInFile = 0;     // complete points in the file, kept or not
    std::array<float, MaxPoints> x{};  // points 1..pointCount at 0..pointCount - 1, then 0
    std::array<float, MaxPoints> v{};

    bool truncated() const { return pointsInFile > pointCount; }
};

// Reads the points of a data file's text. The whole text is read, so that a line that is
// not numbers is found wherever it stands; a lone x at the end is no point. Lines before
// the first line holding a number that hold none (a header) and lines starting with '#'
// after blanks (comments) are passed over. Text after a Ctrl-Z end-of-file mark is not
// read.
DataFileContents parseDataFile(std::string_view text);

// Puts a loaded profile into the records as File input does: the points with zeros beyond
// them, the computed curve cleared (all sampleV 0, sampleCount 0) and the table emptied
// (nextRow 1.0). sampleX and the rows stay in storage.
void applyDataFile(const DataFileContents& data, ProfileData& profile, ModelTable& table,
                   ModelCurve& curve);

}  // namespace korvelan
