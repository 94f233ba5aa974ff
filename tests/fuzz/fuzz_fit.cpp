// korvelan-fit's work on any model file the reader takes and any --fix list (the input's
// first line): the list read and held, the refinement, whose result must save and read back
// as itself, and its report and JSON, which must say what they should and hold no number
// that is not finite.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/refine.h"
#include "formats/model_format.h"
#include "records/history.h"
#include "reporting/fit_report.h"

using namespace korvelan;
using namespace korvelan::reporting;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view list = input.substr(0, end);
    const std::string_view text =
        end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    std::vector<FixEntry> entries;
    if (!list.empty() && parseFixList(list, entries)) return 0;
    const auto model = std::make_unique<ModelFileContents>(parseModelFile(text));
    if (!model->complete) return 0;
    auto profile = std::make_unique<ProfileData>();
    auto table = std::make_unique<ModelTable>();
    auto curve = std::make_unique<ModelCurve>();
    applyModelFile(*model, *table, *profile, *curve);
    // The model as read, as Model input keeps it.
    const auto loaded = std::make_unique<ModelState>(ModelState{*table, *curve});

    RefineOptions options;
    if (const std::optional<std::string> bad = holdFixed(entries, *table, options.fixed)) {
        if (bad->empty()) std::abort();
        return 0;
    }
    options.loaded = loaded.get();
    const auto r = std::make_unique<RefineResult>(refineModel(*profile, *table, *curve, options));
    if (!refinementRan(*r)) {
        if (whyNotRefined(*r, *profile, *curve).empty()) std::abort();
        return 0;
    }
    // A result that is taken saves without asterisks and reads back as the same table.
    if (r->changed()) {
        if (firstRowWithTooWideField(r->table) != 0) std::abort();
        const auto back = std::make_unique<ModelFileContents>(
            parseModelFile(formatModelFile(r->table, *profile, r->curve)));
        if (!back->complete || back->asteriskRow != 0) std::abort();
        auto again = std::make_unique<ModelTable>();
        auto sameProfile = std::make_unique<ProfileData>();
        auto sameCurve = std::make_unique<ModelCurve>();
        applyModelFile(*back, *again, *sameProfile, *sameCurve);
        if (!sameBits(*again, r->table)) std::abort();
    }
    const std::string json = fitJson(*r);
    if (!json.starts_with("{\"stations\": ") || !json.ends_with("]}\n")) {
        // With a regional the object ends with its own.
        if (!r->table.regional.on || !json.ends_with("]}}\n")) std::abort();
    }
    for (const char* bad : {"nan", "inf", "NaN", "Inf"}) {
        if (json.find(bad) != std::string::npos) std::abort();
    }
    const std::string report = fitReport(*r, "FUZZ.MOD");
    if (!report.starts_with("FUZZ.MOD: ") || report.find("\nrow  ") == std::string::npos) {
        std::abort();
    }
    return 0;
}
