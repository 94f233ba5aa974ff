#include "fielddata/plot.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "formats/number_format.h"
#include "raster/pixel.h"
#include "screen/drawing.h"

namespace korvelan {

namespace {

// A masked point's cross is drawn where its place lies within this many pixels of the
// viewport's corner (wherever the viewport clips it): a place far off the plot shows none.
constexpr int MarkReach = 100000;

// Everything the plot draws on stands in the viewport of the plot.
void enterPlotViewport(Graphics& g) {
    g.setViewport(PlotWindow::ViewportX1, PlotWindow::ViewportY1, PlotWindow::ViewportX2,
                  PlotWindow::ViewportY2);
}

int pixelOf(float mapped) {
    return toPixel(static_cast<double>(mapped));
}

// The number of points and samples that may be read, whatever the counts say.
std::size_t usableCount(std::int32_t count, std::size_t capacity) {
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(capacity)));
}

}  // namespace

namespace {

// mapToPlot for one axis: what depends only on the axis (the range, the factor) formed once,
// so that a curve of many values forms it once, not at every value. The arithmetic is that
// of mapToPlot step for step.
class AxisMap {
  public:
    AxisMap(float max, float min, float low, float high)
        : max_(max), min_(min), low_(low), high_(high), range_(max - min) {
        if (range_ == 0.0f) {
            // A zero range (one point, or all values equal): the range is widened by
            // max(1, |min|) on either side, so that the value lies in the middle of the plot
            // and any other value (the zero line, a model curve) keeps a sensible scale.
            const float half = std::max(1.0f, std::fabs(min));
            factor_ = (high - low) / half * 0.5f;
            middle_ = low + (high - low) * 0.5f;
        } else {
            factor_ = (high - low) / range_;
            finite_ = std::isfinite(range_) && std::isfinite(factor_);
        }
    }

    float operator()(float value) const {
        if (range_ == 0.0f) return middle_ + (value - min_) * factor_;
        // The largest value lands exactly on `high`: formed with the factor, its product can
        // round to just below it, which truncation would put one pixel short of the edge.
        if (value == max_) return high_;
        const float mapped = low_ + (value - min_) * factor_;
        if (finite_ && std::isfinite(mapped)) return mapped;
        // Only values near the limits of a 32-bit real get here (a range or a difference
        // that overflows, or a factor from a range too small to divide by); 64-bit reals
        // keep them finite, and toPixel puts whatever lies far outside the plot beyond the
        // screen.
        const double wide = static_cast<double>(low_) +
                            (static_cast<double>(value) - static_cast<double>(min_)) *
                                ((static_cast<double>(high_) - static_cast<double>(low_)) /
                                 (static_cast<double>(max_) - static_cast<double>(min_)));
        // Beyond the single range the cast itself would be undefined: the infinity of its sign,
        // which toPixel puts beyond the screen.
        constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
        if (wide > largest) return std::numeric_limits<float>::infinity();
        if (wide < -largest) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(wide);
    }

    int pixel(float value) const { return pixelOf((*this)(value)); }

    // pixel() of each value, into `out`. For an axis of finite range and factor the mapping
    // is formed for all values in one pass the compiler can vectorize, and truncated where it
    // lies well inside the integers (which is then exactly what pixel() gives); any other
    // value goes through pixel().
    void pixels(std::span<const float> values, std::span<int> out) const {
        if (range_ == 0.0f || !finite_) {
            for (std::size_t i = 0; i < values.size(); ++i) out[i] = pixel(values[i]);
            return;
        }
        constexpr float Limit = 1.0e9f;  // below toPixel's bounds, so truncation agrees
        bool allInside = true;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const float v = values[i];
            const float mapped = v == max_ ? high_ : low_ + (v - min_) * factor_;
            const bool inside = std::fabs(mapped) < Limit;  // false for NaN and infinities
            out[i] = inside ? static_cast<int>(mapped) : 0;
            allInside = allInside && inside;
        }
        if (allInside) return;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const float v = values[i];
            const float mapped = v == max_ ? high_ : low_ + (v - min_) * factor_;
            if (!(std::fabs(mapped) < Limit)) out[i] = pixel(v);
        }
    }

  private:
    float max_, min_, low_, high_, range_;
    float factor_ = 0.0f, middle_ = 0.0f;
    bool finite_ = false;
};

// The pixels of the points (xs[i], vs[i]), as many as there are x.
std::vector<PixelPoint> mapPoints(const AxisMap& columns, const AxisMap& rows,
                                  std::span<const float> xs, std::span<const float> vs) {
    std::vector<int> pixelX(xs.size()), pixelY(xs.size());
    columns.pixels(xs, pixelX);
    rows.pixels(vs, pixelY);
    std::vector<PixelPoint> points(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) points[i] = {pixelX[i], pixelY[i]};
    return points;
}

AxisMap fieldColumns(const ProfileData& p) {
    return {p.xMax, p.xMin, PlotWindow::FieldColumnLow, PlotWindow::FieldColumnHigh};
}

AxisMap modelColumns(const ProfileData& p) {
    return {p.xMax, p.xMin, PlotWindow::ModelColumnLow, PlotWindow::ModelColumnHigh};
}

AxisMap plotRows(const ProfileData& p) {
    return {p.vMax, p.vMin, PlotWindow::RowLow, PlotWindow::RowHigh};
}

}  // namespace

float mapToPlot(float max, float min, float value, float low, float high) {
    return AxisMap(max, min, low, high)(value);
}

int fieldColumn(const ProfileData& p, float x) {
    return fieldColumns(p).pixel(x);
}

int modelColumn(const ProfileData& p, float x) {
    return modelColumns(p).pixel(x);
}

int plotRow(const ProfileData& p, float v) {
    return plotRows(p).pixel(v);
}

void findRange(std::span<const float> values, std::int32_t n, float& max, float& min) {
    if (values.empty()) {
        max = min = 0.0f;
        return;
    }
    // Both start at the first value, as for a single point; the comparisons are strict.
    max = min = values[0];
    const std::size_t count = usableCount(n, values.size());
    for (std::size_t i = 1; i < count; ++i) {
        if (values[i] > max) max = values[i];
        if (values[i] < min) min = values[i];
    }
}

std::string formatRoundedLabel(float value) {
    return formatReadable(static_cast<double>(value), 6, 0) + "  ";
}

bool zeroOutsideValues(const ProfileData& p) {
    return p.vMax != p.vMin && (p.vMin > 0.0f || p.vMax < 0.0f);
}

std::int32_t arrowRowOf(const ProfileData& p, std::int32_t baseRow) {
    if (!zeroOutsideValues(p)) return baseRow;
    return p.vMin > 0.0f ? PlotWindow::RowLow : OneSignArrowTopRow;
}

void putArrow(Graphics& g, const ArrowCursor& arrow) {
    // The arrow's row comes from the plot's mapping; the sum is formed in 64 bits so that no
    // row, however far off the screen, can overflow.
    const auto top = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{arrow.arrowRow} + 12, INT_MIN, INT_MAX));
    g.putImage(toPixel(static_cast<double>(arrow.pixelX)), top, arrow.image, Xor);
}

void putArrowBeyondPlotArea(Graphics& g, const ArrowCursor& arrow) {
    // The screen around the area in four bands that do not overlap, each a viewport that
    // clips the arrow to it; coordinates are relative to the band's corner.
    static constexpr Viewport Bands[] = {
        {0, 0, ScreenWidth - 1, 28},
        {0, 451, ScreenWidth - 1, ScreenHeight - 1},
        {0, 29, 172, 450},
        {636, 29, ScreenWidth - 1, 450},
    };
    const Viewport previous = g.viewport();
    const std::int64_t left = toPixel(static_cast<double>(arrow.pixelX));
    const std::int64_t top = std::int64_t{arrow.arrowRow} + 12;
    const auto inInt = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
    };
    for (const Viewport& band : Bands) {
        g.setViewport(band);
        g.putImage(inInt(left - band.x1), inInt(top - band.y1), arrow.image, Xor);
    }
    g.setViewport(previous);
}

