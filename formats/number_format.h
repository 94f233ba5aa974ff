#pragma once
// Fixed-width number fields as the program shows, prints and saves them.

#include <string>

namespace korvelan {

// `value` rounded to `decimals` places (halves away from zero), right-aligned in `width`
// characters, the decimal point included in the width. With decimals > 0 there is no zero
// before the point (.50, -.25, .00); with decimals = 0 the point ends the number (123.,
// 0.). A value that rounds to zero shows no minus sign. When the number needs more than
// `width` characters, or is not finite, the field is filled with asterisks.
std::string formatFixed(double value, int width, int decimals);

// The same field for a number that should stay readable when it is too wide: it is written
// as formatFixed writes it when that fits; otherwise with fewer decimals, down to none
// (1499.0 and 12346. in 6 characters), then as a whole number without its point (512340);
// only what still does not fit, or is not finite, fills the field with asterisks. The
// screens and printouts use it; the model file keeps formatFixed.
std::string formatReadable(double value, int width, int decimals);

}  // namespace korvelan
