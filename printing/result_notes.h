#pragma once
// The cells of the on-screen result table.

#include <array>
#include <string>

#include "records/interpretation.h"

namespace korvelan {

// The five 8-character cells of a body's row: originX, bodyName, moment, depth and
// polAngle. A number is rounded to a whole number, right-aligned in 6 characters with the
// point the sixth, then 2 blanks; a number too wide for that goes without its point, and
// six asterisks show only what is wider still.
std::array<std::string, 5> resultNotesCells(const BodyRow& row);

// Where the cells of body i (1-based) are drawn.
inline constexpr std::array<int, 5> ResultNotesCellX{235, 301, 392, 466, 541};
inline constexpr int resultNotesRowY(int body) {
    return 100 + 15 * (body - 1);
}

}  // namespace korvelan
