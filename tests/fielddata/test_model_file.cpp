// Model saving and Model input driven by keys.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fielddata/model_file.h"
#include "fielddata/plot.h"
#include "formats/model_format.h"
#include "formats/text_file.h"
#include "png/png.h"
#include "tests/formats/model_records.h"
#include "tests/support/recording.h"
#include "widgets/dialogs.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::RecordingRig;
using testing::Records;
using testing::TempWorkDir;

constexpr int Yellow = 14, White = 15, Grey = 7;

// A bench with a profile, three bodies and their curve, after an interpretation run.
struct Interpreted {
    TempWorkDir dir;
    RecordingRig bench;
    Interpreted() {
        const Records r;
        Session& s = bench.s();
        s.table = r.table;
        s.profile = r.profile;
        s.curve = r.curve;
        s.state.interpretationState = 2;
    }
    Session& s() { return bench.s(); }
    std::string file() const {
        return formatModelFile(bench.s().table, bench.s().profile, bench.s().curve);
    }
    bool onlyFiles(std::initializer_list<std::string> names) const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".fnt") || name == "ekmod.dkd") continue;
            if (std::find(names.begin(), names.end(), name) == names.end()) return false;
            ++count;
        }
        return count == names.size();
    }
};

TEST(ModelSaving, WritesTheModelAndASecondSavingReplacesIt) {
    Interpreted t;
    t.bench.type("\"RESULT.MOD\" Enter");
    modelSaving(t.s());
    EXPECT_EQ(t.dir.read("RESULT.MOD"), t.file());
    EXPECT_EQ(t.s().modelFileName.trimmed(), "RESULT.MOD");

    t.dir.write("OLD.MOD", std::string(100000, 'x'));
    t.s().table.nextRow = 2.0f;
    t.s().curve.sampleCount = 3;
    t.bench.type("\"OLD.MOD\" Enter");
    modelSaving(t.s());
    EXPECT_EQ(t.dir.read("OLD.MOD"), t.file()) << "only the second content is left";
    EXPECT_TRUE(t.onlyFiles({"RESULT.MOD", "OLD.MOD"})) << "no temporary file is left";
    EXPECT_EQ(t.bench.keys.remaining(), 0u);
}

TEST(ModelSaving, EscAndBlankNameWriteNothing) {
    Interpreted t;
    t.s().modelFileName = FixedText<20>("KEPT.MOD");
    t.bench.type("\"X.MOD\" Esc");
    modelSaving(t.s());
    EXPECT_EQ(t.s().modelFileName.trimmed(), "KEPT.MOD");
    t.bench.type("Enter");
    modelSaving(t.s());
    EXPECT_TRUE(t.s().modelFileName.isBlank());
    EXPECT_TRUE(t.onlyFiles({}));
}

TEST(ModelSaving, WithoutAnInterpretationSaysSoAndWritesNothing) {
    Interpreted t;
    t.s().state.interpretationState = 1;
    t.bench.type("Space");
    modelSaving(t.s());
    EXPECT_EQ(t.bench.keys.requests(), 1u) << "no name is asked";
    EXPECT_TRUE(allColour(t.bench.keys.lastShot(), 214, 104, 216, 165, Grey));
    EXPECT_TRUE(allColour(t.bench.screen(), 178, 35, 629, 444, 0)) << "the plot area is cleared";

    t.s().state.interpretationState = 2;
    t.s().curve.sampleCount = 0;
    t.bench.type("Space");
    modelSaving(t.s());
    EXPECT_EQ(t.bench.keys.requests(), 2u);
    EXPECT_TRUE(allColour(t.bench.keys.lastShot(), 214, 104, 216, 165, Grey));
    EXPECT_TRUE(t.onlyFiles({}));
}

TEST(ModelSaving, AFileThatCannotBeWrittenIsReportedAndChangesNothing) {
    Interpreted t;
    std::filesystem::create_directory(t.dir.path() / "SUBDIR");
    const Records before;
    for (const char* name : {"SUBDIR", "NODIR/A.MOD"}) {
        t.bench.screen().clear(1);
        t.bench.type(std::string("\"") + name + "\" Enter Space");
        modelSaving(t.s());
        EXPECT_EQ(t.bench.keys.remaining(), 0u) << name;
        // The message stood over the plot, which is back as it was after the key.
        EXPECT_TRUE(allColour(t.bench.keys.lastShot(), 214, 104, 216, 165, Grey)) << name;
        EXPECT_TRUE(allColour(t.bench.screen(), 172, 29, 635, 450, 1)) << name;
    }
    EXPECT_EQ(t.file(), before.file());
    EXPECT_TRUE(std::filesystem::is_directory(t.dir.path() / "SUBDIR"));
    EXPECT_TRUE(std::filesystem::is_empty(t.dir.path() / "SUBDIR"));
    EXPECT_TRUE(t.onlyFiles({"SUBDIR"}));
}

