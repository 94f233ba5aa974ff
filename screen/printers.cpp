/*
 * Sends print jobs to an appended file, a shell command or a memory buffer. A job starts with its
 * first write and ends at endJob. The file and pipe classes hold their stream only in between, and
 * keep the last failure's text for error().
 */
#include "screen/printers.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace korvelan {

FilePrinter::~FilePrinter() {
    if (file_) std::fclose(file_);
}

bool FilePrinter::write(std::span<const std::uint8_t> bytes) {
    if (!file_) {
        file_ = std::fopen(path_.c_str(), "ab");
        if (!file_) {
            error_ = path_ + ": " + std::strerror(errno);
            return false;
        }
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        error_ = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool FilePrinter::endJob() {
    if (!file_) return true;
    // Buffered bytes may reach the disk only here, so a full disk can show up this late. The file
    // is closed even when the flush fails.
    const bool flushed = std::fflush(file_) == 0;
    if (!flushed) error_ = path_ + ": " + std::strerror(errno);
    const bool closed = std::fclose(file_) == 0;
    if (flushed && !closed) error_ = path_ + ": " + std::strerror(errno);
    file_ = nullptr;
    return flushed && closed;
}

PipePrinter::~PipePrinter() {
    if (pipe_) pclose(pipe_);
}

bool PipePrinter::write(std::span<const std::uint8_t> bytes) {
    // Refuses the rest of a failed job; otherwise, after a failed popen, a later write would start
    // the command in mid-job.
    if (failed_) return false;
    if (!pipe_) {
        std::fflush(nullptr);
        pipe_ = popen(command_.c_str(), "w");
        if (!pipe_) {
            error_ = "cannot run '" + command_ + "': " + std::strerror(errno);
            failed_ = true;
            return false;
        }
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), pipe_) != bytes.size()) {
        error_ = "'" + command_ + "' stopped reading";
        failed_ = true;
        return false;
    }
    return true;
}

bool PipePrinter::endJob() {
    // Reset before the early return, so that a command that could not be started does not block
    // the next job.
    const bool wasFailed = failed_;
    failed_ = false;
    if (!pipe_) return !wasFailed;
    const int status = pclose(pipe_);
    pipe_ = nullptr;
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
    // Counted at the first write, so a job without one adds nothing to jobs_.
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
