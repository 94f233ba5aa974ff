// The columns a data file's points come from (the header's names, --columns, --line), and
// lines of ';'-separated fields with decimal commas.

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

// Pairs x and V by index, the loop bound being taken from x alone, so V must hold at least as many
// values as x. It goes through d.profile(), and the tests call it just for a file whose status has
// been asserted Loaded: a refused one is expected to hold no profile at all.
Points pointsOf(const DataFileContents& d) {
    Points p;
    for (std::size_t i = 0; i < d.profile().x.size(); ++i) {
        p.emplace_back(d.profile().x[i], d.profile().v[i]);
    }
    return p;
}

// Each row goes through kindOfName by itself, with no header around it. The rows pin that case and
// leading blanks don't matter ("CHAINAGE/m", "  station") and that a word must match whole: "Line"
// and "Stn" are known, while "Lines", "Stations", "x1" and "sp2" fall to Other. A unit in metres
// is not enough either, as "Elevation (m)" and a bare "(m)" show.
TEST(DataColumns, NamesOfEachKind) {
    using K = ColumnKind;
    struct Name {
        const char* name;
        K kind;
        // What the name alone can't tell, handed in by the caller. The same spelling therefore
        // stands twice in the table with different answers: "E" is an easting with the flag and
        // Other without it, and "N (m)" a northing or Other.
        bool eBesideN = false;
    };
    const Name names[] = {
        {"Line", K::Line},
        {"Profil-Nr", K::Line},
        {"Linie", K::Line},
        {"traverse", K::Line},
        {"Profile (m)", K::Line},  // a line word wins over the metres
        {"SP (mV)", K::Potential},
        {"SP_mV", K::Potential},
        {"mV", K::Potential},
        {"v", K::Potential},
        {"Self-Potential (mV)", K::Potential},
        {"Voltage;", K::Potential},
        {"SP_m", K::Potential},  // never x, though in metres
        {"Easting (UTM 33N)", K::Easting},
        {"East", K::Easting},
        {"x_utm", K::Easting},  // not the distance x
        {"UTM_E", K::Easting},
        {"E", K::Easting, true},
        {"E", K::Other},  // a lone e is no easting
        {"northing-utm", K::Northing},
        {"Y_UTM", K::Northing},
        {"n_utm", K::Northing},
        {"N (m)", K::Northing, true},
        {"N (m)", K::Other},  // nor a distance in metres
        {"x [m]", K::Distance},
        {"CHAINAGE/m", K::Distance},
        {"Dist", K::Distance},
        {"pos", K::Distance},
        {"Abstand (m)", K::Distance},
        {"Entfernung", K::Distance},
        {"Profilmeter", K::Distance},
        {"Along [m]", K::Distance},
        {"Lfd m", K::Distance},
        {"Elevation (m)", K::Other},
        {"Depth_m", K::Other},
        {"z [m]", K::Other},
        {"h (m)", K::Other},
        {"  station", K::Counter},
        {"Stn", K::Counter},
        {"Point", K::Counter},
        {"Punkt", K::Counter},
        {"Nr.", K::Counter},
        {"No", K::Counter},
        {"ID", K::Counter},
        {"Vx", K::Other},
        {"Stations", K::Other},
        {"x1", K::Other},
        {"sp2", K::Other},
        {"Value", K::Other},
        {"Lines", K::Other},
        {"(m)", K::Other},
        {"", K::Other},
    };
    for (const Name& n : names) {
        // The quotes in the message keep the empty name and the one with leading blanks readable.
        // EXPECT rather than ASSERT lets the remaining names be checked after one fails.
        EXPECT_EQ(kindOfName(n.name, n.eBesideN), n.kind) << '"' << n.name << '"';
    }
}

