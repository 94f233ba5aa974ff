#pragma once
// The field data file read as text: one point (x in metres, V in millivolts) per line in
// free format or in columns, every point of the file kept, the survey lines of a file that
// holds several told apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/data_columns.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// The positions of a data file outside this range (metres) are measured from an offset, so
// that the model file's 9-column fields and the screen's can hold them.
inline constexpr double LowestPlainX = -99999.99;
inline constexpr double HighestPlainX = 999999.99;
// A line of stations whose farthest station lies more than this part of the line's length
// from it is not straight.
inline constexpr double StraightLineTolerance = 0.05;

// One profile of a data file: the whole file, or one of its survey lines.
struct DataProfile {
    bool isLine = false;    // one survey line of the file, not the whole file
    std::string lineValue;  // then the value of the line column that names it
    DataColumns columns;    // where x and V came from (a monotonic x: the column found)
    // Every point, in the order held: file order, or the reverse of it when x decreased.
    std::vector<float> x;
    std::vector<float> v;
    bool reversed = false;
    // The first point (1-based, file order) whose step in x goes against the first step that
    // is not zero; 0 when x never turn back. Such a profile is held in file order.
    std::int64_t turnsBackAt = 0;
    // x = position - xOffset, the offset the first position in file order, when a position
    // lies outside LowestPlainX ... HighestPlainX. Not with a survey line.
    bool hasXOffset = false;
    double xOffset = 0.0;
    // With coordinates: the line through the stations (total least squares), x the distance
    // along it from the first station's projection, increasing towards the last's.
    bool hasSurveyLine = false;
    SurveyLine surveyLine;
    double farthestFromLine = 0.0;  // metres: the station farthest from the line
    double lineLength = 0.0;        // metres: from the smallest x to the largest

    std::size_t pointsInFile() const { return x.size(); }
    // The points beyond the records' capacity, which are not put into them.
    std::size_t pointsDropped() const {
        return x.size() > static_cast<std::size_t>(MaxPoints)
                   ? x.size() - static_cast<std::size_t>(MaxPoints)
                   : 0;
    }
    bool lineNotStraight() const {
        return hasSurveyLine && farthestFromLine > StraightLineTolerance * lineLength;
    }
};

struct DataFileContents {
    enum Status {
        Loaded,             // `profiles` holds at least one profile of at least one point
        NoPoints,           // not one complete point
        NotNumbers,         // `line` holds something that is not a number
        OutOfRange,         // `line` holds a number too large for a 32-bit real, or one whose
                            // x measured from the offset or along the line is
        BadColumns,         // the columns asked for do not fit the file (`columnError` says why)
        NoPositionColumn,   // the header names a potential but no column x can come from
                            // (`columnError` names the columns)
        MixedDecimalMarks,  // ';'-separated, with a decimal comma in `line` and a decimal
                            // point in `otherLine`
        NoSuchLine,         // the line asked for is not in the file (`columnError` says so)
    };
    Status status = NoPoints;
    // The offending line (NotNumbers, OutOfRange, MixedDecimalMarks); BadColumns: the first
    // number line.
    int line = 0;
    int otherLine = 0;
    std::string columnError;
    bool decimalCommas = false;       // read as ';'-separated fields, ',' the point
    std::vector<std::string> header;  // the names of the header line, split as the fields are
    DataColumns columns;  // the columns of the file (a monotonic x: 0, found by profile)
    // The values of the line column in the order they first appear; empty without one.
    std::vector<std::string> lineValues;
    // Loaded: the profiles asked for, in file order of their lines.
    std::vector<DataProfile> profiles;

    // The first profile (an empty one when there is none).
    const DataProfile& profile() const;
};

