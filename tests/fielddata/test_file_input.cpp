// File input driven by keys on a headless screen: the name entry, the messages, and that a
// file which cannot be read changes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fielddata/file_input.h"
#include "fielddata/plot.h"
#include "records/heap_record.h"
#include "tests/support/recording.h"
#include "widgets/dialogs.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::RecordingRig;
using testing::ScriptedRun;
using testing::TempWorkDir;

// The tests queue keys on a bench, call fileInput or readDataFile, and then inspect the return
// value, the session's records and pixels, either of the final screen or of the last shot, which
// shows what stood there while a key was awaited. Keys must be queued before the call, because the
// call runs through its prompts and messages before it returns. Many expectations come from a
// second bench that gets the same numbers in a plainer form, so profile and plot can be compared
// exactly. These constants are the screen's colour numbers, as the pixel checks use them.
constexpr int Grey = 7, LightBlue = 9, Cyan = 3, Yellow = 14;

// Compares floats exactly, with no tolerance. The == on x and v covers the arrays as a whole, so a
// value left behind past pointCount makes two profiles differ even when their points agree.
bool sameProfile(const ProfileData& a, const ProfileData& b) {
    return a.x == b.x && a.v == b.v && a.pointCount == b.pointCount && a.xMax == b.xMax &&
           a.xMin == b.xMin && a.vMax == b.vMax && a.vMin == b.vMin && a.startX == b.startX &&
           a.endX == b.endX;
}

// Whether the message box over the plot on `shot` says exactly these lines: the box is
// compared with one drawn on a screen of its own.
bool boxSays(const Framebuffer& shot, std::string_view line1, std::string_view line2,
             std::string_view line3) {
    RecordingRig reference;
    // showPlotMessage waits for a key, so the Space must be queued before the call.
    reference.type("Space");
    showPlotMessage(reference.s(), line1, line2, line3);
    for (int y = 100; y <= 169; ++y) {
        for (int x = 210; x <= 600; ++x) {
            if (shot.get(x, y) != reference.screen().get(x, y)) return false;
        }
    }
    return true;
}

// The area starts at x = 172, to the right of the pull-down column, so a name panel still showing
// there makes no difference. Both edges are included: 464 by 422 pixels.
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
    // Declared before the bench, so the directory is set up first and removed last; the files are
    // named relative to it.
    TempWorkDir dir;
    RecordingRig bench;
    Loaded() {
        dir.write("GOOD.DAT", "0 1\n50 -2\n100 3\n");
        bench.type("\"GOOD.DAT\" Enter");
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from its function
        // and cannot be used in a constructor.
        EXPECT_TRUE(fileInput(bench.s()));
        Session& s = bench.s();
        // From here on the records get values that differ from a fresh start, so that a reset
        // shows: a successful load must bring nextRow from 3 to 1 and sampleCount from 2 to 0,
        // while a refused one must leave both as set here.
        s.table.nextRow = 3.0f;
        s.table.rows[0].bodyName = FixedText<8>("SPHERE");
        s.curve.sampleCount = 2;
        s.curve.sampleV[0] = 4.0f;
        s.curve.sampleX[0] = 7.0f;
    }
};

// What must not change when a File input gives no new profile.
struct Snapshot {
    // Take the snapshot right before the input under test. It holds the state of that moment, so a
    // test that has loaded another file since Loaded compares with that file and not with
    // GOOD.DAT.
    explicit Snapshot(RecordingRig& b)
        : profile(b.s().profile),
          nextRow(b.s().table.nextRow),
          sampleCount(b.s().curve.sampleCount),
          sampleV(b.s().curve.sampleV.begin(), b.s().curve.sampleV.end()),
          plot(b.screen()) {}
    // Can be called several times on one snapshot, as long as no input in between succeeds. The
    // data file name is left out on purpose of the comparison: a refused file still leaves its
    // name in the session, and the tests check that separately.
    void expectUnchanged(RecordingRig& b) const {
        EXPECT_TRUE(sameProfile(b.s().profile, *profile));
        EXPECT_EQ(b.s().table.nextRow, nextRow);
        EXPECT_EQ(b.s().curve.sampleCount, sampleCount);
        EXPECT_TRUE(std::equal(sampleV.begin(), sampleV.end(), b.s().curve.sampleV.begin()));
        // The plot area is as it was (the pull-down column may show the name panel).
        for (int y = 29; y <= 450; ++y) {
            for (int x = 172; x <= 635; ++x) {
                // The loop stops at the first differing pixel, as ASSERT returns from this
                // function; that is why it must return void. With EXPECT a changed plot could
                // print close to 200000 failures.
                ASSERT_EQ(b.screen().get(x, y), plot.get(x, y)) << x << "," << y;
            }
        }
    }
    // Members are initialised in the order they are declared, which the constructor's list
    // follows; keep the two in step.
    HeapRecord<ProfileData> profile;
    float nextRow;
    std::int32_t sampleCount;
    std::vector<float> sampleV;
    Framebuffer plot;
};

