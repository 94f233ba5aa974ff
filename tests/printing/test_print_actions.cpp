// The three Print actions driven with keys: what they print, what they refuse, what the
// screen shows, and a printer that is not ready.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <memory>

#include "devices/printers.h"
#include "printing/printer_status.h"
#include "printing/printing.h"
#include "printing/report.h"
#include "printing/result_notes.h"
#include "printing/screen_dump.h"
#include "tests/support/recording.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::Rig;

// A profile of 101 points with one computed body, as an interpretation run leaves it.
void interpreted(Session& s) {
    s.state.interpretationState = 2;
    s.state.dataFileName.assign("PROFILE.DAT");
    ProfileData& p = s.profile;
    p.pointCount = 101;
    // The extremes and the span as the plot finds them.
    p.xMin = p.startX = 0.0f;
    p.xMax = p.endX = 100.0f;
    p.vMax = 0.0f;
    p.vMin = -50.0f;
    for (int i = 0; i < 101; ++i) {
        p.x[static_cast<std::size_t>(i)] = static_cast<float>(i);
        p.v[static_cast<std::size_t>(i)] = static_cast<float>(-50 + (i - 50) * (i - 50) / 50);
    }
    s.table.rows[0] = {50.0f, FixedText<8>("SPHERE"), -120.0f, 10.0f, -37.6f};
    s.table.nextRow = 2.0f;
    s.curve.sampleCount = 101;
    for (int i = 0; i < 101; ++i) {
        s.curve.sampleX[static_cast<std::size_t>(i)] = static_cast<float>(i);
        s.curve.sampleV[static_cast<std::size_t>(i)] = static_cast<float>(-40 + i / 4);
    }
}

std::string tableText(const ModelTable& t) {
    std::string text;
    for (const std::string& line : resultTable(t)) text += line.substr(1) + "\r\n";
    return text;
}

struct Refusal {
    const char* name;
    void (*action)(Session&);
    int interpretationState;
    int sampleCount;
};

void fullResult(Session& s) {
    resultOutput(s, ResultMode::Full);
}

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Before any interpretation (and, for the report and the notes, before any body) the
// action shows its message, waits for one key, clears the plot area and prints nothing.
TEST_P(Refusals, ShowTheMessageAndPrintNothing) {
    Rig rig;
    rig.s().state.interpretationState = GetParam().interpretationState;
    rig.s().curve.sampleCount = GetParam().sampleCount;
    rig.s().state.dataFileName.assign("PROFILE.DAT");
    rig.screen().clear(5);
    rig.type("Enter");
    GetParam().action(rig.s());
    EXPECT_EQ(rig.keys.remaining(), 0u);
    EXPECT_EQ(rig.keys.requests(), 1u);
    EXPECT_TRUE(rig.printer.bytes().empty());
    EXPECT_EQ(rig.printer.jobs(), 0);
    EXPECT_TRUE(allColour(rig.screen(), 172, 29, 635, 450, 0));
}

