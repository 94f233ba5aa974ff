// The printed result report, column by column, as the pure lines and as the bytes that
// reach the printer.

#include <gtest/gtest.h>

#include "printing/printing.h"
#include "printing/report.h"
#include "printing/result_notes.h"
#include "records/heap_record.h"
#include "tests/support/harness.h"
#include "tests/support/recording.h"

namespace korvelan {
namespace {

using testing::Rig;

// Three bodies whose fields show the number forms: an angle of -37.6 as -38., an origin
// of 100 km and a moment of -99999.4 written without their points, which do not fit the 6
// columns, values that round to 0.
ModelTable threeBodies() {
    ModelTable t;
    t.rows[0] = {250.0f, FixedText<8>("SPHERE"), -150.0f, 20.0f, -37.6f};
    t.rows[1] = {100000.0f, FixedText<8>("CYLINDER"), 0.4f, 12.5f, 90.0f};
    t.rows[2] = {-0.3f, FixedText<8>("SHEET"), -99999.4f, 999.5f, 0.0f};
    t.nextRow = 4.0f;
    return t;
}

HeapRecord<ProfileData> someProfile() {
    HeapRecord<ProfileData> profile;
    ProfileData& p = *profile;
    p.xMax = 1234.5f;
    p.xMin = -0.125f;  // half of the last place: away from zero
    p.vMax = 85.5f;
    p.vMin = -123456.7f;  // ten characters: too wide for 9 with 2 decimals
    return profile;
}

// The printed columns, counted from 1, over the characters of each line:
//            1111111111222222222233333333334444444444555555555566666666667777
//   1234567890123456789012345678901234567890123456789012345678901234567890123
const std::string Heading =
    "            X(meter)       BODY        M(mV)      h(meter)       P.ang";
const std::string Dashes =
    "           ----------     ---------    -------     --------      -------";
const std::string Body1 = "              250.         SPHERE        -150.        20.          -38.";
const std::string Body2 = "            100000         CYLINDER         0.        13.           90.";
const std::string Body3 = "                0.         SHEET        -99999      1000.            0.";

TEST(ReportLines, TableColumnsAndNumberForms) {
    const std::vector<std::string> lines = resultTable(threeBodies());
    ASSERT_EQ(lines.size(), 5u);
    // Every line starts with the carriage control blank, which is not printed.
    for (const std::string& line : lines) ASSERT_EQ(line[0], ' ');
    EXPECT_EQ(lines[0].substr(1), Heading);
    EXPECT_EQ(lines[1].substr(1), Dashes);
    EXPECT_EQ(lines[2].substr(1), Body1);
    EXPECT_EQ(lines[3].substr(1), Body2);
    EXPECT_EQ(lines[4].substr(1), Body3);
}

TEST(ReportLines, EmptyTableIsHeadingAndDashesAlone) {
    for (const float nextRow : {1.0f, 0.0f, -5.0f, 1.9f}) {
        ModelTable t;
        t.rows[0] = {1.0f, FixedText<8>("SPHERE"), 1.0f, 1.0f, 1.0f};  // left over in storage
        t.nextRow = nextRow;
        const std::vector<std::string> lines = resultTable(t);
        ASSERT_EQ(lines.size(), 2u) << nextRow;
        EXPECT_EQ(lines[0].substr(1), Heading);
        EXPECT_EQ(lines[1].substr(1), Dashes);
    }
}

TEST(ReportLines, FullTableStopsAtThirtyFiveRows) {
    ModelTable t;
    t.nextRow = 1000.0f;  // more rows than the table has
    EXPECT_EQ(resultTable(t).size(), 2u + MaxBodies);
}

TEST(ReportLines, HeaderTitleFileNameAndExtremes) {
    const std::vector<std::string> lines = reportHeader(
        FixedText<40>("SP PROFILE A"), FixedText<20>("VERYLONGNAME_123.DAT"), someProfile());
    ASSERT_EQ(lines.size(), 15u);
    for (const int empty : {1, 2, 3, 5, 6, 7, 8, 10, 11, 14, 15}) {
        EXPECT_EQ(lines[static_cast<std::size_t>(empty - 1)], " ") << "line " << empty;
    }
    // The title starts in column 25 and keeps its blanks to column 64.
    EXPECT_EQ(lines[3], " " + std::string(24, ' ') + "SP PROFILE A" + std::string(28, ' '));
    // The file name is cut to 15 characters.
    EXPECT_EQ(lines[8], "             INPUT FILE  :VERYLONGNAME_12");
    EXPECT_EQ(lines[11], "             Xmax =   1234.50       Xmin=     -.13");
    EXPECT_EQ(lines[12], "             Vmax =     85.50       Vmin=-123456.7");
}

TEST(ReportLines, ControlCharactersInTextsPrintAsBlanks) {
    FixedText<20> name("A\x1b@B");
    const std::vector<std::string> lines =
        reportHeader(FixedText<40>("T\rU"), name, HeapRecord<ProfileData>());
    EXPECT_EQ(lines[3].substr(25, 3), "T U");
    EXPECT_EQ(lines[8].substr(26, 4), "A @B");
}

// Bytes 127..255 are no printable ASCII either: from 128 to 159 an Epson-style printer with
// upper control codes on takes them as commands (0x9B as ESC), and the rest are graphics of
// a code page the report does not choose. Titles, file names and body names (which come
// from a model file as they stand) all print them as blanks.
TEST(ReportLines, BytesAboveAsciiPrintAsBlanks) {
    const std::vector<std::string> header =
        reportHeader(FixedText<40>("T\x9b@U\x7f\xff"), FixedText<20>("\x80N\x9f.DAT\xa0"),
                     HeapRecord<ProfileData>());
    EXPECT_EQ(header[3].substr(25, 6), "T @U  ");
    EXPECT_EQ(header[8].substr(26, 8), " N .DAT ");

    ModelTable t;
    BodyRow row{1.0f, FixedText<8>{}, 1.0f, 1.0f, 1.0f};
    row.bodyName.assign("S\x9bJ\x1b\xe9X");
    t.rows[0] = row;
    t.nextRow = 2.0f;
    const std::string line = resultTable(t)[2];
    EXPECT_EQ(line.substr(28, 8), "S J  X  ");
    // Not one byte of any line is outside printable ASCII.
    for (const std::string& l : {header[3], header[8], line}) {
        for (const char c : l) {
            const auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(b >= 32 && b <= 126) << static_cast<int>(b);
        }
    }
}

// The whole full-mode printout as the printer receives it: CR LF after every line, the
// carriage control dropped, one print job.
TEST(ResultOutput, FullPrintoutReachesThePrinterByteForByte) {
    Rig rig;
    rig.s().state.interpretationState = 2;
    rig.s().state.dataFileName.assign("PROFILE.DAT");
    rig.s().profile = someProfile();
    rig.s().table = threeBodies();
    rig.s().curve.sampleCount = 10;
    rig.type("\"SP PROFILE A\" Enter");
    resultOutput(rig.s(), ResultMode::Full);

    std::string expected = "\r\n\r\n\r\n";
    expected += std::string(24, ' ') + "SP PROFILE A" + std::string(28, ' ') + "\r\n";
    expected += "\r\n\r\n\r\n\r\n";
    expected += "            INPUT FILE  :PROFILE.DAT    \r\n";
    expected += "\r\n\r\n";
    expected += "            Xmax =   1234.50       Xmin=     -.13\r\n";
    expected += "            Vmax =     85.50       Vmin=-123456.7\r\n";
    expected += "\r\n\r\n";
    for (const std::string& line : {Heading, Dashes, Body1, Body2, Body3}) {
        expected += line + "\r\n";
    }
    EXPECT_EQ(rig.printer.text(), expected);
    EXPECT_EQ(rig.printer.jobs(), 1);
    EXPECT_EQ(rig.s().resultTitle.trimmed(), "SP PROFILE A");
}

TEST(ResultOutput, TableOnlyPrintsTheTableIntoTheCallersJob) {
    Rig rig;
    rig.s().state.interpretationState = 2;
    resultOutput(rig.s(), ResultMode::TableOnly);
    EXPECT_EQ(rig.printer.text(), Heading + "\r\n" + Dashes + "\r\n");
}

// While the regional is on, the table ends with its line from column 13, in both modes and
// on the screen of Result notes; off, the table is as ever.
TEST(ResultOutput, TheRegionalsLineFollowsTheTable) {
    ModelTable t = threeBodies();
    t.regional = RegionalBackground{true, 512570.0f, 14.016f, -0.03900765f};
    const std::string line =
        "            Regional: 14.02 mV at x = 512570.00 m, gradient -39.01 mV/km";
    const std::vector<std::string> lines = resultTable(t);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5].substr(1), line);

    Rig rig;
    rig.s().state.interpretationState = 2;
    rig.s().table = t;
    resultOutput(rig.s(), ResultMode::TableOnly);
    EXPECT_TRUE(rig.printer.text().ends_with(Body3 + "\r\n" + line + "\r\n"));

    // Result notes: the line on the row after the bodies' while it waits for its key.
    testing::RecordingRig notes;
    notes.s().state.interpretationState = 2;
    notes.s().table = t;
    notes.s().curve.sampleCount = 10;
    notes.type("Esc Esc");
    resultNotes(notes.s());
    notes.s().table.regional.on = false;
    resultNotes(notes.s());
    const auto yellowOnRow = [&](std::size_t shot, int row) {
        return testing::countColour(notes.keys.shot(shot), 172, resultNotesRowY(row), 635,
                                    resultNotesRowY(row) + 12, 14);
    };
    EXPECT_GT(yellowOnRow(0, 4), 0);
    EXPECT_EQ(yellowOnRow(1, 4), 0);
    EXPECT_GT(yellowOnRow(1, 3), 0);
}

}  // namespace
}  // namespace korvelan
