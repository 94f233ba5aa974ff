/*
 * Starts programs directly with posix_spawn, without a shell, and times them on the steady clock
 * until they have been waited for. One path discards the output and can run several processes at
 * once; the other collects standard output through a pipe. The paired timing builds on the first,
 * alternating two commands and comparing medians. Failures come back as text beside a negative
 * time or an empty result, and error strings are left untouched on success, so callers should pass
 * them in empty.
 */
#include "bench/paired.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <utility>

// POSIX leaves this declaration to the program; passing it on gives each child the caller's
// environment.
extern char** environ;

namespace korvelan::bench {

double timeProcesses(std::span<const Command> commands, std::string& failure) {
    std::string error;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers and the commands are const, hence the copies, made before
    // the clock starts.
    std::vector<std::vector<std::string>> copies;
    for (const Command& c : commands) copies.push_back(c.argv);
    std::vector<pid_t> children;
    const auto start = std::chrono::steady_clock::now();
    // Stops at the first failed start, so children[k] always belongs to commands[k]. Each argv
    // must hold at least the program's path, which is used as given, with no PATH search.
    for (std::size_t k = 0; k < commands.size() && error.empty(); ++k) {
        std::vector<char*> argv;
        for (std::string& a : copies[k]) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        if (spawned != 0) {
            // posix_spawn returns its error number instead of setting errno, so that value goes to
            // strerror.
            error = commands[k].label + ": cannot start " + commands[k].argv[0] + ": " +
                    std::strerror(spawned);
        } else {
            children.push_back(child);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    // Runs even after a failed start, so that the children already started are reaped. Waiting in
    // start order still measures to the last end: with runs of 2 s and 1 s, the first wait takes 2
    // s and the second returns at once. Only the first error is kept.
    for (std::size_t k = 0; k < children.size(); ++k) {
        int status = 0;
        if (waitpid(children[k], &status, 0) != children[k]) {
            if (error.empty()) error = commands[k].label + ": lost its process";
        } else if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && error.empty()) {
            error = commands[k].label + ": ended with status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status)
                                                     : 128 + WTERMSIG(status));
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!error.empty()) {
        failure = error;
        return -1;
    }
    return elapsed.count();
}

double timeProcess(const Command& command, std::string& error) {
    return timeProcesses(std::span<const Command>(&command, 1), error);
}

// On a non-zero status the output and the seconds are still filled in beside the error; after a
// failed start or wait, seconds stays negative.
ProcessRun runProcess(const Command& command) {
    ProcessRun run;
    std::vector<char*> argv;
    std::vector<std::string> copies = command.argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        run.error = command.label + ": cannot make a pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child writes its standard output into the pipe and gives up the read end, which only the
    // parent uses.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading, or read would never see the end of
    // the output.
    close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[65536];
        // Drained before waitpid: a child that writes more than the pipe holds would block, and
        // waiting for it first would never end.
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(pipeEnds[0]);
    if (spawned != 0) {
        run.error =
            command.label + ": cannot start " + command.argv[0] + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        run.error = command.label + ": lost its process";
        return run;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    run.seconds = elapsed.count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (run.status != 0) {
        run.error = command.label + ": ended with status " + std::to_string(run.status);
    }
    return run;
}

std::string processOutput(const Command& command, std::string& error) {
    ProcessRun run = runProcess(command);
    if (!run.error.empty()) {
        error = run.error;
        return {};
    }
    // A member of a local is not moved implicitly on return, so the move is spelled out to avoid
    // copying the output.
    return std::move(run.output);
}

namespace {

// Taken by value because it sorts its own copy. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives 2.5; the
// list must not be empty, so timePaired needs at least one round.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

PairedTimes timePaired(const Command& a, const Command& b, int rounds) {
    PairedTimes result;
    // These warming runs are not recorded. If either fails, the result goes back with its error
    // set and both medians 0.
    if (timeProcess(a, result.error) < 0 || timeProcess(b, result.error) < 0) return result;
    std::vector<double> timesA, timesB;
    for (int i = 0; i < rounds; ++i) {
        const double ta = timeProcess(a, result.error);
        // B is not started after a failed A, and the -1 lets the single test below cover both
        // while A's error stays in place.
        const double tb = ta < 0 ? -1 : timeProcess(b, result.error);
        if (tb < 0) return result;
        timesA.push_back(ta);
        timesB.push_back(tb);
    }
    result.medianA = median(timesA);
    result.medianB = median(timesB);
    return result;
}

}  // namespace korvelan::bench
