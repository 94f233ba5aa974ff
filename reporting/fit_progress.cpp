#include "reporting/fit_progress.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <system_error>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace korvelan::reporting {

namespace {

using namespace std::chrono_literals;

// The line waits this long before it is first drawn (a run done sooner shows none), then is
// drawn again at this interval.
constexpr auto FirstDrawn = 500ms;
constexpr auto Redrawn = 100ms;

// Times beyond this (about thirty years) are no estimate worth showing, and are never
// turned into whole numbers.
constexpr double LongestTime = 1.0e9;

// The columns of the terminal of the standard error, or 0 when it does not say.
std::size_t terminalColumns() {
#ifndef __EMSCRIPTEN__
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
#endif
    return 0;
}

}  // namespace

std::string elapsedText(double seconds) {
    const double s = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, LongestTime);
    if (s < 60.0) {
        const auto tenths = static_cast<long long>(s * 10.0);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
    }
    const auto whole = static_cast<long long>(s);
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

std::string leftText(double seconds) {
    const double s = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, LongestTime);
    if (std::lround(s) < 60) {
        return "about " + std::to_string(std::max(1L, std::lround(s))) + " s left";
    }
    return "about " + std::to_string(std::max(1L, std::lround(s / 60.0))) + " min left";
}

std::string progressText(std::size_t done, std::size_t total, std::string_view unit, double elapsed,
                         std::optional<double> left) {
    std::string text = "korvelan-fit: " + std::to_string(done);
    if (total > 0) text += "/" + std::to_string(total);
    text += " " + std::string(unit) + ", " + elapsedText(elapsed);
    if (left && *left >= 0.0 && *left <= LongestTime) text += ", " + leftText(*left);
    return text;
}

bool showsProgress(const std::ostream& err) {
#ifndef __EMSCRIPTEN__
    return &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
#else
    (void)err;
    return false;  // the page has no terminal
#endif
}

ProgressLine::ProgressLine(std::ostream& err, bool shown, std::string unit, std::size_t total,
                           bool estimated)
    : err_(err),
      unit_(std::move(unit)),
      estimated_(estimated),
      start_(Clock::now()),
      total_(total) {
#ifndef __EMSCRIPTEN__
    if (!shown) return;
    ended_ = false;
    try {
        ticker_ = std::thread([this] { tick(); });
    } catch (const std::system_error&) {
        ended_ = true;  // no thread to be had: no line
    }
#else
    (void)shown;
#endif
}

ProgressLine::~ProgressLine() {
    finish();
}

void ProgressLine::advance() {
    ++done_;
}

void ProgressLine::counted(const WorkProgress& p) {
    if (!counting_.load()) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!counting_.load()) {
            countedFrom_ = Clock::now();
            counting_ = true;
        }
    }
    done_ = p.done;
    total_ = p.total;
    share_ = p.share;
}

std::unique_lock<std::mutex> ProgressLine::quiet() {
    std::unique_lock<std::mutex> lock(mutex_);
    clear();
    return lock;
}

void ProgressLine::finish() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return;
        ended_ = true;
    }
    wake_.notify_all();
#ifndef __EMSCRIPTEN__
    if (ticker_.joinable()) ticker_.join();
#endif
    const std::lock_guard<std::mutex> lock(mutex_);
    clear();
}

// The ticker's thread: the first drawing after FirstDrawn, then one each Redrawn, until the
// line is finished. The wait ends early only for the end, so the line is drawn no more often.
void ProgressLine::tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_until(lock, start_ + FirstDrawn, [this] { return ended_; })) return;
    try {
        do {
            draw();
        } while (!wake_.wait_for(lock, Redrawn, [this] { return ended_; }));
    } catch (const std::exception&) {
        // Memory ran out for the line's text: the work goes on without it.
    }
}

// With mutex_ held.
void ProgressLine::draw() {
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const std::size_t done = done_.load(), total = total_.load();
    std::optional<double> left;
    if (estimated_ && counting_) {
        const double share = share_.load();
        const double since = std::chrono::duration<double>(now - countedFrom_).count();
        if (share > 0.0 && share < 1.0) left = since * (1.0 - share) / share;
    } else if (estimated_ && done > 0 && done < total) {
        left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
    }
    std::string text = progressText(done, total, unit_, elapsed, left);
    // A line as wide as the terminal would wrap, and "\r" would then go back to its second
    // row only: it is cut to one column less.
    if (const std::size_t columns = terminalColumns(); columns > 1 && text.size() >= columns) {
        text.resize(columns - 1);
    }
    // What is left of a longer line drawn before is covered with spaces.
    const std::size_t width = std::max(drawn_, text.size());
    std::string written = "\r" + text + std::string(width - text.size(), ' ');
    err_.write(written.data(), static_cast<std::streamsize>(written.size()));
    err_.flush();
    drawn_ = width;
}

// With mutex_ held: the line overwritten with spaces, the cursor back at the start of its
// row, which works on any terminal that knows a carriage return.
void ProgressLine::clear() {
    if (drawn_ == 0) return;
    const std::string blank = "\r" + std::string(drawn_, ' ') + "\r";
    err_.write(blank.data(), static_cast<std::streamsize>(blank.size()));
    err_.flush();
    drawn_ = 0;
}

}  // namespace korvelan::reporting
