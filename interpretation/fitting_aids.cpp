#include "interpretation/fitting_aids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bodies/single_precision.h"
#include "fielddata/plot.h"
#include "fitting/misfit.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

// Lines of the misfit panel: glyph text from x = 8, a line every 22 rows.
constexpr int PanelTextX = 8, PanelTextY = 188, PanelLineStep = 22;

// `value` with `decimals` places, fixed-point or with an exponent.
std::string printed(double value, int decimals, bool exponent) {
    char text[48];
    if (exponent) {
        std::snprintf(text, sizeof text, "%.*e", decimals, value);
    } else {
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    }
    return text;
}

// A misfit in millivolts (or a percentage): 2 decimals, or 3 significant digits with an
// exponent where those would not show it or not fit.
std::string formatMillivolts(double value) {
    if (!std::isfinite(value)) return "-";
    const double size = std::fabs(value);
    if (size == 0.0 || (size >= 0.01 && size < 1.0e6)) return printed(value, 2, false);
    return printed(value, 2, true);
}

// The origin x in full: 2 decimals, with an exponent only from 100 million metres on.
std::string formatOrigin(float x) {
    const double value = widen(x);
    if (!std::isfinite(value)) return "-";
    if (std::fabs(value) < 1.0e8) return printed(value, 2, false);
    return printed(value, 3, true);
}

bool decreasing(const ProfileData& p) {
    const auto count = std::clamp<std::int32_t>(p.pointCount, 0, MaxPoints);
    return count > 0 && p.x[static_cast<std::size_t>(count - 1)] < p.x[0];
}

}  // namespace

void clearParameterArea(Graphics& g) {
    g.setColour(7);
    g.drawRect(Filled, ParameterAreaX1, ParameterAreaY1, ParameterAreaX2, ParameterAreaY2);
}

std::array<std::string, 6> misfitPanelLines(const Session& s, float originX) {
    std::array<std::string, 6> lines;
    lines[0] = "x (m)  " + formatOrigin(originX);
    if (s.curve.sampleCount <= 0) {
        lines[1] = "No model curve.";
        return lines;
    }
    const Misfit m = computeMisfit(s.profile, s.curve);
    if (m.count == 0) {
        lines[1] = "No point lies on";
        lines[2] = "the model curve.";
        return lines;
    }
    lines[1] = "misfit (mV):";
    lines[2] = " RMS    " + formatMillivolts(m.rms);
    lines[3] = " NRMS   " + (m.nrmsPercent ? formatMillivolts(*m.nrmsPercent) + " %" : "-");
    lines[4] = " max|r| " + formatMillivolts(m.maxAbs);
    lines[5] = " N      " + std::to_string(m.count);
    return lines;
}

void drawMisfitPanel(Session& s, float originX) {
    clearParameterArea(s.gfx);
    const std::array<std::string, 6> lines = misfitPanelLines(s, originX);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        drawGlyphText(s.gfx, PanelTextX, PanelTextY + PanelLineStep * static_cast<int>(i),
                      lines[i]);
    }
}

void drawResidualCurve(Session& s) {
    Graphics& g = s.gfx;
    const ProfileData& p = s.profile;
    const CurveLookup lookup(s.curve);
    g.setViewport(PlotWindow::ViewportX1, PlotWindow::ViewportY1, PlotWindow::ViewportX2,
                  PlotWindow::ViewportY2);
    g.setColour(13);
    g.setLineMask(SolidLine);
    bool first = true;
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int32_t>(p.pointCount, 0, MaxPoints));
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<double> model = lookup.valueAt(widen(p.x[i]));
        if (!model) continue;
        const float residual = saturateToSingle(widen(p.v[i]) - *model);
        const int column = fieldColumn(p, p.x[i]), row = plotRow(p, residual);
        if (first) {
            g.moveTo(column, row);
            first = false;
        } else {
            g.lineTo(column, row);
        }
    }
    g.setViewport(FullScreen);
}

std::array<std::string, 3> refineNotice(const RefineResult& r, const ProfileData& profile,
                                        const ModelCurve& curve) {
    const std::string nothing = "Nothing was changed: ";
    const std::string row = std::to_string(r.problemRow);
    switch (r.outcome) {
        case RefineOutcome::Refined:
        case RefineOutcome::StepLimitReached: {
            const std::string steps = std::to_string(r.steps) + (r.steps == 1 ? " step" : " steps");
            std::string third;
            const bool limit = r.outcome == RefineOutcome::StepLimitReached;
            if (!r.estimatedRows.empty()) {
                const std::string rows =
                    r.estimatedRows.size() == 1
                        ? "H of sheet row " + std::to_string(r.estimatedRows[0])
                        : "the sheets' H";
                third = limit ? "Step limit reached; " + rows + " estimated."
                              : rows + " estimated from the file.";
                if (third.size() > MessageLineLength) third = "Step limit reached; H estimated.";
            } else if (limit) {
                third = "The step limit was reached.";
            }
            return {"Refined in " + steps + ", N = " + std::to_string(r.after.count) + " points:",
                    "RMS " + formatMillivolts(r.before.rms) + " mV before, " +
                        formatMillivolts(r.after.rms) + " mV after.",
                    third};
        }
        case RefineOutcome::NoBodies:
            return {"Nothing to refine: the table holds no body.",
                    "Add bodies with P, C or S first.", ""};
        case RefineOutcome::NoCurve:
            if (curve.sampleCount <= 0) {
                return {"Nothing to refine: there is no model curve.",
                        decreasing(profile) ? "A curve needs x increasing along the file." : "",
                        ""};
            }
            return {"Nothing to refine: no point of the profile", "lies on the model curve.", ""};
        case RefineOutcome::UnknownModel:
            return {nothing + "row " + row + " is not", "a sphere, cylinder or sheet.", ""};
        case RefineOutcome::DepthNotPositive:
            return {nothing + "row " + row + " has", "a depth of 0 or less; refining keeps",
                    "depths above 0."};
        case RefineOutcome::LowerDepthUnknown:
            return {nothing + "the H of", "sheet row " + row + " is not known, and the file's",
                    "curve does not give it."};
        case RefineOutcome::NothingFree:
            return {nothing + "every", "parameter is held.", ""};
        case RefineOutcome::TooFewPoints:
            return {nothing + std::to_string(r.points) + " points",
                    "are too few for " + std::to_string(r.freeParameters) + " free parameters.",
                    ""};
        case RefineOutcome::NotFinite:
            return {nothing + "refining", "would give values that are not finite.", ""};
        case RefineOutcome::NotLower:
            return {nothing + "refining did",
                    "not lower the RMS of " + formatMillivolts(r.before.rms) + " mV.", ""};
    }
    return {"", "", ""};
}

std::array<std::string, 3> noCurveNotice() {
    return {"The body is kept but adds no curve: curves",
            "run from the first point to the last and", "need x increasing: sort its lines by x."};
}

}  // namespace korvelan
