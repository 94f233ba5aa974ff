// korvelan-fit with its standard error on a pseudo-terminal: a long run shows its progress
// line there, redrawn in place, kept off the reports and messages written meanwhile and
// cleared at the end, so that the terminal shows what a file would hold; --no-progress
// shows none. (A standard error that is a pipe gets nothing but the messages, which the
// tests that compare it byte for byte show.)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/reporting/fit_tool.h"

namespace korvelan::testing {
namespace {

struct TerminalRun {
    int status = -1;
    std::string terminal;  // every byte the terminal received
};

// Runs korvelan-fit in the working directory with its standard error on a new
// pseudo-terminal of `columns` columns, and its standard output there too (`outputToo`) or
// in out.txt. Killed after five minutes, so that a run that hangs fails the test.
TerminalRun onTerminal(const std::vector<std::string>& args, bool outputToo,
                       unsigned short columns = 200) {
    std::vector<std::string> words{KORVELAN_FIT_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = columns;
    int master = -1, slave = -1;
    TerminalRun run;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out =
            outputToo ? slave : ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || in < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(slave, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::close(master);
        ::close(slave);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(slave);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(&ready, 1, 1000) <= 0) continue;
        char buffer[4096];
        // Once the program has closed the terminal, reading it fails (EIO).
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        run.terminal.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    return run;
}

// What a terminal shows after `bytes`: "\r" takes the cursor back to the start of its row,
// "\n" to the next row, and any other byte is written over the one under the cursor; each
// row without its trailing spaces.
std::string screenOf(const std::string& bytes) {
    std::vector<std::string> rows(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            rows.emplace_back();
            column = 0;
        } else {
            std::string& row = rows.back();
            if (row.size() <= column) row.resize(column + 1, ' ');
            row[column++] = c;
        }
    }
    std::string screen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t end = rows[i].find_last_not_of(' ');
        screen += (i > 0 ? "\n" : "") + rows[i].substr(0, end == std::string::npos ? 0 : end + 1);
    }
    return screen;
}

// A profile of 1500 points: a search for two bodies on it takes a good part of a second, and
// sampling their posterior longer still.
class FitTerminal : public ::testing::Test {
  protected:
    void SetUp() override { dir_.write("LONG.DAT", dir_.read(runDir() / "LONG.DAT")); }
    TempWorkDir dir_{false};
};

// Twelve searches of two bodies, one at a time, and a missing file among them: the line
// counts the files, and the reports and the message written while it shows stand on the
// terminal exactly as in a file that gets both streams.
TEST_F(FitTerminal, ABatchCountsItsFilesAndLeavesItsReportsAsAFileHoldsThem) {
    std::vector<std::string> args{"--data", "--bodies", "sphere,sheet", "-j", "1"};
    for (int i = 0; i < 13; ++i) args.push_back(i == 6 ? "NONE.DAT" : "LONG.DAT");
    std::string command = KORVELAN_FIT_PATH;
    for (const std::string& a : args) command += " " + a;
    ASSERT_EQ(WEXITSTATUS(std::system((command + " > both.txt 2>&1").c_str())), 2);
    const std::string file = dir_.read("both.txt");
    ASSERT_NE(file.find("NONE.DAT"), std::string::npos) << file;

    const TerminalRun run = onTerminal(args, true);
    EXPECT_EQ(run.status, 2);
    // Each drawing from the start of its row: "\r", the line, and spaces over what is left
    // of a longer one.
    const std::regex line(R"(\rkorvelan-fit: \d+/13 files, \d+\.\d s(, about \d+ s left)? *)");
    std::size_t drawings = 0;
    for (auto at = std::sregex_iterator(run.terminal.begin(), run.terminal.end(), line);
         at != std::sregex_iterator(); ++at) {
        ++drawings;
    }
    EXPECT_GT(drawings, 1u) << run.terminal;
    EXPECT_EQ(screenOf(run.terminal), screenOf(file));
}

struct SamplingCase {
    const char* name;
    std::vector<std::string> options;
    unsigned short columns;
    const char* seen;  // in the line, or nullptr for none
};

class FitTerminalSampling : public FitTerminal,
                            public ::testing::WithParamInterface<SamplingCase> {};

// One file's posterior: the line counts its samples, within the terminal's width less a
// column (a full row would wrap, and "\r" go back to its second half only), and nothing of
// it is left; --no-progress writes nothing on the terminal at all.
TEST_P(FitTerminalSampling, OneFilesPosteriorCountsItsSamplesOnTheTerminal) {
    const SamplingCase& c = GetParam();
    std::vector<std::string> args{"--data", "--bodies", "sphere", "LONG.DAT", "--mcmc", "300000"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const TerminalRun run = onTerminal(args, false, c.columns);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(dir_.read("out.txt").starts_with("LONG.DAT: found by a search"));
    if (!c.seen) {
        EXPECT_EQ(run.terminal, "");
        return;
    }
    EXPECT_EQ(screenOf(run.terminal), "");
    EXPECT_NE(run.terminal.find(c.seen), std::string::npos) << run.terminal;
    std::size_t start = 0;
    for (std::size_t end; (end = run.terminal.find('\r', start + 1)) != std::string::npos;) {
        const std::string drawn = run.terminal.substr(start + 1, end - start - 1);
        EXPECT_LT(drawn.size(), c.columns) << drawn;
        if (drawn.find_first_not_of(' ') != std::string::npos) {
            EXPECT_TRUE(drawn.starts_with(std::string("korvelan-fit: ").substr(0, drawn.size())))
                << drawn;
        }
        start = end;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FitTerminalSampling,
    ::testing::Values(SamplingCase{"wide", {}, 200, "/300000 samples, "},
                      SamplingCase{"narrow", {}, 30, "\rkorvelan-fit: "},
                      SamplingCase{"no_progress", {"--no-progress"}, 200, nullptr}),
    [](const ::testing::TestParamInfo<SamplingCase>& p) { return p.param.name; });

}  // namespace
}  // namespace korvelan::testing
