#pragma once
// The interpretation run: the arrow on the zero line, the model keys, the parameter
// dialog and the superposed model curve.

#include <string_view>

#include "widgets/session.h"

namespace korvelan {

// The File menu's "Interpretation": reopens a run on the plot of the last profile.
void startInterpretation(Session& s);
// Runs until the user presses Esc.
void runInterpretation(Session& s);

// One body with its origin at x (metres): the parameter dialog, then, when confirmed, the
// row in the table, the body's anomaly added into the curve and the plot redrawn with it.
// A body that the table has no room for is refused with a message before the dialog.
void addSphere(Session& s, float x);
void addCylinder(Session& s, float x);
void addSheet(Session& s, float x);

// The title panel over the pull-down area: grey box, red rule, the text in glyph text.
void showModeTitle(Graphics& g, std::string_view text);

// What the run's keys (run_keys.h) draw after a change: the plot drawn anew with the total
// curve over it (and the residual curve when it is on) and the arrow at its place on top;
// and the misfit panel for the arrow's origin x, when it is on.
void redrawPlotAndCurve(Session& s);
void refreshMisfitPanel(Session& s, float originX);

}  // namespace korvelan