bool sameArea(const Framebuffer& a, const Framebuffer& b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (a.get(x, y) != b.get(x, y)) return false;
        }
    }
    return true;
}

// The message box as showPlotMessage draws these lines, over any screen.
bool showsNotice(const Framebuffer& shot, const std::array<std::string, 3>& lines) {
    RecordingRig reference;
    reference.type("Space");
    showPlotMessage(reference.s(), lines[0], lines[1], lines[2]);
    return sameArea(shot, reference.keys.lastShot(), 210, 100, 600, 169);
}

// A name that is a dangling symbolic link saves the model as the file the link names, in
// that file's folder, and the link stays; a link into a folder that is not there is refused
// with the reason.
TEST(ModelSaving, ADanglingLinkIsWrittenThroughOrRefusedWithTheReason) {
    namespace fs = std::filesystem;
    Interpreted t;
    fs::create_directory(t.dir.path() / "KEPT");
    fs::create_symlink("KEPT/SAVED.MOD", t.dir.path() / "LINK.MOD");
    fs::create_symlink("GONE/SAVED.MOD", t.dir.path() / "GONE.MOD");
    t.bench.type("\"LINK.MOD\" Enter");
    modelSaving(t.s());
    EXPECT_EQ(t.dir.read("KEPT/SAVED.MOD"), t.file());
    EXPECT_EQ(fs::read_symlink(t.dir.path() / "LINK.MOD"), "KEPT/SAVED.MOD");

    t.bench.type("\"GONE.MOD\" Enter Space");
    modelSaving(t.s());
    EXPECT_EQ(t.bench.keys.remaining(), 0u);
    EXPECT_TRUE(showsNotice(t.bench.keys.lastShot(),
                            {"The model could not be saved:", "No such file or directory",
                             "Nothing has been changed."}));
    EXPECT_EQ(fs::read_symlink(t.dir.path() / "GONE.MOD"), "GONE/SAVED.MOD");
    EXPECT_TRUE(t.onlyFiles({"KEPT", "LINK.MOD", "GONE.MOD"}));
}

TEST(ModelNotices, LinesFitTheMessageBoxAndNameTheRow) {
    for (const int row : {1, 35}) {
        for (const auto& lines : {asterisksSavedNotice(row), asterisksReadNotice(row)}) {
            for (const std::string& line : lines) EXPECT_LE(line.size(), MessageLineLength);
            EXPECT_NE(lines[2].find("row " + std::to_string(row)), std::string::npos) << lines[2];
        }
    }
    // The most a file of MaxTextFileBytes could leave out, of points, of samples, of both.
    for (const auto& [points, samples] :
         {std::pair{8'000'000, 0}, {0, 8'000'000}, {4'000'000, 4'000'000}}) {
        const auto lines = droppedRecordsNotice(points, samples);
        ASSERT_TRUE(lines);
        for (const std::string& line : *lines) EXPECT_LE(line.size(), MessageLineLength) << line;
    }
    EXPECT_FALSE(droppedRecordsNotice(0, 0));
}

// A model file with more points and samples than the records hold: the first of each are
// read, the rest passed over, and a notice over the drawn plot says how many.
TEST(ModelInput, MorePointsAndSamplesThanTheRecordsHoldKeepTheFirstAndSaySo) {
    TempWorkDir dir;
    std::string text = "     0.00\r\n" + countLine(MaxPoints + 2) + "\r\n";
    for (int i = 0; i < MaxPoints + 2; ++i) text += pairLine(static_cast<float>(i), 1) + "\r\n";
    text += countLine(MaxSamples + 1) + "\r\n";
    for (int i = 0; i < MaxSamples + 1; ++i) text += pairLine(static_cast<float>(i), 2) + "\r\n";
    dir.write("BIG.MOD", text);
    RecordingRig fresh;
    fresh.type("\"BIG.MOD\" Enter Space");
    EXPECT_TRUE(modelInput(fresh.s()));
    EXPECT_EQ(fresh.keys.remaining(), 0u);
    EXPECT_EQ(fresh.s().profile.pointCount, MaxPoints);
    EXPECT_EQ(fresh.s().curve.sampleCount, MaxSamples);
    EXPECT_EQ(fresh.s().curve.grid, 1.0);
    const auto notice = droppedRecordsNotice(2, 1);
    ASSERT_TRUE(notice);
    EXPECT_EQ((*notice)[2], "2 points, 1 sample left out.");
    EXPECT_TRUE(showsNotice(fresh.keys.lastShot(), *notice));
}

// A profile in UTM coordinates puts a body's origin beyond the 9 columns of its field, and
// so does an M of 2 000 000; an h of 0.004 m that F found has no hundredth in its field.
// The model is saved with asterisks in the fields that overflow, as always, and every value
// exactly on its row's "#V" line, with no notice: nothing is lost. Model input reads the
// values back exactly and says nothing; a file without the line (from an older program)
// reads such a field as 0 and says so.
struct TooWide {
    const char* name;
    int row;
    float BodyRow::*field;
    float value;
    bool found = false;  // the row's values were set by a refinement
};

TEST(ModelSaving, ValuesTheFieldsDoNotHoldAreSavedOnTheRowsValuesLineAndReadBackExactly) {
    for (const TooWide& c : {TooWide{"UTM origin", 2, &BodyRow::originX, 4.5e6f},
                             TooWide{"M of 2000000", 3, &BodyRow::moment, 2e6f},
                             TooWide{"h of 0.004 found by F", 1, &BodyRow::depth, 0.004f, true}}) {
        Interpreted t;
        const auto index = static_cast<std::size_t>(c.row - 1);
        t.s().table.rows[index].*c.field = c.value;
        t.s().table.valuesAsFound[index] = c.found;
        t.bench.screen().clear(1);
        t.bench.type("\"WIDE.MOD\" Enter");
        modelSaving(t.s());
        EXPECT_EQ(t.bench.keys.remaining(), 0u) << c.name;
        const std::string saved = t.dir.read("WIDE.MOD");
        EXPECT_EQ(saved, t.file()) << c.name;
        EXPECT_EQ(saved.find("*********") != std::string::npos, !c.found) << c.name;
        const std::size_t values = saved.find("\r\n#V " + std::to_string(c.row) + " ");
        ASSERT_NE(values, std::string::npos) << c.name;
        // No notice: the plot area is as it was.
        EXPECT_TRUE(allColour(t.bench.screen(), 172, 29, 635, 450, 1)) << c.name;

        RecordingRig fresh;
        fresh.type("\"WIDE.MOD\" Enter");
        EXPECT_TRUE(modelInput(fresh.s())) << c.name;
        EXPECT_EQ(fresh.keys.remaining(), 0u) << c.name;
        EXPECT_EQ(fresh.s().table.rows[index].*c.field, c.value) << c.name;
        EXPECT_EQ(formatModelFile(fresh.s().table, fresh.s().profile, fresh.s().curve), saved)
            << c.name;
        RecordingRig drawn;
        drawn.s().table = fresh.s().table;
        drawn.s().profile = fresh.s().profile;
        drawn.s().curve = fresh.s().curve;
        drawProfileWithModel(drawn.s());
        EXPECT_TRUE(sameArea(fresh.screen(), drawn.screen(), 172, 29, 635, 450)) << c.name;
        EXPECT_GT(countColour(fresh.screen(), 202, 30, 635, 409, White), 100) << c.name;
        if (c.found) continue;

        // Without its "#V" line the field of asterisks is lost: read as 0, and told.
        std::string older = saved;
        older.erase(values + 2, older.find("\r\n", values + 2) - values);
        t.dir.write("OLDER.MOD", older);
        RecordingRig old;
        old.type("\"OLDER.MOD\" Enter Space");
        EXPECT_TRUE(modelInput(old.s())) << c.name;
        EXPECT_EQ(old.keys.remaining(), 0u) << c.name;
        EXPECT_EQ(old.s().table.rows[index].*c.field, 0.0f) << c.name;
        EXPECT_TRUE(showsNotice(old.keys.lastShot(), asterisksReadNotice(c.row))) << c.name;
    }
}