// Reads the points of a data file's text. The whole text is read, so that a line that is
// not numbers is found wherever it stands; a lone x at the end is no point. A UTF-8 byte
// order mark at its start is passed over. Lines before the first line holding a number that
// hold none (a header) and lines starting with '#' after blanks (comments) are passed over.
// Text after a Ctrl-Z end-of-file mark is not read.
//
// x and V are the first two numbers of each point, which may run over two lines, unless
// other columns are chosen (chooseColumns): by `request`, or by the last header line when
// the fields of the number lines are separated by commas, semicolons or tabs and the first
// holds more than two (`Point,Distance,SP_mV` gives x from column 2, V from 3). Then every
// line holding anything is one point, its fields split as the first number line's are (at
// commas when it holds one, else at tabs, else at blanks; blanks around a field dropped),
// and it must have the chosen fields, which must be numbers; its other fields may hold
// anything. A line column's fields are compared as text.
//
// A file that reads so refused and that holds a ';' is read again with ';' as the only
// separator and each field a number whose decimal mark may be ',' (`0,5;-1,08`), as
// spreadsheets in much of Europe write CSV; a number of the columns taken written with a
// decimal point beside another written with a comma refuses it (the point may be a
// thousands separator). When that fails too, the error of the reading that got further
// into the file is given (columns that do not fit count as reaching the first number line),
// the first one's on a tie.
//
// Each profile is then made of its points as follows: positions outside the plain range are
// measured from the offset; a pair of coordinates becomes the distance along their line; x
// that decrease along the profile without turning back are held in reverse.
//
// This form reads the whole file as one profile, whatever its line column says.
DataFileContents parseDataFile(std::string_view text,
                               const std::optional<ColumnRequest>& request = std::nullopt);
// One survey line: the value asked for of the line column asked for (or the header's), or
// the first. A file without a line column is read whole unless a value is asked for; a
// value the file does not hold is NoSuchLine.
DataFileContents parseDataFileLine(std::string_view text,
                                   const std::optional<ColumnRequest>& request,
                                   const LineChoice& line);
// Every survey line of the file as a profile of its own, in the order the lines first
// appear; one profile for a file without a line column.
DataFileContents parseDataFileLines(std::string_view text,
                                    const std::optional<ColumnRequest>& request = std::nullopt,
                                    const std::optional<ColumnName>& lineColumn = std::nullopt);

// A profile of points given as reals rather than as a file's text (x and v of one length),
// made as a data file's profile is: every position measured from the first when one lies
// outside LowestPlainX ... HighestPlainX, x that decrease held in reverse, the point where x
// turn back named. The point (0-based) whose x so measured or whose V is beyond a 32-bit real
// (or not finite), which leaves `p` unfinished; nothing when it was made.
std::optional<std::size_t> profileOfPoints(std::span<const double> x, std::span<const double> v,
                                           DataProfile& p);

// Stations projected onto the straight line that fits them best, measured perpendicular to
// it (total least squares: the principal axis of their scatter). `along` is each station's
// distance along the line from the first station's projection, increasing towards the last
// station's (or, when that projects onto the first, towards the first that does not); `line`
// is that origin and the azimuth of increasing distance. The sums are formed about the first
// station, so that the digits of UTM coordinates are not lost.
struct LineProjection {
    std::vector<double> along;
    SurveyLine line;
    double farthest = 0.0;  // metres: the station farthest from the line
    double length = 0.0;    // metres: from the smallest distance to the largest
};
LineProjection projectOntoLine(std::span<const double> easting, std::span<const double> northing);

// The words that name a profile turning back: "x turns back at point 57".
std::string turnBackWords(std::int64_t point);

// Puts a profile into the records as File input does: the first MaxPoints of its points in
// file order (held as the profile holds them), zeros beyond them, its offset and survey
// line; the computed curve cleared (all sampleV 0, sampleCount 0) and the table emptied
// (nextRow 1.0, no regional, no masks). sampleX and the rows stay in storage.
void applyDataProfile(const DataProfile& data, ProfileData& profile, ModelTable& table,
                      ModelCurve& curve);
// The same for the contents' first profile.
void applyDataFile(const DataFileContents& data, ProfileData& profile, ModelTable& table,
                   ModelCurve& curve);

}  // namespace korvelan
