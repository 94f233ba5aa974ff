// The window module: loaded only when the program opens its window, found beside the program
// or in ../lib/korvelan, with a message of its own when it is missing. What a run maps is
// read from the dynamic loader's own log (LD_DEBUG=libs), which names every library it
// loads, at start-up and by dlopen alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "window/window_module.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::runBinary;
using testing::runProgram;
using testing::TempWorkDir;

// A run of the binary with the loader's log written to files named log.PID in the working
// directory; the log's text is returned beside the run's result.
struct LoggedRun {
    ProcessResult result;
    std::string libraries;
};

LoggedRun runLogged(const TempWorkDir& dir, const std::vector<std::string>& args,
                    std::vector<std::string> environment = {},
                    const fs::path& binary = KORVELAN_BINARY_PATH) {
    const fs::path log = dir.path() / "loader";
    fs::remove_all(log);
    fs::create_directory(log);
    environment.push_back("LD_DEBUG=libs");
    environment.push_back("LD_DEBUG_OUTPUT=" + (log / "log").string());
    LoggedRun run{runProgram(binary, args, environment), {}};
    for (const auto& entry : fs::directory_iterator(log)) {
        std::ifstream in(entry.path());
        run.libraries.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return run;
}

// A window wanted where there is none: SDL is told to use X11 and finds no display.
const std::vector<std::string> NoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"};

TEST(WindowModule, RunsWithoutAWindowMapNoWindowLibrary) {
    TempWorkDir dir;
    dir.write("esc.txt", "Esc");
    const std::vector<std::vector<std::string>> runs = {
        {"--version"},
        {"--help"},
        {"--headless", "--keys", "esc.txt"},  // start-up, the title screen, Esc
    };
    for (const auto& args : runs) {
        const LoggedRun run = runLogged(dir, args);
        EXPECT_EQ(run.result.status, 0) << args.front();
        // The log is there and names what was loaded (the C library at least).
        EXPECT_NE(run.libraries.find("libc.so"), std::string::npos) << args.front();
        EXPECT_EQ(run.libraries.find("SDL"), std::string::npos) << args.front();
        EXPECT_EQ(run.libraries.find(WindowModuleName), std::string::npos) << args.front();
    }
    // The same check sees the window library once a window is opened.
    dir.write("enter.txt", "Enter");
    const LoggedRun window = runLogged(dir, {"--keys", "enter.txt"}, NoDisplay);
    EXPECT_EQ(window.result.out, "Screen chart must be VGA!!!\n");
    EXPECT_NE(window.libraries.find(WindowModuleName), std::string::npos);
    EXPECT_NE(window.libraries.find("libSDL2"), std::string::npos);
}

TEST(WindowModule, MissingModuleIsNamedWithThePlacesLookedIn) {
    TempWorkDir dir;
    dir.write("enter.txt", "Enter");
    const fs::path binary = dir.path() / "bin" / "korvelan";
    fs::create_directories(binary.parent_path());
    fs::copy_file(KORVELAN_BINARY_PATH, binary);
    const ProcessResult r = runProgram(binary, {"--keys", "enter.txt", "--screenshot", "s.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Screen chart must be VGA!!!\n");
    EXPECT_NE(r.err.find(std::string("window module ") + WindowModuleName), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find((dir.path() / "bin" / WindowModuleName).string()), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find((dir.path() / "lib" / "korvelan" / WindowModuleName).string()),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(dir.exists("s.png"));
    // A headless run needs no module.
    EXPECT_EQ(runProgram(binary, {"--headless", "--keys", "enter.txt"}).status, 3);
}

TEST(WindowModule, IsFoundInLibKorvelanBesideTheProgramsFolder) {
    TempWorkDir dir;
    dir.write("enter.txt", "Enter");
    const fs::path binary = dir.path() / "bin" / "korvelan";
    const fs::path module = dir.path() / "lib" / "korvelan" / WindowModuleName;
    fs::create_directories(binary.parent_path());
    fs::create_directories(module.parent_path());
    fs::copy_file(KORVELAN_BINARY_PATH, binary);
    fs::copy_file(testing::runDir() / WindowModuleName, module);
    const LoggedRun run = runLogged(dir, {"--keys", "enter.txt"}, NoDisplay, binary);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, "Screen chart must be VGA!!!\n");
    // The module was loaded, and SDL (not the loader) said why there is no window.
    EXPECT_NE(run.libraries.find(module.string()), std::string::npos);
    EXPECT_EQ(run.result.err.find("window module"), std::string::npos) << run.result.err;
}

}  // namespace
}  // namespace korvelan
