// korvelan-mkfont: renders the program's three bitmap font files from TrueType faces.
//
//   korvelan-mkfont --all assets/                      regenerates all three files
//   korvelan-mkfont --all OUTDIR --font-dir DIR         the TrueType files looked up in DIR
//
// Built only with -DKORVELAN_ASSET_TOOLS=ON (it needs FreeType), for example
//
//   cmake -S . -B build-fonts -DKORVELAN_ASSET_TOOLS=ON
//   cmake --build build-fonts --target korvelan-mkfont
//   build-fonts/tools/korvelan-mkfont --all assets/
//
// The files are committed, so the program never depends on FreeType or on the fonts of the
// machine it runs on. The output depends only on the TrueType files and the FreeType
// version: every number below is an integer, so two runs write the same bytes.
//
//   kvtimes.fnt  'tms rmn'  Liberation Serif (Times metrics), cell heights 11 12 13 15 18;
//                           11 and 13 also as the wide faces of the help pages' formulas
//   kvrom.fnt    'roman'    Liberation Serif stretched sideways: 16 x 14 and 80 x 50
//   kvbole.fnt   'symbol'   Liberation Serif (FreeSerif for three variant letters), cell
//                           height 15, the letters mapped to Greek
//
// Every size holds the codes 32..126. A glyph's bitmap starts at the pen and spans the whole
// cell, whose height is the font's ascender plus descender at the chosen pixel size.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "resources/fontfile.h"

