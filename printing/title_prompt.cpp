/*
 * Draws the title dialog, then hands control to the text field and returns its outcome.
 */
#include "printing/title_prompt.h"

#include "screen/drawing.h"

namespace korvelan {

FieldOutcome titlePrompt(Session& s, FixedText<40>& title) {
    Graphics& g = s.gfx;
    drawPanel(g, 210, 100, 600, 200, 7);
    g.putImage(218, 110, s.resources.messageIcon, Replace);
    g.setColour(9);
    g.drawRect(Filled, 545, 422, 631, 443);
    drawGlyphText(g, 550, 427, "ESC:Cancel");
    drawGlyphText(g, 254, 112, "If the printer is ready, please write");
    drawGlyphText(g, 254, 127, "title and then press ENTER ....");
    drawGlyphText(g, 215, 180, "Title :");
    // The span is the caller's own storage, so 40 has to match the length of FixedText.
    return editTextField(g, 270, 180, title.span(), 40);
}

}  // namespace korvelan
