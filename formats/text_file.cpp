#include "formats/text_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define KORVELAN_HAVE_UNISTD 1
#endif

#include "files/stdio_file.h"
#include "formats/staged_file.h"

namespace korvelan {

namespace fs = std::filesystem;

namespace {

std::string systemMessage(int error) {
    return std::generic_category().message(error);
}

// Whether `target` may be written; it is not created. (Opening to append would create it,
// and a system that protects files in sticky directories refuses that for another user's
// file, even one that user lets us write.)
int writableError(const fs::path& target) {
    errno = 0;
#ifdef KORVELAN_HAVE_UNISTD
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno != 0 ? errno : EACCES;
    ::close(fd);
    return 0;
#else
    const StdioFile probe(std::fopen(target.c_str(), "ab"));
    return probe ? 0 : (errno != 0 ? errno : EACCES);
#endif
}

// Whether a temporary file could not be made because the directory refuses new files.
bool directoryRefusesFiles(int error, const fs::path& target) {
    if (error != EACCES && error != EPERM && error != EROFS) return false;
#ifdef KORVELAN_HAVE_UNISTD
    const fs::path parent = target.parent_path();
    return access(parent.empty() ? "." : parent.c_str(), W_OK) != 0;
#else
    static_cast<void>(target);
    return true;
#endif
}

// Writes `content` into the existing file `target` itself: emptied, written, flushed to the
// disk. Used only where no temporary file can be made beside it (a directory that is not
// writable holding a file that is). A failure once the file was emptied leaves it
// incomplete, which `incomplete` then says.
bool writeInPlace(const fs::path& target, std::string_view content, std::string& why,
                  bool& incomplete) {
    const auto fail = [&why, &incomplete](int code) {
        why = systemMessage(code != 0 ? code : EIO);
        incomplete = true;
        return false;
    };
    errno = 0;
#ifdef KORVELAN_HAVE_UNISTD
    // Opened without creating it, then emptied: the name stays the file it was.
    StdioFile file(std::fopen(target.c_str(), "r+b"));
#else
    StdioFile file(std::fopen(target.c_str(), "wb"));
#endif
    if (!file) {
        why = systemMessage(errno != 0 ? errno : EACCES);
        return false;
    }
#ifdef KORVELAN_HAVE_UNISTD
    if (ftruncate(fileno(file.get()), 0) != 0) return fail(errno);
#endif
    if (const int error = writeSyncClose(std::move(file), content)) return fail(error);
    return true;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string matchTypedName(std::string_view name) {
    const std::string typed(name);
    if (typed.empty()) return typed;
    const fs::path path(typed);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // Only a name that is not there is matched; any other trouble is left to the opening.
    if (status.type() != fs::file_type::not_found) return typed;
    const std::string leaf = path.filename().string();
    if (leaf.empty() || leaf == "." || leaf == "..") return typed;
    const fs::path folder = path.parent_path();
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, ec);
    std::optional<std::string> match;
    for (; !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
        const std::string candidate = entry->path().filename().string();
        if (!equalIgnoringCase(candidate, leaf)) continue;
        if (match) return typed;  // two names differ only in case: neither is taken
        match = candidate;
    }
    if (ec || !match) return typed;
    return (folder / *match).string();
}

TextFileStatus readTextFile(std::string_view name, std::string& text) {
    return readWholeFile(name, text, MaxTextFileBytes);
}

bool writeTextFileReplacing(std::string_view name, std::string_view content, std::string& why,
                            bool* incomplete) {
    why.clear();
    if (incomplete) *incomplete = false;
    if (name.empty()) {
        why = systemMessage(ENOENT);
        return false;
    }
    fs::path target;
    if (const int error = resolveOutputName(name, target)) {
        why = systemMessage(error);
        return false;
    }
    std::error_code ec;
    const fs::file_status existing = fs::status(target, ec);
    const bool exists = fs::exists(existing);
    if (exists) {
        if (fs::is_directory(existing)) {
            why = systemMessage(EISDIR);
            return false;
        }
        if (!fs::is_regular_file(existing)) {
            why = "It is not a plain file";
            return false;
        }
        // Renaming would replace a write-protected file too; it is refused as writing
        // into it would be.
        if (const int error = writableError(target)) {
            why = systemMessage(error);
            return false;
        }
    }

    fs::path temporary;
    int error = 0;
    StdioFile file = createStagedFile(
        target, exists ? std::optional(existing.permissions()) : std::nullopt, {}, temporary,
        error);
    if (!file) {
        // A directory that takes no new files can still hold a writable file: the user
        // may write it, so it is written in place. That gives up the whole-or-nothing
        // replacement (a failure part way leaves it incomplete), and keeps the file's
        // hard links, owner and permissions as they are.
        if (exists && directoryRefusesFiles(error, target)) {
            bool leftIncomplete = false;
            const bool written = writeInPlace(target, content, why, leftIncomplete);
            if (incomplete) *incomplete = leftIncomplete;
            return written;
        }
        why = systemMessage(error != 0 ? error : EEXIST);
        return false;
    }
    const auto fail = [&](int code) {
        why = systemMessage(code != 0 ? code : EIO);
        file.reset();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    };
    // The bytes reach the disk before the name points at them.
    if (const int written = writeSyncClose(std::move(file), content)) return fail(written);
    fs::rename(temporary, target, ec);
    if (ec && exists && ec.value() == EPERM) {
        // A directory with the sticky bit (as /tmp) lets no one but its owner and the
        // file's replace another user's file, though that user lets us write it: it is
        // written in place, as in a directory that takes no new files.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        bool leftIncomplete = false;
        const bool written = writeInPlace(target, content, why, leftIncomplete);
        if (incomplete) *incomplete = leftIncomplete;
        return written;
    }
    if (ec) return fail(ec.value());
    syncFolderOf(target);
    return true;
}

}  // namespace korvelan
