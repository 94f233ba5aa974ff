#pragma once
// What the user is told when the printer destination could not take a print job.

#include <array>
#include <string>
#include <string_view>

#include "widgets/dialogs.h"
#include "widgets/session.h"

namespace korvelan {

// The three lines of the message: "The printer is not ready:" and the reason on one line,
// or on two when it is longer. A reason of the form "PATH: WHY" is split at its last
// ": ", the path shortened from the left and the cause from the right when they are too
// long; any other reason is broken at a blank where that lets it fit two lines, else
// where the second line is full. Every line is at most MessageLineLength characters.
std::array<std::string, 3> printerNotReadyLines(std::string_view reason);

// Ends the action's print job. When the job failed, shows the message box with the
// reason, waits for a key and returns false; the caller then clears the plot area.
bool finishPrintJob(Session& s);

}  // namespace korvelan
