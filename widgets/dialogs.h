#pragma once
// The dialogue pieces that several menu actions share: the file name panel in the
// pull-down area, a one-line message there, and the message box over the plot.

#include <cstddef>
#include <string_view>

#include "screen/graphics.h"
#include "widgets/session.h"

namespace korvelan {

// Draws `text` in the selected font with its cell's top-left at (x, y), in the current
// colour; the current position ends after the text.
void drawFontTextAt(Graphics& g, int x, int y, std::string_view text);

// Clears the plot area with its label row, (172, 29) to (635, 450), to black.
void clearPlotArea(Graphics& g);

// Clears the pull-down area and draws the "FILE NAME: " panel; the caller then runs
// editTextField(33, 70, name, 15).
void showFileNamePanel(Graphics& g);

// A one-line message in the pull-down area; waits for any key, then clears the area.
void showPanelMessage(Graphics& g, std::string_view text);

// A line of the message box over the plot holds at most this many glyphs (from x = 252 to
// the box's inner edge at 596).
inline constexpr std::size_t MessageLineLength = 43;

// The message box over the plot with up to three lines (an empty line is not drawn);
// waits for any key and returns. Callers clear the plot area before and after as needed.
void showPlotMessage(Session& s, std::string_view line1, std::string_view line2 = {},
                     std::string_view line3 = {});

// showPlotMessage over whatever the screen shows there, which is put back after the key:
// for messages that leave the plot as it was.
void showPlotNotice(Session& s, std::string_view line1, std::string_view line2 = {},
                    std::string_view line3 = {});

}  // namespace korvelan
