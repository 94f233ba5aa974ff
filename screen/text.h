#pragma once
// Glyph text (the 8 x 16 character images of the resource file, put with Xor) and the
// one-line text entry field built on it.

#include <span>
#include <string_view>

#include "screen/graphics.h"

namespace korvelan {

enum FieldOutcome { FieldAccepted, FieldCancelled };

inline constexpr int GlyphTextMaxLength = 80;

// Draws `text` (cut to 80 characters, trailing blanks not drawn) with its first
// character's top-left corner at (x, y). A character without a glyph draws nothing and
// takes no room. Leaves the current position at (x, y).
void drawGlyphText(Graphics& g, int x, int y, std::string_view text);

// Lets the user type up to maxLength (1..80) printable characters at (x, y). Enter stores
// them into `text`, blank-padded (cut to its size), and accepts; Esc cancels and leaves
// `text` as it was.
FieldOutcome editTextField(Graphics& g, int x, int y, std::span<char> text, int maxLength);

}  // namespace korvelan
