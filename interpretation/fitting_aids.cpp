/*
 * Turns the state of a fit into what the run shows: a panel of text lines, a curve of residuals
 * over the plot, and notices of three lines. The panel's misfit lines come from computeMisfit and
 * are kept in the session's memo, so that drawing the panel again works them out anew only when
 * the profile, the curve or the table has changed. The residual curve takes its points from
 * fitAtPoints and its rows from residualRow. searchNotice builds on refineNotice and replaces some
 * of its lines. The notices only compose text; they leave the table and the profile alone.
 */
#include "interpretation/fitting_aids.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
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
    // Fixed-point is asked for only below 1e8 in size, so 48 characters are ample; snprintf would
    // cut a longer text rather than overrun the array.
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
    // Zero is let through by its own test, or it would print with an exponent. 0.25 prints as
    // 0.25, while 0.004, which two decimals would show as 0.00, goes on to print as 4.00e-03.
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

namespace {

// The misfit panel's lines after the first (the arrow's x).
std::vector<std::string> misfitLines(const Session& s) {
    // Five lines in each case, left blank where a message needs fewer. With the x line they make
    // six, the most that drawMisfitPanel sets at its wide line step.
    std::vector<std::string> lines(5);
    if (s.curve.sampleCount <= 0) {
        lines[0] = "No model curve.";
        return lines;
    }
    const Misfit m = computeMisfit(s.profile, s.table, s.curve);
    if (m.count == 0) {
        lines[0] = "No point lies on";
        lines[1] = "the model curve.";
        return lines;
    }
    lines[0] = "misfit (mV):";
    lines[1] = " RMS    " + formatMillivolts(m.rms);
    // The NRMS is optional; a dash stands in when computeMisfit gives none.
    lines[2] = " NRMS   " + (m.nrmsPercent ? formatMillivolts(*m.nrmsPercent) + " %" : "-");
    lines[3] = " max|r| " + formatMillivolts(m.maxAbs);
    lines[4] = " N      " + std::to_string(m.count);
    if (s.table.regional.on) {
        lines.push_back("a      " + formatMillivolts(widen(s.table.regional.level)) + " mV");
        // The gradient is held per metre and shown per kilometre: 0.002 mV/m reads 2.00 mV/km.
        lines.push_back("g      " + formatMillivolts(1000.0 * widen(s.table.regional.gradient)) +
                        " mV/km");
    }
    return lines;
}

// A checksum of the entries' bits (FNV-1a over 32-bit words).
std::uint64_t checksum(std::uint64_t sum, std::span<const float> values) {
    constexpr std::uint64_t Prime = 1099511628211ULL;
    for (const float v : values) {
        // The bits are hashed rather than the values, so 0 and -0 count as different and a NaN
        // with unchanged bits counts as the same. The product below wraps in 64 bits, which is
        // well defined for an unsigned type.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        sum = (sum ^ bits) * Prime;
    }
    return sum;
}
constexpr std::uint64_t ChecksumStart = 14695981039346656037ULL;

// The count is clamped so that a negative or too large one cannot reach outside the arrays, and it
// enters the starting value as well. The sum over x is the start of the sum over v, which makes
// the result depend on which array a value stands in.
std::uint64_t profileChecksum(const ProfileData& p) {
    const auto n = static_cast<std::size_t>(std::clamp(p.pointCount, 0, MaxPoints));
    const std::uint64_t start = ChecksumStart ^ static_cast<std::uint64_t>(n);
    return checksum(checksum(start, std::span(p.x).first(n)), std::span(p.v).first(n));
}

// Works as profileChecksum does, with the curve's grid mixed into the start, so that a changed
// grid alone also changes the sum. The grid is taken as eight raw bytes, so the member must be at
// least that large.
std::uint64_t curveChecksum(const ModelCurve& c) {
    const auto n = static_cast<std::size_t>(std::clamp(c.sampleCount, 0, MaxSamples));
    std::uint64_t gridBits = 0;
    std::memcpy(&gridBits, &c.grid, sizeof gridBits);
    const std::uint64_t start = (ChecksumStart ^ static_cast<std::uint64_t>(n)) * 31 + gridBits;
    return checksum(checksum(start, std::span(c.sampleX).first(n)), std::span(c.sampleV).first(n));
}

}  // namespace

