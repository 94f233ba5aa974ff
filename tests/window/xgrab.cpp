// Test tool for the window smoke test.
//   korvelan-xgrab grab WINDOW_ID OUT.png   reads the window's contents from the X server,
//       checks that every screen pixel shows as a uniform square of one palette colour at
//       the window's integer scale, and writes the 640 x 480 colour indices as a screenshot;
//   korvelan-xgrab compare A.png B.png [Y1 Y2]   compares two screenshots index by index (rows
//       Y1 to Y2 alone when given);
//   korvelan-xgrab pixel A.png X Y          prints the colour index of one pixel.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "png/png.h"
#include "raster/framebuffer.h"

using namespace korvelan;

namespace {

// Turns a raw X pixel value into a palette index, using the channel masks the image carries, so it
// doesn't assume a fixed byte order for red, green and blue. The match must be exact: a colour off
// by one in any channel gives -1, which grab() counts as bad.
int paletteIndex(unsigned long pixel, const XImage& image) {
    const auto channel = [&pixel](unsigned long mask) {
        int shift = 0;
        // Moves the mask down to bit 0 and counts the steps: mask 0xFF00 gives shift 8 and mask
        // 0xFF, so pixel 0x123456 yields 0x34. Testing `mask` first ends the loop for an empty
        // mask, which has no low bit to find; the channel then reads 0.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((pixel >> shift) & mask);
    };
    const Rgb c{static_cast<std::uint8_t>(channel(image.red_mask)),
                static_cast<std::uint8_t>(channel(image.green_mask)),
                static_cast<std::uint8_t>(channel(image.blue_mask))};
    for (int i = 0; i < ColourCount; ++i) {
        if (VgaPalette[static_cast<std::size_t>(i)] == c) return i;
    }
    return -1;
}

// Returns 0 for a clean picture, 1 when the window shows something other than a whole-scale
// palette picture, and 2 when the display, the window or the output file fails.
int grab(const char* windowId, const char* out) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xgrab: cannot open the X display\n");
        return 2;
    }
    // Base 0 accepts the id in decimal or with a 0x prefix.
    const Window window = std::strtoul(windowId, nullptr, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "xgrab: no window %s\n", windowId);
        return 2;
    }
    const int w = attributes.width, h = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "xgrab: cannot read the window\n");
        return 2;
    }
    // The largest whole scale that fits both ways: 2000x1000 gives min(3, 2) = 2, leaving the
    // picture at left 360, top 20. The borders around it are not checked.
    const int scale = std::min(w / ScreenWidth, h / ScreenHeight);
    if (scale < 1) {
        std::fprintf(stderr, "xgrab: window %dx%d smaller than the picture\n", w, h);
        return 1;
    }
    const int left = (w - ScreenWidth * scale) / 2, top = (h - ScreenHeight * scale) / 2;
    Framebuffer screen;
    long bad = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const unsigned long first = XGetPixel(image, left + x * scale, top + y * scale);
            const int index = paletteIndex(first, *image);
            // Compares the whole square with its top-left pixel, so `bad` counts window pixels
            // here; a square whose colour is not in the palette adds one more below.
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    if (XGetPixel(image, left + x * scale + dx, top + y * scale + dy) != first)
                        ++bad;
                }
            }
            if (index < 0) {
                ++bad;
                continue;
            }
            screen.set(x, y, static_cast<std::uint8_t>(index));
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    std::string error;
    // Written before `bad` is judged, so a failed check still leaves a picture to look at.
    if (!writePng(out, screen, &error)) {
        std::fprintf(stderr, "xgrab: %s: %s\n", out, error.c_str());
        return 2;
    }
    if (bad) {
        std::fprintf(stderr, "xgrab: %ld window pixels are not whole-scale palette pixels\n", bad);
        return 1;
    }
    std::printf("grabbed %dx%d at scale %d\n", w, h, scale);
    return 0;
}

// A screenshot read back; nothing, with a line on stderr, when it cannot be.
std::optional<Framebuffer> screenshot(const char* name) {
    std::string error;
    auto screen = readPng(name, &error);
    if (!screen) std::fprintf(stderr, "xgrab: %s: %s\n", name, error.c_str());
    return screen;
}

// Both files are read before either is tested, so two unreadable ones are both reported. Returns 0
// when equal, 1 on a difference, 2 when a file can't be read.
int compare(const char* a, const char* b, int rowFrom, int rowTo) {
    const auto first = screenshot(a);
    const auto second = screenshot(b);
    if (!first || !second) return 2;
    long differ = 0;
    int firstX = -1, firstY = -1;
    // Both end rows are included and clamped to the screen: rows -5 to 500 become 0 to 479.
    for (int y = std::max(rowFrom, 0); y <= std::min(rowTo, ScreenHeight - 1); ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (first->get(x, y) != second->get(x, y)) {
                // The old count is zero only at the first difference, which in this scan order is
                // the topmost, then leftmost.
                if (differ++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    if (differ) {
        std::fprintf(stderr, "xgrab: %ld pixels differ, the first at (%d, %d): %d against %d\n",
                     differ, firstX, firstY, first->get(firstX, firstY),
                     second->get(firstX, firstY));
        return 1;
    }
    std::printf("identical\n");
    return 0;
}

int pixel(const char* name, int x, int y) {
    const auto screen = screenshot(name);
    if (!screen) return 2;
    std::printf("%d\n", screen->get(x, y));
    return 0;
}

}  // namespace

// The argument count must match exactly; anything else falls through to the usage text and status
// 2, the same status as an unreadable file.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 4 && command == "grab") return grab(argv[2], argv[3]);
    if (argc == 4 && command == "compare") return compare(argv[2], argv[3], 0, ScreenHeight - 1);
    if (argc == 6 && command == "compare") {
        return compare(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    }
    if (argc == 5 && command == "pixel") return pixel(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr,
                 "usage: korvelan-xgrab grab WINDOW_ID OUT.png | compare A.png B.png [Y1 Y2] | "
                 "pixel A.png X Y\n");
    return 2;
}
