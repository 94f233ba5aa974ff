#include "fielddata/file_input.h"

#include <string>

#include "fielddata/plot.h"
#include "formats/data_file.h"
#include "formats/text_file.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

constexpr std::string_view NothingChanged = "Nothing has been changed.";

// Says why a file that opened gave no profile; the plot stays as it was.
void reportUnreadable(Session& s, const DataFileContents& data) {
    const std::string line = "line " + std::to_string(data.line);
    switch (data.status) {
        case DataFileContents::NotNumbers:
            showPlotNotice(s, "The data file could not be read:", line + " does not hold numbers.",
                           NothingChanged);
            break;
        case DataFileContents::OutOfRange:
            showPlotNotice(s, "The data file could not be read:",
                           line + " holds a number out of range.", NothingChanged);
            break;
        case DataFileContents::NoPoints:
            showPlotNotice(s, "The data file holds no points.", NothingChanged);
            break;
        case DataFileContents::BadColumns:
            showPlotNotice(s, "The data file could not be read:",
                           std::string_view(data.columnError).substr(0, MessageLineLength),
                           NothingChanged);
            break;
        case DataFileContents::Loaded:
            break;
    }
}

// "x from column 2, Easting (UTM 33N)", cut to a line of the message box.
std::string columnLine(std::string_view what, int column, std::string_view name) {
    std::string line = std::string(what) + " from column " + std::to_string(column);
    if (!name.empty()) line += ", " + std::string(name);
    return line.substr(0, MessageLineLength);
}

// Says which columns the header chose when they are not the first two, which a reader of
// the file would expect.
void reportHeaderColumns(Session& s, const DataColumns& columns) {
    if (columns.source != DataColumns::Header || columns.firstTwo()) return;
    showPlotNotice(s,
                   "The header names the columns taken:", columnLine("x", columns.x, columns.xName),
                   columnLine("V", columns.v, columns.vName));
}

}  // namespace

bool fileInput(Session& s) {
    Graphics& g = s.gfx;
    showFileNamePanel(g);
    if (editTextField(g, 33, 70, s.state.dataFileName.span(), 15) == FieldCancelled) return false;
    if (s.state.dataFileName.isBlank()) return false;
    return readDataFile(s, s.state.dataFileName.trimmed());
}

bool readDataFile(Session& s, std::string_view name, const std::optional<ColumnRequest>& columns) {
    Graphics& g = s.gfx;
    // The whole file is read into a temporary first: the profile changes only when all of
    // it could be read.
    std::string text;
    switch (readTextFile(matchTypedName(name), text)) {
        case TextFileStatus::Read:
            break;
        case TextFileStatus::CannotOpen:
            showPanelMessage(g, "Missing file");
            return false;
        case TextFileStatus::TooLarge:
            showPlotNotice(s, "The data file is too large to be read.", NothingChanged);
            return false;
        case TextFileStatus::ReadError:
            showPlotNotice(s, "The data file could not be read.", NothingChanged);
            return false;
    }
    const DataFileContents data = parseDataFile(text, columns);
    if (data.status != DataFileContents::Loaded) {
        reportUnreadable(s, data);
        return false;
    }

    applyDataFile(data, s.profile, s.table, s.curve);
    s.history.startAfresh(s.table, s.curve);
    plotProfile(s);
    reportHeaderColumns(s, data.columns);
    if (data.truncated()) {
        showPlotNotice(
            s, "The data file holds more than 1500 points.", "The first 1500 were loaded,",
            "the other " + std::to_string(data.pointsInFile - data.pointCount) + " were left out.");
    }
    return true;
}

}  // namespace korvelan
