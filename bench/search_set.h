#pragma once
// The project set: random profiles on which korvelan-fit --data's search is measured against
// its fair peer written with numpy and scipy (bench/peer_search_fair.py).
//
// The set is made afresh at each run from a fixed seed, in classes that name what makes a
// profile hard (overlapping sheets, a same-model pair, a deep sphere, a weak body beside a
// strong one, three bodies ...): one to three bodies of mixed models, 30 to 2000 points,
// half of them on a regional line, with Gaussian noise. Each profile's true model is known,
// so its RMS at the points is known too, computed with the program's formulas.
//
// Each profile the program reads whole (at most MaxPoints points; the others are counted and
// left out) goes through `korvelan-fit --data --bodies LIST [--regional] --json` with the
// true model's models in table order, and through the peer with the same, each timed as a
// whole process, in turn (A B A B ...). A solver succeeds on a profile when the RMS of the
// model it reports, measured by the same function at the same points, is at most 1.02 times
// the lower of the true model's RMS and the best RMS any solver found.

#include <string>

namespace korvelan::bench {

struct SearchSetFigures {
    int profiles = 0;               // in the set
    int scored = 0;                 // within what a data file holds
    double successPercent = 0;      // korvelan-fit's
    double peerSuccessPercent = 0;  // the peer's
    double medianTimeRatio = 0;     // the peer's time over korvelan-fit's, per profile, median
    std::string error;              // why the figures could not be measured; empty when they were
};

// Makes the set in the current directory, runs both solvers on it (the peer with `python`),
// prints a line per profile, then each solver's success, median RMS ratio and median time
// and the successes per class, and gives the figures. With `keepIn` a directory, every
// profile's data file (SET01.DAT ...) is kept there too, beside its class and true model
// with its RMS as one line of JSON in korvelan-fit --json's words (SET01.json ...).
SearchSetFigures runSearchSet(const std::string& python, const std::string& keepIn = {});

}  // namespace korvelan::bench
