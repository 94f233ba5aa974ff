/*
 * Turns the text of a plan into command lines in two passes: readCsv splits the text into records
 * without knowing what they mean, then readPlan maps the header onto PlanColumns and builds the
 * arguments of each row. Errors stand at two levels. A quoted field left open, a bad header or a
 * plan without rows is told in Plan::error, while an error in one row stays in that PlanRow and
 * the rows after it are still read. Nothing is opened or run here, and whether an option exists is
 * asked of the caller.
 */
#include "reporting/fit_plan.h"

#include <algorithm>
#include <array>
#include <optional>

namespace korvelan::reporting {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The result is a view into `text` and lives no longer than the characters behind it.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 name pass through as
// they are.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The columns a plan's header may name: `file`, then those of PlanColumns.
std::string columnList() {
    std::string list = "file";
    for (const PlanColumn& c : PlanColumns) list += ", " + std::string(c.column);
    return list;
}

}  // namespace

CsvText readCsv(std::string_view text) {
    CsvText csv;
    // Left in place, the mark would become part of the first column's name, and a header beginning
    // with `file` would not be recognised.
    if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    int line = 1;
    // A record ends at CR LF, LF, a CR alone, or the end of the text.
    const auto atRecordEnd = [&] { return i >= n || text[i] == '\n' || text[i] == '\r'; };
    // At each turn i stands on the first character of a record, so text[i] is in range below. A
    // line end that closes the text starts no further record, while an empty line gives a record
    // of one empty field.
    while (i < n) {
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (text[i] == '"') {
                const int opened = line;
                bool closed = false;
                for (++i; i < n; ++i) {
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    // CR LF counts as one line, at its LF; a CR counts by itself only when no LF
                    // follows it.
                    if (text[i] == '\n' ||
                        (text[i] == '\r' && (i + 1 == n || text[i + 1] != '\n'))) {
                        ++line;
                    }
                    field += text[i];
                }
                if (!closed) {
                    // The records before this one are kept and the broken one is dropped. The line
                    // given is where the quote opened, as the scan has by now run to the end of
                    // the text.
                    csv.error = "a quoted field is not closed";
                    csv.errorLine = opened;
                    return csv;
                }
                // The first error of a record is the one kept, and its reading goes on to the
                // record's end so that the next record starts in the right place.
                if (i < n && text[i] != ',' && !atRecordEnd() && record.error.empty()) {
                    record.error = "a quoted field is followed by more than a comma";
                }
            }
            // An unquoted field, or what follows a quoted one up to the comma.
            while (i < n && text[i] != ',' && !atRecordEnd()) {
                if (text[i] == '"' && record.error.empty()) {
                    record.error = "a field that is not quoted holds a quote";
                }
                field += text[i++];
            }
            record.fields.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                if (i == n) record.fields.emplace_back();  // a comma ending the text
                if (i < n) continue;
            }
            break;
        }
        // CR before LF, in this order, so that CR LF is passed over as one end and not as a
        // record's end and an empty line.
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
        ++line;
        csv.records.push_back(std::move(record));
    }
    return csv;
}

