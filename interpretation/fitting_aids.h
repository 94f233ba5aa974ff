#pragma once
// What the interpretation run shows of the fit beyond the curve: the misfit panel in the
// parameter area, the residual curve over the plot, and the lines of the notices after a
// refinement and after a body that gives no curve.

#include <array>
#include <string>
#include <vector>

#include "fitting/refine.h"
#include "inference/search.h"
#include "widgets/session.h"

namespace korvelan {

// The parameter area of the left panel, which the parameter dialog, the G prompt and the
// misfit panel share.
inline constexpr int ParameterAreaX1 = 6, ParameterAreaY1 = 185;
inline constexpr int ParameterAreaX2 = 160, ParameterAreaY2 = 318;
void clearParameterArea(Graphics& g);

// The misfit panel's lines: the arrow's origin x in full, then RMS, NRMS, max |r| and N of
// the model against the profile (fitting/misfit.h), or why there is no misfit, and while the
// regional is on its level a (mV) and gradient g (mV/km). Each fits the area in glyph text.
std::vector<std::string> misfitPanelLines(const Session& s, float originX);
// The area filled grey and the panel's lines drawn on it in glyph text.
void drawMisfitPanel(Session& s, float originX);

// The residuals V - model at the points that count, joined in colour 13 with the profile's
// own mapping, clipped by the plot's viewport. On a profile of one sign (zeroOutsideValues),
// whose zero line lies outside the plot, each residual r stands at row 190 + row(r) -
// row(0) instead, about a dashed line in colour 8 at row 190 from column 30 to 462. Leaves
// the whole screen as viewport and the line mask solid.
void drawResidualCurve(Session& s);
// The plot's row of a residual as drawResidualCurve draws it.
int residualRow(const ProfileData& p, double residual);
// The row the residuals of a profile of one sign stand about, in the middle of the plot.
inline constexpr int ResidualMiddleRow = 190;

// The notice after the F key: what the refinement did (and that Esc stopped it), or why it
// changed nothing (the words of fitting/fit_outcome.h for an outcome on which it did not run).
std::array<std::string, 3> refineNotice(const RefineResult& r, const ProfileData& profile,
                                        const ModelCurve& curve);

// What ended a search that stopped before its end: its time limit, or Esc.
enum class SearchEnd { Time, Key };

// The notice after the A key: what the search did (F's notice, with what stopped it early),
// or why it changed nothing.
std::array<std::string, 3> searchNotice(const ModelSearchResult& s, const ProfileData& profile,
                                        const ModelCurve& curve, SearchEnd end = SearchEnd::Time);

// The notice after the O key: the suspect points masked (up to 8 of them named, then "and n
// more"), or that there are none.
std::array<std::string, 3> suspectNotice(const std::vector<int>& suspect);

// The notice after a body on a profile whose x decreases, which gives it no curve.
std::array<std::string, 3> noCurveNotice();

}  // namespace korvelan
