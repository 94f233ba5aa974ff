// The raster services and the drawing helpers, checked pixel by pixel.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "devices/keyscript.h"
#include "devices/printers.h"
#include "screen/drawing.h"
#include "screen/graphics.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;

// Draws into an in-memory framebuffer through one Graphics object, then compares individual
// pixels, whole areas or colour counts with values worked out by hand. GoogleTest builds a new
// fixture for each test, so no colour, viewport, line mask or pixel carries over between tests,
// though it does between the steps of one test. Drawing through g is relative to the current
// viewport, while fb() reads absolute screen coordinates. Rectangle and viewport corners are
// inclusive throughout, which is where the +1 in the expected counts comes from.
class GraphicsTest : public ::testing::Test {
  protected:
    // Display, keys and printer must stay declared ahead of g: members are initialised in
    // declaration order, and g's initialiser takes all three.
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g{display, keys, printer};
    const Framebuffer& fb() const { return g.framebuffer(); }
};

TEST_F(GraphicsTest, LineDrawsBothEndsAndMovesThePosition) {
    g.setColour(5);
    g.moveTo(10, 10);
    g.lineTo(20, 13);
    EXPECT_EQ(fb().get(10, 10), 5);
    EXPECT_EQ(fb().get(20, 13), 5);
    // The line spans 10 columns and only 3 rows, so it has one pixel per column: 20 - 10 + 1 = 11.
    // A gap or a doubled pixel at a row step would change the count.
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 5), 11);
    EXPECT_EQ(g.currentX(), 20);
    EXPECT_EQ(g.currentY(), 13);
    // Steep and reversed lines: one pixel per row, both ends included.
    g.moveTo(100, 200);
    g.lineTo(97, 100);
    EXPECT_EQ(fb().get(100, 200), 5);
    EXPECT_EQ(fb().get(97, 100), 5);
    // Rows 100 to 200 give 101 pixels. The counted area starts at row 95, which keeps the first
    // line, in the same colour, out of the sum.
    EXPECT_EQ(countColour(fb(), 90, 95, 110, 205, 5), 101);
}

TEST_F(GraphicsTest, DashedMaskStartsAtTheLinesFirstPixelAndSurvivesClipping) {
    g.setColour(11);
    g.setLineMask(DashedLine);
    g.moveTo(0, 50);
    g.lineTo(40, 50);
    for (int x = 0; x <= 40; ++x) {
        // The mask repeats every 16 pixels with the first 4 lit, so 0-3, 16-19 and 32-35 carry the
        // colour here.
        EXPECT_EQ(fb().get(x, 50), (x % 16) < 4 ? 11 : 0) << "x = " << x;
    }
    // The same line started off the screen: the visible pixels carry the phase they have on
    // the whole line.
    g.moveTo(-1003, 60);
    g.lineTo(40, 60);
    for (int x = 0; x <= 40; ++x) {
        // At x = 0 the line is already 1003 pixels along, and 1003 % 16 = 11, a gap; the first
        // visible dash covers x = 5 to 8. Restarting the mask at the clipped edge would light x =
        // 0 instead.
        EXPECT_EQ(fb().get(x, 60), ((x + 1003) % 16) < 4 ? 11 : 0) << "x = " << x;
    }
    // Inside a viewport the phase counts from the line's start as well.
    g.setViewport(100, 100, 120, 120);
    g.moveTo(-5, 10);
    g.lineTo(30, 10);
    g.setViewport(FullScreen);
    for (int x = 100; x <= 120; ++x) {
        // Start -5 in a viewport whose left edge is 100 is absolute column 95. Column 100
        // therefore has phase 5, and the only dash inside the viewport is at 111 to 114.
        EXPECT_EQ(fb().get(x, 110), ((x - 95) % 16) < 4 ? 11 : 0) << "x = " << x;
    }
    EXPECT_EQ(fb().get(99, 110), 0);
    EXPECT_EQ(fb().get(121, 110), 0);
}

