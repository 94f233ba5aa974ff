#pragma once
// The profile plot: frame, labels, dashed grid, the field curve in yellow, the zero line,
// and on request the computed total anomaly in white, with the mapping from profile
// values to pixels that every curve on the plot uses.

#include <cstdint>
#include <span>
#include <string>

#include "widgets/session.h"

namespace korvelan {

// Fixed geometry of the plot. Viewport coordinates are relative to (ViewportX1, ViewportY1).
struct PlotWindow {
    static constexpr int ViewportX1 = 172, ViewportY1 = 29, ViewportX2 = 635, ViewportY2 = 411;
    static constexpr int FieldColumnLow = 30, FieldColumnHigh = 462;  // xMin, xMax
    static constexpr int ModelColumnLow = 30, ModelColumnHigh = 464;  // xMin, xMax
    static constexpr int RowLow = 380, RowHigh = 1;                   // vMin, vMax
};

// low + (value - min) * ((high - low) / (max - min)) in 32-bit reals. Callers turn the
// result into a pixel with toPixel (truncation toward zero). The value max gives exactly
// `high` (the product could round just below it).
// A zero range (max == min: one point, or all values equal) is widened by
// d = max(1, |min|) on either side: min itself maps to the middle, (low + high) / 2, and
// other values on the scale of [min - d, max + d]. Where 32-bit reals would overflow (values
// near 3.4E38) the mapping is formed in 64-bit reals; for finite arguments the result is
// never NaN (it may be infinite far outside the plot, which toPixel takes care of).
float mapToPlot(float max, float min, float value, float low, float high);

// Pixels of the plot viewport (origin (172, 29)) from the extremes of ProfileData as the
// last plotProfile filled them, already truncated with toPixel:
// the field curve's column (xMin 30 .. xMax 462), the model curve's (xMin 30 .. xMax 464),
// and the row of a potential (vMin 380 .. vMax 1) for both curves and the zero line.
int fieldColumn(const ProfileData& p, float x);
int modelColumn(const ProfileData& p, float x);
int plotRow(const ProfileData& p, float v);

// The largest and smallest of values[1..n] (indices 0..n - 1); both are values[1] when n is
// 1 or less, and n beyond the span is taken as its size.
void findRange(std::span<const float> values, std::int32_t n, float& max, float& min);

// An extreme's label: the value rounded to a whole number, right-aligned in 6 characters
// with a trailing point, then 2 blanks ("   123.  "); a value too wide for that drops the
// point ("512340  "), and six asterisks show only what is wider still.
std::string formatRoundedLabel(float value);

// True when V = 0 lies outside the profile's values as the plot last filled them, vMin to
// vMax (a flat profile, vMax = vMin, aside): a profile of one sign, whose zero line lies
// outside the curve's rows, at the viewport's edge or beyond it.
bool zeroOutsideValues(const ProfileData& p);
// The top row the arrow stands on over a profile all below zero: 17 rows under the plot's top
// edge, where the arrow's picture (17 rows above its row) begins at the top of the plot.
inline constexpr std::int32_t OneSignArrowTopRow = 17;
// The row the arrow stands on (ArrowCursor::arrowRow): the zero line's row baseRow; on a
// profile of one sign the plot's bottom row 380 when V = 0 lies below the profile, its row 17
// when V = 0 lies above it.
std::int32_t arrowRowOf(const ProfileData& p, std::int32_t baseRow);

// Puts the arrow of the interpretation with Xor at (trunc(pixelX), arrowRow + 12): drawn
// when absent, erased when present. The plot puts it back when it redraws the frame, the
// run when it moves it.
void putArrow(Graphics& g, const ArrowCursor& arrow);

// putArrow for the part of the arrow outside the area that every drawing of the plot from
// the menu clears first ((173, 29) to (635, 450)): below it (a zero line far under vMin),
// above it (over vMax) or right of it (column 636 at the end of the arrow's travel). A run
// that ends leaves the arrow on the plot, whose next drawing erases it; this part it would
// not, so the run erases it itself.
void putArrowBeyondPlotArea(Graphics& g, const ArrowCursor& arrow);

// Clears the plot area and its label row, puts the arrow back (Xor) and draws the labels
// of the extremes, the axis titles, the dashed grid and the frame.
void drawPlotFrame(Session& s);
// Fills startX, endX, the extremes, arrow.baseRow and the arrow's row from the points, then
// draws the frame, the field curve in yellow and the zero line in light red. Leaves the whole
// screen as viewport and the line mask solid.
void plotProfile(Session& s);
// Draws samples 1..sampleCount of the computed curve in white through the plot's mapping
// (xMin to viewport column 30, xMax to 464, vMin to row 380, vMax to row 1), clipped by the
// plot viewport. Leaves the whole screen as viewport and the line mask solid.
void drawModelCurve(Session& s);
// Clears the plot area, plots the profile and draws the model curve over it; nothing
// before the first interpretation run has ended. Leaves the whole screen as viewport.
void redrawWithModel(Session& s);
// What redrawWithModel draws, whatever interpretationState says (Model input uses it, so
// that a model read before any run is shown at once).
void drawProfileWithModel(Session& s);

}  // namespace korvelan
