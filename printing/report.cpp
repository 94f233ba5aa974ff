#include "printing/report.h"

#include <cstdio>
#include <string_view>

#include "formats/number_format.h"

namespace korvelan {

namespace {

// A printed line under construction: position 0 holds the carriage control blank, so
// printed column k is position k.
class ReportLine {
  public:
    // Writes `text` so that its first character lands in printed column `column`; the
    // columns in between stay blank. Every byte outside printable ASCII (32..126) becomes
    // a blank, so that nothing but the report's own CR LF can reach the printer as a
    // command: titles are typed, but file and body names come from files as they stand,
    // and an Epson-style printer with upper control codes on takes 128..159 as controls
    // too (0x9B as ESC).
    ReportLine& put(int column, std::string_view text) {
        const auto start = static_cast<std::size_t>(column);
        if (line_.size() < start + text.size()) line_.resize(start + text.size(), ' ');
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            line_[start + i] = c >= 32 && c <= 126 ? text[i] : ' ';
        }
        return *this;
    }
    std::string str() const { return line_; }

  private:
    std::string line_ = " ";
};

// A number rounded to a whole number, right-aligned in 6 columns, the point the sixth;
// without the point when only that fits (formatReadable).
std::string number60(float value) {
    return formatReadable(static_cast<double>(value), 6, 0);
}
// A number right-aligned in 9 columns with 2 decimals, fewer when it is wider.
std::string number92(float value) {
    return formatReadable(static_cast<double>(value), 9, 2);
}

std::string extremesLine(std::string_view maxLabel, float max, std::string_view minLabel,
                         float min) {
    return ReportLine()
        .put(13, maxLabel)
        .put(20, number92(max))
        .put(36, minLabel)
        .put(41, number92(min))
        .str();
}

}  // namespace

std::vector<std::string> reportHeader(const FixedText<40>& title, const FixedText<20>& dataFileName,
                                      const ProfileData& profile) {
    const std::string empty = ReportLine().str();
    std::vector<std::string> lines;
    lines.reserve(15);
    lines.insert(lines.end(), 3, empty);                        // lines 1-3
    lines.push_back(ReportLine().put(25, title.view()).str());  // line 4
    lines.insert(lines.end(), 4, empty);                        // lines 5-8
    lines.push_back(ReportLine()                                // line 9
                        .put(13, "INPUT FILE  :")
                        .put(26, dataFileName.view().substr(0, 15))
                        .str());
    lines.insert(lines.end(), 2, empty);                                            // lines 10-11
    lines.push_back(extremesLine("Xmax = ", profile.xMax, "Xmin=", profile.xMin));  // line 12
    lines.push_back(extremesLine("Vmax = ", profile.vMax, "Vmin=", profile.vMin));  // line 13
    lines.insert(lines.end(), 2, empty);                                            // lines 14-15
    return lines;
}

std::string resultTableRow(const BodyRow& row) {
    return ReportLine()
        .put(13, number60(row.originX))
        .put(28, row.bodyName.view())
        .put(41, number60(row.moment))
        .put(52, number60(row.depth))
        .put(66, number60(row.polAngle))
        .str();
}

std::vector<std::string> resultTable(const ModelTable& table) {
    std::vector<std::string> lines;
    const int bodies = table.bodyCount();
    lines.reserve(2 + static_cast<std::size_t>(bodies));
    lines.push_back(ReportLine()
                        .put(13, "X(meter)")
                        .put(28, "BODY")
                        .put(40, "M(mV)")
                        .put(51, "h(meter)")
                        .put(66, "P.ang")
                        .str());
    lines.push_back(ReportLine()
                        .put(12, "----------")
                        .put(27, "---------")
                        .put(40, "-------")
                        .put(52, "--------")
                        .put(66, "-------")
                        .str());
    for (int i = 0; i < bodies; ++i) {
        lines.push_back(resultTableRow(table.rows[static_cast<std::size_t>(i)]));
    }
    if (table.regional.on) lines.push_back(ReportLine().put(13, regionalSummary(table.regional)).str());
    return lines;
}

std::string regionalSummary(const RegionalBackground& regional) {
    const auto number = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    return "Regional: " + number(static_cast<double>(regional.level)) + " mV at x = " +
           number(static_cast<double>(regional.centreX)) + " m, gradient " +
           number(1000.0 * static_cast<double>(regional.gradient)) + " mV/km";
}

}  // namespace korvelan
