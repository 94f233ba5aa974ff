// Placeholders until the help pages are written.
#include "notes/pages.h"

namespace korvelan {
void aboutPage(Session&) {}
void cylinderPage(Session&) {}
void sheetPage(Session&) {}
void spherePage(Session&) {}
}  // namespace korvelan
