#pragma once
// Printer destinations: a file the printer stream is appended to, a command that each
// print job is piped into, and a memory buffer for tests.
//
// A destination that takes nothing (a command that never reads or never ends, a FIFO that
// nobody reads, a busy device) fails its job once it has taken nothing for the printer's
// time limit; the wait meanwhile lets the display handle its events (setWaitHandler).

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/backends.h"

namespace korvelan {

// How long a print job may wait for its destination to take anything.
inline constexpr std::chrono::milliseconds PrinterTimeLimit{30000};

// Appends every job to a file; the file is opened by a job's first write, so nothing is
// created while nothing is printed. A FIFO is waited for until a reader opens it.
class FilePrinter final : public PrinterPort {
  public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    ~FilePrinter() override;
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;

    bool write(std::span<const std::uint8_t> bytes) override;
    bool endJob() override;
    std::string error() const override { return error_; }
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

  private:
    bool open();

    std::string path_;
    std::chrono::milliseconds timeLimit_ = PrinterTimeLimit;
    int fd_ = -1;
    std::string error_;
};

// Runs the command through the shell (/bin/sh -c, in a process group of its own) for
// each job and writes the job to its input. A job fails when the command cannot be
// started, stops reading, exits with a status other than 0, or takes nothing or does not
// finish for the time limit; the command's whole process group is then ended.
class PipePrinter final : public PrinterPort {
  public:
    explicit PipePrinter(std::string command) : command_(std::move(command)) {}
    ~PipePrinter() override;
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    bool write(std::span<const std::uint8_t> bytes) override;
    bool endJob() override;
    std::string error() const override { return error_; }
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

  private:
    bool start();
    // Closes the command's input, ends its process group and collects its status.
    void endCommand();

    std::string command_;
    std::chrono::milliseconds timeLimit_ = PrinterTimeLimit;
    pid_t child_ = -1;
    int fd_ = -1;
    bool failed_ = false;
    std::string error_;
};

// Keeps what is printed, job by job.
class MemoryPrinter final : public PrinterPort {
  public:
    bool write(std::span<const std::uint8_t> bytes) override;
    bool endJob() override;
    std::string error() const override { return failing_ ? "printer switched off" : ""; }

    // Everything printed so far, the open job included.
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    int jobs() const { return jobs_; }
    void clear() { bytes_.clear(); }
    // Makes every later write fail (a printer that is not ready).
    void setFailing(bool failing) { failing_ = failing; }

  private:
    std::vector<std::uint8_t> bytes_;
    bool inJob_ = false;
    bool failing_ = false;
    int jobs_ = 0;
};

}  // namespace korvelan
