/*
 * Loads a data file into the session's profile and tells the user what was done with it. The name
 * typed into the panel leads to a lookup of a reading stored for that file, then to reading and
 * parsing the text. Only a parse that ends as Loaded reaches the session, whose profile, table and
 * curve are replaced together before the history restarts and the plot is drawn. A failure is
 * shown as a message and returns false with the profile untouched. A success may still bring a
 * notice of up to three lines about chosen columns, survey lines, dropped points or the order of
 * x.
 */
#include "fielddata/file_input.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "fielddata/plot.h"
#include "formats/text_file.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

constexpr std::string_view NothingChanged = "Nothing has been changed.";

std::string cut(std::string line) {
    if (line.size() > MessageLineLength) line.resize(MessageLineLength);
    return line;
}

// "Punkt, SP (mV), Bemerkung".
std::string namesList(const std::vector<std::string>& names) {
    // The separator is added only once the list holds text, so it never stands in front of the
    // first name.
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Says why a file that opened gave no profile; the plot stays as it was.
void reportUnreadable(Session& s, const DataFileContents& data) {
    // Used only by the cases that blame a single line; the others leave it out.
    const std::string line = "line " + std::to_string(data.line);
    switch (data.status) {
        case DataFileContents::NotNumbers:
            showPlotNotice(s, "The data file could not be read:", line + " does not hold numbers.",
                           NothingChanged);
            break;
        case DataFileContents::OutOfRange:
            showPlotNotice(s, "The data file could not be read:",
                           line + " holds a number out of range.", NothingChanged);
            break;
        case DataFileContents::NoPoints:
            showPlotNotice(s, "The data file holds no points.", NothingChanged);
            break;
        case DataFileContents::BadColumns:
            showPlotNotice(s, "The data file could not be read:", cut(data.columnError),
                           NothingChanged);
            break;
        // The names found are listed so that the user can see what the header offers; a long
        // header is cut to one message line.
        case DataFileContents::NoPositionColumn:
            showPlotNotice(s, "The data file names no column for x.",
                           cut("Columns: " + namesList(data.header)), NothingChanged);
            break;
        case DataFileContents::MixedDecimalMarks:
            showPlotNotice(s, "The data file mixes decimal marks:",
                           cut("comma in line " + std::to_string(data.line) + ", point in line " +
                               std::to_string(data.otherLine) + "."),
                           NothingChanged);
            break;
        case DataFileContents::NoSuchLine:
            showPlotNotice(s, "The data file could not be read:", cut(data.columnError + "."),
                           NothingChanged);
            break;
        // Not reached from readDataFile, which reports only the other states; it stands here to
        // complete the switch.
        case DataFileContents::Loaded:
            break;
    }
}

// "x from column 2, Easting (UTM 33N)", cut to a line of the message box.
std::string columnLine(std::string_view what, int column, std::string_view name) {
    std::string line = std::string(what) + " from column " + std::to_string(column);
    if (!name.empty()) line += ", " + std::string(name);
    return cut(line);
}

// One matter of the notice: said at length when it is the only one, else in one line.
struct NoticeItem {
    // At most three lines, since the full form is shown only when all items together fit the three
    // lines of a notice.
    std::vector<std::string> full;
    std::string brief;
};

// The columns a header chose; `reversed` for a profile held in reverse, along which a
// monotonic x fell.
NoticeItem columnsItem(const DataColumns& c, bool reversed) {
    const std::string x = std::to_string(c.x), v = "V " + std::to_string(c.v);
    // A reversed profile is held with x rising, but the user knows the file, where x fell; hence
    // the wording follows the file.
    const std::string monotonic = reversed ? " (only falling)" : " (only rising)";
    const std::string vLine = columnLine("V", c.v, c.vName);
    switch (c.position) {
        case DataColumns::AsItStands:
            break;
        case DataColumns::Coordinates:
            return {{"The header names the columns taken:",
                     cut("x along the line of columns " + x + " and " + std::to_string(c.northing)),
                     vLine},
                    "Columns: x along E " + x + " and N " + std::to_string(c.northing) + ", " + v};
        case DataColumns::Counter:
            return {
                {"The header names the columns taken:",
                 cut("x from the counter in column " + x + (c.xName.empty() ? "" : ", " + c.xName)),
                 vLine},
                "Columns: x " + x + " (a counter), " + v};
        case DataColumns::Monotonic:
            return {
                {"The header names V but no column for x:",
                 cut("x from column " + x + monotonic + (c.xName.empty() ? "" : ", " + c.xName)),
                 vLine},
                "Columns: x " + x + monotonic + ", " + v};
    }
    // Reached for AsItStands, whose case only breaks out of the switch.
    return {{"The header names the columns taken:", columnLine("x", c.x, c.xName), vLine},
            "Columns: x " + x + ", " + v};
}

}  // namespace

