#pragma once
// The model file: the bodies, the field profile and the computed curve as text, written by
// Model saving and read back by Model input.
//
//   body count    fixed-point, 9 characters, 2 decimals ("     2.00")
//   body lines    originX(1-9) name(11-18) moment(20-28) depth(30-38) polAngle(40-48);
//                 a value too wide for its 9 columns (1 000 000 or more, -100 000 or less)
//                 is written as nine asterisks and read back as 0
//   point count   free-format integer (" " and 11 characters)
//   points        free-format reals x and V (" ", 15 characters, " ", 15 characters)
//   sample count  free-format integer
//   samples       free-format reals sampleX and sampleV
//   "#H" lines    after the samples, one for each sheet row whose H is known, in table
//                 order: "#H <row> <H>" (the row without padding, H a free-format real
//                 without its leading blanks, or for a row of values as found whose H that
//                 does not hold, the shortest text that reads back as H); a model without
//                 sheets has none
//   "#V" lines    then, in table order, one for each row with a value too wide for its
//                 field, or of values as found (ModelTable::valuesAsFound) that a field
//                 would read back as another value: "#V <row> <x0> <M> <h> <angle>", each
//                 value the shortest text that reads back as the same single-precision real
//                 (at most 9 significant digits); the body line keeps its fields as always
//   "#L" line     then, for a profile measured along a survey line: "#L <E0> <N0> <azimuth>"
//                 (its origin's easting and northing in metres and the azimuth of increasing
//                 x in degrees clockwise from north, each the shortest text that reads back
//                 as the same 64-bit real)
//   "#O" line     or, for a profile measured from an offset: "#O <offset>" (metres, the
//                 same form); never both
//   "#R" line     then, while the regional is on: "#R <xc> <a> <g>" (xc in m, a in mV, g in
//                 mV per metre, free-format reals without their leading blanks, or the
//                 shortest text of a value they would not hold)
//   "#X" lines    then one for each masked point, in ascending order: "#X <point>" (1-based)
// Every line ends with CR LF. After the samples the reader accepts blank lines, the tagged
// lines in any order (a tag is followed by a blank) and any other line beginning with "#"
// (comments, which other tools skip too). A row's "#V" line gives its values in place of its
// fields, asterisks or not. A UTF-8 byte order mark before the first line is passed over.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// --- writing: pure functions of the records, each line without its CR LF

// A real of a free-format line, right-aligned in 15 characters with at most 7 significant
// digits: fixed-point with 6 decimals for 1 <= |value| < 10 000 000 after rounding
// ("12.500000"), otherwise d.ddddddE+xx ("5.000000E-01", "0.000000E+00"). A value that is
// not finite is 15 asterisks.
std::string formatFreeReal(float value);
// An integer of a free-format line, right-aligned in 11 characters.
std::string formatFreeInteger(std::int32_t value);

std::string bodyCountLine(float nextRow);  // nextRow - 1 in 9 characters, 2 decimals
std::string bodyLine(const BodyRow& row);  // 48 characters
// Whether row `row` (1-based, of rows 1..bodyCount()) is saved with a "#V" line: its four
// values are finite, and one is too wide for its 9 columns, or the row holds values as found
// and a field would read back as another value.
bool needsValuesLine(const ModelTable& table, int row);
// The first body row (1-based, of rows 1..bodyCount()) with a number too wide for its 9
// columns, which bodyLine writes as nine asterisks, and no "#V" line to give it (a value
// that is not finite); 0 when no value is lost so.
int firstRowWithTooWideField(const ModelTable& table);
std::string countLine(std::int32_t count);        // 12 characters
std::string pairLine(float first, float second);  // 32 characters
// The shortest text that reads back as the same single-precision real ("2e6", "0.004",
// "-12.25", "1.5e-7").
std::string shortestReal(float value);
// "#H 3 60.000000": sheet row `row`'s lower-edge depth; `asFound`, for a row of values as
// found: "#H 3 60.000004" where 7 digits would not read back as H.
std::string lowerDepthLine(int row, float lowerDepth, bool asFound = false);
// "#V 2 1500 2e6 40 0.004": row `row`'s x0, M, h and angle, each as shortestReal.
std::string valuesLine(int row, const BodyRow& values);
// "#R 250.000000 5.000000 4.000000E-02": the regional's centre, level and gradient.
std::string regionalLine(const RegionalBackground& regional);
// "#X 17": point 17 is masked.
std::string maskLine(int point);
// "#L 512340.25 5800000.5 63.43494882292201": the survey line x is measured along.
std::string surveyLineLine(const SurveyLine& line);
// "#O 5800000.8": the offset x is measured from.
std::string offsetLine(double offset);

