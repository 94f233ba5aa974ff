#pragma once
// korvelan-fit's plans: a CSV file (RFC 4180) whose header names `file` and any of the
// options of a data file's fit, one job a row. A plan is read into its rows, each as the
// command line of korvelan-fit that it stands for, which the tool reads as it reads its own.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelan::reporting {

// A CSV text as RFC 4180 has it: records of fields separated by commas, each record ended by
// CR LF or LF (the last one may end with the text); a field in double quotes may hold
// commas, line ends and quotes doubled (""). A UTF-8 byte order mark at its start is passed
// over.
struct CsvRecord {
    int line = 0;  // the text's line the record begins on, from 1
    std::vector<std::string> fields;
    // Why the record is not well formed: a quote in a field that is not quoted, or anything
    // but a comma or the record's end after a closing quote. Empty when it is.
    std::string error;
};
struct CsvText {
    std::vector<CsvRecord> records;
    // A quoted field that the text ends in, which leaves no record whole after it.
    std::string error;
    int errorLine = 0;
};
CsvText readCsv(std::string_view text);

// A column that a plan may name beside `file`, and the option of korvelan-fit it stands for:
// a flag (`yes` or `no`, in any case) or an option's value; an empty field gives neither.
struct PlanColumn {
    std::string_view column;
    std::string_view option;
    bool flag = false;
};
inline constexpr PlanColumn PlanColumns[] = {
    {"bodies", "--bodies", false},
    {"compare", "--compare", true},
    {"max_bodies", "--max-bodies", false},
    {"columns", "--columns", false},
    {"line", "--line", false},
    {"regional", "--regional", true},
    {"level", "--level", true},
    {"mask", "--mask", false},
    {"robust", "--robust", true},
};

struct PlanRow {
    int row = 0;  // the first row after the header is 1; blank rows are not counted
    // The data file, relative to the plan's folder as the plan names it, joined to that
    // folder; empty when the row names none.
    std::string file;
    // The row as korvelan-fit's arguments: --data, its options, "--" and the file.
    std::vector<std::string> arguments;
    // Why the row cannot run ("row 3: compare: 'maybe' is neither yes nor no"); empty when it
    // can, as far as the plan tells.
    std::string error;
};

struct Plan {
    std::vector<PlanRow> rows;
    // Why no row of the plan can run (a header without `file`, a column that is no option of
    // a plan or named twice, a quoted field never closed, no row): empty when they can.
    std::string error;
};

// Reads a plan's text. `folder` is the plan's own, which its files are relative to;
// `available` tells whether korvelan-fit has an option (a column whose option it lacks may
// only be empty).
Plan readPlan(std::string_view text, const std::filesystem::path& folder,
              const std::function<bool(std::string_view option)>& available);

}  // namespace korvelan::reporting
