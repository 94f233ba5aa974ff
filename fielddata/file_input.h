#pragma once
// The File menu's "File input": name a field data file, read it, plot it.

#include <optional>
#include <string_view>

#include "formats/data_columns.h"
#include "widgets/session.h"

namespace korvelan {

// True when a profile was read and plotted, so that the interpretation run follows.
bool fileInput(Session& s);

// The reading part of File input for a name already given (relative to the working
// directory, any length; a name in other capitals as matchTypedName finds it), with its
// messages; dataFileName is left to the caller. x and V come from the `columns` asked for,
// or as the file's header chooses them, which a notice then names when they are not the
// first two. True when a profile was read and plotted.
bool readDataFile(Session& s, std::string_view name,
                  const std::optional<ColumnRequest>& columns = std::nullopt);

}  // namespace korvelan
