#pragma once
// Everything one run of the program works on: the records of the interpretation with the
// screen services and the resources, owned here for the whole run and handed to every
// handler by reference.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "records/fit_errors.h"
#include "records/history.h"
#include "records/workspace.h"
#include "resources/resources.h"
#include "screen/graphics.h"

namespace korvelan {

// How a data file is to be read, in the words of the command line: the text of --columns and
// the text of --line, each empty when not given.
struct DataReading {
    std::string columns;
    std::string line;
};

// What the misfit panel showed below the arrow's x when it was last drawn, and the records it
// was measured from (the table as it was, the profile's points and the curve by a checksum),
// so that the panel, drawn again at every move of the arrow, measures the misfit of a long
// profile only when the model has changed.
struct MisfitPanelMemo {
    bool valid = false;
    ModelTable table;
    std::uint64_t profileSum = 0;
    std::uint64_t curveSum = 0;
    std::vector<std::string> lines;
};

struct Session : Workspace {
    Session(Graphics& graphics, const ResourcePack& pack) : gfx(graphics), resources(pack) {
        gfx.setGlyphFont(resources.glyphFont);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Graphics& gfx;
    const ResourcePack resources;

    // The changes of the model that Del and Ins take back and put back; a loaded profile or
    // model starts them afresh.
    ModelHistory history;
    // The bodies' standard errors from the last F or A, with the table and profile they
    // belong to, for the crosses of the section (D).
    FitStandardErrors lastFitErrors;
    // Whether the interpretation run shows the misfit panel (M) and the residual curve (R):
    // both off at start, each kept for the rest of the program's run.
    bool misfitPanelOn = false;
    bool residualCurveOn = false;
    // The readings chosen on the web page for data files of the working directory, by file
    // name: File input, and the file named on the command line when no option says how to
    // read it, read such a file so. Empty in a desktop run, where nothing fills it.
    std::map<std::string, DataReading, std::less<>> dataReadings;

    MisfitPanelMemo misfitPanelMemo;

    // Called each time the menu loop is about to wait for a key (tests check the state the
    // program is in between actions); empty in a normal run.
    std::function<void(const Session&)> menuWaitProbe;
    // Asked while the A key searches: true ends the search with the best found so far. Empty
    // in a normal run, where the search stops after about 5 s; tests that press A thousands of
    // times stop it sooner, and by a count rather than the clock so that a run repeats.
    std::function<bool()> searchStop;
};

}  // namespace korvelan
