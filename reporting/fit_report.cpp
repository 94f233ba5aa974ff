/*
 * Writes the result of a refinement as a text report or as JSON, and reads the --fix list that
 * holds parameters before one. parseFixList turns the list into entries and holdFixed checks them
 * against the model, each returning the error's text or nothing. fitReport joins a headline, the
 * RMS, notes, a table of parameters, places on the ground and warnings; fitJsonFields gives the
 * same result as keys for a JSON object. Both share the convention that row 0 of a parameter is
 * the regional and row n is the table's rows[n - 1].
 */
#include "reporting/fit_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bodies/single_precision.h"
#include "fitting/fit_outcome.h"
#include "formats/real_chars.h"
#include "formats/utf8.h"
#include "reporting/command_line.h"

namespace korvelan::reporting {

namespace {

// The value is written in its own type: 0.1f turned into a double first would carry the digits
// 0.10000000149, which the float does not need to be read back.
template <class Real>
std::string shortest(Real value) {
    std::array<char, 64> buffer{};
    const auto result = writeShortest(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The last row is joined by a word, the others by commas: 2, 5 and 7 give "2, 5 and 7", and 2 and
// 5 give "2 and 5".
std::string rowList(const std::vector<int>& rows) {
    std::string list;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) list += i + 1 == rows.size() ? " and " : ", ";
        list += std::to_string(rows[i]);
    }
    return list;
}

// `row` counts from 1 and must lie within the table, as only 0 is handled apart.
std::string bodyNameOf(const RefineResult& r, int row) {
    if (row == 0) return "regional";
    return std::string(r.table.rows[static_cast<std::size_t>(row - 1)].bodyName.trimmed());
}

std::string parameterLabel(const RefineResult& r, std::size_t index) {
    const ParameterResult& p = r.parameters[index];
    const std::string name(fitParameterName(p.parameter));
    return p.row == 0 ? "the regional's " + name : "row " + std::to_string(p.row) + " " + name;
}

// Rows of cells as lines, each column as wide as its widest cell ("±", two bytes of UTF-8, is
// one column), the columns marked in `right` aligned right, no blanks at a line's end.
template <std::size_t N>
std::string alignedRows(const std::vector<std::array<std::string, N>>& cells,
                        const std::array<bool, N>& right) {
    // Only a sign that begins the cell is allowed for. Any other character of more than one byte
    // would be counted too wide and put its column out of line.
    const auto columns = [](const std::string& s) {
        return s.size() - static_cast<std::size_t>(s.starts_with("±") ? 1 : 0);
    };
    // Two passes are needed, as no line can be padded before the widest cell of each column is
    // known.
    std::array<std::size_t, N> width{};
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < N; ++c) width[c] = std::max(width[c], columns(row[c]));
    }
    std::string out;
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < N; ++c) {
            const std::string pad(width[c] - columns(row[c]), ' ');
            if (c > 0) line += "  ";
            line += right[c] ? pad + row[c] : row[c] + pad;
        }
        // For a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

// A place on the ground in metres to the centimetre, as a surveyor reads it.
std::string metres(double value) {
    if (!std::isfinite(value)) return "-";
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.2f", value);
    return buffer.data();
}

