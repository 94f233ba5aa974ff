// The help pages of the Notes menu, driven with queued keys: which keys leave or turn a
// page, what leaving clears, and that every text of the tables stays inside the plot area.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "notes/page_layout.h"
#include "notes/pages.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::Rig;
using testing::TempWorkDir;

using PageFn = void (*)(Session&);

struct NamedPage {
    const char* name;
    PageFn show;
    std::span<const HelpPage> (*pages)();
};

const NamedPage About{"About", aboutPage, aboutPages};
const NamedPage Cylinder{"Cylinder", cylinderPage, cylinderPages};
const NamedPage Sheet{"Sheet", sheetPage, sheetPages};
const NamedPage Sphere{"Sphere", spherePage, spherePages};
const std::array<NamedPage, 4> AllPages{About, Cylinder, Sheet, Sphere};

// The screen a page shows after `keys`, with the page still waiting for a key.
Framebuffer shownAfter(const NamedPage& page, std::string_view keys) {
    Rig rig;
    rig.type(keys);
    EXPECT_THROW(page.show(rig.s()), KeysExhausted) << page.name << " left on \"" << keys << "\"";
    return rig.screen();
}

struct KeyCase {
    const NamedPage* page;
    const char* keys;
    bool leaves;    // the last key leaves the page
    int shownPage;  // otherwise, the page of the set that stays on the screen
};

const KeyCase KeyCases[] = {
    {&About, "Esc", true, 0},
    {&About, "Enter \"p\" Up Down Left Right PgDn PgUp Backspace Space F1", false, 0},
    {&Cylinder, "Esc", true, 0},
    {&Cylinder, "Enter \"c\" PgDn PgUp Right key:283", false, 0},
    {&Sheet, "Esc", true, 0},
    {&Sheet, "Enter \"s\" PgDn PgUp Left \"1\"", false, 0},
    {&Sphere, "Esc", true, 0},
    {&Sphere, "PgDn Esc", true, 0},
    {&Sphere, "PgUp", false, 0},
    {&Sphere, "PgDn", false, 1},
    {&Sphere, "PgDn PgDn", false, 1},
    {&Sphere, "PgDn PgUp", false, 0},
    {&Sphere, "PgDn PgUp PgDn PgUp PgDn", false, 1},
    {&Sphere, "PgDn PgUp PgDn PgUp PgDn PgUp", false, 0},
    {&Sphere, "Enter \"b\" Up Down Left Right Space", false, 0},
    {&Sphere, "PgDn Enter \"b\" Up Down Left Right PgDn", false, 1},
};

class PageKeys : public ::testing::TestWithParam<KeyCase> {};

// Esc leaves at once, leaving later keys unread. Any other key is read and changes nothing
// or turns the sphere page: the screen then is exactly the one the turned-to page shows
// when it is drawn first, so turning leaves nothing of the other page behind.
TEST_P(PageKeys, OnlyEscLeavesAndTheSpherePageTurns) {
    const KeyCase& c = GetParam();
    TempWorkDir dir;
    Rig rig;
    rig.type(c.keys);
    if (c.leaves) {
        rig.type("Enter");  // must stay unread
        c.page->show(rig.s());
        EXPECT_EQ(rig.keys.remaining(), 1u);
        return;
    }
    EXPECT_THROW(c.page->show(rig.s()), KeysExhausted);
    EXPECT_EQ(rig.keys.remaining(), 0u);
    const Framebuffer first = shownAfter(*c.page, "");
    const Framebuffer second = shownAfter(*c.page, "PgDn");
    if (c.page == &Sphere) {
        EXPECT_FALSE(first == second) << "PgDn does not turn the page";
    }
    EXPECT_TRUE(rig.screen() == (c.shownPage == 0 ? first : second));
}

INSTANTIATE_TEST_SUITE_P(Notes, PageKeys, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& p) {
                             std::string name =
                                 std::string(p.param.page->name) + "_" + std::to_string(p.index);
                             return name;
                         });

template <typename T>
std::array<unsigned char, sizeof(T)> bytesOf(const T& record) {
    std::array<unsigned char, sizeof(T)> bytes{};
    std::memcpy(bytes.data(), &record, sizeof(T));
    return bytes;
}

struct LeaveCase {
    const NamedPage* page;
    const char* keys;
    bool legendShown;  // the sphere's second page was drawn on the way
};

const LeaveCase LeaveCases[] = {
    {&About, "Esc", false},  {&Cylinder, "Esc", false},   {&Sheet, "Esc", false},
    {&Sphere, "Esc", false}, {&Sphere, "PgDn Esc", true}, {&Sphere, "PgDn PgUp Esc", true},
};

class PageLeaving : public ::testing::TestWithParam<LeaveCase> {};

