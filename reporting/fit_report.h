#pragma once
// What korvelan-fit reads from its command line and writes of a refinement, without a
// screen: the list of held parameters, the report as an aligned table or as one JSON object,
// and why a refinement could not run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/refine.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "reporting/ground_place.h"

namespace korvelan::reporting {

// One entry of a --fix list: PARAM (every row, row 0) or ROW:PARAM.
struct FixEntry {
    int row = 0;
    FitParameter parameter = FitParameter::OriginX;
};

// Reads a comma-separated --fix list ("angle,2:M"; blanks around an entry are allowed).
// PARAM is x0, M, h, H, angle, or the regional's level or gradient, case-sensitive; ROW a
// row number. The message of a bad list, or nothing.
std::optional<std::string> parseFixList(std::string_view list, std::vector<FixEntry>& entries);

// Holds the entries' parameters for the rows of `table`. The message when an entry names a
// row the table does not have, H of a row that is not a sheet, the regional's level or
// gradient of a row, or of a table without a regional; nothing otherwise.
std::optional<std::string> holdFixed(const std::vector<FixEntry>& entries, const ModelTable& table,
                                     FixedParameters& fixed);

// True when the refinement ran (it refined, reached its step limit, or no result lowered the
// RMS); otherwise it could not refine, and whyNotRefined says why.
bool refinementRan(const RefineResult& r);
// One line, for a refinement that could not run: "the model holds no body" (the words of
// fitting/fit_outcome.h).
std::string whyNotRefined(const RefineResult& r, const ProfileData& profile,
                          const ModelCurve& curve);

// What is to be said of a refinement that ran beside its values, one line each: that the
// step limit was reached, the first parameter that stands on its bound, the sheets' H that
// were estimated, and a warning for each pair of parameters correlated beyond 0.95 in
// magnitude.
std::vector<std::string> refinementNotes(const RefineResult& r);
std::vector<std::string> correlationWarnings(const RefineResult& r);

// The report of a refinement that ran: a heading with N and the steps (or that no result of
// them lowered the RMS), the RMS before and after, the notes, the aligned table (row, body,
// parameter, start, refined, standard error: "n/a" where the Jacobian leaves it
// undetermined, "fixed" for a held parameter, "at bound" for one on its bound), where the
// bodies lie on the ground (with an offset or a survey line), and the warnings. Values are
// the single-precision reals the rows hold, in their shortest exact form. Every line of the
// heading, each note and each warning begins with `name` and ": " (the file, or the file and
// its survey line), so that the lines of a batch say whose they are.
// A search's report names how the rows were found, and a search from no start has no start
// values (the column then shows "-"); notes of its own follow the refinement's.
struct ReportHeading {
    std::optional<std::size_t> searchTrials;  // the search's evaluations, for a search
    // Words that say what the result is in place of how it was found ("the best model has no
    // body: the background alone"); a result without parameters then has no table.
    std::optional<std::string> headline;
    bool startsGiven = true;
    std::vector<std::string> notes;
    std::vector<std::string> warnings;  // after the correlations' ("warning: ...")
    GroundPlace place;
};
std::string fitReport(const RefineResult& r, std::string_view name,
                      const ReportHeading& heading = {});
// A robust fit's line of the report: its scale and its suspect points.
std::string robustLine(const RefineResult& r);
// Points as "12, 40, 77".
std::string pointList(const std::vector<int>& points);

// The refinement as one JSON object on one line ended by LF:
// {"stations": N, "steps": n, "rms_before": r0, "rms_after": r1, "bodies": [{"row": 1,
// "model": "SPHERE", "x0": .., "M": .., "h": .., "H": null, "angle": .., "sd": {..},
// "at_bound": [..]}], "regional": {"xc": .., "level": .., "gradient": .., "sd": {..},
// "at_bound": [..]}}, "regional" only while it is on, its gradient in mV per metre. The
// bodies' values are the rows'; H is null for a sphere or
// cylinder; "sd" has no entry for a held parameter or one on its bound, and null for an
// undetermined one; "at_bound" names the parameters on their bounds. Every number reads back
// exactly: a body value as a single-precision real, the others as double-precision reals;
// one that is not finite is null.
// With an offset each body adds "x0_abs" (x0 + offset) and the object "x_offset"; with a
// survey line each body and the regional add "easting" and "northing" (of x0 and xc), and
// the object "survey_line": {"easting": E0, "northing": N0, "azimuth": a}, with "length"
// and "farthest_from_line" when the stations are known.
std::string fitJson(const RefineResult& r);
// The same object's fields without its braces, for an object that adds its own; and the
// "bodies" array alone.
std::string fitJsonFields(const RefineResult& r, const GroundPlace& place = {});
std::string bodiesJson(const RefineResult& r, const GroundPlace& place = {});

// The shortest text that reads back as exactly this real ("200.12", "20000", "1e-05").
std::string exactNumber(float value);
std::string exactNumber(double value);
// A JSON number: the shortest exact text, or null for one that is not finite (or none).
std::string jsonNumber(double value);
std::string jsonNumber(float value);
std::string jsonNumber(const std::optional<double>& value);
// A JSON string: well-formed UTF-8 as it stands (RFC 3629), quotes, backslashes and control
// characters escaped, and U+FFFD for each byte outside a well-formed sequence.
std::string jsonString(std::string_view text);
// A real with `digits` significant digits in fixed-point notation, with an exponent only
// where that would be very long or very short: "1.504", "11.93", "20000"; "-" for one that
// is not finite.
std::string significant(double value, int digits);

}  // namespace korvelan::reporting