TEST_F(GraphicsTest, CoordinatesFarOffTheScreenAreClipped) {
    g.setColour(9);
    // The distance between these ends is 4294967295, more than a 32-bit int holds, so the clipping
    // arithmetic has to be wider than the coordinates.
    g.moveTo(INT_MIN, 240);
    g.lineTo(INT_MAX, 240);
    EXPECT_TRUE(allColour(fb(), 0, 240, 639, 240, 9));
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 9), 640);

    g.setColour(3);
    // The corners are also given in reverse order. The fill leaves the whole screen in colour 3,
    // the background that the outline check below relies on.
    g.drawRect(Filled, INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    EXPECT_TRUE(allColour(fb(), 0, 0, 639, 479, 3));

    g.setColour(4);
    // Both vertical sides lie far off the screen, so just the top and bottom rows show and rows 11
    // to 19 keep the 3.
    g.drawRect(Outline, -2'000'000'000, 10, 2'000'000'000, 20);
    EXPECT_TRUE(allColour(fb(), 0, 10, 639, 10, 4));
    EXPECT_TRUE(allColour(fb(), 0, 20, 639, 20, 4));
    EXPECT_TRUE(allColour(fb(), 0, 11, 639, 19, 3));

    // A line whose ends are both off the screen but which crosses it.
    g.setColour(12);
    g.moveTo(-1'000'000, -1'000'000);
    g.lineTo(1'000'000, 1'000'000);
    // The line has slope 1 through the origin, so clipping must enter the screen exactly at (0,
    // 0); an entry point rounded by one would shift the whole diagonal.
    for (int i = 0; i < 480; ++i) EXPECT_EQ(fb().get(i, i), 12);

    g.setPixel(INT_MIN, INT_MAX);
    // Row 5 holds 3 except for the diagonal's pixel at (5, 5), so a 0 cannot come from clamping
    // the coordinate to the screen's edge.
    EXPECT_EQ(g.getPixel(INT_MIN, 5), 0);
    EXPECT_EQ(g.getPixel(700, 5), 0);
}

TEST_F(GraphicsTest, RectanglesTakeCornersInEitherOrder) {
    g.setColour(6);
    g.drawRect(Outline, 30, 40, 10, 20);
    // The box is 21 pixels each way: two full rows of 21, and two sides of 19 because the rows
    // already include the corners, 80 in all.
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 6), 2 * 21 + 2 * 19);
    EXPECT_TRUE(allColour(fb(), 10, 20, 30, 20, 6));
    EXPECT_TRUE(allColour(fb(), 10, 40, 30, 40, 6));
    EXPECT_TRUE(allColour(fb(), 11, 21, 29, 39, 0));
    g.setColour(2);
    g.drawRect(Filled, 0, 479, 639, 470);
    EXPECT_TRUE(allColour(fb(), 0, 470, 639, 479, 2));
    EXPECT_TRUE(allColour(fb(), 0, 469, 639, 469, 0));
}

TEST_F(GraphicsTest, ViewportMovesTheOriginAndClipsEveryOperation) {
    g.setViewport(172, 29, 635, 411);
    g.setColour(14);
    g.drawRect(Filled, -50, -50, 10000, 10000);
    g.setViewport(FullScreen);
    EXPECT_TRUE(allColour(fb(), 172, 29, 635, 411, 14));
    // The width is 635 - 172 + 1 = 464 and the height 411 - 29 + 1 = 383; the count over the full
    // screen also catches pixels outside the viewport.
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 14), 464 * 383);

    g.setViewport(100, 100, 199, 199);
    g.setColour(1);
    g.setPixel(0, 0);
    g.setPixel(-1, 0);
    g.setPixel(100, 0);
    EXPECT_EQ(g.getPixel(0, 0), 1);  // reads relative to the origin too
    g.setViewport(FullScreen);
    EXPECT_EQ(fb().get(100, 100), 1);
    EXPECT_EQ(countColour(fb(), 0, 0, 171, 479, 1), 1);
}

