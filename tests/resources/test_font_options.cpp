// The font option strings with which the program chooses a typeface and size.

#include <gtest/gtest.h>

#include "resources/fontfile.h"

namespace korvelan {
namespace {

TEST(FontOptions, ParsesTheProgramsOptionStrings) {
    const auto r = parseFontOptions("t'tms rmn'h13w10b ");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->typeface, "tms rmn");
    EXPECT_EQ(r->height, 13);
    EXPECT_EQ(r->width, 10);
    EXPECT_TRUE(r->nearest);
    EXPECT_TRUE(parseFontOptions("t'symbol'h15w40b"));
    for (const char* bad : {"", "h13w10b", "t'tms rmn", "t'x'w10b", "t'x'h13q", "t'x'h"}) {
        EXPECT_FALSE(parseFontOptions(bad)) << bad;
    }
}

}  // namespace
}  // namespace korvelan
