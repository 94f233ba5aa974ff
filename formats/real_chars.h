#pragma once
// Reals read and written exactly as std::from_chars and std::to_chars read and write them:
// the C++ library's own functions where it has their floating-point forms, otherwise the C
// library's correctly rounded strtof, strtod and snprintf held to the same syntax and the
// same results. The browser build's library (emscripten's libc++) has only the integer
// forms of <charconv>.

#include <charconv>
#include <version>

namespace korvelan {

// As std::from_chars(first, last, value) in its general format for the decimal forms:
// an optional minus, digits with an optional point (a digit before or after it), an
// optional exponent. Out of the real's range (beyond its largest, or a nonzero number that
// rounds to 0) gives result_out_of_range and leaves `value` unchanged. The words inf and
// nan, which from_chars also takes, are not read (nothing of the program gives them).
std::from_chars_result readReal(const char* first, const char* last, float& value);
std::from_chars_result readReal(const char* first, const char* last, double& value);

// As std::to_chars(first, last, value, std::chars_format::scientific, precision): d.ddde±xx.
std::to_chars_result writeScientific(char* first, char* last, double value, int precision);
// As std::to_chars(first, last, value, format, precision) for the fixed, scientific and
// general formats.
std::to_chars_result writeReal(char* first, char* last, double value, std::chars_format format,
                               int precision);
// As std::to_chars(first, last, value): the shortest text that reads back as exactly this
// real, fixed or scientific, whichever is shorter (fixed when they are as long).
std::to_chars_result writeShortest(char* first, char* last, float value);
std::to_chars_result writeShortest(char* first, char* last, double value);

// The forms over the C library, used where <charconv> has no floating point; built always,
// so that the tests compare them with the library's own.
namespace portable {
std::from_chars_result readReal(const char* first, const char* last, float& value);
std::from_chars_result readReal(const char* first, const char* last, double& value);
std::to_chars_result writeScientific(char* first, char* last, double value, int precision);
std::to_chars_result writeReal(char* first, char* last, double value, std::chars_format format,
                               int precision);
std::to_chars_result writeShortest(char* first, char* last, float value);
std::to_chars_result writeShortest(char* first, char* last, double value);
}  // namespace portable

}  // namespace korvelan
