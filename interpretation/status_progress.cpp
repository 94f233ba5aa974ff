#include "interpretation/status_progress.h"

#include <algorithm>
#include <cmath>

#include "devices/keys.h"
#include "raster/image.h"
#include "screen/text.h"

namespace korvelan {

namespace {

// Work shorter than this shows nothing; longer work is redrawn, and the keys looked at, this
// often (at least every 0.2 s, as long as the work asks between its steps that often).
constexpr auto ShowAfter = std::chrono::milliseconds(300);
constexpr auto LookEvery = std::chrono::milliseconds(100);

using Area = StatusProgressArea;

// The drawing state the run goes on with, kept while the progress is drawn.
class KeptState {
  public:
    explicit KeptState(Graphics& g)
        : g_(g),
          viewport_(g.viewport()),
          x_(g.currentX()),
          y_(g.currentY()),
          colour_(g.colour()),
          mask_(g.lineMask()) {
        g.setViewport(FullScreen);
        g.setLineMask(SolidLine);
    }
    ~KeptState() {
        g_.setViewport(viewport_);
        g_.moveTo(x_, y_);
        g_.setColour(colour_);
        g_.setLineMask(mask_);
    }
    KeptState(const KeptState&) = delete;
    KeptState& operator=(const KeptState&) = delete;

  private:
    Graphics& g_;
    Viewport viewport_;
    int x_, y_, colour_;
    std::uint16_t mask_;
};

}  // namespace

StatusProgress::StatusProgress(Graphics& g, std::string_view text, Clock::duration limit)
    : g_(g), text_(text), limit_(limit), started_(Clock::now()), lastLook_(started_) {}

StatusProgress::~StatusProgress() {
    end();
}

bool StatusProgress::stop(const WorkProgress& progress) {
    if (stoppedByKey_ || timeIsUp_) return true;
    const Clock::time_point now = Clock::now();
    const Clock::duration worked = now - started_;
    if (limit_ > Clock::duration::zero() && worked >= limit_) {
        timeIsUp_ = true;
        return true;
    }
    if (now - lastLook_ < LookEvery) return false;
    lastLook_ = now;
    if (!shown_ && worked >= ShowAfter && g_.screenShown()) show();
    if (shown_) {
        // The share of the time limit used, when the work has one; else of its own limit.
        const double share = limit_ > Clock::duration::zero()
                                 ? std::chrono::duration<double>(worked) /
                                       std::chrono::duration<double>(limit_)
                                 : progress.share;
        drawBar(share);
        // The window handles its events, the page draws and handles its own (its keys among
        // them) before the work goes on.
        g_.pause(0);
    }
    stoppedByKey_ = g_.takeTypedAhead(key::Esc);
    return stoppedByKey_;
}

void StatusProgress::show() {
    const KeptState kept(g_);
    under_.resize(imageBytes(Area::X2 - Area::X1 + 1, Area::Y2 - Area::Y1 + 1));
    if (g_.saveImage(Area::X1, Area::Y1, Area::X2, Area::Y2, under_) == 0) return;
    g_.setColour(7);
    g_.drawRect(Filled, Area::X1, Area::Y1, Area::X2, Area::Y2);
    drawGlyphText(g_, Area::TextX, Area::TextY, text_);
    g_.setColour(0);
    g_.drawRect(Outline, Area::BarX1, Area::BarY1, Area::BarX2, Area::BarY2);
    shown_ = true;
}

void StatusProgress::drawBar(double share) {
    // Blue from the left inside the frame, as many of its columns as the share says.
    constexpr int Inside = Area::BarX2 - Area::BarX1 - 1;
    const double s = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    const int filled = static_cast<int>(s * Inside);
    if (filled == filled_) return;
    filled_ = filled;
    const KeptState kept(g_);
    if (filled > 0) {
        g_.setColour(1);
        g_.drawRect(Filled, Area::BarX1 + 1, Area::BarY1 + 1, Area::BarX1 + filled,
                    Area::BarY2 - 1);
    }
}

void StatusProgress::end() {
    if (!shown_) return;
    shown_ = false;
    const KeptState kept(g_);
    g_.putImage(Area::X1, Area::Y1, under_, Replace);
    g_.present();
}

}  // namespace korvelan
