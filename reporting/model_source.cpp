#include "reporting/model_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "formats/model_format.h"
#include "formats/text_file.h"

namespace korvelan::reporting {

namespace {

// Why `path` cannot be opened as a file to read: what the system says, or that it is a
// folder or no plain file (which is never opened, lest a FIFO keep the tool waiting).
std::string whyNotOpened(const std::string& path) {
    const auto message = [](int error) { return std::generic_category().message(error); };
    struct stat st {};
    if (path.empty()) return message(ENOENT);
    if (::stat(path.c_str(), &st) != 0) return message(errno);
    if (S_ISDIR(st.st_mode)) return message(EISDIR);
    if (!S_ISREG(st.st_mode)) return "It is not a plain file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return message(errno);
    ::close(fd);
    return message(EIO);  // it was there, but not when it was read
}

}  // namespace

ModelReading readModel(const std::string& path, Workspace& records) {
    ModelReading reading;
    const std::string prefix = path + ": The format of the file is not true for KORVELAN";
    std::string text;
    switch (readTextFile(path, text)) {
        case TextFileStatus::Read:
            break;
        case TextFileStatus::CannotOpen:
            reading.message = "cannot open " + path + ": " + whyNotOpened(path);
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
