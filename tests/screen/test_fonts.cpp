// The committed font files: each loads with its typeface and holds every size the program
// asks for, and the sizes it resolves to fit the tightest layouts of the program's screens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/fontfile.h"
#include "screen/graphics.h"
#include "screen/keyscript.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

constexpr const char* Times = "kvtimes.fnt";
constexpr const char* Roman = "kvrom.fnt";
constexpr const char* Symbol = "kvbole.fnt";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A font file of the run directory, parsed once.
const FontFace& committedFace(const std::string& file) {
    static std::map<std::string, FontFace> faces;
    auto it = faces.find(file);
    if (it == faces.end()) {
        std::string error;
        auto face = parseFontFile(bytesOf(readFile(testing::runDir() / file)), &error);
        if (!face) throw std::runtime_error(file + ": " + error);
        it = faces.emplace(file, std::move(*face)).first;
    }
    return it->second;
}

// The size that drawFontText uses for one of the program's option strings.
const FontSize& resolve(const std::string& file, std::string_view options) {
    const auto request = parseFontOptions(options);
    if (!request) throw std::runtime_error("bad option string " + std::string(options));
    const FontFace& face = committedFace(file);
    if (face.typeface != request->typeface) {
        throw std::runtime_error(file + " holds '" + face.typeface + "', not '" +
                                 request->typeface + "'");
    }
    return *face.nearest(request->height, request->width);
}

struct FileCase {
    const char* file;
    const char* typeface;
    std::vector<const char*> options;  // every option string the program selects it with
};