// The order of a request is x, then the northing if there are three, then V. A result without a
// value means refusal, with the reason left in error.
TEST(DataColumns, RequestIsTwoOrThreeColumnsByNumberOrName) {
    std::string error;
    const auto numbers = parseColumnRequest("2,4", error);
    ASSERT_TRUE(numbers);
    // Column numbers count from 1, which leaves 0 free to mean "given by name", as the check on
    // the easting further down expects.
    EXPECT_EQ(numbers->x.number, 2);
    EXPECT_EQ(numbers->v.number, 4);
    EXPECT_FALSE(numbers->northing);
    // The comma is the one separator here: blanks around a name are dropped, but those inside it
    // stay, so " Easting (UTM 33N) " is kept as "Easting (UTM 33N)".
    const auto names = parseColumnRequest(" Easting (UTM 33N) ,SP_mV", error);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->x.number, 0);
    EXPECT_EQ(names->x.name, "Easting (UTM 33N)");
    EXPECT_EQ(names->v.name, "SP_mV");
    // Three: the easting, the northing and V.
    const auto three = parseColumnRequest("E, 3 ,sp", error);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->x.name, "E");
    ASSERT_TRUE(three->northing);
    // The middle entry is the northing, and V moves to the third place. Numbers and names may be
    // mixed in one request, and the blanks around the 3 don't turn it into a name.
    EXPECT_EQ(three->northing->number, 3);
    EXPECT_EQ(three->v.name, "sp");

    // Refused are a wrong count of columns, an empty entry, the number 0 and a column given twice.
    // Repeats are found between the first and the third entry too ("1,2,1"), and names are
    // compared without regard to case ("sp,SP", "e,n,E").
    for (const char* bad :
         {"2", "", "2,", ",4", "1,2,3,4", "1,,3", "0,1", "2,2", "sp,SP", "1,2,1", "e,n,E"}) {
        // Emptied on each pass, or the message left by the previous request would satisfy the
        // check that this one gives a reason.
        error.clear();
        EXPECT_FALSE(parseColumnRequest(bad, error)) << '"' << bad << '"';
        EXPECT_FALSE(error.empty()) << '"' << bad << '"';
    }
    // The message is compared whole and begins with its verb, so whoever prints it has to put the
    // subject in front.
    parseColumnRequest("3,3", error);
    EXPECT_EQ(error, "names the column 3 twice");
    parseColumnRequest("1,x,1", error);
    EXPECT_EQ(error, "names the column 1 twice");
}

// The text is split at '=': the column stands before it, by number or name as in a column request,
// and the line's value after it. Without an '=' there is a column and no value.
TEST(DataColumns, LineChoiceIsAColumnAndPerhapsALine) {
    std::string error;
    const auto column = parseLineChoice(" Profil ", error);
    ASSERT_TRUE(column && column->column);
    EXPECT_EQ(column->column->name, "Profil");
    EXPECT_FALSE(column->value);
    const auto one = parseLineChoice("2= L 7 ", error);
    ASSERT_TRUE(one && one->column && one->value);
    EXPECT_EQ(one->column->number, 2);
    // The value loses its outer blanks and keeps the inner one, so " L 7 " gives "L 7".
    EXPECT_EQ(*one->value, "L 7");
    // Once an '=' is typed, both sides must hold something other than blanks: "Line=" is an error
    // and is not read as the column alone. Column 0 is refused here as well.
    for (const char* bad : {"", "=A", "Line=", " = ", "0=A"}) {
        error.clear();
        EXPECT_FALSE(parseLineChoice(bad, error)) << '"' << bad << '"';
        EXPECT_FALSE(error.empty()) << '"' << bad << '"';
    }
}

constexpr auto Loaded = DataFileContents::Loaded;
constexpr auto NotNumbers = DataFileContents::NotNumbers;
constexpr auto BadColumns = DataFileContents::BadColumns;
constexpr auto FirstTwo = DataColumns::FirstTwo;
constexpr auto Header = DataColumns::Header;
constexpr auto Request = DataColumns::Request;
constexpr auto AsItStands = DataColumns::AsItStands;

// A survey logger's file: a point number, UTM coordinates of a line running east, and the
// potential.
constexpr const char* Logger =
    "Point,Easting (UTM 33N),Northing,SP_mV\n"
    "1,512340,5800000,12.5\n"
    "2,512342.5,5800000,13\n";

