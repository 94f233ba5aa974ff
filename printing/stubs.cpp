// Placeholders until the print actions are written.
#include "printing/printing.h"

namespace korvelan {
void graphicOutput(Session&) {}
void resultOutput(Session&, ResultMode) {}
void resultNotes(Session&) {}
}  // namespace korvelan
