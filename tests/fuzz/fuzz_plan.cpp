// korvelan-fit's plans: any text either is refused as a whole with a reason, or gives rows
// numbered from 1, each with a reason it cannot run or the command line it stands for
// (--data first, its file last after "--"), which korvelan-fit's own option reader then reads
// or refuses with a message. The text's first byte chooses which options are available.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/reader.h"
#include "reporting/fit_options.h"
#include "reporting/fit_plan.h"

using namespace korvelan;
using namespace korvelan::reporting;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned available = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const CsvText csv = readCsv(text);
    int line = 0;
    for (const CsvRecord& r : csv.records) {
        if (r.line <= line || r.fields.empty()) std::abort();
        line = r.line;
    }
    if (!csv.error.empty() && csv.errorLine < 1) std::abort();

    const Plan plan = readPlan(text, "plans", [available](std::string_view option) {
        std::size_t k = 0;
        for (const PlanColumn& c : PlanColumns) {
            if (c.option == option) return ((available >> (k % 8)) & 1u) != 0;
            ++k;
        }
        return false;
    });
    if (!plan.error.empty()) return 0;
    if (plan.rows.empty()) std::abort();
    int row = 0;
    for (const PlanRow& r : plan.rows) {
        if (r.row != ++row) std::abort();
        if (!r.error.empty()) {
            if (!r.arguments.empty()) std::abort();
            continue;
        }
        if (r.file.empty() || r.arguments.size() < 4 || r.arguments.front() != "--data" ||
            r.arguments[r.arguments.size() - 2] != "--" || r.arguments.back() != r.file) {
            std::abort();
        }
        const std::vector<std::string_view> args(r.arguments.begin(), r.arguments.end());
        FitOptions options;
        CommandLine commandLine;
        const std::optional<std::string> bad = parseFitOptions(args, options, commandLine);
        if (bad ? bad->empty() : (!options.data || options.files.size() != 1)) std::abort();
    }
    return 0;
}
