#include "interpretation/run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "devices/keys.h"
#include "fielddata/plot.h"
#include "fitting/refine.h"
#include "fitting/regional.h"
#include "formats/number_format.h"
#include "inference/search.h"
#include "interpretation/arrow.h"
#include "interpretation/fitting_aids.h"
#include "interpretation/parameter_entry.h"
#include "interpretation/table_view.h"
#include "screen/drawing.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

// How long the A key's search works at most before it takes the best it found.
constexpr std::chrono::seconds SearchTime{5};

constexpr std::string_view RunTitle = "INTERPRETATION";

// What distinguishes the three model keys.
struct ModelKey {
    BodyModel model;
    std::string_view enteringTitle;
    int markerX, markerY;  // 8 rows above the model's line in the left panel, at its end
    std::string_view titleAfterEsc;
};

constexpr ModelKey SphereKey{BodyModel::Sphere, " Sphere model", 131, 368, "INTERPRETATION"};
constexpr ModelKey CylinderKey{BodyModel::Cylinder, "Cylinder model", 131, 400, "INTERPRETATION"};
// The sheet's title after Esc keeps its leading blank, as the program has always shown it.
constexpr ModelKey SheetKey{BodyModel::Sheet, "Sheet model", 131, 336, " INTERPRETATION"};

void eraseModelMarker(Graphics& g) {
    drawFrameBox(g, 131, 335, 161, 447, 7, 7);
}

// The plot drawn anew with the total curve over it (and the residual curve when it is on),
// and the arrow at its place on top. The plot itself would put the arrow right after
// clearing its area, under the frame and the curve that it draws next; erasing the arrow
// later (Xor) would then leave the arrow's colours in the frame and the curve wherever they
// crossed it. So the arrow is kept out of the plot's drawing and put last, where its next
// Xor removes exactly what it added. It is erased first: the plot clears only its own area
// (to row 434, column 635), and any part of the arrow beyond that (a zero line below vMin,
// above vMax, the end of the travel) would otherwise be put a second time, that is erased,
// and come back at the arrow's next move.
void redrawPlotAndCurve(Session& s) {
    putArrow(s.gfx, s.arrow);
    const auto image = s.arrow.image;
    s.arrow.image.fill(0);  // an all-zero picture draws nothing
    plotProfile(s);
    drawModelCurve(s);
    if (s.residualCurveOn) drawResidualCurve(s);
    s.arrow.image = image;
    putArrow(s.gfx, s.arrow);
}

void refreshMisfitPanel(Session& s, float originX) {
    if (s.misfitPanelOn) drawMisfitPanel(s, originX);
}

BodyFormula formulaFor(BodyModel model, float moment, float depth, float lowerDepth,
                       float polAngle) {
    switch (model) {
        case BodyModel::Sphere:
            return sphereFormula(moment, depth, polAngle);
        case BodyModel::Cylinder:
            return cylinderFormula(moment, depth, polAngle);
        case BodyModel::Sheet:
            break;
    }
    return sheetFormula(moment, depth, lowerDepth, polAngle);
}

void addBody(Session& s, const ModelKey& m, float x) {
    Graphics& g = s.gfx;
    // A full table refuses the body before its dialog opens; the message box covers part
    // of the plot, which is then drawn again as it was, so that the run can go on.
    if (freeRow(s.table) == 0) {
        showPlotMessage(s, "The table holds at most 35 bodies:", "no further body can be added.");
        redrawPlotAndCurve(s);
        return;
    }

    showModeTitle(g, m.enteringTitle);
    g.putImage(m.markerX, m.markerY, s.resources.modelMarker, Replace);
    // The dialog shares its area with the misfit panel, which gives way to it.
    if (s.misfitPanelOn) clearParameterArea(g);
    float moment = 0.0f, depth = 0.0f, polAngle = 0.0f, lowerDepth = 0.0f;
    const bool isSheet = m.model == BodyModel::Sheet;
    if (enterModelParameters(g, moment, depth, polAngle, lowerDepth, isSheet) == FieldCancelled) {
        eraseModelMarker(g);
        showModeTitle(g, m.titleAfterEsc);
        refreshMisfitPanel(s, x);
        return;
    }

    s.history.keep(s.table, s.curve);
    recordBody(s.table, x, bodyName(m.model), moment, depth, polAngle,
               isSheet ? std::optional<float>(lowerDepth) : std::nullopt);
    const BodyFormula formula = formulaFor(m.model, moment, depth, lowerDepth, polAngle);
    const SamplingOutcome outcome = accumulateBody(s.curve, s.profile, formula, x);
    // With the regional on, the curve is computed afresh: the rows, then the regional. (A
    // row that cannot be computed leaves the body added to the curve, which holds the
    // regional already.)
    if (s.table.regional.on) {
        if (const std::optional<ModelCurve> fresh = computedCurve(s.profile, s.table)) {
            s.curve = *fresh;
        }
    }
    redrawPlotAndCurve(s);
    if (outcome == SamplingOutcome::CutAtCapacity) {
        // The message stands over the new curve, so that the user sees where it ends: at
        // the last sample's x, which the sampling has just written (a whole number within
        // 32 bits and 1499 more, so it converts exactly).
        const auto lastX = static_cast<std::int64_t>(s.curve.sampleX[MaxSamples - 1]);
        const std::string where = "so the computed curve stops at x = " + std::to_string(lastX);
        showPlotMessage(s, "The curve holds at most 1500 samples,", where);
        redrawPlotAndCurve(s);
    }
    // A profile whose x decreases gives a body no sample at all: the user hears why.
    if (samplesNeeded(s.profile, x) == 0) {
        const std::array<std::string, 3> notice = noCurveNotice();
        showPlotNotice(s, notice[0], notice[1], notice[2]);
    }
    eraseModelMarker(g);
    showModeTitle(g, RunTitle);
    refreshMisfitPanel(s, x);
}

