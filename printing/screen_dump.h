#pragma once
// The screen dump: a rectangle of the screen as Epson ESC/P double-density bit-image
// bands for a 9-pin printer. Each band covers 8 screen rows; every screen pixel becomes
// two printer columns at 120 dots per inch, and a pixel of any colour but 0 prints a dot.

#include <cstdint>
#include <vector>

#include "raster/framebuffer.h"
#include "screen/graphics.h"

namespace korvelan {

// Left margin in printer dots, the screen rectangle (both corners included) and the
// number of empty text lines printed before the picture.
struct DumpRequest {
    int margin = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int emptyLines = 0;
};

// The two rectangles of Graphic output: the title strip and the plot area.
inline constexpr DumpRequest TitleStripDump{45, 195, 4, 635, 17, 3};
inline constexpr DumpRequest PlotAreaDump{28, 172, 29, 635, 442, 3};

// The band buffer holds one byte per screen column of the rectangle.
inline constexpr int BandBufferColumns = 1000;

// Protocol bytes of the bit-image stream.
namespace escp {
inline constexpr std::uint8_t Esc = 27;
inline constexpr std::uint8_t CarriageReturn = 13;
inline constexpr std::uint8_t DoubleDensity = 'L';  // ESC L nL nH: 120 dots per inch
inline constexpr std::uint8_t FeedPaper = 'J';      // ESC J n: advance n/216 inch
inline constexpr std::uint8_t BandFeed = 24;        // 24/216 inch, one band of 8 dot rows
}  // namespace escp

// The bit-image bytes of the rectangle as the screen shows it: for the band top rows
// y1, y1 + 8, ... while the top row is <= y2, the band head ESC L nL nH with
// n = 2 W + m, m zero bytes, every column byte twice (bit 7 the band's top row), then
// CR ESC J 24. Rows below the screen read as blank. A request whose rectangle does not
// lie on the screen, or whose margin is negative or makes n exceed 65535, gives no bytes.
std::vector<std::uint8_t> screenDumpBytes(const Framebuffer& screen, const DumpRequest& request);

// Prints the request's empty lines in line mode, then its bit-image bytes in raw mode.
// An unusable request prints nothing at all.
void screenDump(Graphics& g, const DumpRequest& request);

}  // namespace korvelan
