// The screen dump as a byte stream: band heads, margins, the doubled column bytes, the
// band ends, and which pixels make dots.

#include <gtest/gtest.h>

#include <bit>

#include "printing/screen_dump.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using Bytes = std::vector<std::uint8_t>;

void fill(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) fb.set(x, y, colour);
    }
}

// The stream cut into its bands, each checked for its frame: the head, the margin, every
// column byte twice, the band end. Returns the column bytes of each band.
std::vector<Bytes> bandsOf(const Bytes& stream, const DumpRequest& r) {
    const int width = r.x2 - r.x1 + 1;
    const int n = 2 * width + r.margin;
    const std::size_t bandSize = 4 + static_cast<std::size_t>(n) + 4;
    EXPECT_EQ(stream.size() % bandSize, 0u);
    std::vector<Bytes> bands;
    for (std::size_t at = 0; at + bandSize <= stream.size(); at += bandSize) {
        const Bytes head(stream.begin() + static_cast<std::ptrdiff_t>(at),
                         stream.begin() + static_cast<std::ptrdiff_t>(at + 4));
        EXPECT_EQ(head, (Bytes{27, 'L', static_cast<std::uint8_t>(n % 256),
                               static_cast<std::uint8_t>(n / 256)}));
        const std::size_t data = at + 4 + static_cast<std::size_t>(r.margin);
        for (std::size_t i = at + 4; i < data; ++i) EXPECT_EQ(stream[i], 0) << i;
        Bytes columns;
        for (int c = 0; c < width; ++c) {
            const std::size_t i = data + 2 * static_cast<std::size_t>(c);
            EXPECT_EQ(stream[i], stream[i + 1]) << "column " << c;
            columns.push_back(stream[i]);
        }
        const Bytes end(stream.begin() + static_cast<std::ptrdiff_t>(at + bandSize - 4),
                        stream.begin() + static_cast<std::ptrdiff_t>(at + bandSize));
        EXPECT_EQ(end, (Bytes{13, 27, 'J', 24}));
        bands.push_back(columns);
    }
    return bands;
}

TEST(ScreenDump, HeadsAndBandCountsOfTheTwoRegions) {
    const Framebuffer blank;
    const Bytes title = screenDumpBytes(blank, TitleStripDump);
    ASSERT_GE(title.size(), 4u);
    EXPECT_EQ((Bytes{title[0], title[1], title[2], title[3]}), (Bytes{27, 76, 159, 3}));
    EXPECT_EQ(bandsOf(title, TitleStripDump).size(), 2u);

    const Bytes plot = screenDumpBytes(blank, PlotAreaDump);
    ASSERT_GE(plot.size(), 4u);
    EXPECT_EQ((Bytes{plot[0], plot[1], plot[2], plot[3]}), (Bytes{27, 76, 188, 3}));
    EXPECT_EQ(bandsOf(plot, PlotAreaDump).size(), 52u);
}

TEST(ScreenDump, BitSevenIsTheTopRowOfTheBand) {
    Framebuffer fb;
    fill(fb, 200, 4, 200, 11, 7);  // a whole column of the first band
    fb.set(201, 4, 1);             // its top pixel only
    fb.set(202, 11, 15);           // its bottom pixel only
    fb.set(203, 7, 4);             // the fourth row: bit 4
    fb.set(204, 12, 9);            // the top row of the second band
    fb.set(195, 19, 2);            // the last row the title strip's bands reach (y2 is 17)
    fb.set(195, 20, 2);            // the row below them: not printed
    fb.set(194, 4, 2);             // left of the rectangle: not printed
    const std::vector<Bytes> bands = bandsOf(screenDumpBytes(fb, TitleStripDump), TitleStripDump);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0][5], 255);
    EXPECT_EQ(bands[0][6], 128);
    EXPECT_EQ(bands[0][7], 1);
    EXPECT_EQ(bands[0][8], 16);
    EXPECT_EQ(bands[0][0], 0);
    EXPECT_EQ(bands[1][9], 128);
    EXPECT_EQ(bands[1][0], 1);
    int dots = 0;
    for (const Bytes& band : bands) {
        for (const std::uint8_t b : band) dots += std::popcount(b);
    }
    EXPECT_EQ(dots, 8 + 1 + 1 + 1 + 1 + 1);
}