namespace korvelan {
namespace {

constexpr std::string_view DefaultFontDir = "/usr/share/fonts/truetype";
constexpr int FirstCode = 32;
constexpr int LastCode = 126;

// FreeType's fixed-point numbers: 16.16 for the transform, 26.6 for pixel positions.
constexpr FT_Fixed FixedOne = 0x10000;
constexpr FT_Pos PixelOne = 64;

struct SizeRecipe {
    int height = 0;
    // The w stored for the size: 0 for the natural average advance of the glyphs.
    int nominalWidth = 0;
    // The blank's advance; 0 keeps the one of the TrueType face.
    int blankAdvance = 0;
    // A stretched size is widened until this text's advance is `calibrationWidth`.
    std::string_view calibrationText;
    int calibrationWidth = 0;
    // A wide size is hinted at an em of this many pixels across (0: as many as it is high).
    int wideEm = 0;
    // Columns added after every glyph but the blank, and columns the ink of every glyph
    // starts further right of the pen.
    int tracking = 0;
    int inkOffset = 0;
    // Rows the ink and the baseline move up inside the cell.
    int raise = 0;
};

using CodeMap = char32_t (*)(int code);

struct FaceRecipe {
    std::string_view fileName;
    std::string_view typeface;
    // TrueType files relative to the font directory: the first gives every glyph it has,
    // the others only those it lacks.
    std::vector<std::string_view> sourceFonts;
    CodeMap codeMap;
    // The help pages draw fraction bars as runs of underscores under numerators that are
    // wider than the runs: such a face makes its underscore a rule one em long.
    bool emUnderscore = false;
    std::vector<SizeRecipe> sizes;
};

char32_t plainAscii(int code) {
    return static_cast<char32_t>(code);
}

// The letters of the classic Symbol encoding: each ASCII letter stands for the Greek letter
// that sounds or looks like it (a alpha, b beta, c chi, ... q theta); J, V, j and v give the
// variant forms of theta, sigma, phi and pi. All other codes keep their ASCII meaning.
char32_t symbolEncoding(int code) {
    static constexpr char32_t Upper[26] = {
        U'Α', U'Β', U'Χ', U'Δ', U'Ε', U'Φ', U'Γ', U'Η', U'Ι', U'ϑ', U'Κ', U'Λ', U'Μ',
        U'Ν', U'Ο', U'Π', U'Θ', U'Ρ', U'Σ', U'Τ', U'Υ', U'ς', U'Ω', U'Ξ', U'Ψ', U'Ζ',
    };
    static constexpr char32_t Lower[26] = {
        U'α', U'β', U'χ', U'δ', U'ε', U'φ', U'γ', U'η', U'ι', U'ϕ', U'κ', U'λ', U'μ',
        U'ν', U'ο', U'π', U'θ', U'ρ', U'σ', U'τ', U'υ', U'ϖ', U'ω', U'ξ', U'ψ', U'ζ',
    };
    if (code >= 'A' && code <= 'Z') return Upper[code - 'A'];
    if (code >= 'a' && code <= 'z') return Lower[code - 'a'];
    return static_cast<char32_t>(code);
}

// A size at the face's own proportions, with its nominal width (0: the average advance) and
// its blank.
SizeRecipe natural(int height, int nominalWidth, int blank) {
    SizeRecipe size;
    size.height = height;
    size.nominalWidth = nominalWidth;
    size.blankAdvance = blank;
    return size;
}

// A size hinted at an em `wideEm` pixels across, with tracking and ink offset as above.
SizeRecipe wide(int height, int nominalWidth, int blank, int wideEm, int tracking, int inkOffset) {
    SizeRecipe size = natural(height, nominalWidth, blank);
    size.wideEm = wideEm;
    size.tracking = tracking;
    size.inkOffset = inkOffset;
    return size;
}

// A size stretched until `text` spans `width` pixels; its blank is the stretched one.
SizeRecipe calibrated(int height, int nominalWidth, std::string_view text, int width) {
    SizeRecipe size = natural(height, nominalWidth, 0);
    size.calibrationText = text;
    size.calibrationWidth = width;
    return size;
}

// The three files. The text faces have blanks of about a quarter of the cell height (the
// TrueType blank is a quarter of the em, which is smaller than the cell).
//
// The help pages set their formulas from pieces in tms rmn h13w10 (main lines), h11w10
// (exponents, the subscript of log) and symbol (Greek letters), each piece at a fixed
// position, with runs of blanks in one face leaving room for the pieces of another. Those
// positions need faces about half as wide again as Times at these heights, so the two w10
// sizes are wide faces of their own: the outlines hinted at an em 16 (h13) and 13 (h11)
// pixels across instead of 11 and 9, which keeps the stems one pixel thick and the serifs
// apart, with one column of tracking. Their blanks (4 and 3), the symbol's blank (3) and
// the ink of h13w10 starting 5 columns after the pen put each alpha just after its "cos",
// "sin" or "tan", the e after "log", each exponent after the letter it belongs to and clear
// of the sign that follows, and the fraction bars under the whole of both their lines.
// Every other screen keeps the natural faces: h11 is stored twice, as w9 and as w15, and
// h13 as w15, so that every option string but the formulas' w10 resolves to a natural size.
//
// The symbol letters stand one row above the face's own baseline: the formulas draw them
// beside tms rmn h13 (baseline 10), the legends and the sphere page's paragraph beside glyph
// text (baseline 12). At 11 an alpha's top lines up with the x-height of both, and it stands
// neither below the formula's line nor above the paragraph's.
std::vector<FaceRecipe> recipes() {
    constexpr std::string_view LiberationSerif = "liberation/LiberationSerif-Regular.ttf";
    constexpr std::string_view FreeSerif = "freefont/FreeSerif.ttf";
    SizeRecipe symbol = natural(15, 0, 3);
    symbol.raise = 1;
    return {
        {"kvtimes.fnt",
         "tms rmn",
         {LiberationSerif},
         plainAscii,
         true,
         {natural(11, 9, 3), wide(11, 10, 3, 13, 1, 0), natural(11, 15, 3), natural(12, 0, 3),
          wide(13, 10, 4, 16, 1, 5), natural(13, 15, 5), natural(15, 0, 4), natural(18, 0, 4)}},
        {"kvrom.fnt",
         "roman",
         {LiberationSerif},
         plainAscii,
         false,
         {calibrated(16, 14, "(Visual interpretation of SP anomaly)", 510),
          calibrated(80, 50, "KORVELAN", 400)}},
        // Liberation Serif lacks the variant letters (theta, phi and pi symbols).
        {"kvbole.fnt", "symbol", {LiberationSerif, FreeSerif}, symbolEncoding, false, {symbol}},
    };
}

class FreeTypeError : public std::runtime_error {
  public:
    FreeTypeError(const std::string& what, FT_Error code)
        : std::runtime_error(what + " (FreeType error " + std::to_string(code) + ")") {}
};

void check(FT_Error error, const std::string& what) {
    if (error) throw FreeTypeError(what, error);
}

class Library {
  public:
    Library() { check(FT_Init_FreeType(&library_), "cannot start FreeType"); }
    ~Library() { FT_Done_FreeType(library_); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    FT_Library get() const { return library_; }

  private:
    FT_Library library_ = nullptr;
};

class Face {
  public:
    Face(const Library& library, const std::string& path) {
        check(FT_New_Face(library.get(), path.c_str(), 0, &face_), "cannot open " + path);
    }
    ~Face() { FT_Done_Face(face_); }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    FT_Face get() const { return face_; }

