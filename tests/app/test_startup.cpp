// Start-up and the command line, against the real binary in a temporary directory, and the
// title screen through whole headless runs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "png/png.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::ProcessResult;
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

// What can stand where one of the program's own files belongs, none of which it can read.
struct StandIn {
    const char* name;
    void (*make)(const std::filesystem::path&);
};

const StandIn StandIns[] = {
    {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
    // A FIFO that nobody writes: opening it to read would wait for ever.
    {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"link to itself",
     [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); }},
    // Only a user other than root is kept from reading it.
    {"file no one may read",
     [](const std::filesystem::path& p) {
         std::ofstream(p) << "x";
         std::filesystem::permissions(p, std::filesystem::perms::none);
     }},
};

bool refusedToThisUser(const StandIn& s) {
    return std::string_view(s.name) != "file no one may read" || geteuid() != 0;
}

// Whatever stands in place of the resource file or a font file, the start-up says what it
// says when that file is missing, at once.
TEST(Startup, OwnFilesThatCannotBeReadCountAsMissing) {
    for (const char* file : {"ekmod.dkd", "kvbole.fnt", "kvrom.fnt", "kvtimes.fnt"}) {
        ProcessResult missing;
        {
            TempWorkDir dir;
            dir.remove(file);
            dir.write("k.txt", "Enter");
            missing = runBinary({"--headless", "--keys", "k.txt"});
        }
        for (const StandIn& standIn : StandIns) {
            if (!refusedToThisUser(standIn)) continue;
            SCOPED_TRACE(std::string(file) + " as a " + standIn.name);
            TempWorkDir dir;
            dir.remove(file);
            standIn.make(dir.path() / file);
            dir.write("k.txt", "Enter");
            const auto r = runBinary({"--headless", "--keys", "k.txt"}, {}, 10);
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.status, missing.status);
            EXPECT_EQ(r.out, missing.out);
        }
    }
}

// The font files are read again during a session (after a run, on the help pages). One that
// cannot be read then only loses its text, as a missing one does; the session goes on.
TEST(Startup, FontFilesThatCannotBeReadLaterOnlyLoseTheirText) {
    constexpr const char* Keys =
        "Enter\n"
        "Enter \"SPHERE.DAT\" Enter Right*5 shot:run.png Esc\n"
        "Right Right Down Enter shot:page.png Esc\n"
        "Esc \"y\"\n";
    // The screens of a session in which `replace` changes the font file once the main menu
    // first waits for a key.
    const auto session = [&](const char* file,
                             const std::function<void(const std::filesystem::path&)>& replace) {
        TempWorkDir dir;
        std::filesystem::copy_file(testing::runDir() / "SPHERE.DAT", dir.path() / "SPHERE.DAT");
        ScriptedRun run(Keys);
        bool replaced = false;
        run.program().setMenuWaitProbe([&](const Session&) {
            if (replaced) return;
            replaced = true;
            std::filesystem::remove(dir.path() / file);
            replace(dir.path() / file);
        });
        EXPECT_EQ(run.run(), 0) << run.errors();
        return std::pair{readPng((dir.path() / "run.png").string()).value_or(Framebuffer{}),
                         readPng((dir.path() / "page.png").string()).value_or(Framebuffer{})};
    };
    for (const char* file : {"kvtimes.fnt", "kvbole.fnt"}) {
        const auto missing = session(file, [](const std::filesystem::path&) {});
        const auto kept = session(file, [file](const std::filesystem::path& p) {
            std::filesystem::copy_file(testing::runDir() / file, p);
        });
        ASSERT_FALSE(kept == missing) << "the screens show text of " << file;
        for (const StandIn& standIn : StandIns) {
            if (!refusedToThisUser(standIn)) continue;
            SCOPED_TRACE(std::string(file) + " as a " + standIn.name);
            EXPECT_TRUE(session(file, standIn.make) == missing);
        }
    }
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
        BadCommandLine{"KeyScriptIsADirectory",
                       {"--headless", "--keys", "."},
                       "cannot read the key script '.'"},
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

TEST(Startup, NoDisplayAtAllGivesTheVgaMessageInsteadOfAnInvisibleWindow) {
    TempWorkDir dir;
    // Over ssh without X forwarding: SDL would fall back to a driver that shows nothing,
    // and the program would wait for keys that no one can type.
    const auto r =
        runBinary({"--screenshot", "s.png"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, 10);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Screen chart must be VGA!!!\n");
    EXPECT_NE(r.err, "") << "the reason SDL gave";
    EXPECT_FALSE(dir.exists("s.png"));

    // Asked for by name, the driver that shows nothing is the user's choice. (The display
    // libraries that it loads keep allocations to the end of the process; those are not
    // the program's leaks, which the other tests check.)
    dir.write("k.txt", "Enter");
    const auto asked = runBinary({"--keys", "k.txt"},
                                 {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen",
                                  "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
                                 10);
    EXPECT_EQ(asked.status, 3) << asked.err;
    EXPECT_EQ(asked.out, "");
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
    for (const char* screen : {"Title screen", "Menus", "Interpretation run", "Fitting aids",
                               "Body parameters", "Help pages"}) {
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
