#pragma once
// The model as CSV tables for other software: pure functions of the records, each returning
// the whole file. A header line, fields separated by commas, a point as the decimal mark
// whatever the locale, lines ended by LF. Numbers are written with 7 significant digits,
// which gives back the digits of the model file for every value read from one.

#include <string>

#include "fitting/misfit.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "reporting/ground_place.h"
#include "reporting/posterior_band.h"

namespace korvelan::reporting {

// 7 significant digits, as short as they allow: "250", "0.5", "-12.25", "1.5e-05"; empty for
// a value that is not finite; a negative zero is "0".
std::string csvNumber(double value);

// x_m,v_mv,model_mv,residual_mv,masked: the profile's points in file order, with the model's
// value at each as the misfit takes it (fitting/misfit.h), the residual V - model, and 1
// for a point left out of the misfit, else 0; model and residual are empty only where the
// misfit has no value for the point. A profile measured along a survey line adds each point's
// easting_m,northing_m; one measured from an offset its position x_abs_m (x + offset): each
// in the shortest form that reads back as its 64-bit real, the columns last. With a
// posterior's band, model_p2.5_mv,model_p97.5_mv after masked: the model's 2.5 and 97.5 %
// points there over the band's draws (empty where a draw has no value).
std::string stationsCsv(const ProfileData& profile, const ModelTable& table,
                        const ModelCurve& curve, const PointMask& mask = {},
                        const PosteriorBand* band = nullptr);

// x_m,v_mv: the model curve's samples.
std::string curveCsv(const ModelCurve& curve);

// row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg: the table's rows, the model's name
// trimmed; lower_depth_m is a sheet's H, empty for the other models and for a sheet whose H
// is unknown; with `place`, x0's easting_m,northing_m or x_abs_m last, as the stations'.
std::string bodiesCsv(const ModelTable& table, const GroundPlace& place = {});

}  // namespace korvelan::reporting