// Loads a two-point file over the three points of GOOD.DAT, so leftovers can show: x[2] was 100
// before and must be 0 after. The interpretation is reset through its counters and sampleV, while
// sampleX and the body rows keep their old contents.
TEST(FileInput, ReadsThePointsResetsTheInterpretationAndPlots) {
    Loaded l;
    Session& s = l.bench.s();
    l.dir.write("NEXT.DAT", "10 5\n20 6\n");
    // Row 2 gets a name as well, so that the check below can tell a reset of nextRow from a
    // clearing of the rows.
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

TEST(FileInput, HeaderAndCommentLinesPlotAsTheBareNumbers) {
    TempWorkDir dir;
    dir.write("BARE.DAT", "0 12.5\n10 13.1\n20 -4\n");
    // This file has a comment before the header, an indented comment between two points and CRLF
    // line ends. None of them may add a point or shift one.
    dir.write("LOGGER.DAT",
              "# logger 3\r\nstation (m)   SP (mV)\r\n0 12.5\r\n  # base\r\n10 13.1\r\n20 -4\r\n");
    RecordingRig bare, logger;
    // No Space is queued for either file: a header that merely labels the two columns in their
    // usual order is not expected to raise a notice.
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

// A logger's file with a point number and two coordinates before the potential: a line
// running north-north-east, its stations 5 m apart.
constexpr const char* LoggerFile =
    "Point,Easting (UTM 33N),Northing,SP_mV\r\n"
    "1,512340,5800000,12.5\r\n"
    "2,512343,5800004,13.25\r\n"
    "3,512346,5800008,11\r\n";

using Points = std::vector<std::pair<float, float>>;

// The profile and the plot that File input gives for these points in this order.
struct Expected {
    RecordingRig bench;
    // Fills the session straight from the points, without a file or the parser, so the result does
    // not depend on the reading that is being tested.
    explicit Expected(const Points& points) {
        DataProfile profile;
        for (const auto& [x, v] : points) {
            profile.x.push_back(x);
            profile.v.push_back(v);
        }
        // Must come before plotProfile, which draws from the session this call fills.
        applyDataProfile(profile, bench.s().profile, bench.s().table, bench.s().curve);
        plotProfile(bench.s());
    }
};

// One file and what File input makes of it. The name becomes part of the test's name, so it needs
// to be unique and made of letters and digits; lines holds at most three entries, and missing ones
// count as blank.
struct NoticeCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // the notice
    Points points;                   // the points held
};

// "Line,Distance,SP" and two lines of `each` points: A from 0 m up, B from its end back down.
std::string twoLines(int each) {
    std::string text = "Line,Distance,SP\n";
    for (int i = 0; i < each; ++i)
        text += "A," + std::to_string(i) + "," + std::to_string(i % 5) + "\n";
    // B starts at the x where A ended. With each = 3 the x run 0 1 2 2 1 0: point 4 only repeats
    // the 2, so the first step back is at point 5, as the notice says.
    for (int i = each - 1; i >= 0; --i) text += "B," + std::to_string(i) + ",-1\n";
    return text;
}

// The points of twoLines in file order, cut off after held of them. Both loops count held down, so
// B gets what A left: with each = 50015 and held = 100000, A gives 50015 points and B 49985, from
// x = 50014 down to 30.
Points twoLinesPoints(int each, int held) {
    Points points;
    for (int i = 0; i < each && held > 0; ++i, --held) points.emplace_back(i, i % 5);
    for (int i = each - 1; i >= 0 && held > 0; --i, --held) points.emplace_back(i, -1);
    return points;
}

// The x fall from points to 1, one per line, so x never turns back and the file counts as walked
// backwards.
std::string walkedBack(int points) {
    std::string text;
    for (int i = points; i >= 1; --i)
        text += std::to_string(i) + " " + std::to_string(i % 3) + "\n";
    return text;
}

// What is kept of walkedBack: the first MaxPoints lines of the file, then reversed. For 100030
// points the lines kept run from x = 100030 down to 31, so the result rises from 31 to 100030, and
// x = 1 to 30 are the ones left out.
Points walkedBackHeld(int points) {
    Points held;
    for (int i = points - MaxPoints + 1; i <= points; ++i) held.emplace_back(i, i % 3);
    return held;
}

class Notices : public ::testing::TestWithParam<NoticeCase> {};

// File input says what it found in one notice over the plot, which a key takes away; the
// plot is then the plot of the points as held.
TEST_P(Notices, SayWhatFileInputFound) {
    const NoticeCase& c = GetParam();
    TempWorkDir dir;
    dir.write("FILE.DAT", c.text);
    RecordingRig bench;
    // The Space answers the notice. That no key remains afterwards shows that the notice did wait
    // for it.
    bench.type("\"FILE.DAT\" Enter Space");
    ASSERT_TRUE(fileInput(bench.s()));
    EXPECT_EQ(bench.keys.remaining(), 0u);
    ASSERT_LE(c.lines.size(), 3u);
    // Returns a std::string by value. The string views passed to boxSays point into these
    // temporaries, which live until that whole expression ends, so do not keep such a view in a
    // variable.
    const auto line = [&c](std::size_t i) { return i < c.lines.size() ? c.lines[i] : ""; };
    EXPECT_TRUE(boxSays(bench.keys.lastShot(), line(0), line(1), line(2)));
    // Compared after the notice has gone, so this also checks that the plot under the box came
    // back complete.
    Expected expected(c.points);
    EXPECT_TRUE(sameProfile(bench.s().profile, expected.bench.s().profile));
    EXPECT_TRUE(samePlotArea(bench.screen(), expected.bench.screen()));
}

// The counts in the notices are written out for MaxPoints = 100000 and must follow it if it
// changes. In EveryMatter each line has 50015 points: B's first, point 50016, repeats x = 50014,
// and point 50017 is the first to step back. In AMonotonicColumn, Code stays at 7 while Zeit rises
// from 10 to 20, so x is taken from column 1.
INSTANTIATE_TEST_SUITE_P(
    FileInput, Notices,
    ::testing::Values(
        NoticeCase{"ColumnsOfAGermanExport",
                   "Punkt;Abstand (m);SP (mV);Bemerkung\r\n1;0,0;12,5;gut\r\n2;2,5;13,25;\r\n"
                   "3;5;11;nass\r\n",
                   {"The header names the columns taken:", "x from column 2, Abstand (m)",
                    "V from column 3, SP (mV)"},
                   {{0, 12.5f}, {2.5f, 13.25f}, {5, 11}}},
        NoticeCase{"Coordinates",
                   LoggerFile,
                   {"The header names the columns taken:", "x along the line of columns 2 and 3",
                    "V from column 4, SP_mV"},
                   {{0, 12.5f}, {5, 13.25f}, {10, 11}}},
        NoticeCase{"AMonotonicColumn",
                   "Zeit,Code,SP\n10,7,1\n20,7,2\n",
                   {"The header names V but no column for x:",
                    "x from column 1 (only rising), Zeit", "V from column 3, SP"},
                   {{10, 1}, {20, 2}}},
        NoticeCase{"WalkedBackwards",
                   "30 1\n20 2\n10 3\n",
                   {"The x decrease along the file:", "the points are read in reverse."},
                   {{10, 3}, {20, 2}, {30, 1}}},
        NoticeCase{"TurningBack",
                   "0 1\n10 2\n5 3\n",
                   {"x turns back at point 3:", "the points are read in file order."},
                   {{0, 1}, {10, 2}, {5, 3}}},
        NoticeCase{"TwoLinesReadWhole",
                   twoLines(3),
                   {"Columns: x 2, V 3", "2 survey lines, read as one profile.",
                    "x turns back at point 5."},
                   twoLinesPoints(3, 6)},
        NoticeCase{
            "ManyPointsWalkedBackwards",
            walkedBack(MaxPoints + 30),
            {"First 100000 points kept, 30 left out.", "x decrease: the points read in reverse."},
            walkedBackHeld(MaxPoints + 30)},
        // Four matters: the survey lines give way.
        NoticeCase{"EveryMatter",
                   twoLines(MaxPoints / 2 + 15),
                   {"Columns: x 2, V 3", "First 100000 points kept, 30 left out.",
                    "x turns back at point 50017."},
                   twoLinesPoints(MaxPoints / 2 + 15, MaxPoints)}),
    [](const ::testing::TestParamInfo<NoticeCase>& p) { return std::string(p.param.name); });

// A profile walked backwards is interpreted as the same profile walked forwards: a body gets
// its curve and the model saved is the same, byte for byte.
TEST(FileInput, AProfileWalkedBackwardsIsInterpretedAsWalkedForwards) {
    TempWorkDir dir;
    std::string forwards, backwards;
    for (int i = 0; i <= 40; ++i)
        forwards += std::to_string(5 * i) + " " + std::to_string(i % 7) + "\n";
    // The same 41 stations from 0 to 200, each with the same value as in the forward file; only
    // the order of the lines differs.
    for (int i = 40; i >= 0; --i)
        backwards += std::to_string(5 * i) + " " + std::to_string(i % 7) + "\n";
    dir.write("FWD.DAT", forwards);
    dir.write("BACK.DAT", backwards);
    // Runs the program from start to exit with one key script: load the file, enter a body with
    // its values, save the model under the file's name plus .MOD, and leave. The run is returned,
    // not just its exit code, because its session is inspected afterwards.
    const auto run = [](const std::string& name, const std::string& notice) {
        auto r =
            std::make_unique<ScriptedRun>("Enter Enter \"" + name + "\" Enter " + notice +
                                          " \"P\" \"50\" Enter \"10\" Enter \"30\" Enter \"y\" Esc"
                                          " Down Down Enter \"" +
                                          name + ".MOD\" Enter Esc \"y\"");
        EXPECT_EQ(r->run(), 0) << r->errors();
        return r;
    };
    const auto fwd = run("FWD.DAT", "");
    // Only the backward file raises a notice, so only its script has the extra Space; without it
    // the keys that follow would be out of step with the prompts.
    const auto back = run("BACK.DAT", "Space");
    // Guards the comparison of the saved files: two models without a curve could also be equal,
    // and would prove nothing.
    EXPECT_GT(back->session().curve.sampleCount, 100);
    EXPECT_EQ(dir.read("BACK.DAT.MOD"), dir.read("FWD.DAT.MOD"));
    EXPECT_TRUE(sameProfile(back->session().profile, fwd->session().profile));
}

TEST(FileInput, ColumnsAskedForAreTakenWithoutAWord) {
    TempWorkDir dir;
    dir.write("LOGGER.CSV", LoggerFile);
    // The same potentials as in LoggerFile, with the eastings as x. The default reading would
    // instead put x along the line of both coordinates, giving 0, 5 and 10.
    dir.write("BARE.DAT", "512340 12.5\n512343 13.25\n512346 11\n");
    RecordingRig asked, bare;
    bare.type("\"BARE.DAT\" Enter");
    ASSERT_TRUE(fileInput(bare.s()));
    std::string error;
    // Column 2 is asked for by number and the potential by name, in other capitals than the
    // header's SP_mV. No keys are queued for this bench, and none may be requested.
    ASSERT_TRUE(readDataFile(asked.s(), "LOGGER.CSV", parseColumnRequest("2,sp_mv", error)));
    EXPECT_EQ(asked.keys.requests(), 0u);
    EXPECT_TRUE(sameProfile(asked.s().profile, bare.s().profile));
}

// Asked for one survey line, File input reads that line and says which of how many it is; a
// line the file does not hold is a file that cannot be read.
TEST(FileInput, OneSurveyLineOfSeveral) {
    Loaded l;
    l.dir.write("LINES.CSV", twoLines(3));
    // Only the key for the notice: readDataFile is given the name and does not ask for one.
    l.bench.type("Space");
    ASSERT_TRUE(
        readDataFile(l.bench.s(), "LINES.CSV", std::nullopt, LineChoice{std::nullopt, "B"}));
    EXPECT_TRUE(boxSays(l.bench.keys.lastShot(), "Columns: x 2, V 3",
                        "Survey line B of the 2 in the file.",
                        "x decrease: the points read in reverse."));
    // Line B stands in the file as x = 2, 1, 0, so it is held in reverse, as 0, 1, 2.
    EXPECT_TRUE(
        sameProfile(l.bench.s().profile, Expected({{0, -1}, {1, -1}, {2, -1}}).bench.s().profile));

    // Taken after line B was loaded, so the refusal of line C must leave B's profile and plot in
    // place.
    const Snapshot before(l.bench);
    l.bench.type("Space");
    EXPECT_FALSE(
        readDataFile(l.bench.s(), "LINES.CSV", std::nullopt, LineChoice{std::nullopt, "C"}));
    before.expectUnchanged(l.bench);
    EXPECT_TRUE(boxSays(l.bench.keys.lastShot(), "The data file could not be read:",
                        "it has no line 'C' in column 1 (Line).", "Nothing has been changed."));
}

// A reading chosen for a file (on the web page) is used as --columns and --line would be, for
// that file only, also when its name is typed in other capitals; one that does not read as
// the options would refuses the file.
TEST(FileInput, TheReadingChosenForAFileIsUsedForThatFile) {
    Loaded l;
    Session& s = l.bench.s();
    l.dir.write("LINES.CSV", twoLines(3));
    l.dir.write("OTHER.CSV", twoLines(3));
    // Gives the columns for x and V, and the survey line as value B in column 1. The name typed
    // below has a ./ in front and small letters, and must still find this entry.
    s.dataReadings.insert_or_assign("LINES.CSV", DataReading{"2,3", "1=B"});
    l.bench.type("\"./lines.csv\" Enter Space");
    ASSERT_TRUE(fileInput(s));
    // With the columns chosen there is no notice about them. That leaves two matters for three
    // lines, so the decreasing x gets its longer, two-line wording.
    EXPECT_TRUE(boxSays(l.bench.keys.lastShot(), "Survey line B of the 2 in the file.",
                        "The x decrease along the file:", "the points are read in reverse."));
    EXPECT_TRUE(sameProfile(s.profile, Expected({{0, -1}, {1, -1}, {2, -1}}).bench.s().profile));

    // OTHER.CSV has the same contents but no entry of its own, so both survey lines are read, six
    // points in all.
    l.bench.type("\"OTHER.CSV\" Enter Space");
    ASSERT_TRUE(fileInput(s));
    EXPECT_TRUE(sameProfile(s.profile, Expected(twoLinesPoints(3, 6)).bench.s().profile))
        << "read whole, as without a choice";

    // Replaces the first entry for this file. A single column is not a usable choice, and the file
    // must be refused rather than read in the default way.
    s.dataReadings.insert_or_assign("LINES.CSV", DataReading{"2", ""});
    const Snapshot before(l.bench);
    l.bench.type("\"LINES.CSV\" Enter Space");
    EXPECT_FALSE(fileInput(s));
    before.expectUnchanged(l.bench);
    EXPECT_TRUE(boxSays(l.bench.keys.lastShot(), "The data file could not be read:",
                        "needs two columns X,V or three E,N,V, each ",
                        "Nothing has been changed."));
}

TEST(FileInput, SemicolonsAndDecimalCommasPlotAsThePlainNumbers) {
    TempWorkDir dir;
    dir.write("PLAIN.DAT", "0 -1.08\n2.5 3\n5 12.75\n");
    // Semicolons separate the columns here, so 0,0 and -1,08 are single numbers; the blank before
    // the 3 must not matter.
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
    // Stored in small letters and typed in capitals below. The test relies on a file system that
    // tells the two apart, as it later adds Next.dat beside this file.
    l.dir.write("next.dat", "10 5\n20 6\n");
    l.bench.type("\"NEXT.DAT\" Enter");
    EXPECT_TRUE(fileInput(s));
    EXPECT_EQ(s.state.dataFileName.trimmed(), "NEXT.DAT") << "the name stays as typed";
    EXPECT_EQ(s.profile.pointCount, 2);

    // With two files of that name but for the case, neither is taken.
    l.dir.write("Next.dat", "1 2\n");
    const Snapshot before(l.bench);
    l.bench.type("\"NEXT.DAT\" Enter Space");
    EXPECT_FALSE(fileInput(s));
    before.expectUnchanged(l.bench);
    EXPECT_TRUE(allColour(l.bench.keys.lastShot(), 4, 30, 164, 30, LightBlue)) << "Missing file";
}

// The two ways out differ in the name: Esc drops what was typed and keeps GOOD.DAT, while Enter on
// an empty field leaves the name blank. Neither touches the profile, the interpretation or the
// plot.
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
        // The name, Enter to confirm it, and Space to take the message away.
        l.bench.type(std::string("\"") + name + "\" Enter Space");
        EXPECT_FALSE(fileInput(s));
        EXPECT_EQ(s.state.dataFileName.trimmed(), name);
        before.expectUnchanged(l.bench);
        // The message waited in a light-blue framed box over the pull-down area...
        const Framebuffer& shot = l.bench.keys.lastShot();
        EXPECT_TRUE(allColour(shot, 4, 30, 164, 30, LightBlue));
        // The region is 101 by 16 pixels. Some grey must be there, but not in every pixel, which
        // tells a box with text from an empty one and from none.
        EXPECT_GT(countColour(shot, 30, 68, 130, 83, Grey), 0);
        EXPECT_LT(countColour(shot, 30, 68, 130, 83, Grey), 101 * 16) << "with its text";
        // ...and the key emptied the area again.
        EXPECT_TRUE(allColour(l.bench.screen(), 4, 30, 164, 131, Cyan));
    }
}