// Each body's x0 and the regional's centre where they lie on the ground: their positions
// with an offset, their map coordinates on a survey line; nothing without either.
std::string placesTable(const RefineResult& r, const GroundPlace& place) {
    // The branches below without a survey line read *place.xOffset unasked, so they rely on any()
    // being true only when there is a line or an offset.
    if (!place.any()) return {};
    std::string out = "\n";
    if (place.surveyLine) {
        const SurveyLine& line = *place.surveyLine;
        out += "Survey line: E " + metres(line.easting) + ", N " + metres(line.northing) +
               " at x = 0, azimuth " + metres(line.azimuth) + " degrees\n";
        if (place.farthestFromLine) {
            out += "The farthest station lies " + metres(*place.farthestFromLine) +
                   " m from the line.\n";
        }
    } else {
        out += "x is measured from an offset of " + exactNumber(*place.xOffset) + " m.\n";
    }
    out += "\n";
    using Row = std::array<std::string, 5>;
    // Both layouts have five cells so that they share one table. With an offset the fifth is
    // empty, and alignedRows cuts the blanks it would leave at the line's end.
    std::vector<Row> cells;
    if (place.surveyLine) {
        cells.push_back({"row", "body", "x", "easting", "northing"});
    } else {
        cells.push_back({"row", "body", "x", "position", ""});
    }
    const auto add = [&](const std::string& row, const std::string& body, float x) {
        if (place.surveyLine) {
            const MapPoint p = onSurveyLine(*place.surveyLine, widen(x));
            cells.push_back({row, body, exactNumber(x), metres(p.easting), metres(p.northing)});
        } else {
            // The sum is made in double: a float near 500000 steps by about 0.03, which would
            // spoil the centimetres that metres writes.
            cells.push_back({row, body, exactNumber(x), metres(widen(x) + *place.xOffset), ""});
        }
    };
    const int rows = r.table.bodyCount();
    for (int row = 1; row <= rows; ++row) {
        add(std::to_string(row), bodyNameOf(r, row),
            r.table.rows[static_cast<std::size_t>(row - 1)].originX);
    }
    if (r.table.regional.on) add("-", "regional", r.table.regional.centreX);
    return out + alignedRows(cells, {true, false, true, true, true});
}

}  // namespace

std::string exactNumber(float value) {
    return shortest(value);
}

std::string exactNumber(double value) {
    return shortest(value);
}

// JSON has no way to write an infinity or a NaN, so these become null; so does an optional without
// a value in the overload below.
std::string jsonNumber(double value) {
    return std::isfinite(value) ? shortest(value) : "null";
}

std::string jsonNumber(float value) {
    return std::isfinite(value) ? shortest(value) : "null";
}

std::string jsonNumber(const std::optional<double>& value) {
    return value ? jsonNumber(*value) : "null";
}

// Gives the string with its quotes, so callers use it for keys and values alike. Bytes that are
// not well-formed UTF-8 are replaced one at a time, which keeps the output readable as JSON
// whatever a name in the file holds.
std::string jsonString(std::string_view text) {
    std::string s = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            s += "\uFFFD";  // a byte outside any well-formed sequence
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
            s += escaped.data();
        } else {
            // The whole sequence is copied at once, and i then moves by its length, so the bytes
            // after the first are not looked at by themselves.
            s.append(text.substr(i, length));  // UTF-8 as it is
        }
        i += length;
    }
    return s + "\"";
}

std::string significant(double value, int digits) {
    if (!std::isfinite(value)) return "-";
    const double size = std::fabs(value);
    if (size == 0.0) return "0";
    std::array<char, 64> buffer{};
    // Within this range the number is written without an exponent, with as many decimals as make
    // up `digits`. For 12.3456 and 4 digits the magnitude is 1, so 4 - 1 - 1 = 2 decimals give
    // "12.35"; for 0.00123456 it is -3, and 6 decimals give "0.001235". With 123456 the decimals
    // stop at 0 and the whole part is written in full. Zero has to be dealt with before, as it has
    // no logarithm.
    if (size >= 1.0e-4 && size < 1.0e9) {
        const int magnitude = static_cast<int>(std::floor(std::log10(size)));
        const int decimals = std::max(0, digits - 1 - magnitude);
        std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    } else {
        std::snprintf(buffer.data(), buffer.size(), "%.*g", digits, value);
    }
    return buffer.data();
}

