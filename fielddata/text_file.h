#pragma once
// Reading a whole named file of the working directory, as File input and Model input do
// before they look at its contents.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvelan {

// Larger than any data or model file of 1500 points can reasonably be; a file beyond it is
// not read at all, so that a wrong name cannot fill the memory.
inline constexpr std::size_t MaxTextFileBytes = 16 * 1024 * 1024;

enum class TextFileStatus {
    Read,
    CannotOpen,  // missing, not a plain file, or not permitted
    TooLarge,    // more than MaxTextFileBytes
    ReadError,   // opened, but reading failed
};

// Reads the file `name` (used as it stands) into `text`, which is empty unless it was read.
TextFileStatus readTextFile(std::string_view name, std::string& text);

}  // namespace korvelan
