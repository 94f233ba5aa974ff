// The model file's format: its writer byte for byte and its reader on hand-made files.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "formats/model_format.h"
#include "records/heap_record.h"
#include "tests/formats/model_records.h"
#include "tests/support/heap.h"

namespace korvelan {
namespace {

using testing::body;
using testing::Records;

TEST(ModelWriter, FreeFormatReals) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "   0.000000E+00"},        {-0.0f, "   0.000000E+00"},
        {12.5f, "      12.500000"},       {-250.0f, "    -250.000000"},
        {1.0f, "       1.000000"},        {0.5f, "   5.000000E-01"},
        {-0.25f, "  -2.500000E-01"},      {9999999.0f, " 9999999.000000"},
        {-1234567.8f, "-1234568.000000"}, {10000000.0f, "   1.000000E+07"},
        {12345678.0f, "   1.234568E+07"}, {0.1f, "   1.000000E-01"},
        {3.14159265f, "       3.141593"}, {1e-45f, "   1.401298E-45"},
        {-3.4e38f, "  -3.400000E+38"},    {0.99999997f, "   9.999999E-01"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatFreeReal(value), text) << value;
    EXPECT_EQ(formatFreeReal(std::numeric_limits<float>::infinity()), std::string(15, '*'));
    EXPECT_EQ(formatFreeReal(std::nanf("")), std::string(15, '*'));
}

TEST(ModelWriter, LinesOfTheirWidths) {
    EXPECT_EQ(bodyLine(body(120, "SPHERE", 50, 10, 30)),
              "   120.00 SPHERE       50.00     10.00     30.00");
    EXPECT_EQ(bodyLine(body(-0.25f, "CYLINDER", 0.5f, 1e6f, 0)),
              "     -.25 CYLINDER       .50 *********       .00");
    EXPECT_EQ(bodyLine(body(-100000, "SHEET", 123456.78f, -99999.99f, 0.004f)),
              "********* SHEET    123456.78 -99999.99       .00");
    EXPECT_EQ(bodyCountLine(3.0f), "     2.00");
    EXPECT_EQ(bodyCountLine(1.0f), "      .00");
    EXPECT_EQ(countLine(1500), "        1500");
    EXPECT_EQ(pairLine(0, 12.5f), "    0.000000E+00       12.500000");
}

TEST(ModelWriter, WholeFileByteForByte) {
    ModelTable table;
    table.rows[0] = body(120, "SPHERE", 50, 10, 30);
    table.rows[1] = body(40.5f, "SHEET", -20, 5, 0);
    table.nextRow = 3.0f;
    const auto profileRecord = std::make_unique<ProfileData>();
    ProfileData& profile = *profileRecord;
    profile.pointCount = 2;
    testing::setEntries(profile.x, {0, 12.5f});
    testing::setEntries(profile.v, {-250, 0.5f});
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    curve.sampleCount = 1;
    testing::setEntries(curve.sampleX, {0});
    testing::setEntries(curve.sampleV, {-1.75f});
    EXPECT_EQ(formatModelFile(table, profile, curve),
              "     2.00\r\n"
              "   120.00 SPHERE       50.00     10.00     30.00\r\n"
              "    40.50 SHEET       -20.00      5.00       .00\r\n"
              "           2\r\n"
              "    0.000000E+00     -250.000000\r\n"
              "       12.500000    5.000000E-01\r\n"
              "           1\r\n"
              "    0.000000E+00       -1.750000\r\n");
    // An empty table still writes its count.
    EXPECT_EQ(formatModelFile(ModelTable{}, HeapRecord<ProfileData>(), HeapRecord<ModelCurve>())
                  .substr(0, 11),
              "      .00\r\n");
}

TEST(ModelReader, RoundTripRestoresTheRecordsAndWritesTheSameBytes) {
    const Records saved;
    const ModelFileContents m = parseModelFile(saved.file());
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    Records restored;
    restored.table = ModelTable{};
    restored.profile = HeapRecord<ProfileData>();
    restored.curve = HeapRecord<ModelCurve>();
    applyModelFile(m, restored.table, restored.profile, restored.curve);
    EXPECT_EQ(restored.file(), saved.file());
    EXPECT_EQ(restored.table.nextRow, 4.0f);
    EXPECT_EQ(restored.table.rows[1].bodyName, FixedText<8>("CYLINDER"));
    EXPECT_EQ(restored.table.rows[1].moment, -1234.5f);
    EXPECT_EQ(restored.profile.pointCount, 40);
    EXPECT_EQ(restored.curve.sampleCount, 98);
    for (std::size_t i = 0; i < 98; ++i) {
        // To the seven significant digits written.
        EXPECT_NEAR(restored.curve.sampleV[i], saved.curve.sampleV[i],
                    5e-7f * std::fabs(saved.curve.sampleV[i]) + 1e-12f);
    }
}

