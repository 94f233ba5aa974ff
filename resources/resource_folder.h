#pragma once
// Where the program finds its resource file and its font files: the working directory, as
// it always has, then the installed data folder beside the program, then the build tree's
// ready working directory.

#include <array>
#include <filesystem>
#include <span>

namespace korvelan {

inline constexpr std::array<const char*, 4> ResourceFileNames{"ekmod.dkd", "kvbole.fnt",
                                                              "kvrom.fnt", "kvtimes.fnt"};

// The first of the folders that holds any of ResourceFileNames (anything of that name, so
// that a damaged or misplaced file there is reported, not passed over); the first folder
// when none does. An empty path stands for the working directory.
std::filesystem::path chooseResourceFolder(std::span<const std::filesystem::path> folders);

// The folder the program loads its resource and font files from: chooseResourceFolder over
// the working directory (an empty path, so the files are opened by their bare names), the
// folder ../share/korvelan from the executable's folder, and the build tree's working
// directory when the executable lies in it.
std::filesystem::path findResourceFolder();

}  // namespace korvelan
