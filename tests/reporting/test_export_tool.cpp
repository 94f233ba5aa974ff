// korvelan-export as a whole process: the three CSV tables of a model file, the figure's
// three files, and what it does with bad input (its exit status, one line on stderr,
// nothing written).

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reporting/small_model.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::SmallModel;
using testing::TempWorkDir;

ProcessResult exportTool(const std::vector<std::string>& args) {
    return testing::runProgram(KORVELAN_EXPORT_PATH, args);
}

// The names in the working directory, and each file's content.
std::set<std::string> listing(const TempWorkDir& dir) {
    std::set<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        entries.insert(fs::relative(e.path(), dir.path()).string() + "=" +
                       (e.is_regular_file() ? dir.read(fs::relative(e.path(), dir.path())) : ""));
    }
    return entries;
}

TEST(ExportTool, WritesTheThreeCsvTablesOfTheModelFile) {
    TempWorkDir dir(false);
    dir.write("SMALL.MOD", SmallModel().file());
    const ProcessResult r = exportTool({"SMALL.MOD", "--csv", "small"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The values as the model file holds them. The last sheet's H is unknown, so the
    // model is the curve interpolated between the samples around each point, and empty
    // outside the curve (10 to 13 m).
    EXPECT_EQ(dir.read("small-stations.csv"),
              "x_m,v_mv,model_mv,residual_mv,masked\n"
              "9.5,1,,,0\n"
              "10.25,2,1,1,0\n"
              "11.5,0.5,1,-0.5,0\n"
              "13,-2.125,0.3333333,-2.458333,0\n"
              "1234.567,0.1,,,0\n");
    EXPECT_EQ(dir.read("small-curve.csv"), "x_m,v_mv\n10,0\n11,4\n12,-2\n13,0.3333333\n");
    // The second sheet's H is unknown: its lower_depth_m is empty, as the sphere's.
    EXPECT_EQ(dir.read("small-bodies.csv"),
              "row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg\n"
              "1,SPHERE,120,50,10,,30\n"
              "2,SHEET,80.5,7,3,40,135\n"
              "3,SHEET,200,-2.25,12,,60\n");
    EXPECT_EQ(listing(dir).size(), 4u);  // the model file and the three tables, nothing else

    // A model file measured along a survey line (its #L line) places the points and the
    // bodies on the map, in the last columns.
    SmallModel line;
    line.profile.hasSurveyLine = true;
    line.profile.surveyLine = {512345.125, 5800000.0625, 0};
    dir.write("LINE.MOD", line.file());
    ASSERT_EQ(exportTool({"LINE.MOD", "--csv", "line"}).status, 0);
    EXPECT_TRUE(dir.read("line-stations.csv")
                    .starts_with("x_m,v_mv,model_mv,residual_mv,masked,easting_m,northing_m\n"
                                 "9.5,1,,,0,512345.125,5800009.5625\n"));
    EXPECT_TRUE(dir.read("line-bodies.csv")
                    .ends_with("\n3,SHEET,200,-2.25,12,,60,512345.125,5800200.0625\n"));
}

// The picture decoded whole by libpng (every chunk's CRC and the compressed rows checked).
struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
};
bool decodePng(const std::string& bytes, Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    p.width = image.width;
    p.height = image.height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
}

TEST(ExportTool, FiguresAreCompleteFilesOfThePageSize) {
    TempWorkDir dir(false);
    dir.write("SMALL.MOD", SmallModel().file());
    const ProcessResult r =
        exportTool({"SMALL.MOD", "--svg=f.svg", "--pdf", "f.pdf", "--png", "f.png"});
    ASSERT_EQ(r.status, 0) << r.err;

    // The SVG parses as XML, 297 x 210 mm in points.
    const std::string check =
        "python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]).documentElement; "
        "print(d.tagName, d.getAttribute(\"width\"), d.getAttribute(\"height\"))' f.svg > svg.txt";
    ASSERT_EQ(std::system(check.c_str()), 0);
    EXPECT_EQ(dir.read("svg.txt"), "svg 841.889764pt 595.275591pt\n");

    // One PDF page of A4 landscape, the file complete to its end-of-file mark.
    const std::string pdf = dir.read("f.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-1."));
    EXPECT_TRUE(pdf.ends_with("%%EOF\n"));
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 841.889764 595.275591 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);

    // The PNG: the page at 150 dots per inch, a white margin and something drawn.
    const std::string png = dir.read("f.png");
    Picture picture;
    ASSERT_TRUE(decodePng(png, picture));
    EXPECT_EQ(picture.width, 1754u);
    EXPECT_EQ(picture.height, 1240u);
    EXPECT_EQ(picture.rgb[0] + picture.rgb[1] + picture.rgb[2], 3 * 255);
    EXPECT_GT(
        std::count_if(picture.rgb.begin(), picture.rgb.end(), [](png_byte b) { return b < 128; }),
        10000);
    // 150 dots per inch are 5906 per metre: the pHYs chunk says so.
    const std::string phys = png.substr(png.find("pHYs") + 4, 9);
    EXPECT_EQ(phys, std::string("\0\0\x17\x12\0\0\x17\x12\x01", 9));
}

