// korvelan's own command line, read in this process: every form an option is accepted in,
// the last of an option given twice counting, and the message of each bad command line,
// which is korvelan's own where it differs from the companion tools'.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace korvelan {
namespace {

OptionsResult parsed(std::vector<std::string_view> args) {
    return parseOptions(args);
}

TEST(Options, EveryFormIsAcceptedAndTheLastOfTwoCounts) {
    const OptionsResult r =
        parsed({"--keys", "a.txt", "--screenshot=s.png", "--headless", "--printer", "|lp -o raw",
                "--scale=3", "--keys=b.txt", "--fullscreen", "--columns", "2,Sp", "LINE.DAT"});
    ASSERT_FALSE(r.error) << *r.error;
    const Options& o = r.options;
    EXPECT_EQ(o.keysFile, "b.txt");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_TRUE(o.headless && o.fullscreen);
    EXPECT_EQ(o.printer, "|lp -o raw");
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.columnsText, "2,Sp");
    EXPECT_EQ(o.file, "LINE.DAT");
    EXPECT_FALSE(o.help || o.version);

    // A value may begin with '-'; after "--" a file may; "-" alone is a file.
    const OptionsResult dashes = parsed({"--keys", "--headless", "--headless", "--", "-x.dat"});
    ASSERT_FALSE(dashes.error) << *dashes.error;
    EXPECT_EQ(dashes.options.keysFile, "--headless");
    EXPECT_EQ(dashes.options.file, "-x.dat");
    EXPECT_EQ(parsed({"-"}).options.file, "-");

    // Help and version stop the checks of what the options need together.
    EXPECT_TRUE(parsed({"--headless", "-h"}).options.help);
    EXPECT_FALSE(parsed({"--headless", "-h"}).error);
    EXPECT_TRUE(parsed({"--columns", "1,2", "--version"}).options.version);
    EXPECT_FALSE(parsed({"--columns", "1,2", "--version"}).error);
}

TEST(Options, EachBadCommandLineHasItsMessage) {
    struct Case {
        std::vector<std::string_view> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--colour"}, "unknown option '--colour'"},
        {{"-x", "a.dat"}, "unknown option '-x'"},
        {{"-hx"}, "unknown option '-hx'"},
        {{"---"}, "unknown option '---'"},
        // With a value, a name korvelan does not know is said to take none.
        {{"--colour=red"}, "option '--colour' takes no value"},
        {{"--help=1"}, "option '--help' takes no value"},
        {{"--headless=yes", "--keys", "k"}, "option '--headless' takes no value"},
        {{"--keys"}, "option '--keys' needs a value"},
        {{"--keys="}, "option '--keys' needs a value"},
        {{"--printer", ""}, "option '--printer' needs a value"},
        {{"--printer", "|"}, "option '--printer' needs a command after '|'"},
        {{"--scale", "0", "--colour"},
         "option '--scale' needs a whole number from 1 to 16, not '0'"},
        {{"--scale=3x"}, "option '--scale' needs a whole number from 1 to 16, not '3x'"},
        {{"--colour", "--scale", "0"}, "unknown option '--colour'"},
        {{"--help", "--colour"}, "unknown option '--colour'"},
        {{"a.dat", "b.dat"}, "more than one file named ('a.dat' and 'b.dat')"},
        {{"--", "a.dat", "--fullscreen"}, "more than one file named ('a.dat' and '--fullscreen')"},
        {{""}, "the file name is empty"},
        {{"--headless"}, "--headless needs --keys FILE"},
        {{"--columns", "1,2"}, "--columns needs a data FILE"},
        {{"--columns", "1,2", "LINE.MOD"},
         "--columns is for a data file, not the model file 'LINE.MOD'"},
    };
    for (const Case& c : cases) {
        const OptionsResult r = parsed(c.args);
        ASSERT_TRUE(r.error) << c.message;
        EXPECT_EQ(*r.error, c.message);
    }
}

}  // namespace
}  // namespace korvelan