// Returns the error's text, or nothing when the whole list was read. Entries are appended as they
// are read, so after an error the vector still holds those before the faulty one.
std::optional<std::string> parseFixList(std::string_view list, std::vector<FixEntry>& entries) {
    const std::string quoted = "'" + std::string(list) + "'";
    if (trimmedBlanks(list).empty()) return "--fix needs a list of parameters";
    for (const std::string_view view : listEntries(list)) {
        const std::string entry(view);
        if (entry.empty()) return "--fix " + quoted + " has an empty entry";
        FixEntry e;
        std::string_view name = entry;
        // An entry is a name alone or a row, a colon and a name: "2:h" gives row 2 and the name
        // "h". The name is a view into `entry`, which must therefore outlive its use below.
        if (const std::size_t colon = entry.find(':'); colon != std::string::npos) {
            const std::string_view row = std::string_view(entry).substr(0, colon);
            name = std::string_view(entry).substr(colon + 1);
            // At most four digits, so the number is 9999 or less and atoi cannot overflow; a sign,
            // a blank or an empty row is refused as well.
            const bool digits =
                !row.empty() && row.size() <= 4 &&
                std::all_of(row.begin(), row.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) {
                return "--fix: '" + entry + "' does not begin with a row number";
            }
            e.row = std::atoi(std::string(row).c_str());
            // Row 0 is refused because holdFixed takes 0 to mean that no row was given, and would
            // hold the parameter in every row.
            if (e.row == 0) return "--fix: '" + entry + "' names row 0; rows begin at 1";
        }
        const std::optional<FitParameter> parameter = fitParameterNamed(name);
        if (!parameter) {
            return "--fix: '" + std::string(name) +
                   "' is not a parameter (x0, M, h, H, angle, level or gradient, as written "
                   "here)";
        }
        e.parameter = *parameter;
        entries.push_back(e);
    }
    return std::nullopt;
}

// Entries are applied in turn, so on an error those before it are already held in `fixed`. The
// regional's parameters are dealt with first, since they take no row and need a model that has a
// regional.
std::optional<std::string> holdFixed(const std::vector<FixEntry>& entries, const ModelTable& table,
                                     FixedParameters& fixed) {
    const int bodies = table.bodyCount();
    for (const FixEntry& e : entries) {
        if (isRegionalParameter(e.parameter)) {
            const std::string held(fitParameterName(e.parameter));
            if (e.row != 0) {
                return "--fix " + std::to_string(e.row) + ":" + held + ": the regional's " + held +
                       " belongs to no row (--fix " + held + " holds it)";
            }
            if (!table.regional.on) {
                return "--fix " + held + ": the model has no regional (--regional adds one)";
            }
        }
        if (e.row == 0) {
            fixed.holdEverywhere(e.parameter);
            continue;
        }
        const std::string entry =
            std::to_string(e.row) + ":" + std::string(fitParameterName(e.parameter));
        // This comes before the row is looked up: the index e.row - 1 below is in range only for
        // rows from 1 to the number of bodies.
        if (e.row > bodies) {
            return "--fix " + entry + ": the model has no row " + std::to_string(e.row) + " (" +
                   (bodies == 1 ? std::string("1 body") : std::to_string(bodies) + " bodies") + ")";
        }
        const BodyRow& row = table.rows[static_cast<std::size_t>(e.row - 1)];
        // Only an entry that names its row is checked for this; H without a row has gone to
        // holdEverywhere above.
        if (e.parameter == FitParameter::LowerDepth && !isSheetRow(row)) {
            const std::string_view name = row.bodyName.trimmed();
            const bool body = name == "SPHERE" || name == "CYLINDER";
            return "--fix " + entry + ": row " + std::to_string(e.row) + " is " +
                   (body ? "a " + std::string(name) : std::string("not a body")) +
                   ", which has no H (only a sheet has)";
        }
        fixed.hold(e.row, e.parameter);
    }
    return std::nullopt;
}

// A run that found nothing lower still counts as one that ran; other outcomes that changed nothing
// do not.
bool refinementRan(const RefineResult& r) {
    return r.changed() || r.outcome == RefineOutcome::NotLower;
}

