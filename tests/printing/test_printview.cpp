// The print preview: where text and bit-image dots land on the paper, page breaks, and
// streams of any bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "printing/dot_font.h"
#include "printing/page_png.h"
#include "printing/printview.h"
#include "printing/screen_dump.h"
#include "tests/support/harness.h"

namespace korvelan::printview {
namespace {

using namespace std::string_view_literals;

std::vector<Page> render(std::string_view stream, int maxPages = DefaultMaxPages) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.data());
    return renderPrinterStream(std::span(data, stream.size()), maxPages);
}

// Pixels per character column and per text line at 360 pixels per inch.
constexpr int ColumnPixels = 36;  // 1/10 inch
constexpr int LinePixels = 60;    // 1/6 inch

// True when the dots of character `code` are inked, and only they, in the character
// cell whose top-left pixel is (x, y).
bool glyphAt(const Page& page, int x, int y, unsigned char code) {
    const DotGlyph& glyph = dotGlyph(code);
    for (int py = 0; py < LinePixels; ++py) {
        for (int px = 0; px < ColumnPixels; ++px) {
            const int row = py / 5, column = px / 6;
            const bool dot = row < DotGlyphRows && column < DotGlyphColumns &&
                             (glyph[static_cast<std::size_t>(row)] & (0x10 >> column)) != 0;
            if (page.ink(x + px, y + py) != dot) return false;
        }
    }
    return true;
}

int inkCount(const Page& page, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) n += page.ink(x, y) ? 1 : 0;
    }
    return n;
}

TEST(PrintView, TextAtTenCharactersAndSixLinesPerInch) {
    const std::vector<Page> pages = render("\r\n\r\nAB\r\n   x\rq");
    ASSERT_EQ(pages.size(), 1u);
    const Page& p = pages[0];
    // Column 1 starts a quarter inch from the paper's edge.
    EXPECT_TRUE(glyphAt(p, LeftMargin, 2 * LinePixels, 'A'));
    EXPECT_TRUE(glyphAt(p, LeftMargin + ColumnPixels, 2 * LinePixels, 'B'));
    EXPECT_TRUE(glyphAt(p, LeftMargin + 3 * ColumnPixels, 3 * LinePixels, 'x'));
    // CR goes back to column 1 on the same line.
    EXPECT_TRUE(glyphAt(p, LeftMargin, 3 * LinePixels, 'q'));
    EXPECT_EQ(inkCount(p, 0, 0, PageWidth, 2 * LinePixels), 0);
    EXPECT_EQ(inkCount(p, 0, 0, LeftMargin, PageHeight), 0);
}

TEST(PrintView, BitImageDotsAt120PerInchAnd72RowsPerInch) {
    // Two columns: the top pin, then the bottom pin; ESC J 24 moves down one band.
    const std::vector<Page> pages = render("\x1bL\x02\x00\x80\x01\r\x1bJ\x18\x1bL\x01\x00\xff"sv);
    ASSERT_EQ(pages.size(), 1u);
    const Page& p = pages[0];
    // A dot is 1/120 inch wide (3 pixels) and 1/72 inch high (5 pixels).
    EXPECT_EQ(inkCount(p, LeftMargin, 0, LeftMargin + 3, 5), 15);
    EXPECT_EQ(inkCount(p, LeftMargin + 3, 35, LeftMargin + 6, 40), 15);
    EXPECT_EQ(inkCount(p, 0, 0, PageWidth, 40), 30);
    // The next band starts 24/216 inch = 40 pixels lower, back at the left margin.
    EXPECT_EQ(inkCount(p, LeftMargin, 40, LeftMargin + 3, 80), 3 * 40);
    EXPECT_EQ(inkCount(p, 0, 40, PageWidth, PageHeight), 3 * 40);
}

TEST(PrintView, SmallFeedsAddUpWithoutDrift) {
    // Three feeds of 1/216 inch make 1/72 inch, exactly one dot row.
    std::string stream;
    for (int i = 0; i < 3; ++i) stream += "\x1bJ\x01";
    stream += "\x1bL\x01\x00\x80"sv;
    const Page p = render(stream).at(0);
    EXPECT_EQ(inkCount(p, LeftMargin, 5, LeftMargin + 3, 10), 15);
    EXPECT_EQ(inkCount(p, 0, 0, PageWidth, PageHeight), 15);
}

TEST(PrintView, ImageBytesArePinsEvenWhenTheyLookLikeCommands) {
    // CR and ESC inside the image data fire pins; the text after it follows the image.
    const Page p = render(
                       "\x1bL\x02\x00\x0d\x1b"
                       "A"sv)
                       .at(0);
    EXPECT_EQ(inkCount(p, LeftMargin, 0, LeftMargin + 3, 40), 3 * 5 * 3);      // 0x0d: 3 pins
    EXPECT_EQ(inkCount(p, LeftMargin + 3, 0, LeftMargin + 6, 40), 3 * 5 * 4);  // 0x1b: 4
    EXPECT_TRUE(glyphAt(p, LeftMargin + 6, 0, 'A'));
}