// Collects at most four matters: columns, survey lines, dropped points, and the order of x. The
// result is empty when there is nothing to tell and never exceeds three lines, which is all that
// readDataFile passes on.
std::vector<std::string> fileInputNotice(const DataFileContents& data, const DataProfile& profile) {
    std::vector<NoticeItem> items;
    const DataColumns& c = profile.columns;
    if (c.source == DataColumns::Header && !c.firstTwo()) {
        items.push_back(columnsItem(c, profile.reversed));
    }
    // The survey lines, which say least, are left out when the notice cannot hold them.
    std::optional<std::size_t> linesItem;
    if (data.lineValues.size() > 1) {
        const std::string count = std::to_string(data.lineValues.size());
        std::string text = count + " survey lines, read as one profile.";
        if (profile.isLine) {
            const std::string head = "Survey line ", tail = " of the " + count + " in the file.";
            // The line's value is shortened rather than the tail, so that the count stays
            // readable. With 12 lines in the file, head and tail take 12 + 23 = 35 characters and
            // the value gets the rest. The inner min keeps the unsigned subtraction from wrapping
            // and leaves room for at least one character.
            const std::size_t room =
                MessageLineLength - std::min(MessageLineLength - 1, head.size() + tail.size());
            text = head + profile.lineValue.substr(0, room) + tail;
        }
        // Remembers the position of this item, so that pack can leave it out later.
        linesItem = items.size();
        items.push_back({{cut(text)}, cut(text)});
    }
    if (const std::size_t dropped = profile.pointsDropped(); dropped > 0) {
        const std::string most = std::to_string(MaxPoints);
        items.push_back(
            {{cut("The data file holds more than " + most),
              cut("points: the first " + most + " were loaded,"),
              cut("the other " + std::to_string(dropped) + " were left out.")},
             cut("First " + most + " points kept, " + std::to_string(dropped) + " left out.")});
    }
    // Reversal and turning back share one branch, so they add one item at most; the limit of four
    // items rests on this.
    if (profile.reversed) {
        items.push_back({{"The x decrease along the file:", "the points are read in reverse."},
                         "x decrease: the points read in reverse."});
    } else if (profile.turnsBackAt > 0) {
        const std::string words = turnBackWords(profile.turnsBackAt);
        items.push_back(
            {{cut(words + ":"), "the points are read in file order."}, cut(words + ".")});
    }

    std::vector<std::string> lines;
    std::size_t fullLines = 0;
    for (const NoticeItem& item : items) fullLines += item.full.size();
    // For example, survey lines (1) and reversed points (2) make 3 and are shown in full; chosen
    // columns (3) and reversed points (2) make 5 and go on to the brief forms.
    if (fullLines <= 3) {
        for (const NoticeItem& item : items) {
            lines.insert(lines.end(), item.full.begin(), item.full.end());
        }
        return lines;
    }
    // A line each, two sharing one where they fit.
    const auto pack = [&items](std::optional<std::size_t> leftOut) {
        std::vector<std::string> packed;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // An empty optional equals no index, so pack(std::nullopt) keeps all items.
            if (i == leftOut) continue;
            const std::string& brief = items[i].brief;
            // The 2 counts the "; " between them: briefs of 30 and 20 characters need 52. Only the
            // last line is tried, which keeps the items in order.
            if (!packed.empty() && packed.back().size() + 2 + brief.size() <= MessageLineLength) {
                packed.back() += "; " + brief;
            } else {
                packed.push_back(brief);
            }
        }
        return packed;
    };
    lines = pack(std::nullopt);
    // Four lines can arise only when all four items exist, the survey lines among them; without
    // that item at most three remain.
    if (lines.size() > 3) lines = pack(linesItem);
    return lines;
}

