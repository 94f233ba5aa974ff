/*
 * Turns a name into the real path to write, creates a randomly named file beside that path, then
 * fills, syncs and closes it. The rename itself is left to the caller, which does it after
 * writeSyncClose returns 0 and before syncFolderOf. Failures travel as errno values with 0 for
 * success, and the open StdioFile is moved from step to step, so one owner closes it.
 */
#include "formats/staged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define KORVELAN_HAVE_UNISTD 1
#endif

namespace korvelan {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one name before it gives up.
constexpr int MaxLinks = 40;
// The part of the target's name a staged name begins with: short enough that the name
// stays within a file system's 255 bytes.
constexpr std::size_t MaxStemBytes = 200;
constexpr int Attempts = 100;

// A bare name has an empty parent path, which could not be opened or resolved as a folder, so it
// becomes ".".
fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// Draws 64 random bits and peels off six base-62 digits, which need under 36 bits. A repeated
// suffix does no harm, because exclusive creation then reports EEXIST and createBeside draws
// again.
std::string randomSuffix() {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uint64_t bits = (std::uint64_t{source()} << 32) ^ source();
    std::string suffix(6, 'x');
    for (char& c : suffix) {
        c = Letters[bits % (sizeof Letters - 1)];
        bits /= sizeof Letters - 1;
    }
    return suffix;
}

// Compares the spelling of the absolute paths, so neither file has to exist, but one file reached
// through differently linked folders counts as two places.
bool samePlace(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

}  // namespace

int resolveOutputName(std::string_view name, fs::path& target) {
    if (name.empty()) return ENOENT;
    fs::path file{std::string(name)};
    std::error_code ec;
    // A name that does not exist is no symlink and ends the loop, which is how a dangling link
    // yields the file it would create. Forty links are followed; a forty-first gives ELOOP.
    for (int links = 0; fs::is_symlink(fs::symlink_status(file, ec)); ++links) {
        if (links == MaxLinks) return ELOOP;
        const fs::path next = fs::read_symlink(file, ec);
        if (ec) return ec.value();
        // A relative link counts from the folder holding it: out/a pointing to ../b becomes
        // out/../b, and canonical settles the ".." below.
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    // The folder must be there: a dangling link into a folder that is not is refused, not
    // replaced.
    const fs::path folder = fs::canonical(folderOf(file), ec);
    if (ec) return ec.value();
    if (!fs::is_directory(folder, ec)) return ENOTDIR;
    target = folder / file.filename();
    return 0;
}

int createBeside(const fs::path& target, const std::vector<fs::path>& avoid,
                 const std::function<int(const fs::path&)>& create, fs::path& made) {
    made.clear();
    const std::string stem = target.filename().string().substr(0, MaxStemBytes);
    // Starting at EEXIST lets the loop begin, and keeps it going when a candidate is skipped as
    // avoided. If every attempt is used up, the caller gets EEXIST and an empty `made`.
    int result = EEXIST;
    for (int attempt = 0; attempt < Attempts && result == EEXIST; ++attempt) {
        // A 250-byte name is cut to 200 and gains 12 bytes here, giving 212.
        const fs::path candidate = target.parent_path() / (stem + ".kvtmp" + randomSuffix());
        if (std::any_of(avoid.begin(), avoid.end(),
                        [&](const fs::path& a) { return samePlace(a, candidate); })) {
            continue;
        }
        result = create(candidate);
        if (result == 0) made = candidate;
    }
    return result;
}

StdioFile createStagedFile(const fs::path& target, std::optional<fs::perms> mode,
                           const std::vector<fs::path>& avoid, fs::path& staged, int& error) {
    StdioFile file;
    error = createBeside(
        target, avoid,
        [&](const fs::path& candidate) {
            errno = 0;
#ifdef KORVELAN_HAVE_UNISTD
            const auto bits =
                static_cast<mode_t>(mode ? *mode & fs::perms::mask : fs::perms(0666));
            // O_EXCL makes an existing name, even a symlink, fail with EEXIST, the one result that
            // makes createBeside try another name.
            const int fd =
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits);
            if (fd < 0) return errno != 0 ? errno : EIO;
            // The umask can only have taken permissions away; the target's are given back.
            if (mode) ::fchmod(fd, bits);
            file = StdioFile(::fdopen(fd, "wb"));
            if (!file) {
                const int failed = errno != 0 ? errno : EIO;
                ::close(fd);
                // The file already exists on disk at this point, and `made` stays empty on
                // failure, so the caller could not remove it.
                std::error_code ignored;
                fs::remove(candidate, ignored);
                return failed;
            }
#else
            static_cast<void>(mode);
            file = StdioFile(std::fopen(candidate.c_str(), "wbx"));
            if (!file) return errno != 0 ? errno : EIO;
#endif
            return 0;
        },
        staged);
    if (error != 0) file.reset();
    return file;
}

// `errno` is cleared before the calls so that a stale value is not reported, and EIO stands in
// when a call fails without setting it.
int writeSyncClose(StdioFile file, std::string_view content) {
    const auto failure = [] { return errno != 0 ? errno : EIO; };
    errno = 0;
    // Nothing to write is no write: an empty view may hold no pointer at all.
    if ((!content.empty() &&
         std::fwrite(content.data(), 1, content.size(), file.get()) != content.size()) ||
        std::fflush(file.get()) != 0) {
        return failure();
    }
#ifdef KORVELAN_HAVE_UNISTD
    if (fsync(fileno(file.get())) != 0) return failure();
#endif
    errno = 0;
    // Released first so that the file is not closed a second time by its owner, and closed by hand
    // because fclose can still report an error.
    if (std::fclose(file.release()) != 0) return failure();
    return 0;
}

// The first error is kept: later pieces are refused without being written, even if `produce`
// ignores the false result. The final flush, sync and close go through the other overload with
// empty content.
int writeSyncClose(StdioFile file, const ContentProducer& produce) {
    int error = 0;
    const PieceWriter write = [&](std::string_view piece) {
        if (error != 0) return false;
        errno = 0;
        if (!piece.empty() &&
            std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
            error = errno != 0 ? errno : EIO;
        }
        return error == 0;
    };
    produce(write);
    if (error != 0) return error;
    return writeSyncClose(std::move(file), std::string_view{});
}

void syncFolderOf(const fs::path& target) {
#ifdef KORVELAN_HAVE_UNISTD
    const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    static_cast<void>(target);
#endif
}

}  // namespace korvelan