// Runs `work` in a child process that gives root up for the unprivileged user 65534, once
// `ready` (run as that user) agrees; its result, or nothing when that cannot be arranged.
std::optional<int> asUnprivilegedUser(const std::function<bool()>& ready,
                                      const std::function<int()>& work) {
    if (geteuid() != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t Nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0 || !ready()) {
            _exit(125);
        }
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 125) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

// Runs `writes` where the directory `dir` (mode 0555) refuses new files to it: in this
// process when it is refused here, or, where this process may write anyway (root), as the
// unprivileged user. Its result, or nothing when neither can be arranged.
std::optional<int> inReadOnlyDirectory(const std::filesystem::path& dir, int (*writes)()) {
    if (access(dir.c_str(), W_OK) != 0) return writes();
    return asUnprivilegedUser(
        [&dir] { return access(dir.c_str(), X_OK) == 0 && access(dir.c_str(), W_OK) != 0; },
        writes);
}

// A directory that takes no new files (the temporary file cannot be made beside the
// target) with a writable file in it: the file is written in place, which keeps its hard
// link and its permissions. A new file or a write-protected one there is still refused.
TEST(ModelSaving, AWritableFileInADirectoryThatTakesNoNewFilesIsWrittenInPlace) {
    namespace fs = std::filesystem;
    TempWorkDir work(false);
    const fs::path dir = work.path() / "RO";
    fs::create_directory(dir);
    work.write("RO/OLD.MOD", "the old model, longer than the new one\r\n");
    work.write("RO/KEPT.MOD", "kept");
    fs::create_hard_link(dir / "OLD.MOD", dir / "LINK.MOD");
    fs::permissions(dir / "OLD.MOD", fs::perms(0666));
    fs::permissions(dir / "KEPT.MOD", fs::perms(0444));
    fs::permissions(dir, fs::perms(0555));
    fs::permissions(work.path(), fs::perms(0755));  // for the child of another user

    // Each write that does what it should sets its bit.
    const std::optional<int> result = inReadOnlyDirectory(dir, [] {
        std::string why;
        bool incomplete = true;
        int bits = 0;
        if (writeTextFileReplacing("RO/OLD.MOD", "new model\r\n", why, &incomplete) &&
            why.empty() && !incomplete) {
            bits |= 1;
        }
        if (!writeTextFileReplacing("RO/NEW.MOD", "new", why, &incomplete) && !why.empty()) {
            bits |= 2;
        }
        if (!writeTextFileReplacing("RO/KEPT.MOD", "new", why, &incomplete) && !incomplete) {
            bits |= 4;
        }
        return bits;
    });
    fs::permissions(dir, fs::perms(0755));  // so that the directory can be removed
    if (!result) GTEST_SKIP() << "the directory cannot be made read-only for this test";
    EXPECT_EQ(*result, 7);
    EXPECT_EQ(work.read("RO/OLD.MOD"), "new model\r\n");
    EXPECT_EQ(work.read("RO/LINK.MOD"), "new model\r\n") << "the hard link is kept";
    EXPECT_EQ(fs::hard_link_count(dir / "OLD.MOD"), 2u);
    EXPECT_EQ(fs::status(dir / "OLD.MOD").permissions(), fs::perms(0666));
    EXPECT_EQ(work.read("RO/KEPT.MOD"), "kept");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3u) << "no new file and no temporary file";
}

