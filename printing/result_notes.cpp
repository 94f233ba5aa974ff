// Result notes: the table of bodies on the screen until a key is pressed.
#include "printing/result_notes.h"

#include "formats/number_format.h"
#include "printing/printing.h"
#include "printing/report.h"
#include "screen/drawing.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

std::string numberCell(float value) {
    return formatReadable(static_cast<double>(value), 6, 0) + "  ";
}

}  // namespace

std::array<std::string, 5> resultNotesCells(const BodyRow& row) {
    return {numberCell(row.originX), row.bodyName.str(), numberCell(row.moment),
            numberCell(row.depth), numberCell(row.polAngle)};
}

void resultNotes(Session& s) {
    Graphics& g = s.gfx;
    if (s.state.interpretationState == 1) {
        showPlotMessage(s, "!! Any interpretation is not made.",
                        "To start interpretation you can give", "input file from frame << FILE >>");
        clearPlotArea(g);
        return;
    }
    if (s.curve.sampleCount <= 0) {
        clearPlotArea(g);
        showPlotMessage(s, "!! Any interpretation is not made.",
                        "You can select below suitable models",
                        "to start interpretation of SP anomaly");
        clearPlotArea(g);
        return;
    }
    clearMenuArea(g);
    clearPlotArea(g);

    g.loadFontFile("kvtimes.fnt");  // a missing file only loses the text
    g.selectFont("t'tms rmn'h12w9b ");
    g.setColour(14);
    drawFontTextAt(g, 315, 42, "INTERPRETATION RESULT");
    drawFontTextAt(g, 220, 70, "  X(meter)           BODY             M(mV)");
    drawFontTextAt(g, 450, 70, "  h(meter)      P.ANGLE(deg.)");
    drawFontTextAt(g, 215, 83, "==========   ==========       =======     ======== ");
    drawFontTextAt(g, 529, 83, "=========");

    // Rows beyond the screen's bottom are clipped by the display.
    const int bodies = s.table.bodyCount();
    for (int i = 1; i <= bodies; ++i) {
        const std::array<std::string, 5> cells =
            resultNotesCells(s.table.rows[static_cast<std::size_t>(i - 1)]);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            drawFontTextAt(g, ResultNotesCellX[c], resultNotesRowY(i), cells[c]);
        }
    }
    if (s.table.regional.on) {
        drawFontTextAt(g, ResultNotesCellX[0], resultNotesRowY(bodies + 1),
                       regionalSummary(s.table.regional));
    }

    // The key label goes over the rows that reach it.
    g.setColour(9);
    g.drawRect(Filled, 595, 425, 631, 446);
    drawGlyphText(g, 600, 430, "ESC");
    g.readKey();  // every key leaves
    clearPlotArea(g);
}

}  // namespace korvelan
