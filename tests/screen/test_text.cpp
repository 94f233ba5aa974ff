// Glyph text, the text entry field and font text, on synthetic glyphs and fonts so that
// the checks depend on the program's rules, not on the shapes of the shipped letters.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "devices/keys.h"
#include "devices/keyscript.h"
#include "devices/printers.h"
#include "resources/fontfile.h"
#include "resources/resources.h"
#include "screen/graphics.h"
#include "screen/text.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;

// Each glyph marks its cell's top-left pixel and one pixel of column 7 at the row
// code % 16, both in colour 7; the blank has an all-zero image.
GlyphFont markerGlyphs() {
    GlyphFont font{};
    const std::string codes = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        GlyphEntry& e = font[i];
        e.glyphCode = static_cast<unsigned char>(codes[i]);
        writeImageHeader(e.glyphImage, {8, 16});
        if (codes[i] == ' ') continue;
        setImagePixel(e.glyphImage, {8, 16}, 0, 0, 7);
        setImagePixel(e.glyphImage, {8, 16}, 7, e.glyphCode % 16, 7);
    }
    // The remaining entries repeat code 0, which no text uses.
    return font;
}

// Keys from a function of the request number, which may also change the screen before
// answering (to see whether the next key redraws).
class ProgrammedKeys final : public KeySource {
  public:
    std::function<int(int)> next;
    int nextKey(const Framebuffer&) override {
        if (!next) throw KeysExhausted{};
        return next(requests_++);
    }

  private:
    int requests_ = 0;
};

class TextTest : public ::testing::Test {
  protected:
    TextTest() { g.setGlyphFont(glyphs); }
    GlyphFont glyphs = markerGlyphs();
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g{display, keys, printer};
    const Framebuffer& fb() const { return g.framebuffer(); }
    // Columns at which glyph cells start on row y, found by their top-left markers.
    std::vector<int> cellsOnRow(int y) const {
        std::vector<int> cells;
        for (int x = 0; x < 640; ++x) {
            if (fb().get(x, y) == 7) cells.push_back(x);
        }
        return cells;
    }
};

TEST_F(TextTest, GlyphTextSkipsUnknownCharactersAndTrailingBlanks) {
    drawGlyphText(g, 100, 200, " A~B  C   ");
    // ' ' takes 8 pixels, '~' has no glyph and takes none, trailing blanks are not drawn.
    EXPECT_EQ(cellsOnRow(200), (std::vector<int>{108, 116, 140}));
    EXPECT_EQ(g.currentX(), 100);
    EXPECT_EQ(g.currentY(), 200);
    // The same text again at the same place disappears (Xor).
    drawGlyphText(g, 100, 200, " A~B  C   ");
    EXPECT_TRUE(allColour(fb(), 0, 0, 639, 479, 0));
}

TEST_F(TextTest, GlyphTextIsCutAtEightyCharacters) {
    drawGlyphText(g, 0, 0, std::string(85, 'A'));
    EXPECT_EQ(cellsOnRow(0).size(), 80u);
}

TEST_F(TextTest, GlyphTextXorsWithWhatIsUnder) {
    g.setColour(9);
    g.drawRect(Filled, 0, 0, 100, 20);
    drawGlyphText(g, 10, 2, "A");
    EXPECT_EQ(fb().get(10, 2), 9 ^ 7);
    EXPECT_EQ(fb().get(11, 2), 9);
}

TEST_F(TextTest, TextWithoutGlyphFontDrawsNothing) {
    g.setGlyphFont({});
    drawGlyphText(g, 10, 10, "ABC");
    EXPECT_TRUE(allColour(fb(), 0, 0, 639, 479, 0));
}

struct FieldCase {
    const char* name;
    const char* keys;
    FieldOutcome outcome;
    const char* stored;  // the destination afterwards (20 characters, blank-padded)
};

