// The resource file: any bytes either give a resource pack or name the part that failed;
// an accepted pack's pictures and glyphs draw anywhere without leaving the raster.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "devices/keyscript.h"
#include "resources/resources.h"
#include "screen/graphics.h"
#include "screen/text.h"

using namespace korvelan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto pack = parseResources(std::span(data, size), &error);
    if (!pack) {
        if (error.empty()) std::abort();
        return 0;
    }
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g(display, keys, printer);
    g.setGlyphFont(pack->glyphFont);
    const int x = size > 0 ? data[0] * 3 - 100 : 0;
    const int y = size > 1 ? data[1] * 2 - 50 : 0;
    g.putImage(x, y, pack->arrowImage, Xor);
    g.putImage(x, y, pack->messageIcon, Replace);
    g.putImage(x, y, pack->modelMarker, Replace);
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    drawGlyphText(g, x, y, all);
    return 0;
}
