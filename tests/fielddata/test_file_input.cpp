// File input driven by keys on a headless screen: the name entry, the messages, and that a
// file which cannot be read changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fielddata/file_input.h"
#include "tests/support/recording.h"
#include "widgets/dialogs.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::RecordingRig;
using testing::TempWorkDir;

// Colour numbers as the framebuffer's get() returns them.
constexpr int Grey = 7, LightBlue = 9, Cyan = 3, Yellow = 14;

// Compares x and v whole, not just the first pointCount entries, so values left behind by a longer
// profile count as a difference. Floats must match exactly.
bool sameProfile(const ProfileData& a, const ProfileData& b) {
    return a.x == b.x && a.v == b.v && a.pointCount == b.pointCount && a.xMax == b.xMax &&
           a.xMin == b.xMin && a.vMax == b.vMax && a.vMin == b.vMin && a.startX == b.startX &&
           a.endX == b.endX;
}

// Whether the message box over the plot on `shot` says exactly these lines: the box is
// compared with one drawn on a screen of its own.
bool boxSays(const Framebuffer& shot, std::string_view line1, std::string_view line2,
             std::string_view line3) {
    // The key is queued first because the message waits for one. The box is then read from the
    // reference screen after that key, so this relies on showPlotMessage leaving it standing. Both
    // bounds are included: 391 by 70 pixels, the box alone, so the plot around it has no say.
    RecordingRig reference;
    reference.type("Space");
    showPlotMessage(reference.s(), line1, line2, line3);
    for (int y = 100; y <= 169; ++y) {
        for (int x = 210; x <= 600; ++x) {
            if (shot.get(x, y) != reference.screen().get(x, y)) return false;
        }
    }
    return true;
}

// Compares the plot area with its edges, x 172 to 635 and y 29 to 450. The pull-down column to its
// left is left out, as it may still show the name panel.
bool samePlotArea(const Framebuffer& a, const Framebuffer& b) {
    for (int y = 29; y <= 450; ++y) {
        for (int x = 172; x <= 635; ++x) {
            if (a.get(x, y) != b.get(x, y)) return false;
        }
    }
    return true;
}

// A bench with GOOD.DAT loaded and plotted, and an interpretation under way on it.
struct Loaded {
    // Declared before the bench, so the directory exists when the rig is built and outlives it.
    TempWorkDir dir;
    RecordingRig bench;
    Loaded() {
        dir.write("GOOD.DAT", "0 1\n50 -2\n100 3\n");
        bench.type("\"GOOD.DAT\" Enter");
        // An EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(fileInput(bench.s()));
        Session& s = bench.s();
        // These values differ from what a successful input leaves (nextRow 1, sampleCount 0,
        // sampleV 0), so both a reset and a missing reset can be seen. sampleX and the body names
        // are set to show that they survive one.
        s.table.nextRow = 3.0f;
        s.table.rows[0].bodyName = FixedText<8>("SPHERE");
        s.curve.sampleCount = 2;
        s.curve.sampleV[0] = 4.0f;
        s.curve.sampleX[0] = 7.0f;
    }
};

// What must not change when a File input gives no new profile.
struct Snapshot {
    // Copies the state by value at this moment, so it must be made after the test's setup and
    // before the input under test.
    explicit Snapshot(RecordingRig& b)
        : profile(b.s().profile),
          nextRow(b.s().table.nextRow),
          sampleCount(b.s().curve.sampleCount),
          sampleV(b.s().curve.sampleV),
          plot(b.screen()) {}
    // The name of the data file is not compared, since a refused file may still change it; the
    // tests check it themselves.
    void expectUnchanged(RecordingRig& b) const {
        EXPECT_TRUE(sameProfile(b.s().profile, profile));
        EXPECT_EQ(b.s().table.nextRow, nextRow);
        EXPECT_EQ(b.s().curve.sampleCount, sampleCount);
        EXPECT_EQ(b.s().curve.sampleV, sampleV);
        // The plot area is as it was (the pull-down column may show the name panel).
        for (int y = 29; y <= 450; ++y) {
            for (int x = 172; x <= 635; ++x) {
                // ASSERT stops at the first differing pixel instead of reporting thousands. It
                // leaves only this function; the calling test goes on.
                ASSERT_EQ(b.screen().get(x, y), plot.get(x, y)) << x << "," << y;
            }
        }
    }
    ProfileData profile;
    float nextRow;
    std::int32_t sampleCount;
    std::array<float, MaxSamples> sampleV;
    Framebuffer plot;
};

