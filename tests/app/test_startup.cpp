// Start-up and the command line, against the real binary in a temporary directory, and the
// title screen through whole headless runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "screen/png.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::runBinary;
using testing::ScriptedRun;
using testing::TempWorkDir;

// A copy of the program outside the build tree, with no data folder beside it.
std::filesystem::path programAlone(const TempWorkDir& dir) {
    const std::filesystem::path bin = dir.path() / "alone" / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(testing::korvelanBinary(), bin / "korvelan");
    return bin / "korvelan";
}

TEST(Startup, MissingResourceFileIsTheOnlyMessage) {
    TempWorkDir dir(false);
    dir.write("k.txt", "Enter");
    const auto r = testing::runProgram(programAlone(dir),
                                       {"--headless", "--keys", "k.txt", "--screenshot", "s.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Ekmod.dkd is not found\n");
    EXPECT_FALSE(dir.exists("s.png"));
}

TEST(Startup, FromAFolderWithoutTheFilesTheBuildsOwnAreLoaded) {
    std::string withAssets;
    {
        TempWorkDir dir;
        dir.write("k.txt", "shot:title.png Enter shot:main.png Esc \"y\"");
        ASSERT_EQ(runBinary({"--headless", "--keys", "k.txt"}).status, 0);
        withAssets = dir.read("title.png") + dir.read("main.png");
    }
    TempWorkDir empty(false);
    empty.write("k.txt", "shot:title.png Enter shot:main.png Esc \"y\"");
    const auto r = runBinary({"--headless", "--keys", "k.txt"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(empty.read("title.png") + empty.read("main.png"), withAssets);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(empty.path()))
        ++files;
    EXPECT_EQ(files, 3u) << "nothing written but the screenshots";
}

TEST(Startup, AnyOfItsFilesKeepsTheWorkingDirectoryTheProgramsFolder) {
    // One font of its own: the working directory is still where the files are looked for.
    TempWorkDir dir(false);
    std::filesystem::copy_file(testing::runDir() / "kvrom.fnt", dir.path() / "kvrom.fnt");
    dir.write("k.txt", "Enter");
    const auto r = runBinary({"--headless", "--keys", "k.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Ekmod.dkd is not found\n");
}

TEST(Startup, MissingFontsAreListedInOrderAndNoScreenIsShown) {
    TempWorkDir dir;
    dir.remove("kvbole.fnt");
    dir.remove("kvtimes.fnt");
    dir.write("k.txt", "Enter");
    const auto r = runBinary({"--headless", "--keys", "k.txt", "--screenshot", "s.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " KVBOLE.FNT  is not found\n KVTIMES.FNT  is not found\n \n");
    EXPECT_FALSE(dir.exists("s.png"));
}

TEST(Startup, DamagedFontFileCountsAsMissing) {
    TempWorkDir dir;
    dir.write("kvrom.fnt", "KVFONT");
    dir.write("k.txt", "Enter");
    const auto r = runBinary({"--headless", "--keys", "k.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " KVROM.FNT  is not found\n \n");
}

TEST(Startup, TruncatedResourceFileNamesTheFailedRead) {
    TempWorkDir dir;
    const std::string full = dir.read("ekmod.dkd");
    ASSERT_GT(full.size(), 30000u);
    dir.write("ekmod.dkd", full.substr(0, 30000));
    dir.write("k.txt", "Enter");
    const auto r = runBinary({"--headless", "--keys", "k.txt", "--screenshot", "s.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Ekmod.dkd is damaged: cannot read"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("glyph record"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("FNT"), std::string::npos);
    EXPECT_FALSE(dir.exists("s.png"));
}

struct BadCommandLine {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class BadCommandLines : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(BadCommandLines, EndWithStatusTwoAndOneLine) {
    TempWorkDir dir;
    dir.write("bad.txt", "Enter\n  Esc enter\n");
    dir.write("good.txt", "Esc");
    const auto r = runBinary(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadCommandLines,
    ::testing::Values(
        BadCommandLine{"UnknownOption", {"--colour"}, "unknown option '--colour'"},
        BadCommandLine{"HeadlessWithoutKeys", {"--headless"}, "--headless needs --keys"},
        BadCommandLine{"MissingValue", {"--headless", "--keys"}, "'--keys' needs a value"},
        BadCommandLine{"MissingKeyScript", {"--headless", "--keys", "none.txt"}, "none.txt"},
        BadCommandLine{
            "BadToken", {"--headless", "--keys", "bad.txt"}, "line 2: unknown token 'enter'"},
        BadCommandLine{
            "BadScale", {"--headless", "--keys", "good.txt", "--scale", "0"}, "'--scale'"},
        BadCommandLine{"TwoFiles",
                       {"--headless", "--keys", "good.txt", "a.dat", "b.dat"},
                       "more than one file named ('a.dat' and 'b.dat')"},
        BadCommandLine{"TwoFilesAfterTheEndOfOptions",
                       {"--headless", "--keys", "good.txt", "--", "a.dat", "--fullscreen"},
                       "more than one file named ('a.dat' and '--fullscreen')"},
        BadCommandLine{
            "EmptyFileName", {"--headless", "--keys", "good.txt", ""}, "the file name is empty"},
        BadCommandLine{"UnknownOptionBeforeAFile",
                       {"--headless", "--keys", "good.txt", "-x", "a.dat"},
                       "unknown option '-x'"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Startup, NoScreenToOpenGivesTheVgaMessage) {
    TempWorkDir dir;
    dir.write("k.txt", "Enter");
    // A window wanted where there is no display to open it on.
    const auto r = runBinary({"--keys", "k.txt", "--screenshot", "s.png"},
                             {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Screen chart must be VGA!!!\n");
    EXPECT_FALSE(dir.exists("s.png"));
}

TEST(Startup, KeyScriptRunningOutEndsWithStatusThree) {
    TempWorkDir dir;
    dir.write("k.txt", "Enter");
    const auto r = runBinary({"--headless", "--keys", "k.txt", "--screenshot", "s.png"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "key script ended while waiting for a key\n");
    EXPECT_TRUE(dir.exists("s.png"));
}

TEST(Startup, AFileAfterTheEndOfOptionsMayBeginWithADash) {
    TempWorkDir dir;
    std::filesystem::copy_file(testing::runDir() / "SPHERE.DAT", dir.path() / "-line7.dat");
    dir.write("k.txt", "Enter shot:run.png Esc Esc \"y\"");
    const auto r = runBinary({"--headless", "--keys", "k.txt", "--", "-line7.dat"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The run on the file's profile, in yellow, waited for its first key.
    const std::optional<Framebuffer> fb = readPng((dir.path() / "run.png").string());
    ASSERT_TRUE(fb);
    EXPECT_GT(countColour(*fb, 202, 30, 634, 409, 14), 100);
}

TEST(Startup, HelpAndVersion) {
    const auto help = runBinary({"--help"});
    EXPECT_EQ(help.status, 0);
    // The keys of every screen are listed (the manual page is made from this text).
    for (const char* screen :
         {"Title screen", "Menus", "Interpretation run", "Body parameters", "Help pages"}) {
        EXPECT_NE(help.out.find(screen), std::string::npos) << screen;
    }
    const auto v = runBinary({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("korvelan ", 0), 0u);
}

TEST(TitleScreen, EscEndsTheProgramWithoutTheMainScreen) {
    TempWorkDir dir;
    ScriptedRun run("Esc");
    // Status 0, not 3: nothing asked for a key after the title.
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(allColour(run.screen(), 0, 0, 639, 479, 0));
}

TEST(TitleScreen, IsTheSameOnEveryRunAndAnyOtherKeyShowsTheMainScreen) {
    TempWorkDir dir;
    ScriptedRun first("shot:a.png \"q\"");
    ScriptedRun second("shot:b.png Enter");
    EXPECT_EQ(first.run(), 3);
    EXPECT_EQ(second.run(), 3);
    EXPECT_EQ(dir.read("a.png"), dir.read("b.png"));
    // Both keys led to the main screen: its menu bar has a white top-left corner and a
    // green bottom-right corner.
    EXPECT_EQ(first.screen().get(0, 0), 15);
    EXPECT_EQ(first.screen().get(639, 25), 2);
    EXPECT_EQ(first.screen(), second.screen());
}

}  // namespace
}  // namespace korvelan
