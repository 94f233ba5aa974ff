// Key scripts: the parser as a table, and playback with screenshots.

#include <gtest/gtest.h>

#include "devices/keys.h"
#include "devices/keyscript.h"
#include "png/png.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

// One row of the table: a script and the whole key sequence it must give. The name becomes the
// suffix of the test's name, so it must be unique among the rows and hold only characters
// GoogleTest allows there.
struct GoodScript {
    const char* name;
    const char* text;
    std::vector<int> keys;
};

class GoodScripts : public ::testing::TestWithParam<GoodScript> {};

// Parsing is checked on its own first: a script that is refused stops here with the parser's
// message, before its keys are compared.
TEST_P(GoodScripts, ProduceTheirKeys) {
    const GoodScript& c = GetParam();
    const KeyScriptResult r = parseKeyScript(c.text);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(testing::scriptKeys(c.text), c.keys);
}

// "Text" and "Repeats" fix the expansion: a text gives one key per character, and its count
// repeats the whole text, so "xy"*2 is x y x y and not x x y y. A # starts a comment even directly
// after a token, as in Esc#no, but inside quotes it is a plain character. 511 is the highest code
// taken; 512 stands among the bad scripts. A script of blanks and comments is valid and gives no
// keys.
INSTANTIATE_TEST_SUITE_P(
    KeyScript, GoodScripts,
    ::testing::Values(GoodScript{"Named", "Enter Esc Backspace Tab Space", {13, 27, 8, 9, 32}},
                      GoodScript{"Movement",
                                 "Up Down Left Right PgUp PgDn Home End Ins Del",
                                 {328, 336, 331, 333, 329, 337, 327, 335, 338, 339}},
                      GoodScript{"FunctionKeys", "F1 F5 F10", {315, 319, 324}},
                      GoodScript{"Text", R"("a b" "\"\\")", {'a', ' ', 'b', '"', '\\'}},
                      GoodScript{"Codes", "key:0 key:511 key:65", {0, 511, 65}},
                      GoodScript{"Repeats",
                                 R"(Right*3 "xy"*2 key:7*2)",
                                 {333, 333, 333, 'x', 'y', 'x', 'y', 7, 7}},
                      GoodScript{"CommentsAndLineEnds",
                                 "Enter # a comment \"x\"\r\n\tEsc#no blank\n\"#\"",
                                 {13, 27, '#'}},
                      GoodScript{"Empty", "  \n # nothing\n", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// A script that must be refused. Only a part of the error has to match, so a row can leave out the
// line number or the token where these don't matter.
struct BadScript {
    const char* name;
    const char* text;
    const char* message;  // the error line must hold this
};

class BadScripts : public ::testing::TestWithParam<BadScript> {};

// One bad token refuses the whole script: in "Unterminated" the Esc before the open quote is
// valid, yet no tokens may come back.
TEST_P(BadScripts, NameTheTokenAndItsLine) {
    const KeyScriptResult r = parseKeyScript(GetParam().text);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find(GetParam().message), std::string::npos) << *r.error;
    EXPECT_TRUE(r.tokens.empty());
}

INSTANTIATE_TEST_SUITE_P(
    KeyScript, BadScripts,
    ::testing::Values(
        BadScript{"Unknown", "Enter\n\nenter", "line 3: unknown token 'enter'"},
        BadScript{"CodeTooLarge", "key:512", "line 1: unknown token 'key:512'"},
        BadScript{"CodeNotANumber", "key:x1", "'key:x1'"},
        BadScript{"ZeroRepeat", "Right*0", "bad repeat count 'Right*0'"},
        BadScript{"HugeRepeat", "Right*99999999999", "bad repeat count"},
        BadScript{"TextRepeatJunk", "\"ab\"x", "bad repeat count '\"ab\"x'"},
        BadScript{"Unterminated", "Esc \"abc\nEnter", "line 1: text without its closing quote"},
        BadScript{"BadEscape", R"("a\n")", "bad escape"},
        BadScript{"EmptyText", R"("")", "empty text"},
        BadScript{"ShotNotPng", "shot:picture.bmp", "unknown token 'shot:picture.bmp'"},
        BadScript{"ShotWithoutName", "shot:.png", "unknown token"}),
    [](const auto& p) { return std::string(p.param.name); });

// A shot shows the screen passed to the next key request, not the one at the time of the key
// before it. Each pixel is set between two requests, so the pixels in a picture tell at which
// request it was taken.
TEST(ScriptPlayback, ShotsAreTakenAtTheNextKeyRequestAndTheEndThrows) {
    testing::TempWorkDir dir{false};
    KeyScriptResult r = parseKeyScript("shot:first.png \"A\" shot:second.png*2 Esc shot:last.png");
    ASSERT_FALSE(r.error);
    ScriptKeys keys(std::move(r.tokens));
    Framebuffer screen;
    screen.set(1, 1, 9);
    EXPECT_EQ(keys.nextKey(screen), 'A');
    screen.set(2, 2, 10);
    EXPECT_EQ(keys.nextKey(screen), key::Esc);
    // The keys count as used up although shot:last.png is still waiting; the next request takes
    // that shot and only then throws.
    EXPECT_TRUE(keys.exhausted());
    screen.set(3, 3, 11);
    EXPECT_THROW(keys.nextKey(screen), KeysExhausted);

    const auto first = readPng("first.png");
    const auto second = readPng("second.png");
    const auto last = readPng("last.png");
    ASSERT_TRUE(first && second && last);
    // first.png was taken at the first request, so it has the pixel at 1,1 but not yet the one at
    // 2,2, which was set after 'A' was given.
    EXPECT_EQ(first->get(1, 1), 9);
    EXPECT_EQ(first->get(2, 2), 0);
    EXPECT_EQ(second->get(2, 2), 10);
    EXPECT_EQ(last->get(3, 3), 11);
}

}  // namespace
}  // namespace korvelan