// The new file is shorter than GOOD.DAT, which had x = 100 in its third point. With two points
// loaded, x[2] must read 0 again, and the start and the extremes must come from the new points.
TEST(FileInput, ReadsThePointsResetsTheInterpretationAndPlots) {
    Loaded l;
    Session& s = l.bench.s();
    l.dir.write("NEXT.DAT", "10 5\n20 6\n");
    s.table.rows[1].bodyName = FixedText<8>("SHEET");
    l.bench.type("\"NEXT.DAT\" Enter");
    EXPECT_TRUE(fileInput(s));
    EXPECT_EQ(s.state.dataFileName.trimmed(), "NEXT.DAT");
    EXPECT_EQ(s.profile.pointCount, 2);
    EXPECT_EQ(s.profile.x[1], 20.0f);
    EXPECT_EQ(s.profile.v[1], 6.0f);
    EXPECT_EQ(s.profile.x[2], 0.0f) << "the longer profile before left nothing behind";
    EXPECT_EQ(s.profile.startX, 10.0f);
    EXPECT_EQ(s.profile.vMax, 6.0f);
    EXPECT_EQ(s.curve.sampleCount, 0);
    EXPECT_EQ(s.curve.sampleV[0], 0.0f);
    EXPECT_EQ(s.curve.sampleX[0], 7.0f) << "sampleX stays in storage";
    EXPECT_EQ(s.table.nextRow, 1.0f);
    EXPECT_EQ(s.table.rows[1].bodyName.trimmed(), "SHEET") << "rows stay in storage";
    EXPECT_GT(countColour(l.bench.screen(), 202, 30, 634, 409, Yellow), 400);
}

// A header line, comment lines (an indented one too) and CR LF line ends add no points: both files
// give 0 12.5, 10 13.1 and 20 -4.
TEST(FileInput, HeaderAndCommentLinesPlotAsTheBareNumbers) {
    TempWorkDir dir;
    dir.write("BARE.DAT", "0 12.5\n10 13.1\n20 -4\n");
    dir.write("LOGGER.DAT",
              "# logger 3\r\nstation (m)   SP (mV)\r\n0 12.5\r\n  # base\r\n10 13.1\r\n20 -4\r\n");
    RecordingRig bare, logger;
    bare.type("\"BARE.DAT\" Enter");
    logger.type("\"LOGGER.DAT\" Enter");
    ASSERT_TRUE(fileInput(bare.s()));
    ASSERT_TRUE(fileInput(logger.s()));
    EXPECT_TRUE(sameProfile(bare.s().profile, logger.s().profile));
    for (int y = 29; y <= 450; ++y) {
        for (int x = 172; x <= 635; ++x) {
            ASSERT_EQ(bare.screen().get(x, y), logger.screen().get(x, y)) << x << "," << y;
        }
    }
}

// A logger's file with a point number and two coordinates before the potential.
constexpr const char* LoggerFile =
    "Point,Easting (UTM 33N),Northing,SP_mV\r\n"
    "1,512340,5800000,12.5\r\n"
    "2,512342.5,5800000.8,13.25\r\n"
    "3,512345,5800001.6,11\r\n";
// Columns 2 and 4 of LoggerFile, the points expected when the header picks the columns; the point
// number and the northing are dropped.
constexpr const char* LoggerPoints = "512340 12.5\n512342.5 13.25\n512345 11\n";

TEST(FileInput, AHeaderChoosingOtherColumnsSaysWhichItTook) {
    TempWorkDir dir;
    dir.write("LOGGER.CSV", LoggerFile);
    dir.write("BARE.DAT", LoggerPoints);
    RecordingRig logger, bare;
    // The Space answers the notice about the columns. That no key remains afterwards shows that
    // the notice did wait for it.
    logger.type("\"LOGGER.CSV\" Enter Space");
    bare.type("\"BARE.DAT\" Enter");
    ASSERT_TRUE(fileInput(logger.s()));
    ASSERT_TRUE(fileInput(bare.s()));
    EXPECT_EQ(logger.keys.remaining(), 0u);
    EXPECT_TRUE(sameProfile(logger.s().profile, bare.s().profile));
    EXPECT_TRUE(boxSays(logger.keys.lastShot(), "The header names the columns taken:",
                        "x from column 2, Easting (UTM 33N)", "V from column 4, SP_mV"));
    // The key took the notice away; the plot is the bare numbers' plot.
    EXPECT_TRUE(samePlotArea(logger.screen(), bare.screen()));

    // Columns asked for are taken without a word.
    RecordingRig asked;
    std::string error;
    // One column is asked for by number and one by name, in another case than the header's SP_mV.
    // No key request means that no notice came up.
    ASSERT_TRUE(readDataFile(asked.s(), "LOGGER.CSV", parseColumnRequest("2,sp_mv", error)));
    EXPECT_EQ(asked.keys.requests(), 0u);
    EXPECT_TRUE(sameProfile(asked.s().profile, bare.s().profile));
}

