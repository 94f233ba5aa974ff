// The columns of a data file on the page: what the data file reader takes from a file of the
// program's folder (formats/data_file.h, the reader File input uses), for the page to show
// beside the file and to offer the header's names to choose from; and the reading chosen
// there, kept in the running program's session for File input (Session::dataReadings).

#include <emscripten.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "formats/data_columns.h"
#include "formats/data_file.h"
#include "formats/text_file.h"
#include "reporting/fit_report.h"
#include "widgets/session.h"

using namespace korvelan;

namespace {

// What the last report wrote.
std::string readingReport;

std::string statusName(DataFileContents::Status status) {
    switch (status) {
        case DataFileContents::Loaded:
            return "loaded";
        case DataFileContents::NoPoints:
            return "no points";
        case DataFileContents::NotNumbers:
            return "not numbers";
        case DataFileContents::OutOfRange:
            return "out of range";
        case DataFileContents::BadColumns:
            return "bad columns";
        case DataFileContents::NoPositionColumn:
            return "no position column";
        case DataFileContents::MixedDecimalMarks:
            return "mixed decimal marks";
        case DataFileContents::NoSuchLine:
            return "no such line";
    }
    return "unknown";
}

// Why File input cannot read the file so, in the words of its messages: "line 7 does not
// hold numbers".
std::string unreadableWords(const DataFileContents& data) {
    const std::string line = "line " + std::to_string(data.line);
    if (!data.columnError.empty()) return data.columnError;
    switch (data.status) {
        case DataFileContents::NotNumbers:
            return line + " does not hold numbers";
        case DataFileContents::OutOfRange:
            return line + " holds a number out of range";
        case DataFileContents::NoPoints:
            return "it holds no points";
        case DataFileContents::MixedDecimalMarks:
            return "it mixes decimal marks: a comma in line " + std::to_string(data.line) +
                   ", a point in line " + std::to_string(data.otherLine);
        case DataFileContents::NoPositionColumn:
            return "its header names no column for x";
        case DataFileContents::BadColumns:
        case DataFileContents::NoSuchLine:
        case DataFileContents::Loaded:
            break;
    }
    return "it cannot be read";
}

std::string fileStatusWords(TextFileStatus status) {
    switch (status) {
        case TextFileStatus::CannotOpen:
            return "it cannot be opened";
        case TextFileStatus::TooLarge:
            return "it is too large to be read";
        case TextFileStatus::ReadError:
        case TextFileStatus::Read:
            break;
    }
    return "it could not be read";
}

std::string sourceName(DataColumns::Source source) {
    switch (source) {
        case DataColumns::FirstTwo:
            return "first two";
        case DataColumns::Header:
            return "header";
        case DataColumns::Request:
            return "request";
    }
    return "unknown";
}

std::string positionName(DataColumns::Position position) {
    switch (position) {
        case DataColumns::AsItStands:
            return "as it stands";
        case DataColumns::Coordinates:
            return "coordinates";
        case DataColumns::Counter:
            return "counter";
        case DataColumns::Monotonic:
            return "monotonic";
    }
    return "unknown";
}

std::string jsonList(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        list += (i > 0 ? "," : "") + reporting::jsonString(texts[i]);
    }
    return list + "]";
}

std::string field(std::string_view name, std::string_view json, bool last = false) {
    return reporting::jsonString(name) + ":" + std::string(json) + (last ? "" : ",");
}

