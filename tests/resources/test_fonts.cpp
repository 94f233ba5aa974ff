// The committed font files: each loads with its typeface and holds every size the program
// asks for, and the sizes it resolves to fit the tightest layouts of the program's screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devices/keyscript.h"
#include "notes/page_layout.h"
#include "resources/fontfile.h"
#include "screen/graphics.h"
#include "screen/text.h"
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

// The option strings the program selects 'tms rmn' with (and h15w11 for the h15 size the
// file also keeps), and the stored size each must resolve to: the formulas of the help
// pages get the wide w10 sizes, every other screen a natural one (the tight layouts above
// hold only with Times proportions).
struct Resolution {
    const char* options;
    int height;
    int width;  // the stored nominal width; 0 where the height has one stored size only
    bool wide;
};

class FontResolution : public ::testing::TestWithParam<Resolution> {};

TEST_P(FontResolution, OptionStringGetsItsIntendedSize) {
    const Resolution& r = GetParam();
    const FontSize& size = resolve(Times, r.options);
    EXPECT_EQ(size.height, r.height);
    if (r.width > 0) {
        EXPECT_EQ(size.width, r.width);
    }
    // Times digits are about half the cell height wide; the wide faces' at least 0.6 of it.
    const int digits = size.textWidth("0123456789");
    if (r.wide) {
        EXPECT_GE(digits, 6 * size.height);
    } else {
        EXPECT_LE(2 * digits, 10 * size.height);
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramOptions, FontResolution,
                         ::testing::Values(Resolution{"t'tms rmn'h11w9b", 11, 9, false},
                                           Resolution{"t'tms rmn'h11w10b", 11, 10, true},
                                           Resolution{"t'tms rmn'h11w15b", 11, 15, false},
                                           Resolution{"t'tms rmn'h12w7b", 12, 0, false},
                                           Resolution{"t'tms rmn'h12w9b ", 12, 0, false},
                                           Resolution{"t'tms rmn'h13w10b ", 13, 10, true},
                                           Resolution{"t'tms rmn'h13w15b", 13, 15, false},
                                           Resolution{"t'tms rmn'h15w11b", 15, 0, false},
                                           Resolution{"t'tms rmn'h18w9b", 18, 0, false}),
                         [](const ::testing::TestParamInfo<Resolution>& p) {
                             std::string name = std::string(p.param.options).substr(10);
                             name.erase(name.find('b'));
                             return name;
                         });

// Where a part of a help page's text is drawn: the columns and rows its pixels cover.
struct Ink {
    int first = -1, last = -1;  // columns
    int top = -1, bottom = -1;  // rows
};

// The formula pieces, legends and Greek letters of the help pages, drawn one part at a time
// from the pages' own tables, so that each part's pixels can be told from the others'.
class HelpFormula : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GE(g().loadFontFile(Times), 0);
        ASSERT_GE(g().loadFontFile(Symbol), 0);
    }

    Graphics& g() { return rig_.gfx; }

    // The page text that reads `text` exactly.
    static const PageText& piece(std::span<const HelpPage> pages, std::string_view text) {
        for (const HelpPage& page : pages) {
            for (const PageText& t : page.texts) {
                if (t.text == text) return t;
            }
        }
        throw std::runtime_error("no page text \"" + std::string(text) + "\"");
    }

    static const FontSize& sizeOf(const PageText& t) {
        const std::string_view options = pageFontOptions(t.face);
        return resolve(t.face == PageFace::Greek ? Symbol : Times, options);
    }

    // The ink of the `occurrence`-th `what` in a piece, drawn where the whole piece puts it.
    Ink part(const PageText& t, std::string_view what, int occurrence = 1) {
        std::size_t at = t.text.find(what);
        for (int n = 1; n < occurrence && at != std::string_view::npos; ++n) {
            at = t.text.find(what, at + 1);
        }
        if (at == std::string_view::npos) throw std::runtime_error("no such part");
        g().framebuffer().clear(0);
        if (t.face == PageFace::Glyph) {
            // Glyph text has 8 columns to a character.
            drawGlyphText(g(), t.x + 8 * static_cast<int>(at), t.y, what);
        } else {
            g().setColour(FormulaColour);
            g().selectFont(pageFontOptions(t.face));
            g().moveTo(t.x + sizeOf(t).textWidth(t.text.substr(0, at)), t.y);
            g().drawFontText(what);
        }
        Ink ink;
        for (int row = 0; row < ScreenHeight; ++row) {
            for (int col = 0; col < ScreenWidth; ++col) {
                if (g().getPixel(col, row) == 0) continue;
                if (ink.first < 0 || col < ink.first) ink.first = col;
                ink.last = std::max(ink.last, col);
                if (ink.top < 0) ink.top = row;
                ink.bottom = row;
            }
        }
        EXPECT_GE(ink.first, 0) << '"' << what << "\" of \"" << t.text << "\" draws nothing";
        return ink;
    }

    testing::Rig rig_;
};

