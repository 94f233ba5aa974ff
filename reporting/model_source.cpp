/*
 * Brings a model file or a data file from disk into the records of a Workspace, or gives one line
 * of text saying why it could not. Each reader takes the whole text first, parses it, and turns a
 * failure into a message headed by the path or, when it cannot be opened, by "cannot open". A
 * model goes into the records in one call, while a data file takes two: readDataFile parses it
 * into shared contents, and takeDataProfile then puts one of their profiles into the records. In
 * both, the records are touched only after the last check that can refuse the input.
 */
#include "reporting/model_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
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
    // An empty path is answered here as a missing file, without asking the system.
    if (path.empty()) return message(ENOENT);
    if (::stat(path.c_str(), &st) != 0) return message(errno);
    if (S_ISDIR(st.st_mode)) return message(EISDIR);
    if (!S_ISREG(st.st_mode)) return "It is not a plain file";
    // The file is opened only to learn the errno of a refusal, such as a missing permission.
    // Another file may have taken the path since stat, so O_NONBLOCK keeps a FIFO from blocking
    // the open and O_NOCTTY keeps a terminal from becoming the controlling one.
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
            // The cause is looked up afresh after the failed read, so it describes the path as it
            // is now, which may differ from what readTextFile met.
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
    // Both messages begin with the same prefix, so a file that is too large or fails midway is
    // still reported as one whose format is not true.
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
    // First change to the caller's records: every return above leaves them as they were.
    applyModelFile(*model, records.table, records.profile, records.curve);
    reading.read = true;
    reading.asteriskRow = model->asteriskRow;
    return reading;
}

std::optional<std::string> readInputFile(const std::string& path, std::string& text) {
    return readWhole(path, text, path + ": it is too large to be read",
                     path + ": it could not be read");
}

DataFileReading readDataFile(const std::string& path, const std::optional<ColumnRequest>& columns,
                             const std::optional<LineChoice>& line) {
    DataFileReading reading;
    const std::string unreadable = path + ": the data file could not be read";
    std::string text;
    if (std::optional<std::string> why =
            readWhole(path, text, path + ": the data file is too large to be read", unreadable)) {
        reading.message = std::move(*why);
        return reading;
    }
    // A line with a value is parsed alone. Otherwise all lines are split, by the column asked for,
    // or with nullopt when no line was given.
    auto data = std::make_shared<DataFileContents>(
        line && line->value
            ? parseDataFileLine(text, columns, *line)
            : parseDataFileLines(text, columns, line ? line->column : std::nullopt));
    const std::string at = "line " + std::to_string(data->line);
    switch (data->status) {
        case DataFileContents::NotNumbers:
            reading.message = unreadable + ": " + at + " does not hold numbers";
            return reading;
        case DataFileContents::OutOfRange:
            reading.message = unreadable + ": " + at + " holds a number out of range";
            return reading;
        case DataFileContents::NoPoints:
            reading.message = path + ": the data file holds no points";
            return reading;
        // These three share the words the parser left in columnError, since a line number would
        // not explain them.
        case DataFileContents::BadColumns:
        case DataFileContents::NoPositionColumn:
        case DataFileContents::NoSuchLine:
            reading.message = unreadable + ": " + data->columnError;
            return reading;
        case DataFileContents::MixedDecimalMarks:
            reading.message = unreadable + ": it mixes decimal commas (line " +
                              std::to_string(data->line) + ") and decimal points (line " +
                              std::to_string(data->otherLine) + ")";
            return reading;
        case DataFileContents::Loaded:
            break;
    }
    // Contents that loaded but hold no profile get the message of NoPoints, so that a caller given
    // contents can count on at least one profile.
    if (data->profiles.empty()) {
        reading.message = path + ": the data file holds no points";
        return reading;
    }
    // From here the contents are held through a pointer to const, so callers share them without
    // changing them.
    reading.contents = std::move(data);
    return reading;
}

DataReading takeDataProfile(const std::string& name, const DataProfile& profile,
                            Workspace& records) {
    DataReading reading;
    // 0 means that x never turns back. The check comes before the records are changed, and the
    // hint about --line is left out for a profile that is already a single line.
    if (profile.turnsBackAt > 0) {
        reading.message = name + ": " + turnBackWords(profile.turnsBackAt) +
                          (profile.isLine ? "" : " (read one survey line with --line)");
        return reading;
    }
    applyDataProfile(profile, records.profile, records.table, records.curve);
    // The span is read from the records, so it must follow applyDataProfile. It needs at least one
    // point: with 41 points the last is x[40], but a count of 0 would turn the index -1 into a
    // huge std::size_t.
    records.profile.startX = records.profile.x[0];
    records.profile.endX =
        records.profile.x[static_cast<std::size_t>(records.profile.pointCount - 1)];
    const DataColumns& c = profile.columns;
    const auto named = [](int column, const std::string& header) {
        return "column " + std::to_string(column) + (header.empty() ? "" : " (" + header + ")");
    };
    // Columns that were not chosen by the header get no note.
    if (c.source == DataColumns::Header) {
        std::string x = "x from " + named(c.x, c.xName);
        switch (c.position) {
            case DataColumns::AsItStands:
                break;
            case DataColumns::Coordinates:
                // Coordinates replace the text begun above, because x then comes from two columns;
                // the cases below only add to it.
                x = "x along the line of " + named(c.x, c.xName) + " and " +
                    named(c.northing, c.northingName);
                break;
            case DataColumns::Counter:
                x += ", a counter";
                break;
            case DataColumns::Monotonic:
                // The direction is that of the file's own order: a reversed profile had falling x
                // there.
                x += std::string(", the nearest column left of V that only ") +
                     (profile.reversed ? "falls" : "rises");
                break;
        }
        reading.notes.push_back(
            "the header names the columns taken: " + x + ", V from " + named(c.v, c.vName) +
            (profile.isLine ? ", the lines from " + named(c.line, c.lineName) : ""));
    }
    // The two numbers add up to the points found: those loaded, MaxPoints, and the rest left out.
    if (const std::size_t dropped = profile.pointsDropped(); dropped > 0) {
        const std::string most = std::to_string(MaxPoints);
        reading.notes.push_back(std::string(profile.isLine ? "the line" : "the file") +
                                " holds more than " + most + " points: the first " + most +
                                " were loaded, the other " + std::to_string(dropped) +
                                " were left out");
    }
    if (profile.reversed) {
        reading.notes.push_back(std::string("x decrease along the ") +
                                (profile.isLine ? "line" : "file") +
                                ": the points are read in reverse, and point numbers count in "
                                "that order");
    }
    reading.read = true;
    return reading;
}

}  // namespace korvelan::reporting
