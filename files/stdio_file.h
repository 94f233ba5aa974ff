#pragma once
// A C stream that closes itself: what the file readers and writers of the program hold
// while they use a file through <cstdio>.

#include <cstdio>
#include <memory>

namespace korvelan {

struct StdioFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Owns the stream of std::fopen, or nothing when it failed. A writer that must know
// whether the last bytes reached the file calls std::fclose(file.release()) itself.
using StdioFile = std::unique_ptr<std::FILE, StdioFileCloser>;

}  // namespace korvelan
