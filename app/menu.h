#pragma once
// The main screen with its menu bar, pull-down column and panels, and the menu loop that
// runs the handler of each chosen line.

#include <array>
#include <optional>
#include <string_view>

#include "formats/data_columns.h"
#include "widgets/session.h"

namespace korvelan {

using Handler = void (*)(Session&);
// The handler of each (menu, line); a null entry does nothing.
using HandlerTable = std::array<std::array<Handler, 4>, 3>;

// The handlers of the program's menus.
const HandlerTable& menuHandlers();

// Reads a file named on the command line as File input reads a data file, or as Model
// input reads a model file when the name ends in .mod in any case (dataFileName becomes
// the file's own name, cut to 15 characters), then runs the interpretation on it. A data
// file's x and V come from `columns` when given; of a data file with several survey lines,
// the one `line` names, or the first.
void openNamedFile(Session& s, std::string_view path,
                   const std::optional<ColumnRequest>& columns = std::nullopt,
                   const std::optional<LineChoice>& line = std::nullopt);

void drawMainScreen(Session& s);
void drawMenuTitle(Session& s, int m, int colour);
void drawMenuItem(Session& s, int k, int colour);
void drawMenu(Session& s, int n);

// Runs until the exit question is answered with y.
void runMenuLoop(Session& s, const HandlerTable& handlers);
// What the menu loop does after each action it ran: the print job ended, the pull-down
// column and the menu bar drawn again.
void finishMenuAction(Session& s);

}  // namespace korvelan
