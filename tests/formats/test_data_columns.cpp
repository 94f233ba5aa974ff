// The columns a data file's points come from (the header's names, --columns), and lines
// of ';'-separated fields with decimal commas.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/data_columns.h"
#include "formats/data_file.h"

namespace korvelan {
namespace {

using Points = std::vector<std::pair<float, float>>;

// Pairs x with v for the first pointCount entries, so a refused file with pointCount 0 gives an
// empty list. The tests compare the pairs with exact float equality: an expected value has to be
// the float the parser gives, which is why fractions in the cases carry an f.
Points pointsOf(const DataFileContents& d) {
    Points p;
    for (int i = 0; i < d.pointCount; ++i) {
        p.emplace_back(d.x[static_cast<std::size_t>(i)], d.v[static_cast<std::size_t>(i)]);
    }
    return p;
}

// The table fixes how a name is matched: letter case and leading blanks don't count, and the word
// has to end where the name does or at a character such as a blank, '_', '-', '/' or ';'. So
// "Easting_m" is a position, while "Stations", "x1" and "Vx" fit neither kind.
TEST(DataColumns, NamesLikeAPositionOrAPotential) {
    struct Name {
        const char* name;
        bool position, potential;
    };
    const Name names[] = {
        {"Easting (UTM 33N)", true, false},
        {"Easting_m", true, false},
        {"x [m]", true, false},
        {"  station", true, false},
        {"CHAINAGE/m", true, false},
        {"northing-utm", true, false},
        {"SP (mV)", false, true},
        {"SP_mV", false, true},
        {"mV", false, true},
        {"v", false, true},
        {"Self-Potential (mV)", false, true},
        {"Voltage;", false, true},
        {"Point", false, false},
        {"Vx", false, false},
        {"Stations", false, false},
        {"x1", false, false},
        {"sp2", false, false},
        {"Value", false, false},
        {"", false, false},
        {"E", false, false},
    };
    for (const Name& n : names) {
        // Both questions are put to each name, so a name that fits one kind must also be turned
        // down for the other. The quotes in the message make leading blanks and the empty name
        // visible.
        EXPECT_EQ(namesPosition(n.name), n.position) << '"' << n.name << '"';
        EXPECT_EQ(namesPotential(n.name), n.potential) << '"' << n.name << '"';
    }
}

// A request is split at its comma into x first and v second. A column given by number has its
// number set, counted from 1; number 0 marks a column given by name.
TEST(DataColumns, RequestIsTwoColumnsByNumberOrName) {
    std::string error;
    const auto numbers = parseColumnRequest("2,4", error);
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->x.number, 2);
    EXPECT_EQ(numbers->v.number, 4);
    // Blanks around a name are dropped and those inside it are kept, since the name has to match
    // the header's field later.
    const auto names = parseColumnRequest(" Easting (UTM 33N) ,SP_mV", error);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->x.number, 0);
    EXPECT_EQ(names->x.name, "Easting (UTM 33N)");
    EXPECT_EQ(names->v.name, "SP_mV");

    // Refused here: fewer or more than two columns, an empty side, the number 0, and the same
    // column twice, where "sp,SP" counts as twice because names are compared without regard to
    // case.
    for (const char* bad : {"2", "", "2,", ",4", "1,2,3", "0,1", "2,2", "sp,SP"}) {
        // Emptied before each call, so that a message left by the previous bad request can't
        // satisfy the check below.
        error.clear();
        EXPECT_FALSE(parseColumnRequest(bad, error)) << '"' << bad << '"';
        EXPECT_FALSE(error.empty()) << '"' << bad << '"';
    }
    // The error still holds the message for "sp,SP" at this point. The exact comparison therefore
    // also shows that a new message replaces the old one and isn't appended to it.
    parseColumnRequest("3,3", error);
    EXPECT_EQ(error, "names the column 3 twice");
}

// A survey logger's file: a point number, UTM coordinates and the potential.
constexpr const char* Logger =
    "Point,Easting (UTM 33N),Northing,SP_mV\n"
    "1,512340,5800000,12.5\n"
    "2,512342.5,5800001,13\n";

// One file text, an optional request and what reading them must give. The status decides which of
// the later members are compared; in the other rows they are fillers, such as the 0, 0 for the
// columns of a refused file. The last two have defaults, so rows that load can leave them out.
struct ColumnCase {
    // Also becomes the test's name through the lambda at the end of the suite, so it must be
    // unique within the suite and made of letters, digits or underscores, as GoogleTest requires.
    const char* name;
    std::string text;
    const char* request;  // as typed after --columns; null for none
    DataFileContents::Status status;
    // Counted from 1, as in a request. The x column may lie to the right of the v column: "3,1" on
    // the line "1 2 3" gives the point (3, 1).
    int x, v;                    // the columns taken (Loaded)
    // Tells apart readings that take the same columns: 1 and 2 may come from a header that names
    // them or from falling back on the first two.
    DataColumns::Source source;  // (Loaded)
    Points points;               // (Loaded)
    int line = 0;                // the line refused (NotNumbers, OutOfRange)
    const char* error = "";      // a part of the reason (BadColumns)
};

constexpr auto Loaded = DataFileContents::Loaded;
constexpr auto NotNumbers = DataFileContents::NotNumbers;
constexpr auto BadColumns = DataFileContents::BadColumns;
constexpr auto FirstTwo = DataColumns::FirstTwo;
constexpr auto Header = DataColumns::Header;
constexpr auto Request = DataColumns::Request;

class Columns : public ::testing::TestWithParam<ColumnCase> {};

