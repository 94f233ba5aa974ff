/*
 * Draws the fixed screen and runs the menus from two numbers in the session's state, the menu (1
 * to 3) and the item (from 1). runMenuLoop highlights that pair, waits for a key, moves the pair
 * and, on Enter, calls the handler stored at both numbers less one. Titles and lines share one
 * numbering of texts: 1 to 3 are the titles, 4n+1 to 4n+4 the lines of menu n. finishMenuAction
 * redraws the menu after a handler and puts the item back to 1.
 */
#include "app/menu.h"

#include "app/title.h"
#include "devices/keys.h"
#include "screen/drawing.h"
#include "screen/text.h"

namespace korvelan {

void drawMainScreen(Session& s) {
    Graphics& g = s.gfx;
    drawPanel(g, 0, 0, 639, 25, 7);
    for (const int x : {55, 110, 165, 169}) drawRidge(g, x, 0, 25);
    drawPanel(g, 0, 455, 639, 479, 7);
    drawRidge(g, 463, 455, 479);
    drawPanel(g, 169, 26, 639, 454, 0);
    drawPanel(g, 0, 26, 168, 135, 7);
    // The three lower panels overlap, so their order matters: rows 179 to 198 and 321 to 420 are
    // drawn twice and show the later panel.
    drawPanel(g, 0, 136, 168, 198, 7);
    drawPanel(g, 0, 179, 168, 420, 7);
    drawPanel(g, 0, 321, 168, 454, 7);
    drawBevel(g, 4, 164, 325, 450);
    drawBevel(g, 4, 164, 183, 320);
    drawBevel(g, 4, 164, 140, 178);
    drawRidge(g, 0, 136, 454);
    drawRidge(g, 165, 136, 454);

    g.loadFontFile("kvtimes.fnt");
    g.selectFont("t'tms rmn'h13w15b");
    drawGlyphText(g, 12, 344, "   SHEET");
    drawGlyphText(g, 12, 376, "   SPHERE");
    drawGlyphText(g, 12, 408, "   CYLINDER");
    g.setColour(4);
    g.moveTo(6, 460);
    g.drawFontText("ESC:");
    g.selectFont("t'tms rmn'h11w15b");
    g.moveTo(10, 425);
    g.drawFontText(" select a model");
    g.moveTo(10, 435);
    g.drawFontText(" pressing S, P or C");
    g.selectFont("t'tms rmn'h13w15b");
    g.setColour(1);
    g.moveTo(10, 343);
    g.drawFontText("S");
    g.moveTo(10, 375);
    g.drawFontText("P");
    g.moveTo(10, 407);
    g.drawFontText("C");
    g.unloadFonts();

    drawGlyphText(g, 470, 460, "Version 1.0 - 2026");
    drawGlyphText(g, 245, 6, "KORVELAN-Visual interpretation of SP anomalies");
    drawGlyphText(g, 50, 461, "EXIT");
}

void drawMenuTitle(Session& s, int m, int colour) {
    s.gfx.setColour(colour);
    s.gfx.drawRect(Filled, 55 * m - 51, 4, 55 * m - 1, 21);
    drawGlyphText(s.gfx, 55 * m - 45, 4, s.state.menuText(m).view());
}

void drawMenuItem(Session& s, int k, int colour) {
    // Text numbers run on from menu to menu, so the remainder gives the row and 0 stands for the
    // fourth. Text 7 is row 3 of menu 1, filled from y 85 to 105.
    int j = k % 4;
    if (j == 0) j = 4;
    s.gfx.setColour(colour);
    s.gfx.drawRect(Filled, 15, 20 * j + 25, 154, 20 * j + 45);
    drawGlyphText(s.gfx, 15, 20 * j + 28, s.state.menuText(k).view());
}

void drawMenu(Session& s, int n) {
    if (n == 0) {
        for (int m = 1; m <= 3; ++m) drawMenuTitle(s, m, 7);
        return;
    }
    drawMenuItem(s, 4 * n + 1, 9);
    drawMenuItem(s, 4 * n + 2, 7);
    drawMenuItem(s, 4 * n + 3, 7);
    drawMenuItem(s, 4 * n + 4, 7);
}

void runMenuLoop(Session& s, const HandlerTable& handlers) {
    ProgramState& st = s.state;
    for (;;) {
        drawMenuTitle(s, st.menu, 9);
        drawMenuItem(s, 4 * st.menu + st.item, 9);
        if (s.menuWaitProbe) s.menuWaitProbe(s);
        const int key = s.gfx.readKey();
        // The highlight comes off before the key changes menu or item; afterwards the old position
        // would be lost and stay lit.
        drawMenuItem(s, 4 * st.menu + st.item, 7);
        drawMenuTitle(s, st.menu, 7);
        switch (key) {
            case key::Left:
                --st.menu;
                break;
            case key::Right:
                ++st.menu;
                break;
            case key::Up:
                --st.item;
                break;
            case key::Down:
                ++st.item;
                break;
            default:
                break;
        }
        // The menu is wrapped before it serves as an index: Left on menu 1 gives 0, then 3. The
        // count is read after that because it belongs to the new menu.
        if (st.menu < 1) st.menu = 3;
        if (st.menu > 3) st.menu = 1;
        const int count = st.itemCount[static_cast<std::size_t>(st.menu - 1)];
        if (st.item < 1) st.item = count;
        if (st.item > count) st.item = 1;
        if (key == key::Left || key == key::Right) {
            st.item = 1;
            drawMenu(s, st.menu);
        }
        if (key == key::Esc) {
            if (confirmExit(s.gfx, ExitQuestion, ExitQuestionX)) return;
        }
        if (key == key::Enter) {
            const Handler handler = handlers[static_cast<std::size_t>(st.menu - 1)]
                                            [static_cast<std::size_t>(st.item - 1)];
            // A null entry still goes on to finishMenuAction, so Enter on it also returns the item
            // to 1.
            if (handler) handler(s);
            finishMenuAction(s);
        }
    }
}

void finishMenuAction(Session& s) {
    // A print job is all that one menu action printed.
    s.gfx.endPrintJob();
    drawMenu(s, s.state.menu);
    s.state.item = 1;
    drawMenu(s, 0);
}

}  // namespace korvelan
