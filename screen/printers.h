#pragma once
// Printer destinations: a file the printer stream is appended to, a command that each
// print job is piped into, and a memory buffer for tests.

#include <cstdio>
#include <string>
#include <vector>

#include "screen/backends.h"

namespace korvelan {

// Appends every job to a file; the file is opened by a job's first write, so nothing is
// created while nothing is printed.
class FilePrinter final : public PrinterPort {
  public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    ~FilePrinter() override;
    bool write(std::span<const std::uint8_t> bytes) override;
    bool endJob() override;
    std::string error() const override { return error_; }

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

// Runs the command through the shell for each job and writes the job to its input. A job
// fails when the command cannot be started, stops reading, or exits with a status other
// than 0.
class PipePrinter final : public PrinterPort {
  public:
    explicit PipePrinter(std::string command) : command_(std::move(command)) {}
    ~PipePrinter() override;
    bool write(std::span<const std::uint8_t> bytes) override;
    bool endJob() override;
    std::string error() const override { return error_; }

  private:
    std::string command_;
    std::FILE* pipe_ = nullptr;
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
