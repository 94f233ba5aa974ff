// The figure's texts measured and placed: a line at a baseline or reading upwards, cut
// short to a width or wrapped into lines, and made drawable.

#include <string>
#include <utility>
#include <vector>

#include "reporting/figure_parts.h"

namespace korvelan::reporting {

namespace figure {

Text horizontalText(const TextMeasure& m, std::string text, double left, double baseline,
                    double size, bool bold, Colour colour) {
    Text t;
    const double w = m.width(text, size, bold);
    t.text = std::move(text);
    t.origin = {left, baseline};
    t.size = size;
    t.bold = bold;
    t.colour = colour;
    t.bounds = {left, baseline - AscentHeight * size, left + w, baseline + DescentDepth * size};
    return t;
}

// A text reading upwards, centred on (centreX, centreY).
Text verticalText(const TextMeasure& m, std::string text, double centreX, double centreY,
                  double size) {
    Text t;
    const double w = m.width(text, size, false);
    const double depth = (AscentHeight + DescentDepth) * size;
    // The baseline lies right of the ink's centre, since the ascent points left.
    const double baselineX = centreX + depth / 2.0 - DescentDepth * size;
    t.text = std::move(text);
    t.origin = {baselineX, centreY + w / 2.0};
    t.size = size;
    t.vertical = true;
    t.colour = Ink;
    t.bounds = {baselineX - AscentHeight * size, centreY - w / 2.0, baselineX + DescentDepth * size,
                centreY + w / 2.0};
    return t;
}

// The text cut short with an ellipsis so that it is at most `width` wide.
std::string fitted(const TextMeasure& m, std::string text, double size, bool bold, double width) {
    if (m.width(text, size, bold) <= width) return text;
    // No line of the page holds more than a few hundred characters: a longer text is first
    // cut to that, so that shortening it a character at a time stays quick.
    constexpr std::size_t MostCodePoints = 400;
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++points > MostCodePoints) {
            text.resize(i);
            break;
        }
    }
    while (!text.empty()) {
        // Drop one code point (and any continuation bytes before it).
        do {
            text.pop_back();
        } while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
        if (!text.empty()) text.pop_back();  // the lead byte
        std::string shortened = text + "\u2026";
        if (m.width(shortened, size, bold) <= width) return shortened;
    }
    return "\u2026";
}

// Words of `text` in lines no wider than `width` (a single word wider than it stands alone).
std::vector<std::string> wrapped(const TextMeasure& m, std::string_view text, double size,
                                 double width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (!line.empty() && m.width(longer, size, false) > width) {
            lines.push_back(std::move(line));
            line = std::string(word);
        } else {
            line = std::move(longer);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string plural(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace figure

std::string drawableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of a well-formed sequence and the range its code point must lie in.
        std::size_t length = 0;
        char32_t cp = 0, least = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, cp = c & 0x07, least = 0x10000;
        }
        bool valid = length > 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        valid = valid && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            out += "\uFFFD";
            ++i;
            continue;
        }
        if (cp >= 0x80 && cp < 0xA0) {
            out += ' ';  // the C1 controls
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace korvelan::reporting
