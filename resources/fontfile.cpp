/*
 * Turns the bytes of a bitmap font file into a typeface with its sizes and glyphs, and back again.
 * The parser asks a cursor whether enough bytes remain before each group of reads, and the first
 * check that fails ends the parse with a message and no face. The writer emits the same fields in
 * the same order, so a change of layout has to be made in both. The rest parses font option
 * strings, picks the nearest stored size and measures text.
 */
#include "resources/fontfile.h"

#include <algorithm>
#include <cstdlib>

namespace korvelan {

int FontSize::textWidth(std::string_view text) const {
    const FontGlyph* blank = glyph(' ');
    int total = 0;
    for (const char c : text) {
        const FontGlyph* g = glyph(static_cast<unsigned char>(c));
        // A character without a glyph counts as wide as a blank, or as nothing when the size has
        // no blank either.
        total += g ? g->advance : (blank ? blank->advance : 0);
    }
    return total;
}

const FontSize* FontFace::nearest(int height, int width) const {
    if (sizes.empty()) return nullptr;
    const FontSize* best = &sizes.front();
    for (const FontSize& size : sizes) {
        const int dh = std::abs(size.height - height);
        const int bestDh = std::abs(best->height - height);
        // Both comparisons are strict, so a full tie keeps the size stored first. Asked for height
        // 13, sizes of height 10 and 16 are both 3 off and the width decides. The result points
        // into sizes and is valid only while that vector is unchanged.
        if (dh < bestDh ||
            (dh == bestDh && std::abs(size.width - width) < std::abs(best->width - width))) {
            best = &size;
        }
    }
    return best;
}

namespace {

// A cursor over bytes it does not own. u8, u16 and take check nothing themselves, so has must have
// confirmed the bytes before they are called.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // pos_ stays within the size as long as reads follow a successful has, so the subtraction
    // cannot wrap, whereas pos_ + n could for a huge n.
    bool has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
    std::size_t position() const { return pos_; }
    std::uint8_t u8() { return bytes_[pos_++]; }
    int u16() {
        const int value = bytes_[pos_] | (bytes_[pos_ + 1] << 8);
        pos_ += 2;
        return value;
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        const auto part = bytes_.subspan(pos_, n);
        pos_ += n;
        return part;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

std::optional<FontFace> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

void put16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::optional<FontFace> parseFontFile(std::span<const std::uint8_t> bytes, std::string* error) {
    Reader in(bytes);
    // 8 + 16 + 2 = 26 bytes cover the magic, the name and the number of sizes, so these three are
    // read without another check.
    if (!in.has(FontMagicBytes + FontTypefaceBytes + 2)) return fail(error, "file too short");
    const auto magic = in.take(FontMagicBytes);
    if (!std::equal(magic.begin(), magic.end(), std::begin(FontMagic))) {
        return fail(error, "not a font file");
    }
    FontFace face;
    const auto name = in.take(FontTypefaceBytes);
    // The name ends at the first NUL and the padding after it is not examined; a name that fills
    // all 16 bytes needs no NUL.
    for (const std::uint8_t c : name) {
        if (c == 0) break;
        if (c < 32 || c > 126) return fail(error, "bad typeface name");
        face.typeface.push_back(static_cast<char>(c));
    }
    if (face.typeface.empty()) return fail(error, "empty typeface name");
    const int sizeCount = in.u16();
    if (sizeCount < 1 || sizeCount > FontMaxSizes) return fail(error, "bad number of sizes");
    for (int s = 0; s < sizeCount; ++s) {
        // Five 16-bit fields follow, hence 10 bytes.
        if (!in.has(10)) return fail(error, "size record cut short");
        FontSize size;
        size.height = in.u16();
        size.width = in.u16();
        size.baseline = in.u16();
        size.firstCode = in.u16();
        const int glyphCount = in.u16();
        if (size.height < 1 || size.height > 255) return fail(error, "bad cell height");
        if (size.baseline > size.height) return fail(error, "baseline below the cell");
        // Keeps every code within 0..255: first code 32 allows at most 224 glyphs, since 32 + 224
        // = 256.
        if (size.firstCode > 255 || glyphCount < 1 || size.firstCode + glyphCount > 256) {
            return fail(error, "bad glyph range");
        }
        size.glyphs.reserve(static_cast<std::size_t>(glyphCount));
        for (int g = 0; g < glyphCount; ++g) {
            if (!in.has(2)) return fail(error, "glyph cut short");
            FontGlyph glyph;
            glyph.advance = in.u8();
            glyph.width = in.u8();
            // Rows are padded to whole bytes: height 13 and width 9 give 13 * 2 = 26 bytes. Width
            // 0 gives no bitmap at all, which suits a glyph that only moves the pen.
            const std::size_t count = static_cast<std::size_t>(size.height) *
                                      static_cast<std::size_t>((glyph.width + 7) / 8);
            if (!in.has(count)) return fail(error, "glyph bitmap cut short");
            const auto bits = in.take(count);
            glyph.bits.assign(bits.begin(), bits.end());
            size.glyphs.push_back(std::move(glyph));
        }
        face.sizes.push_back(std::move(size));
    }
    return face;
}

// Checks nothing: a name beyond 16 characters is cut, and numbers keep only their low 8 or 16
// bits. The face must therefore keep to the ranges parseFontFile accepts, with each bitmap exactly
// as long as its height and width require, or the result will not read back as the same face.
std::vector<std::uint8_t> writeFontFile(const FontFace& face) {
    std::vector<std::uint8_t> out(std::begin(FontMagic), std::end(FontMagic));
    for (std::size_t i = 0; i < FontTypefaceBytes; ++i) {
        out.push_back(i < face.typeface.size() ? static_cast<std::uint8_t>(face.typeface[i]) : 0);
    }
    put16(out, static_cast<int>(face.sizes.size()));
    for (const FontSize& size : face.sizes) {
        put16(out, size.height);
        put16(out, size.width);
        put16(out, size.baseline);
        put16(out, size.firstCode);
        put16(out, static_cast<int>(size.glyphs.size()));
        for (const FontGlyph& glyph : size.glyphs) {
            out.push_back(static_cast<std::uint8_t>(glyph.advance));
            out.push_back(static_cast<std::uint8_t>(glyph.width));
            out.insert(out.end(), glyph.bits.begin(), glyph.bits.end());
        }
    }
    return out;
}

namespace {

// Reads the digits after a key letter; false when there are none or too many.
bool readNumber(std::string_view text, std::size_t& pos, int& value) {
    const std::size_t start = pos;
    value = 0;
    // Stops after four digits, which also keeps value far from overflow. 9999 passes; for 10000 a
    // digit is still waiting after 1000, so the result is false.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 4) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start && (pos >= text.size() || text[pos] < '0' || text[pos] > '9');
}

}  // namespace

// Keys may come in any order, and a repeated key overrides the earlier one. Typeface and height
// are required; without w the width stays 0. A blank between keys is an unknown key and fails the
// whole string.
std::optional<FontRequest> parseFontOptions(std::string_view options) {
    while (!options.empty() && options.back() == ' ') options.remove_suffix(1);
    FontRequest request;
    std::size_t pos = 0;
    bool haveFace = false, haveHeight = false;
    while (pos < options.size()) {
        const char key = options[pos++];
        switch (key) {
            case 't': {
                if (pos >= options.size() || options[pos] != '\'') return std::nullopt;
                // Searching for the closing quote lets the name hold blanks and key letters. In
                // t'tms rmn'h13 the quotes are at 1 and 9, so the 7 characters from 2 are the name
                // and parsing goes on at 10, the h.
                const std::size_t close = options.find('\'', pos + 1);
                if (close == std::string_view::npos) return std::nullopt;
                request.typeface = std::string(options.substr(pos + 1, close - pos - 1));
                pos = close + 1;
                haveFace = true;
                break;
            }
            case 'h':
                if (!readNumber(options, pos, request.height)) return std::nullopt;
                haveHeight = true;
                break;
            case 'w':
                if (!readNumber(options, pos, request.width)) return std::nullopt;
                break;
            case 'b':
                request.nearest = true;
                break;
            default:
                return std::nullopt;
        }
    }
    if (!haveFace || !haveHeight) return std::nullopt;
    return request;
}

}  // namespace korvelan
