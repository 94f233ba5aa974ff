#include "interpretation/run_keys.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "devices/keys.h"
#include "fielddata/plot.h"
#include "fitting/refine.h"
#include "fitting/regional.h"
#include "inference/search.h"
#include "interpretation/fitting_aids.h"
#include "interpretation/parameter_entry.h"
#include "interpretation/run.h"
#include "interpretation/section_view.h"
#include "interpretation/status_progress.h"
#include "interpretation/table_view.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

// How long the A key's search works at most before it takes the best it found.
constexpr std::chrono::seconds SearchTime{5};

// Del and Ins: the kept state put back, the plot redrawn as after a body.
void takeBackOrPutBack(Session& s, bool takeBack, float originX) {
    const bool changed =
        takeBack ? s.history.takeBack(s.table, s.curve) : s.history.putBack(s.table, s.curve);
    if (!changed) return;
    redrawPlotAndCurve(s);
    refreshMisfitPanel(s, originX);
}

// A refinement's or search's result taken, the state before kept for Del, when it changed
// the table; its standard errors kept with the table the run then holds, for D.
void takeIfChanged(Session& s, const RefineResult& r) {
    keepFitErrors(s.lastFitErrors, r, r.changed() ? r.table : s.table, s.profile);
    if (!r.changed()) return;
    s.history.keep(s.table, s.curve);
    s.table = r.table;
    s.curve = *r.curve;
}

// F's and A's notice shown, then the plot redrawn and the panel brought up to date.
void showFitNotice(Session& s, const std::array<std::string, 3>& notice, float originX) {
    showPlotMessage(s, notice[0], notice[1], notice[2]);
    redrawPlotAndCurve(s);
    refreshMisfitPanel(s, originX);
}

// F: every body refined, the status line's bar showing it while it lasts and Esc stopping it
// with the best step so far; the notice says what came of it, then the plot is redrawn.
void refineBodies(Session& s, float originX) {
    StatusProgress bar(s.gfx, "Refining... Esc stops", StatusProgress::Clock::duration::zero());
    RefineOptions options;
    options.loaded = &s.history.bottom();
    options.progress = [&bar](const WorkProgress& p) { return bar.stop(p); };
    const RefineResult r = refineModel(s.profile, s.table, s.curve, options);
    bar.end();
    takeIfChanged(s, r);
    showFitNotice(s, refineNotice(r, s.profile, s.curve), originX);
}

// A: the table's bodies searched for anew (their models kept, the table one of the starts)
// and refined as F refines, taken only when the RMS is lower; at most about 5 s, then the best
// found, or less when Esc stops it, the status line's bar showing it meanwhile. The notice
// says what came of it, then the plot is redrawn.
void searchTableBodies(Session& s, float originX) {
    // A test's stop stands for the clock, so that its runs repeat.
    StatusProgress bar(s.gfx, "Searching... Esc stops",
                       s.searchStop ? StatusProgress::Clock::duration::zero()
                                    : StatusProgress::Clock::duration(SearchTime));
    ModelSearchOptions options;
    options.loaded = &s.history.bottom();
    options.progress = [&bar, &s](const WorkProgress& p) {
        const bool stop = bar.stop(p);
        return stop || (s.searchStop && s.searchStop());
    };
    const ModelSearchResult found = searchModel(s.profile, s.table, {}, options);
    bar.end();
    takeIfChanged(s, found.result);
    const SearchEnd end = bar.stoppedByKey() ? SearchEnd::Key : SearchEnd::Time;
    showFitNotice(s, searchNotice(found, s.profile, s.curve, end), originX);
}

// The first row (1-based) that cannot be computed at the points' own x: no body model, or
// a sheet whose H is not known; 0 when every row can.
int firstRowNotComputed(const ModelTable& table) {
    for (int k = 1; k <= table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const std::optional<BodyModel> model = modelOfRow(table.rows[i]);
        if (!model || (*model == BodyModel::Sheet && !table.lowerDepthKnown[i])) return k;
    }
    return 0;
}

// A change of the table that leaves every row as it is: kept for Del, the curve computed
// afresh, the plot redrawn.
void changeBesideRows(Session& s, const ModelTable& changed, float originX) {
    s.history.keep(s.table, s.curve);
    s.table = changed;
    computedCurve(s.profile, s.table, s.curve);
    redrawPlotAndCurve(s);
    refreshMisfitPanel(s, originX);
}

