#pragma once
// The drawing helpers that give every screen its look: raised panels, ridges, bevels,
// solid frames and plain lines. Screen coordinates; each leaves the current colour at the
// last colour it used.

#include "screen/graphics.h"

namespace korvelan {

// Raised panel, frame five pixels wide, interior in fillColour.
void drawPanel(Graphics& g, int x1, int y1, int x2, int y2, int fillColour);
// Vertical ridge four pixels wide: columns x .. x + 3 read white, grey, grey, black.
void drawRidge(Graphics& g, int x, int y1, int y2);
// Blanks the pull-down column of the main screen (cyan).
void clearMenuArea(Graphics& g);
// Two-pixel raised outline; every coordinate computed in reals and truncated toward zero.
void drawBevel(Graphics& g, double left, double right, double top, double bottom);
// Solid frame six pixels wide in frameColour with the interior in fillColour.
void drawFrameBox(Graphics& g, int x1, int y1, int x2, int y2, int frameColour, int fillColour);
void drawHLine(Graphics& g, int x1, int y, int x2, int colour);

}  // namespace korvelan