TEST(ModelReader, ApplyKeepsWhatLiesBeyondTheCountsAndClearsTheSamples) {
    Records r;
    r.profile.x[100] = 9.0f;
    r.curve.sampleX[200] = 8.0f;
    r.curve.sampleV[200] = 7.0f;
    const ModelFileContents m =
        parseModelFile("1\n" + bodyLine(body(1, "SPHERE", 1, 1, 1)) + "\n1\n5 6\n1\n7 8\n");
    ASSERT_TRUE(m.complete) << m.problem;
    applyModelFile(m, r.table, r.profile, r.curve);
    EXPECT_EQ(r.table.nextRow, 2.0f);
    EXPECT_EQ(r.table.rows[1].bodyName, FixedText<8>("CYLINDER")) << "later rows stay";
    EXPECT_EQ(r.profile.pointCount, 1);
    EXPECT_EQ(r.profile.x[0], 5.0f);
    EXPECT_EQ(r.profile.x[1], -18.0f) << "points beyond the count keep what they held";
    EXPECT_EQ(r.profile.x[100], 9.0f);
    EXPECT_EQ(r.curve.sampleCount, 1);
    EXPECT_EQ(r.curve.sampleV[0], 8.0f);
    EXPECT_EQ(r.curve.sampleV[1], 0.0f) << "all other samples are cleared";
    EXPECT_EQ(r.curve.sampleV[200], 0.0f);
    EXPECT_EQ(r.curve.sampleX[200], 8.0f) << "sampleX beyond the count stays";
}

TEST(ModelReader, HandWrittenFileWithOddSpacingCommasAndFieldsWithoutPoints) {
    // The body lines field by field: columns 1-9, 11-18, 20-28, 30-38 and 40-48.
    const std::string text =
        std::string("2\r\n") +
        // Numbers without a point, a field with a blank inside, a short line.
        "    12000" + " " + "SPHERE  " + " " + "     5000" + " " + "    1 0  " + "\r\n" +
        // A sign, a blank field, an exponent.
        "  -5     " + " " + "SHEET   " + " " + "+25.5    " + " " + "         " + " " + "     .5E1" +
        "\r\n"
        "\r\n"
        " 3 , trailing words\r\n"
        "0,12.5\r\n"
        "  10   ,   13.1   more\r\n"
        "20\r\n"
        "  14\r\n"
        "   1\r\n"
        "  7.5E-1 -1.2e+2\r\n"
        "\r\n  \r\n\x1a garbage after the end mark";
    const ModelFileContents m = parseModelFile(text);
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    EXPECT_EQ(m.bodyCount, 2.0f);
    EXPECT_EQ(m.rows[0].originX, 120.0f);
    EXPECT_EQ(m.rows[0].bodyName, FixedText<8>("SPHERE"));
    EXPECT_EQ(m.rows[0].moment, 50.0f);
    EXPECT_EQ(m.rows[0].depth, 0.1f) << "'1 0' is 10 without a point: .10";
    EXPECT_EQ(m.rows[0].polAngle, 0.0f) << "a blank field";
    EXPECT_EQ(m.rows[1].originX, -0.05f);
    EXPECT_EQ(m.rows[1].bodyName, FixedText<8>("SHEET"));
    EXPECT_EQ(m.rows[1].moment, 25.5f);
    EXPECT_EQ(m.rows[1].depth, 0.0f);
    EXPECT_EQ(m.rows[1].polAngle, 5.0f);
    ASSERT_EQ(m.pointCount, 3);
    EXPECT_EQ(m.x[1], 10.0f);
    EXPECT_EQ(m.v[1], 13.1f);
    EXPECT_EQ(m.x[2], 20.0f);
    EXPECT_EQ(m.v[2], 14.0f);
    ASSERT_EQ(m.sampleCount, 1);
    EXPECT_EQ(m.sampleX[0], 0.75f);
    EXPECT_EQ(m.sampleV[0], -120.0f);
}

