/*
 * Decides which two columns of a data file are read as x and V. parseColumnRequest checks the
 * user's text on its own, before any file is known; chooseColumns then fits that request to a
 * file's layout, or without one looks for telling header names and falls back to columns 1 and 2.
 * Column numbers are 1-based throughout, and resolve uses 0 as its failure value. Only a request
 * can fail: the choice then has no columns, just the error text.
 */
#include "formats/data_columns.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace korvelan {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Folds only A to Z, whatever the locale; other bytes, such as those of accented letters, must
// match exactly.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLetterOrDigit(char c) {
    const char l = lower(c);
    return (l >= 'a' && l <= 'z') || (c >= '0' && c <= '9');
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char p, char q) { return lower(p) == lower(q); });
}

constexpr std::array<std::string_view, 8> PositionWords{
    "x", "distance", "position", "station", "easting", "northing", "offset", "chainage"};
constexpr std::array<std::string_view, 6> PotentialWords{
    "v", "sp", "mv", "potential", "self-potential", "voltage"};

template <std::size_t N>
bool likeAny(std::string_view name, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [name](std::string_view w) { return nameIsLike(name, w); });
}

// A requested column as its 1-based number in the file, or 0 with `error` set.
int resolve(const ColumnName& c, const ColumnLayout& layout, std::string& error) {
    // A number wins over a name; parseColumnName sets just one of the two.
    if (c.number > 0) {
        // The first two are always there: a point's two numbers may stand on two lines.
        const int columns = std::max({2, layout.fields, static_cast<int>(layout.header.size())});
        if (c.number <= columns) return c.number;
        error = "the file has no column " + std::to_string(c.number) + " (it has " +
                std::to_string(columns) + ")";
        return 0;
    }
    for (std::size_t i = 0; i < layout.header.size(); ++i) {
        // Blanks are dropped on both sides, but otherwise the whole name must match, unlike the
        // looser nameIsLike.
        if (sameIgnoringCase(trimmed(layout.header[i]), trimmed(c.name))) {
            return static_cast<int>(i) + 1;
        }
    }
    error = layout.header.empty() ? "the file has no header line naming its columns"
                                  : "the file's header names no column " + c.describe();
    return 0;
}

// The header may have fewer names than the lines have fields, so a column past its end gets an
// empty name. The column must be at least 1.
std::string headerName(const ColumnLayout& layout, int column) {
    const auto i = static_cast<std::size_t>(column - 1);
    return i < layout.header.size() ? std::string(trimmed(layout.header[i])) : std::string();
}

std::optional<ColumnName> parseColumnName(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    ColumnName c;
    // Text made only of digits is always a number, so a header called "2020" can't be asked for by
    // that name. "-1" or "1.5" counts as a name.
    if (std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), c.number);
        // Catches "0" and numbers too large for an int.
        if (ec != std::errc{} || c.number < 1) return std::nullopt;
        return c;
    }
    c.name = std::string(text);
    return c;
}

}  // namespace

std::string ColumnName::describe() const {
    return number > 0 ? std::to_string(number) : "'" + name + "'";
}

std::optional<ColumnRequest> parseColumnRequest(std::string_view text, std::string& error) {
    const std::size_t comma = text.find(',');
    const auto x =
        comma == std::string_view::npos ? std::nullopt : parseColumnName(text.substr(0, comma));
    const auto v =
        comma == std::string_view::npos ? std::nullopt : parseColumnName(text.substr(comma + 1));
    // A second comma is refused, so "1,2,3" fails and a header name containing a comma can be
    // reached only by its number.
    if (!x || !v || text.find(',', comma + 1) != std::string_view::npos) {
        error = "needs two columns X,V, each a number from 1 or a header name, not '" +
                std::string(text) + "'";
        return std::nullopt;
    }
    // Equal numbers may both be 0, meaning two names, and then the names decide. A number and a
    // name for the same column, as in "1,Distance", pass here and are caught in chooseColumns once
    // the header is known.
    if (x->number == v->number && (x->number > 0 || sameIgnoringCase(x->name, v->name))) {
        error = "names the column " + x->describe() + " twice";
        return std::nullopt;
    }
    return ColumnRequest{*x, *v};
}

bool nameIsLike(std::string_view name, std::string_view word) {
    while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
    if (name.size() < word.size() || !sameIgnoringCase(name.substr(0, word.size()), word)) {
        return false;
    }
    // The size test comes first, so the index is never past the end. "SP (mV)" is like sp because
    // name[2] is a blank; "Spacing" is not, since name[2] is a letter.
    return name.size() == word.size() || !isLetterOrDigit(name[word.size()]);
}

bool namesPosition(std::string_view name) {
    return likeAny(name, PositionWords);
}

bool namesPotential(std::string_view name) {
    return likeAny(name, PotentialWords);
}

ColumnChoice chooseColumns(const ColumnLayout& layout,
                           const std::optional<ColumnRequest>& request) {
    ColumnChoice choice;
    DataColumns columns;
    if (request) {
        const int x = resolve(request->x, layout, choice.error);
        // V is looked up only after x succeeds, so the error kept is that of the first column that
        // failed.
        const int v = x > 0 ? resolve(request->v, layout, choice.error) : 0;
        if (x == 0 || v == 0) return choice;
        if (x == v) {
            choice.error = request->x.describe() + " and " + request->v.describe() +
                           " are the same column (" + std::to_string(x) + ")";
            return choice;
        }
        columns.source = DataColumns::Request;
        columns.x = x;
        columns.v = v;
    } else if (layout.headerRule && !layout.header.empty() && layout.fields > 2) {
        const auto& names = layout.header;
        // The search runs in file order, not in the order of the word list: a header
        // "Station,Easting,SP" gives x = 1 and V = 3.
        const auto x = std::find_if(names.begin(), names.end(),
                                    [](const std::string& n) { return namesPosition(n); });
        const auto v = std::find_if(names.begin(), names.end(),
                                    [](const std::string& n) { return namesPotential(n); });
        // Both must be found; a header naming only one of them leaves the first two columns in
        // place rather than mixing a named column with a default.
        if (x != names.end() && v != names.end()) {
            columns.source = DataColumns::Header;
            columns.x = static_cast<int>(x - names.begin()) + 1;
            columns.v = static_cast<int>(v - names.begin()) + 1;
        }
    }
    // Names are filled in for the default columns too, when the header has them.
    columns.xName = headerName(layout, columns.x);
    columns.vName = headerName(layout, columns.v);
    choice.columns = columns;
    return choice;
}

}  // namespace korvelan
