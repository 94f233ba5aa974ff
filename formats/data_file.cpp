#include "formats/data_file.h"

#include <algorithm>

#include "formats/free_format.h"

namespace korvelan {

DataFileContents parseDataFile(std::string_view text) {
    text = beforeEndOfFileMark(text);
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