// The name becomes the test's name, and the content is written to the file as it stands.
struct UnreadableFile {
    const char* name;
    const char* content;
};

class UnreadableFiles : public ::testing::TestWithParam<UnreadableFile> {};

// Refusal has the same outcome for each of these contents: false is returned, the message takes
// one key, and only the data file name has changed.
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
    // The text line covers 344 by 16 pixels. Fewer grey ones than that means something is drawn on
    // the box; which words it says is not checked here.
    EXPECT_LT(countColour(shot, 252, 112, 595, 127, Grey), 344 * 16);
}

TEST(FileInput, ALineWithoutTheChosenColumnRefusesTheFile) {
    Loaded l;
    l.dir.write("SHORT.CSV", std::string(LoggerFile) + "4,512347.5,5800002.4\r\n");
    const Snapshot before(l.bench);
    l.bench.type("\"SHORT.CSV\" Enter Space");
    EXPECT_FALSE(fileInput(l.bench.s()));
    before.expectUnchanged(l.bench);
    EXPECT_TRUE(boxSays(l.bench.keys.lastShot(), "The data file could not be read:",
                        "line 5 does not hold numbers.", "Nothing has been changed."));
}

// TextAtTheEnd shows that text is accepted as a header before the numbers but not after them.
// HugeNumber has 4e40, beyond the largest float of about 3.4e38. LoneX has a number, but no second
// one for the potential.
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