TEST(PrintView, ElevenInchPagesAndBandsAcrossTheBreak) {
    // 66 lines fill a page; line 67 is the first of page 2.
    std::string stream(66, '\n');
    stream += "Z";
    std::vector<Page> pages = render(stream);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].blank());
    EXPECT_TRUE(glyphAt(pages[1], LeftMargin, 0, 'Z'));

    // A band 10 pixels above the break: two dot rows on page 1, six on page 2.
    stream.assign(65, '\n');
    stream += "\x1bJ\x1e\x1bL\x01\x00\xff"sv;  // 65 lines and 30/216 inch: 3950 pixels down
    pages = render(stream);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(inkCount(pages[0], 0, 0, PageWidth, PageHeight), 3 * 10);
    EXPECT_EQ(inkCount(pages[0], LeftMargin, 3950, LeftMargin + 3, 3960), 3 * 10);
    EXPECT_EQ(inkCount(pages[1], LeftMargin, 0, LeftMargin + 3, 30), 3 * 30);
    EXPECT_EQ(inkCount(pages[1], 0, 0, PageWidth, PageHeight), 3 * 30);
}

TEST(PrintView, PageCountFollowsInkAndPaperMoved) {
    EXPECT_EQ(render("").size(), 1u);
    EXPECT_EQ(render("\f").size(), 1u);       // the paper stands at the top of page 2
    EXPECT_EQ(render("\f\n").size(), 2u);     // and has moved into it
    EXPECT_EQ(render("\f\f\fX").size(), 4u);  // blank pages are paper too
    const std::vector<Page> pages = render("\f\f\f\f\fX", 3);
    EXPECT_EQ(pages.size(), 3u);  // the rest beyond the limit is dropped
}

TEST(PrintView, AnyBytesRenderWithoutHarm) {
    std::mt19937 random(7);
    std::string noise(200000, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    const std::vector<Page> pages = render(noise, 20);
    EXPECT_GE(pages.size(), 1u);
    EXPECT_LE(pages.size(), 20u);
    // Streams that end inside a command.
    for (const std::string_view cut :
         {"\x1b", "\x1bL", "\x1bL\xff", "\x1bL\xff\xff\x01", "\x1bJ", "\x1b\x33", "\x1bQ"}) {
        EXPECT_EQ(render(cut).size(), 1u) << cut.size();
    }
    // Unknown control bytes and commands are skipped, and skipped ESC commands take their
    // parameter with them.
    const Page p = render(std::string("\x01\x7f\x1bQ\x41\x1b\x45") + "B").at(0);
    EXPECT_TRUE(glyphAt(p, LeftMargin, 0, 'B'));
}

TEST(PrintView, ScreenDumpKeepsItsGeometry) {
    // A 50 x 50 grey square on the screen, dumped as Graphic output dumps the plot area.
    Framebuffer fb;
    for (int y = 100; y < 150; ++y) {
        for (int x = 300; x < 350; ++x) fb.set(x, y, 7);
    }
    const std::vector<std::uint8_t> bands = screenDumpBytes(fb, PlotAreaDump);
    std::string stream = "\r\n\r\n\r\n";
    stream.append(bands.begin(), bands.end());
    const Page p = render(stream).at(0);
    // A screen pixel prints 1/60 inch wide and 1/72 inch high: 6 x 5 pixels. The margin
    // of 28 dots is 84 pixels.
    const int left = LeftMargin + 3 * 28 + 6 * (300 - PlotAreaDump.x1);
    const int top = 3 * LinePixels + 5 * (100 - PlotAreaDump.y1);
    EXPECT_EQ(inkCount(p, left, top, left + 300, top + 250), 300 * 250);
    EXPECT_EQ(inkCount(p, 0, 0, PageWidth, PageHeight), 300 * 250);
}

TEST(PrintView, ToolWritesOnePngPerPage) {
    testing::TempWorkDir dir(false);
    std::string stream = "\r\n" + std::string(70, '\n') + "X\r\n";
    dir.write("one.prn", "\r\nHELLO\r\n");
    dir.write("two.prn", stream);
    const std::string tool = KORVELAN_PRINTVIEW_PATH;
    ASSERT_EQ(std::system((tool + " one.prn one.png > /dev/null").c_str()), 0);
    ASSERT_EQ(std::system((tool + " two.prn two.png > /dev/null").c_str()), 0);
    EXPECT_FALSE(dir.exists("one-1.png"));
    EXPECT_FALSE(dir.exists("two.png"));

    std::string error;
    const std::optional<Page> one = readPagePng((dir.path() / "one.png").string(), &error);
    ASSERT_TRUE(one) << error;
    EXPECT_TRUE(glyphAt(*one, LeftMargin + 4 * ColumnPixels, LinePixels, 'O'));
    EXPECT_TRUE(*one == render("\r\nHELLO\r\n").at(0));
    const std::optional<Page> second = readPagePng((dir.path() / "two-2.png").string(), &error);
    ASSERT_TRUE(second) << error;
    EXPECT_TRUE(glyphAt(*second, LeftMargin, (71 - 66) * LinePixels, 'X'));
    EXPECT_TRUE(dir.exists("two-1.png"));
    EXPECT_FALSE(dir.exists("two-3.png"));

    // A missing spool and a bad command line fail with a message.
    EXPECT_NE(std::system((tool + " missing.prn m.png 2> /dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " one.prn 2> /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace korvelan::printview
