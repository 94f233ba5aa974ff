#include "interpretation/parameter_entry.h"

#include <algorithm>
#include <charconv>

#include "devices/keys.h"
#include "formats/real_chars.h"
#include "raster/pixel.h"
#include "screen/drawing.h"

namespace korvelan {

namespace {

// The dialog's layout in the left panel: labels at x = 14, fields of 8 characters at x = 90.
constexpr int LabelX = 14;
constexpr int FieldX = 90;
constexpr int FieldWidth = 8;

void clearParameterArea(Graphics& g) {
    drawFrameBox(g, 7, 187, 158, 315, 7, 7);
}

// Whether a field takes a leading minus: M and the angle may be negative (a reversed
// polarisation), the depths h and H may not.
enum class Sign { PositiveOnly, MayBeNegative };

// One labelled field; false when the user cancelled with Esc.
bool askValue(Graphics& g, int y, std::string_view label, float& value, Sign sign) {
    drawGlyphText(g, LabelX, y, label);
    return editNumberField(g, FieldX, y, value, FieldWidth, sign == Sign::MayBeNegative) ==
           FieldAccepted;
}

}  // namespace

NumberKey applyNumberKey(NumberText& text, int key, int width, bool takesMinus) {
    width = std::clamp(width, 1, NumberText::Capacity);
    const auto append = [&text](char c) {
        text.chars[static_cast<std::size_t>(text.length++)] = c;
    };
    if (key == key::Esc) return NumberKey::Cancelled;
    if (key == key::Enter) {
        if (!text.hasPoint) {
            append('.');
            text.hasPoint = true;
        }
        return NumberKey::Confirmed;
    }
    if (key == key::Backspace) {
        if (text.length == 0) return NumberKey::Refused;
        if (text.chars[static_cast<std::size_t>(--text.length)] == '.') text.hasPoint = false;
        return NumberKey::Edited;
    }
    const bool digit = key >= '0' && key <= '9';
    const bool point = key == '.' && !text.hasPoint;
    const bool minus = key == '-' && takesMinus && text.length == 0;
    if ((!digit && !point && !minus) || text.length >= width) return NumberKey::Refused;
    append(static_cast<char>(key));
    if (point) text.hasPoint = true;
    return NumberKey::Edited;
}

float numberFieldValue(const NumberText& text) {
    // The text holds digits, at most one point and perhaps a leading minus, at most 17
    // characters, so the number is always finite; a text without a digit (the "." or "-."
    // of an empty entry) gives 0.
    float value = 0.0f;
    const std::string_view digits = text.view();
    const auto [end, error] = readReal(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return 0.0f;
    return value;
}

FieldOutcome editNumberField(Graphics& g, int x, int y, float& value, int width, bool takesMinus) {
    width = std::clamp(width, 1, NumberText::Capacity);
    NumberText text;
    const auto clearField = [&] {
        g.setColour(7);
        g.drawRect(Filled, x, y, x + 8 * width, y + 15);
    };
    for (;;) {
        const NumberKey result = applyNumberKey(text, g.readKey(), width, takesMinus);
        if (result == NumberKey::Cancelled) {
            g.setColour(7);
            g.drawRect(Filled, 6, 185, 160, 318);
            return FieldCancelled;
        }
        clearField();
        drawGlyphText(g, x, y, text.view());
        if (result == NumberKey::Confirmed) {
            value = numberFieldValue(text);
            return FieldAccepted;
        }
    }
}

void showConfirmBox(Graphics& g, double x1, double y1, double x2, double y2) {
    const int left = toPixel(x1), top = toPixel(y1), right = toPixel(x2), bottom = toPixel(y2);
    g.loadFontFile("kvtimes.fnt");
    g.selectFont("t'tms rmn'h11w9b");
    g.setColour(4);
    g.drawRect(Filled, left, top, right, bottom);
    g.setColour(14);
    g.moveTo(left + 3, top + 2);
    g.drawFontText("!Values OK?(Yes-y No-n)");
    // Black top and left, white bottom and right, one pixel outside the box.
    g.setColour(0);
    g.moveTo(left - 1, top - 1);
    g.lineTo(right + 1, top - 1);
    g.moveTo(left - 1, top - 1);
    g.lineTo(left - 1, bottom + 1);
    g.setColour(15);
    g.moveTo(left - 1, bottom + 1);
    g.lineTo(right + 1, bottom + 1);
    g.moveTo(right + 1, top - 1);
    g.lineTo(right + 1, bottom + 1);
}

FieldOutcome enterModelParameters(Graphics& g, float& moment, float& depth, float& polAngle,
                                  float& lowerDepth, bool isSheet) {
    for (;;) {
        if (!askValue(g, 196, "M(mV). :  ", moment, Sign::MayBeNegative)) return FieldCancelled;
        if (!askValue(g, 220, "h(m) . :  ", depth, Sign::PositiveOnly)) return FieldCancelled;
        const int angleY = isSheet ? 268 : 244;
        if (isSheet && !askValue(g, 244, "H(m) . :  ", lowerDepth, Sign::PositiveOnly)) {
            return FieldCancelled;
        }
        if (!askValue(g, angleY, "P.angle:  ", polAngle, Sign::MayBeNegative)) {
            return FieldCancelled;
        }
        showConfirmBox(g, 11, 292, 157, 313);
        int key = 0;
        do {
            key = g.readKey();
        } while (key != 'y' && key != 'Y' && key != 'n' && key != 'N');
        clearParameterArea(g);
        if (key == 'y' || key == 'Y') return FieldAccepted;
    }
}

}  // namespace korvelan