TEST(ModelReader, FixedFields) {
    const std::pair<const char*, float> good[] = {
        {"   120.00", 120.0f}, {"      120", 1.2f}, {"       -5", -0.05f},
        {"         ", 0.0f},   {"", 0.0f},          {"  1 2 . 5", 12.5f},
        {"     -.25", -0.25f}, {"      5E2", 5.0f}, {"   +12345", 123.45f},
        {"   1.5e+1", 15.0f}};
    for (const auto& [field, value] : good) {
        EXPECT_EQ(parseFixedField(field), std::optional<float>(value)) << field;
    }
    for (const char* field :
         {"*********", "    12-3 ", "  abc    ", "    -    ", "   1.2.3 ", "  E5"}) {
        EXPECT_EQ(parseFixedField(field), std::nullopt) << field;
    }
    // Nine asterisks, the mark of a number too wide to be written, and nothing else.
    for (const char* field : {"*********", " ********* ", "*********  "}) {
        EXPECT_TRUE(isAsteriskField(field)) << field;
    }
    for (const char* field :
         {"", "         ", "******** ", "**********", "**** ****", "*1*******"}) {
        EXPECT_FALSE(isAsteriskField(field)) << field;
    }
}

// Values from 1 000 000 up and from -100 000 down need more than the 9 columns of a body
// field (two decimals): the writer puts asterisks there and the row's exact values on its
// "#V" line, which Model input takes in place of the fields. Only a value no line can hold
// (one that is not finite) is lost, and the first row with one is said.
TEST(ModelWriter, RowsWithValuesTooWideForTheirColumns) {
    Records r;
    ModelTable& t = r.table;
    t.rows[0] = body(999999.875f, "SPHERE", -99999.99f, 1, 1);  // the widest that fit
    EXPECT_EQ(firstRowWithTooWideField(t), 0);
    EXPECT_EQ(bodyLine(t.rows[0]).find('*'), std::string::npos);
    EXPECT_EQ(r.file().find("#V"), std::string::npos);
    for (const float tooWide : {1000000.0f, 4.5e6f, -100000.0f, -3e20f}) {
        for (float BodyRow::*field :
             {&BodyRow::originX, &BodyRow::moment, &BodyRow::depth, &BodyRow::polAngle}) {
            Records wide;
            wide.table = r.table;
            wide.table.rows[1].*field = tooWide;
            EXPECT_EQ(firstRowWithTooWideField(wide.table), 0) << tooWide;
            EXPECT_NE(bodyLine(wide.table.rows[1]).find("*********"), std::string::npos);
            const std::string file = wide.file();
            EXPECT_NE(file.find("\r\n#V 2 "), std::string::npos) << tooWide;
            const ModelFileContents m = parseModelFile(file);
            ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
            EXPECT_EQ(m.asteriskRow, 0);
            EXPECT_EQ(m.rows[1].*field, tooWide);
            EXPECT_TRUE(m.valuesAsFound[1]);
        }
    }
    ModelTable lost = t;
    lost.rows[1].moment = NAN;
    EXPECT_EQ(firstRowWithTooWideField(lost), 2);
    EXPECT_FALSE(needsValuesLine(lost, 2));
    // Rows beyond the count are not written and not looked at.
    t.rows[3] = body(1e7f, "SHEET", 1, 1, 1);
    EXPECT_EQ(firstRowWithTooWideField(t), 0);
    EXPECT_FALSE(needsValuesLine(t, 4));
}

