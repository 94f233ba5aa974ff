#include "formats/data_file.h"

#include <algorithm>
#include <string>

#include "formats/free_format.h"

namespace korvelan {

namespace {

bool isCommentLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '#';
}

// The text with the lines that hold no data turned into blanks, so that the reader passes
// them as empty lines and every other line keeps its number: the header lines before the
// first line holding a number (column names as loggers and spreadsheets write them), and
// comment lines, whose first character after blanks is '#', wherever they stand.
std::string withoutHeaderAndComments(std::string_view text) {
    std::string kept(text);
    bool numberSeen = false;
    for (TextPosition pos;;) {
        const TextLine line = lineAt(text, pos);
        if (line.atEnd) break;
        bool skip = isCommentLine(line.text);
        if (!skip && !numberSeen) {
            numberSeen = lineHoldsNumber(line.text);
            skip = !numberSeen;
        }
        if (skip) {
            const auto start = static_cast<std::size_t>(line.text.data() - text.data());
            kept.replace(start, line.text.size(), line.text.size(), ' ');
        }
        pos = line.next;
    }
    return kept;
}

}  // namespace

DataFileContents parseDataFile(std::string_view fileText) {
    const std::string readable = withoutHeaderAndComments(beforeEndOfFileMark(fileText));
    const std::string_view text = readable;
    DataFileContents data;
    TextPosition pos;
    for (;;) {
        std::array<float, 2> point{};
        const RecordResult r = readFreeFormat(text, pos, point);
        if (r.status == RecordStatus::EndOfText) break;
        if (r.status != RecordStatus::Complete) {
            // Nothing of a file that cannot be read is handed on.
            DataFileContents bad;
            bad.status = r.status == RecordStatus::NotNumbers ? DataFileContents::NotNumbers
                                                              : DataFileContents::OutOfRange;
            bad.line = r.next.line;
            return bad;
        }
        if (data.pointCount < MaxPoints) {
            const auto i = static_cast<std::size_t>(data.pointCount++);
            data.x[i] = point[0];
            data.v[i] = point[1];
        }
        ++data.pointsInFile;
        pos = r.next;
    }
    data.status = data.pointCount > 0 ? DataFileContents::Loaded : DataFileContents::NoPoints;
    return data;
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