void drawPlotFrame(Session& s) {
    Graphics& g = s.gfx;
    drawFrameBox(g, 173, 29, 635, 434, 0, 0);
    // The arrow of the interpretation goes back to where it stands (Xor), before the
    // black patch that covers it when a run has parked it at the top right.
    putArrow(g, s.arrow);
    g.setColour(0);
    g.drawRect(Filled, 600, 32, 630, 90);

    g.loadFontFile("kvtimes.fnt");
    g.selectFont("t'tms rmn'h12w7b");
    g.setColour(14);
    const ProfileData& p = s.profile;
    const auto label = [&g](int x, int y, float value) {
        g.moveTo(x, y);
        g.drawFontText(formatRoundedLabel(value));
    };
    label(173, 30, p.vMax);
    label(173, 403, p.vMin);
    label(190, 422, p.xMin);
    // The last label starts 25 pixels before the plot area's right edge (635). A value too
    // wide for the fixed field (six digits, as eastings have) is written whole instead of as
    // asterisks, and would lose its last digit under the screen's frame: it stands where it
    // ends at that edge. Every value the field holds stays where it always stood.
    int xMaxAt = 610;
    const std::string number = formatReadable(static_cast<double>(p.xMax), 6, 0);
    if (formatFixed(static_cast<double>(p.xMax), 6, 0) != number &&
        number.find('*') == std::string::npos) {
        xMaxAt = std::min(xMaxAt, 635 - g.fontTextWidth(number));
    }
    label(xMaxAt, 422, p.xMax);

    // The potential axis is titled downwards letter by letter; the two I's, narrower than
    // the other letters, stand 3 pixels further right in the gaps left for them.
    constexpr std::string_view axisTitle = "M LL VOLT";
    for (std::size_t i = 0; i < axisTitle.size(); ++i) {
        g.moveTo(180, 90 + 20 * static_cast<int>(i));
        g.drawFontText(axisTitle.substr(i, 1));
    }
    for (const int y : {110, 170}) {
        g.moveTo(183, y);
        g.drawFontText("I");
    }
    g.moveTo(395, 422);
    g.selectFont("t'tms rmn'h18w9b");
    g.drawFontText("X(meters)");

    g.setColour(11);
    g.setLineMask(DashedLine);
    g.selectFont("t'tms rmn'h12w9b");
    for (int x = 288; x <= 549; x += 87) {
        g.moveTo(x, 29);
        g.lineTo(x, 411);
    }
    for (int y = 105; y <= 336; y += 77) {
        g.moveTo(190, y);
        g.lineTo(635, y);
    }
    g.setLineMask(SolidLine);
    g.setColour(3);
    g.drawRect(Outline, 201, 29, 635, 411);
}

void plotProfile(Session& s) {
    Graphics& g = s.gfx;
    ProfileData& p = s.profile;
    const std::size_t count = usableCount(p.pointCount, MaxPoints);
    p.startX = p.x[0];
    p.endX = count > 0 ? p.x[count - 1] : p.x[0];
    findRange(p.x, static_cast<std::int32_t>(count), p.xMax, p.xMin);
    findRange(p.v, static_cast<std::int32_t>(count), p.vMax, p.vMin);
    drawPlotFrame(s);

    enterPlotViewport(g);
    const AxisMap columns = fieldColumns(p), rows = plotRows(p);
    g.setColour(14);
    const std::vector<PixelPoint> points =
        mapPoints(columns, rows, std::span(p.x).first(count), std::span(p.v).first(count));
    if (count == 0) g.moveTo(columns.pixel(p.x[0]), rows.pixel(p.v[0]));
    g.polyline(points);
    // A profile of one point is that point, not an empty plot.
    if (count == 1) g.lineTo(points[0].x, points[0].y);

    s.arrow.baseRow = rows.pixel(0.0f);
    s.arrow.arrowRow = arrowRowOf(p, s.arrow.baseRow);
    g.setColour(12);
    g.moveTo(PlotWindow::FieldColumnLow, s.arrow.baseRow);
    g.lineTo(PlotWindow::FieldColumnHigh, s.arrow.baseRow);
    // A masked point: a 5 x 5 cross in the same colour on its place on the field curve.
    for (std::size_t i = 0; i < count; ++i) {
        const PixelPoint at = points[i];
        const auto far = [](int v) { return v < -MarkReach || v > MarkReach; };
        if (!s.table.masked[i] || far(at.x) || far(at.y)) {
            continue;
        }
        g.moveTo(at.x - 2, at.y - 2);
        g.lineTo(at.x + 2, at.y + 2);
        g.moveTo(at.x - 2, at.y + 2);
        g.lineTo(at.x + 2, at.y - 2);
    }
    g.setViewport(FullScreen);
}

void drawModelCurve(Session& s) {
    Graphics& g = s.gfx;
    const ProfileData& p = s.profile;
    const ModelCurve& c = s.curve;
    enterPlotViewport(g);
    g.setColour(15);
    g.setLineMask(SolidLine);
    // The plot's own mapping (mapToPlot, then toPixel), so that a zero range and values far
    // outside the plot are treated exactly as for the field curve. A single sample is a
    // starting point only.
    const std::size_t count = usableCount(c.sampleCount, MaxSamples);
    const AxisMap columns = modelColumns(p), rows = plotRows(p);
    g.polyline(mapPoints(columns, rows, std::span(c.sampleX).first(count),
                         std::span(c.sampleV).first(count)));
    g.setViewport(FullScreen);
}

void drawProfileWithModel(Session& s) {
    drawFrameBox(s.gfx, 173, 29, 635, 450, 0, 0);
    plotProfile(s);
    drawModelCurve(s);
}

void redrawWithModel(Session& s) {
    if (s.state.interpretationState == 1) return;
    drawProfileWithModel(s);
}

}  // namespace korvelan
