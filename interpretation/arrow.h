#pragma once
// The arrow of the interpretation run: it slides along the zero line of the plot and marks
// the origin of the next body. Its column and the origin x it stands for are moved together
// but limited independently: 443 pixels of travel stand for the profile's length, while the
// column can only travel the 432 pixels from 200 to 632.

#include <cstdint>
#include <span>
#include <string>

#include "records/interpretation.h"
#include "records/profile.h"
#include "screen/graphics.h"

namespace korvelan {

inline constexpr float ArrowStartColumn = 200.0f;
inline constexpr float ArrowLastColumn = 632.0f;
// The pixels of travel that stand for the profile's length from startX to endX.
inline constexpr double ArrowTravelPixels = 443.0;
inline constexpr float ArrowStartSpeed = 10.0f;
// Where a run leaves the arrow: under the black patch that the next plot draws.
inline constexpr float ArrowParkColumn = 610.0f;
inline constexpr std::int32_t ArrowParkBaseRow = 30;

// The arrow variables of one run, set anew at each run start.
struct ArrowTravel {
    float originX = 0.0f;           // metres: shown in the x readout, passed to the model keys
    float lowLimit = 0.0f;          // startX
    float highLimit = 0.0f;         // endX
    float metresPerPixel = 0.0f;    // (endX - startX) / 443
    float speed = ArrowStartSpeed;  // pixels per key press
};

// Run start: copies the arrow picture into `image` (zero bytes after it), puts the column at
// 200 and returns the variables for the profile's span, with the origin at startX.
ArrowTravel prepareArrow(ArrowCursor& arrow, std::span<const std::uint8_t> picture,
                         const ProfileData& profile);

// Keeps the column within 200..632.
void limitArrowColumn(ArrowCursor& arrow);
// One press of Right: origin x and column move by the speed; origin x stops at endX.
void stepArrowRight(ArrowCursor& arrow, ArrowTravel& travel);
// One press of Left: origin x and column move back by the speed; origin x stops at startX.
void stepArrowLeft(ArrowCursor& arrow, ArrowTravel& travel);
// Keys "1".."9" set the speed to 1..9 pixels, "0" to 10. False for any other key.
bool setArrowSpeed(ArrowTravel& travel, int key);
// The G key: the origin x becomes `x` limited as the steps limit it (high limit, then low
// limit), and the column the pixel nearest to 200 + (x - startX) / metres per pixel, limited
// to 200..632 (200 when metres per pixel is 0 or not finite).
void placeArrowAt(ArrowCursor& arrow, ArrowTravel& travel, float x);
// Run end: column 610, base row (and the arrow's row) 30. Nothing is erased.
void parkArrow(ArrowCursor& arrow);

// The x readout's text: origin x with 2 decimals in 6 characters, then 2 blanks; a wider x
// has fewer decimals, then no point (1499.0, 512340), before six asterisks.
std::string originReadout(float originX);

// The draw step of the run: limit the column, put the arrow (putArrow of the plot), redraw the x
// readout in the current font.
void drawArrowStep(Graphics& g, ArrowCursor& arrow, const ArrowTravel& travel);

}  // namespace korvelan
