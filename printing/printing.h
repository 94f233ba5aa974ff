#pragma once
// The Print menu: the plot copied to a dot-matrix printer, the printed report and the
// table of bodies on the screen.

#include "app/session.h"

namespace korvelan {

enum class ResultMode { Full, TableOnly };

void graphicOutput(Session& s);
void resultOutput(Session& s, ResultMode mode);
void resultNotes(Session& s);

}  // namespace korvelan
