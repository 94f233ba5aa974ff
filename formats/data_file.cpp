#include "formats/data_file.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/free_format.h"

namespace korvelan {

namespace {

// How the fields of a number line are separated.
enum class Separator { Blanks, Comma, Tab, Semicolon };

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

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

// A number of the file: as a 32-bit real, and as its text says it.
struct Number {
    float value = 0.0f;
    double exact = 0.0;
};

// A field as a number; with decimal commas a ',' stands for the point.
RecordStatus fieldNumber(std::string_view field, bool decimalCommas, Number& number) {
    std::string dotted;
    if (decimalCommas) {
        dotted = field;
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        field = dotted;
    }
    float value = 0.0f;
    const RecordStatus status = readNumber(field, value);
    if (status != RecordStatus::Complete) return status;
    number.value = value;
    number.exact = parseExactNumber(field).value_or(static_cast<double>(value));
    return RecordStatus::Complete;
}

// Where a reading with decimal commas first met a number with each decimal mark.
struct DecimalMarks {
    int comma = 0;
    int point = 0;

    void note(std::string_view field, int line) {
        if (comma == 0 && field.find(',') != std::string_view::npos) comma = line;
        if (point == 0 && field.find('.') != std::string_view::npos) point = line;
    }
    void add(const DecimalMarks& other) {
        const auto earlier = [](int a, int b) {
            return a == 0 ? b : (b == 0 ? a : std::min(a, b));
        };
        comma = earlier(comma, other.comma);
        point = earlier(point, other.point);
    }
};

// Whether a line holds a number in the form of the reading: for the first, a word between
// blanks, tabs and commas; with decimal commas, one between blanks, tabs and semicolons.
bool holdsNumber(std::string_view line, bool decimalCommas) {
    if (!decimalCommas) return lineHoldsNumber(line);
    std::string words(line);
    std::replace(words.begin(), words.end(), ';', ' ');
    Number number;
    for (const std::string_view word : splitFields(words, Separator::Blanks)) {
        if (fieldNumber(word, true, number) != RecordStatus::NotNumbers) return true;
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

// A field of a column that x may come from when the header names none: its number, if it
// is one.
struct Cell {
    Number number;
    bool isNumber = false;
};

// The points of one reading of the file, in file order, before they are made profiles.
struct PointTable {
    DataFileContents::Status status = DataFileContents::NoPoints;
    int line = 0;
    std::string error;
    DataColumns columns;
    std::vector<std::string> header;
    bool decimalCommas = false;

    // For each point: x (the easting with coordinates), the northing, V, the line where it
    // starts and the index of its survey line in lineValues.
    std::vector<Number> x;
    std::vector<double> northing;
    std::vector<float> v;
    std::vector<int> textLine;
    std::vector<std::uint32_t> lineOf;
    std::vector<std::string> lineValues;
    std::unordered_map<std::string, std::uint32_t> lineIndex;

    // With a monotonic x: the columns left of V it may come from, nearest first, and their
    // fields, a row of candidates.size() cells for each point.
    std::vector<int> candidates;
    std::vector<Cell> cells;

    // With decimal commas: the marks met in the numbers of each column (index = column).
    std::vector<DecimalMarks> marks;

    std::size_t points() const { return v.size(); }

    void refuse(RecordStatus s, int at) {
        status = s == RecordStatus::OutOfRange ? DataFileContents::OutOfRange
                                               : DataFileContents::NotNumbers;
        line = at;
    }
    void addPoint(Number px, double pn, float pv, int at, std::string_view lineValue) {
        x.push_back(px);
        northing.push_back(pn);
        v.push_back(pv);
        textLine.push_back(at);
        if (columns.line == 0) return;
        const auto [entry, added] = lineIndex.try_emplace(
            std::string(lineValue), static_cast<std::uint32_t>(lineValues.size()));
        if (added) lineValues.emplace_back(lineValue);
        lineOf.push_back(entry->second);
    }
    void noteMark(int column, std::string_view field, int at) {
        if (!decimalCommas) return;
        const auto c = static_cast<std::size_t>(column);
        if (marks.size() <= c) marks.resize(c + 1);
        marks[c].note(field, at);
    }
};

// The first line from `pos` that holds anything but blanks: where a record read from there
// begins.
int recordLine(std::string_view text, TextPosition pos) {
    int line = pos.line;
    for (std::size_t i = pos.offset; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++line;
        } else if (!isBlank(c) && c != '\r') {
            break;
        }
    }
    return line;
}

// The first two numbers of each point, in free format.
void readFirstTwoNumbers(std::string_view text, PointTable& t) {
    for (TextPosition pos;;) {
        std::array<float, 2> point{};
        std::array<double, 2> exact{};
        const RecordResult r = readFreeFormat(text, pos, point, NumberForm::Real, exact);
        if (r.status == RecordStatus::EndOfText) break;
        if (r.status != RecordStatus::Complete) return t.refuse(r.status, r.next.line);
        t.addPoint({point[0], exact[0]}, 0.0, point[1], recordLine(text, pos), {});
        pos = r.next;
    }
    t.status = t.points() > 0 ? DataFileContents::Loaded : DataFileContents::NoPoints;
}

// The points from the fields of the lines: with the first two columns and no line column,
// the first two fields of a point, which may run over two lines; otherwise a line per point.
void readFields(std::string_view text, Separator separator, PointTable& t) {
    const DataColumns& c = t.columns;
    const bool spanning = c.firstTwo() && c.line == 0;
    const auto needed = static_cast<std::size_t>(std::max({c.x, c.northing, c.v, c.line}));
    std::array<Number, 2> pending{};
    std::size_t count = 0;
    int pendingLine = 0;
    for (TextPosition pos;;) {
        const int lineNumber = pos.line;
        const TextLine line = lineAt(text, pos);
        if (line.atEnd) break;
        pos = line.next;
        const std::vector<std::string_view> fields = splitFields(line.text, separator);
        if (fields.empty()) continue;
        const auto read = [&](int column, Number& number) {
            const std::string_view field = fields[static_cast<std::size_t>(column - 1)];
            const RecordStatus status = fieldNumber(field, t.decimalCommas, number);
            if (status != RecordStatus::Complete) {
                t.refuse(status, lineNumber);
                return false;
            }
            t.noteMark(column, field, lineNumber);
            return true;
        };
        if (spanning) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const RecordStatus status = fieldNumber(fields[i], t.decimalCommas, pending[count]);
                if (status != RecordStatus::Complete) return t.refuse(status, lineNumber);
                t.noteMark(static_cast<int>(count) + 1, fields[i], lineNumber);
                if (count == 0) pendingLine = lineNumber;
                if (++count == 2) {
                    t.addPoint(pending[0], 0.0, pending[1].value, pendingLine, {});
                    count = 0;
                    break;  // the rest of the line is not read
                }
            }
            continue;
        }
        if (fields.size() < needed) return t.refuse(RecordStatus::NotNumbers, lineNumber);
        Number x, northing, v;
        if (c.x > 0 && !read(c.x, x)) return;
        if (c.position == DataColumns::Coordinates && !read(c.northing, northing)) return;
        if (!read(c.v, v)) return;
        for (const int column : t.candidates) {
            Cell cell;
            const auto i = static_cast<std::size_t>(column - 1);
            if (i < fields.size()) {
                cell.isNumber =
                    fieldNumber(fields[i], t.decimalCommas, cell.number) == RecordStatus::Complete;
                if (cell.isNumber) t.noteMark(column, fields[i], lineNumber);
            }
            t.cells.push_back(cell);
        }
        const std::string_view lineValue =
            c.line > 0 ? fields[static_cast<std::size_t>(c.line - 1)] : std::string_view{};
        t.addPoint(x, northing.exact, v.value, lineNumber, lineValue);
    }
    t.status = t.points() > 0 ? DataFileContents::Loaded : DataFileContents::NoPoints;
}

// One reading of the whole file: as the free-format numbers it is, or as ';'-separated
// fields with decimal commas.
PointTable readPoints(std::string_view text, const std::optional<ColumnRequest>& request,
                      const std::optional<ColumnName>& lineColumn, bool decimalCommas) {
    PointTable t;
    t.decimalCommas = decimalCommas;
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
    for (const std::string_view name : splitFields(prepared.lastHeader, separator)) {
        t.header.emplace_back(trimmed(name));
    }
    // Names between blanks match the columns only when there is one for each; a header
    // such as "station (m)   SP (mV)" names none of them.
    if (separator == Separator::Blanks && t.header.size() != fields) t.header.clear();

    if (!prepared.firstNumberLine) return t;  // no points
    const ColumnChoice choice = chooseColumns(
        {t.header, static_cast<int>(fields), separator != Separator::Blanks}, request, lineColumn);
    if (!choice.columns) {
        t.status = DataFileContents::BadColumns;
        t.line = prepared.firstNumberLineNumber;
        t.error = choice.error;
        return t;
    }
    t.columns = *choice.columns;
    if (t.columns.position == DataColumns::Monotonic) {
        for (int column = t.columns.v - 1; column >= 1; --column) {
            if (column != t.columns.line) t.candidates.push_back(column);
        }
    }
    const bool freeFormat = t.columns.firstTwo() && t.columns.line == 0 && !decimalCommas;
    if (freeFormat) {
        readFirstTwoNumbers(prepared.text, t);
    } else {
        readFields(prepared.text, separator, t);
    }
    return t;
}

// --- the profiles

// x that decrease without turning back are held in reverse; x that turn back are held as
// they stand, and the point where they turn is named.
void walkingDirection(DataProfile& p) {
    int direction = 0;
    for (std::size_t i = 1; i < p.x.size(); ++i) {
        if (p.x[i] == p.x[i - 1]) continue;
        const int sign = p.x[i] > p.x[i - 1] ? 1 : -1;
        if (direction == 0) {
            direction = sign;
        } else if (sign != direction) {
            p.turnsBackAt = static_cast<std::int64_t>(i) + 1;
            return;
        }
    }
    if (direction < 0) {
        std::reverse(p.x.begin(), p.x.end());
        std::reverse(p.v.begin(), p.v.end());
        p.reversed = true;
    }
}

// A real of the profile as a 32-bit real, when it is one.
bool toSingle(double value, float& single) {
    if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) return false;
    single = static_cast<float>(value);
    return true;
}

