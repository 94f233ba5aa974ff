/*
 * Decides which columns of a data file give the position, the potential and the line. Text typed
 * by the user is parsed into column numbers or names without knowing the file; chooseColumns then
 * resolves these against the file's layout. Without a request it sorts the header's names into
 * kinds and picks from those, and failing that it keeps the values DataColumns starts with. Errors
 * are passed back as text, and the first one met ends the work.
 */
#include "formats/data_columns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace korvelan {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Changes ASCII letters alone, so the result does not depend on the locale and the bytes of an
// umlaut pass through as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Anything else, an underscore or bracket included, ends a word for nameIsLike.
bool isLetterOrDigit(char c) {
    const char l = lower(c);
    return (l >= 'a' && l <= 'z') || (c >= '0' && c <= '9');
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The sizes must be compared first, because std::equal reads as many characters from b as a has.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char p, char q) { return lower(p) == lower(q); });
}

// The words of survey files as loggers, spreadsheets and field crews in English and German
// name their columns.
constexpr std::array<std::string_view, 5> LineWords{"line", "profile", "profil", "linie",
                                                    "traverse"};
// Words are matched from the start of a name, so "self-potential" needs its own entry beside
// "potential".
constexpr std::array<std::string_view, 6> PotentialWords{
    "v", "sp", "mv", "potential", "self-potential", "voltage"};
constexpr std::array<std::string_view, 5> EastingWords{"easting", "east", "x_utm", "utm_e",
                                                       "e_utm"};
constexpr std::array<std::string_view, 5> NorthingWords{"northing", "north", "y_utm", "utm_n",
                                                        "n_utm"};
constexpr std::array<std::string_view, 10> DistanceWords{
    "x",   "distance", "dist",    "chainage",   "offset",
    "pos", "position", "abstand", "entfernung", "profilmeter"};
// Columns in metres that are no place along the line.
constexpr std::array<std::string_view, 9> HeightWords{
    "elevation", "elev", "height", "altitude", "alt", "z", "depth", "topo", "h"};
constexpr std::array<std::string_view, 7> CounterWords{"station", "stn", "point", "punkt",
                                                       "nr",      "no",  "id"};
// Units after a name that say metres.
constexpr std::array<std::string_view, 4> MetreEndings{"(m)", "[m]", "_m", " m"};

template <std::size_t N>
bool likeAny(std::string_view name, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [name](std::string_view w) { return nameIsLike(name, w); });
}

bool inMetres(std::string_view name) {
    name = trimmed(name);
    // The name must be longer than the ending, so a column called just "(m)" does not count.
    // Trimming beforehand keeps blanks after the unit from hiding it.
    return std::any_of(MetreEndings.begin(), MetreEndings.end(), [name](std::string_view end) {
        return name.size() > end.size() &&
               sameIgnoringCase(name.substr(name.size() - end.size()), end);
    });
}

// A requested column as its 1-based number in the file, or 0 with `error` set.
int resolve(const ColumnName& c, const ColumnLayout& layout, std::string& error) {
    // A number above 0 means the column was given by number; otherwise its name is looked up in
    // the header.
    if (c.number > 0) {
        // The first two are always there: a point's two numbers may stand on two lines.
        const int columns = std::max({2, layout.fields, static_cast<int>(layout.header.size())});
        if (c.number <= columns) return c.number;
        error = "the file has no column " + std::to_string(c.number) + " (it has " +
                std::to_string(columns) + ")";
        return 0;
    }
    // The whole name must agree here, unlike in nameIsLike: "SP" does not find "SP (mV)". Of two
    // columns with the same name the first is taken.
    for (std::size_t i = 0; i < layout.header.size(); ++i) {
        if (sameIgnoringCase(trimmed(layout.header[i]), trimmed(c.name))) {
            return static_cast<int>(i) + 1;
        }
    }
    error = layout.header.empty() ? "the file has no header line naming its columns"
                                  : "the file's header names no column " + c.describe();
    return 0;
}

// Gives an empty string for column 0, which stands for none, and for a column beyond the header.
std::string headerName(const ColumnLayout& layout, int column) {
    const auto i = static_cast<std::size_t>(column - 1);
    return column > 0 && i < layout.header.size() ? std::string(trimmed(layout.header[i]))
                                                  : std::string();
}

std::optional<ColumnName> parseColumnName(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    ColumnName c;
    // Text of digits alone is taken as a number, so a header name such as "12" can be asked for
    // only by its position. "2b" is a name.
    if (std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), c.number);
        // Refuses 0, as columns count from 1, and numbers too large for the type.
        if (ec != std::errc{} || c.number < 1) return std::nullopt;
        return c;
    }
    c.name = std::string(text);
    return c;
}

// A number and a name never agree here, since the header is not known yet; chooseColumns compares
// them again once both are resolved.
bool sameName(const ColumnName& a, const ColumnName& b) {
    return a.number == b.number && (a.number > 0 || sameIgnoringCase(a.name, b.name));
}