// On a screen painted magenta: leaving blackens the plot area (172, 29)-(635, 450); the
// pull-down column is cyan; rows 451 and 452 of the plot columns are black exactly when the
// sphere's second page was shown; every other pixel is as it was, so no text of the page
// reached outside the plot area. The records of the session are untouched.
TEST_P(PageLeaving, ClearsThePlotAreaAndNothingElse) {
    const LeaveCase& c = GetParam();
    TempWorkDir dir;
    Rig rig;
    Session& s = rig.s();
    s.profile.pointCount = 3;
    s.profile.x[2] = 12.5f;
    s.profile.v[2] = -4.0f;
    s.table.nextRow = 2.0f;
    s.table.rows[0].bodyName.assign("SPHERE");
    s.table.rows[0].depth = 7.0f;
    s.curve.sampleCount = 2;
    s.curve.sampleV[1] = 0.25f;
    const auto profile = bytesOf(s.profile);
    const auto table = bytesOf(s.table);
    const auto curve = bytesOf(s.curve);

    rig.screen().clear(5);
    const Framebuffer before = rig.screen();
    rig.type(c.keys);
    c.page->show(s);

    const Framebuffer& fb = rig.screen();
    EXPECT_TRUE(allColour(fb, PageLeft, PageTop, PageRight, PageBottom, 0));
    EXPECT_TRUE(allColour(fb, 4, 30, 164, 131, 3));
    EXPECT_TRUE(allColour(fb, PageLeft, 451, PageRight, 452, c.legendShown ? 0 : 5));
    int changedOutside = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool plot = x >= PageLeft && x <= PageRight && y >= PageTop && y <= 452;
            const bool pullDown = x >= 4 && x <= 164 && y >= 30 && y <= 131;
            if (!plot && !pullDown && fb.get(x, y) != before.get(x, y)) ++changedOutside;
        }
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(bytesOf(s.profile), profile);
    EXPECT_EQ(bytesOf(s.table), table);
    EXPECT_EQ(bytesOf(s.curve), curve);
}

INSTANTIATE_TEST_SUITE_P(Notes, PageLeaving, ::testing::ValuesIn(LeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& p) {
                             return std::string(p.param.page->name) + "_" + std::to_string(p.index);
                         });

// While a page is shown, nothing of it lies outside the plot area (the sphere's second
// page clears two rows more, down to 452) and nothing but the key label lies in the box of
// the key label.
TEST(PageTables, EveryPageDrawsInsideThePlotAreaAndKeepsTheKeyLabelFree) {
    TempWorkDir dir;
    for (const NamedPage& page : AllPages) {
        for (std::size_t i = 0; i < page.pages().size(); ++i) {
            const HelpPage& shown = page.pages()[i];
            Rig rig;
            rig.screen().clear(5);
            if (i == 1) rig.type("PgDn");
            EXPECT_THROW(page.show(rig.s()), KeysExhausted);
            const Framebuffer& fb = rig.screen();
            int outside = 0, inLabel = 0;
            for (int y = 0; y < ScreenHeight; ++y) {
                for (int x = 0; x < ScreenWidth; ++x) {
                    const bool plot =
                        x >= PageLeft && x <= PageRight && y >= PageTop && y <= shown.clearBottom;
                    const bool pullDown = x >= 4 && x <= 164 && y >= 30 && y <= 131;
                    if (!plot && !pullDown && fb.get(x, y) != 5) ++outside;
                    const KeyLabel& k = shown.key;
                    // The label box, the glyph text of its name excepted.
                    const bool label = x >= k.x1 && x <= k.x2 && y >= k.y1 && y <= k.y2;
                    const bool name = x >= KeyLabelTextX && y >= KeyLabelTextY &&
                                      y < KeyLabelTextY + 16 &&
                                      x < KeyLabelTextX + 8 * static_cast<int>(k.text.size());
                    if (label && !name && fb.get(x, y) != KeyLabelColour) ++inLabel;
                }
            }
            EXPECT_EQ(outside, 0) << page.name << " page " << i + 1;
            EXPECT_EQ(inLabel, 0) << page.name << " page " << i + 1;
        }
    }
}

// Paragraph lines are ready-made lines of at most 57 characters; from their column every
// glyph (8 pixels a character) must also end inside the plot area.
TEST(PageTables, GlyphLinesFitTheirWidth) {
    for (const NamedPage& page : AllPages) {
        for (const HelpPage& shown : page.pages()) {
            for (const PageText& t : shown.texts) {
                if (t.face != PageFace::Glyph) continue;
                std::string_view text = t.text;
                while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
                EXPECT_LE(text.size(), 57u) << page.name << ": " << t.text;
                EXPECT_LE(t.x + 8 * static_cast<int>(text.size()) - 1, PageRight)
                    << page.name << ": " << t.text;
            }
        }
    }
}

// The sphere's anomaly is computed with 25 M, and its page says so, since its formula
// shows M alone.
TEST(PageTables, TheSpherePageTellsTheFactorOf25) {
    int lines = 0;
    for (const PageText& t : spherePages()[0].texts) {
        if (t.face == PageFace::Glyph && t.text.find("25 M") != std::string_view::npos) ++lines;
    }
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace korvelan