std::string quotedNames(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "'" : ", '") + name + "'";
    return list;
}

// Makes the profiles of a table's points; a profile that cannot be made leaves the contents
// saying why.
class ProfileMaker {
  public:
    ProfileMaker(const PointTable& t, DataFileContents& d) : t_(t), d_(d) {}

    // Profile `p` of the table's points `rows` (in file order); false when it cannot be made.
    bool make(const std::vector<std::size_t>& rows, DataProfile& p) {
        const std::size_t n = rows.size();
        p.columns = t_.columns;
        p.x.assign(n, 0.0f);
        p.v.resize(n);
        for (std::size_t i = 0; i < n; ++i) p.v[i] = t_.v[rows[i]];
        if (p.columns.position == DataColumns::Coordinates) {
            if (!alongTheLine(rows, p)) return false;
        } else {
            std::vector<Number> positions(n);
            if (p.columns.position == DataColumns::Monotonic) {
                if (!monotonicColumn(rows, p, positions)) return false;
            } else {
                for (std::size_t i = 0; i < n; ++i) positions[i] = t_.x[rows[i]];
            }
            if (!fromOffset(rows, positions, p)) return false;
        }
        walkingDirection(p);
        return true;
    }

  private:
    bool outOfRange(int line) {
        d_.status = DataFileContents::OutOfRange;
        d_.line = line;
        return false;
    }

