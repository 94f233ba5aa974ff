/*
 * Reads a file in binary chunks into a local string, which reaches the caller only after an
 * error-free end.
 */
#include "fielddata/text_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace korvelan {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

TextFileStatus readTextFile(std::string_view name, std::string& text) {
    text.clear();
    // fopen needs a terminating null, which a string_view need not have.
    const std::string path(name);
    // A directory opens for reading on some systems; it is not a file to read.
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return TextFileStatus::CannotOpen;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return TextFileStatus::CannotOpen;
    std::string content;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        // Exactly the limit passes; one byte more ends the read.
        if (content.size() + n > MaxTextFileBytes) return TextFileStatus::TooLarge;
        content.append(buffer, n);
        // A short count means end of file or an error, told apart below; a 65536-byte file takes a
        // second read, which returns 0.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return TextFileStatus::ReadError;
    text = std::move(content);
    return TextFileStatus::Read;
}

}  // namespace korvelan