// With semicolons between the columns, a comma is the decimal sign: "0,0;-1,08" is the point 0,
// -1.08. The header names the first two columns in order, so no notice appears and no key is
// queued for one.
TEST(FileInput, SemicolonsAndDecimalCommasPlotAsThePlainNumbers) {
    TempWorkDir dir;
    dir.write("PLAIN.DAT", "0 -1.08\n2.5 3\n5 12.75\n");
    dir.write("EUROPE.CSV", "x;V\r\n0,0;-1,08\r\n2,5; 3\r\n5;12,75\r\n");
    RecordingRig plain, europe;
    plain.type("\"PLAIN.DAT\" Enter");
    europe.type("\"EUROPE.CSV\" Enter");
    ASSERT_TRUE(fileInput(plain.s()));
    ASSERT_TRUE(fileInput(europe.s()));
    EXPECT_EQ(europe.keys.remaining(), 0u) << "no notice";
    EXPECT_TRUE(sameProfile(plain.s().profile, europe.s().profile));
    EXPECT_TRUE(samePlotArea(plain.screen(), europe.screen()));
}

TEST(FileInput, ANameTypedInAnotherCaseOpensTheOneFileOfThatName) {
    Loaded l;
    Session& s = l.bench.s();
    l.dir.write("next.dat", "10 5\n20 6\n");
    l.bench.type("\"NEXT.DAT\" Enter");
    EXPECT_TRUE(fileInput(s));
    EXPECT_EQ(s.state.dataFileName.trimmed(), "NEXT.DAT") << "the name stays as typed";
    EXPECT_EQ(s.profile.pointCount, 2);

    // With two files of that name but for the case, neither is taken.
    l.dir.write("Next.dat", "1 2\n");
    // Taken after next.dat was loaded, so the refused second try must keep that profile and not
    // GOOD.DAT's.
    const Snapshot before(l.bench);
    l.bench.type("\"NEXT.DAT\" Enter Space");
    EXPECT_FALSE(fileInput(s));
    before.expectUnchanged(l.bench);
    // The light-blue top edge over the pull-down column tells the missing-file message from the
    // grey box that stands over the plot for unreadable files.
    EXPECT_TRUE(allColour(l.bench.keys.lastShot(), 4, 30, 164, 30, LightBlue)) << "Missing file";
}

// Both ways out keep the profile but treat the name differently: Esc drops what was typed and
// keeps GOOD.DAT, while Enter on an empty entry stores the blank name.
TEST(FileInput, EscAndABlankNameChangeNothing) {
    Loaded l;
    Session& s = l.bench.s();
    const Snapshot before(l.bench);
    l.bench.type("\"OTHER\" Esc");
    EXPECT_FALSE(fileInput(s));
    EXPECT_EQ(s.state.dataFileName.trimmed(), "GOOD.DAT");
    before.expectUnchanged(l.bench);

    l.bench.type("Enter");
    EXPECT_FALSE(fileInput(s));
    EXPECT_TRUE(s.state.dataFileName.isBlank());
    EXPECT_EQ(l.bench.keys.remaining(), 0u);
    before.expectUnchanged(l.bench);
}

TEST(FileInput, MissingFileSaysSoAndKeepsTheProfile) {
    Loaded l;
    Session& s = l.bench.s();
    std::filesystem::create_directory(l.dir.path() / "SUBDIR");
    const Snapshot before(l.bench);
    // A directory is no file to read either.
    for (const char* name : {"NOFILE.DAT", "SUBDIR"}) {
        // The Space answers the message. lastShot() then still shows the screen with the message
        // on it, which the final screen no longer does.
        l.bench.type(std::string("\"") + name + "\" Enter Space");
        EXPECT_FALSE(fileInput(s));
        EXPECT_EQ(s.state.dataFileName.trimmed(), name);
        before.expectUnchanged(l.bench);
        // The message waited in a light-blue framed box over the pull-down area...
        const Framebuffer& shot = l.bench.keys.lastShot();
        EXPECT_TRUE(allColour(shot, 4, 30, 164, 30, LightBlue));
        EXPECT_GT(countColour(shot, 30, 68, 130, 83, Grey), 0);
        // The area is 101 by 16 pixels. Fewer grey ones than that means that text in another
        // colour covers part of it.
        EXPECT_LT(countColour(shot, 30, 68, 130, 83, Grey), 101 * 16) << "with its text";
        // ...and the key emptied the area again.
        EXPECT_TRUE(allColour(l.bench.screen(), 4, 30, 164, 131, Cyan));
    }
}

