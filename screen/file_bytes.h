#pragma once
// A whole file read into memory at once, from a stream or from a file descriptor.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ios>
#include <istream>
#include <vector>

namespace korvelan {

// The bytes of `in` from its position to its end. A file whose size can be found is read in
// one piece into a buffer of that size; anything else (a pipe) a block at a time. A read
// that fails (the stream's buffer throws for a directory, for one) ends the bytes and sets
// the stream's badbit, so that the caller can tell a damaged read from a short file.
inline std::vector<std::uint8_t> readAllBytes(std::istream& in) {
    std::vector<std::uint8_t> bytes;
    std::streambuf* const buffer = in.rdbuf();
    if (!buffer) return bytes;
    const auto start = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    const auto end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    // Blocks of at most 1 MiB: a size found by seeking need not be true (a directory's, say),
    // and the memory asked for stays bounded by what is actually read.
    constexpr std::streamsize Largest = 1024 * 1024;
    std::streamsize block = 64 * 1024;
    if (start != std::streampos(-1) && end != std::streampos(-1) &&
        buffer->pubseekpos(start, std::ios::in) == start && end - start < Largest) {
        block = end - start + 1;  // one more byte, to see the end in the same read
    }
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + static_cast<std::size_t>(block));
        std::streamsize got = 0;
        try {
            got = buffer->sgetn(reinterpret_cast<char*>(bytes.data() + used), block);
        } catch (const std::ios_base::failure&) {
            bytes.resize(used);
            in.setstate(std::ios::badbit);
            return bytes;
        }
        bytes.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < block) return bytes;
    }
}

// The bytes of the open file `fd` from its position to its end into `bytes`; `sizeHint` (the
// file's size, when known) sizes the buffer so that one read takes it all. False when a read
// fails (a directory, for one).
inline bool readAllBytes(int fd, std::size_t sizeHint, std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t Largest = 1024 * 1024;
    const std::size_t block = sizeHint > 0 && sizeHint < Largest ? sizeHint + 1 : 64 * 1024;
    bytes.clear();
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + block);
        const ssize_t got = ::read(fd, bytes.data() + used, block);
        if (got < 0 && errno == EINTR) {
            bytes.resize(used);
            continue;
        }
        bytes.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0) return false;
        if (got == 0) return true;
    }
}

}  // namespace korvelan
