#pragma once
// Everything one run of the program works on: the screen services and the shared records,
// owned here for the whole run and handed to every handler by reference.

#include <functional>

#include "app/program_state.h"
#include "fielddata/profile.h"
#include "interpretation/records.h"
#include "screen/fixed_text.h"
#include "screen/graphics.h"
#include "screen/resources.h"

namespace korvelan {

struct Session {
    Session(Graphics& graphics, const ResourcePack& pack) : gfx(graphics), resources(pack) {
        gfx.setGlyphFont(resources.glyphFont);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Graphics& gfx;
    const ResourcePack resources;
    ProgramState state;
    ProfileData profile;
    ModelTable table;
    ModelCurve curve;
    ArrowCursor arrow;

    // Values that menu actions keep from one call to the next.
    FixedText<20> modelFileName;  // the last name typed in Model saving
    FixedText<40> graphicTitle;   // the title of the last Graphic output
    FixedText<40> resultTitle;    // the title of the last Result output

    // Called each time the menu loop is about to wait for a key (tests check the state the
    // program is in between actions); empty in a normal run.
    std::function<void(const Session&)> menuWaitProbe;
};

}  // namespace korvelan
