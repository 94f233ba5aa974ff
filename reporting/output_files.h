#pragma once
// The files a companion tool writes in one run, written together or not at all: each goes
// to a new temporary file beside its name, and only when every one of them is complete on
// the disk are they renamed over their names, in order. So a file that cannot be written
// leaves every named file as it was, an existing file is replaced only by a complete one,
// and no temporary file is left behind. (Only a rename that fails once others have been
// done, which the checks before it make all but impossible, leaves the earlier ones in
// place.)

#include <optional>
#include <string>
#include <vector>

namespace korvelan::reporting {

struct OutputFile {
    std::string name;  // used as it stands; a symbolic link is followed
    std::string content;
};

struct OutputFailure {
    std::string name;
    std::string why;  // what the system reported
    // The files before it were put in place already (a rename that failed part way);
    // otherwise no file was changed.
    bool earlierWritten = false;
};

// Writes the files; nothing when all were written, otherwise the first that failed. Each
// name must be a plain file that may be written, or a new name in a directory that takes
// new files.
std::optional<OutputFailure> writeOutputs(const std::vector<OutputFile>& files);

}  // namespace korvelan::reporting
