#include "formats/model_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <span>

#include "formats/free_format.h"
#include "formats/number_format.h"
#include "formats/real_chars.h"
#include "raster/pixel.h"
#include "records/curve_grid.h"

namespace korvelan {

namespace {

constexpr std::string_view LineEnd = "\r\n";

std::string rightAligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// A body field's width, and what it holds when its number does not fit.
constexpr int FixedWidth = 9;
constexpr std::string_view Asterisks = "*********";

std::string fixedField(float value) {
    return formatFixed(static_cast<double>(value), FixedWidth, 2);
}

bool fitsFixedField(float value) {
    return fixedField(value) != Asterisks;
}

// Whether the field's text reads back as the same value (a zero of either sign as zero).
bool fieldHolds(float value) {
    const std::string field = fixedField(value);
    if (field == Asterisks) return false;
    const std::optional<float> read = parseFixedField(field);
    return read && *read == value;
}

// The row's four field values, in the order of the body line.
std::array<float, 4> fieldValues(const BodyRow& row) {
    return {row.originX, row.moment, row.depth, row.polAngle};
}

}  // namespace

std::string formatFreeReal(float value) {
    constexpr std::size_t Width = 15;
    if (!std::isfinite(value)) return std::string(Width, '*');
    if (value == 0.0f) return rightAligned("0.000000E+00", Width);
    // Seven significant digits, rounded from the exact value of the real: d.dddddde±xx.
    // The text is put together in a buffer: a model file holds thousands of these.
    char buffer[32];
    const auto result =
        writeScientific(buffer, buffer + sizeof buffer, static_cast<double>(value), 6);
    std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = scientific.front() == '-';
    if (negative) scientific.remove_prefix(1);
    const std::size_t e = scientific.find('e');
    int magnitude = 0;  // the exponent's digits, after its sign
    std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), magnitude);
    const int exponent = scientific[e + 1] == '-' ? -magnitude : magnitude;
    char text[32];
    std::size_t n = 0;
    if (negative) text[n++] = '-';
    if (exponent >= 0 && exponent <= 6) {
        // Fixed-point: the seven digits with the point after the first exponent + 1 of
        // them, then zeros up to six decimals.
        const char digits[7] = {scientific[0], scientific[2], scientific[3], scientific[4],
                                scientific[5], scientific[6], scientific[7]};
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        for (std::size_t i = 0; i < whole; ++i) text[n++] = digits[i];
        text[n++] = '.';
        for (std::size_t i = whole; i < 7; ++i) text[n++] = digits[i];
        for (int i = 0; i < exponent; ++i) text[n++] = '0';
    } else {
        // The exponent's digits: two for every 32-bit real (E-45 to E+38).
        for (std::size_t i = 0; i < e; ++i) text[n++] = scientific[i];
        text[n++] = 'E';
        text[n++] = exponent < 0 ? '-' : '+';
        if (magnitude < 10) text[n++] = '0';
        n = static_cast<std::size_t>(std::to_chars(text + n, text + sizeof text, magnitude).ptr -
                                     text);
    }
    std::string field(n < Width ? Width - n : 0, ' ');
    field.append(text, n);
    return field;
}

std::string formatFreeInteger(std::int32_t value) {
    return rightAligned(std::to_string(value), 11);
}

std::string bodyCountLine(float nextRow) {
    return fixedField(nextRow - 1.0f);
}

std::string bodyLine(const BodyRow& row) {
    return fixedField(row.originX) + " " + std::string(row.bodyName.view()) + " " +
           fixedField(row.moment) + " " + fixedField(row.depth) + " " + fixedField(row.polAngle);
}

bool needsValuesLine(const ModelTable& table, int row) {
    if (row < 1 || row > table.bodyCount()) return false;
    const auto i = static_cast<std::size_t>(row - 1);
    const std::array<float, 4> values = fieldValues(table.rows[i]);
    // A value that is not a number has no text that reads back as itself.
    if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) {
        return false;
    }
    const bool overflows =
        !std::all_of(values.begin(), values.end(), [](float v) { return fitsFixedField(v); });
    const bool rounds =
        !std::all_of(values.begin(), values.end(), [](float v) { return fieldHolds(v); });
    return overflows || (table.valuesAsFound[i] && rounds);
}

