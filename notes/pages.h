#pragma once
// The Notes menu: the About page and the help pages of the three body models.

#include "widgets/session.h"

namespace korvelan {

void aboutPage(Session& s);
void cylinderPage(Session& s);
void sheetPage(Session& s);
void spherePage(Session& s);

}  // namespace korvelan
