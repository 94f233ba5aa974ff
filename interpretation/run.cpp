#include "interpretation/run.h"

#include <array>
#include <optional>
#include <string>

#include "bodies/forward_models.h"
#include "bodies/single_precision.h"
#include "bodies/superposition.h"
#include "fielddata/plot.h"
#include "formats/number_format.h"
#include "interpretation/arrow.h"
#include "interpretation/fitting_aids.h"
#include "interpretation/parameter_entry.h"
#include "interpretation/run_keys.h"
#include "screen/drawing.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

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
    const CurveSpan span = plottedSpan(s.profile);
    SamplingOutcome outcome = SamplingOutcome::Complete;
    if (s.curve.sampleCount > 0 && s.curve.grid != span.grid) {
        // A curve loaded on another grid than the profile's (a model file written before the
        // grid followed the points) takes no samples of this one: it is computed afresh, the
        // rows and then the regional. Where a row cannot be computed, the body is added at
        // the loaded samples' own x instead.
        if (computedCurve(span, s.table, s.curve)) {
            outcome = samplesNeeded(span, x) > MaxSamples ? SamplingOutcome::CutAtCapacity
                                                          : SamplingOutcome::Complete;
        } else {
            accumulateAtSamples(s.curve, formula, x);
        }
    } else {
        outcome = accumulateBody(s.curve, span, formula, x);
        // With the regional on, the curve is computed afresh: the rows, then the regional. (A
        // row that cannot be computed leaves the body added to the curve, which holds the
        // regional already.)
        if (s.table.regional.on) computedCurve(span, s.table, s.curve);
    }
    redrawPlotAndCurve(s);
    if (outcome == SamplingOutcome::CutAtCapacity) {
        // The message stands over the new curve, so that the user sees where it ends: at
        // the last sample's x, which the sampling has just written.
        const double lastX = widen(s.curve.sampleX[MaxSamples - 1]);
        const std::string where =
            "so the computed curve stops at x = " + std::to_string(truncToInt32(lastX));
        showPlotMessage(s, "The curve holds at most " + std::to_string(MaxSamples) + " samples,",
                        where);
        redrawPlotAndCurve(s);
    }
    // A profile whose x decreases gives a body no sample at all: the user hears why.
    if (samplesNeeded(span, x) == 0) {
        const std::array<std::string, 3> notice = noCurveNotice();
        showPlotNotice(s, notice[0], notice[1], notice[2]);
    }
    eraseModelMarker(g);
    showModeTitle(g, RunTitle);
    refreshMisfitPanel(s, x);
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
        const RunKey* pressed = findRunKey(key);
        if (!pressed) continue;  // a key the run does not know
        const AfterKey after = pressed->handle(s, travel, key);
        if (after == AfterKey::EndRun) break;
        drawArrow = after == AfterKey::DrawArrow;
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
