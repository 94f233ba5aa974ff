#pragma once
// The table of bodies shown over the plot during the run (the T key): every value as the
// model file keeps it, the regional and the masked points, in pages.

#include <string>
#include <vector>

#include "records/interpretation.h"
#include "records/profile.h"
#include "widgets/session.h"

namespace korvelan {

// The table's pages, each its lines from the top of the box: a heading naming the page, the
// columns' heading, the rows (each row the model file's body line behind its row number, a
// sheet's H on the line below it as its "#H" line keeps it), and on the last page the
// regional as its "#R" line keeps it and the number of masked points; a row and its H line
// stay on one page. At least one page.
std::vector<std::vector<std::string>> bodyTablePages(const ModelTable& table,
                                                     const ProfileData& profile);

// Shows the pages over the plot, from the first: PgDn and PgUp turn them, any other key
// (which it consumes) ends, and the plot area is put back exactly as it was.
void showBodyTable(Session& s);

}  // namespace korvelan
