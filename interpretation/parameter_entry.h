#pragma once
// The parameter dialog of a body in the left panel: one number field per parameter (M, h,
// for the sheet H, and the polarisation angle), then a confirmation box answered with y or n.

#include <array>
#include <string_view>

#include "screen/graphics.h"
#include "screen/text.h"

namespace korvelan {

// The text of a number field as it is typed: digits and at most one decimal point, and in a
// field that takes one, a leading minus sign. No exponent can be typed; in the parameter
// dialog M and the angle take a minus, h and H none, so the depths entered are zero or
// positive.
struct NumberText {
    static constexpr int Capacity = 16;      // the widest field; wider requests are cut to it
    std::array<char, Capacity + 1> chars{};  // one more for the point that Enter appends
    int length = 0;
    bool hasPoint = false;

    std::string_view view() const { return {chars.data(), static_cast<std::size_t>(length)}; }
};

enum class NumberKey {
    Edited,     // a character was appended or removed
    Refused,    // the key was not taken (a second point, a full field, any other key)
    Confirmed,  // Enter: the point was appended when the text had none
    Cancelled,  // Esc
};

// Applies one key to the text of a field `width` characters wide (1..Capacity); with
// `takesMinus` a "-" is taken as the first character.
NumberKey applyNumberKey(NumberText& text, int key, int width, bool takesMinus = false);

// The confirmed text as a decimal number. An empty entry (the text "." alone, or "-.")
// gives 0.
float numberFieldValue(const NumberText& text);

// One number entry at (x, y), at most `width` characters. Enter sets `value` and shows the
// text with its point; Esc greys the whole parameter area and leaves `value` unchanged.
FieldOutcome editNumberField(Graphics& g, int x, int y, float& value, int width,
                             bool takesMinus = false);

// The red box "!Values OK?(Yes-y No-n)" with a one-pixel bevel just outside it; the corners
// are truncated to pixels.
void showConfirmBox(Graphics& g, double x1, double y1, double x2, double y2);

// Asks M, h, (H when isSheet) and the angle, then y or n; M and the angle take one leading
// minus. Each variable is overwritten only by an entry confirmed with Enter; "n" asks
// every value again. Esc in any field cancels.
FieldOutcome enterModelParameters(Graphics& g, float& moment, float& depth, float& polAngle,
                                  float& lowerDepth, bool isSheet);

}  // namespace korvelan