// The rows below name their members, and C++ wants such names in the order of declaration, so
// moving a member here breaks rows that set it together with its neighbours. Members a row leaves
// out keep the defaults given here.
struct ColumnCase {
    const char* name;
    std::string text;
    const char* request = nullptr;  // as typed after --columns; null for none
    DataFileContents::Status status = Loaded;
    // Loaded: the columns taken, where x came from and the points held.
    int x = 0, v = 0, line = 0;
    // Columns 1 and 2 can be reached in several ways, so the numbers alone don't tell how they
    // were chosen. "SpreadsheetNamingTheFirstTwo" and "TwoFieldsOnly" both expect 1 and 2, the
    // former from the header, the latter as FirstTwo.
    DataColumns::Source source = Header;
    DataColumns::Position position = AsItStands;
    // In the order the profile holds them, which may differ from the file's. Where x comes from
    // coordinates the points start at 0: eastings 512340 and 512342.5 at one northing give 0 and
    // 2.5.
    Points points = {};
    int refusedLine = 0;     // NotNumbers, OutOfRange
    // Left empty, it makes the test compare the refused line instead. A refused case must
    // therefore set one of the two, or the line is expected to be 0.
    const char* error = "";  // a part of the reason (BadColumns, NoPositionColumn)
};

class Columns : public ::testing::TestWithParam<ColumnCase> {};

// A case's request takes the same two steps as a typed one: parseColumnRequest reads the text
// without knowing the file, then parseDataFile matches it to the file's columns. So "5,2" passes
// the first step and is refused in the second, because Logger has four columns.
TEST_P(Columns, ComeFromTheHeaderOrTheRequest) {
    const ColumnCase& c = GetParam();
    std::optional<ColumnRequest> request;
    // With no request the optional stays empty, and the choice is left to the header or, failing
    // that, to the first two columns.
    if (c.request) {
        std::string error;
        request = parseColumnRequest(c.request, error);
        // It has to stop here: an empty request passed on would have the columns chosen from the
        // header, and the case would test something else.
        ASSERT_TRUE(request) << error;
    }
    const DataFileContents d = parseDataFile(c.text, request);
    // Fatal on a mismatch, since the Loaded branch reads d.profile() and a refused file has none.
    // The reason is printed to show why a file was turned down.
    ASSERT_EQ(d.status, c.status) << d.columnError;
    if (c.status == Loaded) {
        const DataColumns& taken = d.profile().columns;
        EXPECT_EQ(taken.x, c.x);
        EXPECT_EQ(taken.v, c.v);
        EXPECT_EQ(taken.line, c.line);
        EXPECT_EQ(taken.source, c.source);
        EXPECT_EQ(taken.position, c.position);
        // The floats are compared exactly, with no tolerance: "13.1" in a file must give the very
        // float 13.1f.
        EXPECT_EQ(pointsOf(d), c.points);
        return;
    }
    // Nothing read before the bad line may remain: in "TextInAChosenColumn" two good points come
    // before the refused one, and still no profile is kept.
    EXPECT_TRUE(d.profiles.empty());
    if (*c.error != '\0') {
        // Just a part of the message is looked for, so its wording around that part may change
        // without touching the cases.
        EXPECT_NE(d.columnError.find(c.error), std::string::npos) << d.columnError;
    } else {
        EXPECT_EQ(d.line, c.refusedLine);
    }
}

using C = ColumnCase;
constexpr auto Coordinates = DataColumns::Coordinates;
// A position's source, not the ColumnKind of the same name that the test of the names uses.
constexpr auto Counter = DataColumns::Counter;
constexpr auto Monotonic = DataColumns::Monotonic;

// The rows fix the preference for x: a distance, then coordinates, then a counter, and a monotonic
// column just when the header names none of these. In "ACounterWhenNothingElse" Quality falls from
// 9 to 8 and lies nearer to mV, yet Stn is taken. The last argument turns each row's name into the
// test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    DataFile, Columns,
    ::testing::Values(
        C{.name = "CoordinatesBeforeACounter",
          .text = Logger,
          .x = 2,
          .v = 4,
          .position = Coordinates,
          .points = {{0, 12.5f}, {2.5f, 13}}},
        C{.name = "ADistanceBeforeCoordinatesAndCounters",
          .text = "Station,Easting,Northing,Chainage,SP\n1,500,600,0,1\n2,510,600,10,2\n",
          .x = 4,
          .v = 5,
          .points = {{0, 1}, {10, 2}}},
        C{.name = "ASingleCoordinateAsItStands",
          .text = "Point, Easting_m, SP (mV)\n1, 100, -3\n",
          .x = 2,
          .v = 3,
          .points = {{100, -3}}},
        C{.name = "ACounterWhenNothingElse",
          .text = "Stn,Quality,mV\n1,9,5\n2,8,6\n",
          .x = 1,
          .v = 3,
          .position = Counter,
          .points = {{1, 5}, {2, 6}}},
        C{.name = "AUnitNotAHeight",
          .text = "Elevation (m),Depth_m,Along [m],SP\n100,5,0,1\n101,5,10,2\n",
          .x = 3,
          .v = 4,
          .points = {{0, 1}, {10, 2}}},
        C{.name = "APotentialFirst",
          .text = "SP (mV),x (m),q\n1,0,7\n2,5,7\n",
          .x = 2,
          .v = 1,
          .points = {{0, 1}, {5, 2}}},
        C{.name = "APotentialInMetresIsNoX",
          .text = "mV_m,Reading,Point\n1,2,3\n",
          .x = 3,
          .v = 1,
          .position = Counter,
          .points = {{3, 1}}},
        C{.name = "TheLineColumnAndTheFirstNamesThatFit",
          .text = "Line\tOffset\tVx\tV [mV]\tSP\n7\t0\t9\t-3.5\t1\n",
          .x = 2,
          .v = 4,
          .line = 1,
          .points = {{0, -3.5f}}},
        C{.name = "ALineWordBeforeTheUnits",
          .text = "Profile (m),Distance,SP\nA,0,1\nA,5,2\n",
          .x = 2,
          .v = 3,
          .line = 1,
          .points = {{0, 1}, {5, 2}}},
        // No position named: the nearest column left of V whose numbers only rise or only
        // fall (here they fall, so the points are held in reverse).
        C{.name = "TheNearestMonotonicColumn",
          .text = "Zeit,Code,Wert,SP\n10,7,5,1\n20,7,4,2\n30,7,3,3\n",
          .x = 3,
          .v = 4,
          .position = Monotonic,
          .points = {{3, 3}, {4, 2}, {5, 1}}},
        C{.name = "AMonotonicColumnPastOthers",
          .text = "Zeit,Code,Note,SP\n10,7,a,1\n20,7,b,2\n",
          .x = 1,
          .v = 4,
          .position = Monotonic,
          .points = {{10, 1}, {20, 2}}},
        C{.name = "NoMonotonicColumn",
          .text = "Code,Zeit,SP,Note\n7,10,1,a\n7,10,2,b\n",
          .status = DataFileContents::NoPositionColumn,
          .error = "no column left of 'SP' strictly increases or decreases (its columns: "
                   "'Code', 'Zeit', 'SP', 'Note')"},
        C{.name = "NoColumnLeftOfThePotential",
          .text = "SP,Distance2,q\n1,0,7\n",
          .status = DataFileContents::NoPositionColumn,
          .error = "'SP', 'Distance2', 'q'"},
        // A spreadsheet that names the first two columns reads as a file without a header,
        // a point's numbers running over two lines as ever.
        C{.name = "SpreadsheetNamingTheFirstTwo",
          .text = "x_m,V_mV,quality\n0,12.5,1\n10\n13.1\n",
          .x = 1,
          .v = 2,
          .points = {{0, 12.5f}, {10, 13.1f}}},
        C{.name = "HeaderNamingNoPotential",
          .text = "Point,E,N,Value\n1,100,200,5\n",
          .x = 1,
          .v = 2,
          .source = FirstTwo,
          .points = {{1, 100}}},
        C{.name = "TwoFieldsOnly",
          .text = "Point,SP\n1,100\n",
          .x = 1,
          .v = 2,
          .source = FirstTwo,
          .points = {{1, 100}}},
        C{.name = "FieldsBetweenBlanksKeepTheFirstTwo",
          .text = "Point Easting SP\n1 100 5\n",
          .x = 1,
          .v = 2,
          .source = FirstTwo,
          .points = {{1, 100}}},
        C{.name = "OtherFieldsMayHoldText",
          .text = "Point,Distance,Note,SP\nP1,100,,5\nP2,102,n/a,6\n",
          .x = 2,
          .v = 4,
          .points = {{100, 5}, {102, 6}}},
        C{.name = "RequestByNumber",
          .text = Logger,
          .request = "2,4",
          .x = 2,
          .v = 4,
          .source = Request,
          .points = {{512340, 12.5f}, {512342.5f, 13}}},
        C{.name = "RequestByNameInAnyCase",
          .text = Logger,
          .request = "easting (utm 33n),sp_mv",
          .x = 2,
          .v = 4,
          .source = Request,
          .points = {{512340, 12.5f}, {512342.5f, 13}}},
        C{.name = "RequestOfThreeColumns",
          .text = Logger,
          .request = "2,northing,SP_mV",
          .x = 2,
          .v = 4,
          .source = Request,
          .position = Coordinates,
          .points = {{0, 12.5f}, {2.5f, 13}}},
        C{.name = "RequestWithoutAHeader",
          .text = "1 2 3\n4 5 6\n",
          .request = "3,1",
          .x = 3,
          .v = 1,
          .source = Request,
          .points = {{3, 1}, {6, 4}}},
        C{.name = "RequestByNameBetweenBlanks",
          .text = "x v q\n1 2 3\n",
          .request = "Q,x",
          .x = 3,
          .v = 1,
          .source = Request,
          .points = {{3, 1}}},
        C{.name = "RequestOfTheFirstTwo",
          .text = "x,v\n1\n2\n",
          .request = "1,2",
          .x = 1,
          .v = 2,
          .source = Request,
          .points = {{1, 2}}},
        C{.name = "NoSuchColumnNumber",
          .text = Logger,
          .request = "5,2",
          .status = BadColumns,
          .error = "no column 5"},
        C{.name = "NoSuchColumnName",
          .text = Logger,
          .request = "Easting,SP",
          .status = BadColumns,
          .error = "no column 'Easting'"},
        C{.name = "OneColumnByNumberAndName",
          .text = Logger,
          .request = "2,EASTING (UTM 33N)",
          .status = BadColumns,
          .error = "the same column (2)"},
        C{.name = "OneColumnTwiceOfThree",
          .text = Logger,
          .request = "2,3,northing",
          .status = BadColumns,
          .error = "3 and 'northing' are the same column (3)"},
        C{.name = "NoSuchColumnInASemicolonFile",
          .text = "Point;Easting;SP\n1;2,5;3\n",
          .request = "4,2",
          .status = BadColumns,
          .error = "no column 4"},
        // A ';' in a line of a comma file: that line is named, not the ';' reading's view.
        C{.name = "ASemicolonInALineOfChosenColumns",
          .text = std::string(Logger) + "3,512345;1,2\n",
          .request = "2,4",
          .status = NotNumbers,
          .refusedLine = 4},
        C{.name = "NameWithoutAHeader",
          .text = "1 2 3\n",
          .request = "x,2",
          .status = BadColumns,
          .error = "no header line"},
        // Blanks inside the names: they do not line up with the fields.
        C{.name = "NamesThatDoNotLineUp",
          .text = "station (m)   SP (mV)\n0 1\n",
          .request = "SP,station",
          .status = BadColumns,
          .error = "no header line"},
        C{.name = "ALineWithoutTheChosenColumn",
          .text = std::string(Logger) + "3,512345,5800002\n",
          .status = NotNumbers,
          .refusedLine = 4},
        C{.name = "TextInAChosenColumn",
          .text = std::string(Logger) + "3,512345,5800002,high\n",
          .status = NotNumbers,
          .refusedLine = 4},
        C{.name = "HugeNumberInAChosenColumn",
          .text = std::string(Logger) + "3,1e39,5800002,1\n",
          .status = DataFileContents::OutOfRange,
          .refusedLine = 4}),
    [](const ::testing::TestParamInfo<ColumnCase>& p) { return std::string(p.param.name); });

