// A file named on the command line: read after the title screen as File input or Model
// input reads it, the interpretation run started on it, and the menu's own messages when it
// cannot be read, after which the program goes on at the main screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/model_format.h"
#include "png/png.h"
#include "records/heap_record.h"
#include "tests/formats/model_records.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::Records;
using testing::ScriptedRun;
using testing::TempWorkDir;

struct Finished {
    int status;
    HeapRecord<ProfileData> profile;
    std::string model;  // the records as Model saving would write them
    std::string dataFileName;
};

// Runs the whole program headless on the key script, with `path` as the command line's
// PATH when there is one, and `line` as its --line.
Finished runWith(const std::string& script, const std::optional<std::string>& path = {},
                 const std::optional<LineChoice>& line = std::nullopt) {
    ScriptedRun run(script);
    if (path) run.program().setFileToOpen(*path, std::nullopt, line);
    const int status = run.run();
    const Session& s = run.session();
    return {status, s.profile, formatModelFile(s.table, s.profile, s.curve),
            s.state.dataFileName.str()};
}

Framebuffer shot(const TempWorkDir& dir, const std::string& name) {
    const std::optional<Framebuffer> fb = readPng((dir.path() / name).string());
    if (!fb) ADD_FAILURE() << "no screenshot " << name;
    return fb.value_or(Framebuffer{});
}

// Whether two screens agree everywhere but in the menu area, where the menu's way shows the
// file name panel.
bool sameButTheMenuArea(const Framebuffer& a, const Framebuffer& b) {
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool menuArea = x >= 4 && x <= 164 && y >= 30 && y <= 131;
            if (!menuArea && a.get(x, y) != b.get(x, y)) {
                ADD_FAILURE() << "first difference at " << x << "," << y;
                return false;
            }
        }
    }
    return true;
}

bool sameProfile(const ProfileData& a, const ProfileData& b) {
    return a.x == b.x && a.v == b.v && a.pointCount == b.pointCount;
}

TEST(OpenFile, ADataFileOnAnyPathIsReadAndTheRunStartsOnIt) {
    TempWorkDir dir;
    const std::string sample = (testing::runDir() / "SPHERE.DAT").string();
    fs::copy_file(sample, dir.path() / "SPHERE.DAT");
    fs::create_directories(dir.path() / "surveys" / "line seven");
    const std::string path = "surveys/line seven/profile-2024-05-01-north.dat";
    fs::copy_file(sample, dir.path() / path);

    // In the run a sphere is placed; its curve comes back after the run and the menu.
    const std::string body = "\"P\" \"50\" Enter \"10\" Enter \"30\" Enter \"y\" shot:";
    const Finished named = runWith("Enter " + body + "a.png Esc Esc \"y\"", path);
    const Finished menu =
        runWith("Enter Enter \"SPHERE.DAT\" Enter " + body + "b.png Esc Esc \"y\"");
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(menu.status, 0);
    EXPECT_TRUE(sameProfile(*named.profile, *menu.profile));
    EXPECT_EQ(named.model, menu.model);
    EXPECT_TRUE(sameButTheMenuArea(shot(dir, "a.png"), shot(dir, "b.png")));
    EXPECT_EQ(named.dataFileName, "profile-2024-05     ") << "its own name, cut to 15";
}

TEST(OpenFile, ANameEndingInModInAnyCaseIsAModelFile) {
    TempWorkDir dir;
    dir.write("Line7.Mod", Records().file());
    const Finished named = runWith("Enter shot:a.png Esc Esc \"y\"", "Line7.Mod");
    const Finished menu =
        runWith("Enter Down Down Down Enter \"Line7.Mod\" Enter shot:b.png Esc Esc \"y\"");
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.model, Records().file());
    EXPECT_EQ(named.model, menu.model);
    EXPECT_TRUE(sameButTheMenuArea(shot(dir, "a.png"), shot(dir, "b.png")));
    EXPECT_EQ(named.dataFileName, "Line7.Mod           ");
}

TEST(OpenFile, AMissingFileGivesTheMenusMessageAndTheMainScreenFollows) {
    TempWorkDir dir;
    const Finished named = runWith("Enter shot:a.png Space shot:a2.png Esc \"y\"", "NOFILE.DAT");
    const Finished menu =
        runWith("Enter Enter \"NOFILE.DAT\" Enter shot:b.png Space shot:b2.png Esc \"y\"");
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.profile->pointCount, 0);
    // "Missing file" covers the menu area; after its key the main screen is as the menu's
    // way leaves it.
    EXPECT_EQ(dir.read("a.png"), dir.read("b.png"));
    EXPECT_EQ(dir.read("a2.png"), dir.read("b2.png"));
}

TEST(OpenFile, AFileThatCannotBeReadGivesTheMenusMessageOverThePlot) {
    TempWorkDir dir;
    dir.write("BAD.DAT", "1 2\nend of data\n");
    dir.write("BAD.MOD", "not a model\n");
    for (const auto& [name, menuKeys] : {std::pair{"BAD.DAT", "Enter"}, {"BAD.MOD", "Up Enter"}}) {
        const Finished named =
            runWith("Enter shot:a.png Space shot:a2.png Esc \"y\"", std::string(name));
        const Finished menu = runWith(std::string("Enter ") + menuKeys + " \"" + name +
                                      "\" Enter shot:b.png Space shot:b2.png Esc \"y\"");
        EXPECT_EQ(named.status, 0) << name;
        EXPECT_EQ(named.profile->pointCount, 0) << name;
        EXPECT_TRUE(sameButTheMenuArea(shot(dir, "a.png"), shot(dir, "b.png"))) << name;
        EXPECT_TRUE(sameButTheMenuArea(shot(dir, "a2.png"), shot(dir, "b2.png"))) << name;
    }
}

// A logger's file whose x and V are its second and fourth columns.
constexpr const char* Logger =
    "Point,Easting (UTM 33N),Northing,SP_mV\n"
    "1,512340,5800000,12.5\n"
    "2,512342.5,5800001,13\n";

TEST(OpenFile, ColumnsAskedForAreReadWithoutANotice) {
    TempWorkDir dir;
    dir.write("LOGGER.CSV", Logger);
    dir.write("BARE.DAT", "512340 12.5\n512342.5 13\n");
    dir.write("a.txt", "Enter shot:a.png Esc Esc \"y\"");
    dir.write("b.txt", "Enter shot:b.png Esc Esc \"y\"");
    const auto asked = testing::runBinary(
        {"--headless", "--keys", "a.txt", "--columns", "Easting (UTM 33N),sp_mv", "LOGGER.CSV"});
    const auto bare = testing::runBinary({"--headless", "--keys", "b.txt", "BARE.DAT"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(dir.read("a.png"), dir.read("b.png")) << "the run on the same points";
}

// Of a file of several survey lines the first is opened, with a notice that a key takes away.
TEST(OpenFile, AFileOfSeveralLinesOpensItsFirst) {
    TempWorkDir dir;
    dir.write("LINES.CSV", "Line,Distance,SP\nA,0,1\nA,5,2\nB,5,3\nB,0,4\nA,10,5\n");
    dir.write("A.DAT", "0 1\n5 2\n10 5\n");
    const Finished lines = runWith("Enter Space Esc Esc \"y\"", "LINES.CSV");
    const Finished first = runWith("Enter Esc Esc \"y\"", "A.DAT");
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(lines.model, first.model);
    EXPECT_EQ(lines.profile->pointCount, 3);
}

// --line NAME=VALUE opens that line (here the one walked back, read in reverse as a file of
// its own points is); a value the file does not hold is a file that cannot be read, and the
// main screen follows.
TEST(OpenFile, TheLineAskedForIsOpened) {
    TempWorkDir dir;
    dir.write("LINES.CSV", "Line,Distance,SP\nA,0,1\nA,5,2\nB,5,3\nB,0,4\nA,10,5\n");
    dir.write("B.DAT", "5 3\n0 4\n");
    dir.write("a.txt", "Enter Space shot:a.png Esc Esc \"y\"");
    dir.write("b.txt", "Enter Space shot:b.png Esc Esc \"y\"");
    const auto asked =
        testing::runBinary({"--headless", "--keys", "a.txt", "--line", "line=B", "LINES.CSV"});
    const auto own = testing::runBinary({"--headless", "--keys", "b.txt", "B.DAT"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(dir.read("a.png"), dir.read("b.png")) << "the run on the same points";

    const Finished b =
        runWith("Enter Space Esc Esc \"y\"", "LINES.CSV", LineChoice{ColumnName{1, ""}, "B"});
    EXPECT_EQ(b.profile->pointCount, 2);
    EXPECT_EQ(b.profile->x[0], 0.0f);
    const Finished none =
        runWith("Enter Space Esc \"y\"", "LINES.CSV", LineChoice{ColumnName{0, "Line"}, "C"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.profile->pointCount, 0);
}

TEST(OpenFile, ColumnsTheFileDoesNotHaveAreABadCommandLine) {
    TempWorkDir dir;
    dir.write("LOGGER.CSV", Logger);
    dir.write("k.txt", "Esc");
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    const Bad cases[] = {
        {{"--columns", "5,2", "LOGGER.CSV"}, "--columns 5,2: LOGGER.CSV: the file has no column 5"},
        {{"--columns", "Easting,SP_mV", "LOGGER.CSV"}, "header names no column 'Easting'"},
        {{"--columns", "2,EASTING (utm 33n)", "LOGGER.CSV"}, "are the same column (2)"},
        {{"--columns", "2,2", "LOGGER.CSV"}, "names the column 2 twice"},
        {{"--columns", "2", "LOGGER.CSV"}, "needs two columns X,V"},
        {{"--columns", "2,4"}, "--columns needs a data FILE"},
        {{"--columns", "2,4", "line7.Mod"}, "not the model file 'line7.Mod'"},
        {{"--line", "Zone", "LOGGER.CSV"}, "--line Zone: LOGGER.CSV: the file's header names no"},
        {{"--line", "2", "LOGGER.CSV"}, "is also a column of x or V"},
        {{"--columns", "5,2", "--line", "1", "LOGGER.CSV"}, "--columns 5,2: LOGGER.CSV:"},
        {{"--line", "Point=", "LOGGER.CSV"}, "option '--line' needs a column NAME"},
        {{"--line", "Point=3"}, "--line needs a data FILE"},
    };
    for (const Bad& c : cases) {
        std::vector<std::string> args{"--headless", "--keys", "k.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = testing::runBinary(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
}  // namespace korvelan
