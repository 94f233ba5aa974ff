#pragma once
// Which columns of a data file hold x and V: the first two numbers of a line, the columns a
// header names like a position and a potential, or the columns the user asks for.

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

struct ColumnRequest {
    ColumnName x;
    ColumnName v;
};

// "X,V" as typed after --columns: two columns separated by one comma, each a whole number
// from 1 or a header name (blanks around either are dropped). Nothing, with `error` saying
// why, when the text is not that or names the same column twice.
std::optional<ColumnRequest> parseColumnRequest(std::string_view text, std::string& error);

// Whether a header name is like `word`: ignoring case and leading blanks, the name is that
// word alone or that word followed by a character that is not a letter or digit
// (`Easting_m` and `x [m]` are like easting and x; `Vx` is not like v).
bool nameIsLike(std::string_view name, std::string_view word);
// Like one of x, distance, position, station, easting, northing, offset, chainage.
bool namesPosition(std::string_view name);
// Like one of v, sp, mv, potential, self-potential, voltage.
bool namesPotential(std::string_view name);

// The columns a data file's points are taken from (1-based).
struct DataColumns {
    enum Source {
        FirstTwo,  // the first two numbers of a line
        Header,    // the header named them
        Request,   // the user asked for them
    };
    Source source = FirstTwo;
    int x = 1;
    int v = 2;
    std::string xName;  // their names in the header; empty without one
    std::string vName;

    bool firstTwo() const { return x == 1 && v == 2; }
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
// of the header's
// (the first that matches); naming one column twice is an error. Without: when the header
// rule holds for the file (a header, more than two fields on the first number line), x from
// the first column named like a position and V from the first named like a potential;
// otherwise, or when the header names no such pair, the first two.
ColumnChoice chooseColumns(const ColumnLayout& layout, const std::optional<ColumnRequest>& request);

}  // namespace korvelan
