#pragma once
// The File menu's "File input": name a field data file, read it, plot it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/data_columns.h"
#include "formats/data_file.h"
#include "widgets/session.h"

namespace korvelan {

// True when a profile was read and plotted, so that the interpretation run follows.
bool fileInput(Session& s);

// The reading part of File input for a name already given (relative to the working
// directory, any length; a name in other capitals as matchTypedName finds it), with its
// messages; dataFileName is left to the caller. x and V come from the `columns` asked for,
// or as the file's header chooses them. Without `line` the file is read whole, as one
// profile; with it, the one survey line it names (a line the file does not hold is a file
// that cannot be read). What the reading found besides the points is said in one notice
// over the plot (fileInputNotice). True when a profile was read and plotted.
bool readDataFile(Session& s, std::string_view name,
                  const std::optional<ColumnRequest>& columns = std::nullopt,
                  const std::optional<LineChoice>& line = std::nullopt);

// The columns and survey line chosen on the web page for the file that `name` opens (in
// Session::dataReadings under the file's name in the working directory), read from their
// texts as --columns and --line read theirs; nothing when none was chosen for it.
struct ChosenReading {
    std::optional<ColumnRequest> columns;
    std::optional<LineChoice> line;  // nothing: the whole file
    std::string error;               // why a text cannot be read; then neither holds anything
};
std::optional<ChosenReading> chosenReading(const Session& s, std::string_view name);

// readDataFile with the reading chosen for the file on the page when there is one (a choice
// that cannot be read: a file that cannot be read), else with `columns` and `line`.
bool readDataFileAsChosen(Session& s, std::string_view name,
                          const std::optional<ColumnRequest>& columns = std::nullopt,
                          const std::optional<LineChoice>& line = std::nullopt);

// The notice over the plot after a successful reading, at most three lines of at most
// MessageLineLength characters, in this order: the columns a header chose (when they are not
// the first two numbers as they stand), the survey lines of the file (when it holds more than
// one), the points left out beyond the records' capacity, and whether x were read in reverse
// or turn back. None when there is nothing to say. Matters are said at length while they fit
// the three lines together, else in a line each (two sharing one where they fit), the survey
// lines left out when the others fill the three.
std::vector<std::string> fileInputNotice(const DataFileContents& data, const DataProfile& profile);

}  // namespace korvelan
