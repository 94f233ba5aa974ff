#pragma once
// Which columns of a data file hold x and V: the first two numbers of a line, the columns a
// header names (a distance, a pair of map coordinates, a counter, or the nearest column left
// of the potential that only rises or only falls), or the columns the user asks for; and the
// column, if any, that says which survey line each point belongs to.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvelan {

// A column as the user names it: a 1-based number, or a name of the file's header line.
struct ColumnName {
    int number = 0;    // 1 or more; 0 when the column is named
    std::string name;  // matched against the header's names ignoring case

    // "3", or "'SP (mV)'".
    std::string describe() const;
};

// The columns asked for: x and V, or with three columns the easting (in `x`), the northing
// and V, x then being the distance along the line through the stations.
struct ColumnRequest {
    ColumnName x;
    ColumnName v;
    std::optional<ColumnName> northing;
};

// "X,V" or "E,N,V" as typed after --columns: columns separated by commas, each a whole
// number from 1 or a header name (blanks around each are dropped). Nothing, with `error`
// saying why, when the text is not that or names one column twice.
std::optional<ColumnRequest> parseColumnRequest(std::string_view text, std::string& error);

// Which survey line of a file with several to read: the column that names each point's line
// and the line wanted.
struct LineChoice {
    std::optional<ColumnName> column;  // nothing: the header's column named like a line
    std::optional<std::string> value;  // trimmed; nothing: the first line of the file
};

// "NAME" or "NAME=VALUE" as typed after --line: NAME a column as --columns names one, VALUE
// the line (blanks around both dropped). Nothing, with `error` saying why, for an empty
// NAME or VALUE.
std::optional<LineChoice> parseLineChoice(std::string_view text, std::string& error);

// Whether a header name is like `word`: ignoring case and leading blanks, the name is that
// word alone or that word followed by a character that is not a letter or digit
// (`Easting_m` and `x [m]` are like easting and x; `Vx` is not like v).
bool nameIsLike(std::string_view name, std::string_view word);

// What a header name says its column holds.
enum class ColumnKind {
    Other,
    Line,       // like line, profile, profil, linie or traverse
    Potential,  // like v, sp, mv, potential, self-potential or voltage
    Easting,    // like easting, east, x_utm, utm_e or e_utm; or e beside a column n
    Northing,   // like northing, north, y_utm, utm_n or n_utm; or n beside a column e
    Distance,   // like x, distance, dist, chainage, offset, position, pos, abstand,
                // entfernung or profilmeter, or a name in metres that is no height or depth
    Counter,    // like station, stn, point, punkt, nr, no or id
};

// The kind of `name`; `eBesideN` when the header names both a column like e and one like n.
// The kinds are tried in the order listed, so a name like a line word is never in metres, and
// one like a potential word is never x.
ColumnKind kindOfName(std::string_view name, bool eBesideN = false);

// The columns a data file's points are taken from (1-based).
struct DataColumns {
    enum Source {
        FirstTwo,  // the first two numbers of a line
        Header,    // the header named them
        Request,   // the user asked for them
    };
    // Where x comes from.
    enum Position {
        AsItStands,   // column x
        Coordinates,  // the distance along the line through the stations: column x the
                      // easting, column `northing` the northing
        Counter,      // column x, which the header names as a counter of the points
        Monotonic,    // column x, the nearest left of V that only rises or only falls (chosen
                      // for each profile; 0 until then)
    };
    Source source = FirstTwo;
    Position position = AsItStands;
    int x = 1;
    int northing = 0;
    int v = 2;
    int line = 0;       // the column naming each point's survey line; 0 for none
    std::string xName;  // their names in the header; empty without one
    std::string northingName;
    std::string vName;
    std::string lineName;

    // x and V are the first two numbers, as a file without a header gives them.
    bool firstTwo() const { return position == AsItStands && x == 1 && v == 2; }
};

// What a file's header and first number line tell about its columns, both split the way its
// number lines are.
struct ColumnLayout {
    std::span<const std::string> header;  // the names of the last header line; empty without one
    int fields = 0;                       // the fields of the first number line
    bool headerRule = false;  // fields separated by commas, semicolons or tabs, not blanks
};

struct ColumnChoice {
    std::optional<DataColumns> columns;  // nothing when the request does not fit the file
    std::string error;                   // then why: "the file has no column 5"
};

// With a request: the columns it names, a number up to the file's columns (the header's
// names or the first number line's fields, whichever are more, and at least 2), a name one
// of the header's (the first that matches); naming one column twice is an error. Without:
// when the header rule holds for the file (a header, more than two fields on the first number
// line) and the header names a potential, V from the first column named like one and x from
// the first distance; without one, from an easting and a northing (both; a single one is x
// as it stands); without those, from the first counter; without any, from the nearest column
// left of V that only rises or only falls (found by the reader); otherwise the first two.
// The line column is `line` when given, else, where the header chose the columns or they were
// asked for, the first header column named like a line that is not one of them; it may not be
// x, the northing or V.
ColumnChoice chooseColumns(const ColumnLayout& layout, const std::optional<ColumnRequest>& request,
                           const std::optional<ColumnName>& line = std::nullopt);

}  // namespace korvelan
