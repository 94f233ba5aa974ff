#pragma once
// Whole processes timed against each other in one paired run: A B A B ..., each started
// without a shell and timed from its start to its end, the medians compared. Pairing keeps
// a change in the machine's load during the run from favouring either side.

#include <span>
#include <string>
#include <vector>

namespace korvelan::bench {

// A program and its arguments, run in the current directory with its output discarded.
struct Command {
    std::string label;
    std::vector<std::string> argv;
};

struct PairedTimes {
    double medianA = 0;  // seconds
    double medianB = 0;
    std::string error;  // why a run failed; empty when every run ended with status 0
};

// Seconds from the start of the process to its end; negative when it could not be started or
// did not end with status 0 (`error` then says why).
double timeProcess(const Command& command, std::string& error);

// Seconds from the start of the first process to the end of the last, all of them started at
// once; negative when one could not be started or did not end with status 0.
double timeProcesses(std::span<const Command> commands, std::string& error);

// What the process writes on its standard output, run once; empty with `error` set when it
// could not be started or did not end with status 0.
std::string processOutput(const Command& command, std::string& error);

// One run of a process, timed from its start to its end, with what it writes on its
// standard output and how it ended.
struct ProcessRun {
    std::string output;
    double seconds = -1;  // negative when it could not be started
    int status = -1;      // the exit status; 128 + the signal's number when a signal ended it
    std::string error;    // why it could not be started, or how it failed; empty after status 0
};
ProcessRun runProcess(const Command& command);

// One run of each to warm the caches, then `rounds` rounds of A then B.
PairedTimes timePaired(const Command& a, const Command& b, int rounds);

}  // namespace korvelan::bench
