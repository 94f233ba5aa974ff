// The name a typed file name opens: the name itself, or the one entry of its folder that
// differs from it only in the case of its letters; and the file that writing a name that is
// a symbolic link writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/text_file.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::TempWorkDir;

struct TypedName {
    const char* name;
    std::vector<std::string> entries;  // files to make; a name ending in '/' is a folder
    const char* typed;
    const char* opened;
};

class TypedNames : public ::testing::TestWithParam<TypedName> {};

TEST_P(TypedNames, OpenTheOneEntryMatchingIgnoringCase) {
    const TempWorkDir dir(false);
    for (const std::string& entry : GetParam().entries) {
        if (entry.ends_with('/')) {
            std::filesystem::create_directories(dir.path() / entry);
        } else {
            std::filesystem::create_directories((dir.path() / entry).parent_path());
            dir.write(entry, "0 1\n");
        }
    }
    EXPECT_EQ(matchTypedName(GetParam().typed), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, TypedNames,
    ::testing::Values(
        TypedName{"OneMatch", {"sphere.dat", "other.dat"}, "SPHERE.DAT", "sphere.dat"},
        TypedName{"MixedCase", {"Sphere.Dat"}, "sPHERE.dAT", "Sphere.Dat"},
        TypedName{"ExactNameWins", {"SPHERE.DAT", "sphere.dat"}, "SPHERE.DAT", "SPHERE.DAT"},
        TypedName{"NoMatch", {"sphere.da", "other.dat"}, "SPHERE.DAT", "SPHERE.DAT"},
        TypedName{
            "TwoMatchesOpenNeither", {"sphere.dat", "Sphere.DAT"}, "SPHERE.DAT", "SPHERE.DAT"},
        TypedName{"InAFolder", {"line7/sphere.dat"}, "line7/SPHERE.DAT", "line7/sphere.dat"},
        TypedName{"TheFolderMustBeSpeltExactly",
                  {"line7/sphere.dat"},
                  "LINE7/sphere.dat",
                  "LINE7/sphere.dat"},
        TypedName{"AFolderMatchesToo", {"sphere.dat/"}, "SPHERE.DAT", "sphere.dat"},
        TypedName{"FolderThatDoesNotExist", {}, "none/SPHERE.DAT", "none/SPHERE.DAT"}),
    [](const ::testing::TestParamInfo<TypedName>& p) { return std::string(p.param.name); });

struct LinkedName {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    const char* written;  // the file written, or nothing
    const char* why;      // the reason when nothing is written
};

// Every entry under the folder: a link with what it points to, a file with its content.
std::map<std::string, std::string> entries(const TempWorkDir& dir) {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = e.path().lexically_relative(dir.path()).string();
        if (e.is_symlink()) {
            found[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            found[name] = dir.read(name);
        } else {
            found[name] = "/";
        }
    }
    return found;
}

class LinkedNames : public ::testing::TestWithParam<LinkedName> {};

// A link is written through, never replaced: its file is written in that file's folder
// when the folder exists, also when the file does not; otherwise nothing changes and the
// reason is given. Each case writes the name "L.MOD" in a folder holding "sub/OLD.MOD".
TEST_P(LinkedNames, AreWrittenThroughInTheFoldersTheyPointTo) {
    const LinkedName& c = GetParam();
    const TempWorkDir dir(false);
    fs::create_directories(dir.path() / "sub" / "d");
    dir.write("sub/OLD.MOD", "old");
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir.path() / link);
    std::map<std::string, std::string> expected = entries(dir);
    if (c.written) expected[c.written] = "new";

    std::string why;
    EXPECT_EQ(writeTextFileReplacing("L.MOD", "new", why), c.written != nullptr) << why;
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(entries(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, LinkedNames,
    ::testing::Values(
        LinkedName{"ToAnExistingFile", {{"L.MOD", "sub/OLD.MOD"}}, "sub/OLD.MOD", ""},
        LinkedName{"DanglingBeside", {{"L.MOD", "NEW.MOD"}}, "NEW.MOD", ""},
        LinkedName{"DanglingIntoAFolder", {{"L.MOD", "sub/NEW.MOD"}}, "sub/NEW.MOD", ""},
        // Each link is read from its own folder: sub/LINK's "d/NEW.MOD" is sub/d/NEW.MOD.
        LinkedName{"AChainOfLinks",
                   {{"L.MOD", "sub/LINK"}, {"sub/LINK", "d/NEW.MOD"}},
                   "sub/d/NEW.MOD",
                   ""},
        LinkedName{"UpAndBack", {{"L.MOD", "sub/d/../../NEW.MOD"}}, "NEW.MOD", ""},
        LinkedName{"IntoAMissingFolder",
                   {{"L.MOD", "nodir/NEW.MOD"}},
                   nullptr,
                   "No such file or directory"},
        LinkedName{"UnderAPlainFile", {{"L.MOD", "sub/OLD.MOD/NEW.MOD"}}, nullptr, "Not a directory"},
        LinkedName{"ToAFolder", {{"L.MOD", "sub"}}, nullptr, "Is a directory"},
        LinkedName{"WithoutEnd",
                   {{"L.MOD", "M.MOD"}, {"M.MOD", "L.MOD"}},
                   nullptr,
                   "Too many levels of symbolic links"}),
    [](const ::testing::TestParamInfo<LinkedName>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan
