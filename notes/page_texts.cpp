// The texts of the help pages, one table per page, in drawing order. Paragraph lines are
// ready-made lines of glyph text, hyphenated by hand, short enough to end inside the plot
// area. A formula is set from pieces in three faces placed at their own positions; the runs
// of blanks in each piece leave room for the pieces of the other faces.
#include "devices/keys.h"
#include "notes/page_layout.h"

namespace korvelan {

namespace {

constexpr PageText AboutTexts[] = {
    glyph(ParagraphX, 70, "KORVELAN makes a visual interpretation of SP anomalies."),
    glyph(ParagraphX, 85, "Sample input files (*.DAT) come with the program as ex-"),
    glyph(ParagraphX, 100, "amples. By looking at them you can build an input file"),
    glyph(ParagraphX, 115, "with the field values of your own SP profile: one point"),
    glyph(ParagraphX, 130, "per line, x in metres and V in millivolts. After the"),
    glyph(ParagraphX, 145, "data are read, the anomaly is shown with a movable ar-"),
    glyph(ParagraphX, 160, "row over the x axis. Move the arrow with the arrow keys"),
    glyph(ParagraphX, 175, "and fix it at the origin of the target body. Then se-"),
    glyph(ParagraphX, 190, "lect a suitable model (S sheet, P sphere or C cylinder)"),
    glyph(ParagraphX, 205, "and follow the prompts on the screen to enter its pa-"),
    glyph(ParagraphX, 220, "rameters. The computed anomaly is drawn over the field"),
    glyph(ParagraphX, 235, "anomaly. Repeat these steps for each further model:"),
    glyph(ParagraphX, 250, "move the arrow to the origin of the next body, choose"),
    glyph(ParagraphX, 265, "its model and enter its parameters. For finer position-"),
    glyph(ParagraphX, 280, "ing, press a digit from 1 to 9 to set the arrow speed."),
    glyph(ParagraphX, 295, "With more than one model, the synthetic curve is the"),
    glyph(ParagraphX, 310, "anomaly of all the bodies superposed over the profile."),
    glyph(ParagraphX, 325, "The parameters of the models used can be seen with the"),
    glyph(ParagraphX, 340, "PRINT menu; a printout of them and of the plot needs a"),
    glyph(ParagraphX, 355, "dot-matrix printer."),
    glyph(ParagraphX, 370, "The best plots of the field and model curves are made"),
    glyph(ParagraphX, 385, "from the saved model output (*.MOD) with dedicated"),
    glyph(ParagraphX, 400, "graphing software."),
};

constexpr PageText CylinderTexts[] = {
    glyph(ParagraphX, 90, "A polarised horizontal cylinder of infinite length is"),
    glyph(ParagraphX, 105, "related to the line model in the same way as the sphere"),
    glyph(ParagraphX, 120, "is related to the point source. Cylinders of complex"),
    glyph(ParagraphX, 135, "cross-section can be approximated by line models placed"),
    glyph(ParagraphX, 150, "around a circumference, and line sources can also be"),
    glyph(ParagraphX, 165, "used to approximate a cylinder of finite length along"),
    glyph(ParagraphX, 180, "its axis. When the burial depth is large relative to"),
    glyph(ParagraphX, 195, "the radius, the field of a polarised cylinder approach-"),
    glyph(ParagraphX, 210, "es that of a line dipole inclined at the polarisation"),
    glyph(ParagraphX, 225, "angle, with a separation between the negative and the"),
    glyph(ParagraphX, 240, "positive line pole equal to the diameter of the cylin-"),
    glyph(ParagraphX, 255, "der. The total SP anomaly at a point P(x,0,0) on the"),
    glyph(ParagraphX, 270, "profile is given by the equation:"),
    // Legend: where h = depth to the centre, alpha = P.angle, M = dipole moment.
    glyph(185, 395, "where     depth to the center of cylinder"),
    glyph(265, 415, "P.angle      electric dipole moment"),
    greek(240, 415, "a="),
    formula(240, 395, "h="),
    formula(340, 415, "M="),
    // V(x) = M.(x cos alpha - h sin alpha) / (x^2 + h^2)
    formula(286, 324, "               xcos    - hsin   "),
    formula(275, 330, "V(x)=M.  _____________"),
    formula(352, 353, "( x   +    h   )"),
    greek(375, 324, "  a                 a"),
    exponent(368, 345, " 2             2"),
};

constexpr PageText SheetTexts[] = {
    glyph(ParagraphX, 90, "The model is a thin inclined sheet of length 2A that"),
    glyph(ParagraphX, 105, "extends without limit along its strike. It is polar-"),
    glyph(ParagraphX, 120, "ised as two line poles of equal strength and opposite"),
    glyph(ParagraphX, 135, "sign, one along its top edge and one along its bottom"),
    glyph(ParagraphX, 150, "edge. These edges lie at the depths h and H below the"),
    glyph(ParagraphX, 165, "plane of observation."),
    glyph(ParagraphX, 180, "The origin O of the coordinates lies on the surface"),
    glyph(184, 195, "directly above the upper edge of the sheet, the y axis"),
    glyph(ParagraphX, 210, "runs along the strike and the z axis points vertically"),
    glyph(ParagraphX, 225, "downward. The dip angle, which is also the polarisation"),
    glyph(ParagraphX, 240, "angle, is measured clockwise from the positive x axis."),
    glyph(ParagraphX, 255, "For a profile parallel to the x axis, the potential"),
    glyph(ParagraphX, 270, "V(x) at a point P(x,0,0) of the profile is given by the"),
    glyph(ParagraphX, 285, "expression:"),
    // Legend: where a = (H - h) / tan alpha, alpha = P.angle.
    glyph(185, 395, "where"),
    glyph(265, 415, "P.angle"),
    greek(240, 415, "a ="),
    greek(330, 395, "a"),
    // V(x) = M.log_e[(x^2 + h^2) / ((x - a)^2 + H^2)]
    formula(405, 345, "  x   +   h   "),
    formula(275, 350, "V(x)= M. log     _____________"),
    formula(400, 375, "( x - a ) + H"),
    formula(240, 395, "a=(H-h)/tan"),
    exponent(415, 340, "    2          2"),
    exponent(435, 370, "      2         2"),
    exponent(373, 360, "e"),
};

// Lines 5 and 6 leave a gap for the beta at (448, 150) and the alpha at (219, 165), which
// are drawn before them.
constexpr PageText SphereTexts[] = {
    glyph(ParagraphX, 90, "The polarised sphere-like body in a homogeneous half-"),
    glyph(ParagraphX, 105, "space is treated as an electric dipole, with the pole"),
    glyph(ParagraphX, 120, "charges -Q and +Q on its axis of polarisation and its"),
    glyph(ParagraphX, 135, "centre at the depth h below the surface."),
    greek(448, 150, "b", 7),
    greek(219, 165, "a", 7),
    glyph(ParagraphX, 150, "We call the axis of polarisation  , and we"),
    glyph(ParagraphX, 165, "use    for the polarisation angle, which is measured"),
    glyph(ParagraphX, 180, "from the x axis to the polarisation axis. The origin"),
    glyph(ParagraphX, 195, "of the Cartesian coordinate system lies on the surface"),
    glyph(ParagraphX, 210, "vertically above the centre of the body, and x is the"),
    glyph(ParagraphX, 225, "distance of a point P(x,0,0) from the origin."),
    // The formula below shows M; the sphere's anomaly is computed with 25 M, which the
    // formula's pieces have no room to show, so these two lines say it.
    glyph(ParagraphX, 240, "The dipole moment M depends on the body's volume and on"),
    glyph(ParagraphX, 255, "its mineralisation. V(x) is computed with 25 M for M."),
    glyph(ParagraphX, 270, "For a polarisation angle of 90 degrees the anomaly is"),
    glyph(ParagraphX, 285, "symmetric about the origin, for 0 degrees it is anti-"),
    glyph(ParagraphX, 300, "symmetric, and for any other angle it is asymmetric."),
    glyph(ParagraphX, 315, "The SP potential at a point P(x,0,0) is given by:"),
    // V(x) = M.(x cos alpha - h sin alpha) / (x^2 + h^2)^(3/2)
    formula(286, 344, "               xcos    - hsin   "),
    formula(275, 350, "V(x)=M.  _____________"),
    formula(352, 373, "( x   +    h   )"),
    greek(375, 344, "  a                 a"),
    exponent(368, 365, " 2             2      3/2"),
};

constexpr PageText SphereLegendTexts[] = {
    glyph(200, 90, "The variables in this equation:"),
    glyph(ParagraphX, 120, "M(mV):controls the intensity of SP anomaly."),
    glyph(ParagraphX, 150, "h(m):is depth to the centre of sphere body."),
    glyph(ParagraphX, 180, "Polarisation angle(deg),controls the shape of anomaly."),
    glyph(ParagraphX, 210, "x(meter):The distance to point P(x,0,0) from origine-O."),
    glyph(ParagraphX, 240, "Vx(mV):Total SP value calculated at point- P(x,0,0)"),
};

const HelpPage AboutPages[] = {
    {PageBottom, PageHeading{315, 50, "ABOUT PROGRAM KORVELAN", 315}, false, AboutTexts, EscLabel,
     std::nullopt},
};

const HelpPage CylinderPages[] = {
    {PageBottom, PageHeading{315, 70, " CYLINDRICAL  MODEL", 315}, true, CylinderTexts, EscLabel,
     std::nullopt},
};

const HelpPage SheetPages[] = {
    {PageBottom, PageHeading{315, 70, "INCLINED SHEET MODEL", 300}, true, SheetTexts, EscLabel,
     std::nullopt},
};

// The formula page turns to the legend of its variables with PgDn and back with PgUp. The
// legend's clear reaches two rows further down than the usual one.
const HelpPage SpherePages[] = {
    {PageBottom, PageHeading{355, 70, "SPHERICAL MODEL", 355}, true, SphereTexts, PgDnLabel,
     PageTurn{key::PgDn, 1}},
    {PageBottom + 2, std::nullopt, false, SphereLegendTexts, PgUpLabel, PageTurn{key::PgUp, 0}},
};

}  // namespace

std::span<const HelpPage> aboutPages() {
    return AboutPages;
}
std::span<const HelpPage> cylinderPages() {
    return CylinderPages;
}
std::span<const HelpPage> sheetPages() {
    return SheetPages;
}
std::span<const HelpPage> spherePages() {
    return SpherePages;
}

}  // namespace korvelan
