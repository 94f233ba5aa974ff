#pragma once
// The title screen, the exit question and the closing wipe.

#include <string_view>

#include "screen/graphics.h"

namespace korvelan {

inline constexpr std::string_view ExitQuestion = "EXIT FROM KORVELAN?(YES-y NO-n)";
inline constexpr int ExitQuestionX = 280;

// Draws the title on the black screen and waits for a key; true when that key was Esc.
bool showTitleScreen(Graphics& g);

// Asks the exit question in a box over the screen; true for y, false for n. The screen
// under the box is restored either way.
bool confirmExit(Graphics& g, std::string_view prompt, int x);

// Blackens the whole screen with bands closing in from the four edges.
void wipeScreen(Graphics& g);

}  // namespace korvelan
