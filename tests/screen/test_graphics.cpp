#include <gtest/gtest.h>

#include "screen/graphics.h"
#include "screen/keyscript.h"
#include "screen/printers.h"

namespace korvelan {
namespace {

TEST(Graphics, LineDrawsBothEnds) {
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g(display, keys, printer);
    g.setColour(5);
    g.moveTo(10, 10);
    g.lineTo(20, 10);
    EXPECT_EQ(g.getPixel(10, 10), 5);
    EXPECT_EQ(g.getPixel(20, 10), 5);
    EXPECT_EQ(g.getPixel(21, 10), 0);
}

}  // namespace
}  // namespace korvelan
