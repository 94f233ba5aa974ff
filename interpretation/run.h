#pragma once
// The interpretation run: the arrow on the zero line, the model keys, the parameter
// dialog and the superposed model curve.

#include "app/session.h"

namespace korvelan {

// The File menu's "Interpretation": reopens a run on the plot of the last profile.
void startInterpretation(Session& s);
// Runs until the user presses Esc.
void runInterpretation(Session& s);

}  // namespace korvelan