// Composes the same lines as drawMisfitPanel but works them out on each call: the session is const
// here, so the memo is neither read nor filled.
std::vector<std::string> misfitPanelLines(const Session& s, float originX) {
    std::vector<std::string> lines{"x (m)  " + formatOrigin(originX)};
    const std::vector<std::string> rest = misfitLines(s);
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

void drawMisfitPanel(Session& s, float originX) {
    clearParameterArea(s.gfx);
    MisfitPanelMemo& memo = s.misfitPanelMemo;
    const std::uint64_t profileSum = profileChecksum(s.profile);
    const std::uint64_t curveSum = curveChecksum(s.curve);
    // The table is compared bit by bit with the copy in the memo, while the profile and the curve
    // are compared by checksum alone. Anything new that misfitLines comes to read must join this
    // test, or the panel would go on showing old lines.
    if (!memo.valid || memo.profileSum != profileSum || memo.curveSum != curveSum ||
        !sameBits(memo.table, s.table)) {
        memo.lines = misfitLines(s);
        memo.table = s.table;
        memo.profileSum = profileSum;
        memo.curveSum = curveSum;
        memo.valid = true;
    }
    // The x line stays out of the memo because it changes with the arrow, while the misfit does
    // not.
    std::vector<std::string> lines{"x (m)  " + formatOrigin(originX)};
    lines.insert(lines.end(), memo.lines.begin(), memo.lines.end());
    // Six lines at 22 rows put the last at 188 + 5 * 22 = 298, and eight at 16 rows put it at 188
    // + 7 * 16 = 300, both above the area's lower edge at 318.
    const int step = lines.size() > 6 ? RegionalLineStep : PanelLineStep;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        drawGlyphText(s.gfx, PanelTextX, PanelTextY + step * static_cast<int>(i), lines[i]);
    }
}

int residualRow(const ProfileData& p, double residual) {
    const int row = plotRow(p, saturateToSingle(residual));
    if (!zeroOutsideValues(p)) return row;
    // About the middle row: the residual's rows from zero, as the plot's scale gives them.
    const std::int64_t about =
        std::int64_t{ResidualMiddleRow} + row - std::int64_t{plotRow(p, 0.0f)};
    return static_cast<int>(std::clamp<std::int64_t>(about, INT_MIN, INT_MAX));
}

