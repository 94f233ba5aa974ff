#include "formats/free_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "formats/real_chars.h"

namespace korvelan {

namespace {

constexpr char EndOfFileMark = '\x1a';

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// The characters that end a number: separators, line ends.
bool endsNumber(char c) {
    return isBlank(c) || isLineEnd(c) || c == ',';
}

// Moves past the line end at `pos` (LF, CR LF or CR), counting the line.
void passLineEnd(std::string_view text, TextPosition& pos) {
    if (text[pos.offset] == '\r' && pos.offset + 1 < text.size() && text[pos.offset + 1] == '\n') {
        ++pos.offset;
    }
    ++pos.offset;
    ++pos.line;
}

void passBlanks(std::string_view text, TextPosition& pos) {
    while (pos.offset < text.size() && isBlank(text[pos.offset])) ++pos.offset;
}

// Moves to the start of the next line, or to the end of the text.
void passRestOfLine(std::string_view text, TextPosition& pos) {
    while (pos.offset < text.size() && !isLineEnd(text[pos.offset])) ++pos.offset;
    if (pos.offset < text.size()) passLineEnd(text, pos);
}

// Whether `token` is a number of the form: an optional sign, then digits with an optional
// decimal point (at least one digit), then for reals an optional exponent.
bool wellFormed(std::string_view token, NumberForm form) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < token.size() && isDigit(token[i])) ++i, ++digits;
    if (form == NumberForm::Integer) return digits > 0 && i == token.size();
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && isDigit(token[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < token.size() && isDigit(token[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == token.size();
}

enum class Conversion { Ok, TooLarge };

// Converts a well-formed number. A magnitude beyond the largest 32-bit real is too large;
// one below the smallest reads as 0.
Conversion convert(std::string_view token, float& value) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    const char* first = token.data();
    const char* last = token.data() + token.size();
    float f = 0.0f;
    if (readReal(first, last, f).ec == std::errc()) {
        value = f;
        return Conversion::Ok;
    }
    // Out of the range of a 32-bit real: either too large or too small. A 64-bit real
    // tells which for every number of ordinary length.
    double d = 0.0;
    if (readReal(first, last, d).ec == std::errc()) {
        if (std::fabs(d) < 1.0) {
            value = 0.0f;
            return Conversion::Ok;
        }
        return Conversion::TooLarge;
    }
    // Beyond even a 64-bit real: the sign of the exponent tells.
    const std::size_t e = token.find_first_of("Ee");
    if (e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-') {
        value = 0.0f;
        return Conversion::Ok;
    }
    return Conversion::TooLarge;
}

// A well-formed number in double precision; beyond a 64-bit real nothing, below it 0.
std::optional<double> convertExact(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double d = 0.0;
    if (readReal(token.data(), token.data() + token.size(), d).ec == std::errc()) return d;
    const std::size_t e = token.find_first_of("Ee");
    if (e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-') return 0.0;
    return std::nullopt;
}

}  // namespace

std::optional<double> parseExactNumber(std::string_view text) {
    if (!wellFormed(text, NumberForm::Real)) return std::nullopt;
    return convertExact(text);
}

std::optional<float> parseNumber(std::string_view text, NumberForm form) {
    float value = 0.0f;
    if (readNumber(text, value, form) != RecordStatus::Complete) return std::nullopt;
    return value;
}

RecordStatus readNumber(std::string_view text, float& value, NumberForm form) {
    if (!wellFormed(text, form)) return RecordStatus::NotNumbers;
    float read = 0.0f;
    if (convert(text, read) != Conversion::Ok) return RecordStatus::OutOfRange;
    value = read;
    return RecordStatus::Complete;
}

bool lineHoldsNumber(std::string_view line, NumberForm form) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && endsNumber(line[i])) ++i;
        std::size_t end = i;
        while (end < line.size() && !endsNumber(line[end])) ++end;
        if (end > i && wellFormed(line.substr(i, end - i), form)) return true;
        i = end;
    }
    return false;
}

RecordResult readFreeFormat(std::string_view text, TextPosition from, std::span<float> values,
                            NumberForm form, std::span<double> exact) {
    // Up to two values per record in our files; a local copy keeps `values` untouched
    // until the record is complete.
    std::array<float, 8> got{};
    std::array<double, 8> gotExact{};
    const std::size_t wanted = values.size() < got.size() ? values.size() : got.size();
    TextPosition pos = from;
    std::size_t count = 0;
    // Whether a comma may come next: only directly after a number on the same line.
    bool afterNumber = false;
    while (count < wanted) {
        passBlanks(text, pos);
        if (pos.offset >= text.size()) return {RecordStatus::EndOfText, pos};
        const char c = text[pos.offset];
        if (isLineEnd(c)) {
            passLineEnd(text, pos);
            afterNumber = false;
            continue;
        }
        if (c == ',') {
            if (!afterNumber) return {RecordStatus::NotNumbers, pos};
            ++pos.offset;
            afterNumber = false;
            continue;
        }
        std::size_t end = pos.offset;
        while (end < text.size() && !endsNumber(text[end])) ++end;
        const std::string_view token = text.substr(pos.offset, end - pos.offset);
        if (!wellFormed(token, form)) return {RecordStatus::NotNumbers, pos};
        if (convert(token, got[count]) != Conversion::Ok) return {RecordStatus::OutOfRange, pos};
        // Within a 32-bit real's range, so within a 64-bit one's.
        if (!exact.empty()) {
            gotExact[count] = convertExact(token).value_or(static_cast<double>(got[count]));
        }
        ++count;
        pos.offset = end;
        afterNumber = true;
    }
    passRestOfLine(text, pos);
    for (std::size_t i = 0; i < wanted; ++i) values[i] = got[i];
    for (std::size_t i = 0; i < wanted && i < exact.size(); ++i) exact[i] = gotExact[i];
    return {RecordStatus::Complete, pos};
}

TextLine lineAt(std::string_view text, TextPosition from) {
    if (from.offset >= text.size()) return {{}, from, true};
    TextPosition pos = from;
    while (pos.offset < text.size() && !isLineEnd(text[pos.offset])) ++pos.offset;
    const std::string_view line = text.substr(from.offset, pos.offset - from.offset);
    if (pos.offset < text.size()) passLineEnd(text, pos);
    return {line, pos, false};
}

std::string_view beforeEndOfFileMark(std::string_view text) {
    const std::size_t mark = text.find(EndOfFileMark);
    return mark == std::string_view::npos ? text : text.substr(0, mark);
}

}  // namespace korvelan
