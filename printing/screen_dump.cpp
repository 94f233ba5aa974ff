/*
 * Turns a screen rectangle into printer bit-image bytes and sends them. screenDumpBytes checks the
 * request and builds the stream from the framebuffer without touching the printer. screenDump
 * calls it first, so an empty result stops the job before the printer is opened.
 */
#include "printing/screen_dump.h"

#include <array>

namespace korvelan {

namespace {

bool usable(const DumpRequest& r) {
    if (!Framebuffer::contains(r.x1, r.y1) || !Framebuffer::contains(r.x2, r.y2)) return false;
    if (r.x2 < r.x1 || r.y2 < r.y1) return false;
    const int width = r.x2 - r.x1 + 1;
    // Keeps n within the two count bytes; subtracting from 65535 avoids the overflow that adding a
    // huge margin could cause.
    return width <= BandBufferColumns && r.margin >= 0 && r.margin <= 65535 - 2 * width;
}

}  // namespace

std::vector<std::uint8_t> screenDumpBytes(const Framebuffer& screen, const DumpRequest& request) {
    std::vector<std::uint8_t> out;
    if (!usable(request)) return out;
    const int width = request.x2 - request.x1 + 1;
    const int n = 2 * width + request.margin;
    // A width of 464 with margin 28 gives n = 956, sent as 188 and 3.
    const auto nL = static_cast<std::uint8_t>(n % 256);
    const auto nH = static_cast<std::uint8_t>(n / 256);
    // Rows 29 to 442 give 413 / 8 + 1 = 52 bands; the last covers rows 437 to 444, beyond y2.
    const int bands = (request.y2 - request.y1) / 8 + 1;
    out.reserve(static_cast<std::size_t>(bands) * static_cast<std::size_t>(n + 8));

    std::array<std::uint8_t, BandBufferColumns> band{};
    for (int top = request.y1; top <= request.y2; top += 8) {
        // The whole band is built before any of it is sent.
        for (int x = request.x1; x <= request.x2; ++x) {
            std::uint8_t byte = 0;
            for (int j = 0; j < 8; ++j) {
                if (screen.get(x, top + j) != 0) byte |= static_cast<std::uint8_t>(0x80 >> j);
            }
            band[static_cast<std::size_t>(x - request.x1)] = byte;
        }
        out.insert(out.end(), {escp::Esc, escp::DoubleDensity, nL, nH});
        out.insert(out.end(), static_cast<std::size_t>(request.margin), 0);
        for (int c = 0; c < width; ++c) {
            const std::uint8_t byte = band[static_cast<std::size_t>(c)];
            out.insert(out.end(), {byte, byte});
        }
        out.insert(out.end(), {escp::CarriageReturn, escp::Esc, escp::FeedPaper, escp::BandFeed});
    }
    return out;
}

void screenDump(Graphics& g, const DumpRequest& request) {
    const std::vector<std::uint8_t> bytes = screenDumpBytes(g.framebuffer(), request);
    if (bytes.empty()) return;
    g.openPrinter(false);
    for (int i = 0; i < request.emptyLines; ++i) g.printLine(" ");
    g.closePrinter();
    // Reopened in raw mode, because the bands carry their own control bytes.
    g.openPrinter(true);
    g.printBytes(bytes);
    g.closePrinter();
}

}  // namespace korvelan
