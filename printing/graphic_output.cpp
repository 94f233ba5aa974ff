// Graphic output: the titled plot copied to a 9-pin printer, the result table below it.
#include "fielddata/plot.h"
#include "printing/printer_status.h"
#include "printing/printing.h"
#include "printing/screen_dump.h"
#include "printing/title_prompt.h"
#include "screen/drawing.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

void graphicOutput(Session& s) {
    Graphics& g = s.gfx;
    g.loadFontFile("kvtimes.fnt");  // the plot's lettering; a missing file only loses text
    if (s.state.interpretationState == 1) {
        drawFrameBox(g, 190, 29, 635, 434, 0, 0);
        showPlotMessage(s, "No INPUT file is given", "Use  FILE option to enter",
                        "Input file for interpretation...");
        clearPlotArea(g);
        return;
    }
    clearMenuArea(g);
    if (titlePrompt(s, s.graphicTitle) == FieldCancelled) {
        drawFrameBox(g, 173, 29, 635, 450, 0, 0);
        return;
    }

    // The picture: the title in the black top strip over the plot with the model curve,
    // or over an empty plot area when no body has been computed.
    drawFrameBox(g, 173, 4, 635, 21, 0, 0);
    drawGlyphText(g, 267, 6, s.graphicTitle.view());
    drawFrameBox(g, 173, 29, 635, 450, 0, 0);
    if (s.curve.sampleCount > 0) {
        redrawWithModel(s);  // leaves the whole screen as viewport
    } else {
        drawFrameBox(g, 173, 29, 635, 450, 0, 0);
    }

    // A destination that refused a part gets nothing more of this job, so that the user
    // hears of the failure once, after the screen has been put back.
    screenDump(g, TitleStripDump);
    if (!g.printerFailed()) screenDump(g, PlotAreaDump);
    if (!g.printerFailed()) resultOutput(s, ResultMode::TableOnly);

    drawFrameBox(g, 173, 4, 635, 21, 7, 7);
    drawGlyphText(g, 270, 6, "Visual interpretation of SP anomalies");
    drawFrameBox(g, 173, 29, 635, 450, 0, 0);
    if (!finishPrintJob(s)) drawFrameBox(g, 173, 29, 635, 450, 0, 0);
}

}  // namespace korvelan