class FieldCases : public TextTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldCases, OutcomeAndStoredText) {
    const FieldCase& c = GetParam();
    for (const int code : testing::scriptKeys(c.keys)) keys.push(code);
    FixedText<20> text("OLD");
    EXPECT_EQ(editTextField(g, 33, 70, text.span(), 15), c.outcome);
    EXPECT_EQ(text.view(), FixedText<20>(c.stored).view());
    EXPECT_EQ(keys.remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EntryField, FieldCases,
    ::testing::Values(FieldCase{"Typed", R"("data.dat" Enter)", FieldAccepted, "data.dat"},
                      FieldCase{"EmptyAcceptsBlank", "Enter", FieldAccepted, ""},
                      FieldCase{"EscKeepsOld", R"("abc" Esc)", FieldCancelled, "OLD"},
                      FieldCase{"SixteenthKeyDropped", R"("abcdefghijklmnopq" Enter)",
                                FieldAccepted, "abcdefghijklmno"},
                      FieldCase{"BackspaceTakesFromTheEnd",
                                R"("abc" Backspace Backspace "x" Enter)", FieldAccepted, "ax"},
                      FieldCase{"BackspaceOnEmpty", R"(Backspace "a" Enter)", FieldAccepted, "a"},
                      FieldCase{"TrailingBlankStored", R"("ab" Space Enter)", FieldAccepted, "ab "},
                      FieldCase{"ExtendedAndControlKeysAddNothing",
                                R"("a" key:127 key:200 Left Del Tab key:1 "b" Enter)",
                                FieldAccepted, "ab"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextTest, FieldAreaIsGreyAfterEachKeyAndTextStaysAfterEsc) {
    keys.pushText("A");
    keys.push(key::Backspace);
    keys.push(key::Backspace);
    keys.pushText("B");
    keys.push(key::Esc);
    FixedText<20> text;
    EXPECT_EQ(editTextField(g, 33, 70, text.span(), 15), FieldCancelled);
    // The field (33, 70)-(153, 85) is grey with "B" in it; nothing else was touched.
    EXPECT_EQ(countColour(fb(), 33, 70, 153, 85, 7) + countColour(fb(), 33, 70, 153, 85, 0),
              121 * 16);
    EXPECT_EQ(fb().get(33, 70), 0);  // the glyph's marker, Xor-ed on grey
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 0), 640 * 480 - 121 * 16 + 2);
    EXPECT_TRUE(text.isBlank());
}

TEST_F(TextTest, FieldAreaCoversMaxLengthCells) {
    keys.push(key::Backspace);
    keys.push(key::Enter);
    FixedText<40> title;
    EXPECT_EQ(editTextField(g, 270, 180, title.span(), 40), FieldAccepted);
    EXPECT_TRUE(allColour(fb(), 270, 180, 590, 195, 7));
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 7), 321 * 16);
}

TEST_F(TextTest, KeyBeyondMaxLengthDoesNotRedraw) {
    ProgrammedKeys programmed;
    Graphics pg{display, programmed, printer};
    pg.setGlyphFont(glyphs);
    // Three characters fill a field of 3; before the 4th and 5th keys a stray pixel is
    // painted into the field: a full field drops the 4th key without redrawing, while
    // Backspace (5th) redraws and wipes the pixel.
    std::vector<int> sequence{'a', 'b', 'c', 'd', key::Backspace, key::Enter};
    std::vector<int> strayBefore;
    programmed.next = [&](int request) {
        strayBefore.push_back(pg.framebuffer().get(50, 80));
        if (request == 3 || request == 4) pg.framebuffer().set(50, 80, 13);
        return sequence[static_cast<std::size_t>(request)];
    };
    FixedText<20> text;
    EXPECT_EQ(editTextField(pg, 33, 70, text.span(), 3), FieldAccepted);
    EXPECT_EQ(text.trimmed(), "ab");
    ASSERT_EQ(strayBefore.size(), 6u);
    EXPECT_EQ(strayBefore[4], 13);  // after the dropped 'd': not redrawn
    EXPECT_EQ(strayBefore[5], 7);   // after Backspace: redrawn
}

TEST_F(TextTest, SecondCallAfterEscAccepts) {
    keys.pushText("x");
    keys.push(key::Esc);
    keys.pushText("y");
    keys.push(key::Enter);
    FixedText<20> text;
    EXPECT_EQ(editTextField(g, 33, 70, text.span(), 15), FieldCancelled);
    EXPECT_EQ(editTextField(g, 33, 70, text.span(), 15), FieldAccepted);
    EXPECT_EQ(text.trimmed(), "y");
}

// --- font text