// A chain of a sphere's parameters scattered about the model's own values, as korvelan-fit
// --samples writes one.
std::string sphereChain(int samples) {
    std::string text = "x0_1,M_1,h_1,angle_1\n";
    for (int i = 0; i < samples; ++i) {
        const double s = std::sin(0.7 * i), c = std::cos(1.3 * i);
        text += std::to_string(120 + 0.4 * s) + "," + std::to_string(50 + 6 * c) + "," +
                std::to_string(10 + 0.5 * s * c) + "," + std::to_string(30 + 2 * s) + "\n";
    }
    return text;
}

// --band: the figure's SVG holds the band's shading under the curve, which it has not
// without; the stations gain the band's ends, about the model at each station.
TEST(ExportTool, TheBandOfAChainInTheFigureAndTheStations) {
    TempWorkDir dir(false);
    SmallModel m;
    m.table.nextRow = 2.0f;  // the sphere alone
    dir.write("ONE.MOD", m.file());
    dir.write("CHAIN.csv", sphereChain(1000));
    const ProcessResult plain = exportTool({"ONE.MOD", "--svg", "plain.svg"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const ProcessResult r =
        exportTool({"ONE.MOD", "--band", "CHAIN.csv", "--svg", "band.svg", "--csv", "one"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string bandFill = "fill:rgb(96.5%,85.5%,76%)";
    EXPECT_EQ(dir.read("plain.svg").find(bandFill), std::string::npos);
    EXPECT_NE(dir.read("band.svg").find(bandFill), std::string::npos);

    const std::string stations = dir.read("one-stations.csv");
    ASSERT_TRUE(
        stations.starts_with("x_m,v_mv,model_mv,residual_mv,masked,model_p2.5_mv,model_p97.5_mv\n"))
        << stations;
    std::istringstream lines(stations.substr(stations.find('\n') + 1));
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        std::vector<double> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(std::stod(field));
        ASSERT_EQ(f.size(), 7u) << line;
        EXPECT_LT(f[5], f[6]) << line;
        EXPECT_LE(f[5], f[2]) << line;
        EXPECT_GE(f[6], f[2]) << line;
    }
    EXPECT_EQ(rows, 5);
}

TEST(ExportTool, ReplacesAnExistingOutputKeepingItsPermissions) {
    TempWorkDir dir(false);
    dir.write("SMALL.MOD", SmallModel().file());
    dir.write("old.svg", "old");
    fs::permissions(dir.path() / "old.svg", fs::perms(0640));
    const ProcessResult r = exportTool({"SMALL.MOD", "--svg", "old.svg", "--title", "Small"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.read("old.svg").starts_with("<?xml"));
    EXPECT_EQ(fs::status(dir.path() / "old.svg").permissions(), fs::perms(0640));
    EXPECT_EQ(listing(dir).size(), 2u);
}

struct Outputs {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> begins;  // each file written, how it begins
};

// Outputs named like one another's staged files, sharing a folder with a file they replace,
// or named by a dangling link: each file holds its own output, the link stays, and nothing
// else is left. The folder holds d/old.pdf and link.svg -> d/linked.svg, which does not
// exist.
const Outputs NamedOutputs[] = {
    {"named_like_a_staged_file",
     {"--svg", "foo.kvtmp0", "--png", "foo"},
     {{"foo.kvtmp0", "<?xml"}, {"foo", "\x89PNG"}}},
    {"two_in_one_folder_one_replaced",
     {"--svg", "d/a.svg", "--pdf", "d/old.pdf", "--csv", "d/t"},
     {{"d/a.svg", "<?xml"},
      {"d/old.pdf", "%PDF"},
      {"d/t-stations.csv", "x_m,v_mv,model_mv"},
      {"d/t-curve.csv", "x_m,v_mv\n"},
      {"d/t-bodies.csv", "row,model"}}},
    {"through_a_dangling_link", {"--svg", "link.svg"}, {{"d/linked.svg", "<?xml"}}},
};

class ExportNames : public ::testing::TestWithParam<Outputs> {};

TEST_P(ExportNames, EachFileHoldsItsOwnOutput) {
    const Outputs& c = GetParam();
    TempWorkDir dir(false);
    dir.write("SMALL.MOD", SmallModel().file());
    fs::create_directory(dir.path() / "d");
    dir.write("d/old.pdf", "old");
    fs::create_symlink("d/linked.svg", dir.path() / "link.svg");
    std::set<std::string> names{"SMALL.MOD", "d", "d/old.pdf", "link.svg"};

    std::vector<std::string> args{"SMALL.MOD"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = exportTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& [name, begins] : c.begins) {
        EXPECT_TRUE(dir.read(name).starts_with(begins)) << name;
        names.insert(name);
    }
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        found.insert(e.path().lexically_relative(dir.path()).string());
    }
    EXPECT_EQ(found, names);
    EXPECT_EQ(fs::read_symlink(dir.path() / "link.svg"), "d/linked.svg");
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportNames, ::testing::ValuesIn(NamedOutputs),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ExportTool, HelpAndVersion) {
    const ProcessResult help = exportTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // Laid out for help2man, which makes the manual page from it.
    EXPECT_TRUE(help.out.starts_with("Usage: korvelan-export [OPTION]... MODEL.MOD\n"));
    for (const char* section : {"Options:", "Tables:", "Figure:", "Exit status:", "Examples:"}) {
        EXPECT_NE(help.out.find(std::string("\n\n") + section + "\n"), std::string::npos)
            << section;
    }
    const ProcessResult version = exportTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvelan-export 1.0.0\n");
}

struct BadInput {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;  // how the one line on stderr begins, after "korvelan-export: "
};

const BadInput BadInputs[] = {
    {"missing_model",
     {"NONE.MOD", "--svg", "n.svg"},
     2,
     "cannot open NONE.MOD: No such file or directory\n"},
    {"damaged_model",
     {"BAD.MOD", "--csv", "b"},
     2,
     "BAD.MOD: The format of the file is not true for KORVELAN (line 2: a body field"},
    {"model_is_a_directory", {"adir", "--png", "a.png"}, 2, "cannot open adir: Is a directory\n"},
    {"no_output_option", {"SMALL.MOD", "--title", "T"}, 2, "no output asked for"},
    {"no_model", {"--svg", "x.svg"}, 2, "no model file given"},
    {"two_models", {"SMALL.MOD", "BAD.MOD", "--svg", "x.svg"}, 2, "more than one model file"},
    {"unknown_option", {"SMALL.MOD", "--eps", "x.eps"}, 2, "unknown option '--eps'"},
    {"missing_value", {"SMALL.MOD", "--png"}, 2, "option '--png' needs a value"},
    {"empty_file_name", {"SMALL.MOD", "--pdf="}, 2, "option '--pdf' needs a file name"},
    {"option_twice",
     {"SMALL.MOD", "--svg", "a.svg", "--svg", "b.svg"},
     2,
     "option '--svg' given twice"},
    {"one_file_for_two_outputs",
     {"SMALL.MOD", "--svg", "f", "--pdf", "./f"},
     2,
     "./f is named for two outputs"},
    {"a_dangling_link_and_its_file",
     {"SMALL.MOD", "--svg", "into.svg", "--pdf", "adir/new.svg"},
     2,
     "adir/new.svg is named for two outputs"},
    {"output_is_the_model_file",
     {"SMALL.MOD", "--png", "SMALL.MOD"},
     2,
     "SMALL.MOD is the model file"},
    {"output_in_a_missing_directory",
     {"SMALL.MOD", "--svg", "ok.svg", "--png", "nodir/x.png"},
     1,
     "cannot write nodir/x.png: No such file or directory"},
    {"output_under_a_plain_file",
     {"SMALL.MOD", "--csv", "plain.txt/t"},
     1,
     "cannot write plain.txt/t-stations.csv: Not a directory"},
    {"output_is_a_directory",
     {"SMALL.MOD", "--svg", "old.svg", "--pdf", "adir"},
     1,
     "cannot write adir: Is a directory"},
    {"band_missing",
     {"SMALL.MOD", "--band", "NONE.csv", "--svg", "x.svg"},
     2,
     "cannot open NONE.csv: No such file or directory\n"},
    {"band_of_another_model",
     {"SMALL.MOD", "--band", "SPHERE.csv", "--svg", "x.svg", "--csv", "x"},
     2,
     "SPHERE.csv: not a chain of this model: it gives no parameter of row 2\n"},
    {"band_without_the_sheets_h",
     {"SMALL.MOD", "--band", "THREE.csv", "--svg", "x.svg"},
     2,
     "THREE.csv: the H of sheet row 3 is neither in the model nor in the chain\n"},
    {"band_is_an_output",
     {"SMALL.MOD", "--band", "SPHERE.csv", "--svg", "SPHERE.csv"},
     2,
     "SPHERE.csv is the chain, which is never written"},
    {"dangling_link_into_a_missing_directory",
     {"SMALL.MOD", "--svg", "old.svg", "--png", "gone.png"},
     1,
     "cannot write gone.png: No such file or directory"},
};

class ExportBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(ExportBadInput, OneLineTheStatusAndNothingWritten) {
    const BadInput& c = GetParam();
    TempWorkDir dir(false);
    dir.write("SMALL.MOD", SmallModel().file());
    dir.write("BAD.MOD", "     1.00\r\n   120.00 SPHERE       5x.00     10.00     30.00\r\n");
    dir.write("plain.txt", "text");
    dir.write("old.svg", "old");  // an existing output, which must stay as it was
    fs::create_directory(dir.path() / "adir");
    fs::create_symlink("nodir/x.png", dir.path() / "gone.png");
    fs::create_symlink("adir/new.svg", dir.path() / "into.svg");
    dir.write("SPHERE.csv", sphereChain(10));
    dir.write("THREE.csv", "x0_1,x0_2,x0_3\n1,2,3\n");
    const std::set<std::string> before = listing(dir);

    const ProcessResult r = exportTool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.starts_with(std::string("korvelan-export: ") + c.message)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(dir), before);  // no output, no temporary file, old.svg unchanged
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportBadInput, ::testing::ValuesIn(BadInputs),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan
