#pragma once
// Program-wide state of the menu and of the interpretation's progress.

#include <array>

#include "raster/fixed_text.h"

namespace korvelan {

using MenuText = FixedText<17>;

struct ProgramState {
    int menu = 1;                           // 1 File, 2 Print, 3 Notes
    int item = 1;                           // 1..itemCount[menu - 1]
    std::array<int, 3> itemCount{4, 3, 4};  // selectable lines of each menu
    // Text k (1..16) at index k - 1: 1..3 the menu titles, 4 blank, 4 * menu + line the
    // pull-down lines.
    std::array<MenuText, 16> menuTexts{
        MenuText("File"),
        MenuText("Print"),
        MenuText("Notes"),
        MenuText(""),
        MenuText(" File input"),
        MenuText(" Interpretation"),
        MenuText(" Model saving"),
        MenuText(" Model input"),
        MenuText(" Graphic output"),
        MenuText(" Result output"),
        MenuText(" Result notes"),
        MenuText("!check printer!"),
        MenuText(" About KORVELAN"),
        MenuText(" Cylinder model"),
        MenuText(" Sheet model"),
        MenuText(" Sphere model"),
    };
    // 1 until the user first leaves an interpretation run, 2 afterwards.
    int interpretationState = 1;
    // The last name typed in File input or Model input.
    FixedText<20> dataFileName;

    const MenuText& menuText(int k) const { return menuTexts[static_cast<std::size_t>(k - 1)]; }
};

}  // namespace korvelan
