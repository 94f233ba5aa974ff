// The data file reader: free-format points, line by line, and what a bad file gives.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/data_file.h"
#include "formats/free_format.h"

namespace korvelan {
namespace {

using Points = std::vector<std::pair<float, float>>;

// Pairs x[i] with v[i] for the first pointCount entries, so one vector comparison checks the
// number, order and values of the points. What the arrays hold beyond pointCount is not looked at
// here.
Points pointsOf(const DataFileContents& d) {
    Points p;
    for (int i = 0; i < d.pointCount; ++i) {
        p.emplace_back(d.x[static_cast<std::size_t>(i)], d.v[static_cast<std::size_t>(i)]);
    }
    return p;
}

// `name` becomes the suffix of the generated test name, so it must be unique in the suite and hold
// only letters, digits and underscores. `text` is a C string, so a case cannot contain a zero
// byte.
struct GoodFile {
    const char* name;
    const char* text;
    Points points;
};

class GoodFiles : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodFiles, GiveTheirPoints) {
    const DataFileContents d = parseDataFile(GetParam().text);
    EXPECT_EQ(d.status, DataFileContents::Loaded);
    // Exact float comparison: the expected values need the f suffix or a value float holds
    // exactly, since 13.1 as a double is not the float the reader stores.
    EXPECT_EQ(pointsOf(d), GetParam().points);
    EXPECT_FALSE(d.truncated());
    // Nothing beyond the points.
    for (std::size_t i = static_cast<std::size_t>(d.pointCount); i < MaxPoints; ++i) {
        // In "TrailingLoneXIsNoPoint" pointCount is 2, so the 5 that was read as an x must not be
        // left in x[2]. ASSERT stops at the first stray value instead of reporting up to 1500 of
        // them.
        ASSERT_EQ(d.x[i], 0.0f);
        ASSERT_EQ(d.v[i], 0.0f);
    }
}

// A point takes two numbers and then drops the rest of its line: "30 15 40 16" gives (30, 15), and
// the next point starts on the following line. If the line ends after x, v comes from the next
// line that holds data, past blank and comment lines. Text after the \x1a must stay unread,
// because "X V" following a point would otherwise be an error.
INSTANTIATE_TEST_SUITE_P(
    DataFile, GoodFiles,
    ::testing::Values(
        GoodFile{"BlanksCommaAndCommaWithBlanks",
                 "0 12.5\n10,13.1\n20 , 14\n",
                 {{0, 12.5f}, {10, 13.1f}, {20, 14}}},
        GoodFile{"FourNumbersOnALineGiveOnePoint", "30 15 40 16\n31 17\n", {{30, 15}, {31, 17}}},
        GoodFile{"XAndVOnTwoLines", "50\n17\n60 18\n", {{50, 17}, {60, 18}}},
        GoodFile{"CommaAtTheEndOfTheXLine", "50,\n17\n", {{50, 17}}},
        GoodFile{"TrailingLoneXIsNoPoint", "1 2\n3 4\n5\n", {{1, 2}, {3, 4}}},
        GoodFile{"Exponents",
                 "1.2E3 -3.5e-2\n+4 .5\n5. 1e+2\n-2E0,7\n",
                 {{1200, -0.035f}, {4, 0.5f}, {5, 100}, {-2, 7}}},
        GoodFile{"CrLfLineEnds", "1 2\r\n3 4\r\n\r\n5\r\n6\r\n", {{1, 2}, {3, 4}, {5, 6}}},
        GoodFile{"CrAloneEndsALine", "1 2\r3 4\r", {{1, 2}, {3, 4}}},
        GoodFile{"EmptyAndBlankLinesSkipped", "\n  \n\t\n1 2\n\n\n3\n\n4\n", {{1, 2}, {3, 4}}},
        GoodFile{"TabsAndLeadingBlanks", "\t1\t2\n   3   4   \n", {{1, 2}, {3, 4}}},
        GoodFile{"RestOfTheLineIgnored", "1 2 metres, north\n3,4,x\n", {{1, 2}, {3, 4}}},
        GoodFile{"NoLineEndAtTheEnd", "1 2\n3 4", {{1, 2}, {3, 4}}},
        GoodFile{"TextAfterEndOfFileMarkNotRead", "1 2\n\x1a\nX V\n", {{1, 2}}},
        GoodFile{"TinyValuesReadAsZero", "1e-60 2\n", {{0, 2}}},
        GoodFile{"LargestReals", "3.4E38 -3.4E38\n", {{3.4e38f, -3.4e38f}}},
        // Header lines before the first number and comment lines anywhere hold no data.
        GoodFile{"HeaderLine", "X V\n1 2\n", {{1, 2}}},
        GoodFile{
            "SpreadsheetHeader", "x_m,V_mV\r\n0,12.5\r\n10,13.1\r\n", {{0, 12.5f}, {10, 13.1f}}},
        GoodFile{"LoggerHeaderOfSeveralLines",
                 "Survey of line seven\n\nstation (m)   SP (mV)\n  0   -3\n  5   -4\n",
                 {{0, -3}, {5, -4}}},
        GoodFile{"CommentLinesAnywhere",
                 "# logger 3, 2024-05-01\nx v\n1 2\n  # moved the base\n\t#\n3 4\n# end\n",
                 {{1, 2}, {3, 4}}},
        GoodFile{"CommentBetweenXAndV", "50\n# V follows\n17\n", {{50, 17}}},
        GoodFile{"CommentAfterTheNumbers", "1 2 # first\n3 4\n", {{1, 2}, {3, 4}}}),
    [](const ::testing::TestParamInfo<GoodFile>& p) { return std::string(p.param.name); });

struct BadFile {
    const char* name;
    const char* text;
    DataFileContents::Status status;
    int line;
};

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, GiveNoPointsAndNameTheLine) {
    const DataFileContents d = parseDataFile(GetParam().text);
    EXPECT_EQ(d.status, GetParam().status);
    EXPECT_EQ(d.line, GetParam().line);
    EXPECT_EQ(d.pointCount, 0);
    // Good points ahead of the bad line are discarded too: "TextAfterGoodPoints" starts with x =
    // 1, yet x[0] must be 0.
    EXPECT_EQ(d.x[0], 0.0f);
}

