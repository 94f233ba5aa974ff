#include "fielddata/model_file.h"

#include <string>

#include "fielddata/plot.h"
#include "files/whole_file.h"
#include "formats/model_format.h"
#include "formats/text_file.h"
#include "screen/drawing.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

std::array<std::string, 3> asterisksSavedNotice(int row) {
    return {"The model was saved, but some body values", "too wide for their columns were written",
            "as asterisks (the first in row " + std::to_string(row) + ")."};
}

std::array<std::string, 3> asterisksReadNotice(int row) {
    return {"Some body values had been written as", "asterisks and were read as 0.",
            "The first is in row " + std::to_string(row) + "."};
}

std::optional<std::array<std::string, 3>> droppedRecordsNotice(std::int64_t pointsDropped,
                                                               std::int64_t samplesDropped) {
    static_assert(MaxPoints == MaxSamples, "one capacity named for both");
    const std::string most = std::to_string(MaxPoints);
    const auto counted = [](std::int64_t n, const std::string& what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    const std::string points = counted(pointsDropped, "point");
    const std::string samples = counted(samplesDropped, "sample");
    if (pointsDropped > 0 && samplesDropped > 0) {
        return std::array<std::string, 3>{"The model file holds more than " + most,
                                          "points and samples; the first were loaded,",
                                          points + ", " + samples + " left out."};
    }
    if (pointsDropped <= 0 && samplesDropped <= 0) return std::nullopt;
    const bool ofPoints = pointsDropped > 0;
    return std::array<std::string, 3>{
        "The model file holds more than " + most,
        (ofPoints ? "points: the first " : "samples: the first ") + most + " were loaded,",
        "the other " + std::to_string(ofPoints ? pointsDropped : samplesDropped) +
            " were left out."};
}

void modelSaving(Session& s) {
    Graphics& g = s.gfx;
    if (s.state.interpretationState == 1) {
        drawFrameBox(g, 190, 29, 635, 434, 0, 0);
        showPlotMessage(s, "No interpretation is made.", "Use FILE option to enter",
                        "input data file");
        clearPlotArea(g);
        return;
    }
    if (s.curve.sampleCount == 0) {
        showPlotMessage(s, "No interpretation is made.", "Select suitable model using S P or C");
        clearPlotArea(g);
        return;
    }
    showFileNamePanel(g);
    if (editTextField(g, 33, 70, s.modelFileName.span(), 15) == FieldCancelled) return;
    if (s.modelFileName.isBlank()) return;

    // The resource file or a font file replaced by a model would take the text of the
    // fonts away at once and keep the program from its next start.
    if (const auto file = fileIdentity(s.modelFileName.trimmed()); file && g.isProgramFile(*file)) {
        showPlotNotice(s, "The model could not be saved:",
                       "that name is one of the program's own files", "Nothing has been changed.");
        return;
    }
    const std::string content = formatModelFile(s.table, s.profile, s.curve);
    std::string why;
    bool incomplete = false;
    if (!writeTextFileReplacing(s.modelFileName.trimmed(), content, why, &incomplete)) {
        // The plot stays as it was under the message; no data of the program changed, and
        // the file is as it was unless it had to be written in place and that failed.
        showPlotNotice(s, "The model could not be saved:", why.substr(0, MessageLineLength),
                       incomplete ? "The file is left incomplete." : "Nothing has been changed.");
        return;
    }
    // The file format has nine columns for each body value; one that does not fit them is
    // written as asterisks, and its row's "#V" line holds it. A value no line holds (one
    // that is not finite) is lost, which Model input reads as 0: the user hears of it now.
    if (const int row = firstRowWithTooWideField(s.table); row > 0) {
        const std::array<std::string, 3> notice = asterisksSavedNotice(row);
        showPlotNotice(s, notice[0], notice[1], notice[2]);
    }
}

bool modelInput(Session& s) {
    Graphics& g = s.gfx;
    showFileNamePanel(g);
    if (editTextField(g, 33, 70, s.state.dataFileName.span(), 15) == FieldCancelled) {
        return false;
    }
    if (s.state.dataFileName.isBlank()) return false;
    return readModelFile(s, s.state.dataFileName.trimmed());
}

bool readModelFile(Session& s, std::string_view name) {
    Graphics& g = s.gfx;
    // The whole file is read and checked first; the records change only when all of it
    // is a model file the program can hold. Otherwise it is treated as a file that cannot
    // be opened.
    std::string text;
    const bool read = readTextFile(matchTypedName(name), text) == TextFileStatus::Read;
    const ModelFileContents model = read ? parseModelFile(text) : ModelFileContents{};
    if (!model.complete) {
        showPlotMessage(s, "The format of the file is not true for", "KORVELAN");
        clearPlotArea(g);
        return false;
    }
    applyModelFile(model, s.table, s.profile, s.curve);
    s.history.startAfresh(s.table, s.curve);
    clearPlotArea(g);
    // Drawn even before any interpretation run has ended, so that the run that follows
    // stands on the loaded profile.
    drawProfileWithModel(s);
    if (const auto notice = droppedRecordsNotice(model.pointsDropped(), model.samplesDropped())) {
        showPlotNotice(s, (*notice)[0], (*notice)[1], (*notice)[2]);
    }
    if (model.asteriskRow > 0) {
        const std::array<std::string, 3> notice = asterisksReadNotice(model.asteriskRow);
        showPlotNotice(s, notice[0], notice[1], notice[2]);
    }
    return true;
}

}  // namespace korvelan