TEST_F(GraphicsTest, ImagesRoundTripAndXorTwiceRestores) {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
            g.framebuffer().set(x, y, static_cast<std::uint8_t>((x * 7 + y) % 16));
    }
    // This is a copy, not a reference, so it keeps the pattern while the puts below change the
    // screen.
    const Framebuffer before = fb();
    std::vector<std::uint8_t> image(imageBytes(37, 11));
    ASSERT_EQ(g.saveImage(50, 60, 86, 70, image), image.size());
    EXPECT_EQ(imageSize(image)->width, 37);
    EXPECT_EQ(imageSize(image)->height, 11);

    g.putImage(300, 300, image, Replace);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(fb().get(300 + x, 300 + y), before.get(50 + x, 60 + y));
    }
    g.framebuffer() = before;
    g.putImage(10, 10, image, Xor);
    // Without this check, an Xor put that did nothing would also pass the restore test that
    // follows.
    EXPECT_NE(fb(), before);
    g.putImage(10, 10, image, Xor);
    EXPECT_EQ(fb(), before);
    // Clipped at the screen's edges, and by a viewport.
    g.putImage(620, 475, image, Xor);
    g.putImage(620, 475, image, Xor);
    g.putImage(-20, -5, image, Xor);
    g.putImage(-20, -5, image, Xor);
    EXPECT_EQ(fb(), before);

    // Too small a buffer saves nothing; a buffer cut short puts nothing.
    std::vector<std::uint8_t> small(image.size() - 1, 0xAA);
    // The buffer is one byte short and prefilled with 0xAA, so a save that began writing before
    // checking the size would show in the first byte.
    EXPECT_EQ(g.saveImage(50, 60, 86, 70, small), 0u);
    EXPECT_EQ(small[0], 0xAA);
    g.putImage(0, 0, std::span(image).first(image.size() - 1), Replace);
    EXPECT_EQ(fb(), before);
    const std::array<std::uint8_t, 16> empty{};
    g.putImage(0, 0, empty, Xor);
    EXPECT_EQ(fb(), before);
}

TEST_F(GraphicsTest, PutImageGivesEachPixelOfTheImageWhereverItIsClipped) {
    // An image whose width is no multiple of 8, put so that the clipping starts and ends
    // inside its plane bytes: at the screen's edges and at a viewport's.
    std::vector<std::uint8_t> image(imageBytes(45, 9));
    // The image is built by hand rather than saved from the screen, so a mistake in saveImage
    // cannot hide one in putImage.
    writeImageHeader(image, {45, 9});
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 45; ++x) setImagePixel(image, {45, 9}, x, y, (x * 5 + y * 3) % 16);
    }
    struct Placement {
        Viewport viewport;
        int x, y;
    };
    // At x = -13 the first visible image column is 13, inside the second plane byte; at 611 only
    // 29 columns remain; at -44 just the last column, 44, shows. In the small viewport, -7 leaves
    // columns 7 to 27.
    const Placement placements[] = {
        {FullScreen, 3, 2},     {FullScreen, -13, -4},        {FullScreen, 611, 474},
        {FullScreen, -44, 100}, {{100, 50, 120, 55}, -7, -3}, {{100, 50, 120, 55}, 2, 1},
    };
    for (const Placement& p : placements) {
        for (const PutAction action : {Replace, Xor}) {
            g.framebuffer().clear(6);
            g.setViewport(p.viewport);
            g.putImage(p.x, p.y, image, action);
            g.setViewport(FullScreen);
            const Viewport& v = p.viewport;
            for (int y = 0; y < ScreenHeight; ++y) {
                for (int x = 0; x < ScreenWidth; ++x) {
                    // Maps a screen pixel back to the image: with viewport edge 100 and put
                    // position -7, screen column 100 is image column 100 - 100 + 7 = 7.
                    const int ix = x - v.x1 - p.x, iy = y - v.y1 - p.y;
                    const bool inside = x >= v.x1 && x <= v.x2 && y >= v.y1 && y <= v.y2 &&
                                        ix >= 0 && ix < 45 && iy >= 0 && iy < 9;
                    const int pixel = inside ? imagePixel(image, {45, 9}, ix, iy) : 0;
                    // Outside the image or the viewport the background 6 must remain. Xor mixes
                    // with it, so pixel 5 gives 3, whereas Replace stores the pixel even when it
                    // is 0.
                    const int want = !inside ? 6 : action == Xor ? (6 ^ pixel) : pixel;
                    ASSERT_EQ(fb().at(x, y), want)
                        << "at (" << x << ", " << y << ") put at (" << p.x << ", " << p.y << ")";
                }
            }
        }
    }
}

