/*
 * Draws the prompts and messages that menu actions share, straight onto the screen through
 * Graphics. Each message waits for a key inside its own call, so control comes back only after the
 * user has answered. The panel message then clears its area, the plot message leaves its box
 * standing, and the plot notice wraps that message in a save and restore of the pixels.
 */
#include "widgets/dialogs.h"

#include <array>

#include "raster/image.h"
#include "screen/drawing.h"
#include "screen/text.h"

namespace korvelan {

namespace {

// The rectangle of the plot-area message box.
constexpr int BoxX1 = 210, BoxY1 = 100, BoxX2 = 600, BoxY2 = 169;

}  // namespace

void drawFontTextAt(Graphics& g, int x, int y, std::string_view text) {
    g.moveTo(x, y);
    g.drawFontText(text);
}

void clearPlotArea(Graphics& g) {
    drawFrameBox(g, 172, 29, 635, 450, 0, 0);
}

void showFileNamePanel(Graphics& g) {
    clearMenuArea(g);
    drawHLine(g, 40, 60, 124, 4);
    drawHLine(g, 20, 88, 144, 4);
    drawGlyphText(g, 46, 45, "FILE NAME: ");
}

void showPanelMessage(Graphics& g, std::string_view text) {
    drawFrameBox(g, 4, 30, 164, 131, 9, 7);
    drawHLine(g, 15, 83, 151, 4);
    drawGlyphText(g, 30, 68, text);
    g.readKey();
    clearMenuArea(g);
}

void showPlotMessage(Session& s, std::string_view line1, std::string_view line2,
                     std::string_view line3) {
    Graphics& g = s.gfx;
    drawPanel(g, BoxX1, BoxY1, BoxX2, BoxY2, 7);
    g.putImage(218, 110, s.resources.messageIcon, Replace);
    drawGlyphText(g, 252, 112, line1);
    drawGlyphText(g, 252, 127, line2);
    drawGlyphText(g, 252, 142, line3);
    g.readKey();
}

void showPlotNotice(Session& s, std::string_view line1, std::string_view line2,
                    std::string_view line3) {
    // The pixels under the box.
    std::array<std::uint8_t, imageBytes(BoxX2 - BoxX1 + 1, BoxY2 - BoxY1 + 1)> under{};
    Graphics& g = s.gfx;
    const Viewport previous = g.viewport();
    // Saving, drawing and putting back use the same box coordinates, so all three run under one
    // viewport; the caller's is restored last.
    g.setViewport(FullScreen);
    const bool saved = g.saveImage(BoxX1, BoxY1, BoxX2, BoxY2, under) > 0;
    showPlotMessage(s, line1, line2, line3);
    if (saved) g.putImage(BoxX1, BoxY1, under, Replace);
    g.setViewport(previous);
}

}  // namespace korvelan
