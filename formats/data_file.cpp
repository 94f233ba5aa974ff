#include "formats/data_file.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "formats/free_format.h"

namespace korvelan {

namespace {

// How the fields of a number line are separated.
enum class Separator { Blanks, Comma, Tab, Semicolon };

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool isCommentLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '#';
}

// The fields of a line: the words between blanks, or the texts between the separators
// with the blanks around them dropped; an empty field at the end of the line (a separator
// ending it) is none. A line of blanks has no field.
std::vector<std::string_view> splitFields(std::string_view line, Separator separator) {
    std::vector<std::string_view> fields;
    if (trimmed(line).empty()) return fields;
    if (separator == Separator::Blanks) {
        for (std::size_t i = 0; i < line.size();) {
            while (i < line.size() && isBlank(line[i])) ++i;
            std::size_t end = i;
            while (end < line.size() && !isBlank(line[end])) ++end;
            if (end > i) fields.push_back(line.substr(i, end - i));
            i = end;
        }
        return fields;
    }
    const char mark = separator == Separator::Comma ? ','
                      : separator == Separator::Tab ? '\t'
                                                    : ';';
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(mark, start);
        fields.push_back(trimmed(line.substr(start, end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    return fields;
}

// A field as a number; with decimal commas a ',' stands for the point.
RecordStatus fieldNumber(std::string_view field, bool decimalCommas, float& value) {
    if (!decimalCommas) return readNumber(field, value);
    std::string dotted(field);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return readNumber(dotted, value);
}

// Whether a line holds a number in the form of the reading: for the first, a word between
// blanks, tabs and commas; with decimal commas, one between blanks, tabs and semicolons.
bool holdsNumber(std::string_view line, bool decimalCommas) {
    if (!decimalCommas) return lineHoldsNumber(line);
    std::string words(line);
    std::replace(words.begin(), words.end(), ';', ' ');
    float value = 0.0f;
    for (const std::string_view word : splitFields(words, Separator::Blanks)) {
        if (fieldNumber(word, true, value) != RecordStatus::NotNumbers) return true;
    }
    return false;
}

// The text with the lines that hold no data turned into blanks, so that the readers pass
// them as empty lines and every other line keeps its number: the header lines before the
// first line holding a number (column names as loggers and spreadsheets write them), and
// comment lines, whose first character after blanks is '#', wherever they stand. Beside it
// the last header line that is not blank and the first line holding a number, with its
// number.
struct PreparedText {
    std::string text;
    std::string_view lastHeader;
    std::optional<std::string_view> firstNumberLine;
    int firstNumberLineNumber = 0;
};

PreparedText prepare(std::string_view text, bool decimalCommas) {
    PreparedText prepared{std::string(text), {}, std::nullopt, 0};
    for (TextPosition pos;;) {
        const TextLine line = lineAt(text, pos);
        if (line.atEnd) break;
        bool skip = isCommentLine(line.text);
        if (!skip && !prepared.firstNumberLine) {
            if (holdsNumber(line.text, decimalCommas)) {
                prepared.firstNumberLine = line.text;
                prepared.firstNumberLineNumber = pos.line;
            } else {
                skip = true;
                if (!trimmed(line.text).empty()) prepared.lastHeader = line.text;
            }
        }
        if (skip) {
            const auto start = static_cast<std::size_t>(line.text.data() - text.data());
            prepared.text.replace(start, line.text.size(), line.text.size(), ' ');
        }
        pos = line.next;
    }
    return prepared;
}

class PointList {
  public:
    void add(float x, float v) {
        if (data_.pointCount < MaxPoints) {
            const auto i = static_cast<std::size_t>(data_.pointCount++);
            data_.x[i] = x;
            data_.v[i] = v;
        }
        ++data_.pointsInFile;
    }
    DataFileContents loaded() {
        data_.status = data_.pointCount > 0 ? DataFileContents::Loaded : DataFileContents::NoPoints;
        return std::move(data_);
    }

  private:
    DataFileContents data_;
};

// Nothing of a file that cannot be read is handed on.
DataFileContents refused(RecordStatus status, int line) {
    DataFileContents bad;
    bad.status = status == RecordStatus::OutOfRange ? DataFileContents::OutOfRange
                                                    : DataFileContents::NotNumbers;
    bad.line = line;
    return bad;
}

// The first two numbers of each point, in free format.
DataFileContents readFirstTwoNumbers(std::string_view text) {
    PointList points;
    for (TextPosition pos;;) {
        std::array<float, 2> point{};
        const RecordResult r = readFreeFormat(text, pos, point);
        if (r.status == RecordStatus::EndOfText) break;
        if (r.status != RecordStatus::Complete) return refused(r.status, r.next.line);
        points.add(point[0], point[1]);
        pos = r.next;
    }
    return points.loaded();
}

// The points from the fields of the lines: with the first two columns, the first two
// fields of a point, which may run over two lines; with others, a line per point.
DataFileContents readFields(std::string_view text, Separator separator, bool decimalCommas,
                            const DataColumns& columns) {
    PointList points;
    const auto needed = static_cast<std::size_t>(std::max(columns.x, columns.v));
    std::array<float, 2> pending{};
    std::size_t count = 0;
    for (TextPosition pos;;) {
        const int lineNumber = pos.line;
        const TextLine line = lineAt(text, pos);
        if (line.atEnd) break;
        pos = line.next;
        const std::vector<std::string_view> fields = splitFields(line.text, separator);
        if (fields.empty()) continue;
        if (!columns.firstTwo()) {
            if (fields.size() < needed) return refused(RecordStatus::NotNumbers, lineNumber);
            float x = 0.0f, v = 0.0f;
            for (const auto& [column, value] :
                 {std::pair{columns.x, &x}, std::pair{columns.v, &v}}) {
                const RecordStatus status = fieldNumber(
                    fields[static_cast<std::size_t>(column - 1)], decimalCommas, *value);
                if (status != RecordStatus::Complete) return refused(status, lineNumber);
            }
            points.add(x, v);
            continue;
        }
        for (const std::string_view field : fields) {
            const RecordStatus status = fieldNumber(field, decimalCommas, pending[count]);
            if (status != RecordStatus::Complete) return refused(status, lineNumber);
            if (++count == 2) {
                points.add(pending[0], pending[1]);
                count = 0;
                break;  // the rest of the line is not read
            }
        }
    }
    return points.loaded();
}

// One reading of the whole file: as the free-format numbers it is, or as ';'-separated
// fields with decimal commas.
DataFileContents readPoints(std::string_view text, const std::optional<ColumnRequest>& request,
                            bool decimalCommas) {
    const PreparedText prepared = prepare(text, decimalCommas);
    const std::string_view first = prepared.firstNumberLine.value_or(std::string_view{});
    Separator separator = Separator::Blanks;
    if (decimalCommas) {
        separator = Separator::Semicolon;
    } else if (first.find(',') != std::string_view::npos) {
        separator = Separator::Comma;
    } else if (first.find('\t') != std::string_view::npos) {
        separator = Separator::Tab;
    }
    const std::size_t fields = splitFields(first, separator).size();
    std::vector<std::string> header;
    for (const std::string_view name : splitFields(prepared.lastHeader, separator)) {
        header.emplace_back(name);
    }
    // Names between blanks match the columns only when there is one for each; a header
    // such as "station (m)   SP (mV)" names none of them.
    if (separator == Separator::Blanks && header.size() != fields) header.clear();

    DataColumns columns;
    if (prepared.firstNumberLine) {
        const ColumnChoice choice = chooseColumns(
            {header, static_cast<int>(fields), separator != Separator::Blanks}, request);
        if (!choice.columns) {
            DataFileContents bad;
            bad.status = DataFileContents::BadColumns;
            bad.line = prepared.firstNumberLineNumber;
            bad.columnError = choice.error;
            return bad;
        }
        columns = *choice.columns;
    }
    DataFileContents data = columns.firstTwo() && !decimalCommas
                                ? readFirstTwoNumbers(prepared.text)
                                : readFields(prepared.text, separator, decimalCommas, columns);
    if (data.status == DataFileContents::Loaded) {
        data.columns = columns;
        data.decimalCommas = decimalCommas;
    }
    return data;
}

// How far a reading that failed got: the line it stopped at (for columns that do not fit,
// the first number line, where they were looked for), 0 when it found no number.
int reach(const DataFileContents& data) {
    return data.status == DataFileContents::NoPoints ? 0 : data.line;
}

}  // namespace

DataFileContents parseDataFile(std::string_view fileText,
                               const std::optional<ColumnRequest>& request) {
    const std::string_view text = beforeEndOfFileMark(fileText);
    DataFileContents first = readPoints(text, request, false);
    if (first.status == DataFileContents::Loaded || text.find(';') == std::string_view::npos) {
        return first;
    }
    DataFileContents again = readPoints(text, request, true);
    if (again.status == DataFileContents::Loaded || reach(again) > reach(first)) return again;
    return first;
}

void applyDataFile(const DataFileContents& data, ProfileData& profile, ModelTable& table,
                   ModelCurve& curve) {
    curve.sampleV.fill(0.0f);
    // The contents hold zeros beyond their points, so the whole arrays are copied.
    profile.x = data.x;
    profile.v = data.v;
    profile.pointCount = std::clamp(data.pointCount, 0, MaxPoints);
    curve.sampleCount = 0;
    table.nextRow = 1.0f;
}

}  // namespace korvelan