// Rows fill this by position, so a member put in the middle would shift the values of the rows
// after it. A refused row has to write {} for the points to reach the line numbers.
struct SemicolonCase {
    const char* name;
    const char* text;
    DataFileContents::Status status;
    Points points;      // (Loaded)
    int line = 0;       // (NotNumbers; MixedDecimalMarks: the first decimal comma)
    int otherLine = 0;  // (MixedDecimalMarks: the first decimal point)
};

class Semicolons : public ::testing::TestWithParam<SemicolonCase> {};

// No request is passed, so the columns come from the header or are the first two, just as in a
// file with commas.
TEST_P(Semicolons, SeparateFieldsWithDecimalCommas) {
    const SemicolonCase& c = GetParam();
    const DataFileContents d = parseDataFile(c.text);
    ASSERT_EQ(d.status, c.status);
    if (c.status == Loaded) {
        // Expected even of "WholeNumbersOnly", where no decimal comma occurs: the ';' between the
        // fields is enough to choose this reading.
        EXPECT_TRUE(d.decimalCommas);
        EXPECT_EQ(pointsOf(d), c.points);
    } else {
        EXPECT_EQ(d.line, c.line);
        // Checked for each refusal: a NotNumbers row leaves it at 0, so a second line may be
        // reported for mixed marks alone.
        EXPECT_EQ(d.otherLine, c.otherLine);
        EXPECT_TRUE(d.profiles.empty());
    }
}