FontFace boxFace(const std::string& typeface) {
    // Two sizes: 10 rows and 20 rows; every glyph a filled box of its advance.
    FontFace face;
    face.typeface = typeface;
    for (const int height : {10, 20}) {
        FontSize size;
        size.height = height;
        size.width = height / 2;
        size.baseline = height - 2;
        size.firstCode = 32;
        for (int code = 32; code < 127; ++code) {
            FontGlyph glyph;
            glyph.advance = height / 2;
            glyph.width = code == ' ' ? 0 : height / 2;
            glyph.bits.assign(static_cast<std::size_t>(height * ((glyph.width + 7) / 8)), 0);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < glyph.width; ++x) {
                    glyph.bits[static_cast<std::size_t>(y * ((glyph.width + 7) / 8) + x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
            size.glyphs.push_back(std::move(glyph));
        }
        face.sizes.push_back(std::move(size));
    }
    return face;
}

class FontTextTest : public TextTest {
  protected:
    testing::TempWorkDir dir{false};
    void SetUp() override {
        const auto bytes = writeFontFile(boxFace("boxes"));
        dir.write("boxes.fnt", std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(FontTextTest, NearestSizeTopLeftAtThePositionAndThePenMoves) {
    ASSERT_GE(g.loadFontFile("boxes.fnt"), 0);
    g.selectFont("t'boxes'h19w3b ");
    g.setColour(12);
    g.moveTo(100, 50);
    g.drawFontText("AB C");
    // The 20-row size: each glyph 10 wide, the blank leaves its 10 columns empty.
    EXPECT_TRUE(allColour(fb(), 100, 50, 119, 69, 12));
    EXPECT_TRUE(allColour(fb(), 120, 50, 129, 69, 0));
    EXPECT_TRUE(allColour(fb(), 130, 50, 139, 69, 12));
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 12), 30 * 20);
    EXPECT_EQ(g.currentX(), 140);
    EXPECT_EQ(g.fontTextWidth("AB C"), 40);
    // Equal height distance: the width decides (h15 is 5 from both; w5 is nearer 10-row's 5).
    g.selectFont("t'boxes'h15w5b");
    EXPECT_EQ(g.fontTextWidth("A"), 5);
    g.selectFont("t'boxes'h15w10b");
    EXPECT_EQ(g.fontTextWidth("A"), 10);
}

TEST_F(FontTextTest, FontTextIsClippedToTheViewportAndLeavesTheBackground) {
    ASSERT_GE(g.loadFontFile("boxes.fnt"), 0);
    g.selectFont("t'boxes'h10w5b");
    g.setColour(3);
    g.drawRect(Filled, 0, 0, 639, 479);
    g.setViewport(200, 100, 204, 104);
    g.setColour(14);
    g.moveTo(-2, -2);
    g.drawFontText("AAAA");
    g.setViewport(FullScreen);
    EXPECT_TRUE(allColour(fb(), 200, 100, 204, 104, 14));
    EXPECT_EQ(countColour(fb(), 0, 0, 639, 479, 14), 25);
}

TEST_F(FontTextTest, LoadingSelectingAndUnloading) {
    EXPECT_LT(g.loadFontFile("missing.fnt"), 0);
    dir.write("junk.fnt", "not a font at all");
    EXPECT_LT(g.loadFontFile("junk.fnt"), 0);
    const auto bytes = writeFontFile(boxFace("boxes"));
    dir.write("cut.fnt", std::string(bytes.begin(), bytes.begin() + 200));
    EXPECT_LT(g.loadFontFile("cut.fnt"), 0);

    EXPECT_GE(g.loadFontFile("boxes.fnt"), 0);
    EXPECT_GE(g.loadFontFile("boxes.fnt"), 0);  // again: harmless
    g.selectFont("t'other'h10w5b");
    EXPECT_EQ(g.fontTextWidth("A"), 0);  // no loaded file has that typeface
    g.selectFont("t'boxes'h10w5b");
    EXPECT_EQ(g.fontTextWidth("A"), 5);
    g.unloadFonts();
    g.moveTo(0, 0);
    g.drawFontText("A");
    EXPECT_TRUE(allColour(fb(), 0, 0, 639, 479, 0));
    EXPECT_GE(g.loadFontFile("boxes.fnt"), 0);
    EXPECT_EQ(g.fontTextWidth("A"), 5);  // the selection holds across a reload
}

// A file loaded again after unloading is the file as it is then: changed, replaced or
// removed in between, it reads anew or fails as a first load would.
TEST_F(FontTextTest, LoadingAgainAfterUnloadingSeesTheFileAsItIsThen) {
    ASSERT_GE(g.loadFontFile("boxes.fnt"), 0);
    g.selectFont("t'boxes'h10w5b");
    g.unloadFonts();
    ASSERT_GE(g.loadFontFile("boxes.fnt"), 0);  // unchanged
    EXPECT_EQ(g.fontTextWidth("A"), 5);

    // Another face written in its place (another size, so another file length).
    g.unloadFonts();
    FontFace wider = boxFace("boxes");
    wider.sizes.pop_back();
    for (FontGlyph& glyph : wider.sizes[0].glyphs) glyph.advance = 7;
    const auto bytes = writeFontFile(wider);
    dir.write("boxes.fnt", std::string(bytes.begin(), bytes.end()));
    ASSERT_GE(g.loadFontFile("boxes.fnt"), 0);
    EXPECT_EQ(g.fontTextWidth("A"), 7);

    g.unloadFonts();
    dir.write("junk.fnt", "not a font at all");
    std::filesystem::rename("junk.fnt", "boxes.fnt");
    EXPECT_LT(g.loadFontFile("boxes.fnt"), 0);
    dir.remove("boxes.fnt");
    EXPECT_LT(g.loadFontFile("boxes.fnt"), 0);
}

}  // namespace
}  // namespace korvelan
