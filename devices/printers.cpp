#include "devices/printers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

extern char** environ;

namespace korvelan {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest wait between two looks at the destination, and at the display's events.
constexpr milliseconds WaitStep{20};
// How long a command that is being ended has to go on its own after SIGTERM.
constexpr milliseconds EndGrace{500};

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// "30 s", or "300 ms" for a limit that is no whole number of seconds.
std::string describe(milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

enum class Delivery { Done, Failed, TimedOut };

// Writes all the bytes to the non-blocking descriptor. While it takes nothing, waits for it
// in steps, with `whileWaiting` after each; it times out once it has taken nothing for
// `limit`. On Failed, `error` holds the system's error.
Delivery deliver(int fd, std::span<const std::uint8_t> bytes, milliseconds limit,
                 const std::function<void()>& whileWaiting, int& error) {
    auto lastProgress = Clock::now();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            return Delivery::Failed;
        }
        const milliseconds waited = since(lastProgress);
        if (waited >= limit) return Delivery::TimedOut;
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, static_cast<int>(std::min(WaitStep, limit - waited).count()));
        whileWaiting();
    }
    return Delivery::Done;
}

// Whether the child process has ended. It is not collected: until it is, its number (that
// of its process group) cannot pass to another process, so the group can still be ended.
bool hasEnded(pid_t child) {
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            return info.si_pid == child;
        }
        if (errno != EINTR) return true;  // there is no such child any more
    }
}

// Collects the ended child; its wait status, or -1 (errno set) when it cannot be had.
int collect(pid_t child) {
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, 0) == child) return status;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

FilePrinter::~FilePrinter() {
    if (fd_ >= 0) ::close(fd_);
}

bool FilePrinter::open() {
    const auto start = Clock::now();
    for (;;) {
        // Not blocking: opening a FIFO would wait for a reader for ever, and writing to a
        // busy device for as long as it is busy.
        fd_ = ::open(path_.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0) return true;
        const int error = errno;
        if (error == EINTR) continue;
        // A FIFO that nobody reads yet (a print spooler that starts later): a reader may come.
        struct stat st {};
        if (error != ENXIO || ::stat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
            error_ = path_ + ": " + std::strerror(error);
            return false;
        }
        const milliseconds waited = since(start);
        if (waited >= timeLimit_) {
            error_ = path_ + ": no reader came within " + describe(timeLimit_);
            return false;
        }
        std::this_thread::sleep_for(std::min(WaitStep, timeLimit_ - waited));
        whileWaiting();
    }
}

bool FilePrinter::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 && !open()) return false;
    int error = 0;
    switch (deliver(
        fd_, bytes, timeLimit_, [this] { whileWaiting(); }, error)) {
        case Delivery::Done:
            return true;
        case Delivery::Failed:
            error_ = path_ + ": " + std::strerror(error);
            return false;
        case Delivery::TimedOut:
            error_ = path_ + ": took nothing for " + describe(timeLimit_);
            return false;
    }
    return false;
}

bool FilePrinter::endJob() {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        error_ = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

PipePrinter::~PipePrinter() {
    endCommand();
}

bool PipePrinter::start() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error_ = "cannot run '" + command_ + "': " + std::strerror(errno);
        return false;
    }
    // All that the child uses is made before the fork: it may only make calls that are
    // safe there (the window's threads may hold locks the child would wait for).
    std::string command = command_;
    char shell[] = "/bin/sh", name[] = "sh", flag[] = "-c";
    char* argv[] = {name, flag, command.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        error_ = "cannot run '" + command_ + "': " + std::strerror(error);
        return false;
    }
    if (pid == 0) {
        // A process group of its own, so that the command and all it starts can be ended
        // together.
        ::setpgid(0, 0);
        if (ends[0] == STDIN_FILENO) {
            ::fcntl(STDIN_FILENO, F_SETFD, 0);
        } else {
            ::dup2(ends[0], STDIN_FILENO);
        }
        ::execve(shell, argv, environ);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // here too, so that the group exists before it is signalled
    ::close(ends[0]);
    fd_ = ends[1];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    child_ = pid;
    return true;
}

void PipePrinter::endCommand() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (child_ < 0) return;
    // Asked to end, then made to. The group is signalled while the shell is not yet
    // collected, so that its number still names this group.
    ::kill(-child_, SIGTERM);
    const auto start = Clock::now();
    while (!hasEnded(child_) && since(start) < EndGrace) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    ::kill(-child_, SIGKILL);
    collect(std::exchange(child_, -1));
}

bool PipePrinter::write(std::span<const std::uint8_t> bytes) {
    if (failed_) return false;
    if (child_ < 0 && !start()) {
        failed_ = true;
        return false;
    }
    int error = 0;
    Delivery delivery = Delivery::Done;
    try {
        delivery = deliver(
            fd_, bytes, timeLimit_, [this] { whileWaiting(); }, error);
    } catch (...) {
        endCommand();  // the program ends (its window was closed) while the job waits
        throw;
    }
    if (delivery == Delivery::Done) return true;
    if (delivery == Delivery::TimedOut) {
        error_ = "'" + command_ + "' took nothing for " + describe(timeLimit_);
        endCommand();
    } else {
        error_ = "'" + command_ + "' stopped reading";
    }
    failed_ = true;
    return false;
}

bool PipePrinter::endJob() {
    const bool wasFailed = std::exchange(failed_, false);
    if (child_ < 0) return !wasFailed;
    ::close(std::exchange(fd_, -1));  // the end of the job's input
    const auto start = Clock::now();
    milliseconds pause{1};
    while (!hasEnded(child_)) {
        const milliseconds waited = since(start);
        if (waited >= timeLimit_) {
            endCommand();
            if (!wasFailed) {
                error_ = "'" + command_ + "' did not finish within " + describe(timeLimit_);
            }
            return false;
        }
        std::this_thread::sleep_for(std::min({pause, WaitStep, timeLimit_ - waited}));
        pause *= 2;
        try {
            whileWaiting();
        } catch (...) {
            endCommand();
            throw;
        }
    }
    const int status = collect(std::exchange(child_, -1));
    if (wasFailed) return false;
    if (status == -1) {
        error_ = "'" + command_ + "': " + std::strerror(errno);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "'" + command_ + "' failed";
        if (WIFEXITED(status)) error_ += " with exit status " + std::to_string(WEXITSTATUS(status));
        return false;
    }
    return true;
}

bool MemoryPrinter::write(std::span<const std::uint8_t> bytes) {
    if (failing_) return false;
    if (!inJob_) {
        inJob_ = true;
        ++jobs_;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}

bool MemoryPrinter::endJob() {
    inJob_ = false;
    return !failing_;
}

}  // namespace korvelan
