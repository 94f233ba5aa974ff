// Line drawing by incremental stepping against the line routine's defining formula: for
// many random lines, viewports and masks the raster must hold exactly the pixels that the
// formula, evaluated step by step with its own division and a clip test on every pixel,
// puts there.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "devices/keyscript.h"
#include "screen/graphics.h"

namespace korvelan {
namespace {

// Graphics moves every coordinate farther than this from the viewport's origin onto it.
constexpr std::int64_t CoordinateLimit = std::int64_t{1} << 29;

std::int64_t bounded(std::int64_t v) {
    return std::clamp(v, -CoordinateLimit, CoordinateLimit);
}

// The line from (x0, y0) to (x1, y1) in viewport coordinates as the formula defines it:
// pixel k = 0 .. n along the major axis at major = start + k, minor = start +
// (2 k dMinor + n) / 2n, drawn when bit k mod 16 of the mask is set and the pixel lies in
// the viewport and on the screen.
void referenceLine(Framebuffer& fb, const Viewport& v, int x0, int y0, int x1, int y1,
                   std::uint16_t mask, std::uint8_t colour) {
    const std::int64_t cx1 = std::max<std::int64_t>(v.x1, 0), cy1 = std::max<std::int64_t>(v.y1, 0);
    const std::int64_t cx2 = std::min<std::int64_t>(v.x2, ScreenWidth - 1);
    const std::int64_t cy2 = std::min<std::int64_t>(v.y2, ScreenHeight - 1);
    const std::int64_t ax = bounded(x0) + v.x1, ay = bounded(y0) + v.y1;
    const std::int64_t bx = bounded(x1) + v.x1, by = bounded(y1) + v.y1;
    const std::int64_t dx = bx - ax, dy = by - ay;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool majorX = adx >= ady;
    const std::int64_t n = majorX ? adx : ady;
    const std::int64_t dMinor = majorX ? ady : adx;
    // Only the steps that can reach the screen are walked; the others cannot set a pixel.
    const std::int64_t majorStart = majorX ? ax : ay;
    const std::int64_t majorStep = majorX ? sx : sy;
    const std::int64_t lowBound = majorX ? cx1 : cy1, highBound = majorX ? cx2 : cy2;
    std::int64_t kFirst = majorStep > 0 ? lowBound - majorStart : majorStart - highBound;
    std::int64_t kLast = majorStep > 0 ? highBound - majorStart : majorStart - lowBound;
    kFirst = std::max<std::int64_t>(kFirst, 0);
    kLast = std::min(kLast, n);
    for (std::int64_t k = kFirst; k <= kLast; ++k) {
        if (!((mask >> (k % 16)) & 1)) continue;
        const std::int64_t offset = n == 0 ? 0 : (2 * k * dMinor + n) / (2 * n);
        const std::int64_t major = majorStart + majorStep * k;
        const std::int64_t minor = (majorX ? ay : ax) + (majorX ? sy : sx) * offset;
        const std::int64_t x = majorX ? major : minor, y = majorX ? minor : major;
        if (x < cx1 || x > cx2 || y < cy1 || y > cy2) continue;
        fb.set(static_cast<int>(x), static_cast<int>(y), colour);
    }
}

struct LineFamily {
    const char* name;
    std::int64_t lowEnd, highEnd;  // the range of the lines' ends
    bool randomViewport;           // else the full screen
    bool shallow;                  // lines within a pixel or two of horizontal or vertical
    bool startOnTheScreen;         // every other line starts on the screen
};

class LineStepping : public ::testing::TestWithParam<LineFamily> {};

TEST_P(LineStepping, GivesThePixelsOfTheFormula) {
    const LineFamily& family = GetParam();
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g{display, keys, printer};
    Framebuffer expected;
    std::mt19937_64 random(20240611);
    const auto between = [&random](std::int64_t low, std::int64_t high) {
        return static_cast<int>(std::uniform_int_distribution<std::int64_t>(low, high)(random));
    };
    constexpr std::uint16_t masks[] = {SolidLine, DashedLine, 0x8001, 0x5555};
    for (int i = 0; i < 3000; ++i) {
        Viewport v = FullScreen;
        if (family.randomViewport) {
            // Corners from well off the screen to well inside it, so that the clip
            // rectangle may be the viewport, the screen, a thin strip or nothing at all.
            v = {between(-700, 700), between(-500, 500), between(-100, 1300), between(-100, 1000)};
            if (i % 50 == 0) v = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
            if (v.x1 > v.x2) std::swap(v.x1, v.x2);
            if (v.y1 > v.y2) std::swap(v.y1, v.y2);
        }
        const bool near = family.startOnTheScreen && i % 2 == 0;
        const int x0 = near ? between(-5, 645) : between(family.lowEnd, family.highEnd);
        const int y0 = near ? between(-5, 485) : between(family.lowEnd, family.highEnd);
        int x1 = between(family.lowEnd, family.highEnd);
        int y1 = between(family.lowEnd, family.highEnd);
        if (family.shallow) {
            // Exactly or nearly along an axis, or on a diagonal.
            switch (i % 3) {
                case 0:
                    y1 = y0 + between(-2, 2);
                    break;
                case 1:
                    x1 = x0 + between(-2, 2);
                    break;
                default:
                    y1 = static_cast<int>(std::clamp<std::int64_t>(
                        std::int64_t{y0} + (x1 - std::int64_t{x0}) * (i % 2 ? 1 : -1), INT_MIN,
                        INT_MAX));
            }
        }
        const std::uint16_t mask = i % 5 == 4 ? static_cast<std::uint16_t>(random()) : masks[i % 4];
        const auto colour = static_cast<std::uint8_t>(1 + i % 15);

        g.openGraphics();
        g.setViewport(v);
        g.setColour(colour);
        g.setLineMask(mask);
        g.moveTo(x0, y0);
        g.lineTo(x1, y1);
        expected.clear(0);
        referenceLine(expected, g.viewport(), x0, y0, x1, y1, mask, colour);
        if (g.framebuffer() != expected) {
            std::ostringstream line;
            line << "line " << i << ": viewport (" << v.x1 << ", " << v.y1 << ")-(" << v.x2 << ", "
                 << v.y2 << "), (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << "), mask "
                 << std::hex << mask;
            FAIL() << line.str();
        }
    }
}

// Every line whose ends lie within four pixels of a small viewport in the middle of the
// screen, so that each short slope, each rounding of a half and each way of crossing an
// edge meets the clipping. A pixel set wrongly lands next to the viewport, inside the
// region compared.
TEST(LineStepping, EveryShortLineAroundASmallViewportGivesThePixelsOfTheFormula) {
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g{display, keys, printer};
    Framebuffer expected;
    const Viewport v{300, 200, 308, 208};
    constexpr std::uint16_t mask = 0xB3C5;  // no two phases alike
    // The region around the viewport that the checks compare and clear.
    constexpr int Left = 280, Top = 180, Width = 51, Height = 51;
    const auto clearRegion = [](Framebuffer& fb) {
        for (int y = Top; y < Top + Height; ++y) std::fill_n(fb.row(y) + Left, Width, 0);
    };
    const auto regionDiffers = [](const Framebuffer& a, const Framebuffer& b) {
        for (int y = Top; y < Top + Height; ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * ScreenWidth + Left;
            if (!std::equal(a.data() + start, a.data() + start + Width, b.data() + start)) {
                return true;
            }
        }
        return false;
    };
    g.openGraphics();
    g.setViewport(v);
    g.setColour(9);
    g.setLineMask(mask);
    for (int x0 = -4; x0 <= 12; ++x0) {
        for (int y0 = -4; y0 <= 12; ++y0) {
            for (int x1 = -4; x1 <= 12; ++x1) {
                for (int y1 = -4; y1 <= 12; ++y1) {
                    g.moveTo(x0, y0);
                    g.lineTo(x1, y1);
                    referenceLine(expected, v, x0, y0, x1, y1, mask, 9);
                    ASSERT_FALSE(regionDiffers(g.framebuffer(), expected))
                        << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
                    clearRegion(g.framebuffer());
                    clearRegion(expected);
                }
            }
        }
    }
    EXPECT_EQ(g.framebuffer(), Framebuffer{});
}

// A polyline is moveTo and a lineTo for each further point, also where points repeat (the
// lines of no length it may leave out) or lie a column apart (the steep lines it draws by
// columns), for solid and dashed masks, clipped or not.
TEST(LineStepping, PolylineDrawsWhatItsLinesDraw) {
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics lines{display, keys, printer}, polyline{display, keys, printer};
    std::mt19937_64 random(7);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int i = 0; i < 400; ++i) {
        std::vector<PixelPoint> points(static_cast<std::size_t>(between(1, 60)));
        PixelPoint at{between(-50, 500), between(-50, 400)};
        for (PixelPoint& p : points) {
            // Steps of a pixel or less, often none, steep steps at most a column wide, now
            // and then a jump.
            const int kind = between(0, 9);
            if (kind == 0) {
                at = {between(-100, 700), between(-100, 600)};
            } else if (kind <= 3) {
                at.x += between(-1, 1);
                at.y += between(-40, 40);
            } else {
                at.x += between(-1, 1) * between(0, 1);
                at.y += between(-1, 1) * between(0, 1);
            }
            p = at;
        }
        const Viewport v = i % 2 ? FullScreen : Viewport{100, 50, 400, 300};
        const std::uint16_t mask = i % 3 ? SolidLine : DashedLine;
        for (Graphics* g : {&lines, &polyline}) {
            g->openGraphics();
            g->setViewport(v);
            g->setColour(1 + i % 15);
            g->setLineMask(mask);
            // Something under the curve, which its lines of no length would draw over.
            g->setColour(3);
            g->drawRect(Filled, 0, 0, 300, 300);
            g->setColour(1 + i % 15);
        }
        lines.moveTo(points[0].x, points[0].y);
        for (std::size_t k = 1; k < points.size(); ++k) lines.lineTo(points[k].x, points[k].y);
        polyline.polyline(points);
        ASSERT_EQ(polyline.framebuffer(), lines.framebuffer()) << "polyline " << i;
        EXPECT_EQ(polyline.currentX(), lines.currentX());
        EXPECT_EQ(polyline.currentY(), lines.currentY());
    }
}

INSTANTIATE_TEST_SUITE_P(
    RandomLines, LineStepping,
    ::testing::Values(LineFamily{"ShortOnTheScreen", -20, 660, false, false, false},
                      LineFamily{"ShortInViewports", -20, 660, true, false, false},
                      LineFamily{"LongCrossingTheScreen", -6000, 6000, true, false, true},
                      LineFamily{"NearlyAlongAnAxisOrDiagonal", -2000, 2000, true, true, true},
                      LineFamily{"HugeCoordinates", INT_MIN, INT_MAX, true, false, true},
                      LineFamily{"HugeNearlyAlongAnAxis", INT_MIN, INT_MAX, true, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan
