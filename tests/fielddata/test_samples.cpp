// The example data files: each one loads whole, and the generator still makes them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/data_file.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

// Two checks share one table of names and point counts: parsing each file in the run directory
// must give the listed count, and a fresh run of the generator must reproduce the committed files
// exactly. Binary mode keeps line endings as stored, and a file that cannot be opened reads as an
// empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Sample {
    const char* name;
    int points;
};

constexpr Sample Samples[] = {{"SPHERE.DAT", 101}, {"CYLINDER.DAT", 121}, {"SHEET.DAT", 126},
                              {"BODIES.DAT", 101}, {"LONG.DAT", 1500},    {"REVERSE.DAT", 101},
                              {"SURVEY.DAT", 185}};

TEST(Samples, EachLoadsWholeFromTheRunDirectory) {
    for (const Sample& s : Samples) {
        const DataFileContents d = parseDataFile(readFile(testing::runDir() / s.name));
        EXPECT_EQ(d.status, DataFileContents::Loaded) << s.name;
        EXPECT_EQ(d.pointCount, s.points) << s.name;
        EXPECT_FALSE(d.truncated()) << s.name;
    }
    const DataFileContents reverse = parseDataFile(readFile(testing::runDir() / "REVERSE.DAT"));
    // Index 100 is the last of the 101 points: x falls along this file, and parsing must keep that
    // order.
    EXPECT_GT(reverse.x[0], reverse.x[100]);
}

TEST(Samples, GeneratorMakesTheCommittedFiles) {
    testing::TempWorkDir dir(false);
    // The quotes keep a path with spaces one shell word.
    const std::string command = std::string("'") + KORVELAN_MKSAMPLES_PATH + "' .";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const Sample& s : Samples) {
        EXPECT_EQ(dir.read(s.name),
                  readFile(std::filesystem::path(KORVELAN_SOURCE_DIR) / "samples" / s.name))
            << s.name;
    }
}

}  // namespace
}  // namespace korvelan
