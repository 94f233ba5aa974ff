// korvelan-fit's plans: the CSV as RFC 4180 has it, and the rows as the command lines they
// stand for, with what makes a plan or a row unusable. The plan run as a whole is in
// test_fit_tool_lines.cpp.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "reporting/fit_plan.h"

namespace korvelan::reporting {
namespace {

using Fields = std::vector<std::vector<std::string>>;

// One text and what readCsv must make of it. The name becomes the end of the test's name, so it
// may hold only letters, digits and underscores.
struct CsvCase {
    const char* name;
    std::string text;
    Fields records;
    std::vector<int> lines;             // where each record begins
    std::vector<std::string> bad = {};  // each record's error (when omitted: none has one)
};

// The parameterized suite registers as Texts/Csv, so the plain TEST(Csv, ...) further down can
// share the name without mixing fixtures in one suite.
class Csv : public testing::TestWithParam<CsvCase> {};

TEST_P(Csv, RecordsAndFieldsAsRfc4180HasThem) {
    const CsvCase& c = GetParam();
    const CsvText csv = readCsv(c.text);
    // A malformed record is reported in the record itself, so the error of the whole text stays
    // empty even in the cases that expect a bad record.
    EXPECT_EQ(csv.error, "");
    Fields records;
    std::vector<int> lines;
    std::vector<std::string> bad;
    for (const CsvRecord& r : csv.records) {
        records.push_back(r.fields);
        lines.push_back(r.line);
        bad.push_back(r.error);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
    // An omitted list turns into one empty string for each record read: Plain, with two records,
    // is compared with {"", ""}.
    EXPECT_EQ(bad, c.bad.empty() ? std::vector<std::string>(bad.size()) : c.bad);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Csv,
    testing::Values(CsvCase{"Plain",
                            "file,bodies\nA.DAT,sphere\n",
                            {{"file", "bodies"}, {"A.DAT", "sphere"}},
                            {1, 2}},
                    CsvCase{"CrLfAndNoLastLineEnd", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
                    CsvCase{"LoneCarriageReturns", "a\r1\r", {{"a"}, {"1"}}, {1, 2}},
                    CsvCase{"ByteOrderMark",
                            "\xEF\xBB\xBF"
                            "file\nA\n",
                            {{"file"}, {"A"}},
                            {1, 2}},
                    CsvCase{
                        "EmptyFields", "a,,\n,\n\n", {{"a", "", ""}, {"", ""}, {""}}, {1, 2, 3}},
                    CsvCase{"ACommaEndingTheText", "a,", {{"a", ""}}, {1}},
                    CsvCase{"QuotedCommasQuotesAndLineEnds",
                            "\"3, 4\",\"say \"\"yes\"\"\",\"two\r\nlines\"\nnext,\"\"\n",
                            {{"3, 4", "say \"yes\"", "two\r\nlines"}, {"next", ""}},
                            {1, 3}},
                    CsvCase{"AQuoteInAnUnquotedField",
                            "a\"b,c\nd,e\n",
                            {{"a\"b", "c"}, {"d", "e"}},
                            {1, 2},
                            {"a field that is not quoted holds a quote", ""}},
                    CsvCase{"TextAfterTheClosingQuote",
                            "\"a\"b,c\n",
                            {{"ab", "c"}},
                            {1},
                            {"a quoted field is followed by more than a comma"}}),
    [](const testing::TestParamInfo<CsvCase>& c) { return std::string(c.param.name); });

// The open quote takes in the rest of the text, so this is an error of the whole text. The line
// given is 3, where the quote opens, not the one where the text ends.
TEST(Csv, AQuotedFieldThatIsNeverClosedNamesItsLine) {
    const CsvText csv = readCsv("file\nA.DAT\n\"B.DAT\nC.DAT\n");
    EXPECT_EQ(csv.error, "a quoted field is not closed");
    EXPECT_EQ(csv.errorLine, 3);
}

// Every option is available but --level.
bool noLevel(std::string_view option) {
    return option != "--level";
}

// Header names match whatever their case and surrounding spaces. A yes becomes a bare option,
// another value becomes --name=value, and an empty cell or a no adds nothing, so the empty level
// cells pass although --level is unavailable.
TEST(Plan, RowsAreTheCommandLinesTheyStandFor) {
    const Plan plan = readPlan(
        "File, bodies ,COMPARE,regional,mask,level,columns\n"
        "a.dat,sphere,,YES,\"3,4\",,\n"
        ",,,,,,\n"
        "sub/b.csv,,yes,no,,,\"-2,3\"\n"
        "/data/c.dat,sheet,,,,,\n",
        "survey", noLevel);
    EXPECT_EQ(plan.error, "");
    ASSERT_EQ(plan.rows.size(), 3u);  // the blank row is not counted
    EXPECT_EQ(plan.rows[0].row, 1);
    EXPECT_EQ(plan.rows[1].row, 2);
    EXPECT_EQ(plan.rows[0].arguments,
              (std::vector<std::string>{"--data", "--bodies=sphere", "--regional", "--mask=3,4",
                                        "--", "survey/a.dat"}));
    // The value -2,3 begins with a dash; joined by = it cannot be taken for an option of its own.
    // The -- does the same for the file name.
    EXPECT_EQ(plan.rows[1].arguments,
              (std::vector<std::string>{"--data", "--compare", "--columns=-2,3", "--",
                                        "survey/sub/b.csv"}));
    // An absolute path is not put under the survey directory.
    EXPECT_EQ(plan.rows[2].file, "/data/c.dat");
    for (const PlanRow& r : plan.rows) EXPECT_EQ(r.error, "") << r.row;
}

TEST(Plan, ABadRowIsItsOwnError) {
    const Plan plan = readPlan(
        "file,bodies,compare,level\n"
        "a.dat,sphere,maybe,\n"
        "b.dat,sphere,,yes\n"
        "c.dat,,no,\n"
        ",sphere,,\n"
        "d.dat,sphere\n"
        "e\"x.dat,sphere,,\n"
        "f.dat,sphere,,no\n",
        "", noLevel);
    // Even with every row bad the plan itself has no error.
    EXPECT_EQ(plan.error, "");
    std::vector<std::string> errors;
    for (const PlanRow& r : plan.rows) errors.push_back(r.error);
    // An unavailable option is refused for any value, even the no of row 7, but not for the empty
    // cell of row 1. Row 6 carries the CSV reader's message under its row number.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "row 1: compare: 'maybe' is neither yes nor no",
                          "row 2: level: the option --level is not available",
                          "row 3: it needs bodies, or compare set to yes",
                          "row 4: it names no file",
                          "row 5: it has 2 fields, the header 4",
                          "row 6: a field that is not quoted holds a quote",
                          "row 7: level: the option --level is not available",
                      }));
    EXPECT_EQ(plan.rows[0].file, "a.dat");  // a bad row still says whose it is
    // With no arguments, a bad row leaves no partial command line to be run.
    EXPECT_TRUE(plan.rows[0].arguments.empty());
}

TEST(Plan, APlanThatCannotRunAtAll) {
    // The header is checked before the rows: the doubled column is reported although no row
    // follows. A stray quote in the header stops the whole plan, whereas in a row it spoils that
    // row alone.
    const std::pair<std::string, std::string> cases[] = {
        {"", "it is empty: its header must name the column file"},
        {"bodies\nsphere\n", "the header names no column file"},
        {"file,bodys\na.dat,sphere\n",
         "the header's column 'bodys' is none of file, bodies, "
         "compare, max_bodies, columns, line, regional, level, "
         "mask, robust"},
        {"file,Bodies,BODIES\n", "the header names the column bodies twice"},
        {"file,bodies\n\n,\n", "it has no row after its header"},
        {"file,bodies\na.dat,\"sphere\n", "line 2: a quoted field is not closed"},
        {"fi\"le\na.dat\n", "line 1: a field that is not quoted holds a quote"},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(readPlan(text, "", noLevel).error, error) << text;
    }
}

}  // namespace
}  // namespace korvelan::reporting
