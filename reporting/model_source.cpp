#include "reporting/model_source.h"

#include <memory>

#include "formats/model_format.h"
#include "formats/text_file.h"

namespace korvelan::reporting {

ModelReading readModel(const std::string& path, Workspace& records) {
    ModelReading reading;
    const std::string prefix = path + ": The format of the file is not true for KORVELAN";
    std::string text;
    switch (readTextFile(path, text)) {
        case TextFileStatus::Read:
            break;
        case TextFileStatus::CannotOpen:
            reading.message = prefix + " (it cannot be opened as a file)";
            return reading;
        case TextFileStatus::TooLarge:
            reading.message = prefix + " (it is too large)";
            return reading;
        case TextFileStatus::ReadError:
            reading.message = prefix + " (it could not be read)";
            return reading;
    }
    // The contents hold some 20 KiB of arrays: kept off the stack.
    const auto model = std::make_unique<ModelFileContents>(parseModelFile(text));
    if (!model->complete) {
        reading.message = prefix;
        if (!model->problem.empty()) {
            reading.message += " (line " + std::to_string(model->problemLine) + ": " +
                               std::string(model->problem) + ")";
        }
        return reading;
    }
    applyModelFile(*model, records.table, records.profile, records.curve);
    reading.read = true;
    reading.asteriskRow = model->asteriskRow;
    return reading;
}

}  // namespace korvelan::reporting