// The header's columns by kind, each list in header order (1-based).
struct HeaderKinds {
    std::vector<int> line, potential, easting, northing, distance, counter;
};

HeaderKinds kindsOf(std::span<const std::string> names) {
    const auto named = [names](std::string_view word) {
        return std::any_of(names.begin(), names.end(),
                           [word](const std::string& n) { return nameIsLike(n, word); });
    };
    // Settled over the whole header before any name is sorted, because a lone "e" or "n" is too
    // short to be trusted as a coordinate.
    const bool eBesideN = named("e") && named("n");
    HeaderKinds kinds;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        switch (kindOfName(names[i], eBesideN)) {
            case ColumnKind::Line:
                kinds.line.push_back(column);
                break;
            case ColumnKind::Potential:
                kinds.potential.push_back(column);
                break;
            case ColumnKind::Easting:
                kinds.easting.push_back(column);
                break;
            case ColumnKind::Northing:
                kinds.northing.push_back(column);
                break;
            case ColumnKind::Distance:
                kinds.distance.push_back(column);
                break;
            case ColumnKind::Counter:
                kinds.counter.push_back(column);
                break;
            case ColumnKind::Other:
                break;
        }
    }
    return kinds;
}

// x and V as the header names them, when it names a potential; nothing otherwise.
std::optional<DataColumns> headerColumns(const HeaderKinds& kinds) {
    // A position is of no use without a potential, so the caller falls back to its starting
    // columns.
    if (kinds.potential.empty()) return std::nullopt;
    DataColumns c;
    c.source = DataColumns::Header;
    c.v = kinds.potential.front();
    // The order is one of preference: a distance along the line, then a pair of coordinates, a
    // single coordinate, a counter. "Station, Easting, Northing, SP" gives x = 2, northing = 3 and
    // v = 4, and the station is passed over; a "Distance" column added to it would win over the
    // pair.
    if (!kinds.distance.empty()) {
        c.x = kinds.distance.front();
    } else if (!kinds.easting.empty() && !kinds.northing.empty()) {
        c.position = DataColumns::Coordinates;
        c.x = kinds.easting.front();
        c.northing = kinds.northing.front();
    } else if (!kinds.easting.empty() || !kinds.northing.empty()) {
        // One coordinate without the other cannot give a place on the map, so it serves as x by
        // itself.
        c.x = kinds.easting.empty() ? kinds.northing.front() : kinds.easting.front();
    } else if (!kinds.counter.empty()) {
        c.position = DataColumns::Counter;
        c.x = kinds.counter.front();
    } else {
        // The header names nothing usable as a position; x stays 0, meaning no column, and
        // Monotonic records that it is still open.
        c.position = DataColumns::Monotonic;
        c.x = 0;
    }
    return c;
}

}  // namespace

std::string ColumnName::describe() const {
    return number > 0 ? std::to_string(number) : "'" + name + "'";
}

std::optional<ColumnRequest> parseColumnRequest(std::string_view text, std::string& error) {
    std::vector<std::optional<ColumnName>> names;
    // Each pass takes the piece up to the next comma. On the last, comma is npos and substr cuts
    // the length to what is left. A trailing comma yields one more, empty piece, so "1,2," has
    // three pieces and is refused below for the empty one.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        names.push_back(parseColumnName(text.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if ((names.size() != 2 && names.size() != 3) ||
        std::any_of(names.begin(), names.end(), [](const auto& n) { return !n; })) {
        error =
            "needs two columns X,V or three E,N,V, each a number from 1 or a header name, "
            "not '" +
            std::string(text) + "'";
        return std::nullopt;
    }
    // Catches the same column written alike, as in "1,1" or "SP,sp".
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            if (sameName(*names[i], *names[j])) {
                error = "names the column " + names[i]->describe() + " twice";
                return std::nullopt;
            }
        }
    }
    if (names.size() == 2) return ColumnRequest{*names[0], *names[1], std::nullopt};
    // The typed order is E,N,V while the request holds x, V and then the northing, hence index 2
    // before 1.
    return ColumnRequest{*names[0], *names[2], *names[1]};
}

std::optional<LineChoice> parseLineChoice(std::string_view text, std::string& error) {
    // Split at the first equals sign, so a value may contain another but a header name may not.
    // "Line=7" gives column "Line" and value "7", "Line" gives no value, and "Line=" is refused.
    const std::size_t equals = text.find('=');
    const std::optional<ColumnName> column = parseColumnName(text.substr(0, equals));
    std::optional<std::string> value;
    if (equals != std::string_view::npos) {
        const std::string_view wanted = trimmed(text.substr(equals + 1));
        if (!wanted.empty()) value = std::string(wanted);
    }
    if (!column || (equals != std::string_view::npos && !value)) {
        error =
            "needs a column NAME (a number from 1 or a header name), or NAME=VALUE for "
            "one line, not '" +
            std::string(text) + "'";
        return std::nullopt;
    }
    return LineChoice{column, value};
}