// The program's own files cannot be saved over, under any name that leads to them: the
// name itself, another spelling, a hard link, a symbolic link; in the working directory or
// in the folder the files were taken from. The next start would refuse to run, and the
// text in a replaced font would vanish at once.
TEST(ModelSaving, ANameOfOneOfTheProgramsOwnFilesIsRefused) {
    namespace fs = std::filesystem;
    for (const std::string folder : {"", "d"}) {
        SCOPED_TRACE("files in '" + folder + "'");
        TempWorkDir dir;
        const std::string prefix = folder.empty() ? "" : folder + "/";
        if (!folder.empty()) {
            fs::create_directory(dir.path() / folder);
            for (const char* own : {"ekmod.dkd", "kvtimes.fnt", "kvrom.fnt", "kvbole.fnt"}) {
                fs::rename(dir.path() / own, dir.path() / folder / own);
            }
        }
        fs::copy_file(testing::runDir() / "SPHERE.DAT", dir.path() / "SPHERE.DAT");
        fs::create_hard_link(dir.path() / (prefix + "kvrom.fnt"), dir.path() / "own.fnt");
        fs::create_symlink(prefix + "kvbole.fnt", dir.path() / "bole.lnk");
        const std::string names[] = {prefix + "kvtimes.fnt", "./" + prefix + "ekmod.dkd", "own.fnt",
                                     "bole.lnk"};
        std::string keys =
            "Enter\n"
            "Enter \"SPHERE.DAT\" Enter \"P\" \"50\" Enter \"10\" Enter \"30\" Enter \"y\" Esc\n";
        for (std::size_t i = 0; i < std::size(names); ++i) {
            keys += "Down Down Enter \"" + names[i] + "\" Enter shot:refused" + std::to_string(i) +
                    ".png Space\n";
        }
        keys += "Down Down Enter \"GOOD.MOD\" Enter Esc \"y\"\n";
        std::map<std::string, std::string> before;
        for (const char* own : {"ekmod.dkd", "kvtimes.fnt", "kvrom.fnt", "kvbole.fnt"}) {
            before[prefix + own] = dir.read(prefix + own);
        }

        testing::ScriptedRun run(keys);
        run.program().setResourceFolder(folder);
        EXPECT_EQ(run.run(), 0) << run.errors();
        for (const auto& [own, content] : before) EXPECT_TRUE(dir.read(own) == content) << own;
        EXPECT_TRUE(fs::is_symlink(dir.path() / "bole.lnk"));
        EXPECT_EQ(fs::hard_link_count(dir.path() / "own.fnt"), 2u);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const std::optional<Framebuffer> shot =
                readPng((dir.path() / ("refused" + std::to_string(i) + ".png")).string());
            ASSERT_TRUE(shot) << names[i];
            EXPECT_TRUE(showsNotice(*shot, {"The model could not be saved:",
                                            "that name is one of the program's own files",
                                            "Nothing has been changed."}))
                << names[i];
        }
        EXPECT_EQ(dir.read("GOOD.MOD"),
                  formatModelFile(run.session().table, run.session().profile, run.session().curve));
    }
}

// The temporary file has the target's permissions from its creation: a model kept from
// other users is never readable by them, even while it is written. A save that dies part
// way (here at a limit on the file size) leaves its temporary file to be looked at.
TEST(ModelSaving, TheTemporaryFileHasTheTargetsModeFromTheStart) {
    namespace fs = std::filesystem;
    TempWorkDir work(false);
    work.write("PRIVATE.MOD", "old");
    fs::permissions(work.path() / "PRIVATE.MOD", fs::perms(0600));
    const pid_t child = fork();
    if (child == 0) {
        umask(0);
        const rlimit limit{4096, 4096};
        const rlimit noCore{0, 0};
        std::signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(125);
        }
        std::string why;
        writeTextFileReplacing("PRIVATE.MOD", std::string(65536, 'x'), why);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    std::vector<fs::path> staged;
    for (const auto& entry : fs::directory_iterator(work.path())) {
        if (entry.path().filename().string().starts_with("PRIVATE.MOD.kvtmp")) {
            staged.push_back(entry.path());
        }
    }
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(fs::status(staged.front()).permissions(), fs::perms(0600));
    EXPECT_EQ(work.read("PRIVATE.MOD"), "old");
}