std::string whyNotRefined(const RefineResult& r, const ProfileData& profile,
                          const ModelCurve& curve) {
    if (const std::optional<NotRefinedText> why = notRefinedText(r, profile, curve)) {
        return why->line;
    }
    return "it did not run";
}

// The notes come without the name of the file, which fitReport puts before each of them.
std::vector<std::string> refinementNotes(const RefineResult& r) {
    std::vector<std::string> notes;
    if (r.outcome == RefineOutcome::StepLimitReached) {
        notes.push_back(
            "the step limit was reached: the best of the solver's steps that lowered the RMS is "
            "taken (refining the result goes on from there)");
    }
    if (const std::optional<std::size_t> bound = r.firstAtBound()) {
        const ParameterResult& p = r.parameters[*bound];
        notes.push_back("row " + std::to_string(p.row) + ": " +
                        std::string(fitParameterName(p.parameter)) + " at its bound");
    }
    // With rows 2 and 5 and a changed result this reads "the H of sheet rows 2 and 5, which are
    // not in the file, were estimated from its curve". Without a change the estimates are not
    // taken over, and the note adds that they stay unknown.
    if (!r.estimatedRows.empty()) {
        const bool one = r.estimatedRows.size() == 1;
        std::string note = std::string(one ? "the H of sheet row " : "the H of sheet rows ") +
                           rowList(r.estimatedRows) + (one ? ", which is" : ", which are") +
                           " not in the file, " + (one ? "was" : "were") +
                           " estimated from its curve";
        if (!r.changed()) note += ", and " + std::string(one ? "stays" : "stay") + " unknown";
        notes.push_back(note);
    }
    return notes;
}

std::vector<std::string> correlationWarnings(const RefineResult& r) {
    std::vector<std::string> warnings;
    // Each pair holds two indices into r.parameters, not row numbers, which is why both go through
    // parameterLabel.
    for (const CorrelatedPair& pair : r.strongCorrelations()) {
        warnings.push_back("warning: " + parameterLabel(r, pair.first) + " and " +
                           parameterLabel(r, pair.second) + " are strongly correlated (" +
                           significant(pair.correlation, 3) + "): the data hardly tell them apart");
    }
    return warnings;
}

// Commas alone, unlike rowList: fitJsonFields puts this text between brackets as a JSON array,
// where a word would break it.
std::string pointList(const std::vector<int>& points) {
    std::string list;
    for (std::size_t i = 0; i < points.size(); ++i) {
        list += (i > 0 ? ", " : "") + std::to_string(points[i]);
    }
    return list;
}

// The limit of 4 s is wording here. The suspect points come ready in `r`, so a change of the limit
// where they are chosen has to be repeated in both texts.
std::string robustLine(const RefineResult& r) {
    std::string line = "Huber loss at scale s = " + significant(r.robustScale, 4) + " mV; ";
    if (r.suspect.empty()) return line + "no point is suspect (|r| > 4 s)";
    return line + "suspect (|r| > 4 s): " + (r.suspect.size() == 1 ? "point " : "points ") +
           pointList(r.suspect);
}