// A '#' is a comment only at the start of a line or after both numbers; in "1 # 2" it stands where
// v is due. 1e39 exceeds the largest float, about 3.4e38, but still counts as a number, so it ends
// the header and gives OutOfRange. The exponent in "FarTooLarge" does not even fit a signed 64-bit
// integer and must give the same status. A lone x is no error, just no point.
INSTANTIATE_TEST_SUITE_P(
    DataFile, BadFiles,
    ::testing::Values(
        // A line holding a number is data: the header ends before it.
        BadFile{"HeaderHoldingANumber", "Profile 7\n1 2\n", DataFileContents::NotNumbers, 1},
        BadFile{"HeaderAfterTheFirstPoint", "1 2\nx_m,V_mV\n3 4\n", DataFileContents::NotNumbers,
                2},
        BadFile{"HashAfterTheFirstNumberIsNoComment", "1 # 2\n", DataFileContents::NotNumbers, 1},
        BadFile{"HugeNumberEndsTheHeader", "x v\n1e39\n", DataFileContents::OutOfRange, 2},
        BadFile{"TextAfterGoodPoints", "1 2\n3 4\n\nend of data\n", DataFileContents::NotNumbers,
                4},
        BadFile{"TextWhereVShouldFollow", "1 2\n5\nhello\n", DataFileContents::NotNumbers, 3},
        BadFile{"TwoCommas", "1 2\n1,,2\n", DataFileContents::NotNumbers, 2},
        BadFile{"CommaFirst", ",1 2\n", DataFileContents::NotNumbers, 1},
        BadFile{"LettersJoinedToANumber", "1 2abc\n", DataFileContents::NotNumbers, 1},
        BadFile{"TwoPoints", "1.2.3 4\n", DataFileContents::NotNumbers, 1},
        BadFile{"ExponentWithoutDigits", "1e 4\n", DataFileContents::NotNumbers, 1},
        BadFile{"SignAlone", "- 4\n", DataFileContents::NotNumbers, 1},
        BadFile{"NotANumberSpelt", "nan 1\n", DataFileContents::NotNumbers, 1},
        BadFile{"Infinity", "1 inf\n", DataFileContents::NotNumbers, 1},
        BadFile{"CrLfLinesCounted", "1 2\r\n3 4\r\nx\r\n", DataFileContents::NotNumbers, 3},
        BadFile{"TooLargeForAReal", "1 2\n1e39 2\n", DataFileContents::OutOfRange, 2},
        BadFile{"FarTooLarge", "1e99999999999999999999 2\n", DataFileContents::OutOfRange, 1},
        BadFile{"Empty", "", DataFileContents::NoPoints, 0},
        BadFile{"OnlyBlankLines", " \n\n\t\r\n", DataFileContents::NoPoints, 0},
        BadFile{"OnlyALoneX", "5\n", DataFileContents::NoPoints, 0},
        BadFile{"HeaderOnly", "x_m,V_mV\n", DataFileContents::NoPoints, 0},
        BadFile{"CommentsOnly", "# a\n   # b\n", DataFileContents::NoPoints, 0},
        BadFile{"HeaderAndALoneX", "x v\n# c\n5\n", DataFileContents::NoPoints, 0}),
    [](const ::testing::TestParamInfo<BadFile>& p) { return std::string(p.param.name); });

