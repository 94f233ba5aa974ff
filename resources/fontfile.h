#pragma once
// The program's bitmap font files (kvtimes.fnt, kvrom.fnt, kvbole.fnt): one typeface at
// several pixel sizes. All numbers are little-endian.
//
//   offset 0   8 bytes   magic "KVFONT" 0x1A 0x01
//   offset 8   16 bytes  typeface name, ASCII, padded with NUL bytes ("tms rmn")
//   offset 24  u16       number of sizes, 1..32
//   then each size:
//     u16 height         cell height in pixels: the h of a font option
//     u16 width          nominal width: the w of a font option, used only to break ties
//     u16 baseline       rows from the top of the cell to the baseline
//     u16 firstCode      character code of the first glyph
//     u16 glyphCount     glyphs for the codes firstCode .. firstCode + glyphCount - 1 (<= 256)
//     then each glyph:
//       u8 advance       pixels the pen moves right after the glyph
//       u8 bitmapWidth   columns of the bitmap, from the pen position
//       height rows of ceil(bitmapWidth / 8) bytes, the leftmost pixel in the top bit
//
// The top-left corner of every glyph's cell is the pen position; a set bit is a pixel drawn
// in the current colour, a clear bit leaves the screen as it is.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvelan {

struct FontGlyph {
    int advance = 0;
    int width = 0;                   // bitmap columns
    std::vector<std::uint8_t> bits;  // height rows of ceil(width / 8) bytes

    bool pixel(int x, int y) const {
        const std::size_t stride = static_cast<std::size_t>((width + 7) / 8);
        const std::uint8_t byte =
            bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)];
        return (byte >> (7 - x % 8)) & 1;
    }
};

struct FontSize {
    int height = 0;
    int width = 0;
    int baseline = 0;
    int firstCode = 0;
    std::vector<FontGlyph> glyphs;

    // The glyph of a character code, or null when this size has none.
    const FontGlyph* glyph(unsigned char code) const {
        const int index = static_cast<int>(code) - firstCode;
        if (index < 0 || index >= static_cast<int>(glyphs.size())) return nullptr;
        return &glyphs[static_cast<std::size_t>(index)];
    }
    // Pen advance of a text drawn in this size.
    int textWidth(std::string_view text) const;
};

struct FontFace {
    std::string typeface;
    std::vector<FontSize> sizes;

    // The stored size nearest to the one asked for: the smallest difference in height,
    // then the smallest difference in width, then the one stored first. Null for a face
    // without sizes (a file never gives one; a face built in code might).
    const FontSize* nearest(int height, int width) const;
};

inline constexpr std::size_t FontMagicBytes = 8;
inline constexpr std::uint8_t FontMagic[FontMagicBytes] = {'K', 'V', 'F',  'O',
                                                           'N', 'T', 0x1A, 0x01};
inline constexpr std::size_t FontTypefaceBytes = 16;
inline constexpr int FontMaxSizes = 32;

// Reads a font file held in memory. Every count and length is checked against the bytes
// present; on failure the result is empty and `error` (when given) says what was wrong.
std::optional<FontFace> parseFontFile(std::span<const std::uint8_t> bytes,
                                      std::string* error = nullptr);

// Serialises a face in the file layout above (used by the font generator and the tests).
std::vector<std::uint8_t> writeFontFile(const FontFace& face);

// A font option string such as "t'tms rmn'h13w15b": the typeface in single quotes after t,
// h and the height, w and the width, b to take the nearest stored size. Trailing blanks
// are allowed.
struct FontRequest {
    std::string typeface;
    int height = 0;
    int width = 0;
    bool nearest = false;
};
std::optional<FontRequest> parseFontOptions(std::string_view options);

}  // namespace korvelan