std::string fitReport(const RefineResult& r, std::string_view name, const ReportHeading& heading) {
    const std::string headed = std::string(name) + ": ";
    std::string out = headed;
    const std::string steps = std::to_string(r.steps) + (r.steps == 1 ? " step" : " steps");
    // A headline given by the caller goes before the wording for a search, and that before the
    // plain one. The number of points follows on the same line, so a headline must not end with a
    // line break.
    if (heading.headline) {
        out += *heading.headline;
    } else if (heading.searchTrials) {
        const std::string searched =
            "a search of " + std::to_string(*heading.searchTrials) + " trials";
        out += r.changed() ? "found by " + searched + " and refined in " + steps
                           : "not changed: " + searched + " and " + steps +
                                 " of refinement found no lower RMS";
    } else {
        out += r.changed() ? "refined in " + steps
                           : "not changed: no result of the solver's " + steps +
                                 (r.robust ? " lowered the Huber loss" : " lowered the RMS");
    }
    out += ", N = " + std::to_string(r.after.count) + " points\n";
    out += "RMS " + significant(r.before.rms, 4) + " mV before, " + significant(r.after.rms, 4) +
           " mV after\n";
    if (r.robust) out += robustLine(r) + "\n";
    for (const std::string& note : refinementNotes(r)) out += headed + note + "\n";
    for (const std::string& note : heading.notes) out += headed + note + "\n";
    // With no parameters the report ends here, after the notes and before the table, the places
    // and the warnings.
    if (r.parameters.empty()) return out;
    out += "\n";

    // The table's cells, then each column as wide as its widest cell.
    using Row = std::array<std::string, 6>;
    std::vector<Row> cells{{"row", "body", "parameter", "start", "refined", "standard error"}};
    for (const ParameterResult& p : r.parameters) {
        // The order decides: a held parameter reads "fixed" whatever else is set, and one at its
        // bound shows that rather than a standard error. "n/a" is left for a free parameter that
        // has no error.
        std::string error = p.held            ? "fixed"
                            : p.atBound       ? "at bound"
                            : p.standardError ? "± " + significant(*p.standardError, 2)
                                              : "n/a";
        cells.push_back({p.row == 0 ? std::string("-") : std::to_string(p.row), bodyNameOf(r, p.row),
                         std::string(fitParameterName(p.parameter)),
                         heading.startsGiven ? exactNumber(p.start) : "-",
                         exactNumber(p.refined), error});
    }
    out += alignedRows(cells, {true, false, false, true, true, false});
    out += placesTable(r, heading.place);
    // The warnings drawn from the result come before the caller's, and one blank line sets off
    // both together.
    std::vector<std::string> warnings = correlationWarnings(r);
    warnings.insert(warnings.end(), heading.warnings.begin(), heading.warnings.end());
    if (!warnings.empty()) out += "\n";
    for (const std::string& w : warnings) out += headed + w + "\n";
    return out;
}

std::string fitJson(const RefineResult& r) {
    return "{" + fitJsonFields(r) + "}\n";
}

namespace {

// A place's JSON keys, after a comma: the position with an offset ("x0_abs"), the map
// coordinates on a survey line; nothing without either.
std::string placeJson(float x, const GroundPlace& place, std::string_view absolute) {
    // A survey line goes before an offset, as in placesTable. The text begins with a comma, so it
    // can only follow a key already written.
    if (place.surveyLine) {
        const MapPoint p = onSurveyLine(*place.surveyLine, widen(x));
        return ", \"easting\": " + jsonNumber(p.easting) +
               ", \"northing\": " + jsonNumber(p.northing);
    }
    // An empty `absolute` asks for no position: the regional passes one and so gets map
    // coordinates but no key for an offset.
    if (place.xOffset && !absolute.empty()) {
        return ", " + jsonString(absolute) + ": " + jsonNumber(widen(x) + *place.xOffset);
    }
    return {};
}

}  // namespace