TEST_F(GraphicsTest, SavedPixelsOffTheScreenReadAsZero) {
    g.setColour(15);
    g.drawRect(Filled, 0, 0, 639, 479);
    std::vector<std::uint8_t> image(imageBytes(4, 1));
    // Columns 638 and 639 exist, 640 and 641 do not, so image columns 0 and 1 hold 15 and the rest
    // hold 0.
    g.saveImage(638, 0, 641, 0, image);
    EXPECT_EQ(imagePixel(image, {4, 1}, 0, 0), 15);
    EXPECT_EQ(imagePixel(image, {4, 1}, 1, 0), 15);
    EXPECT_EQ(imagePixel(image, {4, 1}, 2, 0), 0);
}

// --- the drawing helpers

TEST_F(GraphicsTest, PanelFrameRingsAndCorners) {
    drawPanel(g, 0, 0, 639, 25, 7);
    EXPECT_TRUE(allColour(fb(), 0, 0, 638, 0, 15));
    EXPECT_TRUE(allColour(fb(), 0, 0, 0, 24, 15));
    // The dark bottom and right edges own the corners they share with the light ones, which is why
    // the light runs above stop at 638 and 24.
    EXPECT_TRUE(allColour(fb(), 0, 25, 639, 25, 2));
    EXPECT_TRUE(allColour(fb(), 639, 0, 639, 25, 2));
    EXPECT_TRUE(allColour(fb(), 1, 1, 638, 2, 7));
    // The inner ring, 3 pixels in, swaps the shades: dark on top and light at the bottom, with its
    // top right corner light.
    EXPECT_TRUE(allColour(fb(), 3, 3, 635, 3, 2));
    EXPECT_EQ(fb().get(636, 3), 15);
    EXPECT_TRUE(allColour(fb(), 3, 22, 636, 22, 15));
    EXPECT_TRUE(allColour(fb(), 4, 4, 635, 21, 7));
    EXPECT_EQ(g.colour(), 7);
}

TEST_F(GraphicsTest, RidgeColumnsAndExtent) {
    drawRidge(g, 55, 0, 25);
    for (int y = 3; y <= 22; ++y) {
        EXPECT_EQ(fb().get(55, y), 15);
        EXPECT_EQ(fb().get(56, y), 7);
        EXPECT_EQ(fb().get(57, y), 7);
        EXPECT_EQ(fb().get(58, y), 0);
    }
    // A second pass over colour 9 shows that column 58 is really painted black, and that the ridge
    // stays 3 rows clear of each end.
    g.framebuffer().clear(9);
    drawRidge(g, 55, 0, 25);
    EXPECT_TRUE(allColour(fb(), 55, 0, 58, 2, 9));
    EXPECT_TRUE(allColour(fb(), 55, 23, 58, 25, 9));
    EXPECT_EQ(fb().get(58, 10), 0);
}

TEST_F(GraphicsTest, BevelCorners) {
    // The arguments run left, right, top, bottom, unlike the x, y, x, y order of drawRect.
    drawBevel(g, 4, 164, 140, 178);
    EXPECT_EQ(fb().get(4, 178), 8);
    EXPECT_EQ(fb().get(164, 140), 8);
    EXPECT_EQ(fb().get(4, 140), 15);
    EXPECT_TRUE(allColour(fb(), 4, 140, 163, 140, 15));
    EXPECT_TRUE(allColour(fb(), 4, 141, 162, 141, 15));
    EXPECT_TRUE(allColour(fb(), 4, 140, 5, 176, 15));
    EXPECT_TRUE(allColour(fb(), 5, 177, 164, 177, 8));
    EXPECT_TRUE(allColour(fb(), 4, 178, 164, 178, 8));
    EXPECT_TRUE(allColour(fb(), 163, 142, 164, 178, 8));
    // Real-valued corners are truncated toward zero.
    g.framebuffer().clear(0);
    // Rounding instead would move the left edge to 5 and the bottom to 179, leaving both checked
    // corners unpainted.
    drawBevel(g, 4.9, 164.7, 140.2, 178.99);
    EXPECT_EQ(fb().get(4, 178), 8);
    EXPECT_EQ(fb().get(4, 140), 15);
}