// The report of korvelan_data_reading on the file's text.
std::string reportOn(std::string_view text, std::string_view columns, int lineColumn,
                     std::string_view lineValue) {
    std::string error;
    std::optional<ColumnRequest> request;
    if (!columns.empty()) {
        request = parseColumnRequest(columns, error);
        if (!request) return "{" + field("error", reporting::jsonString(error), true) + "}";
    }
    const std::optional<ColumnName> lineName =
        lineColumn > 0 ? std::optional<ColumnName>(ColumnName{lineColumn, {}}) : std::nullopt;
    // The reading File input does: the whole file, or the one line chosen.
    const DataFileContents reading =
        lineValue.empty()
            ? parseDataFile(text, request)
            : parseDataFileLine(text, request, LineChoice{lineName, std::string(lineValue)});
    // The values of the line column to choose from; a whole-file reading finds those of the
    // header's own line column only.
    std::optional<DataFileContents> otherColumn;
    if (lineValue.empty() && lineName) {
        otherColumn = parseDataFileLine(text, request, LineChoice{lineName, std::nullopt});
    }
    const DataFileContents& lines = otherColumn ? *otherColumn : reading;
    const bool loaded = reading.status == DataFileContents::Loaded;
    const DataColumns& c = loaded ? reading.profile().columns : reading.columns;
    const bool noLines = lineColumn == 0;
    const bool linesRead = lines.status == DataFileContents::Loaded;

    std::string json = "{";
    json += field("header", jsonList(reading.header));
    json += field("status", reporting::jsonString(statusName(reading.status)));
    json += field("error", reporting::jsonString(loaded ? "" : unreadableWords(reading)));
    json += field("source", reporting::jsonString(sourceName(c.source)));
    json += field("position", reporting::jsonString(positionName(c.position)));
    json += field("x", std::to_string(c.x));
    json +=
        field("northing", std::to_string(c.position == DataColumns::Coordinates ? c.northing : 0));
    json += field("v", std::to_string(c.v));
    json += field("points", std::to_string(loaded ? reading.profile().pointsInFile() : 0));
    json += field("lineColumn", std::to_string(noLines ? 0 : lines.columns.line));
    json += field("lineValues",
                  jsonList(noLines || !linesRead ? std::vector<std::string>{} : lines.lineValues));
    json += field(
        "lineError",
        reporting::jsonString(noLines || linesRead || !otherColumn ? "" : unreadableWords(lines)),
        true);
    return json + "}";
}

}  // namespace

extern "C" {

// What File input finds in the data file `name` of the working directory when it reads it
// with `columns` (the text of --columns, empty for the columns the header chooses) and, with
// a `lineValue`, only the survey line of that value in column `lineColumn` (else the whole
// file). As JSON: "header" (the names of the header line, empty without one), "status" and
// "error" (why it cannot be read so, empty when it can), the columns taken: "source" ("first
// two", "header", "request"), "position" ("as it stands", "coordinates", "counter",
// "monotonic"), "x", "northing", "v" (1-based, 0 for none), "points"; and the survey lines:
// "lineColumn" (the column of `lineColumn` when it is from 1, none for 0, the header's own
// for -1; 0 when there is none), its "lineValues" in the order they first appear and
// "lineError" (why they cannot be told apart). A `columns` that does not read: only "error".
EMSCRIPTEN_KEEPALIVE const char* korvelan_data_reading(const char* name, const char* columns,
                                                       int lineColumn, const char* lineValue) {
    try {
        std::string text;
        const TextFileStatus status = readTextFile(name, text);
        readingReport =
            status == TextFileStatus::Read
                ? reportOn(text, columns, lineColumn, lineValue)
                : "{" + field("error", reporting::jsonString(fileStatusWords(status)), true) + "}";
    } catch (const std::exception&) {
        readingReport = "{" + field("error", "\"the memory ran out\"", true) + "}";
    }
    return readingReport.c_str();
}

// Keeps the reading chosen for the file `name` in the session of `program` (the one the page
// was told of): File input then reads it with `columns` and `line`, the texts of --columns
// and --line, and refuses it with the option's words where a text does not read as the
// option's would (as korvelan_data_reading says beforehand); both empty forget the choice.
// 1 when done, 0 when the program has no session yet.
EMSCRIPTEN_KEEPALIVE int korvelan_choose_reading(Program* program, const char* name,
                                                 const char* columns, const char* line) {
    Session* session = program != nullptr ? program->session() : nullptr;
    if (session == nullptr) return 0;
    const std::string_view columnsText(columns), lineText(line);
    if (columnsText.empty() && lineText.empty()) {
        if (const auto found = session->dataReadings.find(std::string_view(name));
            found != session->dataReadings.end()) {
            session->dataReadings.erase(found);
        }
        return 1;
    }
    session->dataReadings.insert_or_assign(
        std::string(name), DataReading{std::string(columnsText), std::string(lineText)});
    return 1;
}

}  // extern "C"
