/*
 * Moves the arrow of the interpretation run in two measures at once, a column on the screen and an
 * origin x in metres. A run starts with prepareArrow, whose ArrowTravel the key steps then change
 * along with the cursor, and ends with parkArrow. The steps limit x at once but leave the column
 * as it falls, so drawArrowStep limits the column before it puts the arrow.
 */
#include "interpretation/arrow.h"

#include <algorithm>
#include <cmath>

#include "bodies/single_precision.h"
#include "fielddata/plot.h"
#include "formats/number_format.h"

namespace korvelan {

ArrowTravel prepareArrow(ArrowCursor& arrow, std::span<const std::uint8_t> picture,
                         const ProfileData& profile) {
    arrow.image.fill(0);
    std::copy_n(picture.begin(), std::min(picture.size(), arrow.image.size()), arrow.image.begin());
    arrow.pixelX = ArrowStartColumn;
    ArrowTravel travel;
    travel.originX = profile.startX;
    travel.lowLimit = profile.startX;
    travel.highLimit = profile.endX;
    // A profile from 0 to 886 m gives 2 m per pixel, so one press at speed 10 moves the origin by
    // 20 m.
    travel.metresPerPixel =
        saturateToSingle((widen(profile.endX) - widen(profile.startX)) / ArrowTravelPixels);
    travel.speed = ArrowStartSpeed;
    return travel;
}

void limitArrowColumn(ArrowCursor& arrow) {
    if (arrow.pixelX < ArrowStartColumn) arrow.pixelX = ArrowStartColumn;
    if (arrow.pixelX > ArrowLastColumn) arrow.pixelX = ArrowLastColumn;
}

void stepArrowRight(ArrowCursor& arrow, ArrowTravel& travel) {
    travel.originX = saturateToSingle(widen(travel.metresPerPixel) * widen(travel.speed) +
                                      widen(travel.originX));
    arrow.pixelX = travel.speed + arrow.pixelX;
    if (travel.originX > travel.highLimit) travel.originX = travel.highLimit;
}

// Once the column has been held at an end, it and x no longer agree exactly. At 2 m per pixel, 44
// presses right from x = 0 at speed 10 give x = 880 and column 640, drawn at 632; one press left
// then gives 860 and column 622, where placeArrowAt would put 630.
void stepArrowLeft(ArrowCursor& arrow, ArrowTravel& travel) {
    travel.originX = saturateToSingle(widen(travel.originX) -
                                      widen(travel.metresPerPixel) * widen(travel.speed));
    arrow.pixelX = arrow.pixelX - travel.speed;
    if (travel.originX < travel.lowLimit) travel.originX = travel.lowLimit;
}

void placeArrowAt(ArrowCursor& arrow, ArrowTravel& travel, float x) {
    travel.originX = x;
    if (travel.originX > travel.highLimit) travel.originX = travel.highLimit;
    // Tested last, so the low limit wins if endX lies below startX.
    if (travel.originX < travel.lowLimit) travel.originX = travel.lowLimit;
    // startX is the low limit the run began with. A column far outside, or not a number at
    // all, is held at the ends before it is rounded.
    const double metresPerPixel = widen(travel.metresPerPixel);
    double column = widen(ArrowStartColumn);
    if (metresPerPixel != 0.0 && std::isfinite(metresPerPixel)) {
        column += (widen(travel.originX) - widen(travel.lowLimit)) / metresPerPixel;
        // std::clamp would let a NaN through, so it is replaced first; an infinite column is left
        // to the clamp.
        if (std::isnan(column)) column = widen(ArrowStartColumn);
    }
    column = std::clamp(column, widen(ArrowStartColumn), widen(ArrowLastColumn));
    // At 2 m per pixel, x = 101 m from startX = 0 gives 250.5, which rounds to column 251.
    arrow.pixelX = static_cast<float>(std::round(column));
}

bool setArrowSpeed(ArrowTravel& travel, int key) {
    if (key == '0') {
        travel.speed = ArrowStartSpeed;
        return true;
    }
    if (key >= '1' && key <= '9') {
        travel.speed = static_cast<float>(key - '0');
        return true;
    }
    return false;
}

void parkArrow(ArrowCursor& arrow) {
    arrow.pixelX = ArrowParkColumn;
    arrow.baseRow = ArrowParkBaseRow;
    arrow.arrowRow = ArrowParkBaseRow;
}

std::string originReadout(float originX) {
    return formatReadable(static_cast<double>(originX), 6, 2) + "  ";
}

void drawArrowStep(Graphics& g, ArrowCursor& arrow, const ArrowTravel& travel) {
    limitArrowColumn(arrow);
    putArrow(g, arrow);
    g.setColour(1);
    // The patch is filled before the text so that the digits of the last readout do not show
    // through.
    g.drawRect(Filled, 110, 145, 161, 160);
    g.setColour(14);
    g.moveTo(116, 150);
    g.drawFontText(originReadout(travel.originX));
}

}  // namespace korvelan