// Del and Ins: the kept state put back, the plot redrawn as after a body.
void takeBackOrPutBack(Session& s, bool takeBack, float originX) {
    const bool changed =
        takeBack ? s.history.takeBack(s.table, s.curve) : s.history.putBack(s.table, s.curve);
    if (!changed) return;
    redrawPlotAndCurve(s);
    refreshMisfitPanel(s, originX);
}

// A refinement's or search's result taken, the state before kept for Del, when it changed
// the table.
void takeIfChanged(Session& s, const RefineResult& r) {
    if (!r.changed()) return;
    s.history.keep(s.table, s.curve);
    s.table = r.table;
    s.curve = r.curve;
}

// F's and A's notice shown, then the plot redrawn and the panel brought up to date.
void showFitNotice(Session& s, const std::array<std::string, 3>& notice, float originX) {
    showPlotMessage(s, notice[0], notice[1], notice[2]);
    redrawPlotAndCurve(s);
    refreshMisfitPanel(s, originX);
}

// F: every body refined; the notice says what came of it, then the plot is redrawn.
void refineBodies(Session& s, float originX) {
    RefineOptions options;
    options.loaded = &s.history.bottom();
    const RefineResult r = refineModel(s.profile, s.table, s.curve, options);
    takeIfChanged(s, r);
    showFitNotice(s, refineNotice(r, s.profile, s.curve), originX);
}

// A: the table's bodies searched for anew (their models kept, the table one of the starts)
// and refined as F refines, taken only when the RMS is lower; at most about 5 s, then the best
// found. The notice says what came of it, then the plot is redrawn.
void searchTableBodies(Session& s, float originX) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + SearchTime;
    ModelSearchOptions options;
    options.loaded = &s.history.bottom();
    options.stop = [deadline, &s](const SearchProgress&) {
        return s.searchStop ? s.searchStop() : Clock::now() >= deadline;
    };
    const ModelSearchResult found = searchModel(s.profile, s.table, {}, options);
    takeIfChanged(s, found.result);
    showFitNotice(s, searchNotice(found, s.profile, s.curve), originX);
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
    if (const std::optional<ModelCurve> fresh = computedCurve(s.profile, s.table)) {
        s.curve = *fresh;
    }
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
        showPlotNotice(s, "The regional is fitted under the bodies:",
                       "add a body with P, C or S first.");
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

void drawStatusLine(Graphics& g) {
    g.selectFont("t'tms rmn'h13w15b");
    drawFrameBox(g, 110, 463, 350, 474, 7, 7);
    g.setColour(4);
    drawFontTextAt(g, 115, 459, "(1-9):");
    drawGlyphText(g, 170, 460, "SPEED OF ARROW");
    g.selectFont("t'tms rmn'h11w15b");
    drawFontTextAt(g, 350, 461, "Use left/right key");
}