    // x from the nearest column left of V whose numbers strictly increase or strictly
    // decrease over the points.
    bool monotonicColumn(const std::vector<std::size_t>& rows, DataProfile& p,
                         std::vector<Number>& positions) {
        const std::size_t width = t_.candidates.size();
        for (std::size_t k = 0; k < width; ++k) {
            const auto cell = [&](std::size_t i) -> const Cell& {
                return t_.cells[rows[i] * width + k];
            };
            bool usable = cell(0).isNumber;
            int direction = 0;
            for (std::size_t i = 1; usable && i < rows.size(); ++i) {
                const double step = cell(i).number.exact - cell(i - 1).number.exact;
                const int sign = step > 0.0 ? 1 : step < 0.0 ? -1 : 0;
                if (!cell(i).isNumber || sign == 0 || (direction != 0 && sign != direction)) {
                    usable = false;
                }
                direction = sign;
            }
            if (!usable) continue;
            p.columns.x = t_.candidates[k];
            const auto at = static_cast<std::size_t>(p.columns.x - 1);
            p.columns.xName = at < t_.header.size() ? t_.header[at] : std::string();
            for (std::size_t i = 0; i < rows.size(); ++i) positions[i] = cell(i).number;
            return true;
        }
        d_.status = DataFileContents::NoPositionColumn;
        d_.columnError = "its header names no column for x, and no column left of '" +
                         t_.columns.vName + "' strictly increases or decreases";
        if (p.isLine) d_.columnError += " in line '" + p.lineValue + "'";
        d_.columnError += " (its columns: " + quotedNames(t_.header) + ")";
        return false;
    }

    // Positions outside the plain range: every x measured from the first.
    bool fromOffset(const std::vector<std::size_t>& rows, const std::vector<Number>& positions,
                    DataProfile& p) {
        const bool plain = std::all_of(positions.begin(), positions.end(), [](const Number& n) {
            return n.exact >= LowestPlainX && n.exact <= HighestPlainX;
        });
        for (std::size_t i = 0; plain && i < positions.size(); ++i) p.x[i] = positions[i].value;
        if (plain) return true;
        p.hasXOffset = true;
        p.xOffset = positions.front().exact;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (!toSingle(positions[i].exact - p.xOffset, p.x[i])) {
                return outOfRange(t_.textLine[rows[i]]);
            }
        }
        return true;
    }

    // x along the straight line that fits the stations best (projectOntoLine).
    bool alongTheLine(const std::vector<std::size_t>& rows, DataProfile& p) {
        std::vector<double> easting(rows.size()), northing(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            easting[i] = t_.x[rows[i]].exact;
            northing[i] = t_.northing[rows[i]];
        }
        const LineProjection line = projectOntoLine(easting, northing);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!toSingle(line.along[i], p.x[i])) return outOfRange(t_.textLine[rows[i]]);
        }
        p.hasSurveyLine = true;
        p.surveyLine = line.line;
        p.farthestFromLine = line.farthest;
        p.lineLength = line.length;
        return true;
    }

    const PointTable& t_;
    DataFileContents& d_;
};

enum class Split { Whole, One, Every };

// The contents of a table read: its profiles as asked for, or why they cannot be made.
DataFileContents profilesOf(const PointTable& t, Split split,
                            const std::optional<std::string>& value) {
    DataFileContents d;
    d.status = t.status;
    d.line = t.line;
    d.columnError = t.error;
    d.header = t.header;
    if (t.status != DataFileContents::Loaded) return d;
    d.columns = t.columns;
    d.decimalCommas = t.decimalCommas;
    d.lineValues = t.lineValues;

    std::vector<std::vector<std::size_t>> sets;
    std::vector<std::string> values;
    const bool lines = t.columns.line > 0;
    if (!lines || split == Split::Whole) {
        if (split == Split::One && value) {
            d.status = DataFileContents::NoSuchLine;
            d.columnError = "it has no column naming its lines, so no line '" + *value + "'";
            return d;
        }
        sets.emplace_back(t.points());
        for (std::size_t i = 0; i < t.points(); ++i) sets.back()[i] = i;
        values.emplace_back();
    } else {
        std::vector<std::uint32_t> wanted;
        if (split == Split::Every) {
            for (std::uint32_t k = 0; k < t.lineValues.size(); ++k) wanted.push_back(k);
        } else if (!value) {
            wanted.push_back(0);
        } else {
            const auto found = t.lineIndex.find(*value);
            if (found == t.lineIndex.end()) {
                d.status = DataFileContents::NoSuchLine;
                d.columnError = "it has no line '" + *value + "' in column " +
                                std::to_string(t.columns.line) +
                                (t.columns.lineName.empty() ? "" : " (" + t.columns.lineName + ")");
                return d;
            }
            wanted.push_back(found->second);
        }
        std::vector<std::int64_t> setOf(t.lineValues.size(), -1);
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            setOf[wanted[k]] = static_cast<std::int64_t>(k);
            values.push_back(t.lineValues[wanted[k]]);
        }
        sets.resize(wanted.size());
        for (std::size_t i = 0; i < t.points(); ++i) {
            const std::int64_t set = setOf[t.lineOf[i]];
            if (set >= 0) sets[static_cast<std::size_t>(set)].push_back(i);
        }
    }

    ProfileMaker maker(t, d);
    d.profiles.resize(sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        DataProfile& p = d.profiles[k];
        p.isLine = lines && split != Split::Whole;
        p.lineValue = values[k];
        if (!maker.make(sets[k], p)) {
            d.profiles.clear();
            return d;
        }
    }
    // With decimal commas, the numbers taken must not also use the point as their mark.
    DecimalMarks used;
    for (const DataProfile& p : d.profiles) {
        for (const int column : {p.columns.x, p.columns.northing, p.columns.v}) {
            const auto c = static_cast<std::size_t>(column);
            if (column > 0 && c < t.marks.size()) used.add(t.marks[c]);
        }
    }
    if (used.comma > 0 && used.point > 0) {
        d.status = DataFileContents::MixedDecimalMarks;
        d.line = used.comma;
        d.otherLine = used.point;
        d.profiles.clear();
    }
    return d;
}

// How far a reading that failed got: the line it stopped at (for columns that do not fit,
// the first number line, where they were looked for), 0 when it found no number, and past
// every line when it read them all and only its profiles could not be made.
int reach(const DataFileContents& data) {
    switch (data.status) {
        case DataFileContents::NoPoints:
            return 0;
        case DataFileContents::NotNumbers:
        case DataFileContents::OutOfRange:
        case DataFileContents::BadColumns:
            return data.line;
        default:
            return INT_MAX;
    }
}

DataFileContents readDataFile(std::string_view fileText,
                              const std::optional<ColumnRequest>& request,
                              const std::optional<ColumnName>& lineColumn, Split split,
                              const std::optional<std::string>& value) {
    std::string_view text = fileText;
    if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
    text = beforeEndOfFileMark(text);
    DataFileContents first = profilesOf(readPoints(text, request, lineColumn, false), split, value);
    if (first.status == DataFileContents::Loaded || text.find(';') == std::string_view::npos) {
        return first;
    }
    DataFileContents again = profilesOf(readPoints(text, request, lineColumn, true), split, value);
    if (again.status == DataFileContents::Loaded || reach(again) > reach(first)) return again;
    return first;
}

}  // namespace

const DataProfile& DataFileContents::profile() const {
    static const DataProfile none;
    return profiles.empty() ? none : profiles.front();
}

DataFileContents parseDataFile(std::string_view text, const std::optional<ColumnRequest>& request) {
    return readDataFile(text, request, std::nullopt, Split::Whole, std::nullopt);
}

DataFileContents parseDataFileLine(std::string_view text,
                                   const std::optional<ColumnRequest>& request,
                                   const LineChoice& line) {
    return readDataFile(text, request, line.column, Split::One, line.value);
}

DataFileContents parseDataFileLines(std::string_view text,
                                    const std::optional<ColumnRequest>& request,
                                    const std::optional<ColumnName>& lineColumn) {
    return readDataFile(text, request, lineColumn, Split::Every, std::nullopt);
}

std::optional<std::size_t> profileOfPoints(std::span<const double> x, std::span<const double> v,
                                           DataProfile& p) {
    const std::size_t n = std::min(x.size(), v.size());
    p = DataProfile{};
    p.x.resize(n);
    p.v.resize(n);
    const bool plain = std::all_of(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n),
                                   [](double position) {
                                       return position >= LowestPlainX && position <= HighestPlainX;
                                   });
    if (!plain && n > 0) {
        p.hasXOffset = true;
        p.xOffset = x[0];
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!toSingle(x[i] - p.xOffset, p.x[i]) || !toSingle(v[i], p.v[i])) return i;
    }
    walkingDirection(p);
    return std::nullopt;
}

