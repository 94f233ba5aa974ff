// korvelan's own command line, read in this process: every form an option is accepted in,
// the last of an option given twice counting, and the message of each bad command line,
// which is korvelan's own where it differs from the companion tools'; and the keys of the
// interpretation run in its --help.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "interpretation/run_keys.h"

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

// The rows of the Keys section of the help as the page's Keys panel reads them: a name in
// columns 3 to 24, its text from column 25 on, continued on lines that start blank.
std::map<std::string, std::string> keyRows(const std::string& usage) {
    std::map<std::string, std::string> rows;
    std::istringstream lines(usage);
    std::string line, name;
    while (std::getline(lines, line) && line != "Keys:") {
    }
    while (std::getline(lines, line) && !line.empty()) {
        if (line.find_first_not_of(' ') < 25) name = line.substr(2, line.find("  ", 2) - 2);
        std::string& text = rows[name];
        text += (text.empty() ? "" : " ") + line.substr(line.find_first_not_of(' ', 25));
    }
    return rows;
}

// Every key of the run's table is listed in the row of its group, in its own words.
TEST(Options, TheHelpListsEveryKeyOfTheRun) {
    const std::map<std::string, std::string> rows = keyRows(usageText());
    ASSERT_TRUE(rows.contains("Interpretation run") && rows.contains("Fitting aids"));
    for (const RunKey& k : runKeys()) {
        const std::string& row =
            rows.at(k.group == KeyGroup::Run ? "Interpretation run" : "Fitting aids");
        EXPECT_NE(row.find(std::string(k.names) + " " + std::string(k.help)), std::string::npos)
            << k.names << " in: " << row;
    }
    EXPECT_EQ(rows.at("Title screen"), "any key goes on; Esc ends the program");
}

}  // namespace
}  // namespace korvelan