// A file that exists but must be refused; the name becomes the suffix of the test's name.
struct UnreadableFile {
    const char* name;
    const char* content;
};

class UnreadableFiles : public ::testing::TestWithParam<UnreadableFile> {};

// Unlike a missing file, one with unusable content is reported in the box over the plot, and the
// plot must be whole again once the key is pressed.
TEST_P(UnreadableFiles, ShowAMessageOverThePlotAndChangeNothing) {
    Loaded l;
    Session& s = l.bench.s();
    l.dir.write("BAD.DAT", GetParam().content);
    const Snapshot before(l.bench);
    l.bench.type("\"BAD.DAT\" Enter Space");
    EXPECT_FALSE(fileInput(s));
    EXPECT_EQ(l.bench.keys.remaining(), 0u);
    EXPECT_EQ(s.state.dataFileName.trimmed(), "BAD.DAT");
    before.expectUnchanged(l.bench);
    // The message box stood over the plot while it waited, with text in it.
    const Framebuffer& shot = l.bench.keys.lastShot();
    EXPECT_TRUE(allColour(shot, 214, 104, 216, 165, Grey));
    // The text line's area is 344 by 16 pixels; were all of them grey, the box would be empty.
    EXPECT_LT(countColour(shot, 252, 112, 595, 127, Grey), 344 * 16);
}

TEST(FileInput, ALineWithoutTheChosenColumnRefusesTheFile) {
    Loaded l;
    // The added line is the fifth, after the header and three good points. It has three fields,
    // but V was chosen from column 4, so the whole file is refused instead of being cut to the
    // points before it.
    l.dir.write("SHORT.CSV", std::string(LoggerFile) + "4,512347.5,5800002.4\r\n");
    const Snapshot before(l.bench);
    l.bench.type("\"SHORT.CSV\" Enter Space");
    EXPECT_FALSE(fileInput(l.bench.s()));
    before.expectUnchanged(l.bench);
    EXPECT_TRUE(boxSays(l.bench.keys.lastShot(), "The data file could not be read:",
                        "line 5 does not hold numbers.", "Nothing has been changed."));
}

// Three of the files hold no point at all. In "TextAtTheEnd" words after the numbers are no header
// and refuse the file, 4e40 is beyond the range of a float, and "LoneX" has an x without its V.
INSTANTIATE_TEST_SUITE_P(FileInput, UnreadableFiles,
                         ::testing::Values(UnreadableFile{"HeaderOnly", "x_m,V_mV\n"},
                                           UnreadableFile{"CommentsOnly", "# line 7\n#\n"},
                                           UnreadableFile{"TextAtTheEnd", "1 2\n3 4\nend\n"},
                                           UnreadableFile{"HugeNumber", "1 2\n3 4e40\n"},
                                           UnreadableFile{"Empty", ""},
                                           UnreadableFile{"LoneX", "17\n"}),
                         [](const ::testing::TestParamInfo<UnreadableFile>& p) {
                             return std::string(p.param.name);
                         });

TEST(FileInput, MoreThan1500PointsLoadsTheFirstAndSaysSo) {
    TempWorkDir dir;
    std::string text;
    // Each x is its line's index from 0, so the last point kept, number 1500, has x = 1499. V runs
    // from 0 to 6 over and over, which spreads the curve over the plot's height and behind the
    // message box.
    for (int i = 0; i < MaxPoints + 30; ++i)
        text += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
    dir.write("LONG.DAT", text);
    RecordingRig bench;
    bench.type("\"LONG.DAT\" Enter Space");
    // Unlike the refused files, a file that is too long counts as a success: its first points are
    // loaded and the message only tells of the rest.
    EXPECT_TRUE(fileInput(bench.s()));
    EXPECT_EQ(bench.s().profile.pointCount, MaxPoints);
    EXPECT_EQ(bench.s().profile.endX, 1499.0f);
    // The message stood over the drawn plot, and the plot is whole again after the key.
    const Framebuffer& shot = bench.keys.lastShot();
    EXPECT_TRUE(allColour(shot, 214, 104, 216, 165, Grey));
    // Yellow just left of the box shows that the plot was drawn before the message came up.
    EXPECT_GT(countColour(shot, 202, 30, 209, 409, Yellow), 0);
    EXPECT_EQ(countColour(bench.screen(), 210, 100, 600, 169, Grey), 0);
    EXPECT_GT(countColour(bench.screen(), 210, 100, 600, 169, Yellow), 0);
}

}  // namespace
}  // namespace korvelan
