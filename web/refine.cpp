// korvelan-fit on the page: the tool's own work (reporting/fit_command.cpp) on a model file of the
// program's folder, as `korvelan-fit NAME` runs in that folder. It prints the report and
// writes no file.

#include <emscripten.h>

#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "records/workspace.h"
#include "reporting/model_source.h"
#include "reporting/fit_command.h"

using namespace korvelan;

namespace {

// What the last report wrote on its standard output and its standard error.
std::string reportOutput;
std::string reportMessages;

}  // namespace

extern "C" {

// Runs korvelan-fit on the file `name` of the working directory and keeps what it wrote
// for korvelan_refine_output and korvelan_refine_messages. Returns its exit status.
EMSCRIPTEN_KEEPALIVE int korvelan_refine(const char* name) {
    std::ostringstream out;
    std::ostringstream err;
    const std::string_view args[] = {"--", name};
    const int status = fitCommand(args, out, err);
    reportOutput = out.str();
    reportMessages = err.str();
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* korvelan_refine_output() {
    return reportOutput.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* korvelan_refine_messages() {
    return reportMessages.c_str();
}

// 1 when korvelan-fit reads the file `name` as a model file, else 0.
EMSCRIPTEN_KEEPALIVE int korvelan_is_model_file(const char* name) {
    try {
        const auto records = std::make_unique<Workspace>();
        return reporting::readModel(name, *records).read ? 1 : 0;
    } catch (const std::exception&) {
        return 0;  // memory ran out
    }
}

}  // extern "C"