TEST_F(GraphicsTest, FrameBoxFillsBorderAndInterior) {
    g.framebuffer().clear(13);
    drawFrameBox(g, 172, 29, 635, 450, 0, 0);
    EXPECT_TRUE(allColour(fb(), 172, 29, 635, 450, 0));
    EXPECT_EQ(fb().get(171, 29), 13);
    EXPECT_EQ(fb().get(636, 450), 13);
    EXPECT_EQ(fb().get(172, 451), 13);
    // The border is 6 pixels thick, so the interior runs from 4 + 6 = 10 to 164 - 6 = 158 across
    // and from 36 to 125 down.
    drawFrameBox(g, 4, 30, 164, 131, 9, 7);
    EXPECT_TRUE(allColour(fb(), 4, 30, 164, 35, 9));
    EXPECT_TRUE(allColour(fb(), 10, 36, 158, 125, 7));
    EXPECT_TRUE(allColour(fb(), 159, 36, 164, 131, 9));
}

// A box of one colour is its seven rings and its fill, whatever its size (down to boxes
// thinner than the rings) and wherever it is clipped.
TEST_F(GraphicsTest, FrameBoxOfOneColourCoversItsRingsAndFill) {
    Display display2;
    QueuedKeys keys2;
    NullPrinter printer2;
    // A second, separate screen holds the reference picture, drawn ring by ring, so that whole
    // framebuffers can be compared.
    Graphics rings{display2, keys2, printer2};
    for (const Viewport v : {FullScreen, Viewport{20, 20, 60, 45}}) {
        for (int w = 1; w <= 20; ++w) {
            for (int h = 1; h <= 20; ++h) {
                for (const int x : {-5, 30}) {
                    const int y = x / 2 + 17;
                    g.framebuffer().clear(13);
                    rings.framebuffer().clear(13);
                    g.setViewport(v);
                    rings.setViewport(v);
                    drawFrameBox(g, x, y, x + w - 1, y + h - 1, 6, 6);
                    rings.setColour(6);
                    for (int inset = 0; inset <= 6; ++inset) {
                        // Below 13 pixels the inner rings' corners cross, and drawRect accepts
                        // them in either order. For w = 1 the ring at inset 6 runs from x + 6 back
                        // to x - 6, so 13 columns are painted and drawFrameBox must match that as
                        // well.
                        rings.drawRect(Outline, x + inset, y + inset, x + w - 1 - inset,
                                       y + h - 1 - inset);
                    }
                    rings.drawRect(Filled, x + 6, y + 6, x + w - 7, y + h - 7);
                    ASSERT_EQ(fb(), rings.framebuffer()) << w << " x " << h << " at " << x;
                    EXPECT_EQ(g.colour(), 6);
                }
            }
        }
    }
}

TEST_F(GraphicsTest, MenuAreaAndHorizontalLine) {
    clearMenuArea(g);
    EXPECT_TRUE(allColour(fb(), 4, 30, 164, 131, 3));
    // Columns 4 to 164 make 161 and rows 30 to 131 make 102; counting over the whole screen shows
    // that nothing outside was painted.
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 3), 161 * 102);
    drawHLine(g, 40, 60, 124, 4);
    EXPECT_TRUE(allColour(fb(), 40, 60, 124, 60, 4));
    EXPECT_EQ(fb().get(39, 60), 3);
    EXPECT_EQ(fb().get(125, 60), 3);
}

}  // namespace
}  // namespace korvelan