  private:
    FT_Face face_ = nullptr;
};

int roundPixels(FT_Pos value) {
    return static_cast<int>((value + PixelOne / 2) / PixelOne);
}

// The pixel size of a typeface and where its cell lies at that size.
struct PixelSize {
    int ppem = 0;
    int ascender = 0;  // rows above the baseline
    int cell = 0;      // ascender + descender
};

// A glyph found in one of a typeface's TrueType files.
struct Found {
    FT_Face face;
    FT_UInt index;
};

// The TrueType files of one font file, all set to the same size and stretch. The first
// one's metrics place the cell.
class Typeface {
  public:
    Typeface(const Library& library, const std::filesystem::path& dir,
             const std::vector<std::string_view>& files) {
        for (const std::string_view file : files) {
            faces_.push_back(std::make_unique<Face>(library, (dir / file).string()));
        }
    }

    // Sets the em to `ppem` rows, and to `across` columns (0: as many as rows).
    PixelSize setPixelSize(int ppem, int across = 0) {
        for (const auto& face : faces_) {
            check(FT_Set_Pixel_Sizes(face->get(), static_cast<FT_UInt>(across),
                                     static_cast<FT_UInt>(ppem)),
                  "cannot set a pixel size");
        }
        const FT_Size_Metrics& m = faces_.front()->get()->size->metrics;
        return {ppem, roundPixels(m.ascender), roundPixels(m.ascender - m.descender)};
    }

    // Widens every later glyph by stretch / 65536. The outline is hinted at the size's own
    // em first and then stretched, so the rows (baseline, x-height, serifs) stay on the
    // hinted pixel grid and the columns scale evenly.
    void setStretch(FT_Fixed stretch) {
        FT_Matrix matrix{stretch, 0, 0, FixedOne};
        for (const auto& face : faces_) FT_Set_Transform(face->get(), &matrix, nullptr);
    }

    Found find(char32_t character) const {
        for (const auto& face : faces_) {
            if (const FT_UInt index = FT_Get_Char_Index(face->get(), character)) {
                return {face->get(), index};
            }
        }
        throw std::runtime_error("no glyph for U+" +
                                 std::to_string(static_cast<unsigned long>(character)));
    }

