/*
 * Decodes and checks UTF-8 one sequence at a time. utf8SequenceLength does all the validation, and
 * its result is both the step isWellFormedUtf8 advances by and the length utf8CodePoint relies on
 * without checking again.
 */
#include "formats/utf8.h"

namespace korvelan {

// `i` must be below text.size(), since the lead byte is read unchecked and the remaining size is
// found by subtraction.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    // The length of the sequence and the smallest code point it may carry (a smaller one is
    // an overlong form).
    std::size_t length = 0;
    char32_t cp = 0, least = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, cp = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (length > text.size() - i) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the least value 0x80 for two bytes, so they are refused
    // as overlong.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

char32_t utf8CodePoint(std::string_view text, std::size_t i, std::size_t length) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // Indexed by sequence length, so `length` must be 1 to 4. For C3 A9 the lead gives 3, and (3
    // << 6) | 0x29 is 0xE9.
    static constexpr unsigned char LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = byte(i) & LeadBits[length];
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    return cp;
}

bool isWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string hexBytes(std::string_view text) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC4 is negative and would shift to a negative
        // index without this cast.
        const auto byte = static_cast<unsigned char>(c);
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace korvelan