TEST(FontFiles, EachParsesWithItsTypefaceAndHoldsEveryAskedHeight) {
    const FileCase cases[] = {
        {Times,
         "tms rmn",
         {"t'tms rmn'h11w9b", "t'tms rmn'h11w10b", "t'tms rmn'h11w15b", "t'tms rmn'h12w7b",
          "t'tms rmn'h12w9b ", "t'tms rmn'h13w10b ", "t'tms rmn'h13w15b", "t'tms rmn'h15w11b",
          "t'tms rmn'h18w9b"}},
        {Roman, "roman", {"t'roman'h16w14b", "t'roman'h80w50b"}},
        {Symbol, "symbol", {"t'symbol'h15w40b"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        const FontFace& face = committedFace(c.file);
        EXPECT_EQ(face.typeface, c.typeface);
        for (const FontSize& size : face.sizes) {
            SCOPED_TRACE("h" + std::to_string(size.height));
            for (int code = 32; code <= 126; ++code) {
                EXPECT_NE(size.glyph(static_cast<unsigned char>(code)), nullptr) << code;
            }
            ASSERT_NE(size.glyph(' '), nullptr);
            EXPECT_GT(size.glyph(' ')->advance, 0);
        }
        for (const char* options : c.options) {
            EXPECT_EQ(resolve(c.file, options).height, parseFontOptions(options)->height)
                << options;
        }
    }
}

TEST(FontFiles, TruncatedCopyDoesNotLoad) {
    for (const char* file : {Times, Roman, Symbol}) {
        SCOPED_TRACE(file);
        const std::string bytes = readFile(testing::runDir() / file);
        for (const std::size_t keep : {std::size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
            testing::TempWorkDir dir(false);
            dir.write(file, std::string_view(bytes).substr(0, keep));
            Display display;
            QueuedKeys keys;
            NullPrinter printer;
            Graphics g(display, keys, printer);
            EXPECT_LT(g.loadFontFile(file), 0) << keep << " bytes";
        }
    }
}

// A text drawn from x must end (the pen after its last glyph) within [endMin, endMax].
struct Fit {
    const char* name;
    const char* file;
    const char* options;
    const char* text;
    int x, endMin, endMax;
};

class FontLayout : public ::testing::TestWithParam<Fit> {};

TEST_P(FontLayout, TextEndsInItsRoom) {
    const Fit& f = GetParam();
    const int end = f.x + resolve(f.file, f.options).textWidth(f.text);
    EXPECT_GE(end, f.endMin) << '"' << f.text << '"';
    EXPECT_LE(end, f.endMax) << '"' << f.text << '"';
}

// The readout panel's value fields hold 8 characters (6 for x, then 2 blanks); asterisks
// fill a value that does not fit. The x readout is redrawn in h12 once a body is added.
INSTANTIATE_TEST_SUITE_P(
    Screens, FontLayout,
    ::testing::Values(
        Fit{"ReadoutVmin", Times, "t'tms rmn'h11w9b", "Vmin= ", 8, 8, 45},
        Fit{"ReadoutVmax", Times, "t'tms rmn'h11w9b", "Vmax= ", 8, 8, 45},
        Fit{"ReadoutValue", Times, "t'tms rmn'h11w9b", "-1234.56", 45, 45, 97},
        Fit{"ReadoutValueStars", Times, "t'tms rmn'h11w9b", "********", 45, 45, 97},
        Fit{"ReadoutXLabel", Times, "t'tms rmn'h11w9b", "x=", 97, 97, 110},
        Fit{"ReadoutX", Times, "t'tms rmn'h11w9b", "123.45  ", 116, 116, 162},
        Fit{"ReadoutXStars", Times, "t'tms rmn'h11w9b", "******  ", 116, 116, 162},
        Fit{"ReadoutXAfterBody", Times, "t'tms rmn'h12w9b", "123.45  ", 116, 116, 162},
        Fit{"StatusSpeed", Times, "t'tms rmn'h13w15b", "(1-9):", 115, 115, 170},
        Fit{"PanelSelect", Times, "t'tms rmn'h11w15b", " select a model", 10, 10, 160},
        Fit{"PanelPressing", Times, "t'tms rmn'h11w15b", " pressing S, P or C", 10, 10, 160},
        Fit{"NotesNumberCell", Times, "t'tms rmn'h12w9b ", "-12345.  ", 235, 235, 301},
        Fit{"NotesStarsCell", Times, "t'tms rmn'h12w9b ", "******  ", 235, 235, 301},
        Fit{"NotesBodyCell", Times, "t'tms rmn'h12w9b ", "CYLINDER", 301, 301, 392},
        Fit{"NotesHeading", Times, "t'tms rmn'h12w9b ",
            "  X(meter)           BODY             M(mV)", 220, 220, 450},
        Fit{"NotesRule", Times, "t'tms rmn'h12w9b ",
            "==========   ==========       =======     ======== ", 215, 215, 529},
        Fit{"Title", Roman, "t'roman'h80w50b", "KORVELAN", 100, 490, 510},
        Fit{"Subtitle", Roman, "t'roman'h16w14b", "(Visual interpretation of SP anomaly)", 90, 590,
            610}),
    [](const ::testing::TestParamInfo<Fit>& param) { return std::string(param.param.name); });

// The columns a text's pixels cover when drawn from x.
struct Ink {
    int first = -1, last = -1;
};

Ink inkOf(Graphics& g, std::string_view options, int x, std::string_view text) {
    g.framebuffer().clear(0);
    g.selectFont(options);
    g.moveTo(x, 0);
    g.drawFontText(text);
    Ink ink;
    for (int col = 0; col < ScreenWidth; ++col) {
        for (int row = 0; row < 100; ++row) {
            if (g.getPixel(col, row) != 0) {
                if (ink.first < 0) ink.first = col;
                ink.last = col;
                break;
            }
        }
    }
    return ink;
}

// The cylinder formula of the help pages, put together from pieces in three faces whose runs
// of blanks leave room for one another (the sphere's is the same, 20 rows lower):
//   "               xcos    - hsin   " at 286, "  a                 a" at 375 in symbol,
//   "V(x)=M.  _____________" at 275, "( x   +    h   )" at 352, " 2             2" at 368.
TEST(FontFiles, HelpFormulaPiecesMeshAcrossFaces) {
    Display display;
    QueuedKeys keys;
    NullPrinter printer;
    Graphics g(display, keys, printer);
    ASSERT_GE(g.loadFontFile(Times), 0);
    ASSERT_GE(g.loadFontFile(Symbol), 0);
    const char* main = "t'tms rmn'h13w10b ";
    const char* exponent = "t'tms rmn'h11w10b";
    const char* greek = "t'symbol'h15w40b";
    const FontSize& t13 = resolve(Times, main);
    const FontSize& t11 = resolve(Times, exponent);
    const FontSize& s15 = resolve(Symbol, greek);

    const Ink cos = inkOf(g, main, 286, "               xcos");
    const Ink minus = inkOf(g, main, 286 + t13.textWidth("               xcos    "), "-");
    const Ink sin = inkOf(g, main, 286, "               xcos    - hsin");
    const Ink alpha1 = inkOf(g, greek, 375 + s15.textWidth("  "), "a");
    const Ink alpha2 = inkOf(g, greek, 375 + s15.textWidth("  a                 "), "a");
    // Each alpha follows its function name, the first one before the minus sign; within
    // one cell height, so that it reads as the argument.
    EXPECT_LT(cos.last, alpha1.first);
    EXPECT_LT(alpha1.last, minus.first);
    EXPECT_LE(alpha1.first - cos.last, t13.height);
    EXPECT_LT(sin.last, alpha2.first);
    EXPECT_LE(alpha2.first - sin.last, t13.height);

    const Ink x = inkOf(g, main, 352 + t13.textWidth("( "), "x");
    const Ink plus = inkOf(g, main, 352 + t13.textWidth("( x   "), "+");
    const Ink h = inkOf(g, main, 352 + t13.textWidth("( x   +    "), "h");
    const Ink close = inkOf(g, main, 352 + t13.textWidth("( x   +    h   "), ")");
    const Ink square1 = inkOf(g, exponent, 368 + t11.textWidth(" "), "2");
    const Ink square2 = inkOf(g, exponent, 368 + t11.textWidth(" 2             "), "2");
    // Each exponent stands over its own letter, not over the sign after it.
    EXPECT_GT(square1.first, x.first);
    EXPECT_LT(square1.last, plus.first);
    EXPECT_GT(square2.first, h.first);
    EXPECT_LT(square2.last, close.first);

    // The fraction bar reaches under the whole numerator and the whole denominator.
    const Ink bar = inkOf(g, main, 275 + t13.textWidth("V(x)=M.  "), "_____________");
    EXPECT_LE(bar.first, cos.first);
    EXPECT_LE(bar.first, inkOf(g, main, 352, "(").first);
    EXPECT_GE(bar.last, alpha2.last);
    EXPECT_GE(bar.last, close.last);
}

}  // namespace
}  // namespace korvelan