LineProjection projectOntoLine(std::span<const double> easting, std::span<const double> northing) {
    LineProjection r;
    const std::size_t n = std::min(easting.size(), northing.size());
    if (n == 0) return r;
    // About the first station, so that the digits of UTM coordinates are not lost.
    const double e0 = easting[0];
    const double n0 = northing[0];
    const auto east = [&](std::size_t i) { return easting[i] - e0; };
    const auto north = [&](std::size_t i) { return northing[i] - n0; };
    double meanE = 0.0, meanN = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        meanE += east(i);
        meanN += north(i);
    }
    meanE /= static_cast<double>(n);
    meanN /= static_cast<double>(n);
    double see = 0.0, snn = 0.0, sen = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double de = east(i) - meanE, dn = north(i) - meanN;
        see += de * de;
        snn += dn * dn;
        sen += de * dn;
    }
    const double theta = 0.5 * std::atan2(2.0 * sen, see - snn);
    double ue = std::cos(theta), un = std::sin(theta);
    std::vector<double>& along = r.along;
    along.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        along[i] = (east(i) - meanE) * ue + (north(i) - meanN) * un;
    }
    // x increases towards the last station (or, when it projects onto the first, towards
    // the first station that does not).
    double towards = along.back() - along.front();
    for (std::size_t i = 1; towards == 0.0 && i < n; ++i) towards = along[i] - along.front();
    if (towards < 0.0) {
        ue = -ue;
        un = -un;
        for (double& a : along) a = -a;
    }
    const double first = along.front();
    double lowest = 0.0, highest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        along[i] -= first;
        lowest = std::min(lowest, along[i]);
        highest = std::max(highest, along[i]);
        r.farthest =
            std::max(r.farthest, std::fabs((east(i) - meanE) * un - (north(i) - meanN) * ue));
    }
    r.line.easting = e0 + meanE + first * ue;
    r.line.northing = n0 + meanN + first * un;
    double azimuth = std::atan2(ue, un) * 180.0 / std::numbers::pi;
    if (azimuth < 0.0) azimuth += 360.0;
    if (!(azimuth < 360.0)) azimuth = 0.0;
    r.line.azimuth = azimuth;
    r.length = highest - lowest;
    return r;
}

std::string turnBackWords(std::int64_t point) {
    return "x turns back at point " + std::to_string(point);
}

void applyDataProfile(const DataProfile& data, ProfileData& profile, ModelTable& table,
                      ModelCurve& curve) {
    curve.sampleV.fill(0.0f);
    profile.x.fill(0.0f);
    profile.v.fill(0.0f);
    // The first MaxPoints in file order: at the end of a profile held in reverse.
    const std::size_t points = std::min(data.x.size(), data.v.size());
    const std::size_t held = std::min(points, static_cast<std::size_t>(MaxPoints));
    const std::size_t first = data.reversed ? points - held : 0;
    std::copy_n(data.x.begin() + static_cast<std::ptrdiff_t>(first), held, profile.x.begin());
    std::copy_n(data.v.begin() + static_cast<std::ptrdiff_t>(first), held, profile.v.begin());
    profile.pointCount = static_cast<std::int32_t>(held);
    profile.hasXOffset = data.hasXOffset;
    profile.xOffset = data.hasXOffset ? data.xOffset : 0.0;
    profile.hasSurveyLine = data.hasSurveyLine;
    profile.surveyLine = data.hasSurveyLine ? data.surveyLine : SurveyLine{};
    curve.sampleCount = 0;
    table.nextRow = 1.0f;
    table.regional = RegionalBackground{};
    table.masked.reset();
}

void applyDataFile(const DataFileContents& data, ProfileData& profile, ModelTable& table,
                   ModelCurve& curve) {
    applyDataProfile(data.profile(), profile, table, curve);
}

}  // namespace korvelan
