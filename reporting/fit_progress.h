#pragma once
// korvelan-fit's progress line: how far a long run has come, written on the standard error
// when it is a terminal and the run lasts more than half a second,
//
//     korvelan-fit: 12/200 files, 3.1 s, about 48 s left
//
// redrawn in place at most ten times a second and cleared at the end. The text is made by
// progressText (pure); ProgressLine keeps the counts, the clock and the terminal.
//
//     ProgressLine line(err, showsProgress(err), "files", jobs.size());
//     ... each job done: line.advance();
//     {
//         const auto quiet = line.quiet();  // the line cleared while the report is written
//         out << report;
//         err << warnings;
//     }                                     // drawn again at its next turn
//     line.finish();                        // cleared for good

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "fitting/work_progress.h"

namespace korvelan::reporting {

// The time taken as the line shows it: tenths of a second cut toward zero below a minute
// ("3.1 s"), whole minutes and seconds from a minute on ("2 min 5 s").
std::string elapsedText(double seconds);
// The time estimated to be left: whole seconds, rounded, below a minute ("about 48 s left"),
// whole minutes, rounded, from a minute on ("about 12 min left"); never less than 1.
std::string leftText(double seconds);

// The line for `done` of `total` `unit` after `elapsed` seconds, with `left` seconds
// estimated to go: "korvelan-fit: 12/200 files, 3.1 s, about 48 s left". A total of 0 is
// not known ("40000 samples, 3.1 s"); without an estimate, or one that is no finite time
// under about thirty years, the line ends with the time taken.
std::string progressText(std::size_t done, std::size_t total, std::string_view unit, double elapsed,
                         std::optional<double> left);

// Whether a progress line may be drawn on `err`: it is the process's standard error and that
// is a terminal. (A stream of the caller's, as the tests and the page give, never is.)
bool showsProgress(const std::ostream& err);

// The line of one run: drawn on `err` from half a second after it is made, every tenth of
// a second, by a thread of its own, until finish(). Its counts are taken from any thread.
// When it is not shown (or no thread is to be had) it draws nothing and costs nothing.
class ProgressLine {
  public:
    // `unit` of which `total` are to be done ("files"); with `estimated` false the line
    // says no time left (the total of the work is not known before its end).
    ProgressLine(std::ostream& err, bool shown, std::string unit, std::size_t total,
                 bool estimated = true);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // One more of the total done; the time left is estimated from the rate since the start.
    void advance();
    // The work's own count of its unit (a sampler's samples): its `done` of `total`, and
    // its share, from which the time left is estimated over the time since its first call.
    void counted(const WorkProgress& p);

    // While the lock it returns is held, the line is off the terminal and is not drawn, so
    // that what is written on the terminal meanwhile (a report, a warning) stands alone.
    [[nodiscard]] std::unique_lock<std::mutex> quiet();
    // The line cleared and drawn no more.
    void finish();

  private:
    using Clock = std::chrono::steady_clock;
    void draw();
    void clear();
    void tick();

    std::ostream& err_;
    const std::string unit_;
    const bool estimated_;
    const Clock::time_point start_;
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_;
    std::atomic<double> share_{0.0};
    std::atomic<bool> counting_{false};  // counted() was called: the work counts
    // Guarded by mutex_: the counted work's start, the width drawn, and whether to go on.
    std::mutex mutex_;
    std::condition_variable wake_;
    Clock::time_point countedFrom_;
    std::size_t drawn_ = 0;
    bool ended_ = true;
#ifndef __EMSCRIPTEN__
    std::thread ticker_;
#endif
};

}  // namespace korvelan::reporting
