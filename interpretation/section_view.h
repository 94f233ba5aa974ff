#pragma once
// The section of the bodies under the profile, shown over the plot during the run (the D
// key): each body at its origin x and depth on the field curve's x scale, the depth growing
// downwards from the top of the plot, with the standard errors of the last F or A while the
// table is as that fit left it.

#include <string>
#include <vector>

#include "fitting/refine.h"
#include "records/fit_errors.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "widgets/session.h"

namespace korvelan {

// Where the section puts things, in viewport coordinates of the plot (origin (172, 29)):
// x by the field curve's mapping (xMin at column 30, xMax at 462), depth 0 at row 1 and
// `bottomDepth` at row 380, both through mapToPlot and truncated with toPixel.
struct SectionLayout {
    static constexpr int SphereColour = 11, CylinderColour = 10, SheetColour = 13;
    static constexpr int CrossColour = 7, GridColour = 8;
    static constexpr int MarkRadius = 3;
    static constexpr int NoteGap = 4;  // pixels between a sheet top without H and its "H?"

    float bottomDepth = 0.0f;  // 1.2 times the deepest h or H; L / 2 with no depth to show

    // A depth of the axis: a dashed line across the plot at its row, its label under it.
    struct Tick {
        int row = 0;
        std::string label;
    };
    std::vector<Tick> ticks;

    // A sphere or cylinder: a disc of MarkRadius in its colour.
    struct Disc {
        int column = 0, row = 0, colour = 0;
    };
    std::vector<Disc> discs;

    // A sheet from its top edge (x0, h) to its lower edge, clipped to a margin around the
    // viewport; a lower edge that is not finite (an angle of 0) leaves the top alone.
    struct Segment {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    std::vector<Segment> sheets;

    // A sheet whose H is not known: its top edge, a bar of the discs' width, and "H?"
    // NoteGap pixels right of the bar.
    struct Top {
        int column = 0, row = 0;
    };
    std::vector<Top> unknownTops;

    // +-1 standard error of x0 (across, at the body's row) and of h (up and down, at its
    // column); an arm the fit gave no error for is left out.
    struct Cross {
        int column = 0, row = 0;
        bool across = false, upDown = false;
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    std::vector<Cross> crosses;
};

// The section of the table's bodies over the profile as the last plot scaled it. Rows that
// are no body model, and bodies whose x0 or h is not finite, are left out. `errors` are
// drawn only while they hold for this table and profile (errorsHold).
SectionLayout sectionLayout(const ProfileData& profile, const ModelTable& table,
                            const FitStandardErrors& errors);

// Draws the layout over the plot area: the area black from (173, 29) to (635, 421) (the
// x labels under it stay, since the x scale is the plot's), the depth lines and their labels,
// the frame, the axis title, then the crosses, the sheets and the discs over them. Leaves the
// viewport, colour, line mask and position as it found them.
void drawSection(Graphics& g, const SectionLayout& layout);

// D: the section over the plot until any key (which it consumes), then the plot area exactly
// as it was.
void showSection(Session& s);

// Keeps what F or A leaves for the section: the standard errors of every row's x0 and h in
// `r` for `table` (the table the run holds after the fit) and the profile's points.
void keepFitErrors(FitStandardErrors& kept, const RefineResult& r, const ModelTable& table,
                   const ProfileData& profile);

}  // namespace korvelan
