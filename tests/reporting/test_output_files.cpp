// The outputs of one run put in place together or not at all, also when the system refuses
// one of the renames that put them in place.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reporting/output_files.h"
#include "tests/support/harness.h"

namespace korvelan::reporting {
namespace {

namespace fs = std::filesystem;
using testing::TempWorkDir;

// Every entry under the folder with its content and permissions.
std::map<std::string, std::string> entries(const TempWorkDir& dir) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = e.path().lexically_relative(dir.path()).string();
        const auto mode = static_cast<unsigned>(e.symlink_status().permissions());
        found[name] = std::to_string(mode) + (e.is_regular_file() ? ":" + dir.read(name) : "/");
    }
    return found;
}

// The first rename onto the name `failingTarget` from a file made beside it (the staged
// file) fails; every other rename is the system's.
std::string failingTarget;
int renameFailingOnce(const char* from, const char* to) {
    const bool beside = std::string(from).find(".kvtmp") != std::string::npos;
    if (beside && !failingTarget.empty() && fs::path(to).filename() == failingTarget) {
        failingTarget.clear();
        errno = EIO;
        return -1;
    }
    return std::rename(from, to);
}
// A file system without hard links, as FAT has none.
int noHardLinks(const char*, const char*) {
    errno = EPERM;
    return -1;
}

// Four outputs in two folders, two of them replacing files: whichever fails at its rename,
// the outputs before it are put back, so that no file changes and nothing is left; with or
// without hard links to keep the replaced files by.
TEST(Outputs, ARenameFailingPartWayPutsTheEarlierOutputsBack) {
    const std::vector<OutputFile> outputs{{"new.png", "png"},
                                          {"old.svg", "svg"},
                                          {"sub/new.pdf", "pdf"},
                                          {"sub/old.csv", "csv"}};
    for (const bool hardLinks : {true, false}) {
        for (const OutputFile& failing : outputs) {
            SCOPED_TRACE(failing.name + (hardLinks ? "" : " without hard links"));
            const TempWorkDir dir(false);
            fs::create_directory(dir.path() / "sub");
            dir.write("old.svg", "old svg");
            fs::permissions(dir.path() / "old.svg", fs::perms(0640));
            dir.write("sub/old.csv", "old csv");
            const std::map<std::string, std::string> before = entries(dir);

            failingTarget = fs::path(failing.name).filename().string();
            StagedOutputs staged;
            ASSERT_FALSE(staged.stage(outputs));
            const std::optional<OutputFailure> failure =
                staged.commit({renameFailingOnce, hardLinks ? nullptr : noHardLinks});
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->name, failing.name);
            EXPECT_EQ(failure->why, "Input/output error");
            EXPECT_FALSE(failure->earlierWritten);
            EXPECT_EQ(entries(dir), before);
        }
    }
}

// Put in place, each output holds its content, a replaced file keeps its permissions, and
// no file is left beside them.
TEST(Outputs, AllPutInPlaceWithNothingLeftBeside) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "with hard links" : "without hard links");
        const TempWorkDir dir(false);
        dir.write("old.svg", "old svg");
        fs::permissions(dir.path() / "old.svg", fs::perms(0640));
        StagedOutputs staged;
        ASSERT_FALSE(staged.stage({{"old.svg", "svg"}, {"new.png", "png"}}));
        ASSERT_FALSE(staged.commit({nullptr, hardLinks ? nullptr : noHardLinks}));
        const std::map<std::string, std::string> after = entries(dir);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after.at("old.svg"), std::to_string(0640) + ":svg");
        EXPECT_EQ(dir.read("new.png"), "png");
    }
}

}  // namespace
}  // namespace korvelan::reporting