Plan readPlan(std::string_view text, const std::filesystem::path& folder,
              const std::function<bool(std::string_view option)>& available) {
    Plan plan;
    const CsvText csv = readCsv(text);
    if (!csv.error.empty()) {
        plan.error = "line " + std::to_string(csv.errorLine) + ": " + csv.error;
        return plan;
    }
    if (csv.records.empty()) {
        plan.error = "it is empty: its header must name the column file";
        return plan;
    }
    const CsvRecord& header = csv.records.front();
    if (!header.error.empty()) {
        plan.error = "line 1: " + header.error;
        return plan;
    }
    // Where each column of the header stands: `file` first, then PlanColumns' order.
    constexpr std::size_t Columns = std::size(PlanColumns) + 1;
    std::array<std::optional<std::size_t>, Columns> at{};
    for (std::size_t k = 0; k < header.fields.size(); ++k) {
        const std::string name = lowerCase(trimmed(header.fields[k]));
        std::size_t c = 0;
        while (c + 1 < Columns && PlanColumns[c].column != name) ++c;
        // PlanColumns[c] has the slot c + 1: `compare`, at index 1, gets slot 2. A name that is
        // not found leaves c at Columns - 1 and gets Columns, which is no slot.
        const std::size_t slot = name == "file" ? 0 : c + 1 < Columns ? c + 1 : Columns;
        if (slot == Columns) {
            plan.error =
                "the header's column '" + header.fields[k] + "' is none of " + columnList();
            return plan;
        }
        if (at[slot]) {
            plan.error = "the header names the column " + name + " twice";
            return plan;
        }
        at[slot] = k;
    }
    if (!at[0]) {
        plan.error = "the header names no column file";
        return plan;
    }

    int row = 0;
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        const CsvRecord& record = csv.records[r];
        if (std::all_of(record.fields.begin(), record.fields.end(),
                        [](const std::string& f) { return trimmed(f).empty(); })) {
            continue;  // a blank line, or a spreadsheet's empty row
        }
        // The row is entered before it is checked, so that a row in error still has its number
        // and, where it names one, its file.
        PlanRow& p = plan.rows.emplace_back();
        p.row = ++row;
        const std::string heading = "row " + std::to_string(p.row) + ": ";
        // A column the header lacks, or one beyond the end of a short record, reads as empty. The
        // file is looked up before the number of fields is checked, so the bound matters.
        const auto field = [&](std::size_t slot) -> std::string_view {
            return at[slot] && *at[slot] < record.fields.size()
                       ? std::string_view(record.fields[*at[slot]])
                       : std::string_view();
        };
        const std::string_view file = field(0);
        if (!file.empty()) {
            const std::filesystem::path named(file);
            p.file = (named.is_absolute() ? named : folder / named).string();
        }
        if (!record.error.empty()) {
            p.error = heading + record.error;
            continue;
        }
        if (record.fields.size() != header.fields.size()) {
            p.error = heading + "it has " + std::to_string(record.fields.size()) +
                      " fields, the header " + std::to_string(header.fields.size());
            continue;
        }
        if (file.empty()) {
            p.error = heading + "it names no file";
            continue;
        }
        p.arguments.push_back("--data");
        // Set by a value for `bodies` or by `compare` answered yes; a row with neither is refused
        // after the loop.
        bool bodies = false;
        for (std::size_t c = 0; c + 1 < Columns && p.error.empty(); ++c) {
            const PlanColumn& column = PlanColumns[c];
            const std::string_view value = field(c + 1);
            if (trimmed(value).empty()) continue;
            const std::string named = heading + std::string(column.column) + ": ";
            if (!available(column.option)) {
                p.error = named + "the option " + std::string(column.option) + " is not available";
            } else if (!column.flag) {
                // As --opt=VALUE, so that a value beginning with '-' stays a value.
                p.arguments.push_back(std::string(column.option) + "=" + std::string(value));
                bodies = bodies || column.column == "bodies";
            } else if (const std::string answer = lowerCase(trimmed(value)); answer == "yes") {
                p.arguments.emplace_back(column.option);
                bodies = bodies || column.column == "compare";
            } else if (answer != "no") {
                p.error = named + "'" + std::string(value) + "' is neither yes nor no";
            }
        }
        if (p.error.empty() && !bodies) {
            p.error = heading + "it needs bodies, or compare set to yes";
        }
        // The options gathered before the error are dropped, so a row ends with either arguments
        // or an error, not both.
        if (!p.error.empty()) {
            p.arguments.clear();
            continue;
        }
        p.arguments.push_back("--");
        p.arguments.push_back(p.file);
    }
    if (plan.rows.empty()) plan.error = "it has no row after its header";
    return plan;
}

}  // namespace korvelan::reporting