// Writes "i -i" lines for i from first to first + count - 1. With first = 1, x equals the line
// number, so a lost or shifted point shows in its value. The final newline lets a caller append
// another line.
std::string pointLines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += std::to_string(i) + " " + std::to_string(-i) + "\n";
    }
    return text;
}

TEST(DataFile, KeepsTheFirst1500PointsAndCountsTheRest) {
    const DataFileContents exactly = parseDataFile(pointLines(1, MaxPoints));
    EXPECT_EQ(exactly.pointCount, MaxPoints);
    EXPECT_FALSE(exactly.truncated());

    const DataFileContents more = parseDataFile(pointLines(1, MaxPoints + 220));
    EXPECT_EQ(more.status, DataFileContents::Loaded);
    EXPECT_EQ(more.pointCount, MaxPoints);
    // pointsInFile goes on counting past the full arrays: 1720 here, against 1500 kept.
    EXPECT_EQ(more.pointsInFile, MaxPoints + 220);
    EXPECT_TRUE(more.truncated());
    EXPECT_EQ(more.x[0], 1.0f);
    // Index 1499 holds the 1500th point, which shows that the first points are kept and not the
    // last.
    EXPECT_EQ(more.x[MaxPoints - 1], 1500.0f);
    EXPECT_EQ(more.v[MaxPoints - 1], -1500.0f);

    // A bad line after the 1500th point still makes the file unreadable.
    const DataFileContents bad = parseDataFile(pointLines(1, MaxPoints + 5) + "junk\n");
    EXPECT_EQ(bad.status, DataFileContents::NotNumbers);
    EXPECT_EQ(bad.line, MaxPoints + 6);
}

TEST(FreeFormat, ReadsIntegersAndStopsAtTheNextLine) {
    const std::string text = "  12 more text\n-3\n+7 ,x\n12.0\n";
    float value = 0;
    // The empty position starts at the top of the text. Room for one value makes the call take one
    // number and skip the rest of the line, so "more text" does no harm.
    RecordResult r = readFreeFormat(text, {}, {&value, 1}, NumberForm::Integer);
    ASSERT_EQ(r.status, RecordStatus::Complete);
    EXPECT_EQ(value, 12.0f);
    EXPECT_EQ(r.next.line, 2);
    // Passing r.next on is what moves the reading forward; an empty position would read the 12
    // again.
    r = readFreeFormat(text, r.next, {&value, 1}, NumberForm::Integer);
    EXPECT_EQ(value, -3.0f);
    r = readFreeFormat(text, r.next, {&value, 1}, NumberForm::Integer);
    EXPECT_EQ(value, 7.0f);
    r = readFreeFormat(text, r.next, {&value, 1}, NumberForm::Integer);
    EXPECT_EQ(r.status, RecordStatus::NotNumbers);
    // "12.0" has a decimal point, so it is no integer. After a failure next.line names the failing
    // line, 4, not the one after it.
    EXPECT_EQ(r.next.line, 4);
    EXPECT_EQ(value, 7.0f) << "a record that fails stores nothing";
}

}  // namespace
}  // namespace korvelan
