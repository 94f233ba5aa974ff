// The Print menu in whole runs of the program on key scripts: headless with a memory
// printer, and the real binary with its printer destinations.

#include <gtest/gtest.h>

#include <filesystem>

#include "png/png.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::countColour;
using testing::ProcessResult;
using testing::runBinary;
using testing::ScriptedRun;
using testing::TempWorkDir;

// Start, load the sphere profile, place one sphere, leave the run; the Print menu is then
// one Right away.
constexpr const char* OneSphere =
    "Enter\n"
    "Enter \"SPHERE.DAT\" Enter\n"
    "\"0\" Right*20 \"P\" \"50\" Enter \"10\" Enter \"30\" Enter \"y\"\n"
    "Esc\n";

void copySample(const TempWorkDir& dir, const std::string& name) {
    std::filesystem::copy_file(testing::runDir() / name, dir.path() / name);
}

TEST(PrintScripts, MessagesBeforeAnyInterpretationPrintNothing) {
    TempWorkDir dir;
    ScriptedRun run(
        "Enter Right "
        "Enter Enter "            // Graphic output: its message, a key
        "Down Enter Enter "       // Result output
        "Down Down Enter Enter "  // Result notes
        "Esc \"y\"");
    EXPECT_EQ(run.run(), 0) << run.errors();
    EXPECT_TRUE(run.printer().bytes().empty());
    EXPECT_EQ(run.printer().jobs(), 0);
    EXPECT_FALSE(dir.exists("korvelan.prn"));
}

TEST(PrintScripts, EscInTheTitlePromptsPrintsNothing) {
    TempWorkDir dir;
    copySample(dir, "SPHERE.DAT");
    ScriptedRun run(std::string(OneSphere) +
                    "Right Enter \"plot\" Esc "   // Graphic output
                    "Down Enter \"report\" Esc "  // Result output
                    "Esc \"y\"");
    EXPECT_EQ(run.run(), 0) << run.errors();
    ASSERT_EQ(run.session().table.bodyCount(), 1);
    EXPECT_TRUE(run.printer().bytes().empty());
}

TEST(PrintScripts, ResultNotesShowsTheOneBodyAt100AndBothPrintoutsArrive) {
    TempWorkDir dir;
    copySample(dir, "SPHERE.DAT");
    ScriptedRun run(std::string(OneSphere) +
                    "Right Down Down Enter shot:notes.png Esc "
                    "Enter \"plot\" Enter "         // Graphic output
                    "Down Enter \"report\" Enter "  // Result output
                    "Esc \"y\"");
    EXPECT_EQ(run.run(), 0) << run.errors();
    const std::optional<Framebuffer> notes = readPng((dir.path() / "notes.png").string());
    ASSERT_TRUE(notes);
    EXPECT_GT(countColour(*notes, 215, 100, 635, 114, 14), 0);
    EXPECT_EQ(countColour(*notes, 215, 115, 635, 420, 14), 0);

    // Graphic output's bands and table, then the report with its table.
    EXPECT_EQ(run.printer().jobs(), 2);
    const std::string text = run.printer().text();
    EXPECT_EQ(text.find("\x1bL"), 6u);
    EXPECT_NE(text.find("report"), std::string::npos);
    int bodyLines = 0;
    for (auto at = text.find("SPHERE  "); at != std::string::npos;
         at = text.find("SPHERE  ", at + 1)) {
        ++bodyLines;
    }
    EXPECT_EQ(bodyLines, 2);
}

// Result output twice: two print jobs.
std::string twoReports() {
    return std::string(OneSphere) +
           "Right Down Enter \"first\" Enter "
           "Down Enter \"second\" Enter "
           "Esc \"y\"";
}

TEST(PrintDestinations, DefaultFileIsAppendedToAndAPipeRunsPerJob) {
    TempWorkDir dir;
    copySample(dir, "SPHERE.DAT");
    dir.write("keys.txt", twoReports());

    ASSERT_EQ(runBinary({"--headless", "--keys", "keys.txt"}).status, 0);
    const std::string once = dir.read("korvelan.prn");
    EXPECT_NE(once.find("first"), std::string::npos);
    EXPECT_NE(once.find("second"), std::string::npos);
    ASSERT_EQ(runBinary({"--headless", "--keys", "keys.txt"}).status, 0);
    EXPECT_EQ(dir.read("korvelan.prn"), once + once);

    // The same stream through a command, which runs once for each job.
    const ProcessResult piped = runBinary(
        {"--headless", "--keys", "keys.txt", "--printer", "|cat >> piped.prn; echo >> jobs.txt"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(dir.read("piped.prn"), once);
    EXPECT_EQ(dir.read("jobs.txt"), "\n\n");
}

TEST(PrintDestinations, PrinterThatIsNotReadyLeavesTheProgramRunning) {
    TempWorkDir dir;
    copySample(dir, "SPHERE.DAT");
    // Each failed job shows its message box, which takes one more key.
    dir.write("keys.txt", std::string(OneSphere) +
                              "Right Down Enter \"first\" Enter Enter "
                              "Enter \"plot\" Enter Enter "
                              "Esc \"y\"");
    for (const std::string printer : {"missing/korvelan.prn", "|exit 1"}) {
        const ProcessResult r =
            runBinary({"--headless", "--keys", "keys.txt", "--printer", printer});
        EXPECT_EQ(r.status, 0) << printer << ": " << r.err;
    }
    EXPECT_FALSE(dir.exists("korvelan.prn"));
}

}  // namespace
}  // namespace korvelan