TEST(FileInput, MorePointsThanTheProfileHoldsLoadsTheFirstAndSaysSo) {
    TempWorkDir dir;
    std::string text;
    // The x equal the line index, so the last point kept, number 100000, has x = 99999, which is
    // what endX must be.
    for (int i = 0; i < MaxPoints + 30; ++i)
        text += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
    dir.write("LONG.DAT", text);
    RecordingRig bench;
    bench.type("\"LONG.DAT\" Enter Space");
    EXPECT_TRUE(fileInput(bench.s()));
    EXPECT_EQ(bench.s().profile.pointCount, MaxPoints);
    EXPECT_EQ(bench.s().profile.endX, static_cast<float>(MaxPoints - 1));
    // The message stood over the drawn plot, and the plot is whole again after the key.
    const Framebuffer& shot = bench.keys.lastShot();
    EXPECT_TRUE(allColour(shot, 214, 104, 216, 165, Grey));
    // These eight columns lie just left of the box, which starts at x = 210. Yellow there shows
    // that the curve was already drawn while the message waited.
    EXPECT_GT(countColour(shot, 202, 30, 209, 409, Yellow), 0);
    // The same rectangle the box covered: no grey may be left in it, and the curve must run
    // through it again.
    EXPECT_EQ(countColour(bench.screen(), 210, 100, 600, 169, Grey), 0);
    EXPECT_GT(countColour(bench.screen(), 210, 100, 600, 169, Yellow), 0);
}

}  // namespace
}  // namespace korvelan
