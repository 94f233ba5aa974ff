// Placeholders until the interpretation run is written.
#include "interpretation/run.h"

namespace korvelan {
void startInterpretation(Session&) {}
void runInterpretation(Session&) {}
}  // namespace korvelan