TEST(ScreenDump, LastPlotBandCoversRows437To444) {
    Framebuffer fb;
    fb.set(172, 437, 14);  // column 172 is part of the plot area's rectangle
    fb.set(635, 444, 14);
    fb.set(300, 445, 14);
    const std::vector<Bytes> bands = bandsOf(screenDumpBytes(fb, PlotAreaDump), PlotAreaDump);
    ASSERT_EQ(bands.size(), 52u);
    EXPECT_EQ(bands[51].front(), 128);
    EXPECT_EQ(bands[51].back(), 1);
    EXPECT_EQ(bands[51][300 - 172], 0);
}

TEST(ScreenDump, EveryColourButBlackPrintsADot) {
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        Framebuffer fb;
        fb.set(300, 29, colour);
        const std::vector<Bytes> bands = bandsOf(screenDumpBytes(fb, PlotAreaDump), PlotAreaDump);
        ASSERT_EQ(bands.size(), 52u);
        EXPECT_EQ(bands[0][300 - 172], colour == 0 ? 0 : 128) << int{colour};
    }
}

TEST(ScreenDump, GreyAreaPrintsSolid) {
    Framebuffer fb;
    fill(fb, 0, 0, 639, 479, 7);
    for (const Bytes& band : bandsOf(screenDumpBytes(fb, PlotAreaDump), PlotAreaDump)) {
        for (const std::uint8_t b : band) ASSERT_EQ(b, 255);
    }
}

TEST(ScreenDump, RowsBelowTheScreenReadBlank) {
    Framebuffer fb;
    fill(fb, 0, 0, 639, 479, 15);
    const DumpRequest bottom{0, 0, 476, 9, 479, 0};
    const std::vector<Bytes> bands = bandsOf(screenDumpBytes(fb, bottom), bottom);
    ASSERT_EQ(bands.size(), 1u);
    for (const std::uint8_t b : bands[0]) EXPECT_EQ(b, 0xF0);
}

TEST(ScreenDump, UnusableRequestsGiveNoBytes) {
    const Framebuffer fb;
    for (const DumpRequest& r : {DumpRequest{0, 10, 0, 9, 7, 0},             // x2 < x1
                                 DumpRequest{0, 0, 8, 9, 7, 0},              // y2 < y1
                                 DumpRequest{0, -1, 0, 9, 7, 0},             // off the screen
                                 DumpRequest{0, 0, 0, 640, 7, 0},            // off the screen
                                 DumpRequest{0, 0, 0, 9, 480, 0},            // off the screen
                                 DumpRequest{-1, 0, 0, 9, 7, 0},             // negative margin
                                 DumpRequest{65535 - 19, 0, 0, 9, 7, 0}}) {  // n > 65535
        EXPECT_TRUE(screenDumpBytes(fb, r).empty()) << r.margin << " " << r.x1 << " " << r.x2;
    }
    // The largest margin that still fits.
    EXPECT_FALSE(screenDumpBytes(fb, DumpRequest{65535 - 20, 0, 0, 9, 7, 0}).empty());
}

TEST(ScreenDump, EmptyLinesThenTheBandsThroughThePrinter) {
    testing::Rig rig;
    fill(rig.screen(), 195, 4, 635, 17, 7);
    screenDump(rig.gfx, TitleStripDump);
    const Bytes expected = [&] {
        Bytes b{'\r', '\n', '\r', '\n', '\r', '\n'};
        const Bytes bands = screenDumpBytes(rig.screen(), TitleStripDump);
        b.insert(b.end(), bands.begin(), bands.end());
        return b;
    }();
    EXPECT_EQ(rig.printer.bytes(), expected);
}

}  // namespace
}  // namespace korvelan
