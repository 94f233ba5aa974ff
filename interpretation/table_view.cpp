/*
 * Lays the body table out as pages of fixed-height text and shows them in a box over the plot.
 * bodyTablePages turns the table and the profile into strings without drawing anything, taking the
 * numbers from the model format's own line writers. showBodyTable builds those pages once, saves
 * the pixels under the box, then draws a page and waits for a key in turn until a key other than
 * PgDn or PgUp ends it. The saved pixels go back before the caller's viewport does, since both
 * copies use full-screen coordinates.
 */
#include "interpretation/table_view.h"

#include <algorithm>
#include <vector>

#include "devices/keys.h"
#include "formats/model_format.h"
#include "raster/image.h"
#include "screen/drawing.h"
#include "screen/text.h"

namespace korvelan {

namespace {

// The box over the plot area and its lines of glyph text, 8 pixels a character.
constexpr int BoxX1 = 172, BoxY1 = 29, BoxX2 = 635, BoxY2 = 450;
constexpr int TextX = 180, TextY = 36, LineStep = 17;
// (450 - 8 - 36) / 17 gives 23 lines, which leaves 19 for the rows of a page.
constexpr int Lines = (BoxY2 - 8 - TextY) / LineStep;  // heading, columns, rows, footer
constexpr int RowsPerPage = Lines - 4;                 // a blank line under the columns

constexpr std::string_view Columns = "row        x0 body             M         h     angle";

// Text of a file as the glyphs show it: printable ASCII, anything else a blank.
std::string printable(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) c = ' ';
    }
    return text;
}

// Text already as wide as `width` or wider comes back whole, never cut.
std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The words of a tagged line after its tag and `skip` words more.
std::string wordsAfter(const std::string& line, int skip) {
    // Each single space ends a word, so with `skip` 1 "T 3 12.5" gives "12.5"; a line that runs
    // out of spaces gives an empty string.
    std::size_t at = line.find(' ');
    for (int k = 0; k < skip && at != std::string::npos; ++k) at = line.find(' ', at + 1);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

}  // namespace

std::vector<std::vector<std::string>> bodyTablePages(const ModelTable& table,
                                                     const ProfileData& profile) {
    // The rows in blocks that stay together, then the lines of the regional and the masks.
    std::vector<std::vector<std::string>> blocks;
    const int bodies = table.bodyCount();
    for (int k = 1; k <= bodies; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        std::vector<std::string> block{rightAligned(std::to_string(k), 3) + " " +
                                       printable(bodyLine(table.rows[i]))};
        // A sheet's H goes into the same block as its row, so a page break can't part the two.
        if (isSheetRow(table.rows[i])) {
            block.push_back(table.lowerDepthKnown[i]
                                ? "      H " + wordsAfter(lowerDepthLine(k, table.lowerDepth[i]), 1)
                                : "      H not known");
        }
        blocks.push_back(std::move(block));
    }
    if (bodies == 0) blocks.push_back({"    The table holds no body."});
    std::vector<std::string> rest{""};
    if (table.regional.on) {
        const std::string words = wordsAfter(regionalLine(table.regional), 0);
        // The words are taken as x, level, gradient: "100 -5 0.2" has its spaces at 3 and 6,
        // giving level "-5", x "100" and gradient "0.2". This relies on regionalLine writing three
        // words after its tag.
        const std::size_t a = words.find(' '), b = words.find(' ', a + 1);
        rest.push_back("Regional: level " + words.substr(a + 1, b - a - 1) + " mV");
        rest.push_back("  at x = " + words.substr(0, a) + " m,");
        rest.push_back("  gradient " + words.substr(b + 1) + " mV per metre");
    } else {
        rest.push_back("Regional: off");
    }
    // The clamp keeps a negative count from becoming a huge size_t.
    const int points = std::clamp(profile.pointCount, 0, MaxPoints);
    const std::size_t masked = countFlags(table.masked, static_cast<std::size_t>(points));
    rest.push_back("Masked points: " + std::to_string(masked) + " of " + std::to_string(points));
    blocks.push_back(std::move(rest));

    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> rows;
    for (const std::vector<std::string>& block : blocks) {
        // With 18 rows placed, a two-line sheet would make 20, over 19, so it opens the next page.
        // The test for empty rows prevents a blank first page.
        if (!rows.empty() && rows.size() + block.size() > RowsPerPage) {
            pages.push_back(std::move(rows));
            // A moved-from vector has no promised contents, so it is cleared before reuse.
            rows.clear();
        }
        rows.insert(rows.end(), block.begin(), block.end());
    }
    // The closing block always exists, so there is at least one page and showBodyTable can index
    // page 0.
    pages.push_back(std::move(rows));

    const std::string count = std::to_string(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> page{
            "TABLE OF BODIES, as the model file keeps it",
            std::string(Columns),
        };
        page.insert(page.end(), pages[p].begin(), pages[p].end());
        // Pads short pages to 22 lines, so the footer always lands on the 23rd; a full page has 21
        // here and keeps one blank above it.
        page.resize(static_cast<std::size_t>(Lines - 1));
        page.push_back("Page " + std::to_string(p + 1) + " of " + count +
                       (pages.size() > 1 ? ": PgDn, PgUp; other keys end" : ": any key ends"));
        pages[p] = std::move(page);
    }
    return pages;
}

void showBodyTable(Session& s) {
    Graphics& g = s.gfx;
    const std::vector<std::vector<std::string>> pages = bodyTablePages(s.table, s.profile);
    const Viewport previous = g.viewport();
    g.setViewport(FullScreen);
    std::vector<std::uint8_t> under(imageBytes(BoxX2 - BoxX1 + 1, BoxY2 - BoxY1 + 1));
    const bool saved = g.saveImage(BoxX1, BoxY1, BoxX2, BoxY2, under) > 0;
    std::size_t page = 0;
    for (;;) {
        drawPanel(g, BoxX1, BoxY1, BoxX2, BoxY2, 7);
        for (std::size_t i = 0; i < pages[page].size(); ++i) {
            drawGlyphText(g, TextX, TextY + LineStep * static_cast<int>(i), pages[page][i]);
        }
        const int key = g.readKey();
        // PgDn on the last page and PgUp on the first match no branch, so the same page is drawn
        // again.
        if (key == key::PgDn && page + 1 < pages.size()) {
            ++page;
        } else if (key == key::PgUp && page > 0) {
            --page;
        } else if (key != key::PgDn && key != key::PgUp) {
            break;
        }
    }
    if (saved) g.putImage(BoxX1, BoxY1, under, Replace);
    g.setViewport(previous);
}

}  // namespace korvelan