// In a directory with the sticky bit (as /tmp), a file of another user that we may write
// cannot be replaced by a rename; it is written in place, as in a directory that takes no
// new files, and stays that user's file.
TEST(ModelSaving, AnotherUsersWritableFileInAStickyDirectoryIsWrittenInPlace) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) {
        GTEST_SKIP() << "making another user's file in a sticky directory needs root";
    }
    TempWorkDir work(false);
    const fs::path dir = work.path() / "STICKY";
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms(01777));
    fs::permissions(work.path(), fs::perms(0755));  // for the child of another user
    work.write("STICKY/THEIRS.MOD", "their old model\r\n");
    constexpr uid_t Daemon = 1;
    ASSERT_EQ(chown((dir / "THEIRS.MOD").c_str(), Daemon, Daemon), 0);
    fs::permissions(dir / "THEIRS.MOD", fs::perms(0666));
    struct stat before {};
    ASSERT_EQ(stat((dir / "THEIRS.MOD").c_str(), &before), 0);

    const std::optional<int> result = asUnprivilegedUser(
        [&dir] { return access(dir.c_str(), W_OK) == 0; },
        [] {
            std::string why;
            bool incomplete = true;
            return writeTextFileReplacing("STICKY/THEIRS.MOD", "new model\r\n", why, &incomplete) &&
                           why.empty() && !incomplete
                       ? 0
                       : 1;
        });
    if (!result) GTEST_SKIP() << "no unprivileged user to save as";
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(work.read("STICKY/THEIRS.MOD"), "new model\r\n");
    struct stat after {};
    ASSERT_EQ(stat((dir / "THEIRS.MOD").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(after.st_uid, Daemon);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

TEST(ModelInput, RestoresTheModelAndDrawsItEvenBeforeAnyRun) {
    Interpreted t;
    t.dir.write("IN.MOD", t.file());
    RecordingRig fresh;  // a program that has not run an interpretation yet
    fresh.type("\"IN.MOD\" Enter");
    EXPECT_TRUE(modelInput(fresh.s()));
    EXPECT_EQ(fresh.s().state.dataFileName.trimmed(), "IN.MOD");
    EXPECT_EQ(fresh.s().state.interpretationState, 1);
    EXPECT_EQ(formatModelFile(fresh.s().table, fresh.s().profile, fresh.s().curve), t.file());
    // The plot is drawn, with both curves, and the extremes are those of the loaded profile.
    EXPECT_GT(countColour(fresh.screen(), 202, 30, 634, 409, Yellow), 100);
    EXPECT_GT(countColour(fresh.screen(), 202, 30, 635, 409, White), 100);
    EXPECT_EQ(fresh.s().profile.xMin, -20.5f);
    EXPECT_EQ(fresh.s().profile.startX, -20.5f);
}

TEST(ModelInput, AFileThatIsNoModelChangesNothingButTheName) {
    Interpreted t;
    const std::string before = t.file();
    t.dir.write("DATA.DAT", "0 12.5\n10 13.1\n20 14\n");
    t.dir.write("SHORT.MOD", before.substr(0, before.size() / 2));
    for (const char* name : {"MISSING.MOD", "DATA.DAT", "SHORT.MOD"}) {
        t.bench.screen().clear(1);
        t.bench.type(std::string("\"") + name + "\" Enter Space");
        EXPECT_FALSE(modelInput(t.s())) << name;
        EXPECT_EQ(t.bench.keys.remaining(), 0u) << name;
        EXPECT_EQ(t.s().state.dataFileName.trimmed(), name);
        EXPECT_EQ(t.file(), before) << name;
        EXPECT_TRUE(allColour(t.bench.keys.lastShot(), 214, 104, 216, 165, Grey)) << name;
        EXPECT_TRUE(allColour(t.bench.screen(), 178, 35, 629, 444, 0)) << "cleared after " << name;
    }
}

TEST(ModelFileNames, InputOpensANameInAnotherCaseAndSavingWritesTheNameAsTyped) {
    Interpreted t;
    t.dir.write("line7.mod", t.file());
    RecordingRig fresh;
    fresh.type("\"LINE7.MOD\" Enter");
    EXPECT_TRUE(modelInput(fresh.s()));
    EXPECT_EQ(fresh.s().state.dataFileName.trimmed(), "LINE7.MOD");
    EXPECT_EQ(formatModelFile(fresh.s().table, fresh.s().profile, fresh.s().curve), t.file());

    t.s().table.nextRow = 2.0f;
    t.bench.type("\"LINE7.MOD\" Enter");
    modelSaving(t.s());
    EXPECT_EQ(t.dir.read("LINE7.MOD"), t.file());
    EXPECT_NE(t.dir.read("line7.mod"), t.file()) << "the other spelling is left as it was";
}

TEST(ModelInput, EscAndBlankNameChangeNothing) {
    Interpreted t;
    const std::string before = t.file();
    t.s().state.dataFileName = FixedText<20>("PREVIOUS.DAT");
    t.bench.type("\"X\" Esc");
    EXPECT_FALSE(modelInput(t.s()));
    EXPECT_EQ(t.s().state.dataFileName.trimmed(), "PREVIOUS.DAT");
    t.bench.type("Enter");
    EXPECT_FALSE(modelInput(t.s()));
    EXPECT_TRUE(t.s().state.dataFileName.isBlank());
    EXPECT_EQ(t.file(), before);
}

}  // namespace
}  // namespace korvelan