// The keys come without the braces around them, so that a caller can set its own beside them;
// fitJson adds only the braces and a line end.
std::string fitJsonFields(const RefineResult& r, const GroundPlace& place) {
    std::string json = "\"stations\": " + std::to_string(r.after.count) +
                       ", \"steps\": " + std::to_string(r.steps) +
                       ", \"rms_before\": " + jsonNumber(r.before.rms) +
                       ", \"rms_after\": " + jsonNumber(r.after.rms) +
                       ", \"bodies\": " + bodiesJson(r, place);
    if (r.robust) {
        json += ", \"robust_scale\": " + jsonNumber(r.robustScale) + ", \"suspect\": [" +
                pointList(r.suspect) + "]";
    }
    if (r.table.regional.on) {
        // The regional as the refined table holds it, the gradient in mV per metre.
        const RegionalBackground& g = r.table.regional;
        json += ", \"regional\": {\"xc\": " + jsonNumber(g.centreX) +
                ", \"level\": " + jsonNumber(g.level) + ", \"gradient\": " +
                jsonNumber(g.gradient);
        // A free parameter goes into just one of the two: at its bound into the list, otherwise
        // into "sd", with null when it has no standard error. A held one is in neither. With the
        // level free and the gradient at its bound this gives "sd" the key "level" and "at_bound"
        // the one entry "gradient".
        std::string sd, atBound;
        for (const ParameterResult& p : r.parameters) {
            if (p.row != 0 || p.held) continue;
            const std::string name = jsonString(fitParameterName(p.parameter));
            if (p.atBound) {
                atBound += (atBound.empty() ? "" : ", ") + name;
                continue;
            }
            sd += (sd.empty() ? "" : ", ") + name + ": " + jsonNumber(p.standardError);
        }
        json += ", \"sd\": {" + sd + "}, \"at_bound\": [" + atBound + "]" +
                placeJson(g.centreX, place, "") + "}";
    }
    if (place.surveyLine) {
        const SurveyLine& line = *place.surveyLine;
        json += ", \"survey_line\": {\"easting\": " + jsonNumber(line.easting) +
                ", \"northing\": " + jsonNumber(line.northing) +
                ", \"azimuth\": " + jsonNumber(line.azimuth);
        // Both lengths hang on farthestFromLine, so a reader finds the two keys together or not at
        // all.
        if (place.farthestFromLine) {
            json += ", \"length\": " + jsonNumber(place.lineLength) +
                    ", \"farthest_from_line\": " + jsonNumber(*place.farthestFromLine);
        }
        json += "}";
    } else if (place.xOffset) {
        json += ", \"x_offset\": " + jsonNumber(*place.xOffset);
    }
    return json;
}

// The rows are counted from the parameters and not from the table: parameters of rows 1 and 3 give
// three objects, and the regional's, at row 0, add none. Without parameters the array is empty.
// The table must have at least as many rows as the highest one named.
std::string bodiesJson(const RefineResult& r, const GroundPlace& place) {
    std::string json = "[";
    int rows = 0;
    for (const ParameterResult& p : r.parameters) rows = std::max(rows, p.row);
    for (int row = 1; row <= rows; ++row) {
        // The row's parameters are sorted into slots by their enum value, so the keys below come
        // in the enum's order whatever the order in r.parameters.
        std::array<const ParameterResult*, FitParameterCount> of{};
        for (const ParameterResult& p : r.parameters) {
            if (p.row == row) of[static_cast<std::size_t>(p.parameter)] = &p;
        }
        if (row > 1) json += ", ";
        json += "{\"row\": " + std::to_string(row) + ", \"model\": " +
                jsonString(r.table.rows[static_cast<std::size_t>(row - 1)].bodyName.trimmed());
        std::string sd, atBound;
        for (std::size_t k = 0; k < FitParameterCount; ++k) {
            const auto parameter = static_cast<FitParameter>(k);
            const std::string name = jsonString(fitParameterName(parameter));
            const ParameterResult* p = of[k];
            // A parameter the row has no result for is written as null rather than left out, so
            // the bodies all have the same keys.
            json += ", " + name + ": " + (p ? jsonNumber(p->refined) : std::string("null"));
            // Held parameters keep their value above but are named neither in "sd" nor in
            // "at_bound", as with the regional.
            if (!p || p->held) continue;
            if (p->atBound) {
                atBound += (atBound.empty() ? "" : ", ") + name;
                continue;
            }
            sd += (sd.empty() ? "" : ", ") + name + ": " + jsonNumber(p->standardError);
        }
        json +=
            ", \"sd\": {" + sd + "}, \"at_bound\": [" + atBound + "]" +
            placeJson(r.table.rows[static_cast<std::size_t>(row - 1)].originX, place, "x0_abs") +
            "}";
    }
    return json + "]";
}

}  // namespace korvelan::reporting
