#pragma once
// The character generator of the print preview: draft characters of a 9-pin printer,
// 5 dot columns by 7 dot rows above the base line and 2 rows for descenders.

#include <array>
#include <cstdint>

namespace korvelan {

inline constexpr int DotGlyphColumns = 5;
inline constexpr int DotGlyphRows = 9;

// Row r (0 = top pin) of a character; bit 4 is its leftmost column.
using DotGlyph = std::array<std::uint8_t, DotGlyphRows>;

// The glyph of a printable ASCII character (32..126); every other code has a blank one.
const DotGlyph& dotGlyph(unsigned char code);

}  // namespace korvelan
