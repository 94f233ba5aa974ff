// Data files: any text either gives points within the capacity, every one of them a finite
// real, or names the line that could not be read (or why the columns asked for do not fit
// it); applying it keeps the records in range. Each text is read as it stands and with a
// column request, one of a few fixed ones or its own first line as --columns would take it.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "formats/data_file.h"

using namespace korvelan;

namespace {

void check(const DataFileContents& contents) {
    if (contents.pointCount < 0 || contents.pointCount > MaxPoints) std::abort();
    if (contents.pointsInFile < contents.pointCount) std::abort();
    if (contents.status == DataFileContents::BadColumns) {
        if (contents.columnError.empty() || contents.pointCount != 0) std::abort();
        return;
    }
    if (contents.status != DataFileContents::Loaded) {
        if (contents.status != DataFileContents::NoPoints && contents.line < 1) std::abort();
        return;
    }
    if (contents.pointCount < 1) std::abort();
    if (contents.columns.x < 1 || contents.columns.v < 1 ||
        contents.columns.x == contents.columns.v)
        std::abort();
    for (std::int32_t i = 0; i < MaxPoints; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!std::isfinite(contents.x[k]) || !std::isfinite(contents.v[k])) std::abort();
        if (i >= contents.pointCount && (contents.x[k] != 0.0f || contents.v[k] != 0.0f))
            std::abort();
    }
    auto profile = std::make_unique<ProfileData>();
    auto table = std::make_unique<ModelTable>();
    auto curve = std::make_unique<ModelCurve>();
    applyDataFile(contents, *profile, *table, *curve);
    if (profile->pointCount != contents.pointCount || table->nextRow != 1.0f ||
        curve->sampleCount != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(parseDataFile(text));

    static constexpr std::string_view Requests[] = {"3,1", "2,4", "Easting,sp", "1,2"};
    std::string error;
    check(parseDataFile(text, parseColumnRequest(Requests[size % 4], error)));
    const auto ownRequest = parseColumnRequest(text.substr(0, text.find('\n')), error);
    if (!ownRequest && error.empty()) std::abort();
    if (ownRequest) check(parseDataFile(text, ownRequest));
    return 0;
}
