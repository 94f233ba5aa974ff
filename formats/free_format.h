#pragma once
// Free-format numbers as the data file and the model file hold them: numbers separated by
// blanks, tabs, a comma (blanks around it allowed) or line ends, each record starting at
// the beginning of a new line and taking the first numbers found from there.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace korvelan {

// A place in a text: the offset of a character and the 1-based number of its line.
struct TextPosition {
    std::size_t offset = 0;
    int line = 1;
};

enum class NumberForm {
    Real,     // 12, -3.5, .5, 5., 1.2E3, 1e-3
    Integer,  // 12, -3, +7: digits only
};

enum class RecordStatus {
    Complete,    // every number of the record was read
    EndOfText,   // the text ended before the record was complete (or before it began)
    NotNumbers,  // a line holds something that is not a number where one was expected
    OutOfRange,  // a number too large for a 32-bit real
};

struct RecordResult {
    RecordStatus status = RecordStatus::EndOfText;
    // Complete: the start of the line after the record's last line, where the next record
    // begins. Otherwise: the line where reading stopped (for NotNumbers and OutOfRange,
    // the line of the offending text).
    TextPosition next;
};

// Reads one record of values.size() numbers (at most 8) from the text, starting at `from`, which
// must be the start of a line. Empty lines (and lines of blanks) before and inside the record are
// skipped; a line ending early continues the record on the next line; everything on the
// record's last line after its last number is ignored. A comma separates two numbers, so a
// comma before the first number of a line or two commas in a row are not numbers. Values
// are stored only when the record is complete; tiny values that no 32-bit real can hold
// read as 0. Line ends are LF, CR LF or CR alone. A pure function of its arguments.
// With `exact` (as many entries as `values`), each number is also given there as the text
// says it in double precision, for the values a 32-bit real cannot hold exactly (a UTM
// northing to the decimetre).
RecordResult readFreeFormat(std::string_view text, TextPosition from, std::span<float> values,
                            NumberForm form = NumberForm::Real, std::span<double> exact = {});

// One number as a whole text, in the given form; nothing when the text is not exactly such
// a number or the number does not fit a 32-bit real (tiny values read as 0).
std::optional<float> parseNumber(std::string_view text, NumberForm form = NumberForm::Real);

// The same, telling why there is none: Complete with `value` set, NotNumbers when the text
// is not such a number, OutOfRange when it is too large for a 32-bit real.
RecordStatus readNumber(std::string_view text, float& value, NumberForm form = NumberForm::Real);

// A number as a whole text in the form of a real, in double precision; nothing when the text
// is not such a number or it lies beyond a 64-bit real (tiny values read as 0).
std::optional<double> parseExactNumber(std::string_view text);

// Whether the line holds a number: a word between blanks, tabs and commas written as a
// number of the form, whether or not its value fits a 32-bit real.
bool lineHoldsNumber(std::string_view line, NumberForm form = NumberForm::Real);

// The line that starts at `from`, without its line end, and the position of the next line.
// At the end of the text the line is empty and `next` stays at the end.
struct TextLine {
    std::string_view text;
    TextPosition next;
    bool atEnd = false;  // `from` was already at the end of the text: there was no line
};
TextLine lineAt(std::string_view text, TextPosition from);

// The text up to an end-of-file mark (Ctrl-Z, which DOS editors put at the end of a text
// file); the whole text when it has none.
std::string_view beforeEndOfFileMark(std::string_view text);

}  // namespace korvelan