// True only when a file was loaded; a cancelled field or a blank name returns false before
// anything is read.
bool fileInput(Session& s) {
    Graphics& g = s.gfx;
    showFileNamePanel(g);
    if (editTextField(g, 33, 70, s.state.dataFileName.span(), 15) == FieldCancelled) return false;
    if (s.state.dataFileName.isBlank()) return false;
    return readDataFileAsChosen(s, s.state.dataFileName.trimmed());
}

// Nothing when no reading is stored for the file. Otherwise the result holds either an error or
// the parsed choices, not both.
std::optional<ChosenReading> chosenReading(const Session& s, std::string_view name) {
    if (s.dataReadings.empty()) return std::nullopt;
    // "./lines.csv" opens LINES.CSV of the working directory, whose choice it is.
    const std::string file =
        std::filesystem::path(matchTypedName(name)).lexically_normal().generic_string();
    // The lookup compares text, so a stored name is found only if it has this same normalized
    // form.
    const auto found = s.dataReadings.find(file);
    if (found == s.dataReadings.end()) return std::nullopt;
    ChosenReading chosen;
    const DataReading& reading = found->second;
    if (!reading.columns.empty()) {
        chosen.columns = parseColumnRequest(reading.columns, chosen.error);
    }
    // Skipped after a bad column request, so the first error is the one reported.
    if (chosen.error.empty() && !reading.line.empty()) {
        chosen.line = parseLineChoice(reading.line, chosen.error);
    }
    // A good column request is dropped too when the line choice is bad, so that half a choice
    // cannot be used.
    if (!chosen.error.empty()) {
        chosen.columns.reset();
        chosen.line.reset();
    }
    return chosen;
}

// A stored reading replaces both arguments as a whole: if it sets only a line, the columns passed
// in are not used either.
bool readDataFileAsChosen(Session& s, std::string_view name,
                          const std::optional<ColumnRequest>& columns,
                          const std::optional<LineChoice>& line) {
    const std::optional<ChosenReading> chosen = chosenReading(s, name);
    if (!chosen) return readDataFile(s, name, columns, line);
    if (!chosen->error.empty()) {
        showPlotNotice(s, "The data file could not be read:", cut(chosen->error), NothingChanged);
        return false;
    }
    return readDataFile(s, name, chosen->columns, chosen->line);
}

bool readDataFile(Session& s, std::string_view name, const std::optional<ColumnRequest>& columns,
                  const std::optional<LineChoice>& line) {
    Graphics& g = s.gfx;
    // The whole file is read into a temporary first: the profile changes only when all of
    // it could be read.
    std::string text;
    switch (readTextFile(matchTypedName(name), text)) {
        case TextFileStatus::Read:
            break;
        case TextFileStatus::CannotOpen:
            showPanelMessage(g, "Missing file");
            return false;
        case TextFileStatus::TooLarge:
            showPlotNotice(s, "The data file is too large to be read.", NothingChanged);
            return false;
        case TextFileStatus::ReadError:
            showPlotNotice(s, "The data file could not be read.", NothingChanged);
            return false;
    }
    // The parsing works on the text alone; the session is not touched until the status has been
    // checked.
    const DataFileContents data =
        line ? parseDataFileLine(text, columns, *line) : parseDataFile(text, columns);
    if (data.status != DataFileContents::Loaded) {
        reportUnreadable(s, data);
        return false;
    }

    applyDataFile(data, s.profile, s.table, s.curve);
    // Must follow applyDataFile, as the history starts from the table and curve just loaded.
    s.history.startAfresh(s.table, s.curve);
    plotProfile(s);
    const std::vector<std::string> notice = fileInputNotice(data, data.profile());
    if (!notice.empty()) {
        // Gives an empty line past the end, since the notice may have fewer than three. The views
        // point into `notice`, which outlives the call.
        const auto at = [&notice](std::size_t i) {
            return i < notice.size() ? std::string_view(notice[i]) : std::string_view{};
        };
        showPlotNotice(s, at(0), at(1), at(2));
    }
    return true;
}

}  // namespace korvelan
