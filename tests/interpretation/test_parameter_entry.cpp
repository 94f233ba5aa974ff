// The number field and the parameter dialog, driven by keys on a headless screen.

#include <gtest/gtest.h>

#include "devices/keyscript.h"
#include "interpretation/parameter_entry.h"
#include "screen/drawing.h"
#include "screen/text.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::Rig;

// Runs the real number field, parameter dialog and confirmation box against scripted keys and
// checks the outcome, the returned values and the pixels left behind. Two tables of cases feed the
// parameterised tests; a case holds a key script and what must follow from it. A test paints its
// background first, queues the keys, and then makes the one call that consumes them, since the
// field and the dialog read keys until they finish. Variables start at values the scripts don't
// enter, so an untouched one can be told from a written one.
struct FieldCase {
    const char* name;
    const char* keys;
    FieldOutcome outcome;
    float value;        // the variable afterwards (it starts at 77)
    const char* shown;  // the text left in the field
};

class NumberField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(NumberField, TakesDigitsAndOnePoint) {
    const FieldCase& c = GetParam();
    Rig rig;
    Graphics& g = rig.gfx;
    g.setColour(7);
    g.drawRect(Filled, 0, 180, 200, 320);
    rig.type(c.keys);
    float value = 77.0f;
    // The last argument is the width in characters, and a typed point uses one of them:
    // "1234.5678" loses its 8.
    EXPECT_EQ(editNumberField(g, 90, 196, value, 8), c.outcome);
    // Exact equality is intended: the field has to arrive at the same float as the literal in the
    // table.
    EXPECT_EQ(value, c.value);
    EXPECT_TRUE(rig.keys.remaining() == 0);  // the field stopped at Enter or Esc, not earlier

    // A cancelled case returns here, so its `shown` text is not compared with anything.
    if (c.outcome == FieldCancelled) {
        // Esc greys the whole parameter area.
        EXPECT_TRUE(allColour(rig.screen(), 6, 185, 160, 318, 7));
        return;
    }
    // The field shows exactly the expected text: compare with it drawn on a fresh screen.
    Rig reference;
    // The same grey ground as on the tested screen; without it the background pixels would differ
    // and the comparison would fail.
    reference.gfx.setColour(7);
    reference.gfx.drawRect(Filled, 0, 180, 200, 320);
    drawGlyphText(reference.gfx, 90, 196, c.shown);
    // The area starts a few pixels left of and above the text origin (90, 196) and runs on to the
    // right, so stray marks beside the text fail as well as wrong characters.
    for (int y = 190; y <= 215; ++y) {
        for (int x = 85; x <= 170; ++x) {
            ASSERT_EQ(rig.screen().get(x, y), reference.screen().get(x, y)) << x << "," << y;
        }
    }
}

// Refused keys are dropped and typing goes on: "1.2.5" gives 1.25, and "-1e+2a " keeps just 1 and
// 2, giving 12. Enter appends a point when none was typed, even after eight digits, so "12345678."
// is one character longer than the width.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberField,
    ::testing::Values(
        FieldCase{"WholeNumberGetsAPoint", "\"12\" Enter", FieldAccepted, 12.0f, "12."},
        FieldCase{"Fraction", "\"0.25\" Enter", FieldAccepted, 0.25f, "0.25"},
        FieldCase{"LeadingPoint", "\".5\" Enter", FieldAccepted, 0.5f, ".5"},
        FieldCase{"SecondPointRefused", "\"1.2.5\" Enter", FieldAccepted, 1.25f, "1.25"},
        FieldCase{"NinthDigitRefused", "\"123456789\" Enter", FieldAccepted, 12345678.0f,
                  "12345678."},
        FieldCase{"PointCountsInTheWidth", "\"1234.5678\" Enter", FieldAccepted, 1234.567f,
                  "1234.567"},
        FieldCase{"BackspaceOverThePoint", "\"3.\" Backspace \".75\" Enter", FieldAccepted, 3.75f,
                  "3.75"},
        FieldCase{"BackspaceOnEmpty", "Backspace Backspace \"4\" Enter", FieldAccepted, 4.0f, "4."},
        FieldCase{"OtherKeysRefused", "\"-1e+2a \" Left \"x\" Enter", FieldAccepted, 12.0f, "12."},
        FieldCase{"EmptyEntryIsZero", "Enter", FieldAccepted, 0.0f, "."},
        FieldCase{"EscKeepsTheValue", "\"55\" Esc", FieldCancelled, 77.0f, ""}),
    [](const auto& p) { return std::string(p.param.name); });

struct DialogCase {
    const char* name;
    bool isSheet;
    const char* keys;
    FieldOutcome outcome;
    // Not the order of typing for a sheet, where H is asked before the angle: keys 10, 2, 10, 45
    // are expected here as 10, 2, 45, 10.
    float moment, depth, polAngle, lowerDepth;  // all start at -1
};

class ParameterDialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(ParameterDialog, AsksEveryValueAndTheConfirmation) {
    const DialogCase& c = GetParam();
    Rig rig;
    Graphics& g = rig.gfx;
    g.setColour(7);
    g.drawRect(Filled, 0, 136, 168, 320);
    rig.type(c.keys);
    float moment = -1, depth = -1, polAngle = -1, lowerDepth = -1;
    // Values are passed by reference and written field by field, so Esc does not undo earlier
    // ones: Esc in the angle after 9 and 8 leaves M = 9 and h = 8.
    EXPECT_EQ(enterModelParameters(g, moment, depth, polAngle, lowerDepth, c.isSheet), c.outcome);
    EXPECT_TRUE(rig.keys.remaining() == 0);
    EXPECT_EQ(moment, c.moment);
    EXPECT_EQ(depth, c.depth);
    EXPECT_EQ(polAngle, c.polAngle);
    // Stays -1 for the bodies that aren't sheets, which shows that the dialog leaves H alone
    // there.
    EXPECT_EQ(lowerDepth, c.lowerDepth);
    // Either way the labels, fields and box are gone.
    EXPECT_TRUE(allColour(rig.screen(), 7, 187, 158, 315, 7));
}

// Answering "n" restarts the entry from M, and the second round's values replace the first's. A
// refused minus doesn't spoil the number around it: "1-5" gives 15, "--3" gives -3.
INSTANTIATE_TEST_SUITE_P(
    Keys, ParameterDialog,
    ::testing::Values(
        DialogCase{"Sphere", false, "\"10\" Enter \"5\" Enter \"30\" Enter \"y\"", FieldAccepted,
                   10, 5, 30, -1},
        DialogCase{"SheetAsksH", true, "\"10\" Enter \"2\" Enter \"10\" Enter \"45\" Enter \"Y\"",
                   FieldAccepted, 10, 2, 45, 10},
        DialogCase{"NoAsksAgain", false,
                   "\"1\" Enter \"2\" Enter \"3\" Enter \"n\" \"4\" Enter \"5\" Enter \"6\" Enter "
                   "\"y\"",
                   FieldAccepted, 4, 5, 6, -1},
        DialogCase{"NoAsksTheSheetsHAgain", true,
                   "\"1\" Enter \"2\" Enter \"3\" Enter \"4\" Enter \"N\" \"5\" Enter \"6\" Enter "
                   "\"7\" Enter \"8\" Enter \"y\"",
                   FieldAccepted, 5, 6, 8, 7},
        DialogCase{"OtherKeysAtTheBoxIgnored", false,
                   "\"1\" Enter \"2\" Enter \"3\" Enter Esc Enter \"x\" Right \"y\"", FieldAccepted,
                   1, 2, 3, -1},
        // M and the angle take one minus, typed first; h and H take none.
        DialogCase{"MinusInMAndAngle", false, "\"-2000\" Enter \"-5\" Enter \"-30\" Enter \"y\"",
                   FieldAccepted, -2000, 5, -30, -1},
        DialogCase{"NoMinusInTheSheetsDepths", true,
                   "\"-4\" Enter \"-10\" Enter \"-60\" Enter \"-5-0\" Enter \"y\"", FieldAccepted,
                   -4, 10, -50, 60},
        DialogCase{"MinusOnlyFirst", false, "\"1-5\" Enter \"2\" Enter \"--3\" Enter \"y\"",
                   FieldAccepted, 15, 2, -3, -1},
        DialogCase{"EscInM", false, "\"9\" Esc", FieldCancelled, -1, -1, -1, -1},
        DialogCase{"EscInH", false, "\"9\" Enter Esc", FieldCancelled, 9, -1, -1, -1},
        DialogCase{"EscInAngle", false, "\"9\" Enter \"8\" Enter \"7\" Esc", FieldCancelled, 9, 8,
                   -1, -1},
        DialogCase{"EscInTheSheetsH", true, "\"9\" Enter \"8\" Enter Esc", FieldCancelled, 9, 8, -1,
                   -1},
        DialogCase{"EscInTheSheetsAngle", true, "\"9\" Enter \"8\" Enter \"7\" Enter Esc",
                   FieldCancelled, 9, 8, -1, 7}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ConfirmBox, RedWithABevelJustOutside) {
    Rig rig;
    Graphics& g = rig.gfx;
    g.setColour(7);
    g.drawRect(Filled, 0, 136, 168, 320);
    // The fractions tell truncation from rounding: rounded, 11.9 would become 12 and 313.99 would
    // become 314.
    showConfirmBox(g, 11.9, 292.5, 157.2, 313.99);  // corners truncated to (11, 292)-(157, 313)
    const Framebuffer& fb = rig.screen();
    EXPECT_EQ(fb.get(11, 292), 4);
    EXPECT_EQ(fb.get(157, 313), 4);
    // Black stops at column 157 because the top right corner (158, 291) belongs to the white edge;
    // likewise the bottom left corner (10, 314) is white.
    EXPECT_TRUE(allColour(fb, 10, 291, 157, 291, 0));    // black top
    EXPECT_TRUE(allColour(fb, 10, 291, 10, 313, 0));     // black left
    EXPECT_TRUE(allColour(fb, 10, 314, 158, 314, 15));   // white bottom
    EXPECT_TRUE(allColour(fb, 158, 291, 158, 314, 15));  // white right
    // One pixel diagonally beyond the bevel the panel's grey must survive, here and at the
    // opposite corner.
    EXPECT_EQ(fb.get(9, 290), 7);
    EXPECT_EQ(fb.get(159, 315), 7);
}

}  // namespace
}  // namespace korvelan
