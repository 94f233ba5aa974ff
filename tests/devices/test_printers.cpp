// Printer destinations that do not take a job: a command that never ends or never reads,
// a FIFO that nobody reads. Each job fails after the printer's time limit with its reason,
// a command is ended with its whole process group, and closing the window still ends the
// program while a job waits.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "devices/printers.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempWorkDir;

// Ends the test (its process) should a destination keep it waiting for ever.
struct Deadline {
    explicit Deadline(unsigned seconds) { alarm(seconds); }
    ~Deadline() { alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

// Whether a process of the group is still running (one that has ended but is not yet
// reaped by its parent counts as ended).
bool groupRunning(pid_t group) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end between the listing and the reading: its stat then reads as
        // nothing (getline, unlike a stream buffer iterator, turns the read error into a
        // failed stream instead of throwing).
        std::ifstream in(entry.path() / "stat");
        std::string text;
        std::getline(in, text);
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 > text.size()) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        long parent = 0, pgrp = 0;
        rest >> state >> parent >> pgrp;
        if (pgrp == group && state != 'Z' && state != 'X') return true;
    }
    return false;
}

// Whether every process of the group has ended within a moment: a process that was sent
// SIGKILL ends once the kernel next runs it, which on a busy machine is not at once.
bool groupEnds(pid_t group) {
    for (int i = 0; i < 400; ++i) {
        if (!groupRunning(group)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Whether the command has written its shell's number ($$) to group.pid.
bool commandStarted(const TempWorkDir& dir) {
    return dir.exists("group.pid") && dir.read("group.pid").ends_with('\n');
}

// Waits until the command has started (the Deadline ends a test whose command never does).
void awaitStart(const TempWorkDir& dir) {
    while (!commandStarted(dir)) std::this_thread::sleep_for(1ms);
}

// The process group of a command that wrote its shell's number to group.pid.
pid_t commandGroup(const TempWorkDir& dir) {
    std::istringstream in(dir.read("group.pid"));
    pid_t group = 0;
    in >> group;
    return group;
}

const std::vector<std::uint8_t> Job(100, 'x');
const std::vector<std::uint8_t> LargeJob(1 << 20, 'x');  // far more than a pipe holds

TEST(PipePrinter, ACommandThatNeverEndsIsEndedAfterTheTimeLimit) {
    const Deadline deadline(20);
    TempWorkDir dir(false);
    PipePrinter printer("echo $$ > group.pid; sleep 1000");
    printer.setTimeLimit(300ms);
    EXPECT_TRUE(printer.write(Job));
    awaitStart(dir);
    EXPECT_FALSE(printer.endJob());
    EXPECT_NE(printer.error().find("did not finish"), std::string::npos) << printer.error();
    const pid_t group = commandGroup(dir);
    ASSERT_GT(group, 0);
    EXPECT_TRUE(groupEnds(group));

    // The next job runs the command afresh.
    dir.remove("group.pid");
    EXPECT_TRUE(printer.write(Job));
    awaitStart(dir);
    EXPECT_FALSE(printer.endJob());
    EXPECT_NE(commandGroup(dir), group);
}

TEST(PipePrinter, ACommandThatNeverReadsIsEndedAfterTheTimeLimit) {
    const Deadline deadline(20);
    TempWorkDir dir(false);
    PipePrinter printer("echo $$ > group.pid; exec sleep 1000");
    printer.setTimeLimit(300ms);
    EXPECT_TRUE(printer.write(Job));
    awaitStart(dir);
    EXPECT_FALSE(printer.write(LargeJob));
    EXPECT_NE(printer.error().find("took nothing"), std::string::npos) << printer.error();
    EXPECT_FALSE(printer.write(Job)) << "the job stays failed";
    EXPECT_FALSE(printer.endJob());
    ASSERT_GT(commandGroup(dir), 0);
    EXPECT_TRUE(groupEnds(commandGroup(dir)));
}

TEST(FilePrinter, AFifoWithoutAReaderFailsTheJobAfterTheTimeLimit) {
    const Deadline deadline(20);
    TempWorkDir dir(false);
    ASSERT_EQ(mkfifo("printer.fifo", 0600), 0);
    FilePrinter printer("printer.fifo");
    printer.setTimeLimit(300ms);
    EXPECT_FALSE(printer.write(Job));
    EXPECT_NE(printer.error().find("printer.fifo: "), std::string::npos) << printer.error();
    EXPECT_NE(printer.error().find("no reader"), std::string::npos) << printer.error();
    printer.endJob();

    // A reader that takes nothing: the job fails once the FIFO is full.
    const int reader = open("printer.fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(printer.write(LargeJob));
    EXPECT_NE(printer.error().find("took nothing"), std::string::npos) << printer.error();
    printer.endJob();
    close(reader);
}

// Closing the window while a job waits: the display's events are handled during the wait
// (the wait handler), and the exit they throw ends the job and its command on its way.
TEST(PrinterWait, ClosingTheWindowEndsTheJobAtOnce) {
    const Deadline deadline(20);
    TempWorkDir dir(false);
    // Closed once the command runs.
    const auto closeWindow = [&dir] {
        if (commandStarted(dir)) throw ProgramExit{0};
    };
    PipePrinter pipe("echo $$ > group.pid; sleep 1000");  // with the full time limit
    pipe.setWaitHandler(closeWindow);
    EXPECT_TRUE(pipe.write(Job));
    EXPECT_THROW(pipe.endJob(), ProgramExit);
    ASSERT_GT(commandGroup(dir), 0);
    EXPECT_TRUE(groupEnds(commandGroup(dir)));

    ASSERT_EQ(mkfifo("printer.fifo", 0600), 0);
    FilePrinter fifo("printer.fifo");
    fifo.setWaitHandler(closeWindow);
    EXPECT_THROW(fifo.write(Job), ProgramExit);
}

// The screen services hand the display's events to the printer's waits.
TEST(PrinterWait, TheScreenServicesLetTheDisplayHandleItsEventsMeanwhile) {
    const Deadline deadline(20);
    TempWorkDir dir(false);
    struct ClosedWindow final : Display {
        explicit ClosedWindow(const TempWorkDir& d) : dir(d) {}
        void pollEvents() override {
            if (commandStarted(dir)) throw ProgramExit{0};
        }
        const TempWorkDir& dir;
    } display(dir);
    QueuedKeys keys;
    PipePrinter printer("echo $$ > group.pid; sleep 1000");
    Graphics g(display, keys, printer);
    g.printBytes(Job);
    EXPECT_THROW(g.endPrintJob(), ProgramExit);
    ASSERT_GT(commandGroup(dir), 0);
    EXPECT_TRUE(groupEnds(commandGroup(dir)));
}

}  // namespace
}  // namespace korvelan
