#include "reporting/output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "files/stdio_file.h"
#include "formats/staged_file.h"

namespace korvelan::reporting {

namespace fs = std::filesystem;

namespace {

std::string systemMessage(int error) {
    return std::generic_category().message(error != 0 ? error : EIO);
}

int systemRename(const char* from, const char* to) {
    return ::rename(from, to);
}

int systemLink(const char* from, const char* to) {
    return ::link(from, to);
}

// The error of an operation on two names, 0 when it was done.
int done(int (*operation)(const char*, const char*), const fs::path& from, const fs::path& to) {
    errno = 0;
    if (operation(from.c_str(), to.c_str()) == 0) return 0;
    return errno != 0 ? errno : EIO;
}

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    if (!file.empty()) fs::remove(file, ignored);
}

// Whether the content of `name` may go to `target`: a plain file that may be written, or a
// name that does not exist yet. The empty text when it may.
std::string checkTarget(const fs::path& target, bool& existed, std::optional<fs::perms>& mode) {
    std::error_code ec;
    const fs::file_status existing = fs::status(target, ec);
    existed = fs::exists(existing);
    if (!existed) return {};
    if (fs::is_directory(existing)) return systemMessage(EISDIR);
    if (!fs::is_regular_file(existing)) return "It is not a plain file";
    // Renaming would replace a write-protected file too; it is refused as writing into it
    // would be.
    if (access(target.c_str(), W_OK) != 0) return systemMessage(errno);
    mode = existing.permissions();
    return {};
}

}  // namespace

StagedOutputs::~StagedOutputs() {
    discard();
}

void StagedOutputs::discard() {
    for (Staged& s : staged_) {
        if (!s.placed) removeQuietly(s.temporary);
    }
    staged_.clear();
}

std::vector<fs::path> StagedOutputs::targets() const {
    std::vector<fs::path> all;
    for (const Staged& s : staged_) all.push_back(s.target);
    return all;
}

std::optional<OutputFailure> StagedOutputs::stage(const std::vector<OutputFile>& files) {
    discard();
    // Every output's place is known before anything is made, so that no file made beside
    // one can take the name of another.
    std::vector<std::optional<fs::perms>> modes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        Staged s;
        s.name = files[i].name;
        std::string why;
        if (const int error = resolveOutputName(s.name, s.target)) {
            why = systemMessage(error);
        } else {
            why = checkTarget(s.target, s.existed, modes[i]);
        }
        if (!why.empty()) {
            discard();
            return OutputFailure{files[i].name, why, false};
        }
        staged_.push_back(std::move(s));
    }
    const std::vector<fs::path> avoid = targets();
    for (std::size_t i = 0; i < files.size(); ++i) {
        Staged& s = staged_[i];
        int error = 0;
        StdioFile file = createStagedFile(s.target, modes[i], avoid, s.temporary, error);
        if (file) {
            error = files[i].produce ? writeSyncClose(std::move(file), files[i].produce)
                                     : writeSyncClose(std::move(file), files[i].content);
        }
        if (error != 0) {
            discard();
            return OutputFailure{files[i].name, systemMessage(error), false};
        }
    }
    return std::nullopt;
}

// Keeps the file that `s` replaces under a new name beside it: a second hard link, so that
// the name never stands empty; where the file system has none, the file moved aside onto a
// new empty file of a unique name. 0, or the error that stopped it.
int StagedOutputs::keep(Staged& s, const FileOperations& operations) {
    const std::vector<fs::path> avoid = targets();
    const int linked = createBeside(
        s.target, avoid,
        [&](const fs::path& name) { return done(operations.link, s.target, name); }, s.kept);
    if (linked == 0) return 0;
    const int reserved = createBeside(
        s.target, avoid,
        [](const fs::path& name) {
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return errno != 0 ? errno : EIO;
            ::close(fd);
            return 0;
        },
        s.kept);
    if (reserved != 0) return reserved;
    if (const int error = done(operations.rename, s.target, s.kept)) {
        removeQuietly(s.kept);
        s.kept.clear();
        return error;
    }
    s.keptByMoving = true;
    return 0;
}

// Undoes the first `count` outputs put in place: each file that was replaced goes back
// under its name, each new one is removed. Whether every one was undone.
bool StagedOutputs::putBack(std::size_t count, const FileOperations& operations) {
    bool all = true;
    for (std::size_t j = count; j-- > 0;) {
        Staged& s = staged_[j];
        if (!s.existed) {
            std::error_code ec;
            fs::remove(s.target, ec);
            all = all && !ec;
        } else if (done(operations.rename, s.kept, s.target) == 0) {
            s.kept.clear();
        } else {
            all = false;  // the old file stays under its kept name
        }
        s.placed = false;
        s.temporary.clear();
    }
    return all;
}

std::optional<OutputFailure> StagedOutputs::commit(FileOperations operations) {
    if (!operations.rename) operations.rename = systemRename;
    if (!operations.link) operations.link = systemLink;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        Staged& s = staged_[i];
        bool restored = true;
        int error = s.existed ? keep(s, operations) : 0;
        if (error == 0) {
            error = done(operations.rename, s.temporary, s.target);
            if (error != 0 && s.existed) {
                // The name still holds the old file when it was kept by a link; a file moved
                // aside goes back.
                restored = !s.keptByMoving || done(operations.rename, s.kept, s.target) == 0;
                if (restored) removeQuietly(s.kept);
            }
        }
        if (error != 0) {
            const bool undone = putBack(i, operations) && restored;
            OutputFailure failure{s.name, systemMessage(error), !undone};
            discard();
            return failure;
        }
        s.placed = true;
    }
    for (Staged& s : staged_) {
        removeQuietly(s.kept);
        syncFolderOf(s.target);
    }
    staged_.clear();
    return std::nullopt;
}

std::optional<OutputFailure> writeOutputs(const std::vector<OutputFile>& files) {
    StagedOutputs outputs;
    if (std::optional<OutputFailure> failure = outputs.stage(files)) return failure;
    return outputs.commit();
}

}  // namespace korvelan::reporting
