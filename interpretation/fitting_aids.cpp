#include "interpretation/fitting_aids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bodies/single_precision.h"
#include "fielddata/plot.h"
#include "fitting/fit_outcome.h"
#include "fitting/misfit.h"
#include "screen/text.h"
#include "widgets/dialogs.h"

namespace korvelan {

namespace {

// Lines of the misfit panel: glyph text from x = 8, a line every 22 rows; with the
// regional's two lines more, every 16 rows.
constexpr int PanelTextX = 8, PanelTextY = 188, PanelLineStep = 22, RegionalLineStep = 16;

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

}  // namespace

void clearParameterArea(Graphics& g) {
    g.setColour(7);
    g.drawRect(Filled, ParameterAreaX1, ParameterAreaY1, ParameterAreaX2, ParameterAreaY2);
}

std::vector<std::string> misfitPanelLines(const Session& s, float originX) {
    std::vector<std::string> lines(6);
    lines[0] = "x (m)  " + formatOrigin(originX);
    if (s.curve.sampleCount <= 0) {
        lines[1] = "No model curve.";
        return lines;
    }
    const Misfit m = computeMisfit(s.profile, s.table, s.curve);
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
    if (s.table.regional.on) {
        lines.push_back("a      " + formatMillivolts(widen(s.table.regional.level)) + " mV");
        lines.push_back("g      " + formatMillivolts(1000.0 * widen(s.table.regional.gradient)) +
                        " mV/km");
    }
    return lines;
}

void drawMisfitPanel(Session& s, float originX) {
    clearParameterArea(s.gfx);
    const std::vector<std::string> lines = misfitPanelLines(s, originX);
    const int step = lines.size() > 6 ? RegionalLineStep : PanelLineStep;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        drawGlyphText(s.gfx, PanelTextX, PanelTextY + step * static_cast<int>(i), lines[i]);
    }
}

void drawResidualCurve(Session& s) {
    Graphics& g = s.gfx;
    const ProfileData& p = s.profile;
    const std::vector<PointFit> fits = fitAtPoints(p, s.table, s.curve);
    g.setViewport(PlotWindow::ViewportX1, PlotWindow::ViewportY1, PlotWindow::ViewportX2,
                  PlotWindow::ViewportY2);
    g.setColour(13);
    g.setLineMask(SolidLine);
    bool first = true;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        if (!fits[i].counts()) continue;
        const float residual = saturateToSingle(fits[i].residual);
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
    const std::string steps = std::to_string(r.steps) + (r.steps == 1 ? " step" : " steps");
    switch (r.outcome) {
        case RefineOutcome::Refined:
        case RefineOutcome::StepLimitReached: {
            const std::string points = ", N = " + std::to_string(r.after.count);
            std::string first = "Refined in " + steps + points + " points:";
            if (r.outcome == RefineOutcome::StepLimitReached) {
                first = "Refined in " + steps + " (the limit)" + points + ":";
                if (first.size() > MessageLineLength) first = "Refined in " + steps + " (limit):";
            } else if (r.stopped) {
                first = "Stopped with Esc after " + steps + points + ":";
                if (first.size() > MessageLineLength)
                    first = "Stopped with Esc after " + steps + ":";
            }
            // The third line: the first parameter on its bound, and the H estimated.
            std::string third;
            if (const std::optional<std::size_t> bound = r.firstAtBound()) {
                const ParameterResult& b = r.parameters[*bound];
                third = "Row " + std::to_string(b.row) + ": " +
                        std::string(fitParameterName(b.parameter)) + " at its bound";
                if (!r.estimatedRows.empty()) third += "; H estimated";
                third += ".";
            } else if (!r.estimatedRows.empty()) {
                third = (r.estimatedRows.size() == 1
                             ? "H of sheet row " + std::to_string(r.estimatedRows[0])
                             : std::string("The sheets' H")) +
                        " estimated from the file.";
            }
            return {first,
                    "RMS " + formatMillivolts(r.before.rms) + " mV before, " +
                        formatMillivolts(r.after.rms) + " mV after.",
                    third};
        }
        case RefineOutcome::NotLower:
            return {"Nothing was changed: no result of", "the solver's " + steps + " lowered the RMS",
                    "of " + formatMillivolts(r.before.rms) +
                        " mV (N = " + std::to_string(r.before.count) + " points)."};
        case RefineOutcome::NoBodies:
        case RefineOutcome::NoCurve:
        case RefineOutcome::UnknownModel:
        case RefineOutcome::LowerDepthUnknown:
        case RefineOutcome::NothingFree:
        case RefineOutcome::TooFewPoints:
        case RefineOutcome::HeldOutsideBounds:
        case RefineOutcome::NoRoomForDepth:
        case RefineOutcome::NotFinite:
            break;  // the refinement did not run
    }
    if (const std::optional<NotRefinedText> why = notRefinedText(r, profile, curve)) {
        return why->notice;
    }
    return {"", "", ""};
}

std::array<std::string, 3> searchNotice(const ModelSearchResult& s, const ProfileData& profile,
                                        const ModelCurve& curve, SearchEnd end) {
    const RefineResult& r = s.result;
    if (r.outcome == RefineOutcome::NoBodies) {
        return {"Nothing to search for: the table is empty.", "Add bodies with P, C or S first.",
                ""};
    }
    const std::string stopped = end == SearchEnd::Key ? "Stopped with Esc: the best found."
                                                      : "Stopped at 5 s with the best found.";
    const std::string early = s.stopped        ? stopped
                              : s.limitReached ? "At the search's limit: the best found."
                                               : "";
    if (r.outcome == RefineOutcome::NotLower) {
        return {"Nothing was changed: the search found no",
                "RMS lower than " + formatMillivolts(r.before.rms) + " mV (N = " +
                    std::to_string(r.before.count) + " points).",
                early};
    }
    std::array<std::string, 3> notice = refineNotice(r, profile, curve);
    if (!r.changed()) return notice;
    const std::string steps = std::to_string(r.steps) + (r.steps == 1 ? " step" : " steps");
    notice[0] = "Searched, refined in " + steps + ", N = " + std::to_string(r.after.count) + ":";
    if (notice[0].size() > MessageLineLength) notice[0] = "Searched, refined in " + steps + ":";
    if (!early.empty()) notice[2] = early;
    return notice;
}

std::array<std::string, 3> noCurveNotice() {
    return {"The body is kept but adds no curve: curves",
            "run from the first point to the last and", "need x increasing: sort its lines by x."};
}

}  // namespace korvelan
