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

namespace korvelan {

namespace fs = std::filesystem;

namespace {

std::string systemMessage(int error) {
    return std::generic_category().message(error);
}

// Creates a temporary file beside `target` that did not exist before, with the target's
// permissions (`mode`) from the start, so that it is never readable by anyone the target
// keeps out; without a target, with those that a new file gets (0666 less the umask).
StdioFile createTemporary(const fs::path& target, std::optional<fs::perms> mode,
                          fs::path& temporary, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target;
        temporary += ".kvtmp" + std::to_string(attempt);
        errno = 0;
#ifdef KORVELAN_HAVE_UNISTD
        const auto bits = static_cast<mode_t>(mode ? *mode & fs::perms::mask : fs::perms(0666));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits);
        if (fd >= 0) {
            // The umask can only have taken permissions away; the target's are given back.
            if (mode) ::fchmod(fd, bits);
            if (std::FILE* f = ::fdopen(fd, "wb")) return StdioFile(f);
            error = errno != 0 ? errno : EIO;
            ::close(fd);
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return nullptr;
        }
#else
        static_cast<void>(mode);
        if (std::FILE* f = std::fopen(temporary.c_str(), "wbx")) return StdioFile(f);
#endif
        error = errno != 0 ? errno : EIO;
        if (error != EEXIST) return nullptr;
    }
    return nullptr;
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

// Makes a rename in the directory of `target` last: without this a crash soon after could
// bring back the old file, or leave neither. A file system that cannot sync a directory
// has nothing to sync.
void syncDirectoryOf(const fs::path& target) {
#ifdef KORVELAN_HAVE_UNISTD
    const fs::path parent = target.parent_path();
    const int fd =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    static_cast<void>(target);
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

// Writes the whole content, flushes it to the disk and closes the file: 0, or the error that
// stopped it (the file is then closed all the same).
int writeSyncClose(StdioFile file, std::string_view content) {
    const auto failure = [] { return errno != 0 ? errno : EIO; };
    errno = 0;
    if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() ||
        std::fflush(file.get()) != 0) {
        return failure();
    }
#ifdef KORVELAN_HAVE_UNISTD
    if (fsync(fileno(file.get())) != 0) return failure();
#endif
    errno = 0;
    if (std::fclose(file.release()) != 0) return failure();
    return 0;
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
    fs::path target{std::string(name)};
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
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
    StdioFile file = createTemporary(
        target, exists ? std::optional(existing.permissions()) : std::nullopt, temporary, error);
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
    syncDirectoryOf(target);
    return true;
}

}  // namespace korvelan
