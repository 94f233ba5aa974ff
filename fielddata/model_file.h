#pragma once
// The File menu's "Model saving" and "Model input": the model file written and read back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "widgets/session.h"

namespace korvelan {

// Writes the model to the file named by the user. A body value too wide for its column is
// written as asterisks, and exactly on the row's "#V" line; only a value lost so (one that
// is not finite, which no line holds) is told over the plot, which stays as it was.
void modelSaving(Session& s);
// True when a model was read and drawn, so that the interpretation run follows. Body fields
// written as asterisks read as 0 unless the row's "#V" line gives its values, and the user is
// told so over the drawn plot.
bool modelInput(Session& s);
// The reading part of Model input for a name already given (as readDataFile takes it), with
// its messages; dataFileName is left to the caller. True when a model was read and drawn.
bool readModelFile(Session& s, std::string_view name);

// The notices' lines (each at most MessageLineLength characters), naming `row`, the first
// body row with such a value: after saving a model with values written as asterisks, and
// after reading one back.
std::array<std::string, 3> asterisksSavedNotice(int row);
std::array<std::string, 3> asterisksReadNotice(int row);

// The notice after reading a model file with more points or samples than the records hold,
// which keep the first of each: how many of each were left out. Nothing when none were.
std::optional<std::array<std::string, 3>> droppedRecordsNotice(std::int64_t pointsDropped,
                                                               std::int64_t samplesDropped);

}  // namespace korvelan