// "AGermanExport" joins several rules: the distance in column 2 is preferred to the counter in
// column 1, and the 1.5 inside the remark is not taken for a decimal point beside the commas.
// "VOnTheNextLine" shows that an empty field after the ';' lets V follow on the next line, giving
// the point 0.5, 1.5.
INSTANTIATE_TEST_SUITE_P(
    DataFile, Semicolons,
    ::testing::Values(
        SemicolonCase{
            "DecimalCommas", "x;V\r\n0,0;-1,08\r\n2,5;3\r\n", Loaded, {{0, -1.08f}, {2.5f, 3}}},
        SemicolonCase{
            "BlanksAround", " 0,5 ;\t-1,08 \n1,5;2;rest\n", Loaded, {{0.5f, -1.08f}, {1.5f, 2}}},
        SemicolonCase{"WholeNumbersOnly", "0;-3\n5;-4\n", Loaded, {{0, -3}, {5, -4}}},
        SemicolonCase{"VOnTheNextLine", "0,5;\n1,5\n", Loaded, {{0.5f, 1.5f}}},
        SemicolonCase{"AGermanExport",
                      "Punkt;Abstand (m);SP (mV);Bemerkung\n1;0,0;12,5;gut\n2;2,5;-3;Wiese 1.5\n",
                      Loaded,
                      {{0, 12.5f}, {2.5f, -3}}},
        // A point in a column not taken does not count.
        SemicolonCase{"APointInAnotherColumn", "x;V;T\n0,5;1;12.5\n", Loaded, {{0.5f, 1}}},
        SemicolonCase{"BlankAfterTheComma", "0;1, 5\n", NotNumbers, {}, 1},
        SemicolonCase{"BareCommasBetweenNumbers", "0,5;1\n1;2,3,4\n", NotNumbers, {}, 2},
        SemicolonCase{"EmptyFirstField", ";1;2\n", NotNumbers, {}, 1},
        // The first reading got further: its line is the one named.
        SemicolonCase{"ASemicolonInAPlainFile", "1 2\n3 4\n5;6\n", NotNumbers, {}, 3},
        // A thousand written 1.000 beside decimal commas.
        SemicolonCase{"CommasAndPoints",
                      "x;V\n0;1\n0,5;2\n1.000;3\n",
                      DataFileContents::MixedDecimalMarks,
                      {},
                      3,
                      4},
        SemicolonCase{"PointsAndCommasInVAndX",
                      "x;V\n0;1.5\n2,5;2\n",
                      DataFileContents::MixedDecimalMarks,
                      {},
                      3,
                      2}),
    [](const ::testing::TestParamInfo<SemicolonCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan
