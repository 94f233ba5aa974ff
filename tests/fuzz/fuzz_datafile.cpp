// Data files: any text either gives points within the capacity, every one of them a finite
// real, or names the line that could not be read; applying it keeps the records in range.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "formats/data_file.h"

using namespace korvelan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DataFileContents contents = parseDataFile(text);
    if (contents.pointCount < 0 || contents.pointCount > MaxPoints) std::abort();
    if (contents.pointsInFile < contents.pointCount) std::abort();
    if (contents.status != DataFileContents::Loaded) {
        if (contents.status != DataFileContents::NoPoints && contents.line < 1) std::abort();
        return 0;
    }
    if (contents.pointCount < 1) std::abort();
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
    return 0;
}