// A row of values as found (a refinement's result) keeps every digit: a "#V" line wherever a
// field would read back as another value, written in the shortest form, after the "#H"
// lines and before the regional's; one whose fields hold its values exactly has none, and
// neither has a row typed by hand, whose fields are rounded as they always were.
TEST(ModelWriter, RowsOfValuesAsFoundKeepEveryDigit) {
    Records r;
    r.table.rows[0] = body(183.456787f, "SPHERE", 25000.125f, 0.004f, 20.0f);
    r.table.rows[1] = body(120.5f, "CYLINDER", 50.25f, 10.0f, -30.0f);
    r.table.rows[2] = body(30.0f, "SHEET", 7.0f, 3.0f, 135.0f);
    r.table.lowerDepth[2] = 60.000004f;
    r.table.lowerDepthKnown[2] = true;
    r.table.regional = RegionalBackground{true, 50.0f, 1.23456789f, 0.04f};
    r.table.masked[1] = true;
    const std::string typed = r.file();
    EXPECT_EQ(typed.find("#V"), std::string::npos) << typed;
    EXPECT_NE(typed.find("#H 3 60.000000\r\n"), std::string::npos) << typed;

    r.table.valuesAsFound = {true, true, true};
    const std::string found = r.file();
    EXPECT_TRUE(found.ends_with("\r\n#H 3 60.000004\r\n#V 1 183.45679 25000.125 0.004 20\r\n"
                                "#R 50.000000 1.2345679 4.000000E-02\r\n#X 2\r\n"))
        << found;
    EXPECT_EQ(found.substr(0, found.find("#H")), typed.substr(0, typed.find("#H")));

    const ModelFileContents m = parseModelFile(found);
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    Records back;
    applyModelFile(m, back.table, back.profile, back.curve);
    EXPECT_EQ(back.table.rows[0].originX, 183.456787f);
    EXPECT_EQ(back.table.rows[0].moment, 25000.125f);
    EXPECT_EQ(back.table.rows[0].depth, 0.004f);
    EXPECT_EQ(back.table.lowerDepth[2], 60.000004f);
    EXPECT_EQ(back.table.regional.level, 1.23456789f);
    // Read back as found (the "#V" row, and the sheet whose H 7 digits do not hold), and
    // saved again the same.
    EXPECT_TRUE(back.table.valuesAsFound[0]);
    EXPECT_FALSE(back.table.valuesAsFound[1]);
    EXPECT_TRUE(back.table.valuesAsFound[2]);
    EXPECT_EQ(formatModelFile(back.table, back.profile, back.curve), found);
    EXPECT_EQ(shortestReal(-0.25f), "-0.25");
    EXPECT_EQ(shortestReal(16777216.0f), "16777216");
    EXPECT_EQ(shortestReal(2.0e6f), "2e6");
    EXPECT_EQ(shortestReal(-1.5e-7f), "-1.5e-7");
    EXPECT_EQ(shortestReal(1.0e-45f), "1e-45");
    EXPECT_EQ(shortestReal(3.0e38f), "3e38");
}

// A body field of nine asterisks reads as 0; the rest of the line and of the file is read
// as it stands, and the first row with such a field is noted.
TEST(ModelReader, AsteriskFieldsReadAsZeroAndTheFirstRowIsNoted) {
    const std::string second = bodyLine(body(4.5e6f, "CYLINDER", 1e6f, 2.5f, -2e5f));
    const std::string third = bodyLine(body(-1, "SHEET", -1e9f, 3, 45));
    ASSERT_EQ(second, "********* CYLINDER *********      2.50 *********");
    const std::string text = "3\r\n   120.00 SPHERE       50.00     10.00     30.00\r\n" + second +
                             "\r\n" + third + "\r\n1\r\n4500000 12.5\r\n0\r\n";
    const ModelFileContents m = parseModelFile(text);
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    EXPECT_EQ(m.asteriskRow, 2);
    EXPECT_EQ(m.rows[0].originX, 120.0f);
    EXPECT_EQ(m.rows[1].originX, 0.0f);
    EXPECT_EQ(m.rows[1].bodyName, FixedText<8>("CYLINDER"));
    EXPECT_EQ(m.rows[1].moment, 0.0f);
    EXPECT_EQ(m.rows[1].depth, 2.5f);
    EXPECT_EQ(m.rows[1].polAngle, 0.0f);
    EXPECT_EQ(m.rows[2].originX, -1.0f);
    EXPECT_EQ(m.rows[2].moment, 0.0f);
    EXPECT_EQ(m.rows[2].polAngle, 45.0f);
    EXPECT_EQ(m.x[0], 4500000.0f);
    // A file without them notes none.
    EXPECT_EQ(parseModelFile(Records().file()).asteriskRow, 0);
    // A row's "#V" line gives its values, asterisks or not: the first row lost is then the
    // third.
    const ModelFileContents v = parseModelFile(text + "#V 2 4.5e6 1e6 2.5 -2e5\r\n");
    ASSERT_TRUE(v.complete) << v.problemLine << ": " << v.problem;
    EXPECT_EQ(v.asteriskRow, 3);
    EXPECT_EQ(v.rows[1].originX, 4.5e6f);
    EXPECT_EQ(v.rows[1].polAngle, -2e5f);
    EXPECT_EQ(v.rows[1].bodyName, FixedText<8>("CYLINDER"));
}

