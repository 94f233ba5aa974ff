#pragma once
// The help pages of the Notes menu as data: for every page its heading, its texts in
// drawing order (paragraph lines and legends in glyph text, formula pieces and Greek
// letters in font text), its key label and the key that turns to another page. The
// viewer in pages.cpp only walks these tables.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace korvelan {

// The plot area that every page draws in and clears when it is left.
inline constexpr int PageLeft = 172;
inline constexpr int PageTop = 29;
inline constexpr int PageRight = 635;
inline constexpr int PageBottom = 450;

// Paragraph lines start here and follow one another every 15 rows.
inline constexpr int ParagraphX = 185;
inline constexpr int ParagraphStep = 15;

// Every heading's underline ends at this column, 13 rows below the heading's top.
inline constexpr int UnderlineEnd = 490;
inline constexpr int UnderlineDrop = 13;
inline constexpr int UnderlineColour = 7;

// The colour of every formula piece.
inline constexpr int FormulaColour = 2;

// How a text of a page is drawn.
enum class PageFace {
    Glyph,     // the 8 x 16 character images of the resource file, put with Xor
    Formula,   // tms rmn 13: the main lines of a formula
    Exponent,  // tms rmn 11: exponents and the subscript of the logarithm
    Greek,     // symbol 15: the letter a shows as alpha, b as beta
};

// The font option string of a face drawn with the font files ("" for glyph text).
constexpr std::string_view pageFontOptions(PageFace face) {
    switch (face) {
        case PageFace::Formula:
            return "t'tms rmn'h13w10b ";
        case PageFace::Exponent:
            return "t'tms rmn'h11w10b";
        case PageFace::Greek:
            return "t'symbol'h15w40b";
        case PageFace::Glyph:
            break;
    }
    return "";
}

struct PageText {
    PageFace face = PageFace::Glyph;
    int colour = 0;  // font text only: glyph text brings its own colours
    int x = 0;
    int y = 0;
    std::string_view text;
};

// Rows of the tables: glyph text, and font text in the formula colour unless told.
constexpr PageText glyph(int x, int y, std::string_view text) {
    return {PageFace::Glyph, 0, x, y, text};
}
constexpr PageText formula(int x, int y, std::string_view text) {
    return {PageFace::Formula, FormulaColour, x, y, text};
}
constexpr PageText exponent(int x, int y, std::string_view text) {
    return {PageFace::Exponent, FormulaColour, x, y, text};
}
constexpr PageText greek(int x, int y, std::string_view text, int colour = FormulaColour) {
    return {PageFace::Greek, colour, x, y, text};
}

// A heading in glyph text at (x, y), underlined from underlineFrom to UnderlineEnd.
struct PageHeading {
    int x = 0;
    int y = 0;
    std::string_view text;
    int underlineFrom = 0;
};

// The key label in the lower right corner: a light blue box with the key's name in glyph
// text at (600, 430).
inline constexpr int KeyLabelTextX = 600;
inline constexpr int KeyLabelTextY = 430;
inline constexpr int KeyLabelColour = 9;
struct KeyLabel {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    std::string_view text;
};
inline constexpr KeyLabel EscLabel{595, 425, 631, 446, "ESC"};
inline constexpr KeyLabel PgDnLabel{600, 430, 631, 446, "PgDn"};
inline constexpr KeyLabel PgUpLabel{600, 430, 631, 446, "PgUp"};

// A key that shows another page of the same set (the page's index in the set).
struct PageTurn {
    int key = 0;
    std::size_t target = 0;
};

struct HelpPage {
    int clearBottom = PageBottom;  // the page's clear of the plot area reaches this row
    std::optional<PageHeading> heading;
    bool loadsFonts = false;  // loads kvtimes.fnt and kvbole.fnt before its texts
    std::span<const PageText> texts;
    KeyLabel key = EscLabel;
    std::optional<PageTurn> turn;
};

// The pages of each line of the Notes menu; the first of a set is shown first. Esc leaves
// every page.
std::span<const HelpPage> aboutPages();
std::span<const HelpPage> cylinderPages();
std::span<const HelpPage> sheetPages();
std::span<const HelpPage> spherePages();

}  // namespace korvelan