// B: the regional turned on (the line through the residuals) or off.
void toggleRegional(Session& s, float originX) {
    if (const int row = firstRowNotComputed(s.table); row > 0) {
        const std::string k = std::to_string(row);
        const ModelTable& t = s.table;
        const bool sheet = isSheetRow(t.rows[static_cast<std::size_t>(row - 1)]);
        showPlotNotice(s, "The regional cannot be turned on or off:",
                       sheet ? "the H of sheet row " + k + " is not known;"
                             : "row " + k + " is not a sphere, cylinder or sheet.",
                       sheet ? "F estimates it from the file's curve." : "");
        return;
    }
    ModelTable changed = s.table;
    if (changed.regional.on) {
        changed.regional = RegionalBackground{};
        changeBesideRows(s, changed, originX);
        return;
    }
    if (s.table.bodyCount() == 0) {
        showPlotNotice(
            s, "The regional is fitted under the bodies:", "add a body with P, C or S first.");
        return;
    }
    const std::optional<RegionalStart> start =
        regionalThroughResiduals(s.profile, s.table, s.curve);
    if (!start) {
        showPlotNotice(s, "The regional cannot be fitted: no point", "counts in the misfit.");
        return;
    }
    changed.regional = start->regional;
    changeBesideRows(s, changed, originX);
    if (start->gradientHeld) {
        showPlotNotice(s, "The profile's points lie at one x: the",
                       "regional's gradient is 0 and held.");
    }
}

// O: the points that a robust refinement of the table finds suspect masked, the rows left
// as they are (one change for Del); a notice names them, or says there are none or why
// there is no robust fit.
void maskSuspectPoints(Session& s, float originX) {
    if (s.table.bodyCount() == 0) {
        showPlotNotice(s, "No suspect points without a model:", "add a body with P, C or S first.");
        return;
    }
    if (const int row = firstRowNotComputed(s.table); row > 0) {
        const std::string k = std::to_string(row);
        const bool sheet = isSheetRow(s.table.rows[static_cast<std::size_t>(row - 1)]);
        showPlotNotice(s, "The suspect points cannot be found:",
                       sheet ? "the H of sheet row " + k + " is not known;"
                             : "row " + k + " is not a sphere, cylinder or sheet.",
                       sheet ? "F estimates it from the file's curve." : "");
        return;
    }
    StatusProgress bar(s.gfx, "Refining... Esc stops", StatusProgress::Clock::duration::zero());
    RefineOptions options;
    options.loaded = &s.history.bottom();
    options.robust = true;
    options.progress = [&bar](const WorkProgress& p) { return bar.stop(p); };
    const RefineResult r = refineModel(s.profile, s.table, s.curve, options);
    bar.end();
    if (!r.changed() && r.outcome != RefineOutcome::NotLower) {
        const std::array<std::string, 3> notice = refineNotice(r, s.profile, s.curve);
        showPlotNotice(s, notice[0], notice[1], notice[2]);
        return;
    }
    const std::array<std::string, 3> notice = suspectNotice(r.suspect);
    if (!r.suspect.empty()) {
        ModelTable changed = s.table;
        for (const int point : r.suspect)
            changed.masked[static_cast<std::size_t>(point - 1)] = true;
        // The model stays as it was: only which points count changes.
        s.history.keep(s.table, s.curve);
        s.table = changed;
        redrawPlotAndCurve(s);
        refreshMisfitPanel(s, originX);
    }
    showPlotNotice(s, notice[0], notice[1], notice[2]);
}

// E: the profile point nearest the arrow's x masked, or unmasked.
void toggleMask(Session& s, float originX) {
    const auto points = static_cast<std::size_t>(std::clamp(s.profile.pointCount, 0, MaxPoints));
    if (points == 0) {
        showPlotNotice(s, "No point to mask: the profile holds none.");
        return;
    }
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < points; ++i) {
        const double origin = static_cast<double>(originX);
        if (std::fabs(static_cast<double>(s.profile.x[i]) - origin) <
            std::fabs(static_cast<double>(s.profile.x[nearest]) - origin)) {
            nearest = i;
        }
    }
    ModelTable changed = s.table;
    changed.masked[nearest] = !changed.masked[nearest];
    // The model stays as it was: only which points count changes.
    s.history.keep(s.table, s.curve);
    s.table = changed;
    redrawPlotAndCurve(s);
    refreshMisfitPanel(s, originX);
}

// G: an x typed in the parameter area moves the arrow there; Esc leaves it where it was.
// True when the arrow moved (and is erased, to be drawn again at its new place).
bool goToX(Session& s, ArrowTravel& travel) {
    Graphics& g = s.gfx;
    clearParameterArea(g);
    drawGlyphText(g, 14, 196, "x (m):");
    float x = travel.originX;
    const bool typed = editNumberField(g, 62, 196, x, 12, true) == FieldAccepted;
    clearParameterArea(g);
    if (!typed) {
        refreshMisfitPanel(s, travel.originX);
        return false;
    }
    putArrow(g, s.arrow);  // erase at the present place before moving
    placeArrowAt(s.arrow, travel, x);
    return true;
}

// M: the misfit panel shown, or the parameter area grey again.
void toggleMisfitPanel(Session& s, float originX) {
    s.misfitPanelOn = !s.misfitPanelOn;
    if (s.misfitPanelOn) {
        drawMisfitPanel(s, originX);
    } else {
        clearParameterArea(s.gfx);
    }
}

// R: the residual curve shown or hidden, the plot drawn anew.
void toggleResidualCurve(Session& s) {
    s.residualCurveOn = !s.residualCurveOn;
    redrawPlotAndCurve(s);
}

// Left and Right: the arrow erased at its place and moved a step.
AfterKey moveArrow(Session& s, ArrowTravel& travel, int key) {
    putArrow(s.gfx, s.arrow);  // erase at the present place before moving
    if (key == key::Right) {
        stepArrowRight(s.arrow, travel);
    } else {
        stepArrowLeft(s.arrow, travel);
    }
    return AfterKey::DrawArrow;
}

// 0 to 9: the arrow's speed.
AfterKey setSpeed(Session&, ArrowTravel& travel, int key) {
    setArrowSpeed(travel, key);
    return AfterKey::Wait;
}

AfterKey endRun(Session&, ArrowTravel&, int) {
    return AfterKey::EndRun;
}

// G: the arrow drawn again where it moved.
AfterKey goToXKey(Session& s, ArrowTravel& travel, int) {
    return goToX(s, travel) ? AfterKey::DrawArrow : AfterKey::Wait;
}

void takeBack(Session& s, float originX) {
    takeBackOrPutBack(s, true, originX);
}
void putBack(Session& s, float originX) {
    takeBackOrPutBack(s, false, originX);
}

// A key that acts at the arrow's origin x, then waits for the next key.
template <void (*Act)(Session&, float)>
AfterKey atArrow(Session& s, ArrowTravel& travel, int) {
    Act(s, travel.originX);
    return AfterKey::Wait;
}

// A key that acts on the session alone, then waits for the next key.
template <void (*Act)(Session&)>
AfterKey onSession(Session& s, ArrowTravel&, int) {
    Act(s);
    return AfterKey::Wait;
}

// The keys' texts are one line each of --help's Keys section: the names, then what the key
// does, as a clause of the sentence that the row of its group makes.
// A key a line or two, as a table reads.
// clang-format off
constexpr RunKey Keys[] = {
    {{key::Left, key::Right}, "Left and Right", KeyGroup::Run, moveArrow,
     "move the arrow along the zero line"},
    {{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}, "1 to 9", KeyGroup::Run, setSpeed,
     "set the arrow's speed in pixels, 0 sets 10"},
    {{'p', 'P'}, "P", KeyGroup::Run, atArrow<addSphere>, "adds a sphere at the arrow"},
    {{'c', 'C'}, "C", KeyGroup::Run, atArrow<addCylinder>,
     "adds a horizontal cylinder at the arrow"},
    {{'s', 'S'}, "S", KeyGroup::Run, atArrow<addSheet>, "adds an inclined sheet at the arrow"},
    {{key::Esc}, "Esc", KeyGroup::Run, endRun, "ends the run (File > Interpretation reopens it)"},
    {{key::Del, key::Backspace}, "Del or Backspace", KeyGroup::FittingAid, atArrow<takeBack>,
     "takes the last change of the model back (up to 64)"},
    {{key::Ins}, "Ins", KeyGroup::FittingAid, atArrow<putBack>,
     "puts back what Del took, in turn"},
    {{'f', 'F'}, "F", KeyGroup::FittingAid, atArrow<refineBodies>,
     "refines every body by least squares (Esc stops a long refinement)"},
    {{'a', 'A'}, "A", KeyGroup::FittingAid, atArrow<searchTableBodies>,
     "searches for the bodies anew, the table one of its starts, for at most about 5 s (Esc "
     "stops it sooner), then refines them as F does"},
    {{'m', 'M'}, "M", KeyGroup::FittingAid, atArrow<toggleMisfitPanel>,
     "shows or hides the misfit panel (RMS, NRMS, max |r|, N)"},
    {{'r', 'R'}, "R", KeyGroup::FittingAid, onSession<toggleResidualCurve>,
     "shows or hides the residual curve"},
    {{'g', 'G'}, "G", KeyGroup::FittingAid, goToXKey, "asks for an x and puts the arrow there"},
    {{'b', 'B'}, "B", KeyGroup::FittingAid, atArrow<toggleRegional>,
     "turns the regional background (a level and a gradient, refined by F) on or off"},
    {{'e', 'E'}, "E", KeyGroup::FittingAid, atArrow<toggleMask>,
     "masks or unmasks the point nearest the arrow (left out of the misfit, crossed on the "
     "plot)"},
    {{'o', 'O'}, "O", KeyGroup::FittingAid, atArrow<maskSuspectPoints>,
     "masks the points a robust refinement of the table finds suspect (residual beyond 4 "
     "scales), the rows left as they are"},
    {{'t', 'T'}, "T", KeyGroup::FittingAid, onSession<showBodyTable>,
     "shows the table of bodies with every value the model file keeps, PgDn and PgUp turning "
     "its pages, any other key ending it"},
    {{'d', 'D'}, "D", KeyGroup::FittingAid, onSession<showSection>,
     "shows the section of the bodies under the profile, with the last F's or A's standard "
     "errors while the table is as it left it, until any key"},
};
// clang-format on

}  // namespace

std::span<const RunKey> runKeys() {
    return Keys;
}

const RunKey* findRunKey(int code) {
    for (const RunKey& k : Keys) {
        if (k.codes.has(code)) return &k;
    }
    return nullptr;
}

}  // namespace korvelan
