#include "reporting/output_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/stdio_file.h"

namespace korvelan::reporting {

namespace fs = std::filesystem;

namespace {

std::string systemMessage(int error) {
    return std::generic_category().message(error != 0 ? error : EIO);
}

struct Staged {
    fs::path target;
    fs::path temporary;
    std::optional<fs::perms> permissions;  // of the file it replaces
};

// Where the content of `name` goes and whether it may: a plain file that may be written, or
// a name that does not exist yet. The empty text when it may.
std::string checkTarget(const std::string& name, Staged& staged) {
    if (name.empty()) return systemMessage(ENOENT);
    staged.target = name;
    std::error_code ec;
    if (fs::is_symlink(staged.target, ec)) {
        const fs::path resolved = fs::weakly_canonical(staged.target, ec);
        if (!ec) staged.target = resolved;
    }
    const fs::file_status existing = fs::status(staged.target, ec);
    if (!fs::exists(existing)) return {};
    if (fs::is_directory(existing)) return systemMessage(EISDIR);
    if (!fs::is_regular_file(existing)) return "It is not a plain file";
    // Renaming would replace a write-protected file too; it is refused as writing into it
    // would be.
    if (access(staged.target.c_str(), W_OK) != 0) return systemMessage(errno);
    staged.permissions = existing.permissions();
    return {};
}

// Writes the content to a new temporary file beside the target and flushes it to the disk.
std::string writeTemporary(Staged& staged, const std::string& content) {
    int error = 0;
    StdioFile file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        staged.temporary = staged.target;
        staged.temporary += ".kvtmp" + std::to_string(attempt);
        errno = 0;
        file = StdioFile(std::fopen(staged.temporary.c_str(), "wbx"));
        error = errno;
        if (!file && error != EEXIST) break;
    }
    if (!file) {
        staged.temporary.clear();
        return systemMessage(error);
    }
    errno = 0;
    bool written = std::fwrite(content.data(), 1, content.size(), file.get()) == content.size() &&
                   std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
    error = errno;
    errno = 0;
    if (std::fclose(file.release()) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) return systemMessage(error);
    std::error_code ec;
    if (staged.permissions) fs::permissions(staged.temporary, *staged.permissions, ec);
    return {};
}

void removeTemporaries(const std::vector<Staged>& staged) {
    for (const Staged& s : staged) {
        std::error_code ignored;
        if (!s.temporary.empty()) fs::remove(s.temporary, ignored);
    }
}

}  // namespace

std::optional<OutputFailure> writeOutputs(const std::vector<OutputFile>& files) {
    std::vector<Staged> staged(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string why = checkTarget(files[i].name, staged[i]);
        if (why.empty()) why = writeTemporary(staged[i], files[i].content);
        if (!why.empty()) {
            removeTemporaries(staged);
            return OutputFailure{files[i].name, why, false};
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        fs::rename(staged[i].temporary, staged[i].target, ec);
        if (ec) {
            removeTemporaries({staged.begin() + static_cast<std::ptrdiff_t>(i), staged.end()});
            return OutputFailure{files[i].name, systemMessage(ec.value()), i > 0};
        }
        staged[i].temporary.clear();
    }
    return std::nullopt;
}

}  // namespace korvelan::reporting
