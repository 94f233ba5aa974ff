#include <filesystem>
#include <string>

#include "app/menu.h"
#include "app/options.h"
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

void openNamedFile(Session& s, std::string_view path, const std::optional<ColumnRequest>& columns,
                   const std::optional<LineChoice>& line) {
    const std::string name = std::filesystem::path(path).filename().string();
    s.state.dataFileName = FixedText<20>(std::string_view(name).substr(0, 15));
    // Without --columns and --line, a data file is read as the page chose to read it, if it
    // did, else as its first survey line.
    const bool read = isModelFileName(path) ? readModelFile(s, path)
                      : columns || line
                          ? readDataFile(s, path, columns, line.value_or(LineChoice{}))
                          : readDataFileAsChosen(s, path, std::nullopt, LineChoice{});
    if (read) runInterpretation(s);
}

const HandlerTable& menuHandlers() {
    static const HandlerTable table{{
        {fileInputEntry, startInterpretation, modelSaving, modelInputEntry},
        {graphicOutput, resultOutputEntry, resultNotes, nullptr},
        {aboutPage, cylinderPage, sheetPage, spherePage},
    }};
    return table;
}

}  // namespace korvelan
