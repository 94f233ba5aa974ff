#pragma once
// The printed result report as text: the header with the title, the data file name and
// the extremes of the profile, and the table with one line per body. Every line starts
// with the carriage control blank that printLine drops, so character k of a line (k >= 1)
// is printed in column k; the printer layer adds CR LF.

#include <string>
#include <vector>

#include "raster/fixed_text.h"
#include "records/interpretation.h"
#include "records/profile.h"

namespace korvelan {

// The 15 header lines of a full printout: three empty lines, the title in columns 25-64,
// four empty lines, the data file name (its first 15 characters), two empty lines, the
// x and V extremes, two empty lines.
std::vector<std::string> reportHeader(const FixedText<40>& title, const FixedText<20>& dataFileName,
                                      const ProfileData& profile);

// The result table: the heading, the dash line and one line per body in entry order, then
// while the regional is on its line (regionalSummary) from column 13.
std::vector<std::string> resultTable(const ModelTable& table);

// "Regional: 5.00 mV at x = 250.00 m, gradient 40.00 mV/km": the regional's level, centre and
// gradient with 2 decimals each.
std::string regionalSummary(const RegionalBackground& regional);

// One body's line of the result table.
std::string resultTableRow(const BodyRow& row);

}  // namespace korvelan