int firstRowWithTooWideField(const ModelTable& table) {
    const int rows = table.bodyCount();
    for (int i = 1; i <= rows; ++i) {
        const std::array<float, 4> values =
            fieldValues(table.rows[static_cast<std::size_t>(i - 1)]);
        const bool tooWide =
            !std::all_of(values.begin(), values.end(), [](float v) { return fitsFixedField(v); });
        if (tooWide && !needsValuesLine(table, i)) return i;
    }
    return 0;
}

std::string countLine(std::int32_t count) {
    return " " + formatFreeInteger(count);
}

std::string pairLine(float first, float second) {
    return " " + formatFreeReal(first) + " " + formatFreeReal(second);
}

std::string shortestReal(float value) {
    char buffer[32];
    const auto result = writeShortest(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // The exponent without its plus sign and leading zeros: 2e6, 1.5e-7.
    if (const std::size_t e = text.find('e'); e != std::string::npos) {
        std::size_t digits = e + 1;
        if (text[digits] == '+') {
            text.erase(digits, 1);
        } else if (text[digits] == '-') {
            ++digits;
        }
        while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
    }
    return text;
}

namespace {

// A free-format real without its leading blanks.
std::string freeRealWord(float value) {
    const std::string text = formatFreeReal(value);
    return text.substr(text.find_first_not_of(' '));
}

// Whether the free-format real of 7 significant digits reads back as the value itself.
bool freeRealHolds(float value) {
    const std::optional<float> read = parseNumber(freeRealWord(value), NumberForm::Real);
    return read && *read == value;
}

// A value of a tagged line: the free-format real wherever it reads back as the value itself,
// otherwise (a value found by a refinement, with more than 7 digits) the shortest text that
// does.
std::string taggedReal(float value) {
    return !std::isfinite(value) || freeRealHolds(value) ? freeRealWord(value)
                                                         : shortestReal(value);
}

}  // namespace

std::string lowerDepthLine(int row, float lowerDepth, bool asFound) {
    return "#H " + std::to_string(row) + " " +
           (asFound ? taggedReal(lowerDepth) : freeRealWord(lowerDepth));
}

std::string valuesLine(int row, const BodyRow& values) {
    std::string line = "#V " + std::to_string(row);
    for (const float v : fieldValues(values)) line += " " + shortestReal(v);
    return line;
}

std::string regionalLine(const RegionalBackground& regional) {
    return "#R " + taggedReal(regional.centreX) + " " + taggedReal(regional.level) + " " +
           taggedReal(regional.gradient);
}

std::string maskLine(int point) {
    return "#X " + std::to_string(point);
}

namespace {

// The shortest text that reads back as the same 64-bit real.
std::string exactWord(double value) {
    char buffer[32];
    const auto result = writeShortest(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

std::string surveyLineLine(const SurveyLine& line) {
    return "#L " + exactWord(line.easting) + " " + exactWord(line.northing) + " " +
           exactWord(line.azimuth);
}

std::string offsetLine(double offset) {
    return "#O " + exactWord(offset);
}

std::string formatModelFile(const ModelTable& table, const ProfileData& profile,
                            const ModelCurve& curve) {
    std::string file;
    const auto line = [&file](const std::string& text) {
        file += text;
        file += LineEnd;
    };
    line(bodyCountLine(table.nextRow));
    const auto rows = static_cast<std::size_t>(table.bodyCount());
    for (std::size_t i = 0; i < rows; ++i) line(bodyLine(table.rows[i]));
    const std::int32_t points = std::clamp(profile.pointCount, 0, MaxPoints);
    line(countLine(points));
    for (std::size_t i = 0; i < static_cast<std::size_t>(points); ++i) {
        line(pairLine(profile.x[i], profile.v[i]));
    }
    const std::int32_t samples = std::clamp(curve.sampleCount, 0, MaxSamples);
    line(countLine(samples));
    for (std::size_t i = 0; i < static_cast<std::size_t>(samples); ++i) {
        line(pairLine(curve.sampleX[i], curve.sampleV[i]));
    }
    for (std::size_t i = 0; i < rows; ++i) {
        if (isSheetRow(table.rows[i]) && table.lowerDepthKnown[i] &&
            std::isfinite(table.lowerDepth[i])) {
            line(lowerDepthLine(static_cast<int>(i) + 1, table.lowerDepth[i],
                                table.valuesAsFound[i]));
        }
    }
    for (std::size_t i = 0; i < rows; ++i) {
        const int row = static_cast<int>(i) + 1;
        if (needsValuesLine(table, row)) line(valuesLine(row, table.rows[i]));
    }
    // A line's distances need no offset: the one excludes the other.
    if (profile.hasSurveyLine) {
        line(surveyLineLine(profile.surveyLine));
    } else if (profile.hasXOffset) {
        line(offsetLine(profile.xOffset));
    }
    if (table.regional.on) line(regionalLine(table.regional));
    for (std::size_t i = 0; i < static_cast<std::size_t>(points); ++i) {
        if (table.masked[i]) line(maskLine(static_cast<int>(i) + 1));
    }
    return file;
}

std::optional<float> parseFixedField(std::string_view field) {
    std::string text;
    for (const char c : field) {
        if (c != ' ') text += c;
    }
    if (text.empty()) return 0.0f;
    if (text.find('.') == std::string::npos) {
        // No decimal point: the last two digits of the number (before any exponent) are
        // its hundredths.
        std::size_t end = std::min(text.find_first_of("Ee"), text.size());
        const std::size_t start = text.front() == '+' || text.front() == '-' ? 1 : 0;
        if (end <= start) return std::nullopt;
        if (end - start < 2) {  // 5 reads as .05
            text.insert(start, 2 - (end - start), '0');
            end = start + 2;
        }
        text.insert(end - 2, ".");
    }
    return parseNumber(text, NumberForm::Real);
}

bool isAsteriskField(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    const std::size_t last = field.find_last_not_of(' ');
    return field.substr(first, last - first + 1) == Asterisks;
}

namespace {

// Reads one free-format record into `values`, or says what was wrong and where.
bool readRecord(std::string_view text, TextPosition& pos, std::span<float> values, NumberForm form,
                ModelFileContents& m) {
    const RecordResult r = readFreeFormat(text, pos, values, form);
    if (r.status == RecordStatus::Complete) {
        pos = r.next;
        return true;
    }
    m.problemLine = r.next.line;
    switch (r.status) {
        case RecordStatus::EndOfText:
            m.problem = "the file ends early";
            break;
        case RecordStatus::NotNumbers:
            m.problem = "not the numbers expected";
            break;
        case RecordStatus::OutOfRange:
            m.problem = "a number out of range";
            break;
        case RecordStatus::Complete:
            break;
    }
    return false;
}

// A count line: an integer from `lowest` to `highest`.
bool readCount(std::string_view text, TextPosition& pos, std::int64_t lowest, std::int64_t highest,
               std::int64_t& count, ModelFileContents& m) {
    const int line = pos.line;
    float value = 0.0f;
    if (!readRecord(text, pos, {&value, 1}, NumberForm::Integer, m)) return false;
    if (value < static_cast<float>(lowest) || value > static_cast<float>(highest)) {
        m.problemLine = line;
        m.problem = "a count beyond the capacity";
        return false;
    }
    count = truncToInt32(static_cast<double>(value));
    return true;
}

// `count` records of two reals: the first `held` into `first` and `second`, the rest read and
// passed over.
bool readPairs(std::string_view text, TextPosition& pos, std::int64_t count, std::size_t held,
               std::vector<float>& first, std::vector<float>& second, ModelFileContents& m) {
    first.resize(held);
    second.resize(held);
    for (std::int64_t i = 0; i < count; ++i) {
        std::array<float, 2> pair{};
        if (!readRecord(text, pos, pair, NumberForm::Real, m)) return false;
        if (static_cast<std::size_t>(i) < held) {
            first[static_cast<std::size_t>(i)] = pair[0];
            second[static_cast<std::size_t>(i)] = pair[1];
        }
    }
    return true;
}

// Body line `number` (1-based) at its fixed columns; columns beyond the end of the line are
// blank.
bool readBodyLine(std::string_view text, TextPosition& pos, int number, BodyRow& row,
                  ModelFileContents& m) {
    const TextLine line = lineAt(text, pos);
    m.problemLine = pos.line;
    if (line.atEnd) {
        m.problem = "the file ends early";
        return false;
    }
    if (line.text.find_first_not_of(" \t") == std::string_view::npos) {
        m.problem = "a blank line in place of a body";
        return false;
    }
    const auto columns = [&line](std::size_t first, std::size_t count) {
        return first - 1 < line.text.size() ? line.text.substr(first - 1, count)
                                            : std::string_view{};
    };
    // Nine asterisks stand for a value that was too wide for its columns when the file was
    // written: it is lost, and reads as 0 so that the rest of the model is not.
    bool asterisks = false;
    const auto field = [&](std::size_t first) -> std::optional<float> {
        const std::string_view columnText = columns(first, Asterisks.size());
        if (isAsteriskField(columnText)) {
            asterisks = true;
            return 0.0f;
        }
        return parseFixedField(columnText);
    };
    const std::optional<float> originX = field(1);
    const std::optional<float> moment = field(20);
    const std::optional<float> depth = field(30);
    const std::optional<float> polAngle = field(40);
    if (!originX || !moment || !depth || !polAngle) {
        m.problem = "a body field that is not a number";
        return false;
    }
    m.asteriskFields[static_cast<std::size_t>(number - 1)] = asterisks;
    row.originX = *originX;
    row.bodyName.assign(columns(11, 8));
    row.moment = *moment;
    row.depth = *depth;
    row.polAngle = *polAngle;
    pos = line.next;
    return true;
}

// The words of a line, split at blanks and tabs.
std::size_t splitWords(std::string_view line, std::span<std::string_view> words) {
    std::size_t count = 0, i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (count == words.size()) return count + 1;  // more words than expected
        words[count++] = line.substr(start, i - start);
    }
    return count;
}

// A whole number of at most `digits` digits, without sign, from 1 to `highest`.
std::optional<int> lineNumber(std::string_view digits, std::size_t most, int highest) {
    if (digits.empty() || digits.size() > most ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (number < 1 || number > highest) return std::nullopt;
    return number;
}

// A finite real of a tagged line.
std::optional<float> lineReal(std::string_view word) {
    const std::optional<float> value = parseNumber(word, NumberForm::Real);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// One "#H <row> <H>" line: the row a sheet of the table without an H yet, H a finite real.
bool readLowerDepthLine(std::string_view line, ModelFileContents& m) {
    std::array<std::string_view, 3> words{};
    if (splitWords(line, words) != 3) return false;
    const std::optional<int> row = lineNumber(words[1], 2, m.rowCount);
    if (!row) return false;
    const auto index = static_cast<std::size_t>(*row - 1);
    if (!isSheetRow(m.rows[index]) || m.lowerDepthKnown[index]) return false;
    const std::optional<float> value = lineReal(words[2]);
    if (!value) return false;
    m.lowerDepth[index] = *value;
    m.lowerDepthKnown[index] = true;
    // An H that 7 digits cannot hold was found, not typed: it is written again as exactly.
    if (!freeRealHolds(*value)) m.valuesAsFound[index] = true;
    return true;
}

// One "#V <row> <x0> <M> <h> <angle>" line: a row of the table without one yet, and four
// finite reals, which replace what its fields hold.
bool readValuesLine(std::string_view line, ModelFileContents& m) {
    std::array<std::string_view, 6> words{};
    if (splitWords(line, words) != 6) return false;
    const std::optional<int> row = lineNumber(words[1], 2, m.rowCount);
    if (!row) return false;
    const auto index = static_cast<std::size_t>(*row - 1);
    if (m.valuesLine[index]) return false;
    std::array<float, 4> values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::optional<float> value = lineReal(words[k + 2]);
        if (!value) return false;
        values[k] = *value;
    }
    BodyRow& r = m.rows[index];
    r.originX = values[0];
    r.moment = values[1];
    r.depth = values[2];
    r.polAngle = values[3];
    m.valuesLine[index] = true;
    m.valuesAsFound[index] = true;
    return true;
}

// The one "#R <xc> <a> <g>" line: three finite reals.
bool readRegionalLine(std::string_view line, ModelFileContents& m) {
    std::array<std::string_view, 4> words{};
    if (m.regional.on || splitWords(line, words) != 4) return false;
    const std::optional<float> centre = lineReal(words[1]);
    const std::optional<float> level = lineReal(words[2]);
    const std::optional<float> gradient = lineReal(words[3]);
    if (!centre || !level || !gradient) return false;
    m.regional = RegionalBackground{true, *centre, *level, *gradient};
    return true;
}

// A finite 64-bit real of a tagged line.
std::optional<double> lineExact(std::string_view word) {
    const std::optional<double> value = parseExactNumber(word);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The one "#L <E0> <N0> <azimuth>" line: three finite reals, and no "#O" line.
bool readSurveyLineLine(std::string_view line, ModelFileContents& m) {
    std::array<std::string_view, 4> words{};
    if (m.hasSurveyLine || m.hasXOffset || splitWords(line, words) != 4) return false;
    const std::optional<double> easting = lineExact(words[1]);
    const std::optional<double> northing = lineExact(words[2]);
    const std::optional<double> azimuth = lineExact(words[3]);
    if (!easting || !northing || !azimuth) return false;
    m.hasSurveyLine = true;
    m.surveyLine = SurveyLine{*easting, *northing, *azimuth};
    return true;
}

// The one "#O <offset>" line: a finite real, and no "#L" line.
bool readOffsetLine(std::string_view line, ModelFileContents& m) {
    std::array<std::string_view, 2> words{};
    if (m.hasXOffset || m.hasSurveyLine || splitWords(line, words) != 2) return false;
    const std::optional<double> offset = lineExact(words[1]);
    if (!offset) return false;
    m.hasXOffset = true;
    m.xOffset = *offset;
    return true;
}

// One "#X <point>" line: a point of the file not masked yet.
bool readMaskLine(std::string_view line, ModelFileContents& m) {
    std::array<std::string_view, 2> words{};
    if (splitWords(line, words) != 2) return false;
    const std::optional<int> point =
        lineNumber(words[1], 8, static_cast<int>(std::min<std::int64_t>(m.pointsInFile, INT_MAX)));
    if (!point) return false;
    const auto i = static_cast<std::size_t>(*point - 1);
    if (i >= m.masked.size()) return true;  // a point passed over
    if (m.masked[i]) return false;
    m.masked[i] = true;
    return true;
}

// The tagged lines: a tag followed by a blank or the line's end, and what is wrong when its
// line is not well-formed.
struct TaggedLine {
    std::string_view tag;
    bool (*read)(std::string_view, ModelFileContents&);
    std::string_view problem;
};
constexpr std::array<TaggedLine, 6> TaggedLines{{
    {"#H", readLowerDepthLine, "a #H line that gives no sheet's H"},
    {"#V", readValuesLine, "a #V line that is malformed, repeated or names no row"},
    {"#L", readSurveyLineLine, "a #L line that is malformed, repeated or beside #O"},
    {"#O", readOffsetLine, "a #O line that is malformed, repeated or beside #L"},
    {"#R", readRegionalLine, "a #R line that is malformed or repeated"},
    {"#X", readMaskLine, "a #X line that names no point, or one twice"},
}};

// What may follow the last sample: blank lines, lines beginning with "#", and the tagged
// lines, in any order, which must be well-formed.
bool readLinesAfterSamples(std::string_view text, TextPosition pos, ModelFileContents& m) {
    for (;;) {
        const TextLine line = lineAt(text, pos);
        if (line.atEnd) return true;
        const std::size_t first = line.text.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            const std::string_view content = line.text.substr(first);
            m.problemLine = pos.line;
            if (content.front() != '#') {
                m.problem = "more text after the last sample";
                return false;
            }
            for (const TaggedLine& tagged : TaggedLines) {
                const bool tagMatches =
                    content.starts_with(tagged.tag) &&
                    (content.size() == 2 || content[2] == ' ' || content[2] == '\t');
                if (tagMatches && !tagged.read(content, m)) {
                    m.problem = tagged.problem;
                    return false;
                }
            }
        }
        pos = line.next;
    }
}

}  // namespace

ModelFileContents parseModelFile(std::string_view text) {
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
    text = beforeEndOfFileMark(text);
    ModelFileContents m;
    TextPosition pos;

    const int countLineNumber = pos.line;
    if (!readRecord(text, pos, {&m.bodyCount, 1}, NumberForm::Real, m)) return m;
    // The count is a real; its whole part counts the rows, and a negative count would
    // make nextRow point before the table.
    if (m.bodyCount < 0.0f || m.bodyCount >= static_cast<float>(MaxBodies + 1)) {
        m.problemLine = countLineNumber;
        m.problem = "a count beyond the capacity";
        return m;
    }
    m.rowCount = truncToInt32(static_cast<double>(m.bodyCount));
    for (std::size_t i = 0; i < static_cast<std::size_t>(m.rowCount); ++i) {
        if (!readBodyLine(text, pos, static_cast<int>(i) + 1, m.rows[i], m)) return m;
    }

    if (!readCount(text, pos, 1, MostModelFileRecords, m.pointsInFile, m)) return m;
    m.pointCount = static_cast<std::int32_t>(std::min<std::int64_t>(m.pointsInFile, MaxPoints));
    const auto points = static_cast<std::size_t>(m.pointCount);
    if (!readPairs(text, pos, m.pointsInFile, points, m.x, m.v, m)) return m;

    if (!readCount(text, pos, 0, MostModelFileRecords, m.samplesInFile, m)) return m;
    m.sampleCount = static_cast<std::int32_t>(std::min<std::int64_t>(m.samplesInFile, MaxSamples));
    const auto samples = static_cast<std::size_t>(m.sampleCount);
    if (!readPairs(text, pos, m.samplesInFile, samples, m.sampleX, m.sampleV, m)) return m;

    if (!readLinesAfterSamples(text, pos, m)) return m;
    // A field of asterisks is lost only where no "#V" line gives the row's values.
    for (std::size_t i = 0; i < static_cast<std::size_t>(m.rowCount); ++i) {
        if (m.asteriskFields[i] && !m.valuesLine[i]) {
            m.asteriskRow = static_cast<int>(i) + 1;
            break;
        }
    }
    m.complete = true;
    m.problemLine = 0;
    m.problem = {};
    return m;
}

void applyModelFile(const ModelFileContents& model, ModelTable& table, ProfileData& profile,
                    ModelCurve& curve) {
    if (!model.complete) return;
    const auto rows = static_cast<std::size_t>(std::clamp(model.rowCount, 0, MaxBodies));
    std::copy_n(model.rows.begin(), rows, table.rows.begin());
    std::copy_n(model.lowerDepth.begin(), rows, table.lowerDepth.begin());
    std::copy_n(model.lowerDepthKnown.begin(), rows, table.lowerDepthKnown.begin());
    std::copy_n(model.valuesAsFound.begin(), rows, table.valuesAsFound.begin());
    table.nextRow = model.bodyCount + 1.0f;
    table.regional = model.regional;
    table.masked = model.masked;

    const std::size_t points = std::min({model.x.size(), model.v.size(), std::size_t{MaxPoints}});
    std::copy_n(model.x.begin(), points, profile.x.begin());
    std::copy_n(model.v.begin(), points, profile.v.begin());
    profile.pointCount = static_cast<std::int32_t>(points);
    profile.hasXOffset = model.hasXOffset;
    profile.xOffset = model.hasXOffset ? model.xOffset : 0.0;
    profile.hasSurveyLine = model.hasSurveyLine;
    profile.surveyLine = model.hasSurveyLine ? model.surveyLine : SurveyLine{};

    const std::size_t samples =
        std::min({model.sampleX.size(), model.sampleV.size(), std::size_t{MaxSamples}});
    curve.sampleV.fill(0.0f);
    std::copy_n(model.sampleV.begin(), samples, curve.sampleV.begin());
    std::copy_n(model.sampleX.begin(), samples, curve.sampleX.begin());
    curve.sampleCount = static_cast<std::int32_t>(samples);
    curve.grid = gridOfSamples(std::span<const float>(curve.sampleX.data(), samples))
                     .value_or(curveGridOf(profile));
}

}  // namespace korvelan
