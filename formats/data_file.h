#pragma once
// The field data file read as text: one point (x in metres, V in millivolts) per line in
// free format, at most MaxPoints of them kept.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/data_columns.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

struct DataFileContents {
    enum Status {
        Loaded,      // pointCount points, the first MaxPoints if the file holds more
        NoPoints,    // not one complete point
        NotNumbers,  // `line` holds something that is not a number
        OutOfRange,  // `line` holds a number too large for a 32-bit real
        BadColumns,  // the columns asked for do not fit the file (`columnError` says why)
    };
    Status status = NoPoints;
    int line = 0;  // the offending line (NotNumbers, OutOfRange); BadColumns: the first number line
    std::string columnError;           // BadColumns: "the file has no column 5"
    DataColumns columns;               // Loaded: the columns x and V were taken from
    bool decimalCommas = false;        // Loaded: read as ';'-separated fields, ',' the point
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
//
// x and V are the first two numbers of each point, which may run over two lines, unless
// other columns are chosen (chooseColumns): by `request`, or by the last header line when
// the fields of the number lines are separated by commas, semicolons or tabs and the first
// holds more than two (`Point,Easting,Northing,SP_mV` gives x from column 2, V from 4).
// Then every line holding anything is one point, its fields split as the first number
// line's are (at commas when it holds one, else at tabs, else at blanks; blanks around a
// field dropped), and it must have the chosen fields, which must be numbers; its other
// fields may hold anything.
//
// A file that reads so refused and that holds a ';' is read again with ';' as the only
// separator and each field a number whose decimal mark may be ',' (`0,5;-1,08`), as
// spreadsheets in much of Europe write CSV. When that fails too, the error of the reading
// that got further into the file is given (columns that do not fit count as reaching the
// first number line), the first one's on a tie.
DataFileContents parseDataFile(std::string_view text,
                               const std::optional<ColumnRequest>& request = std::nullopt);

// Puts a loaded profile into the records as File input does: the points with zeros beyond
// them, the computed curve cleared (all sampleV 0, sampleCount 0) and the table emptied
// (nextRow 1.0). sampleX and the rows stay in storage.
void applyDataFile(const DataFileContents& data, ProfileData& profile, ModelTable& table,
                   ModelCurve& curve);

}  // namespace korvelan
