// The main screen and the menu loop, through whole headless runs on key scripts.

#include <gtest/gtest.h>

#include <vector>

#include "app/menu.h"
#include "app/title.h"
#include "png/png.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::Rig;
using testing::ScriptedRun;
using testing::TempWorkDir;

TEST(MainScreen, PanelsRidgesAndBevelsWhereTheyBelong) {
    TempWorkDir dir;
    ScriptedRun run("Enter");
    ASSERT_EQ(run.run(), 3);
    const Framebuffer& fb = run.screen();
    // Menu bar and status bar: white top-left, green bottom-right.
    EXPECT_EQ(fb.get(0, 0), 15);
    EXPECT_EQ(fb.get(639, 25), 2);
    EXPECT_EQ(fb.get(0, 455), 15);
    EXPECT_EQ(fb.get(639, 479), 2);
    // Ridges in the menu bar and the status bar: white, grey, grey, black.
    for (const int x : {55, 110, 165, 169}) {
        EXPECT_EQ(fb.get(x, 12), 15) << x;
        EXPECT_EQ(fb.get(x + 1, 12), 7) << x;
        EXPECT_EQ(fb.get(x + 3, 12), 0) << x;
    }
    EXPECT_EQ(fb.get(463, 470), 15);
    EXPECT_EQ(fb.get(466, 470), 0);
    // The two long ridges at the left panel's edges.
    for (const int y : {139, 300, 451}) {
        EXPECT_EQ(fb.get(0, y), 15);
        EXPECT_EQ(fb.get(3, y), 0);
        EXPECT_EQ(fb.get(165, y), 15);
        EXPECT_EQ(fb.get(168, y), 0);
    }
    // The black work area inside its frame.
    EXPECT_TRUE(allColour(fb, 174, 31, 634, 449, 0));
    EXPECT_EQ(fb.get(169, 26), 15);
    // The three bevels: dark grey bottom-left and top-right corners, white top-left.
    for (const auto& [top, bottom] : {std::pair{325, 450}, {183, 320}, {140, 178}}) {
        EXPECT_EQ(fb.get(4, bottom), 8) << top;
        EXPECT_EQ(fb.get(164, top), 8) << top;
        EXPECT_EQ(fb.get(4, top), 15) << top;
    }
    // The File menu is open with its first line highlighted, the others grey.
    EXPECT_EQ(countColour(fb, 15, 45, 154, 65, 9) + countColour(fb, 15, 45, 154, 65, 14), 140 * 21);
    EXPECT_GT(countColour(fb, 15, 45, 154, 65, 14), 0);  // its text, yellow on blue
    EXPECT_EQ(fb.get(15, 66), 7);
    // The File title is highlighted, Print and Notes are not.
    EXPECT_EQ(fb.get(4, 4), 9);
    EXPECT_EQ(fb.get(59, 4), 7);
    EXPECT_EQ(fb.get(114, 4), 7);
}

struct Navigation {
    const char* name;
    const char* keys;
    int menu, item;
};

class Navigations : public ::testing::TestWithParam<Navigation> {};

TEST_P(Navigations, EndOnTheRightLine) {
    TempWorkDir dir;
    ScriptedRun run(std::string("Enter ") + GetParam().keys);
    ASSERT_EQ(run.run(), 3);
    EXPECT_EQ(run.session().state.menu, GetParam().menu);
    EXPECT_EQ(run.session().state.item, GetParam().item);
    // The highlighted line is drawn where the state says, and only there.
    const Framebuffer& fb = run.screen();
    for (int line = 1; line <= 4; ++line) {
        const int y = 20 * line + 35;  // rows 20j + 25 and 20j + 45 are shared with the neighbours
        EXPECT_EQ(fb.get(15, y) == 9, line == GetParam().item) << "line " << line;
    }
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(fb.get(55 * m - 51, 4) == 9, m == GetParam().menu);
}

INSTANTIATE_TEST_SUITE_P(
    MenuLoop, Navigations,
    ::testing::Values(Navigation{"UpOnFirstPrintLineGoesToLineThree", "Right Up", 2, 3},
                      Navigation{"DownOnLastPrintLineGoesToLineOne", "Right Up Down", 2, 1},
                      Navigation{"PrintNeverReachesItsFourthLine", "Right Down Down Down", 2, 1},
                      Navigation{"FileWrapsThroughFourLines", "Down Down Down", 1, 4},
                      Navigation{"LeftOnFileSelectsNotes", "Down Down Left", 3, 1},
                      Navigation{"RightOnNotesSelectsFile", "Left Down Right", 1, 1},
                      Navigation{"LettersDigitsAndPageKeysDoNothing",
                                 "Down \"a\" \"P\" \"5\" PgUp PgDn Home F1 Space", 1, 2},
                      Navigation{"EscAnsweredNoKeepsTheLine", "Left Down Down Esc \"n\"", 3, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ExitQuestion, OtherKeysAreIgnoredAndNoRestoresExactlyWhatWasUnder) {
    TempWorkDir dir;
    ScriptedRun run(
        "Enter Right Down shot:before.png Esc shot:box.png Esc Enter Left \"x\" \"N\" "
        "shot:after.png");
    ASSERT_EQ(run.run(), 3);
    const auto before = readPng("before.png");
    const auto box = readPng("box.png");
    const auto after = readPng("after.png");
    ASSERT_TRUE(before && box && after);
    EXPECT_EQ(*before, *after);
    EXPECT_NE(*before, *box);
    EXPECT_EQ(box->get(220, 230), 15);
    EXPECT_EQ(box->get(590, 260), 2);
    EXPECT_EQ(run.session().state.menu, 2);
    EXPECT_EQ(run.session().state.item, 2);
}

TEST(ExitQuestion, YesEndsWithStatusZeroAndABlackScreen) {
    TempWorkDir dir;
    ScriptedRun run("Enter Down Esc \"y\"");
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(allColour(run.screen(), 0, 0, 639, 479, 0));
}

TEST(ExitQuestion, YesTurnsThePullDownCyanBeforeTheWipe) {
    Rig rig;
    rig.type("Enter \"Y\"");
    EXPECT_TRUE(confirmExit(rig.gfx, ExitQuestion, ExitQuestionX));
    EXPECT_TRUE(allColour(rig.screen(), 4, 30, 164, 131, 3));
    EXPECT_TRUE(allColour(rig.screen(), 220, 230, 590, 260, 0));  // what was under the box
}

TEST(Wipe, BlackensEverythingFromTheEdges) {
    Rig rig;
    rig.gfx.setColour(13);
    rig.gfx.drawRect(Filled, 0, 0, 639, 479);
    wipeScreen(rig.gfx);
    EXPECT_TRUE(allColour(rig.screen(), 0, 0, 639, 479, 0));
}

// The screen shown at each step of the wipe: step k (i = 1 + 10 k) has every pixel within i
// of an edge black and the rest untouched.
TEST(Wipe, EachStepShowsTheBandsUpToItsWidth) {
    struct Frames final : Display {
        void present(const Framebuffer& screen) override { shown.push_back(screen); }
        std::vector<Framebuffer> shown;
    } frames;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g{frames, keys, printer};
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            g.framebuffer().set(x, y, static_cast<std::uint8_t>(1 + (x + 3 * y) % 15));
        }
    }
    const Framebuffer before = g.framebuffer();
    wipeScreen(g);
    ASSERT_EQ(frames.shown.size(), 25u);
    for (int k = 0; k < 25; ++k) {
        const int i = 1 + 10 * k;
        const Framebuffer& shown = frames.shown[static_cast<std::size_t>(k)];
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int x = 0; x < ScreenWidth; ++x) {
                const bool band = x <= i || x >= 639 - i || y <= i || y >= 479 - i;
                ASSERT_EQ(shown.at(x, y), band ? 0 : before.at(x, y))
                    << "step " << k << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// Handlers for a table of stand-ins: each counts its calls.
int calls[3][4];
void count11(Session&) {
    ++calls[0][0];
}
void count34(Session& s) {
    ++calls[2][3];
    s.gfx.setColour(5);  // draws something, as handlers do
    s.gfx.drawRect(Filled, 200, 200, 300, 300);
}

TEST(MenuLoop, EnterRunsTheLinesHandlerThenLineOneIsHighlighted) {
    TempWorkDir dir;
    HandlerTable table{};
    table[0][0] = count11;
    table[2][3] = count34;
    ScriptedRun run("Enter Enter Left Up Enter Right Right Down Down Enter");
    calls[0][0] = calls[2][3] = 0;
    ASSERT_EQ(run.run(table), 3);
    EXPECT_EQ(calls[0][0], 1);
    EXPECT_EQ(calls[2][3], 1);
    // Back from the Notes handler: Notes stays open; then two Rights reach Print, whose
    // line 3 has no handler here (nothing happens), and the loop is on its line 1.
    EXPECT_EQ(run.session().state.menu, 2);
    EXPECT_EQ(run.session().state.item, 1);
}

}  // namespace
}  // namespace korvelan
