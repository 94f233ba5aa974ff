#pragma once
// The records of one interpretation together, without a screen: what the program's run and
// a command-line tool both hold. Each run owns one and hands it on by reference.

#include "raster/fixed_text.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "records/program_state.h"

namespace korvelan {

struct Workspace {
    ProgramState state;
    ProfileData profile;
    ModelTable table;
    ModelCurve curve;
    ArrowCursor arrow;

    // Values that menu actions keep from one call to the next.
    FixedText<20> modelFileName;  // the last name typed in Model saving
    FixedText<40> graphicTitle;   // the title of the last Graphic output
    FixedText<40> resultTitle;    // the title of the last Result output
};

}  // namespace korvelan