  private:
    std::vector<std::unique_ptr<Face>> faces_;
};

// FT_Set_Pixel_Sizes sets the em, and the cell (ascender plus descender) is larger by the
// face's line gap inside it, so the em is searched for. The largest em whose cell has the
// wanted height is taken; when the cell jumps over that height, the largest em with a lower
// cell is taken and the cell is filled up with blank rows below the descender.
PixelSize findPixelSize(Typeface& typeface, int height) {
    PixelSize best;
    for (int ppem = 1; ppem <= 4 * height; ++ppem) {
        const PixelSize size = typeface.setPixelSize(ppem);
        if (size.cell <= height) best = size;
    }
    if (best.ppem == 0) {
        throw std::runtime_error("no pixel size fits a cell of " + std::to_string(height));
    }
    return typeface.setPixelSize(best.ppem);
}

// Loads a glyph hinted for monochrome rendering; its advance in whole pixels.
int loadGlyph(const Found& glyph) {
    check(FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_TARGET_MONO), "cannot load a glyph");
    return roundPixels(glyph.face->glyph->advance.x);
}

int textAdvance(const Typeface& typeface, CodeMap map, std::string_view text) {
    int total = 0;
    for (const char c : text) total += loadGlyph(typeface.find(map(c)));
    return total;
}

// The stretch, in steps of 1/256, at which the calibration text is nearest to its width;
// of equally near ones the narrowest.
FT_Fixed calibrate(Typeface& typeface, CodeMap map, std::string_view text, int width) {
    FT_Fixed best = FixedOne;
    int bestError = -1;
    for (FT_Fixed stretch = FixedOne / 2; stretch <= 4 * FixedOne; stretch += FixedOne / 256) {
        typeface.setStretch(stretch);
        const int error = std::abs(textAdvance(typeface, map, text) - width);
        if (bestError < 0 || error < bestError) {
            best = stretch;
            bestError = error;
        }
    }
    return best;
}

struct Notes {
    int clippedPixels = 0;  // ink outside the cell, left out
};

// Where a glyph's ink lies at the size: FreeType's monochrome bitmap and its offset from the
// pen (columns) and from the top of the cell (rows).
struct Rendered {
    int advance = 0;
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> ink;  // rows x columns, one byte a pixel
};

Rendered renderGlyph(const Found& glyph, const PixelSize& size) {
    Rendered out;
    out.advance = loadGlyph(glyph);
    const FT_GlyphSlot slot = glyph.face->glyph;
    check(FT_Render_Glyph(slot, FT_RENDER_MODE_MONO), "cannot render a glyph");
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        throw std::runtime_error("FreeType gave no monochrome bitmap");
    }
    out.left = slot->bitmap_left;
    out.top = size.ascender - slot->bitmap_top;
    out.columns = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.ink.resize(static_cast<std::size_t>(out.columns * out.rows));
    // Rows follow one another `pitch` bytes apart; with a negative pitch the buffer holds
    // them bottom row first.
    const std::ptrdiff_t pitch = bitmap.pitch;
    const std::uint8_t* row =
        pitch >= 0 ? bitmap.buffer : bitmap.buffer + (-pitch) * (out.rows - 1);
    for (int r = 0; r < out.rows; ++r, row += pitch) {
        for (int c = 0; c < out.columns; ++c) {
            out.ink[static_cast<std::size_t>(r * out.columns + c)] =
                static_cast<std::uint8_t>((row[c / 8] >> (7 - c % 8)) & 1);
        }
    }
    return out;
}

// Puts a rendered glyph into its cell: the bitmap starts at the pen (column 0) and holds the
// cell's rows. `shift` moves the ink right and `raise` moves it up, the same for every glyph
// of a size.
FontGlyph storeGlyph(const Rendered& r, int height, int shift, int raise, Notes& notes) {
    FontGlyph glyph;
    glyph.advance = r.advance;
    const auto ink = [&](int c, int row) {
        return r.ink[static_cast<std::size_t>(row * r.columns + c)] != 0;
    };
    for (int row = 0; row < r.rows; ++row) {
        for (int c = 0; c < r.columns; ++c) {
            if (ink(c, row)) glyph.width = std::max(glyph.width, shift + r.left + c + 1);
        }
    }
    const int stride = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<std::size_t>(height * stride), 0);
    for (int row = 0; row < r.rows; ++row) {
        for (int c = 0; c < r.columns; ++c) {
            if (!ink(c, row)) continue;
            const int y = r.top + row - raise;
            if (y < 0 || y >= height) {
                ++notes.clippedPixels;
                continue;
            }
            const int x = shift + r.left + c;
            glyph.bits[static_cast<std::size_t>(y * stride + x / 8)] |=
                static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return glyph;
}

// Turns a glyph into a rule `length` columns long on the rows where it has ink, so that a
// run of them draws one unbroken line.
void makeRule(FontGlyph& glyph, int length, int height) {
    std::vector<bool> rows(static_cast<std::size_t>(height), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.pixel(x, y)) rows[static_cast<std::size_t>(y)] = true;
        }
    }
    glyph.advance = length;
    glyph.width = length;
    const int stride = (length + 7) / 8;
    glyph.bits.assign(static_cast<std::size_t>(height * stride), 0);
    for (int y = 0; y < height; ++y) {
        if (!rows[static_cast<std::size_t>(y)]) continue;
        for (int x = 0; x < length; ++x) {
            glyph.bits[static_cast<std::size_t>(y * stride + x / 8)] |=
                static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
}

FontSize renderSize(Typeface& typeface, const FaceRecipe& recipe, const SizeRecipe& wanted) {
    PixelSize size = findPixelSize(typeface, wanted.height);
    // A wide size keeps the rows of its height's em and hints the outlines at its own width,
    // so that stems and gaps fall on whole columns of the wider grid.
    if (wanted.wideEm > 0) size = typeface.setPixelSize(size.ppem, wanted.wideEm);
    FT_Fixed stretch = FixedOne;
    if (!wanted.calibrationText.empty()) {
        stretch =
            calibrate(typeface, recipe.codeMap, wanted.calibrationText, wanted.calibrationWidth);
    }
    typeface.setStretch(stretch);

    FontSize out;
    out.height = wanted.height;
    out.baseline = size.ascender - wanted.raise;
    out.firstCode = FirstCode;
    // Hinted lowercase letters often begin a column left of the pen (their stems overlap the
    // glyph before). A bitmap cannot start there, so the ink of the whole size moves right
    // by the deepest such overlap: the spacing between glyphs stays as hinted, and the text
    // begins that many columns after the pen. Tracking puts its columns half before and
    // half after the ink, and a size's ink offset moves its ink further right.
    std::vector<Rendered> rendered;
    int shift = 0;
    for (int code = FirstCode; code <= LastCode; ++code) {
        rendered.push_back(renderGlyph(typeface.find(recipe.codeMap(code)), size));
        if (rendered.back().columns > 0) shift = std::max(shift, -rendered.back().left);
    }
    shift += wanted.tracking / 2 + wanted.inkOffset;
    Notes notes;
    for (const Rendered& r : rendered) {
        out.glyphs.push_back(storeGlyph(r, wanted.height, shift, wanted.raise, notes));
        if (out.glyphs.size() > 1) out.glyphs.back().advance += wanted.tracking;
    }
    // The nominal width of a natural size is the average advance of the face's own glyphs.
    int total = 0;
    for (const FontGlyph& glyph : out.glyphs) total += glyph.advance;
    const int count = static_cast<int>(out.glyphs.size());
    const int average = (total + count / 2) / count;
    out.width = wanted.nominalWidth > 0 ? wanted.nominalWidth : average;

    FontGlyph& blank = out.glyphs.front();
    if (wanted.blankAdvance > 0) blank.advance = wanted.blankAdvance;
    if (recipe.emUnderscore) makeRule(out.glyphs['_' - FirstCode], size.ppem, wanted.height);

    std::cout << "  '" << recipe.typeface << "' h" << out.height << "w" << out.width << ": em "
              << size.ppem << " px";
    if (wanted.wideEm > 0) std::cout << " (" << wanted.wideEm << " across)";
    std::cout << ", cell " << size.cell << ", baseline " << out.baseline << ", stretch "
              << (stretch * 1000 + FixedOne / 2) / FixedOne << "/1000, blank " << blank.advance
              << ", average advance " << average << ", digit " << out.glyph('0')->advance;
    if (!wanted.calibrationText.empty()) {
        std::cout << ", \"" << wanted.calibrationText << "\" "
                  << out.textWidth(wanted.calibrationText);
    }
    std::cout << "\n";
    if (wanted.tracking > 0) std::cout << "    tracking " << wanted.tracking << " columns\n";
    if (shift > 0) std::cout << "    ink moved " << shift << " columns right of the pen\n";
    if (notes.clippedPixels > 0) {
        std::cout << "    " << notes.clippedPixels << " pixels outside the cell left out\n";
    }
    typeface.setStretch(FixedOne);
    return out;
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

void makeAll(const std::filesystem::path& outDir, const std::filesystem::path& fontDir) {
    const Library library;
    for (const FaceRecipe& recipe : recipes()) {
        Typeface typeface(library, fontDir, recipe.sourceFonts);
        FontFace out;
        out.typeface = std::string(recipe.typeface);
        for (const SizeRecipe& size : recipe.sizes) {
            out.sizes.push_back(renderSize(typeface, recipe, size));
        }
        const std::vector<std::uint8_t> bytes = writeFontFile(out);
        const std::filesystem::path path = outDir / recipe.fileName;
        writeFile(path, bytes);
        std::cout << path.string() << ": " << bytes.size() << " bytes\n";
    }
}

int usage() {
    std::cerr << "usage: korvelan-mkfont --all OUTDIR [--font-dir DIR]\n";
    return 2;
}

}  // namespace
}  // namespace korvelan

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    std::filesystem::path outDir;
    std::filesystem::path fontDir{std::string(korvelan::DefaultFontDir)};
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--all" && i + 1 < args.size()) {
            outDir = std::string(args[++i]);
        } else if (args[i] == "--font-dir" && i + 1 < args.size()) {
            fontDir = std::string(args[++i]);
        } else {
            return korvelan::usage();
        }
    }
    if (outDir.empty()) return korvelan::usage();
    try {
        korvelan::makeAll(outDir, fontDir);
    } catch (const std::exception& e) {
        std::cerr << "korvelan-mkfont: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
