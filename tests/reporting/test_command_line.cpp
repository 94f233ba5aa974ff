// The companion tools' command line: options before or after the operands, in each of their
// forms, "--" and "-", and the bad command lines; count values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reporting/command_line.h"

namespace korvelan::reporting {
namespace {

// The tests parse argument lists against this small option table and check the operands, values
// and flags collected, the message for each bad list, and the range check on counts. The fourth
// field lets --fix be repeated; without it, as with --output, a second use is an error.
constexpr KnownOption KnownOptions[] = {{"--output", "-o", OptionKind::FileName},
                                {"--fix", "", OptionKind::Text, true},
                                {"--json", "", OptionKind::Flag},
                                {"--jobs", "-j", OptionKind::Text}};

// Gives nullopt when the arguments parse and the error text otherwise; what was read lands in
// `line`.
std::optional<std::string> parsed(std::vector<std::string_view> args, CommandLine& line) {
    return parseCommandLine(args, KnownOptions, line);
}

TEST(CommandLine, ReadsEveryFormOfAnOptionAroundTheOperands) {
    CommandLine line;
    // After "--" nothing is read as an option, so "-B.MOD" becomes an operand instead of an
    // unknown option.
    ASSERT_EQ(parsed({"--fix", "angle", "A.MOD", "-oOUT.MOD", "--fix=2:M", "--json", "-j", "3",
                      "--", "-B.MOD", "-"},
                     line),
              std::nullopt);
    EXPECT_EQ(line.operands, (std::vector<std::string>{"A.MOD", "-B.MOD", "-"}));
    EXPECT_EQ(line.value("--output"), "OUT.MOD");
    EXPECT_EQ(line.all("--fix"), (std::vector<std::string>{"angle", "2:M"}));
    EXPECT_TRUE(line.has("--json"));
    // Values are looked up by the long name even when the short form was typed.
    EXPECT_EQ(line.value("--jobs"), "3");
    // For a repeated option value() gives the first one, while all() keeps them in order.
    EXPECT_EQ(line.value("--fix"), "angle");
    EXPECT_FALSE(line.help || line.version);

    CommandLine asked;
    ASSERT_EQ(parsed({"-h", "--version", "--output", "X"}, asked), std::nullopt);
    EXPECT_TRUE(asked.help && asked.version);
}

TEST(CommandLine, SaysWhatIsWrongWithABadOne) {
    // The short and long forms count as one option, so "-o" followed by "--output=" is a repeat,
    // reported under the long name.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases{
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"A.MOD", "--output"}, "option '--output' needs a value"},
        {{"-o", "A", "--output=B"}, "option '--output' given twice"},
        {{"--output="}, "option '--output' needs a file name"},
        {{"--json=yes"}, "option '--json' takes no value"},
    };
    for (const auto& [args, message] : cases) {
        CommandLine line;
        EXPECT_EQ(parsed(args, line), message);
    }
}

TEST(CommandLine, CountValuesAreDigitsWithinTheirRange) {
    EXPECT_EQ(countValue("100000", 1, 1000000), 100000u);
    // "0" and "2000000" are plain digits but fall outside 1 to 1000000; the last value exceeds
    // even 64 bits and must be refused, not wrapped.
    for (const std::string_view bad : {"", "0", "-3", "+3", "1e5", "3.0", " 3", "2000000",
                                       "99999999999999999999999"}) {
        EXPECT_EQ(countValue(bad, 1, 1000000), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace korvelan::reporting
