// The name a typed file name opens: the name itself, or the one entry of its folder that
// differs from it only in the case of its letters.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/text_file.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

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

}  // namespace
}  // namespace korvelan
