#pragma once
// Long work of the run's keys (A's search, F's refinement) on the status line: once it has
// worked for 0.3 s in a window or on the page, the status line's text area says what works
// and that Esc stops it, beside a bar of the share of its limit used, redrawn every 0.1 s (the
// page drawing and handling its events at each redraw); an Esc typed meanwhile stops the work,
// and at the end the status line is drawn again exactly as it was. The keys typed ahead stay
// for the run, all but the Esc taken; a key script's keys are never read here.
//
//     StatusProgress bar(s.gfx, "Searching... Esc stops", std::chrono::seconds(5));
//     options.progress = [&bar](const WorkProgress& p) { return bar.stop(p); };
//     const ModelSearchResult found = searchModel(...);
//     bar.end();  // before the notice: the status line as it was
//     ... bar.stoppedByKey() ...
//
// The bar's share is that of the time limit used when the work has one (A's 5 s), else the
// work's own share of its limit (F's steps).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/work_progress.h"
#include "screen/graphics.h"

namespace korvelan {

// Where the progress is drawn: the status line's text area, between the main screen's "ESC:
// EXIT" and the ridge before the credit line, within the status bar's face.
struct StatusProgressArea {
    static constexpr int X1 = 110, Y1 = 459, X2 = 460, Y2 = 475;
    static constexpr int TextX = 115, TextY = 460;  // glyph text, 8 x 16 a character
    static constexpr int BarX1 = 300, BarY1 = 462, BarX2 = 455, BarY2 = 472;  // its frame
};

class StatusProgress {
  public:
    using Clock = std::chrono::steady_clock;

    // `limit` is the work's time limit (zero: none, the work's own limit alone).
    StatusProgress(Graphics& g, std::string_view text, Clock::duration limit);
    ~StatusProgress();
    StatusProgress(const StatusProgress&) = delete;
    StatusProgress& operator=(const StatusProgress&) = delete;

    // The work's progress function: true when it is to stop (Esc, or the time limit).
    bool stop(const WorkProgress& progress);
    // The status line drawn again as it was, when the progress was shown.
    void end();

    bool stoppedByKey() const { return stoppedByKey_; }
    bool timeIsUp() const { return timeIsUp_; }

  private:
    void show();
    void drawBar(double share);

    Graphics& g_;
    std::string text_;
    Clock::duration limit_;
    Clock::time_point started_;
    Clock::time_point lastLook_;
    bool shown_ = false;
    bool stoppedByKey_ = false;
    bool timeIsUp_ = false;
    int filled_ = -1;                  // the bar's columns filled as last drawn
    std::vector<std::uint8_t> under_;  // the status line as it was
};

}  // namespace korvelan
