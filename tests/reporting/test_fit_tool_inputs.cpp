// korvelan-fit as a whole process, on bad input and where it writes: each bad command line or
// file gives its exit status and one line on stderr and writes nothing; a report that
// cannot be written writes no model; an output named by a dangling link is written through.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/reporting/fit_tool.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::fitTool;
using testing::offModel;
using testing::ProcessResult;
using testing::TempWorkDir;
using testing::writeModels;

// The names in the working directory, and each file's content.
std::set<std::string> listing(const TempWorkDir& dir) {
    // A set sorts the entries, so two listings compare equal whatever order the directory
    // iteration gives them in.
    std::set<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        // Each entry reads path=content, for example old.mod=old, so a rewritten file changes the
        // set as surely as a new one. Directories, dangling links and FIFOs are not regular files
        // and get an empty content; reading a FIFO with no writer would block.
        entries.insert(fs::relative(e.path(), dir.path()).string() + "=" +
                       (e.is_regular_file() ? dir.read(fs::relative(e.path(), dir.path())) : ""));
    }
    return entries;
}

// The refined model is put in place only once the whole report has been written: with the
// standard output on a full device the run fails and writes nothing, neither a new file nor
// over an old one, and leaves no staged file.
TEST(FitTool, AReportThatCannotBeWrittenWritesNoModel) {
    // GTEST_SKIP returns from the test at once, so nothing below runs on a system without the
    // device.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to write the report to";
    TempWorkDir dir(false);
    dir.write("GOOD.MOD", offModel("SPHERE.DAT"));
    dir.write("old.mod", "old");
    // Taken before err.txt exists, which is why the loop has to remove that file before it
    // compares.
    const std::set<std::string> before = listing(dir);
    // One run names a new output and the other an existing one; the second also asks for JSON, so
    // both forms of the report meet the full device.
    for (const char* args : {"-o NEW.MOD", "-o old.mod --json"}) {
        // The command goes through a shell because the redirections are the point of the test:
        // writes to /dev/full fail with no space left. The quotes keep a tool path with spaces in
        // one piece, while args stays unquoted so that the shell splits it into separate
        // arguments.
        const std::string command =
            std::string("'") + KORVELAN_FIT_PATH + "' GOOD.MOD " + args + " >/dev/full 2>err.txt";
        // The value is a wait status, not an exit code, so WIFEXITED has to hold before
        // WEXITSTATUS means anything. A tool killed by a signal either fails that check or comes
        // back through the shell as 128 plus the signal number, such as 139 for signal 11, which
        // the comparison with 1 catches.
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << args;
        EXPECT_EQ(WEXITSTATUS(status), 1) << args;
        EXPECT_EQ(dir.read("err.txt"), "korvelan-fit: cannot write the standard output\n");
        dir.remove("err.txt");
        // This also shows that the next round starts from the same files as this one did.
        EXPECT_EQ(listing(dir), before) << args;
    }
}

