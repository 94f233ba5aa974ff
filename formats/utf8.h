#pragma once
// UTF-8 as RFC 3629 defines it: which bytes of a text form well-formed sequences, for the
// texts that reach a JSON report or a figure from outside (file names, titles).

#include <cstddef>
#include <string>
#include <string_view>

namespace korvelan {

// The length (1 to 4) of the well-formed UTF-8 sequence that begins at text[i]; 0 when the
// byte there begins none: a continuation byte, a lead byte without its continuations, an
// overlong form, a surrogate or a code point beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// The code point of the well-formed sequence of `length` bytes at text[i].
char32_t utf8CodePoint(std::string_view text, std::size_t i, std::size_t length);

// Whether every byte of `text` belongs to a well-formed sequence.
bool isWellFormedUtf8(std::string_view text);

// The bytes of `text` as lower-case hexadecimal, two digits each ("c4" for 0xC4).
std::string hexBytes(std::string_view text);

}  // namespace korvelan