void drawResidualCurve(Session& s) {
    Graphics& g = s.gfx;
    const ProfileData& p = s.profile;
    const std::vector<PointFit> fits = fitAtPoints(p, s.table, s.curve);
    g.setViewport(PlotWindow::ViewportX1, PlotWindow::ViewportY1, PlotWindow::ViewportX2,
                  PlotWindow::ViewportY2);
    // On a profile of one sign the zero line lies outside the plot, and the residuals with
    // it: they are drawn about a dashed line across the plot's middle instead.
    if (zeroOutsideValues(p)) {
        g.setColour(8);
        g.setLineMask(DashedLine);
        g.moveTo(PlotWindow::FieldColumnLow, ResidualMiddleRow);
        g.lineTo(PlotWindow::FieldColumnHigh, ResidualMiddleRow);
    }
    g.setColour(13);
    // Set whether or not the dashed line was drawn, since the mask would otherwise carry over to
    // the residuals.
    g.setLineMask(SolidLine);
    bool first = true;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        // A point that does not count is passed over without breaking the line, so its neighbours
        // are joined straight across it. The index i serves both lists, which relies on
        // fitAtPoints giving one entry per profile point, in order.
        if (!fits[i].counts()) continue;
        const int column = fieldColumn(p, p.x[i]), row = residualRow(p, fits[i].residual);
        // The first point that counts only places the pen, so a single such point draws no line.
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
            // The step limit is named ahead of a stop with Esc if both hold. A first line longer
            // than a notice line is replaced by a shorter one without the point count.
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
            // A bound takes precedence on this line, and an estimated H is then only mentioned, as
            // in "Row 2: ... at its bound; H estimated." With neither, the line stays empty.
            if (const std::optional<std::size_t> bound = r.firstAtBound()) {
                const ParameterResult& b = r.parameters[*bound];
                third = "Row " + std::to_string(b.row) + ": " +
                        std::string(fitParameterName(b.parameter)) + " at its bound";
                if (!r.estimatedRows.empty()) third += "; H estimated";
                third += ".";
            } else if (!r.estimatedRows.empty()) {
                // A single estimated row is named by its number; several share one general
                // wording, which keeps the line short.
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
            return {"Nothing was changed: no result of",
                    "the solver's " + steps + " lowered the RMS",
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
            // Leaves the switch for notRefinedText below. As there is no default case, a compiler
            // that checks switches over enums can point out an outcome added later.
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
    // Answered before refineNotice is reached, so that an empty table gets words about searching
    // and the keys that add bodies.
    if (r.outcome == RefineOutcome::NoBodies) {
        return {"Nothing to search for: the table is empty.", "Add bodies with P, C or S first.",
                ""};
    }
    const std::string stopped = end == SearchEnd::Key ? "Stopped with Esc: the best found."
                                                      : "Stopped at 5 s with the best found.";
    // A stop outranks the search's own limit, and `end` matters only when the search was stopped.
    // An empty text means that it ran to its end.
    const std::string early = s.stopped        ? stopped
                              : s.limitReached ? "At the search's limit: the best found."
                                               : "";
    if (r.outcome == RefineOutcome::NotLower) {
        return {"Nothing was changed: the search found no",
                "RMS lower than " + formatMillivolts(r.before.rms) +
                    " mV (N = " + std::to_string(r.before.count) + " points).",
                early};
    }
    std::array<std::string, 3> notice = refineNotice(r, profile, curve);
    // For an outcome that changed nothing, refineNotice's reason stands as it is, without the
    // remark on an early end.
    if (!r.changed()) return notice;
    const std::string steps = std::to_string(r.steps) + (r.steps == 1 ? " step" : " steps");
    // Replaces refineNotice's first line, including any words there about the step limit or Esc,
    // which concern the refinement alone. The RMS line is kept.
    notice[0] = "Searched, refined in " + steps + ", N = " + std::to_string(r.after.count) + ":";
    if (notice[0].size() > MessageLineLength) notice[0] = "Searched, refined in " + steps + ":";
    // What ended the search early takes the place of the remark on a bound or an estimated H.
    if (!early.empty()) notice[2] = early;
    return notice;
}

std::array<std::string, 3> suspectNotice(const std::vector<int>& suspect) {
    if (suspect.empty()) {
        return {"No point is suspect: no residual of the", "robust fit exceeds 4 times its scale.",
                "Nothing was masked."};
    }
    constexpr std::size_t Named = 8;
    const std::size_t n = suspect.size();
    std::array<std::string, 3> notice{"Masked " + std::to_string(n) +
                                          (n == 1 ? " suspect point" : " suspect points") +
                                          " (|r| > 4 s):",
                                      "", ""};
    // The points named fill the second line, then the third.
    std::size_t line = 1;
    for (std::size_t i = 0; i < std::min(n, Named); ++i) {
        const bool last = i + 1 == std::min(n, Named);
        // A comma follows each number but the last, which gets a full stop if all are named and
        // nothing if the count of the rest follows. With ten suspects, eight are named and the
        // text ends " and 2 more."
        std::string item = std::to_string(suspect[i]) + (last ? (n > Named ? "" : ".") : ",");
        // The extra 1 is the blank between items. The test for an empty line keeps the first
        // number on the second line, and once the third line is reached the text is not wrapped
        // again.
        if (line == 1 && !notice[1].empty() &&
            notice[1].size() + 1 + item.size() > MessageLineLength) {
            line = 2;
        }
        notice[line] += (notice[line].empty() ? "" : " ") + item;
    }
    if (n > Named) notice[line] += " and " + std::to_string(n - Named) + " more.";
    return notice;
}

std::array<std::string, 3> noCurveNotice() {
    return {"The body is kept but adds no curve: curves",
            "run from the first point to the last and", "need x increasing: sort its lines by x."};
}

}  // namespace korvelan
