// Result output: the printed report, and the table alone below the picture of Graphic
// output.
#include "printing/printer_status.h"
#include "printing/printing.h"
#include "printing/report.h"
#include "printing/title_prompt.h"
#include "screen/drawing.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

void printLines(Graphics& g, const std::vector<std::string>& lines) {
    g.openPrinter(false);
    for (const std::string& line : lines) g.printLine(line);
    g.closePrinter();
}

}  // namespace

void resultOutput(Session& s, ResultMode mode) {
    Graphics& g = s.gfx;
    if (s.state.interpretationState == 1) {
        drawFrameBox(g, 190, 29, 635, 434, 0, 0);
        showPlotMessage(s, "No interpretation is made.", "Use FILE option to enter",
                        "Input data file");
        clearPlotArea(g);
        return;
    }
    if (mode == ResultMode::TableOnly) {
        // The caller's print job goes on; the caller ends it and reports a failure.
        printLines(g, resultTable(s.table));
        return;
    }
    if (s.curve.sampleCount <= 0) {
        showPlotMessage(s, "No interpretation is made.", "Select suitable model using S P or C",
                        "to start interpretation");
        clearPlotArea(g);
        return;
    }
    if (titlePrompt(s, s.resultTitle) == FieldCancelled) {
        clearPlotArea(g);
        return;
    }
    printLines(g, reportHeader(s.resultTitle, s.state.dataFileName, s.profile));
    // A destination that refused the header gets nothing more of this job.
    if (!g.printerFailed()) printLines(g, resultTable(s.table));
    // After a printout the dialog stays on the screen; after a failure the message box
    // has covered it and the plot area is cleared as after a cancel.
    if (!finishPrintJob(s)) clearPlotArea(g);
}

}  // namespace korvelan
