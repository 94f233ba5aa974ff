#pragma once
// Reading a whole regular file by name, as the program reads its resource and font files,
// its key scripts and the files the user names; and the identity of a file, which tells
// whether two names lead to the same file.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korvelan {

// A file as its file system knows it (device and inode): the same for every name that
// leads to it (hard links, symbolic links, "./x" and "x").
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class FileReadStatus {
    Read,
    CannotOpen,  // missing, not a regular file (a directory, a FIFO, a device), or not permitted
    TooLarge,    // more than the limit the caller set
    ReadError,   // opened, but reading failed
};

// Reads the file `name` (used as it stands) into `bytes`, which is empty unless it was read.
// Only a regular file is read: anything else is refused without waiting for it (a FIFO
// could keep the program waiting for ever). `identity`, when given, is set to the file that
// was read.
FileReadStatus readWholeFile(std::string_view name, std::string& bytes,
                             std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
                             FileIdentity* identity = nullptr);

// Reads everything that `name` gives until its end, whatever it is: a regular file, or a
// pipe (a key script given as <(...) or /dev/stdin), which is waited for as its writer
// wants. A directory, which opens but reads nothing, is a ReadError.
FileReadStatus readWholeStream(std::string_view name, std::string& bytes);

// The identity of the file that `name` leads to (symbolic links followed); nothing when it
// leads to none.
std::optional<FileIdentity> fileIdentity(std::string_view name);

}  // namespace korvelan
