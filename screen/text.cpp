/*
 * Draws strings glyph by glyph and runs a one-line input field that waits for keys. The field
 * keeps its characters in a blank-filled local buffer and changes the caller's text only on Enter.
 * It shows a change by clearing the field's area and redrawing the whole buffer through
 * drawGlyphText.
 */
#include "screen/text.h"

#include <algorithm>
#include <array>

#include "devices/keys.h"
#include "resources/resources.h"

namespace korvelan {

void drawGlyphText(Graphics& g, int x, int y, std::string_view text) {
    g.moveTo(x, y);
    // Cut first, so that blanks left at the end by the cut are trimmed as well.
    if (text.size() > GlyphTextMaxLength) text = text.substr(0, GlyphTextMaxLength);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const std::span<const GlyphEntry> glyphs = g.glyphFont();
    int pen = x;
    for (const char c : text) {
        const int code = static_cast<unsigned char>(c);
        const auto entry = std::find_if(glyphs.begin(), glyphs.end(), [code](const GlyphEntry& e) {
            return e.glyphCode == code;
        });
        if (entry == glyphs.end()) continue;
        g.putImage(pen, y, entry->glyphImage, Xor);
        pen += GlyphWidth;
    }
    g.moveTo(x, y);
}

FieldOutcome editTextField(Graphics& g, int x, int y, std::span<char> text, int maxLength) {
    // Keeps count within the 80 characters of buffer.
    maxLength = std::clamp(maxLength, 1, GlyphTextMaxLength);
    std::array<char, GlyphTextMaxLength> buffer;
    buffer.fill(' ');
    int count = 0;
    const auto clearField = [&] {
        g.setColour(7);
        g.drawRect(Filled, x, y, x + GlyphWidth * maxLength, y + GlyphHeight - 1);
    };
    for (;;) {
        g.moveTo(x, y);
        const int key = g.readKey();
        if (key == key::Esc) return FieldCancelled;
        if (key >= 32 && key <= 126) {
            if (count >= maxLength) continue;  // dropped, no redraw
            buffer[static_cast<std::size_t>(count++)] = static_cast<char>(key);
        } else if (key == key::Backspace && count > 0) {
            buffer[static_cast<std::size_t>(--count)] = ' ';
        } else if (key == key::Enter) {
            clearField();
            std::fill(text.begin(), text.end(), ' ');
            // With room for 20, typing AB stores AB and 18 blanks; past 80 characters the fill
            // above supplies the blanks.
            std::copy_n(buffer.begin(), std::min(text.size(), buffer.size()), text.begin());
            return FieldAccepted;
        }
        // Glyphs are put with Xor, so drawing over the old ones would cancel them instead of
        // replacing them.
        clearField();
        drawGlyphText(g, x, y, std::string_view(buffer.data(), buffer.size()));
    }
}

}  // namespace korvelan
