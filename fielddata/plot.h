#pragma once
// The profile plot: frame, labels, dashed grid, the field curve in yellow, the zero line,
// and on request the computed total anomaly in white, with the mapping from profile
// values to pixels that every curve on the plot uses.

#include <cstdint>
#include <span>
#include <string>

#include "app/session.h"

namespace korvelan {

// Fixed geometry of the plot. Viewport coordinates are relative to (ViewportX1, ViewportY1).
struct PlotWindow {
    static constexpr int ViewportX1 = 172, ViewportY1 = 29, ViewportX2 = 635, ViewportY2 = 411;
    static constexpr int FieldColumnLow = 30, FieldColumnHigh = 462;  // xMin, xMax
    static constexpr int ModelColumnLow = 30, ModelColumnHigh = 464;  // xMin, xMax
    static constexpr int RowLow = 380, RowHigh = 1;                   // vMin, vMax
};

// low + (value - min) * ((high - low) / (max - min)) in 32-bit reals. Callers turn the
// result into a pixel with toPixel (truncation toward zero).
float mapToPlot(float max, float min, float value, float low, float high);

// The largest and smallest of values[1..n] (indices 0..n - 1).
void findRange(std::span<const float> values, std::int32_t n, float& max, float& min);

// An extreme's label: the value rounded to a whole number, right-aligned in 6 characters
// with a trailing point, then 2 blanks ("   123.  "); six asterisks when too wide.
std::string formatRoundedLabel(float value);

void drawPlotFrame(Session& s);
void plotProfile(Session& s);
// Clears the plot area, plots the profile and draws the model curve over it; nothing
// before the first interpretation run has ended.
void redrawWithModel(Session& s);

}  // namespace korvelan