// True when the name starts with the word and the word ends there: "SP (mV)" is like "sp",
// "Spacing" is not, because a letter follows.
bool nameIsLike(std::string_view name, std::string_view word) {
    while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
    if (name.size() < word.size() || !sameIgnoringCase(name.substr(0, word.size()), word)) {
        return false;
    }
    return name.size() == word.size() || !isLetterOrDigit(name[word.size()]);
}

// The first kind that fits wins, so the order of the tests matters. "x_utm" is also like the
// distance word "x", as the underscore ends it, and becomes an easting only because eastings are
// asked first.
ColumnKind kindOfName(std::string_view name, bool eBesideN) {
    if (likeAny(name, LineWords)) return ColumnKind::Line;
    if (likeAny(name, PotentialWords)) return ColumnKind::Potential;
    if (likeAny(name, EastingWords) || (eBesideN && nameIsLike(name, "e"))) {
        return ColumnKind::Easting;
    }
    if (likeAny(name, NorthingWords) || (eBesideN && nameIsLike(name, "n"))) {
        return ColumnKind::Northing;
    }
    if (likeAny(name, DistanceWords)) return ColumnKind::Distance;
    // A name in metres is a distance unless it is a height or a depth, or a map coordinate
    // (e and n alone are taken as such, beside each other or not).
    if (inMetres(name) && !likeAny(name, HeightWords) && !nameIsLike(name, "e") &&
        !nameIsLike(name, "n")) {
        return ColumnKind::Distance;
    }
    // Asked after the metre test, so "Station (m)" is a distance and plain "Station" a counter.
    if (likeAny(name, CounterWords)) return ColumnKind::Counter;
    return ColumnKind::Other;
}

// On failure it returns with choice.error set and before choice.columns is assigned, so the caller
// gets no half-filled choice.
ColumnChoice chooseColumns(const ColumnLayout& layout, const std::optional<ColumnRequest>& request,
                           const std::optional<ColumnName>& line) {
    ColumnChoice choice;
    DataColumns columns;
    // With two fields or fewer there is nothing to pick from by name, so the kinds stay empty and
    // only a request can change the columns.
    const bool headerRule = layout.headerRule && !layout.header.empty() && layout.fields > 2;
    const HeaderKinds kinds = headerRule ? kindsOf(layout.header) : HeaderKinds{};
    if (request) {
        // Each column is resolved only when those before it were, so a later failure cannot
        // overwrite the first message. Any failure leaves v at 0, which makes the single test of v
        // enough.
        const int x = resolve(request->x, layout, choice.error);
        const int northing =
            x > 0 && request->northing ? resolve(*request->northing, layout, choice.error) : 0;
        const int v = x > 0 && (northing > 0 || !request->northing)
                          ? resolve(request->v, layout, choice.error)
                          : 0;
        if (v == 0) return choice;
        // Finds clashes that parsing could not see: "2" and "SP" are one column when the header's
        // second name is "SP".
        const auto same = [&](int a, const ColumnName& an, int b, const ColumnName& bn) {
            if (a != b) return false;
            choice.error = an.describe() + " and " + bn.describe() + " are the same column (" +
                           std::to_string(a) + ")";
            return true;
        };
        if (same(x, request->x, v, request->v) ||
            (request->northing && (same(x, request->x, northing, *request->northing) ||
                                   same(northing, *request->northing, v, request->v)))) {
            return choice;
        }
        columns.source = DataColumns::Request;
        columns.x = x;
        columns.v = v;
        if (request->northing) {
            columns.position = DataColumns::Coordinates;
            columns.northing = northing;
        }
    } else if (const std::optional<DataColumns> named = headerColumns(kinds)) {
        columns = *named;
    }

    // Looks at columns by reference, so it must be called only after x, v and the northing are
    // set. The northing counts only for coordinates, since otherwise it is not in use.
    const auto taken = [&columns](int column) {
        return column == columns.x || column == columns.v ||
               (columns.position == DataColumns::Coordinates && column == columns.northing);
    };
    // A line column asked for by the user must exist and be free, or the choice fails; one found
    // in the header is merely skipped when taken.
    if (line) {
        columns.line = resolve(*line, layout, choice.error);
        if (columns.line == 0) return choice;
        if (taken(columns.line)) {
            choice.error = "the line column " + line->describe() +
                           (line->number > 0 ? "" : " (" + std::to_string(columns.line) + ")") +
                           " is also a column of x or V";
            return choice;
        }
    } else if (columns.source != DataColumns::FirstTwo) {
        // A request may have used a line-like column as x or V, so the first one still free is
        // taken. Without any, the line stays as it started.
        const auto free = std::find_if(kinds.line.begin(), kinds.line.end(),
                                       [&taken](int column) { return !taken(column); });
        if (free != kinds.line.end()) columns.line = *free;
    }
    // Filled in last, when the numbers are final; a column the file does not name gets an empty
    // string.
    columns.xName = headerName(layout, columns.x);
    columns.northingName = headerName(layout, columns.northing);
    columns.vName = headerName(layout, columns.v);
    columns.lineName = headerName(layout, columns.line);
    choice.columns = columns;
    return choice;
}

}  // namespace korvelan
