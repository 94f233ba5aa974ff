// Screenshots as PNG files: every colour index of the raster reads back exactly, and a file
// that cannot be written or read is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "png/png.h"
#include "raster/framebuffer.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

TEST(Screenshot, EveryColourIndexReadsBackExactly) {
    testing::TempWorkDir dir{false};
    Framebuffer screen;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            screen.set(x, y, static_cast<std::uint8_t>((x / 3 + y * 5 + x * y) % 16));
        }
    }
    std::string error;
    ASSERT_TRUE(writePng("all.png", screen, &error)) << error;
    const auto back = readPng("all.png", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, screen);
    EXPECT_FALSE(writePng("no/such/dir/x.png", screen, &error));
    EXPECT_FALSE(readPng("missing.png", &error));
    dir.write("junk.png", "not a png");
    EXPECT_FALSE(readPng("junk.png", &error));
}

}  // namespace
}  // namespace korvelan
