// korvelan-packres SRC_DIR OUT_FILE
//
// Packs the text art of SRC_DIR into the resource file ekmod.dkd:
//   SRC_DIR/pictures.txt  the three pictures: arrowImage, messageIcon, modelMarker
//   SRC_DIR/glyphs.txt    the 96 character images of glyph text, 8 x 16 pixels each
//
// Both files are lines of text. A line starting with '#' is a comment; blank lines are
// skipped. "picture NAME" or "glyph CODE [label]" starts an item, and the lines after it
// are its rows of pixels, one character per pixel: '.' is colour 0, the hex digits 0-9
// and A-F (either case) are the colour indices 0..15. Trailing blanks are dropped.
//
// The output is written in the fixed layout that parseResources reads: every glyph
// record carries a full 68-byte image, so the file is always 32636 bytes. The same art
// always gives the same bytes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "raster/image.h"
#include "resources/resources.h"

namespace {

using korvelan::ImageSize;

// A failure in the art; the message names the file and line where it can be fixed.
struct ArtError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One item of an art file: its header words and its rows of colour indices.
struct ArtItem {
    std::string where;  // "file:line" of the header
    std::vector<std::string> header;
    std::vector<std::vector<int>> rows;

    ImageSize size() const {
        return {rows.empty() ? 0 : static_cast<int>(rows.front().size()),
                static_cast<int>(rows.size())};
    }
};

int legendColour(char c) {
    if (c == '.') return 0;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::vector<std::string> words(std::string_view line) {
    std::istringstream in{std::string(line)};
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Splits an art file into items that start with a line whose first word is `keyword`.
std::vector<ArtItem> readArt(const std::filesystem::path& path, std::string_view keyword) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ArtError(path.string() + ": cannot be opened");
    std::vector<ArtItem> items;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path.string() + ":" + std::to_string(number);
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> header = words(line);
        if (header.front() == keyword) {
            items.push_back({where, std::move(header), {}});
            continue;
        }
        if (items.empty()) {
            throw ArtError(where + ": pixels before the first \"" + std::string(keyword) +
                           "\" line");
        }
        ArtItem& item = items.back();
        std::vector<int> row;
        for (const char c : line) {
            const int colour = legendColour(c);
            if (colour < 0) {
                throw ArtError(where + ": '" + std::string(1, c) +
                               "' is not in the legend ('.' and 0-9, A-F)");
            }
            row.push_back(colour);
        }
        if (!item.rows.empty() && row.size() != item.rows.front().size()) {
            throw ArtError(where + ": row is " + std::to_string(row.size()) +
                           " pixels wide, the rows above are " +
                           std::to_string(item.rows.front().size()));
        }
        item.rows.push_back(std::move(row));
    }
    if (in.bad()) throw ArtError(path.string() + ": read error");
    return items;
}

// Writes the item's pixels as one image at the start of `block`, which is zero.
void putImageInto(std::span<std::uint8_t> block, const ArtItem& item) {
    const ImageSize size = item.size();
    korvelan::writeImageHeader(block, size);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const int colour = item.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            korvelan::setImagePixel(block, size, x, y, colour);
        }
    }
}

struct PictureSlot {
    std::string_view name;
    std::size_t blockBytes;
    int maxWidth;  // the widest it may be and still be erased whole
};

// The three pictures in the order they are looked up, with the limits of their blocks.
constexpr std::array<PictureSlot, 3> PictureSlots{{
    {"arrowImage", korvelan::ArrowImageBytes, 0xFFFF},
    {"messageIcon", korvelan::MessageIconBytes, 0xFFFF},
    {"modelMarker", korvelan::ModelMarkerBytes, 31},  // erased by clearing columns 131..161
}};

std::array<const ArtItem*, 3> checkPictures(const std::vector<ArtItem>& items) {
    std::array<const ArtItem*, 3> found{};
    for (const ArtItem& item : items) {
        if (item.header.size() != 2) {
            throw ArtError(item.where + ": expected \"picture NAME\"");
        }
        const auto slot =
            std::find_if(PictureSlots.begin(), PictureSlots.end(),
                         [&](const PictureSlot& s) { return s.name == item.header[1]; });
        if (slot == PictureSlots.end()) {
            throw ArtError(item.where + ": unknown picture \"" + item.header[1] +
                           "\" (arrowImage, messageIcon, modelMarker)");
        }
        const auto index = static_cast<std::size_t>(slot - PictureSlots.begin());
        if (found[index]) {
            throw ArtError(item.where + ": " + item.header[1] +
                           " is drawn a second time (first at " + found[index]->where + ")");
        }
        const ImageSize size = item.size();
        if (size.height == 0 || size.width == 0) {
            throw ArtError(item.where + ": " + item.header[1] + " has no pixels");
        }
        if (size.width > slot->maxWidth) {
            throw ArtError(item.where + ": " + item.header[1] + " is " +
                           std::to_string(size.width) + " pixels wide; at most " +
                           std::to_string(slot->maxWidth) + " fit");
        }
        const std::size_t bytes = korvelan::imageBytes(size.width, size.height);
        if (bytes > slot->blockBytes) {
            throw ArtError(item.where + ": " + item.header[1] + " is " +
                           std::to_string(size.width) + " x " + std::to_string(size.height) +
                           " and takes " + std::to_string(bytes) + " bytes; its block holds " +
                           std::to_string(slot->blockBytes));
        }
        found[index] = &item;
    }
    for (std::size_t i = 0; i < PictureSlots.size(); ++i) {
        if (!found[i])
            throw ArtError("picture " + std::string(PictureSlots[i].name) + " is missing");
    }
    return found;
}