struct BadModel {
    const char* name;
    const char* text;
};

class BadModels : public ::testing::TestWithParam<BadModel> {};

TEST_P(BadModels, AreNotComplete) {
    const ModelFileContents m = parseModelFile(GetParam().text);
    EXPECT_FALSE(m.complete);
    EXPECT_GT(m.problemLine, 0);
    EXPECT_FALSE(m.problem.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ModelReader, BadModels,
    ::testing::Values(
        BadModel{"Empty", ""}, BadModel{"DataFile", "0 12.5\n10 13.1\n20 14\n30 15\n"},
        BadModel{"DataFileStartingWithACount", "2 12.5\n10 13.1\n20 14\n30 15\n"},
        BadModel{"CutInTheBodies", "2\n        1.00 SPHERE        1.00      1.00      1.00\n"},
        BadModel{"CutInThePoints", "0\n3\n1 2\n3 4\n"}, BadModel{"CutInAPoint", "0\n1\n1\n"},
        BadModel{"NoSampleCount", "0\n1\n1 2\n"},
        BadModel{"CutInTheSamples", "0\n1\n1 2\n2\n1 2\n"},
        BadModel{"MoreAfterTheSamples", "0\n1\n1 2\n1\n1 2\n3 4\n"},
        BadModel{"TextAsABodyField", "1\n   abc   SPHERE 1 1 1\n1\n1 2\n0\n"},
        BadModel{"EightAsterisksAsABodyField", "1\n********  SPHERE 1 1 1\n1\n1 2\n0\n"},
        BadModel{"BlankBodyLine", "1\n\n1\n1 2\n0\n"},
        BadModel{"RealPointCount", "0\n1.0\n1 2\n0\n"}, BadModel{"ThirtySixBodies", "36\n"},
        BadModel{"NegativeBodyCount", "-1\n1\n1 2\n0\n"}, BadModel{"NoPoints", "0\n0\n0\n"},
        BadModel{"NegativePointCount", "0\n-1\n0\n"},
        BadModel{"MorePointsThanAFileCanHold", "0\n16777217\n1 2\n"},
        BadModel{"MoreSamplesThanAFileCanHold", "0\n1\n1 2\n16777217\n1 2\n"},
        BadModel{"HugeCount", "0\n99999999999999999999\n"},
        BadModel{"NumberOutOfRange", "0\n1\n1 2e39\n0\n"},
        // After the samples only blank lines, comments and well-formed "#H" lines of sheets.
        BadModel{"TextAfterTheSamples", "0\n1\n1 2\n0\nH 1 5\n"},
        BadModel{"LowerDepthOfASphere", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#H 1 60\n"},
        BadModel{"LowerDepthOfARowBeyondTheTable", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H 2 60\n"},
        BadModel{"LowerDepthOfRowZero", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H 0 60\n"},
        BadModel{"LowerDepthTwice", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H 1 60\n#H 1 70\n"},
        BadModel{"LowerDepthNotANumber", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H 1 sixty\n"},
        BadModel{"LowerDepthOutOfRange", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H 1 1e39\n"},
        BadModel{"LowerDepthMissing", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H 1\n"},
        BadModel{"LowerDepthWithMoreWords", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H 1 60 m\n"},
        BadModel{"LowerDepthRowSigned", "1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n#H +1 60\n"},
        // A "#V" line: a row of the table, once, and four finite reals.
        BadModel{"ValuesOfARowBeyondTheTable", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#V 2 1 2 3 4\n"},
        BadModel{"ValuesOfRowZero", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#V 0 1 2 3 4\n"},
        BadModel{"ValuesTwice", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#V 1 1 2 3 4\n#V 1 1 2 3 4\n"},
        BadModel{"ValuesTooFew", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#V 1 1 2 3\n"},
        BadModel{"ValuesTooMany", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#V 1 1 2 3 4 5\n"},
        BadModel{"ValuesNotNumbers", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#V 1 1 2 three 4\n"},
        BadModel{"ValuesOutOfRange", "1\n     1.00 SPHERE        1.00      1.00      1.00\n1\n1 2\n0\n#V 1 1 2e39 3 4\n"},
        BadModel{"ValuesOfAFileWithoutRows", "0\n1\n1 2\n0\n#V 1 1 2 3 4\n"}),
    [](const ::testing::TestParamInfo<BadModel>& p) { return std::string(p.param.name); });

// A sheet's H goes after the samples as "#H <row> <H>", in table order, for the sheets whose
// H is known; Model input reads it back beside its row.
TEST(ModelFile, SheetLowerDepthsRoundTrip) {
    Records r;
    r.table.rows[0] = body(30, "SHEET", 7, 3, 135);
    r.table.lowerDepth[0] = 60.0f;
    r.table.lowerDepthKnown[0] = true;
    r.table.lowerDepth[2] = 0.125f;  // row 3 is a sheet too
    r.table.lowerDepthKnown[2] = true;
    r.table.lowerDepth[1] = 99.0f;  // a cylinder's value is never written
    r.table.lowerDepthKnown[1] = true;
    const std::string file = r.file();
    EXPECT_TRUE(file.ends_with("\r\n#H 1 60.000000\r\n#H 3 1.250000E-01\r\n")) << file;
    EXPECT_EQ(lowerDepthLine(12, -1234.5f), "#H 12 -1234.500000");

    const ModelFileContents m = parseModelFile(file);
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    ModelTable table;
    table.lowerDepthKnown.fill(true);  // what an earlier model left
    const auto profileRecord = std::make_unique<ProfileData>();
    ProfileData& profile = *profileRecord;
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    applyModelFile(m, table, profile, curve);
    EXPECT_TRUE(table.lowerDepthKnown[0]);
    EXPECT_EQ(table.lowerDepth[0], 60.0f);
    EXPECT_FALSE(table.lowerDepthKnown[1]);
    EXPECT_EQ(table.lowerDepth[2], 0.125f);
    EXPECT_EQ(formatModelFile(table, profile, curve), file);

    // A sheet whose H is unknown writes no line, and a model without sheets none at all.
    r.table.lowerDepthKnown[0] = false;
    EXPECT_EQ(r.file().find("#H 1 "), std::string::npos);
    Records noSheets;
    noSheets.table.rows[2] = body(0, "SPHERE", 7, 3, 135);
    noSheets.table.lowerDepthKnown.fill(true);
    EXPECT_EQ(noSheets.file().find('#'), std::string::npos);
}

TEST(ModelReader, BlankLinesAndCommentsAfterTheSamples) {
    const ModelFileContents m = parseModelFile(
        "1\r\n     1.00 SHEET         1.00      1.00      1.00\r\n1\r\n1 2\r\n0\r\n\r\n# fitted by "
        "hand\r\n  #H 1 "
        "5.5\r\n#Hmm, a comment\r\n#\r\n");
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    EXPECT_TRUE(m.lowerDepthKnown[0]);
    EXPECT_EQ(m.lowerDepth[0], 5.5f);
    // Without "#H" lines a sheet's H is unknown.
    EXPECT_FALSE(parseModelFile("1\n     1.00 SHEET         1.00      1.00      1.00\n1\n1 2\n0\n")
                     .lowerDepthKnown[0]);
}

// 35 bodies and full arrays are read; points and samples beyond the capacities are read and
// passed over, and so are the #X lines of the points passed over.
TEST(ModelReader, ThirtyFiveBodiesAndFullArraysAreReadAndWhatIsBeyondPassedOver) {
    std::string text = "35.00\r\n";
    for (int i = 0; i < 35; ++i)
        text += bodyLine(body(static_cast<float>(i), "SPHERE", 1, 1, 1)) + "\r\n";
    text += countLine(MaxPoints + 3) + "\r\n";
    for (int i = 0; i < MaxPoints + 3; ++i) text += pairLine(static_cast<float>(i), 1) + "\r\n";
    text += countLine(MaxSamples + 2) + "\r\n";
    for (int i = 0; i < MaxSamples + 2; ++i) text += pairLine(static_cast<float>(i), 2) + "\r\n";
    const std::string masks = "#X 2\r\n#X 100002\r\n";
    const ModelFileContents m = parseModelFile(text + masks);
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    EXPECT_EQ(m.rowCount, 35);
    EXPECT_EQ(m.rows[34].originX, 34.0f);
    EXPECT_EQ(m.pointCount, MaxPoints);
    EXPECT_EQ(m.pointsDropped(), 3);
    EXPECT_EQ(m.x.back(), static_cast<float>(MaxPoints - 1));
    EXPECT_EQ(m.sampleCount, MaxSamples);
    EXPECT_EQ(m.samplesDropped(), 2);
    EXPECT_EQ(m.sampleV.back(), 2.0f);
    EXPECT_TRUE(m.masked[1]);
    EXPECT_EQ(m.masked.count(), 1u);
    // A point the file does not have is still no point to mask.
    EXPECT_FALSE(parseModelFile(text + "#X 100004\r\n").complete);
}

}  // namespace
}  // namespace korvelan

namespace korvelan {
namespace {

using testing::Records;

// The file of a model of two points with one sheet, followed by `tagged`.
std::string twoPointsThen(const std::string& tagged) {
    return "1\n     1.00 SHEET         1.00      1.00      1.00\n2\n1 2\n3 4\n0\n" + tagged;
}

// Tagged lines that are malformed, repeated or name what the file does not have.
INSTANTIATE_TEST_SUITE_P(
    TaggedLines, BadModels,
    ::testing::Values(BadModel{"RegionalTwice", "0\n1\n1 2\n0\n#R 1 2 3\n#R 1 2 3\n"},
                      BadModel{"RegionalShort", "0\n1\n1 2\n0\n#R 1 2\n"},
                      BadModel{"RegionalLong", "0\n1\n1 2\n0\n#R 1 2 3 4\n"},
                      BadModel{"RegionalAlone", "0\n1\n1 2\n0\n#R\n"},
                      BadModel{"RegionalText", "0\n1\n1 2\n0\n#R 1 level 3\n"},
                      BadModel{"RegionalOutOfRange", "0\n1\n1 2\n0\n#R 1 2 4e38\n"},
                      BadModel{"MaskBeyondThePoints", "0\n1\n1 2\n0\n#X 2\n"},
                      BadModel{"MaskOfPointZero", "0\n1\n1 2\n0\n#X 0\n"},
                      BadModel{"MaskTwice", "0\n2\n1 2\n3 4\n0\n#X 2\n#X 2\n"},
                      BadModel{"MaskSigned", "0\n1\n1 2\n0\n#X +1\n"},
                      BadModel{"MaskReal", "0\n1\n1 2\n0\n#X 1.0\n"},
                      BadModel{"MaskOfTwoPoints", "0\n2\n1 2\n3 4\n0\n#X 1 2\n"},
                      BadModel{"MaskAlone", "0\n1\n1 2\n0\n#X\n"},
                      BadModel{"MaskAfterABadRegional", "0\n1\n1 2\n0\n#X 1\n#R 1 2\n"},
                      BadModel{"SurveyLineShort", "0\n1\n1 2\n0\n#L 512000 5800000\n"},
                      BadModel{"SurveyLineLong", "0\n1\n1 2\n0\n#L 1 2 3 4\n"},
                      BadModel{"SurveyLineText", "0\n1\n1 2\n0\n#L 1 2 north\n"},
                      BadModel{"SurveyLineBeyondADouble", "0\n1\n1 2\n0\n#L 1 2 1e999\n"},
                      BadModel{"SurveyLineTwice", "0\n1\n1 2\n0\n#L 1 2 3\n#L 1 2 3\n"},
                      BadModel{"OffsetAlone", "0\n1\n1 2\n0\n#O\n"},
                      BadModel{"OffsetOfTwo", "0\n1\n1 2\n0\n#O 1 2\n"},
                      BadModel{"OffsetTwice", "0\n1\n1 2\n0\n#O 5800000\n#O 5800000\n"},
                      BadModel{"OffsetBesideASurveyLine", "0\n1\n1 2\n0\n#L 1 2 3\n#O 4\n"},
                      BadModel{"SurveyLineBesideAnOffset", "0\n1\n1 2\n0\n#O 4\n#L 1 2 3\n"}),
    [](const ::testing::TestParamInfo<BadModel>& p) { return std::string(p.param.name); });

// The regional goes after the "#H" lines as one "#R" line while it is on, then a "#X" line
// for each masked point in ascending order; Model input reads them in any order, takes
// other "#" lines (a tag without its blank too) as comments, and writes the same bytes again.
TEST(ModelFile, RegionalAndMaskLinesRoundTrip) {
    Records r;
    r.table.lowerDepth[2] = 60.0f;
    r.table.lowerDepthKnown[2] = true;
    r.table.regional = RegionalBackground{true, 512570.0f, 14.01667f, 0.03900765f};
    r.table.masked[39] = r.table.masked[0] = r.table.masked[17] = true;
    r.table.masked[40] = true;  // beyond the 40 points: never written
    const std::string file = r.file();
    EXPECT_TRUE(
        file.ends_with("\r\n#H 3 60.000000\r\n#R 512570.000000 14.016670 3.900765E-02\r\n"
                       "#X 1\r\n#X 18\r\n#X 40\r\n"))
        << file;

    const std::string shuffled =
        file.substr(0, file.find("#H")) +
        "#X 40\r\n#Regional by hand\r\n#R 512570 14.01667 0.03900765\r\n#X 1\r\n#H 3 60\r\n"
        "#X 18\r\n#X\tcomment? no: a tag and a tab\r\n";
    EXPECT_FALSE(parseModelFile(shuffled).complete);  // "#X" and a tab is a tagged line
    const std::string reordered = shuffled.substr(0, shuffled.rfind("#X\t"));
    const ModelFileContents m = parseModelFile(reordered);
    ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
    ModelTable table;
    table.masked.set();  // what an earlier model left
    const auto profileRecord = std::make_unique<ProfileData>();
    ProfileData& profile = *profileRecord;
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    applyModelFile(m, table, profile, curve);
    EXPECT_TRUE(table.regional.on);
    EXPECT_EQ(table.regional.gradient, 0.03900765f);
    EXPECT_EQ(formatModelFile(table, profile, curve), file);

    // Off, and without masks, the file has none of these lines; Model input then leaves the
    // regional off and no point masked.
    const std::string plain = Records().file();
    EXPECT_EQ(plain.find('#'), std::string::npos);
    applyModelFile(parseModelFile(plain), table, profile, curve);
    EXPECT_FALSE(table.regional.on);
    EXPECT_TRUE(table.masked.none());
    EXPECT_TRUE(parseModelFile(twoPointsThen("#X 2\n#H 1 5\n")).complete);
}

// The survey line and the offset go between the "#H" lines and the "#R" line, each number
// the shortest text of its 64-bit real; they read back exactly, and a file without them
// leaves a profile with neither. A byte order mark before the count is passed over.
TEST(ModelFile, SurveyLineAndOffsetRoundTrip) {
    Records r;
    r.table.rows[2] = body(0, "SHEET", 7, 3, 135);
    r.table.lowerDepth[2] = 60.0f;
    r.table.lowerDepthKnown[2] = true;
    r.table.regional = RegionalBackground{true, 5.0f, 1.0f, 0.5f};
    r.profile.hasSurveyLine = true;
    r.profile.surveyLine = SurveyLine{512340.123456789, 5800000.8, 63.43494882292201};
    r.profile.hasXOffset = true;  // never beside a line: the line is written
    r.profile.xOffset = 99.0;
    const std::string withLine = r.file();
    EXPECT_NE(withLine.find("\r\n#H 3 60.000000\r\n#L 512340.123456789 5800000.8 "
                            "63.43494882292201\r\n#R 5.000000 "),
              std::string::npos)
        << withLine;
    r.profile.hasSurveyLine = false;
    r.profile.xOffset = -5800000.25;
    const std::string withOffset = r.file();
    EXPECT_NE(withOffset.find("\r\n#H 3 60.000000\r\n#O -5800000.25\r\n#R "), std::string::npos)
        << withOffset;

    for (const std::string& file : {withLine, withOffset}) {
        const ModelFileContents m = parseModelFile("\xEF\xBB\xBF" + file);
        ASSERT_TRUE(m.complete) << m.problemLine << ": " << m.problem;
        const auto profileRecord = std::make_unique<ProfileData>();
        ProfileData& profile = *profileRecord;
        ModelTable table;
        const auto curveRecord = std::make_unique<ModelCurve>();
        ModelCurve& curve = *curveRecord;
        applyModelFile(m, table, profile, curve);
        EXPECT_EQ(formatModelFile(table, profile, curve), file);
    }
    const auto profileRecord = std::make_unique<ProfileData>();
    ProfileData& profile = *profileRecord;
    profile.hasXOffset = profile.hasSurveyLine = true;
    ModelTable table;
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    applyModelFile(parseModelFile(Records().file()), table, profile, curve);
    EXPECT_FALSE(profile.hasXOffset || profile.hasSurveyLine);
}

}  // namespace
}  // namespace korvelan
