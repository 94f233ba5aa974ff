#pragma once
// The Print menu: the plot copied to a dot-matrix printer, the printed report and the
// table of bodies on the screen.

#include "widgets/session.h"

namespace korvelan {

enum class ResultMode { Full, TableOnly };

// Graphic output: the titled plot as bit-image bands, then the result table; one print
// job, ended here, with a message box when the printer did not take it.
void graphicOutput(Session& s);
// Full: the title prompt, then the header and the table as one print job, ended here.
// TableOnly: the table alone, printed into the caller's job, which the caller ends.
void resultOutput(Session& s, ResultMode mode);
// Result notes: the table of bodies on the screen until a key is pressed.
void resultNotes(Session& s);

}  // namespace korvelan