// Parses the request as typed, reads the text with it and then compares what the expected status
// makes meaningful.
TEST_P(Columns, ComeFromTheHeaderOrTheRequest) {
    const ColumnCase& c = GetParam();
    // Left empty when the case has no request, which leaves the choice of columns to the header or
    // to the first two.
    std::optional<ColumnRequest> request;
    if (c.request) {
        std::string error;
        request = parseColumnRequest(c.request, error);
        // Requests in the BadColumns cases must parse too, because their fault shows up when they
        // meet the file. "2,EASTING (UTM 33N)" names one column twice, but that can't be known
        // before the header is read.
        ASSERT_TRUE(request) << error;
    }
    const DataFileContents d = parseDataFile(c.text, request);
    // An ASSERT, because the checks below are picked by the expected status and would mean little
    // for a file that ended with another one.
    ASSERT_EQ(d.status, c.status) << d.columnError;
    switch (c.status) {
        case Loaded:
            EXPECT_EQ(d.columns.x, c.x);
            EXPECT_EQ(d.columns.v, c.v);
            EXPECT_EQ(d.columns.source, c.source);
            EXPECT_EQ(pointsOf(d), c.points);
            EXPECT_FALSE(d.decimalCommas);
            break;
        case BadColumns:
            // Looks for a part of the reason, so a BadColumns case has to fill in error: the empty
            // default would be found in whatever text came back.
            EXPECT_NE(d.columnError.find(c.error), std::string::npos) << d.columnError;
            EXPECT_EQ(d.pointCount, 0);
            break;
        default:
            EXPECT_EQ(d.line, c.line);
            EXPECT_EQ(d.pointCount, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, Columns,
    ::testing::Values(
        ColumnCase{"LoggersHeader",
                   Logger,
                   nullptr,
                   Loaded,
                   2,
                   4,
                   Header,
                   {{512340, 12.5f}, {512342.5f, 13}}},
        ColumnCase{"TabsAndTheFirstNamesThatFit",
                   "Line\tOffset\tVx\tV [mV]\tSP\n7\t0\t9\t-3.5\t1\n",
                   nullptr,
                   Loaded,
                   2,
                   4,
                   Header,
                   {{0, -3.5f}}},
        ColumnCase{"NamesAfterBlanks",
                   "Point, Easting_m, SP (mV)\n1, 100, -3\n",
                   nullptr,
                   Loaded,
                   2,
                   3,
                   Header,
                   {{100, -3}}},
        // A spreadsheet that names the first two columns reads as a file without a header,
        // a point's numbers running over two lines as ever.
        ColumnCase{"SpreadsheetNamingTheFirstTwo",
                   "x_m,V_mV,quality\n0,12.5,1\n10\n13.1\n",
                   nullptr,
                   Loaded,
                   1,
                   2,
                   Header,
                   {{0, 12.5f}, {10, 13.1f}}},
        ColumnCase{"HeaderNamingNothing",
                   "Point,E,N,Value\n1,100,200,5\n",
                   nullptr,
                   Loaded,
                   1,
                   2,
                   FirstTwo,
                   {{1, 100}}},
        ColumnCase{"HeaderNamingNoPotential",
                   "Point,Easting,Northing,Value\n1,100,200,5\n",
                   nullptr,
                   Loaded,
                   1,
                   2,
                   FirstTwo,
                   {{1, 100}}},
        ColumnCase{
            "TwoFieldsOnly", "Point,SP\n1,100\n", nullptr, Loaded, 1, 2, FirstTwo, {{1, 100}}},
        ColumnCase{"FieldsBetweenBlanksKeepTheFirstTwo",
                   "Point Easting SP\n1 100 5\n",
                   nullptr,
                   Loaded,
                   1,
                   2,
                   FirstTwo,
                   {{1, 100}}},
        ColumnCase{"OtherFieldsMayHoldText",
                   "Point,Easting,Northing,SP\nP1,100,,5\nP2,102,n/a,6\n",
                   nullptr,
                   Loaded,
                   2,
                   4,
                   Header,
                   {{100, 5}, {102, 6}}},
        ColumnCase{"RequestByNumber",
                   Logger,
                   "3,4",
                   Loaded,
                   3,
                   4,
                   Request,
                   {{5800000, 12.5f}, {5800001, 13}}},
        ColumnCase{"RequestByNameInAnyCase",
                   Logger,
                   "easting (utm 33n),sp_mv",
                   Loaded,
                   2,
                   4,
                   Request,
                   {{512340, 12.5f}, {512342.5f, 13}}},
        ColumnCase{"RequestWithoutAHeader",
                   "1 2 3\n4 5 6\n",
                   "3,1",
                   Loaded,
                   3,
                   1,
                   Request,
                   {{3, 1}, {6, 4}}},
        ColumnCase{
            "RequestByNameBetweenBlanks", "x v q\n1 2 3\n", "Q,x", Loaded, 3, 1, Request, {{3, 1}}},
        ColumnCase{"RequestOfTheFirstTwo", "x,v\n1\n2\n", "1,2", Loaded, 1, 2, Request, {{1, 2}}},
        ColumnCase{
            "NoSuchColumnNumber", Logger, "5,2", BadColumns, 0, 0, Request, {}, 0, "no column 5"},
        ColumnCase{"NoSuchColumnName",
                   Logger,
                   "Easting,SP",
                   BadColumns,
                   0,
                   0,
                   Request,
                   {},
                   0,
                   "no column 'Easting'"},
        ColumnCase{"OneColumnByNumberAndName",
                   Logger,
                   "2,EASTING (UTM 33N)",
                   BadColumns,
                   0,
                   0,
                   Request,
                   {},
                   0,
                   "the same column (2)"},
        ColumnCase{"NoSuchColumnInASemicolonFile",
                   "Point;Easting;SP\n1;2,5;3\n",
                   "4,2",
                   BadColumns,
                   0,
                   0,
                   Request,
                   {},
                   0,
                   "no column 4"},
        // A ';' in a line of a comma file: that line is named, not the ';' reading's view.
        ColumnCase{"ASemicolonInALineOfChosenColumns",
                   std::string(Logger) + "3,512345;1,2\n",
                   "2,4",
                   NotNumbers,
                   0,
                   0,
                   Request,
                   {},
                   4},
        ColumnCase{"NameWithoutAHeader",
                   "1 2 3\n",
                   "x,2",
                   BadColumns,
                   0,
                   0,
                   Request,
                   {},
                   0,
                   "no header line"},
        // Blanks inside the names: they do not line up with the fields.
        ColumnCase{"NamesThatDoNotLineUp",
                   "station (m)   SP (mV)\n0 1\n",
                   "SP,station",
                   BadColumns,
                   0,
                   0,
                   Request,
                   {},
                   0,
                   "no header line"},
        ColumnCase{"ALineWithoutTheChosenColumn",
                   std::string(Logger) + "3,512345,5800002\n",
                   nullptr,
                   NotNumbers,
                   0,
                   0,
                   Header,
                   {},
                   4},
        ColumnCase{"TextInAChosenColumn",
                   std::string(Logger) + "3,512345,5800002,high\n",
                   nullptr,
                   NotNumbers,
                   0,
                   0,
                   Header,
                   {},
                   4},
        ColumnCase{"HugeNumberInAChosenColumn",
                   std::string(Logger) + "3,1e39,5800002,1\n",
                   nullptr,
                   DataFileContents::OutOfRange,
                   0,
                   0,
                   Header,
                   {},
                   4}),
    [](const ::testing::TestParamInfo<ColumnCase>& p) { return std::string(p.param.name); });

// Like ColumnCase but without a request, so the columns come from the header or are the first two.
struct SemicolonCase {
    const char* name;
    const char* text;
    DataFileContents::Status status;
    Points points;  // (Loaded)
    int line = 0;   // (NotNumbers)
};

class Semicolons : public ::testing::TestWithParam<SemicolonCase> {};

TEST_P(Semicolons, SeparateFieldsWithDecimalCommas) {
    const SemicolonCase& c = GetParam();
    const DataFileContents d = parseDataFile(c.text);
    ASSERT_EQ(d.status, c.status);
    // The decimal-comma flag is checked for files that load; a refused file is checked for its
    // line and for having kept no points.
    if (c.status == Loaded) {
        EXPECT_TRUE(d.decimalCommas);
        EXPECT_EQ(pointsOf(d), c.points);
    } else {
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.pointCount, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, Semicolons,
    ::testing::Values(
        SemicolonCase{
            "DecimalCommas", "x;V\r\n0,0;-1,08\r\n2,5;3\r\n", Loaded, {{0, -1.08f}, {2.5f, 3}}},
        SemicolonCase{"BlanksAroundAndPointsToo",
                      " 0,5 ;\t-1,08 \n1.5;2;rest\n",
                      Loaded,
                      {{0.5f, -1.08f}, {1.5f, 2}}},
        SemicolonCase{"WholeNumbersOnly", "0;-3\n5;-4\n", Loaded, {{0, -3}, {5, -4}}},
        SemicolonCase{"VOnTheNextLine", "0,5;\n1,5\n", Loaded, {{0.5f, 1.5f}}},
        SemicolonCase{"LoggersHeader",
                      "Point;Easting;Northing;SP (mV)\n1;512340,5;5800000;12,5\n",
                      Loaded,
                      {{512340.5f, 12.5f}}},
        SemicolonCase{"BlankAfterTheComma", "0;1, 5\n", NotNumbers, {}, 1},
        SemicolonCase{"BareCommasBetweenNumbers", "0,5;1\n1;2,3,4\n", NotNumbers, {}, 2},
        SemicolonCase{"EmptyFirstField", ";1;2\n", NotNumbers, {}, 1},
        // The first reading got further: its line is the one named.
        SemicolonCase{"ASemicolonInAPlainFile", "1 2\n3 4\n5;6\n", NotNumbers, {}, 3}),
    [](const ::testing::TestParamInfo<SemicolonCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan
