#pragma once
// The main screen with its menu bar, pull-down column and panels, and the menu loop that
// runs the handler of each chosen line.

#include <array>

#include "widgets/session.h"

namespace korvelan {

using Handler = void (*)(Session&);
// The handler of each (menu, line); a null entry does nothing.
using HandlerTable = std::array<std::array<Handler, 4>, 3>;

// The handlers of the program's menus.
const HandlerTable& menuHandlers();

void drawMainScreen(Session& s);
void drawMenuTitle(Session& s, int m, int colour);
void drawMenuItem(Session& s, int k, int colour);
void drawMenu(Session& s, int n);

// Runs until the exit question is answered with y.
void runMenuLoop(Session& s, const HandlerTable& handlers);

}  // namespace korvelan
