#include "printing/printer_status.h"

#include "widgets/dialogs.h"

namespace korvelan {

namespace {

constexpr std::string_view Ellipsis = "...";

// The text cut to a line, its end replaced by "..." when it does not fit.
std::string keepStart(std::string_view text) {
    if (text.size() <= MessageLineLength) return std::string(text);
    return std::string(text.substr(0, MessageLineLength - Ellipsis.size())) + std::string(Ellipsis);
}

// The text cut to a line, its start replaced by "..." when it does not fit: the end of a
// path (the file name) says more than its start.
std::string keepEnd(std::string_view text) {
    if (text.size() <= MessageLineLength) return std::string(text);
    return std::string(Ellipsis) +
           std::string(text.substr(text.size() - (MessageLineLength - Ellipsis.size())));
}

}  // namespace

std::array<std::string, 3> printerNotReadyLines(std::string_view reason) {
    std::array<std::string, 3> lines{"The printer is not ready:", "", ""};
    while (!reason.empty() && reason.back() == ' ') reason.remove_suffix(1);
    if (reason.empty()) {
        lines[1] = "it did not take the printout.";
    } else if (reason.size() <= MessageLineLength) {
        lines[1] = reason;
    } else if (const auto colon = reason.rfind(": "); colon != std::string_view::npos) {
        lines[1] = keepEnd(reason.substr(0, colon + 1));
        lines[2] = keepStart(reason.substr(colon + 2));
    } else {
        // Broken at the last blank that fits when the rest then fits the third line;
        // otherwise the second line is filled, so that the end of the reason (a command's
        // exit status) is still shown.
        const auto blank = reason.substr(0, MessageLineLength + 1).rfind(' ');
        if (blank != std::string_view::npos && blank > 0 &&
            reason.size() - blank - 1 <= MessageLineLength) {
            lines[1] = reason.substr(0, blank);
            lines[2] = reason.substr(blank + 1);
        } else {
            lines[1] = reason.substr(0, MessageLineLength);
            lines[2] = keepStart(reason.substr(MessageLineLength));
        }
    }
    return lines;
}

bool finishPrintJob(Session& s) {
    if (s.gfx.endPrintJob()) return true;
    const std::array<std::string, 3> lines = printerNotReadyLines(s.gfx.printerError());
    showPlotMessage(s, lines[0], lines[1], lines[2]);
    return false;
}

}  // namespace korvelan