int glyphCode(const ArtItem& item) {
    if (item.header.size() < 2) throw ArtError(item.where + ": expected \"glyph CODE [label]\"");
    const std::string& text = item.header[1];
    const bool digits =
        !text.empty() && text.size() <= 3 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int code = digits ? std::stoi(text) : -1;
    // drawGlyphText looks characters up by their byte value, so other codes never draw.
    if (code < 0 || code > 255) {
        throw ArtError(item.where + ": glyph code \"" + text + "\" is not a number 0..255");
    }
    return code;
}

void checkGlyphs(const std::vector<ArtItem>& items, const std::filesystem::path& path) {
    if (items.size() != static_cast<std::size_t>(korvelan::GlyphCount)) {
        throw ArtError(path.string() + ": " + std::to_string(items.size()) +
                       " glyphs, the file holds " + std::to_string(korvelan::GlyphCount));
    }
    std::map<int, std::string> codes;  // code -> where its glyph is drawn
    for (const ArtItem& item : items) {
        const int code = glyphCode(item);
        // A second record of a code would never be drawn: the first one wins.
        if (const auto [first, added] = codes.emplace(code, item.where); !added) {
            throw ArtError(item.where + ": code " + std::to_string(code) +
                           " has a glyph already (at " + first->second + ")");
        }
        const ImageSize size = item.size();
        if (size.width != korvelan::GlyphWidth || size.height != korvelan::GlyphHeight) {
            throw ArtError(item.where + ": glyph " + std::to_string(code) + " is " +
                           std::to_string(size.width) + " x " + std::to_string(size.height) +
                           ", glyphs are 8 x 16");
        }
    }
    // The program's texts are printable ASCII; a missing glyph would silently drop letters.
    for (int code = 32; code <= 126; ++code) {
        if (!codes.contains(code)) {
            throw ArtError(path.string() + ": no glyph for code " + std::to_string(code) + " ('" +
                           std::string(1, static_cast<char>(code)) + "')");
        }
    }
}

void appendInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
    }
}

void appendPicture(std::vector<std::uint8_t>& out, const ArtItem& item, std::size_t blockBytes) {
    const std::size_t start = out.size();
    out.resize(start + blockBytes, 0);
    putImageInto(std::span(out).subspan(start, blockBytes), item);
}

std::vector<std::uint8_t> pack(const std::filesystem::path& srcDir) {
    const std::filesystem::path picturePath = srcDir / "pictures.txt";
    const std::filesystem::path glyphPath = srcDir / "glyphs.txt";
    const std::vector<ArtItem> pictures = readArt(picturePath, "picture");
    const std::vector<ArtItem> glyphs = readArt(glyphPath, "glyph");
    const auto [arrow, icon, marker] = checkPictures(pictures);
    checkGlyphs(glyphs, glyphPath);

    std::vector<std::uint8_t> out;
    appendPicture(out, *arrow, korvelan::ArrowImageBytes);
    // The spare blocks are read past and never shown; zeros keep the file deterministic.
    const std::size_t spare = std::accumulate(korvelan::SpareBlockBytes.begin(),
                                              korvelan::SpareBlockBytes.end(), std::size_t{0});
    out.resize(out.size() + spare, 0);
    appendPicture(out, *icon, korvelan::MessageIconBytes);
    for (const ArtItem& glyph : glyphs) {
        appendInt32(out, glyphCode(glyph));
        appendInt32(out, static_cast<std::int32_t>(korvelan::GlyphImageBytes));
        appendPicture(out, glyph, korvelan::GlyphImageBytes);
    }
    appendPicture(out, *marker, korvelan::ModelMarkerBytes);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvelan-packres SRC_DIR OUT_FILE\n");
        return 2;
    }
    try {
        const std::vector<std::uint8_t> bytes = pack(argv[1]);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "korvelan-packres: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const ArtError& e) {
        std::fprintf(stderr, "korvelan-packres: %s\n", e.what());
        return 1;
    }
    return 0;
}