void drawReadoutPanel(Graphics& g, const ProfileData& p) {
    g.setColour(1);
    g.drawRect(Filled, 6, 142, 162, 176);
    g.selectFont("t'tms rmn'h11w9b");
    g.setColour(14);
    drawFontTextAt(g, 8, 144, "Vmin= ");
    drawFontTextAt(g, 8, 160, "Vmax= ");
    drawFontTextAt(g, 97, 150, "x= ");
    drawFontTextAt(g, 45, 160, formatReadable(static_cast<double>(p.vMax), 8, 2));
    drawFontTextAt(g, 45, 142, formatReadable(static_cast<double>(p.vMin), 8, 2));
}

}  // namespace

void showModeTitle(Graphics& g, std::string_view text) {
    drawFrameBox(g, 4, 30, 164, 131, 7, 7);
    drawHLine(g, 15, 83, 151, 4);
    drawGlyphText(g, 23, 68, text);
}

void addSphere(Session& s, float x) {
    addBody(s, SphereKey, x);
}
void addCylinder(Session& s, float x) {
    addBody(s, CylinderKey, x);
}
void addSheet(Session& s, float x) {
    addBody(s, SheetKey, x);
}

void startInterpretation(Session& s) {
    Graphics& g = s.gfx;
    if (s.state.interpretationState == 1) {
        drawFrameBox(g, 190, 29, 635, 434, 0, 0);
        showPlotMessage(s, "No interpretation is made.", "Use FILE option", "to enter INPUT file");
        drawFrameBox(g, 190, 29, 635, 434, 0, 0);
        return;
    }
    redrawWithModel(s);
    runInterpretation(s);
}

void runInterpretation(Session& s) {
    Graphics& g = s.gfx;
    // The arrow starts at the left end with speed 10, whatever the previous run left.
    ArrowTravel travel = prepareArrow(s.arrow, s.resources.arrowImage, s.profile);
    g.loadFontFile("kvtimes.fnt");
    drawStatusLine(g);
    drawReadoutPanel(g, s.profile);
    showModeTitle(g, RunTitle);

    // The residual curve, when it is on, stands over the plot the run starts on.
    if (s.residualCurveOn) drawResidualCurve(s);

    bool drawArrow = true;
    for (;;) {
        if (drawArrow) {
            drawArrowStep(g, s.arrow, travel);
            refreshMisfitPanel(s, travel.originX);
        }
        drawArrow = false;
        const int key = g.readKey();
        if (key == key::Esc) break;
        if (key == key::Right || key == key::Left) {
            putArrow(g, s.arrow);  // erase at the present place before moving
            if (key == key::Right) {
                stepArrowRight(s.arrow, travel);
            } else {
                stepArrowLeft(s.arrow, travel);
            }
            drawArrow = true;
        } else if (key == 'p' || key == 'P') {
            addSphere(s, travel.originX);
        } else if (key == 'c' || key == 'C') {
            addCylinder(s, travel.originX);
        } else if (key == 's' || key == 'S') {
            addSheet(s, travel.originX);
        } else if (key == key::Del || key == key::Backspace || key == key::Ins) {
            takeBackOrPutBack(s, key != key::Ins, travel.originX);
        } else if (key == 'f' || key == 'F') {
            refineBodies(s, travel.originX);
        } else if (key == 'a' || key == 'A') {
            searchTableBodies(s, travel.originX);
        } else if (key == 'm' || key == 'M') {
            s.misfitPanelOn = !s.misfitPanelOn;
            if (s.misfitPanelOn) {
                drawMisfitPanel(s, travel.originX);
            } else {
                clearParameterArea(g);
            }
        } else if (key == 'r' || key == 'R') {
            s.residualCurveOn = !s.residualCurveOn;
            redrawPlotAndCurve(s);
        } else if (key == 'g' || key == 'G') {
            drawArrow = goToX(s, travel);
        } else if (key == 'b' || key == 'B') {
            toggleRegional(s, travel.originX);
        } else if (key == 'e' || key == 'E') {
            toggleMask(s, travel.originX);
        } else if (key == 't' || key == 'T') {
            showBodyTable(s);
        } else {
            setArrowSpeed(travel, key);
        }
    }

    s.state.interpretationState = 2;
    // The arrow stays on the screen until the plot is next drawn, but for what that drawing
    // would not clear.
    putArrowBeyondPlotArea(g, s.arrow);
    parkArrow(s.arrow);
    clearMenuArea(g);
    if (s.misfitPanelOn) clearParameterArea(g);  // the panel belongs to the run's screen
    g.setColour(7);
    g.drawRect(Filled, 6, 142, 162, 176);
    drawFrameBox(g, 110, 459, 350, 474, 7, 7);
    g.unloadFonts();
}

}  // namespace korvelan
