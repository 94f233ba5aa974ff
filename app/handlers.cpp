#include "app/menu.h"
#include "fielddata/file_input.h"
#include "fielddata/model_file.h"
#include "interpretation/run.h"
#include "notes/pages.h"
#include "printing/printing.h"

namespace korvelan {

namespace {

// File input and Model input go on into an interpretation run when they have drawn a
// profile; the action ends when that run ends.
void fileInputEntry(Session& s) {
    if (fileInput(s)) runInterpretation(s);
}

void modelInputEntry(Session& s) {
    if (modelInput(s)) runInterpretation(s);
}

void resultOutputEntry(Session& s) {
    resultOutput(s, ResultMode::Full);
}

}  // namespace

const HandlerTable& menuHandlers() {
    static const HandlerTable table{{
        {fileInputEntry, startInterpretation, modelSaving, modelInputEntry},
        {graphicOutput, resultOutputEntry, resultNotes, nullptr},
        {aboutPage, cylinderPage, sheetPage, spherePage},
    }};
    return table;
}

}  // namespace korvelan
