// Data files: any text either gives profiles of finite reals, held with x increasing unless
// they turn back, or names the line that could not be read (or why the columns or the line
// asked for do not fit it); applying a profile keeps the records in range. Each text is read
// whole as it stands, line by line, with a column request (one of a few fixed ones or its own
// first line as --columns would take it) and with its own second line as --line would take it.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "formats/data_file.h"

using namespace korvelan;

namespace {

void checkProfile(const DataProfile& p) {
    const std::size_t n = p.x.size();
    if (n < 1 || p.v.size() != n) std::abort();
    const DataColumns& c = p.columns;
    if (c.x < 1 || c.v < 1 || c.x == c.v || c.x == c.line || c.v == c.line) std::abort();
    if (p.hasXOffset && (p.hasSurveyLine || !std::isfinite(p.xOffset))) std::abort();
    if (p.hasSurveyLine &&
        (!std::isfinite(p.surveyLine.easting) || !std::isfinite(p.surveyLine.northing) ||
         !(p.surveyLine.azimuth >= 0.0 && p.surveyLine.azimuth < 360.0))) {
        std::abort();
    }
    if (p.turnsBackAt < 0 || p.turnsBackAt > static_cast<std::int64_t>(n)) std::abort();
    if (p.reversed && p.turnsBackAt != 0) std::abort();
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(p.x[i]) || !std::isfinite(p.v[i])) std::abort();
        if (p.turnsBackAt == 0 && i > 0 && p.x[i] < p.x[i - 1]) std::abort();
    }
    auto profile = std::make_unique<ProfileData>();
    auto table = std::make_unique<ModelTable>();
    auto curve = std::make_unique<ModelCurve>();
    applyDataProfile(p, *profile, *table, *curve);
    const auto held = static_cast<std::int32_t>(n < MaxPoints ? n : MaxPoints);
    if (profile->pointCount != held || table->nextRow != 1.0f || curve->sampleCount != 0 ||
        n - p.pointsDropped() != static_cast<std::size_t>(held)) {
        std::abort();
    }
    for (std::size_t i = static_cast<std::size_t>(held); i < MaxPoints; ++i) {
        if (profile->x[i] != 0.0f || profile->v[i] != 0.0f) std::abort();
    }
}

void check(const DataFileContents& contents) {
    switch (contents.status) {
        case DataFileContents::Loaded:
            if (contents.profiles.empty()) std::abort();
            for (const DataProfile& p : contents.profiles) checkProfile(p);
            return;
        case DataFileContents::BadColumns:
        case DataFileContents::NoPositionColumn:
        case DataFileContents::NoSuchLine:
            if (contents.columnError.empty()) std::abort();
            break;
        case DataFileContents::MixedDecimalMarks:
            if (contents.line < 1 || contents.otherLine < 1) std::abort();
            break;
        case DataFileContents::NotNumbers:
        case DataFileContents::OutOfRange:
            if (contents.line < 1) std::abort();
            break;
        case DataFileContents::NoPoints:
            break;
    }
    if (!contents.profiles.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(parseDataFile(text));
    const DataFileContents lines = parseDataFileLines(text);
    check(lines);
    if (lines.status == DataFileContents::Loaded &&
        lines.profiles.size() != (lines.lineValues.empty() ? 1 : lines.lineValues.size())) {
        std::abort();
    }

    static constexpr std::string_view Requests[] = {"3,1", "2,4", "Easting,sp", "1,2", "2,3,4"};
    std::string error;
    check(parseDataFile(text, parseColumnRequest(Requests[size % 5], error)));
    const auto ownRequest = parseColumnRequest(text.substr(0, text.find('\n')), error);
    if (!ownRequest && error.empty()) std::abort();
    if (ownRequest) check(parseDataFile(text, ownRequest));

    check(parseDataFileLine(text, std::nullopt, LineChoice{}));
    const std::size_t second = text.find('\n');
    if (second != std::string_view::npos) {
        const std::string_view line =
            text.substr(second + 1, text.find('\n', second + 1) - second - 1);
        error.clear();
        const auto ownLine = parseLineChoice(line, error);
        if (!ownLine && error.empty()) std::abort();
        if (ownLine) check(parseDataFileLine(text, std::nullopt, *ownLine));
    }
    return 0;
}
