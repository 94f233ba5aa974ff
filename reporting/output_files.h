#pragma once
// The files a companion tool writes in one run, written together or not at all: each goes
// to a new file of a unique name beside its own, and only when every one of them is
// complete on the disk are they renamed over their names, in order. Before an existing
// file is replaced it is kept under another new name (a hard link, or where the file system
// has none, the file itself moved aside), so that a rename that fails part way puts every
// earlier output back as it was. So an output that cannot be written leaves every named file
// as it was, an existing file is replaced only by a complete one, and nothing is left behind.
// A name that is a symbolic link is written through, in the folder of the file it names,
// also when that file does not exist yet.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/staged_file.h"

namespace korvelan::reporting {

struct OutputFile {
    std::string name;  // used as it stands
    std::string content;
    // When given, the content made piece by piece as it is written, in place of `content`.
    ContentProducer produce = nullptr;
};

struct OutputFailure {
    std::string name;
    std::string why;  // what the system reported
    // Some outputs before it could not be put back as they were (the system refused that
    // too); otherwise no file was changed.
    bool earlierWritten = false;
};

// How files are renamed and linked in place: as rename(2) and link(2) do, setting errno
// when they fail. Nothing stands for the system's own; a test gives ones that fail.
struct FileOperations {
    int (*rename)(const char* from, const char* to) = nullptr;
    int (*link)(const char* from, const char* to) = nullptr;
};

class StagedOutputs {
  public:
    StagedOutputs() = default;
    // Removes every staged file that was not put in place.
    ~StagedOutputs();
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    // Writes each file's content to a new file beside its name and flushes it to the disk;
    // nothing, or the first that failed (then nothing is staged and no file changed). Each
    // name must be a plain file that may be written, or a new name in a folder that takes
    // new files.
    std::optional<OutputFailure> stage(const std::vector<OutputFile>& files);

    // Puts the staged files in place under their names, all of them or none: nothing, or the
    // first that could not be put in place (the earlier ones are then put back).
    std::optional<OutputFailure> commit(FileOperations operations = {});

  private:
    struct Staged {
        std::string name;              // as given
        std::filesystem::path target;  // where it goes
        std::filesystem::path temporary;
        std::filesystem::path kept;  // the file it replaces, kept while the others go in
        bool existed = false;
        bool keptByMoving = false;  // kept by moving it aside, not by a hard link
        bool placed = false;
    };
    std::vector<Staged> staged_;

    void discard();
    int keep(Staged& s, const FileOperations& operations);
    bool putBack(std::size_t count, const FileOperations& operations);
    std::vector<std::filesystem::path> targets() const;
};

// Stages the files and puts them in place: nothing when all were written, otherwise the
// first that failed.
std::optional<OutputFailure> writeOutputs(const std::vector<OutputFile>& files);

}  // namespace korvelan::reporting
