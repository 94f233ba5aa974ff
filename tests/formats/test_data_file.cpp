// The data file reader: free-format points, line by line, and what a bad file gives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/data_file.h"
#include "formats/free_format.h"

namespace korvelan {
namespace {

using Points = std::vector<std::pair<float, float>>;

// The points of a profile in the order held.
Points pointsOf(const DataProfile& p) {
    Points points;
    for (std::size_t i = 0; i < p.x.size(); ++i) points.emplace_back(p.x[i], p.v[i]);
    return points;
}

Points pointsOf(const DataFileContents& d) {
    return pointsOf(d.profile());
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
    EXPECT_EQ(pointsOf(d), GetParam().points);
    // A byte order mark before the first line changes nothing.
    EXPECT_EQ(pointsOf(parseDataFile("\xEF\xBB\xBF" + std::string(GetParam().text))),
              GetParam().points);
}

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
        GoodFile{"LargestReals", "0 3.4E38\n1 -3.4E38\n", {{0, 3.4e38f}, {1, -3.4e38f}}},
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
    EXPECT_TRUE(d.profiles.empty());
}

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
        // x measured from the offset (the first x) must still be a 32-bit real.
        BadFile{"TooFarFromTheOffset", "3.4e38 2\n0 1\n-3.4e38 1\n", DataFileContents::OutOfRange,
                3},
        BadFile{"ByteOrderMarkAfterTheStart",
                " \xEF\xBB\xBF"
                "1 2\n",
                DataFileContents::NotNumbers, 1},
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

// The reader keeps every point; the records take the first MaxPoints in file order.
TEST(DataFile, KeepsEveryPointAndTheRecordsTheFirstMaxPoints) {
    const DataFileContents exactly = parseDataFile(pointLines(1, MaxPoints));
    EXPECT_EQ(exactly.profile().pointsInFile(), static_cast<std::size_t>(MaxPoints));
    EXPECT_EQ(exactly.profile().pointsDropped(), 0u);

    const DataFileContents more = parseDataFile(pointLines(1, MaxPoints + 220));
    ASSERT_EQ(more.status, DataFileContents::Loaded);
    EXPECT_EQ(more.profile().pointsInFile(), static_cast<std::size_t>(MaxPoints + 220));
    EXPECT_EQ(more.profile().pointsDropped(), 220u);
    EXPECT_EQ(more.profile().x.back(), static_cast<float>(MaxPoints + 220));
    const auto profileRecord = std::make_unique<ProfileData>();
    ProfileData& profile = *profileRecord;
    ModelTable table;
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    table.regional.on = true;
    table.masked[3] = true;
    applyDataFile(more, profile, table, curve);
    EXPECT_EQ(profile.pointCount, MaxPoints);
    EXPECT_EQ(profile.x[0], 1.0f);
    EXPECT_EQ(profile.x[MaxPoints - 1], static_cast<float>(MaxPoints));
    EXPECT_EQ(profile.v[MaxPoints - 1], -static_cast<float>(MaxPoints));
    EXPECT_FALSE(table.regional.on || table.masked[3]) << "a new profile has no regional or masks";

    // Held in reverse, the first points of the file are the last held.
    std::string backwards;
    for (int i = MaxPoints + 220; i >= 1; --i) backwards += std::to_string(i) + " 0\n";
    applyDataFile(parseDataFile(backwards), profile, table, curve);
    EXPECT_EQ(profile.x[0], 221.0f);
    EXPECT_EQ(profile.x[MaxPoints - 1], static_cast<float>(MaxPoints + 220));

    // A bad line after the last point held still makes the file unreadable.
    const DataFileContents bad = parseDataFile(pointLines(1, MaxPoints + 5) + "junk\n");
    EXPECT_EQ(bad.status, DataFileContents::NotNumbers);
    EXPECT_EQ(bad.line, MaxPoints + 6);
}

struct Walk {
    const char* name;
    const char* text;
    bool reversed;
    std::int64_t turnsBackAt;
    Points held;
};

class WalkingDirection : public ::testing::TestWithParam<Walk> {};

TEST_P(WalkingDirection, DecreasingXAreHeldInReverseAndATurnIsNamed) {
    const Walk& w = GetParam();
    const DataFileContents d = parseDataFile(w.text);
    ASSERT_EQ(d.status, DataFileContents::Loaded);
    EXPECT_EQ(d.profile().reversed, w.reversed);
    EXPECT_EQ(d.profile().turnsBackAt, w.turnsBackAt);
    EXPECT_EQ(pointsOf(d), w.held);
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, WalkingDirection,
    ::testing::Values(
        Walk{"Increasing", "0 1\n5 2\n5 3\n9 4\n", false, 0, {{0, 1}, {5, 2}, {5, 3}, {9, 4}}},
        Walk{"Decreasing", "10 1\n5 2\n0 3\n", true, 0, {{0, 3}, {5, 2}, {10, 1}}},
        Walk{"StandingStillThenDecreasing", "5 1\n5 2\n0 3\n", true, 0, {{0, 3}, {5, 2}, {5, 1}}},
        Walk{"OnePlace", "3 1\n3 2\n", false, 0, {{3, 1}, {3, 2}}},
        Walk{"OnePoint", "3 1\n", false, 0, {{3, 1}}},
        // The point whose step goes against the first step that is not zero.
        Walk{"TurningBack",
             "0 1\n10 2\n10 3\n5 4\n20 5\n",
             false,
             4,
             {{0, 1}, {10, 2}, {10, 3}, {5, 4}, {20, 5}}},
        Walk{"DecreasingThenTurningBack", "10 1\n0 2\n5 3\n", false, 3, {{10, 1}, {0, 2}, {5, 3}}}),
    [](const ::testing::TestParamInfo<Walk>& p) { return std::string(p.param.name); });

// Positions that the model file's fields cannot hold are measured from the first, taken from
// the text in double precision; within the plain range they stand as they are.
TEST(DataFile, LargePositionsAreMeasuredFromTheFirst) {
    const DataProfile northings = parseDataFile("5800000.8 1\n5800003.3 2\n5800010 3\n").profile();
    ASSERT_TRUE(northings.hasXOffset);
    EXPECT_EQ(northings.xOffset, 5800000.8);
    EXPECT_EQ(northings.x, (std::vector<float>{0.0f, static_cast<float>(5800003.3 - 5800000.8),
                                               static_cast<float>(5800010.0 - 5800000.8)}));
    EXPECT_EQ(northings.v, (std::vector<float>{1, 2, 3}));

    // The range's ends are plain; one position beyond them measures them all from the first.
    for (const char* plain : {"-99999.99 1\n999999.99 2\n", "0 1\n999999.99 2\n"}) {
        EXPECT_FALSE(parseDataFile(plain).profile().hasXOffset) << plain;
    }
    const DataProfile far = parseDataFile("2 1\n-100000 2\n1000000 3\n").profile();
    EXPECT_TRUE(far.hasXOffset);
    EXPECT_EQ(far.xOffset, 2.0);
    EXPECT_EQ(far.turnsBackAt, 3);
    EXPECT_EQ(far.x, (std::vector<float>{0, -100002, 999998}));

    // Walked backwards: the offset is still the first position of the file.
    const DataProfile back = parseDataFile("x;V\n5800010;1\n5800000,5;2\n").profile();
    EXPECT_TRUE(back.reversed);
    EXPECT_EQ(back.xOffset, 5800010.0);
    EXPECT_EQ(pointsOf(back), (Points{{-9.5f, 2}, {0, 1}}));
}

// Stations along a line 30 degrees east of north, every 10 m (walked backwards for a
// direction of -1), `aside` metres to its right on the even points and to its left on the odd.
std::string obliqueStations(double direction, double aside) {
    std::string text = "Station,Easting,Northing,SP (mV)\n";
    const double a = 30.0 * 3.141592653589793 / 180.0;
    for (int i = 0; i < 11; ++i) {
        const double along = direction * 10.0 * i, off = (i % 2 == 0 ? aside : -aside);
        const double e = 512000.0 + along * std::sin(a) + off * std::cos(a);
        const double n = 5800000.0 + along * std::cos(a) - off * std::sin(a);
        char line[96];
        std::snprintf(line, sizeof line, "%d,%.4f,%.4f,%d\n", i + 1, e, n, i);
        text += line;
    }
    return text;
}

TEST(DataFile, CoordinatesGiveTheDistanceAlongTheLineThroughTheStations) {
    const DataFileContents d = parseDataFile(obliqueStations(1.0, 0.5));
    ASSERT_EQ(d.status, DataFileContents::Loaded);
    const DataProfile& p = d.profile();
    EXPECT_EQ(p.columns.position, DataColumns::Coordinates);
    EXPECT_EQ(p.columns.x, 2);
    EXPECT_EQ(p.columns.northing, 3);
    ASSERT_TRUE(p.hasSurveyLine);
    EXPECT_FALSE(p.hasXOffset) << "distances need no offset";
    EXPECT_NEAR(p.surveyLine.azimuth, 30.0, 1e-3);
    // The origin is the first station's projection: the line runs through the stations' mean,
    // 0.5 / 11 m aside of the line they were put about.
    EXPECT_NEAR(std::hypot(p.surveyLine.easting - 512000.0, p.surveyLine.northing - 5800000.0),
                0.5 / 11.0, 1e-3);
    ASSERT_EQ(p.x.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_NEAR(p.x[i], 10.0 * static_cast<double>(i), 1e-3) << i;
        EXPECT_EQ(p.v[i], static_cast<float>(i));
    }
    EXPECT_NEAR(p.farthestFromLine, 6.0 / 11.0, 1e-3);
    EXPECT_NEAR(p.lineLength, 100.0, 1e-3);
    EXPECT_FALSE(p.lineNotStraight());

    // Walked the other way, x still grows from the first station towards the last, and the
    // line points the other way.
    const DataProfile back = parseDataFile(obliqueStations(-1.0, 0.5)).profile();
    EXPECT_NEAR(back.surveyLine.azimuth, 210.0, 1e-3);
    EXPECT_FALSE(back.reversed);
    EXPECT_NEAR(back.x.back(), 100.0, 1e-3);

    // Stations 6 m aside on a line of 100 m: not straight.
    EXPECT_TRUE(parseDataFile(obliqueStations(1.0, 6.0)).profile().lineNotStraight());
}

// A file of two survey lines, the second walked back, and a third that is far along.
constexpr const char* TwoLines =
    "Line,Distance,SP\n"
    "A,0,1\n"
    "A,10,2\n"
    " B ,10,3\n"
    "B,0,4\n"
    "A,20,5\n"
    "far,2000000,6\n"
    "far,2000010,7\n";

TEST(DataFile, ALineColumnSplitsTheFileIntoProfiles) {
    const DataFileContents every = parseDataFileLines(TwoLines);
    ASSERT_EQ(every.status, DataFileContents::Loaded);
    EXPECT_EQ(every.columns.line, 1);
    EXPECT_EQ(every.lineValues, (std::vector<std::string>{"A", "B", "far"}));
    ASSERT_EQ(every.profiles.size(), 3u);
    const DataProfile& a = every.profiles[0];
    const DataProfile& b = every.profiles[1];
    const DataProfile& far = every.profiles[2];
    EXPECT_TRUE(a.isLine);
    EXPECT_EQ(a.lineValue, "A");
    EXPECT_EQ(pointsOf(a), (Points{{0, 1}, {10, 2}, {20, 5}}));
    EXPECT_FALSE(a.reversed || a.hasXOffset);
    EXPECT_EQ(b.lineValue, "B");
    EXPECT_TRUE(b.reversed);
    EXPECT_EQ(pointsOf(b), (Points{{0, 4}, {10, 3}}));
    EXPECT_TRUE(far.hasXOffset);
    EXPECT_EQ(pointsOf(far), (Points{{0, 6}, {10, 7}}));

    // One line by its value, or the first; a value the file does not hold is an error.
    const DataFileContents one = parseDataFileLine(TwoLines, std::nullopt, {std::nullopt, "B"});
    ASSERT_EQ(one.status, DataFileContents::Loaded);
    ASSERT_EQ(one.profiles.size(), 1u);
    EXPECT_EQ(pointsOf(one), pointsOf(b));
    EXPECT_EQ(parseDataFileLine(TwoLines, std::nullopt, {}).profile().lineValue, "A");
    const DataFileContents none =
        parseDataFileLine(TwoLines, std::nullopt, {ColumnName{1, ""}, "C"});
    EXPECT_EQ(none.status, DataFileContents::NoSuchLine);
    EXPECT_EQ(none.columnError, "it has no line 'C' in column 1 (Line)");

    // Read whole, the file is one profile in file order, which turns back.
    const DataFileContents whole = parseDataFile(TwoLines);
    EXPECT_EQ(whole.lineValues.size(), 3u);
    ASSERT_EQ(whole.profiles.size(), 1u);
    EXPECT_FALSE(whole.profile().isLine);
    EXPECT_EQ(whole.profile().turnsBackAt, 4);
    EXPECT_TRUE(whole.profile().hasXOffset);

    // A line column named by the caller, of a file without a header; it cannot be x or V.
    const std::string plain = "7 0 1\n7 5 2\n8 0 3\n";
    std::string error;
    const DataFileContents named =
        parseDataFileLines(plain, parseColumnRequest("2,3", error), ColumnName{1, ""});
    ASSERT_EQ(named.status, DataFileContents::Loaded);
    EXPECT_EQ(named.lineValues, (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(pointsOf(named.profiles[1]), (Points{{0, 3}}));
    const DataFileContents clash = parseDataFileLines(plain, std::nullopt, ColumnName{1, ""});
    EXPECT_EQ(clash.status, DataFileContents::BadColumns);
    EXPECT_EQ(clash.columnError, "the line column 1 is also a column of x or V");
    EXPECT_EQ(parseDataFileLine("0 1\n", std::nullopt, {std::nullopt, "A"}).status,
              DataFileContents::NoSuchLine);
    EXPECT_EQ(parseDataFileLine("0 1\n", std::nullopt, {}).status, DataFileContents::Loaded);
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