// A Greek letter follows the word before it, within one cell height, so that it reads as
// its argument.
void expectArgumentOf(const Ink& word, const Ink& letter, int height) {
    EXPECT_LT(word.last, letter.first);
    EXPECT_LE(letter.first - word.last, height);
}

// An exponent stands raised after its own letter: nearer to it than to the sign that follows
// (and clear of that sign), or within one cell height of it when nothing follows.
void expectExponentOf(const Ink& letter, const Ink& exponent, const Ink* next, int height) {
    EXPECT_GT(exponent.first, letter.first);
    EXPECT_LT(exponent.bottom, letter.bottom);
    if (next) {
        EXPECT_LT(exponent.last, next->first);
        EXPECT_LT(exponent.first - letter.last, next->first - exponent.last);
    } else {
        EXPECT_LE(exponent.first - letter.last, height);
    }
}

// The cylinder formula, V(x) = M.(x cos a - h sin a) / (x^2 + h^2); the sphere's is the same
// 20 rows lower with the exponent 3/2 after the denominator.
TEST_F(HelpFormula, CylinderAndSphereFormulasMeshAcrossFaces) {
    for (const auto& pages : {cylinderPages(), spherePages()}) {
        const bool sphere = pages.data() == spherePages().data();
        SCOPED_TRACE(sphere ? "sphere" : "cylinder");
        const PageText& numerator = piece(pages, "               xcos    - hsin   ");
        const PageText& main = piece(pages, "V(x)=M.  _____________");
        const PageText& denominator = piece(pages, "( x   +    h   )");
        const PageText& greek = piece(pages, "  a                 a");
        const PageText& squares =
            piece(pages, sphere ? " 2             2      3/2" : " 2             2");
        const int height = sizeOf(numerator).height;

        const Ink cos = part(numerator, "xcos");
        const Ink sin = part(numerator, "hsin");
        const Ink alpha1 = part(greek, "a", 1);
        const Ink alpha2 = part(greek, "a", 2);
        // Each alpha follows its function name, the first one before the minus sign.
        expectArgumentOf(cos, alpha1, height);
        EXPECT_LT(alpha1.last, part(numerator, "-").first);
        expectArgumentOf(sin, alpha2, height);

        const Ink x = part(denominator, "x");
        const Ink plus = part(denominator, "+");
        const Ink h = part(denominator, "h");
        const Ink close = part(denominator, ")");
        expectExponentOf(x, part(squares, "2", 1), &plus, height);
        expectExponentOf(h, part(squares, "2", 2), &close, height);
        if (sphere) expectExponentOf(close, part(squares, "3/2"), nullptr, height);

        // The fraction bar reaches under the whole numerator and the whole denominator.
        const Ink bar = part(main, "_____________");
        EXPECT_LT(part(main, "V(x)=M.").last, bar.first);
        EXPECT_LE(bar.first, cos.first);
        EXPECT_LE(bar.first, part(denominator, "(").first);
        EXPECT_GE(bar.last, alpha2.last);
        EXPECT_GE(bar.last, close.last);
    }
}

// The sheet formula, V(x) = M.log_e [(x^2 + h^2) / ((x - a)^2 + H^2)], with
// a = (H - h) / tan(alpha) in the legend below it.
TEST_F(HelpFormula, SheetFormulaMeshesAcrossFaces) {
    const auto pages = sheetPages();
    const PageText& numerator = piece(pages, "  x   +   h   ");
    const PageText& main = piece(pages, "V(x)= M. log     _____________");
    const PageText& denominator = piece(pages, "( x - a ) + H");
    const PageText& numeratorSquares = piece(pages, "    2          2");
    const PageText& denominatorSquares = piece(pages, "      2         2");
    const PageText& base = piece(pages, "e");
    const PageText& shift = piece(pages, "a=(H-h)/tan");
    const int height = sizeOf(main).height;

    // The alpha of the legend follows "tan"; the e of the logarithm follows "log", lowered,
    // and comes before the fraction bar.
    expectArgumentOf(part(shift, "tan"), part(piece(pages, "a"), "a"), height);
    const Ink log = part(main, "log");
    const Ink e = part(base, "e");
    const Ink bar = part(main, "_____________");
    EXPECT_LT(log.last, e.first);
    EXPECT_LE(e.first - log.last, height);
    EXPECT_GT(e.bottom, part(main, "lo").bottom);
    EXPECT_LT(e.last, bar.first);

    const Ink x = part(numerator, "x");
    const Ink plus1 = part(numerator, "+");
    const Ink h = part(numerator, "h");
    const Ink square1 = part(numeratorSquares, "2", 1);
    const Ink square2 = part(numeratorSquares, "2", 2);
    expectExponentOf(x, square1, &plus1, height);
    expectExponentOf(h, square2, nullptr, height);

    const Ink open = part(denominator, "(");
    const Ink close = part(denominator, ")");
    const Ink plus2 = part(denominator, "+");
    const Ink bigH = part(denominator, "H");
    const Ink square3 = part(denominatorSquares, "2", 1);
    const Ink square4 = part(denominatorSquares, "2", 2);
    expectExponentOf(close, square3, &plus2, height);
    expectExponentOf(bigH, square4, nullptr, height);

    // The fraction bar reaches under the whole numerator and the whole denominator.
    EXPECT_LE(bar.first, x.first);
    EXPECT_LE(bar.first, open.first);
    EXPECT_GE(bar.last, square2.last);
    EXPECT_GE(bar.last, square4.last);
}

// The symbols of the legends end before the glyph text that explains them.
TEST_F(HelpFormula, LegendSymbolsEndBeforeTheirWords) {
    const auto cylinder = cylinderPages();
    const PageText& where = piece(cylinder, "where     depth to the center of cylinder");
    const PageText& angle = piece(cylinder, "P.angle      electric dipole moment");
    EXPECT_LT(part(piece(cylinder, "h="), "h=").last, part(where, "depth").first);
    EXPECT_LT(part(piece(cylinder, "a="), "a=").last, part(angle, "P.angle").first);
    EXPECT_LT(part(piece(cylinder, "M="), "M=").last, part(angle, "electric").first);
    EXPECT_LT(part(piece(sheetPages(), "a ="), "a =").last,
              part(piece(sheetPages(), "P.angle"), "P.angle").first);
}

// The Greek letters stand on the line of the text beside them, within one row: in the
// formulas beside tms rmn h13, in the sphere page's paragraph beside glyph text.
TEST_F(HelpFormula, GreekLettersStandOnTheLineBesideThem) {
    const Ink cos = part(piece(cylinderPages(), "               xcos    - hsin   "), "cos");
    const Ink alpha = part(piece(cylinderPages(), "  a                 a"), "a");
    EXPECT_LE(std::abs(alpha.bottom - cos.bottom), 1);

    const PageText& line =
        piece(spherePages(), "use    for the polarisation angle, which is measured");
    const PageText& letter = piece(spherePages(), "a");
    ASSERT_EQ(letter.y, line.y);
    EXPECT_LE(std::abs(part(letter, "a").bottom - part(line, "use").bottom), 1);
}

}  // namespace
}  // namespace korvelan
