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
                              {"SURVEY.DAT", 185}, {"TRAVERSE.CSV", 81},  {"LINES.CSV", 122}};

TEST(Samples, EachLoadsWholeFromTheRunDirectory) {
    for (const Sample& s : Samples) {
        const DataFileContents d = parseDataFile(readFile(testing::runDir() / s.name));
        EXPECT_EQ(d.status, DataFileContents::Loaded) << s.name;
        EXPECT_EQ(d.profile().pointsInFile(), static_cast<std::size_t>(s.points)) << s.name;
        EXPECT_EQ(d.profile().pointsDropped(), 0u) << s.name;
    }
    // Walked from 400 m to 0 m, it is held from 0 m to 400 m.
    const DataProfile reverse =
        parseDataFile(readFile(testing::runDir() / "REVERSE.DAT")).profile();
    EXPECT_TRUE(reverse.reversed);
    EXPECT_EQ(reverse.x.front(), 0.0f);
    EXPECT_EQ(reverse.x.back(), 400.0f);

    // The traverse is measured along its line, walked towards the south-west.
    const DataProfile traverse =
        parseDataFile(readFile(testing::runDir() / "TRAVERSE.CSV")).profile();
    EXPECT_TRUE(traverse.hasSurveyLine && !traverse.lineNotStraight());
    EXPECT_NEAR(traverse.surveyLine.azimuth, 240.0, 0.1);
    EXPECT_NEAR(traverse.x.back(), 400.0, 0.5);

    // Two lines, the second walked back: whole, the file turns back where it begins.
    const std::string lines = readFile(testing::runDir() / "LINES.CSV");
    EXPECT_EQ(parseDataFile(lines).profile().turnsBackAt, 63);
    const DataFileContents each = parseDataFileLines(lines);
    ASSERT_EQ(each.profiles.size(), 2u);
    EXPECT_TRUE(each.profiles[1].reversed);
    EXPECT_EQ(each.profiles[1].x, each.profiles[0].x);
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
