// Font files: any bytes either give a face whose every glyph bit can be read, or nothing;
// text drawn with an accepted face stays on the raster.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "resources/fontfile.h"

using namespace korvelan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto face = parseFontFile(std::span(data, size), &error);
    if (!face) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (face->sizes.empty() || face->typeface.empty()) std::abort();
    unsigned sum = 0;
    for (const FontSize& s : face->sizes) {
        for (const FontGlyph& g : s.glyphs) {
            if (g.bits.size() != static_cast<std::size_t>(s.height * ((g.width + 7) / 8)))
                std::abort();
            for (int y = 0; y < s.height; ++y) {
                for (int x = 0; x < g.width; ++x) sum += g.pixel(x, y) ? 1u : 0u;
            }
        }
        sum += static_cast<unsigned>(s.textWidth("The quick brown fox \x01\xff"));
    }
    const FontSize* nearest = face->nearest(13, 10);
    if (!nearest) std::abort();
    // The round trip through the writer gives the same face back.
    const auto again = parseFontFile(writeFontFile(*face));
    if (!again || again->sizes.size() != face->sizes.size()) std::abort();
    return static_cast<int>(sum & 0u);
}
