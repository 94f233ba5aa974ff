#include "reporting/model_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "formats/data_file.h"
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

// Reads the file whole into `text`; nothing, or the message when it could not be read:
// "cannot open X: why", or `unreadable` followed by `tooLarge` or nothing.
std::optional<std::string> readWhole(const std::string& path, std::string& text,
                                     const std::string& tooLarge, const std::string& unreadable) {
    switch (readTextFile(path, text)) {
        case TextFileStatus::Read:
            return std::nullopt;
        case TextFileStatus::CannotOpen:
            return "cannot open " + path + ": " + whyNotOpened(path);
        case TextFileStatus::TooLarge:
            return tooLarge;
        case TextFileStatus::ReadError:
            break;
    }
    return unreadable;
}

}  // namespace

ModelReading readModel(const std::string& path, Workspace& records) {
    ModelReading reading;
    const std::string prefix = path + ": The format of the file is not true for KORVELAN";
    std::string text;
    if (std::optional<std::string> why =
            readWhole(path, text, prefix + " (it is too large)", prefix + " (it could not be read)")) {
        reading.message = std::move(*why);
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

DataReading readData(const std::string& path, const std::optional<ColumnRequest>& columns,
                     Workspace& records) {
    DataReading reading;
    const std::string unreadable = path + ": the data file could not be read";
    std::string text;
    if (std::optional<std::string> why =
            readWhole(path, text, path + ": the data file is too large to be read", unreadable)) {
        reading.message = std::move(*why);
        return reading;
    }
    const auto data = std::make_unique<DataFileContents>(parseDataFile(text, columns));
    const std::string line = "line " + std::to_string(data->line);
    switch (data->status) {
        case DataFileContents::NotNumbers:
            reading.message = unreadable + ": " + line + " does not hold numbers";
            return reading;
        case DataFileContents::OutOfRange:
            reading.message = unreadable + ": " + line + " holds a number out of range";
            return reading;
        case DataFileContents::NoPoints:
            reading.message = path + ": the data file holds no points";
            return reading;
        case DataFileContents::BadColumns:
            reading.message = unreadable + ": " + data->columnError;
            return reading;
        case DataFileContents::Loaded:
            break;
    }
    applyDataFile(*data, records.profile, records.table, records.curve);
    records.profile.startX = records.profile.x[0];
    records.profile.endX = records.profile.x[static_cast<std::size_t>(data->pointCount - 1)];
    const DataColumns& c = data->columns;
    if (c.source == DataColumns::Header && !c.firstTwo()) {
        const auto named = [](int column, const std::string& name) {
            return "column " + std::to_string(column) + (name.empty() ? "" : " (" + name + ")");
        };
        reading.notes.push_back(path + ": the header names the columns taken: x from " +
                                named(c.x, c.xName) + ", V from " + named(c.v, c.vName));
    }
    if (data->truncated()) {
        reading.notes.push_back(path + ": the file holds more than 1500 points: the first 1500 "
                                "were loaded, the other " +
                                std::to_string(data->pointsInFile - data->pointCount) +
                                " were left out");
    }
    reading.read = true;
    return reading;
}

}  // namespace korvelan::reporting
