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

}  // namespace korvelan
