#include "app/title.h"

#include <array>
#include <cstdint>
#include <random>

#include "devices/keys.h"
#include "raster/pixel.h"
#include "screen/drawing.h"
#include "screen/text.h"

namespace korvelan {

namespace {

// Uniform reals in [0, 1) from a generator that is never seeded, so that the field of
// coloured pixels is the same on every run.
class TitleRandom {
  public:
    float next() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

  private:
    std::mt19937 engine_;
};

// Rows of the exit box, (220, 230) to (590, 260).
constexpr int BoxLeft = 220, BoxTop = 230, BoxRight = 590, BoxBottom = 260;
constexpr std::size_t BoxImageBytes = imageBytes(BoxRight - BoxLeft + 1, BoxBottom - BoxTop + 1);

// The wipe takes about half a second where someone watches it.
constexpr int WipeStepPause = 20;

}  // namespace

bool showTitleScreen(Graphics& g) {
    TitleRandom random;
    for (int i = 0; i < 1000; ++i) {
        int colour = toPixel(static_cast<double>(256.0f * random.next())) % 16;
        if (colour == 0) colour = 4;
        g.setColour(colour);
        const float r2 = random.next();
        const float r3 = random.next();
        g.setPixel(toPixel(static_cast<double>(640.0f * r2)),
                   toPixel(static_cast<double>(480.0f * r3)));
    }
    g.setColour(14);
    g.loadFontFile("kvrom.fnt");
    g.selectFont("t'roman'h80w50b");
    g.moveTo(100, 30);
    g.drawFontText("KORVELAN");
    g.selectFont("t'roman'h16w14b");
    g.moveTo(90, 125);
    g.drawFontText("(Visual interpretation of SP anomaly)");
    drawGlyphText(g, 210, 400, "!!Press a key to continue..");
    g.loadFontFile("kvtimes.fnt");
    g.selectFont("t'tms rmn'h13w15b");
    g.moveTo(270, 280);
    g.drawFontText("Version 1.0, 2026");
    g.moveTo(230, 300);
    g.drawFontText("Self-potential profiles fitted by hand");
    g.unloadFonts();
    return g.readKey() == key::Esc;
}

bool confirmExit(Graphics& g, std::string_view prompt, int x) {
    std::array<std::uint8_t, BoxImageBytes> under{};
    g.saveImage(BoxLeft, BoxTop, BoxRight, BoxBottom, under);
    drawPanel(g, BoxLeft, BoxTop, BoxRight, BoxBottom, 7);
    drawGlyphText(g, x, 239, prompt);
    for (;;) {
        const int key = g.readKey();
        if (key == 'y' || key == 'Y') {
            g.putImage(BoxLeft, BoxTop, under, Replace);
            clearMenuArea(g);
            return true;
        }
        if (key == 'n' || key == 'N') {
            g.putImage(BoxLeft, BoxTop, under, Replace);
            return false;
        }
    }
}

// Black bands grow in from the four edges. Each step fills the bands up to 0..i from every
// edge; what the step before filled is black already and nothing draws in between, so only
// the strip from the previous edge on is filled again.
void wipeScreen(Graphics& g) {
    g.setColour(0);
    for (int i = 1, from = 0; i <= 250; from = i, i += 10) {
        g.drawRect(Filled, from, 0, i, 479);
        g.drawRect(Filled, 639 - i, 0, 639 - from, 479);
        g.drawRect(Filled, 0, from, 639, i);
        g.drawRect(Filled, 0, 479 - from, 639, 479 - i);
        g.pause(WipeStepPause);
    }
}

}  // namespace korvelan
