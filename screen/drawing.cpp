#include "screen/drawing.h"

#include <cstdint>

#include "raster/pixel.h"

namespace korvelan {

void drawPanel(Graphics& g, int x1, int y1, int x2, int y2, int fillColour) {
    g.setColour(15);
    g.drawRect(Outline, x1, y1, x2, y2);
    g.setColour(2);
    g.drawRect(Outline, x1 + 3, y1 + 3, x2 - 3, y2 - 3);
    g.moveTo(x1, y2);
    g.lineTo(x2, y2);
    g.lineTo(x2, y1);
    g.setColour(15);
    g.moveTo(x1 + 3, y2 - 3);
    g.lineTo(x2 - 3, y2 - 3);
    g.lineTo(x2 - 3, y1 + 3);
    g.setColour(7);
    g.drawRect(Outline, x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    g.drawRect(Outline, x1 + 2, y1 + 2, x2 - 2, y2 - 2);
    g.setColour(fillColour);
    g.drawRect(Filled, x1 + 4, y1 + 4, x2 - 4, y2 - 4);
}

void drawRidge(Graphics& g, int x, int y1, int y2) {
    g.setColour(15);
    g.moveTo(x, y1 + 3);
    g.lineTo(x, y2 - 3);
    g.setColour(7);
    g.drawRect(Outline, x + 1, y1 + 3, x + 2, y2 - 3);
    g.setColour(0);
    g.moveTo(x + 3, y1 + 3);
    g.lineTo(x + 3, y2 - 3);
}

void clearMenuArea(Graphics& g) {
    g.setColour(3);
    g.drawRect(Filled, 4, 30, 164, 131);
}

void drawBevel(Graphics& g, double left, double right, double top, double bottom) {
    const auto at = [&g](double x, double y) { g.lineTo(toPixel(x), toPixel(y)); };
    g.setColour(15);
    g.moveTo(toPixel(right), toPixel(top));
    at(left, top);
    at(left, bottom);
    at(left + 1.0, bottom);
    at(left + 1.0, top + 1.0);
    at(right - 1.0, top + 1.0);
    g.setColour(8);
    at(right - 1.0, bottom - 1.0);
    at(left + 1.0, bottom - 1.0);
    at(left, bottom);
    at(right, bottom);
    at(right, top);
}

void drawFrameBox(Graphics& g, int x1, int y1, int x2, int y2, int frameColour, int fillColour) {
    // In a box at least 13 pixels each way every pixel lies on the ring of its distance to
    // the nearest edge, or inside the fill when that distance is 6 or more, and nothing lies
    // outside: with one colour for both the box is one filled rectangle, which is how the
    // plot is cleared for every redraw. (The rings of a thinner box cross over and reach
    // beyond it.)
    if ((frameColour & 0x0F) == (fillColour & 0x0F) && std::int64_t{x2} - x1 >= 12 &&
        std::int64_t{y2} - y1 >= 12) {
        g.setColour(fillColour);
        g.drawRect(Filled, x1, y1, x2, y2);
        return;
    }
    g.setColour(frameColour);
    for (int inset = 0; inset <= 6; ++inset) {
        g.drawRect(Outline, x1 + inset, y1 + inset, x2 - inset, y2 - inset);
    }
    g.setColour(fillColour);
    g.drawRect(Filled, x1 + 6, y1 + 6, x2 - 6, y2 - 6);
}

void drawHLine(Graphics& g, int x1, int y, int x2, int colour) {
    g.setColour(colour);
    g.moveTo(x1, y);
    g.lineTo(x2, y);
}

}  // namespace korvelan
