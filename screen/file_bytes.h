#pragma once
// A whole file read into memory in large blocks.

#include <cstdint>
#include <istream>
#include <vector>

namespace korvelan {

// The bytes of `in` from its position to its end. Read a block at a time: a byte at a time
// (as through istreambuf_iterator) costs many times more for files of tens of kilobytes. Like
// that iterator it leaves the stream's state alone; a read that fails ends the bytes.
inline std::vector<std::uint8_t> readAllBytes(std::istream& in) {
    constexpr std::size_t Block = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    std::streambuf* const buffer = in.rdbuf();
    if (!buffer) return bytes;
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + Block);
        const std::streamsize got = buffer->sgetn(reinterpret_cast<char*>(bytes.data() + used),
                                                  static_cast<std::streamsize>(Block));
        bytes.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got <= 0) return bytes;
    }
}

}  // namespace korvelan