INSTANTIATE_TEST_SUITE_P(
    PrintMenu, Refusals,
    ::testing::Values(Refusal{"GraphicOutputBeforeAnyRun", graphicOutput, 1, 0},
                      Refusal{"ResultOutputBeforeAnyRun", fullResult, 1, 0},
                      Refusal{"ResultOutputWithoutBodies", fullResult, 2, 0},
                      Refusal{"ResultNotesBeforeAnyRun", resultNotes, 1, 0},
                      Refusal{"ResultNotesWithoutBodies", resultNotes, 2, 0},
                      Refusal{"ResultNotesRunButNoSample", resultNotes, 2, -3}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

TEST(ResultOutput, EscInThePromptPrintsNothingAndKeepsTheTitle) {
    Rig rig;
    interpreted(rig.s());
    rig.s().resultTitle.assign("OLD TITLE");
    rig.type("\"NEW\" Esc");
    resultOutput(rig.s(), ResultMode::Full);
    EXPECT_TRUE(rig.printer.bytes().empty());
    EXPECT_EQ(rig.s().resultTitle.trimmed(), "OLD TITLE");
    EXPECT_TRUE(allColour(rig.screen(), 172, 29, 635, 450, 0));
}

TEST(ResultOutput, EachPromptDecidesAfresh) {
    Rig rig;
    interpreted(rig.s());
    rig.type("\"FIRST\" Enter");
    resultOutput(rig.s(), ResultMode::Full);
    rig.gfx.endPrintJob();
    EXPECT_EQ(rig.printer.jobs(), 1);
    // The prompt stays on the screen after a printout: the grey panel, the blue key label.
    EXPECT_EQ(rig.screen().get(400, 195), 7);
    EXPECT_EQ(rig.screen().get(546, 423), 9);

    rig.type("Esc");  // cancels after an accepted printout
    resultOutput(rig.s(), ResultMode::Full);
    EXPECT_EQ(rig.printer.jobs(), 1);
    EXPECT_EQ(rig.s().resultTitle.trimmed(), "FIRST");

    rig.printer.clear();
    rig.type("Enter");  // the field starts empty: the printout carries a blank title
    resultOutput(rig.s(), ResultMode::Full);
    EXPECT_EQ(rig.printer.jobs(), 2);
    EXPECT_TRUE(rig.s().resultTitle.isBlank());
    EXPECT_EQ(rig.printer.text().substr(6, 66), std::string(64, ' ') + "\r\n");
}

TEST(GraphicOutput, EscInThePromptPrintsNothing) {
    Rig rig;
    interpreted(rig.s());
    rig.s().graphicTitle.assign("KEPT");
    rig.type("\"X\" Esc");
    graphicOutput(rig.s());
    EXPECT_TRUE(rig.printer.bytes().empty());
    EXPECT_EQ(rig.s().graphicTitle.trimmed(), "KEPT");
    EXPECT_TRUE(allColour(rig.screen(), 173, 29, 635, 450, 0));
}

// Splits a Graphic output stream into its parts: 3 empty lines, the title strip's bands,
// 3 empty lines, the plot area's bands, and the table.
struct GraphicStream {
    std::vector<std::uint8_t> title, plot;
    std::string rest;
    bool ok = false;
};

GraphicStream splitGraphic(const std::vector<std::uint8_t>& bytes) {
    GraphicStream g;
    const std::size_t titleSize = 2 * (4 + 927 + 4), plotSize = 52 * (4 + 956 + 4);
    const std::string lines = "\r\n\r\n\r\n";
    if (bytes.size() < 2 * lines.size() + titleSize + plotSize) return g;
    const auto at = [&](std::size_t i) { return bytes.begin() + static_cast<std::ptrdiff_t>(i); };
    if (std::string(at(0), at(6)) != lines) return g;
    g.title.assign(at(6), at(6 + titleSize));
    if (std::string(at(6 + titleSize), at(12 + titleSize)) != lines) return g;
    g.plot.assign(at(12 + titleSize), at(12 + titleSize + plotSize));
    g.rest.assign(at(12 + titleSize + plotSize), bytes.end());
    g.ok = true;
    return g;
}

int dots(const std::vector<std::uint8_t>& bands, int bandSize, int margin) {
    int n = 0;
    for (std::size_t at = 0; at < bands.size(); at += static_cast<std::size_t>(bandSize)) {
        for (int i = 4 + margin; i < bandSize - 4; ++i) {
            n += std::popcount(bands[at + static_cast<std::size_t>(i)]);
        }
    }
    return n;
}

TEST(GraphicOutput, PrintsTitleStripPlotAndTableThenRestoresTheScreen) {
    Rig rig;
    interpreted(rig.s());
    rig.type("\"MY TITLE\" Enter");
    graphicOutput(rig.s());
    EXPECT_EQ(rig.printer.jobs(), 1);
    const GraphicStream out = splitGraphic(rig.printer.bytes());
    ASSERT_TRUE(out.ok);
    EXPECT_EQ((std::vector<std::uint8_t>(out.title.begin(), out.title.begin() + 4)),
              (std::vector<std::uint8_t>{27, 76, 159, 3}));
    EXPECT_EQ((std::vector<std::uint8_t>(out.plot.begin(), out.plot.begin() + 4)),
              (std::vector<std::uint8_t>{27, 76, 188, 3}));
    EXPECT_GT(dots(out.title, 935, 45), 0);    // the title's letters
    EXPECT_GT(dots(out.plot, 964, 28), 1000);  // the frame, grid and curves
    EXPECT_EQ(out.rest, tableText(rig.s().table));
    EXPECT_EQ(rig.s().graphicTitle.trimmed(), "MY TITLE");

    // Afterwards the top strip is grey again with the subtitle, the plot area black.
    EXPECT_EQ(rig.screen().get(180, 10), 7);
    EXPECT_GT(countColour(rig.screen(), 270, 6, 635, 21, 0), 0);
    EXPECT_TRUE(allColour(rig.screen(), 173, 29, 635, 450, 0));
}

TEST(GraphicOutput, WithoutBodiesThePictureIsTheTitleAlone) {
    Rig rig;
    interpreted(rig.s());
    rig.s().curve.sampleCount = 0;
    rig.s().table.nextRow = 1.0f;
    rig.type("\"T\" Enter");
    graphicOutput(rig.s());
    const GraphicStream out = splitGraphic(rig.printer.bytes());
    ASSERT_TRUE(out.ok);
    EXPECT_GT(dots(out.title, 935, 45), 0);
    EXPECT_EQ(dots(out.plot, 964, 28), 0);
    EXPECT_EQ(out.rest, tableText(ModelTable{}));
}

TEST(PrinterNotReady, MessageLinesFitTheBox) {
    struct Case {
        std::string reason;
        std::array<std::string, 3> lines;
    };
    const std::string longPath = "/home/someone/projects/sp-survey-2024/spool/korvelan.prn";
    const Case cases[] = {
        {"korvelan.prn: Permission denied",
         {"The printer is not ready:", "korvelan.prn: Permission denied", ""}},
        {longPath + ": No such file or directory",
         {"The printer is not ready:", "...jects/sp-survey-2024/spool/korvelan.prn:",
          "No such file or directory"}},
        {"'lp -o raw -d office-printer-on-the-second-floor' failed with exit status 1",
         {"The printer is not ready:", "'lp -o raw -d office-printer-on-the-second-",
          "floor' failed with exit status 1"}},
        {"the printer's queue on this machine is stopped for now",
         {"The printer is not ready:", "the printer's queue on this machine is",
          "stopped for now"}},
        {std::string(100, 'x'),
         {"The printer is not ready:", std::string(43, 'x'), std::string(40, 'x') + "..."}},
        {"", {"The printer is not ready:", "it did not take the printout.", ""}},
    };
    for (const Case& c : cases) {
        const std::array<std::string, 3> lines = printerNotReadyLines(c.reason);
        EXPECT_EQ(lines, c.lines) << c.reason;
        for (const std::string& line : lines) EXPECT_LE(line.size(), MessageLineLength);
    }
}

struct Failing {
    const char* name;
    void (*action)(Session&);
    const char* keys;
};

class FailingPrinter : public ::testing::TestWithParam<Failing> {};

// A printer that takes nothing: one message box (one key), nothing of the data changed,
// the plot area cleared, and the job's failure not left over for the next action.
TEST_P(FailingPrinter, IsReportedOnceAndChangesNothing) {
    Rig rig;
    interpreted(rig.s());
    const auto profileRecord = std::make_unique<ProfileData>(rig.s().profile);
    const ProfileData& profile = *profileRecord;
    const ModelTable table = rig.s().table;
    const auto curveRecord = std::make_unique<ModelCurve>(rig.s().curve);
    const ModelCurve& curve = *curveRecord;
    rig.printer.setFailing(true);
    rig.type(GetParam().keys);
    rig.type("Enter");  // the message box; a second box would find no key
    GetParam().action(rig.s());
    EXPECT_EQ(rig.keys.remaining(), 0u);
    EXPECT_TRUE(rig.printer.bytes().empty());
    EXPECT_EQ(std::memcmp(&profile, &rig.s().profile, sizeof profile), 0);
    EXPECT_EQ(std::memcmp(&curve, &rig.s().curve, sizeof curve), 0);
    EXPECT_EQ(resultTable(table), resultTable(rig.s().table));
    EXPECT_EQ(rig.s().table.nextRow, table.nextRow);
    EXPECT_TRUE(allColour(rig.screen(), 173, 29, 635, 450, 0));
    EXPECT_FALSE(rig.gfx.printerFailed());

    // Once the printer is back the same action prints.
    rig.printer.setFailing(false);
    rig.type(GetParam().keys);
    GetParam().action(rig.s());
    EXPECT_TRUE(rig.gfx.endPrintJob());
    EXPECT_FALSE(rig.printer.bytes().empty());
}

INSTANTIATE_TEST_SUITE_P(PrintMenu, FailingPrinter,
                         ::testing::Values(Failing{"GraphicOutput", graphicOutput, "\"T\" Enter"},
                                           Failing{"ResultOutput", fullResult, "\"T\" Enter"}),
                         [](const ::testing::TestParamInfo<Failing>& p) {
                             return std::string(p.param.name);
                         });

// A printer that never answers: a command that never ends, a FIFO that nobody reads.
// After the printer's time limit (short here) the job fails with its message box, and the
// action returns as for any printer that is not ready.
struct Unanswered {
    const char* name;
    std::unique_ptr<PrinterPort> (*make)();
    const char* reason;
};

class UnansweredPrinter : public ::testing::TestWithParam<Unanswered> {};

TEST_P(UnansweredPrinter, FailsTheJobAfterTheTimeLimitAndTheActionReturns) {
    const testing::TempWorkDir dir(false);
    ASSERT_EQ(mkfifo("printer.fifo", 0600), 0);
    const std::unique_ptr<PrinterPort> printer = GetParam().make();
    struct Bench {
        explicit Bench(PrinterPort& p) : printer(p) {}
        Display display;
        testing::RecordingKeys keys;
        PrinterPort& printer;
        Graphics gfx{display, keys, printer};
        const std::unique_ptr<Session> session =
            std::make_unique<Session>(gfx, testing::assetResources());
        Session& s() { return *session; }
    } bench(*printer);
    interpreted(bench.s());
    bench.keys.type("\"T\" Enter Enter");  // the title, then the message box's key
    resultOutput(bench.s(), ResultMode::Full);
    EXPECT_EQ(bench.keys.remaining(), 0u);
    const std::string reason = printer->error();
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;

    // The box said so, and the plot area is cleared after it.
    testing::RecordingKeys referenceKeys;
    referenceKeys.type("Enter");
    NullPrinter none;
    Display display;
    Graphics reference(display, referenceKeys, none);
    Session referenceSession(reference, testing::assetResources());
    const std::array<std::string, 3> lines = printerNotReadyLines(reason);
    showPlotMessage(referenceSession, lines[0], lines[1], lines[2]);
    const Framebuffer& shown = bench.keys.lastShot();
    for (int y = 100; y <= 169; ++y) {
        for (int x = 210; x <= 600; ++x) {
            ASSERT_EQ(shown.get(x, y), referenceKeys.lastShot().get(x, y)) << x << "," << y;
        }
    }
    EXPECT_TRUE(allColour(bench.gfx.framebuffer(), 173, 29, 635, 450, 0));
}

INSTANTIATE_TEST_SUITE_P(
    PrintMenu, UnansweredPrinter,
    ::testing::Values(Unanswered{"CommandThatNeverEnds",
                                 [] {
                                     auto p = std::make_unique<PipePrinter>("sleep 1000");
                                     p->setTimeLimit(std::chrono::milliseconds(300));
                                     return std::unique_ptr<PrinterPort>(std::move(p));
                                 },
                                 "did not finish within 300 ms"},
                      Unanswered{"FifoWithoutAReader",
                                 [] {
                                     auto p = std::make_unique<FilePrinter>("printer.fifo");
                                     p->setTimeLimit(std::chrono::milliseconds(300));
                                     return std::unique_ptr<PrinterPort>(std::move(p));
                                 },
                                 "printer.fifo: no reader came within 300 ms"}),
    [](const ::testing::TestParamInfo<Unanswered>& p) { return std::string(p.param.name); });

TEST(ResultNotes, CellsOfARow) {
    const BodyRow row{100000.0f, FixedText<8>("CYLINDER"), -37.6f, 0.4f, -99999.6f};
    const std::array<std::string, 5> cells = resultNotesCells(row);
    // 100000 fits without its point; -99999.6 rounds to -100000, too wide even so.
    EXPECT_EQ(cells, (std::array<std::string, 5>{"100000  ", "CYLINDER", "  -38.  ", "    0.  ",
                                                 "******  "}));
}

// Keys from a list, keeping the screen as it was at each request.
class WatchedKeys final : public KeySource {
  public:
    explicit WatchedKeys(std::vector<int> keys) : keys_(std::move(keys)) {}
    int nextKey(const Framebuffer& screen) override {
        if (next_ >= keys_.size()) throw KeysExhausted{};
        screens.push_back(screen);
        return keys_[next_++];
    }
    std::vector<Framebuffer> screens;

  private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
};

struct WatchedRig {
    explicit WatchedRig(std::string_view script) : keys(testing::scriptKeys(script)) {}
    Display display;
    WatchedKeys keys;
    MemoryPrinter printer;
    Graphics gfx{display, keys, printer};
    Session s{gfx, testing::assetResources()};
};

// Rows of yellow text between y1 and y2 (inclusive) in the table's columns.
bool yellowIn(const Framebuffer& fb, int y1, int y2) {
    return countColour(fb, 215, y1, 635, y2, 14) > 0;
}

TEST(ResultNotes, OneBodyShowsOneRowAt100UntilAKey) {
    WatchedRig rig("\"x\"");  // every key leaves, not only Esc
    interpreted(rig.s);
    rig.gfx.framebuffer().clear(0);
    resultNotes(rig.s);
    ASSERT_EQ(rig.keys.screens.size(), 1u);
    const Framebuffer& shown = rig.keys.screens[0];
    EXPECT_TRUE(yellowIn(shown, 42, 54));  // "INTERPRETATION RESULT"
    EXPECT_TRUE(yellowIn(shown, 70, 95));  // the headings
    // One row from y = 100, its five cells where they belong, nothing below it.
    EXPECT_FALSE(yellowIn(shown, 96, 99));
    for (const int x : ResultNotesCellX) {
        EXPECT_GT(countColour(shown, x, 100, x + 60, 114, 14), 0) << x;
    }
    EXPECT_FALSE(yellowIn(shown, 115, 420));
    // The key label.
    EXPECT_EQ(shown.get(596, 426), 9);
    // After the key the plot area is black again.
    EXPECT_TRUE(allColour(rig.gfx.framebuffer(), 172, 29, 635, 450, 0));
    EXPECT_TRUE(rig.printer.bytes().empty());
}

TEST(ResultNotes, RowsBelowTheClearStayAndBeyondTheScreenAreClipped) {
    WatchedRig rig("Esc");
    interpreted(rig.s);
    for (std::size_t i = 0; i < 30; ++i) {
        rig.s.table.rows[i] = {-99999.0f, FixedText<8>("CYLINDER"), -99999.0f, -99999.0f,
                               -99999.0f};
    }
    rig.s.table.nextRow = 31.0f;
    resultNotes(rig.s);
    const Framebuffer& shown = rig.keys.screens.at(0);
    // The key label is drawn after the rows (with this face the angle cells end left of
    // it, at x = 578 at most).
    EXPECT_TRUE(allColour(shown, 595, 425, 631, 429, 9));
    // Row 24 (y = 445) reaches below the clear at y = 450 and stays there afterwards;
    // rows 26 on (y >= 475) are clipped at the screen's bottom.
    const Framebuffer& after = rig.gfx.framebuffer();
    EXPECT_TRUE(allColour(after, 172, 29, 635, 450, 0));
    EXPECT_GT(countColour(after, 215, 451, 635, 479, 14), 0);
}

}  // namespace
}  // namespace korvelan
