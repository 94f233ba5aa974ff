#pragma once
// The File menu's "File input": name a field data file, read it, plot it.

#include <string_view>

#include "widgets/session.h"

namespace korvelan {

// True when a profile was read and plotted, so that the interpretation run follows.
bool fileInput(Session& s);

// The reading part of File input for a name already given (relative to the working
// directory, any length; a name in other capitals as matchTypedName finds it), with its
// messages; dataFileName is left to the caller. True when a profile was read and plotted.
bool readDataFile(Session& s, std::string_view name);

}  // namespace korvelan
