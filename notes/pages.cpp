// The help page viewer: draws a page of the Notes menu from its table, waits for its keys
// and clears the plot area when the user leaves.
#include "notes/pages.h"

#include "devices/keys.h"
#include "notes/page_layout.h"
#include "screen/drawing.h"
#include "screen/text.h"

namespace korvelan {

namespace {

void drawPageText(Graphics& g, const PageText& t) {
    if (t.face == PageFace::Glyph) {
        drawGlyphText(g, t.x, t.y, t.text);
        return;
    }
    g.setColour(t.colour);
    g.selectFont(pageFontOptions(t.face));
    g.moveTo(t.x, t.y);
    g.drawFontText(t.text);
}

// Draws a page from scratch: its clear of the plot area, heading and underline, texts in
// table order and key label.
void drawPage(Graphics& g, const HelpPage& page) {
    drawFrameBox(g, PageLeft, PageTop, PageRight, page.clearBottom, 0, 0);
    if (page.heading) {
        const PageHeading& h = *page.heading;
        drawGlyphText(g, h.x, h.y, h.text);
        drawHLine(g, h.underlineFrom, h.y + UnderlineDrop, UnderlineEnd, UnderlineColour);
    }
    if (page.loadsFonts) {
        // A missing font file only leaves the formula out; start-up has checked them.
        (void)g.loadFontFile("kvtimes.fnt");
        (void)g.loadFontFile("kvbole.fnt");
    }
    for (const PageText& t : page.texts) drawPageText(g, t);
    g.setColour(KeyLabelColour);
    g.drawRect(Filled, page.key.x1, page.key.y1, page.key.x2, page.key.y2);
    drawGlyphText(g, KeyLabelTextX, KeyLabelTextY, page.key.text);
}

// Shows the first page of a set and follows its keys: Esc leaves, a page's turn key shows
// the page it names, every other key is read and ignored. Leaving clears the plot area.
void viewPages(Session& s, std::span<const HelpPage> pages) {
    Graphics& g = s.gfx;
    clearMenuArea(g);
    std::size_t current = 0;
    drawPage(g, pages[current]);
    for (;;) {
        const int key = g.readKey();
        if (key == key::Esc) break;
        const HelpPage& page = pages[current];
        if (page.turn && key == page.turn->key && page.turn->target < pages.size()) {
            current = page.turn->target;
            drawPage(g, pages[current]);
        }
    }
    drawFrameBox(g, PageLeft, PageTop, PageRight, PageBottom, 0, 0);
}

}  // namespace

void aboutPage(Session& s) {
    viewPages(s, aboutPages());
}
void cylinderPage(Session& s) {
    viewPages(s, cylinderPages());
}
void sheetPage(Session& s) {
    viewPages(s, sheetPages());
}
void spherePage(Session& s) {
    viewPages(s, spherePages());
}

}  // namespace korvelan
