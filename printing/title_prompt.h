#pragma once
// The dialog of the print actions that asks the user to make the printer ready and to
// type the printout's title.

#include "raster/fixed_text.h"
#include "screen/text.h"
#include "widgets/session.h"

namespace korvelan {

// Draws the dialog and lets the user type the title (the field starts empty). Enter
// stores the text, blank-padded to 40 characters, and accepts; Esc leaves `title` as it
// was. The dialog stays on the screen.
FieldOutcome titlePrompt(Session& s, FixedText<40>& title);

}  // namespace korvelan