// The whole file: the rows 1..bodyCount(), points 1..pointCount, samples 1..sampleCount
// (counts limited to the capacities), then a "#H" line for each sheet row whose H is known
// and finite, a "#V" line for each row that needsValuesLine, the profile's "#L" line or else its
// "#O" line, the "#R" line while the regional is on and a "#X" line for each masked
// point 1..pointCount, every line ended by CR LF.
std::string formatModelFile(const ModelTable& table, const ProfileData& profile,
                            const ModelCurve& curve);

// --- reading

// A 9-column number field of a body line: blanks are ignored, an all-blank field is 0, and
// a number written without a decimal point has its last two digits as decimals (120 reads
// as 1.20). Nothing when the field holds anything else.
std::optional<float> parseFixedField(std::string_view field);
// True for a field of nine asterisks, blanks around them allowed: a number that was too
// wide for its columns when the file was written.
bool isAsteriskField(std::string_view field);

struct ModelFileContents {
    bool complete = false;     // the whole text was read as a model file
    int problemLine = 0;       // otherwise: the line where reading failed
    std::string_view problem;  // and what was wrong there (a fixed text)
    // The first body row (1-based) with a field of nine asterisks and no "#V" line, whose
    // value was read as 0; 0 when there is none.
    int asteriskRow = 0;
    std::array<bool, MaxBodies> asteriskFields{};  // the rows with a field of asterisks

    float bodyCount = 0.0f;     // as read; nextRow becomes bodyCount + 1.0
    std::int32_t rowCount = 0;  // bodyCount truncated, 0..MaxBodies
    std::array<BodyRow, MaxBodies> rows{};
    // The points and samples held: the first MaxPoints and MaxSamples of those in the file,
    // which are all read; x.size() points and sampleX.size() samples.
    std::int32_t pointCount = 0;    // 1..MaxPoints
    std::int64_t pointsInFile = 0;  // the point count as the file gives it
    std::vector<float> x, v;
    std::int32_t sampleCount = 0;    // 0..MaxSamples
    std::int64_t samplesInFile = 0;  // the sample count as the file gives it
    std::vector<float> sampleX, sampleV;
    // The points and samples of the file beyond the capacities, read and passed over.
    std::int64_t pointsDropped() const { return pointsInFile - pointCount; }
    std::int64_t samplesDropped() const { return samplesInFile - sampleCount; }
    // The sheets' H from the "#H" lines; unknown for a sheet without one.
    std::array<float, MaxBodies> lowerDepth{};
    std::array<bool, MaxBodies> lowerDepthKnown{};
    // The rows whose values a "#V" line gave, and the rows of values as found: those, and the
    // sheets whose "#H" value 7 digits do not hold.
    std::array<bool, MaxBodies> valuesLine{};
    std::array<bool, MaxBodies> valuesAsFound{};
    // The regional from the "#R" line (off without one) and the points of the "#X" lines
    // among those held ("#X" lines of the points passed over are passed over too).
    RegionalBackground regional;
    PointFlags masked;
    // Where the profile's x are measured from: the "#O" offset, or the "#L" survey line.
    bool hasXOffset = false;
    double xOffset = 0.0;
    bool hasSurveyLine = false;
    SurveyLine surveyLine;
};

// The most points or samples a count of a model file may give: more than a file of
// MaxTextFileBytes can hold, and every such count exact in a single-precision real.
inline constexpr std::int64_t MostModelFileRecords = 16'777'216;

// Reads a model file's text section by section. A body field of nine asterisks (a value
// that was too wide to be written) reads as 0 and is noted in asteriskRow unless the row's
// "#V" line gives its values; the rest of the file is read as usual. It is complete only when every
// section was read, the body count is within the table's 35 rows, the point count is 1 or more and
// the sample count 0 or more (neither beyond MostModelFileRecords; points and samples beyond the
// capacities are read and passed over), and nothing but blank lines, lines beginning with "#" and
// well-formed tagged lines follows the last sample: "#H" lines of sheet rows (at most one for
// each), "#V" lines of rows the file has (at most one for each, with four finite reals), at most
// one "#R" line, "#X" lines of points the file has (at most one for each of those held), and at
// most one "#L" line (three finite reals) or one "#O" line (a finite real), not both; text after a
// Ctrl-Z end-of-file mark is not read. Free-format numbers follow the rules of the data file.
ModelFileContents parseModelFile(std::string_view text);

// Puts a complete model into the records as Model input does: rows 1..rowCount with their
// sheets' H (known or not) and which hold values as found, nextRow, the regional and the masks, the
// profile's offset and survey line (none without their lines), the points (entries beyond
// pointCount keep what they held), sampleV all 0 and then the samples, sampleCount and
// sampleX 1..sampleCount (entries beyond keep what they held), and the curve's grid: the grid its
// samples stand on (records/curve_grid.h), or the profile's when they stand on none of the
// program's.
void applyModelFile(const ModelFileContents& model, ModelTable& table, ProfileData& profile,
                    ModelCurve& curve);

}  // namespace korvelan
