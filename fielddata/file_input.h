#pragma once
// The File menu's "File input": name a field data file, read it, plot it.

#include "widgets/session.h"

namespace korvelan {

// True when a profile was read and plotted, so that the interpretation run follows.
bool fileInput(Session& s);

}  // namespace korvelan
