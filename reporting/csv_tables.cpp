/*
 * Writes the profile's points, the curve's samples and the bodies as CSV text, built up in one
 * string that is returned whole. Measured and modelled values go through csvNumber, while places
 * on the ground go through placeFields, which keeps all their digits. placeHeader and placeFields
 * test for a survey line first and an offset second; they must keep the same order, or the header
 * would name other columns than the rows hold.
 */
#include "reporting/csv_tables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "bodies/single_precision.h"
#include "formats/real_chars.h"

namespace korvelan::reporting {

namespace {

// Keeps a loop inside the arrays whatever the record says: a count of -3 gives 0, and 100001 with
// a capacity of 100000 gives 100000.
std::size_t usable(std::int32_t count, int capacity) {
    return static_cast<std::size_t>(std::clamp(count, 0, capacity));
}

// A text field quoted as RFC 4180 asks when it holds a comma, a quote or a line end.
std::string csvText(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the field is doubled: a"b comes out as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The header's columns of a place on the ground, after a comma.
std::string placeHeader(const GroundPlace& place) {
    return place.surveyLine ? ",easting_m,northing_m" : place.xOffset ? ",x_abs_m" : "";
}

// The fields of x's place on the ground, each after a comma: in full, as the JSON gives them.
std::string placeFields(const GroundPlace& place, float x) {
    const auto exact = [](double value) {
        // An empty text still leaves the comma before it, so the row keeps its number of columns.
        if (!std::isfinite(value)) return std::string();
        std::array<char, 32> buffer{};
        const auto result = writeShortest(buffer.data(), buffer.data() + buffer.size(), value);
        return std::string(buffer.data(), result.ptr);
    };
    if (place.surveyLine) {
        const MapPoint p = onSurveyLine(*place.surveyLine, widen(x));
        return "," + exact(p.easting) + "," + exact(p.northing);
    }
    // x is widened before the offset is added, as single precision would lose the decimals of a
    // large position: near 5000000 its steps are half a metre.
    if (place.xOffset) return "," + exact(widen(x) + *place.xOffset);
    return {};
}

}  // namespace

std::string csvNumber(double value) {
    if (!std::isfinite(value)) return {};
    // The comparison holds for -0 as well, which would otherwise be written with its sign.
    if (value == 0.0) return "0";
    std::array<char, 32> buffer{};
    const auto result = writeReal(buffer.data(), buffer.data() + buffer.size(), value,
                                  std::chars_format::general, 7);
    return std::string(buffer.data(), result.ptr);
}

std::string stationsCsv(const ProfileData& profile, const ModelTable& table,
                        const ModelCurve& curve, const PointMask& mask, const PosteriorBand* band) {
    const GroundPlace place = groundPlaceOf(profile);
    std::string csv = "x_m,v_mv,model_mv,residual_mv,masked" +
                      std::string(band ? ",model_p2.5_mv,model_p97.5_mv" : "") +
                      placeHeader(place) + "\n";
    const std::vector<PointFit> fits = fitAtPoints(profile, table, curve, mask);
    csv.reserve(csv.size() + fits.size() * 48);
    // fits[i] and the profile's index i are the same point, so the number of rows follows the
    // fits.
    for (std::size_t i = 0; i < fits.size(); ++i) {
        csv += csvNumber(widen(profile.x[i]));
        csv += ',';
        csv += csvNumber(widen(profile.v[i]));
        csv += ',';
        if (fits[i].model) {
            csv += csvNumber(*fits[i].model);
            csv += ',';
            csv += csvNumber(fits[i].residual);
        } else {
            // The comma after v is already written, so this one makes both fields empty: a row
            // without a model reads "12,5,,,0".
            csv += ',';
        }
        csv += fits[i].masked ? ",1" : ",0";
        if (band) {
            const auto at = [i](const std::vector<double>& ends) {
                // A band shorter than the profile gives NaN here, which csvNumber turns into an
                // empty field.
                return i < ends.size() ? ends[i] : std::numeric_limits<double>::quiet_NaN();
            };
            csv += ',';
            csv += csvNumber(at(band->stationLow));
            csv += ',';
            csv += csvNumber(at(band->stationHigh));
        }
        csv += placeFields(place, profile.x[i]);
        csv += '\n';
    }
    return csv;
}

std::string curveCsv(const ModelCurve& curve) {
    std::string csv = "x_m,v_mv\n";
    const std::size_t samples = usable(curve.sampleCount, MaxSamples);
    csv.reserve(csv.size() + samples * 24);
    for (std::size_t i = 0; i < samples; ++i) {
        csv += csvNumber(widen(curve.sampleX[i]));
        csv += ',';
        csv += csvNumber(widen(curve.sampleV[i]));
        csv += '\n';
    }
    return csv;
}

std::string bodiesCsv(const ModelTable& table, const GroundPlace& place) {
    std::string csv =
        "row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg" + placeHeader(place) + "\n";
    // nextRow = 4 gives three rows; nextRow = 1 gives the header alone.
    const auto rows = static_cast<std::size_t>(table.bodyCount());
    for (std::size_t i = 0; i < rows; ++i) {
        const BodyRow& row = table.rows[i];
        // An unknown H must not be written from lowerDepth, where its initial 0 would pass for a
        // depth.
        const bool lowerDepth = isSheetRow(row) && table.lowerDepthKnown[i];
        csv += std::to_string(i + 1) + ',' + csvText(row.bodyName.trimmed()) + ',' +
               csvNumber(widen(row.originX)) + ',' + csvNumber(widen(row.moment)) + ',' +
               csvNumber(widen(row.depth)) + ',' +
               (lowerDepth ? csvNumber(widen(table.lowerDepth[i])) : "") + ',' +
               csvNumber(widen(row.polAngle)) + placeFields(place, row.originX) + '\n';
    }
    return csv;
}

}  // namespace korvelan::reporting