// An output named by a dangling symbolic link is written as the file the link names, in
// its folder; the link stays.
TEST(FitTool, AnOutputNamedByADanglingLinkIsWrittenThrough) {
    TempWorkDir dir(false);
    dir.write("GOOD.MOD", offModel("SPHERE.DAT"));
    // The folder must exist, so that only the file is missing at the end of the link.
    fs::create_directory(dir.path() / "sub");
    // The first argument is the text stored in the link. Being relative, it is resolved from the
    // folder that holds the link, and creating the link does not require the target to exist.
    fs::create_symlink("sub/REFINED.MOD", dir.path() / "link.mod");
    // The same fit written to an ordinary name gives the content that the linked output is
    // compared with below.
    ASSERT_EQ(fitTool({"GOOD.MOD", "-o", "PLAIN.MOD"}).status, 0);
    const ProcessResult r = fitTool({"GOOD.MOD", "-o", "link.mod"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("sub/REFINED.MOD"), dir.read("PLAIN.MOD"));
    // Had the output been renamed over the link, link.mod would be a regular file and read_symlink
    // would throw, which also fails the test.
    EXPECT_EQ(fs::read_symlink(dir.path() / "link.mod"), "sub/REFINED.MOD");
}

// Builds a --bodies list one longer than the table's limit of 35: one sphere and 35 sheets make 36
// names, the count the expected message quotes.
std::string thirtySixBodies() {
    std::string list = "sphere";
    for (int i = 0; i < 35; ++i) list += ",sheet";
    return list;
}

// One refused run. In the table, status 2 goes with a command line or input that is turned down,
// and status 1 with a run whose input was read but whose fit or output could not be carried out.
struct BadInput {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    int status;
    // A message that ends in a newline pins the whole line, since the test allows just one
    // newline; one without it fixes only the beginning and leaves the rest of the wording free.
    const char* message;  // how the one line on stderr begins, after "korvelan-fit: "
};

// Rows rely on the files the test sets up and on NONE.MOD, NONE.CSV and nodir staying absent. Many
// name an output, so that a write made before the refusal would show in the listing. Limits are
// tried just outside their range: 0 and 5 for 1 to 4 bodies, 999 for at least 1000 samples. In the
// chain row, 10000000 samples of 15 parameters at 8 bytes make 1200000000 bytes, and 2^30 / 120
// rounds down to the 8947848 samples the message offers.
const BadInput BadInputs[] = {
    {"missing_model", {"NONE.MOD"}, 2, "cannot open NONE.MOD: No such file or directory\n"},
    {"damaged_model",
     {"BAD.MOD", "-o", "out.mod"},
     2,
     "BAD.MOD: The format of the file is not true for KORVELAN (line 2: a body field"},
    {"model_is_a_directory", {"adir", "--json"}, 2, "cannot open adir: Is a directory\n"},
    {"model_is_a_fifo", {"fifo.mod"}, 2, "cannot open fifo.mod: It is not a plain file\n"},
    {"no_model", {"--json"}, 2, "no model file given"},
    {"unknown_option", {"GOOD.MOD", "--csv", "x"}, 2, "unknown option '--csv'"},
    {"missing_value", {"GOOD.MOD", "-o"}, 2, "option '-o' needs a value"},
    {"empty_file_name", {"GOOD.MOD", "--output="}, 2, "option '--output' needs a file name"},
    {"output_twice", {"GOOD.MOD", "-o", "a.mod", "-ob.mod"}, 2, "option '-o' given twice"},
    {"output_is_the_model_file",
     {"GOOD.MOD", "-o", "./GOOD.MOD"},
     2,
     "./GOOD.MOD is the model file"},
    {"fix_unknown_parameter", {"GOOD.MOD", "--fix", "m"}, 2, "--fix: 'm' is not a parameter"},
    {"fix_empty_entry", {"GOOD.MOD", "--fix=x0,,h"}, 2, "--fix 'x0,,h' has an empty entry"},
    {"fix_row_not_a_number",
     {"GOOD.MOD", "--fix", "one:M"},
     2,
     "--fix: 'one:M' does not begin with a row number"},
    {"fix_row_zero", {"GOOD.MOD", "--fix", "0:M"}, 2, "--fix: '0:M' names row 0"},
    {"fix_missing_row", {"GOOD.MOD", "--fix", "h,2:M"}, 2, "--fix 2:M: the model has no row 2"},
    {"fix_H_of_a_sphere", {"GOOD.MOD", "--fix", "1:H"}, 2, "--fix 1:H: row 1 is a SPHERE"},
    {"no_bodies",
     {"EMPTY.MOD", "-o", "old.mod"},
     1,
     "EMPTY.MOD: cannot refine: the model holds no body"},
    {"empty_curve",
     {"NOCURVE.MOD"},
     1,
     "NOCURVE.MOD: cannot refine: the model has no computed curve"},
    {"too_few_points",
     {"FEW.MOD", "--json", "-o", "out.mod"},
     1,
     "FEW.MOD: cannot refine: 3 points are too few for 4 free parameters"},
    {"h_cannot_be_estimated",
     {"NOH.MOD", "-o", "out.mod"},
     1,
     "NOH.MOD: cannot refine: the H of sheet row 1 is not in the file, and the file's curve"},
    {"held_value_outside_its_bounds",
     {"ZERO.MOD", "--fix", "h"},
     1,
     "ZERO.MOD: cannot refine: row 1: the held h = 0 lies outside its bounds, h within "
     "[0.05, 5000]\n"},
    {"everything_held",
     {"GOOD.MOD", "--fix", "x0,M,h,H,angle", "-o", "out.mod"},
     1,
     "GOOD.MOD: cannot refine: every parameter is held"},
    {"output_in_a_missing_directory",
     {"GOOD.MOD", "-o", "nodir/x.mod"},
     1,
     "cannot write nodir/x.mod: No such file or directory"},
    {"output_under_a_plain_file",
     {"GOOD.MOD", "--output", "plain.txt/x.mod"},
     1,
     "cannot write plain.txt/x.mod: Not a directory"},
    {"output_is_a_directory", {"GOOD.MOD", "-o", "adir"}, 1, "cannot write adir: Is a directory"},
    {"bodies_empty",
     {"--data", "--bodies", " ,", "GOOD.DAT"},
     2,
     "--bodies needs a list of bodies"},
    {"bodies_unknown",
     {"--data", "--bodies=sphere,cube", "GOOD.DAT"},
     2,
     "--bodies: 'cube' is not a body (sphere, cylinder or sheet)"},
    {"bodies_more_than_35",
     {"--data", "--bodies", thirtySixBodies(), "GOOD.DAT"},
     2,
     "--bodies: 36 bodies are more than the table holds (35)"},
    {"bodies_without_data", {"--bodies", "sphere", "GOOD.MOD"}, 2, "--bodies needs --data"},
    {"data_without_bodies", {"--data", "GOOD.DAT"}, 2, "--data needs --bodies LIST or --compare"},
    {"compare_with_bodies",
     {"--data", "--compare", "--bodies", "sphere", "GOOD.DAT"},
     2,
     "--compare finds the bodies of each model itself: not with --bodies"},
    {"compare_without_data", {"--compare", "GOOD.MOD"}, 2, "--compare needs --data"},
    {"max_bodies_zero",
     {"--data", "--compare", "--max-bodies", "0", "GOOD.DAT"},
     2,
     "--max-bodies needs a number of bodies from 1 to 4, not '0'"},
    {"max_bodies_five",
     {"--data", "--compare", "--max-bodies=5", "GOOD.DAT"},
     2,
     "--max-bodies needs a number of bodies from 1 to 4, not '5'"},
    {"max_bodies_without_compare",
     {"--data", "--bodies", "sphere", "--max-bodies", "2", "GOOD.DAT"},
     2,
     "--max-bodies needs --compare"},
    {"level_with_regional",
     {"--data", "--bodies", "sphere", "--level", "--regional", "GOOD.DAT"},
     2,
     "--level and --regional both name the background: give one"},
    {"mcmc_zero", {"GOOD.MOD", "--mcmc", "0"}, 2, "--mcmc needs a number of samples from 1000 to"},
    {"mcmc_below_a_thousand",
     {"GOOD.MOD", "--mcmc", "999"},
     2,
     "--mcmc needs a number of samples from 1000 to 10000000, or auto, not '999'"},
    {"mcmc_not_a_number", {"GOOD.MOD", "--mcmc=1e5"}, 2, "--mcmc needs a number of samples"},
    // Refused before the search: three sheets' 15 parameters would take 1.2 GB.
    {"mcmc_chain_beyond_a_gibibyte",
     {"--data", "--bodies", "sheet,sheet,sheet", "GOOD.DAT", "--mcmc", "10000000", "-o", "out.mod"},
     2,
     "GOOD.DAT: --mcmc 10000000: a chain of 15 free parameters would take 1200000000 bytes, more "
     "than 2^30: ask for at most 8947848 samples, or for auto\n"},
    {"samples_in_a_missing_directory",
     {"GOOD.MOD", "--mcmc", "auto", "--samples", "nodir/s.csv"},
     1,
     "cannot write nodir/s.csv: No such file or directory\n"},
    {"output_with_two_files",
     {"GOOD.MOD", "FEW.MOD", "-o", "out.mod"},
     2,
     "-o names the output of one file: with several, use --out-dir"},
    {"out_dir_a_plain_file",
     {"GOOD.MOD", "--out-dir", "plain.txt"},
     2,
     "--out-dir plain.txt: not a folder that may be written"},
    {"out_dir_missing", {"GOOD.MOD", "--out-dir", "nodir"}, 2, "--out-dir nodir: not a folder"},
    {"data_file_refused",
     {"--data", "--bodies", "sphere", "TEXT.DAT", "-o", "out.mod"},
     2,
     "TEXT.DAT: the data file could not be read: line 2 does not hold numbers\n"},
    {"data_too_few_points",
     {"--data", "--bodies", "sphere", "FEW.DAT", "--json", "-o", "out.mod"},
     1,
     "FEW.DAT: cannot search: 3 points are too few for 4 free parameters\n"},
    {"data_turning_back",
     {"--data", "--bodies", "sphere", "ZIGZAG.DAT", "-o", "out.mod"},
     1,
     "ZIGZAG.DAT: x turns back at point 4 (read one survey line with --line)\n"},
    {"search_with_fix", {"GOOD.MOD", "--search", "--fix", "h"}, 2, "--fix holds values a search"},
    {"mask_auto_without_robust",
     {"GOOD.MOD", "--mask", "auto", "-o", "out.mod"},
     2,
     "--mask auto masks the suspect points of a robust fit: it needs --robust"},
    {"robust_with_every_parameter_held",
     {"GOOD.MOD", "--robust", "--fix", "x0,M,h,H,angle", "-o", "out.mod"},
     1,
     "GOOD.MOD: cannot refine:"},
    {"line_naming_no_column",
     {"--data", "--bodies", "sphere", "--line", "Zone", "GRID.CSV"},
     2,
     "GRID.CSV: the data file could not be read: the file's header names no column 'Zone'\n"},
    {"line_value_not_in_the_file",
     {"--data", "--bodies", "sphere", "--line", "line = L9", "GRID.CSV"},
     2,
     "GRID.CSV: the data file could not be read: it has no line 'L9' in column 1 (Line)\n"},
    {"line_without_data", {"GOOD.MOD", "--line", "1"}, 2, "--line needs --data"},
    {"columns_naming_a_column_twice",
     {"--data", "--bodies", "sphere", "--columns", "x,X", "GRID.CSV"},
     2,
     "option '--columns' names the column 'x' twice"},
    {"output_of_a_file_of_several_lines",
     {"--data", "--bodies", "sphere", "GRID.CSV", "-o", "out.mod"},
     2,
     "-o names the output of one profile: GRID.CSV holds 3 survey lines"},
    {"two_lines_giving_one_name",
     {"--data", "--bodies", "sphere", "--out-dir", "adir", "CLASH.CSV"},
     2,
     "CLASH.CSV: the lines 'a b' and 'a_b' would both be written as adir/CLASH_a_b.MOD"},
    {"plan_missing", {"--plan", "NONE.CSV"}, 2, "cannot open NONE.CSV: No such file"},
    {"plan_without_a_file_column",
     {"--plan", "NOFILE.CSV", "--json"},
     2,
     "NOFILE.CSV: the header names no column file"},
    {"plan_with_a_row_option", {"--plan", "PLAN.CSV", "--regional"}, 2, "--plan takes each row's"},
    {"plan_with_a_file", {"--plan", "PLAN.CSV", "GOOD.DAT"}, 2, "--plan names the files"},
    {"dangling_link_into_a_missing_directory",
     {"GOOD.MOD", "-o", "gone.mod"},
     1,
     "cannot write gone.mod: No such file or directory"},
};

// Holds no state: each case builds its own directory in the test body, so cases cannot affect one
// another.
class FitBadInput : public ::testing::TestWithParam<BadInput> {};

// Sets up every file a row may name, takes a listing, runs the tool once with the row's arguments,
// then checks status, both streams and the listing. Anything a new row needs must be created
// before the listing is taken.
TEST_P(FitBadInput, OneLineTheStatusAndNothingWritten) {
    const BadInput& c = GetParam();
    TempWorkDir dir(false);
    writeModels(dir);
    dir.write("plain.txt", "text");
    dir.write("old.mod", "old");  // an existing output, which must stay as it was
    // Serves as a model, as an output and as an --out-dir in different rows.
    fs::create_directory(dir.path() / "adir");
    // nodir is never created, so writing through this link must fail, unlike a dangling link whose
    // folder exists.
    fs::create_symlink("nodir/x.mod", dir.path() / "gone.mod");
    // Nothing ever writes to this FIFO, so a tool that simply opened it for reading would wait
    // forever instead of reporting an error.
    ASSERT_EQ(mkfifo("fifo.mod", 0600), 0);
    const std::set<std::string> before = listing(dir);

    const ProcessResult r = fitTool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.starts_with(std::string("korvelan-fit: ") + c.message)) << r.err;
    // Together with the check for a final newline, this means exactly one complete line: no second
    // message and no unfinished one.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n"));
    // Holds for the --json rows too: the error goes to stderr alone, with no partial object on the
    // standard output.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(dir), before);  // no output, no temporary file, old.mod unchanged
}

// The generator names each case after its row, as in
// Cases/FitBadInput.OneLineTheStatusAndNothingWritten/missing_model, so a single row can be picked
// with a test filter and keeps its name when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Cases, FitBadInput, ::testing::ValuesIn(BadInputs),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan
