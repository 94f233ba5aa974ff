// Model files: any text either reads completely into counts within the capacities, or
// names the line where reading stopped; a complete model written out again reads back to
// the same counts, and a row written with its "#V" line to the same values.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "formats/model_format.h"

using namespace korvelan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto model = std::make_unique<ModelFileContents>(parseModelFile(text));
    if (!model->complete) {
        if (model->problemLine < 1 || model->problem.empty()) std::abort();
        return 0;
    }
    if (model->rowCount < 0 || model->rowCount > MaxBodies) std::abort();
    if (model->pointCount < 1 || model->pointCount > MaxPoints) std::abort();
    if (model->sampleCount < 0 || model->sampleCount > MaxSamples) std::abort();

    auto profile = std::make_unique<ProfileData>();
    auto table = std::make_unique<ModelTable>();
    auto curve = std::make_unique<ModelCurve>();
    applyModelFile(*model, *table, *profile, *curve);
    if (table->bodyCount() != model->rowCount || profile->pointCount != model->pointCount ||
        curve->sampleCount != model->sampleCount) {
        std::abort();
    }
    // What the program would save from these records reads back with the same counts
    // (unless a real rounds beyond the single range when written with seven digits), and
    // the body values too wide for their fields, written as asterisks, are found again
    // from the same first row.
    const std::string saved = formatModelFile(*table, *profile, *curve);
    const auto again = std::make_unique<ModelFileContents>(parseModelFile(saved));
    if (again->complete &&
        (again->rowCount != model->rowCount || again->pointCount != model->pointCount ||
         again->sampleCount != model->sampleCount ||
         again->asteriskRow != firstRowWithTooWideField(*table))) {
        std::abort();
    }
    // A row saved with its "#V" line reads back as the very same values.
    for (int k = 1; again->complete && k <= table->bodyCount(); ++k) {
        if (!needsValuesLine(*table, k)) continue;
        const BodyRow& was = table->rows[static_cast<std::size_t>(k - 1)];
        const BodyRow& now = again->rows[static_cast<std::size_t>(k - 1)];
        if (now.originX != was.originX || now.moment != was.moment || now.depth != was.depth ||
            now.polAngle != was.polAngle ||
            !again->valuesAsFound[static_cast<std::size_t>(k - 1)]) {
            std::abort();
        }
    }
    return 0;
}
