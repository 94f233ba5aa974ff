/*
 * Reads the samples of a chain back for a model and turns 200 of them into percentile bands of the
 * model curve and into regions of each body's position. Text and files both become a LineSource,
 * which can be run again from the start because drawsOf goes over the lines twice: once for the
 * header and the number of samples, once to parse the lines drawn. The ChainDraws it fills go to
 * posteriorBand, which makes one table and one PointModel per draw, evaluates them at the curve's
 * samples and the stations, and takes each body's hulls from the same tables. Reasons for failure
 * come back as text and success as nothing; after a failure the output argument may be partly
 * filled.
 */
#include "reporting/posterior_band.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>

#include "bodies/single_precision.h"
#include "files/stdio_file.h"
#include "fitting/misfit.h"
#include "fitting/refine.h"
#include "formats/free_format.h"
#include "inference/chain_statistics.h"

namespace korvelan::reporting {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Calls `line` with each line of a text, without its line end (LF, or CR LF); a last line
// without one counts when it holds anything. False when the text could not be read.
using LineVisitor = std::function<void(std::string_view)>;
using LineSource = std::function<bool(const LineVisitor&)>;

// `carry` holds the unfinished line from one call to the next, so a line cut by the end of a piece
// is joined to its rest. With the pieces "1,2" and "3\n4", the first call leaves "1,2" in `carry`,
// the second passes on "1,23" and leaves "4". What remains after the last piece is the caller's to
// pass on.
void splitLines(std::string_view text, std::string& carry, const LineVisitor& line) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        std::string_view piece = text.substr(start, end - start);
        if (!carry.empty()) {
            carry += piece;
            piece = carry;
        }
        // The CR is looked for after the joining, so a CR LF whose two characters fell into
        // different pieces is still taken off.
        if (piece.ends_with('\r')) piece.remove_suffix(1);
        line(piece);
        // Cleared only once the visitor has returned, because `piece` may be a view into `carry`.
        // For the same reason a visitor must copy what it wants to keep.
        carry.clear();
    }
    carry += text.substr(start);
}

LineSource textLines(std::string_view text) {
    // The source captures a view, not a copy, so the text must outlive it. Each run starts at the
    // beginning with an empty carry.
    return [text](const LineVisitor& line) {
        std::string carry;
        splitLines(text, carry, line);
        if (!carry.empty()) line(carry);
        return true;
    };
}

// A file's lines, read in pieces: a chain of a gigabyte is never held whole.
LineSource fileLines(std::FILE* file) {
    return [file](const LineVisitor& line) {
        // Lets the same source be run a second time; it also clears an error left on the stream,
        // so the ferror below speaks of this run alone.
        std::rewind(file);
        std::string carry;
        std::array<char, 1 << 16> buffer{};
        for (;;) {
            const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
            splitLines(std::string_view(buffer.data(), n), carry, line);
            // A short read means either the end or an error, and ferror tells which after the
            // loop. By then the visitor has already seen the lines before an error, so callers
            // must look at the result before using what they gathered.
            if (n < buffer.size()) break;
        }
        if (std::ferror(file)) return false;
        if (!carry.empty()) line(carry);
        return true;
    };
}

// The fields of a line, split at its commas, blanks around each taken away.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    // An empty place still counts as a field: "1,,2" gives three, and an empty line gives one. The
    // fields are views into `line` and live no longer than it.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        std::string_view f = line.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
        while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.remove_suffix(1);
        fields.push_back(f);
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// The place of a column in korvelan-fit's order: row by row, each row's parameters in the
// order of FitParameter, the regional's last.
int orderOf(const ChainColumn& c, int rows) {
    // Sixteen places for each row keep the rows apart as long as the values of FitParameter stay
    // below 16. With 2 rows, row 1 starts at 16, row 2 at 32 and the regional at 48, after them
    // both.
    const int p = static_cast<int>(c.parameter);
    return c.row == 0 ? (rows + 1) * 16 + p : c.row * 16 + p;
}

// The header's columns for the model; why they are not its free parameters, or nothing.
std::optional<std::string> columnsOf(std::string_view header, const ModelTable& table,
                                     std::vector<ChainColumn>& columns) {
    // A name is first tried whole as a regional parameter, then split at its last underscore into
    // a row's parameter and the row number, so "x0_2" is x0 of row 2. `columns` grows as names are
    // accepted and keeps the earlier ones when a later one is refused.
    const int rows = table.bodyCount();
    std::vector<bool> given(static_cast<std::size_t>(rows), false);
    for (const std::string_view name : fieldsOf(header)) {
        const std::string quoted = "'" + std::string(name) + "'";
        ChainColumn c;
        const std::size_t underscore = name.rfind('_');
        if (const std::optional<FitParameter> regional = fitParameterNamed(name);
            regional && isRegionalParameter(*regional)) {
            if (!table.regional.on) return quoted + " names the regional, which the model has not";
            c.parameter = *regional;
        } else {
            const std::optional<FitParameter> p =
                underscore == std::string_view::npos
                    ? std::nullopt
                    : fitParameterNamed(name.substr(0, underscore));
            const std::string_view digits = underscore == std::string_view::npos
                                                ? std::string_view{}
                                                : name.substr(underscore + 1);
            // The row number is one or two digits without a leading zero. This keeps stoi within
            // range and refuses row 0, which ChainColumn reserves for the regional and which would
            // give the index -1 below.
            if (!p || isRegionalParameter(*p) || digits.empty() || digits.size() > 2 ||
                digits.find_first_not_of("0123456789") != std::string_view::npos ||
                digits.front() == '0') {
                return quoted + " is no parameter of a row";
            }
            c.row = std::stoi(std::string(digits));
            c.parameter = *p;
            if (c.row > rows) {
                return quoted + " names row " + std::to_string(c.row) + ", and the model has " +
                       std::to_string(rows);
            }
            const BodyRow& row = table.rows[static_cast<std::size_t>(c.row - 1)];
            // Only a sheet has a lower depth, so a column for one on another kind of body shows
            // that the chain was drawn for a different model.
            if (c.parameter == FitParameter::LowerDepth && !isSheetRow(row)) {
                return quoted + ": row " + std::to_string(c.row) + " is a " +
                       std::string(row.bodyName.trimmed());
            }
            given[static_cast<std::size_t>(c.row - 1)] = true;
        }
        // Strictly rising places refuse a name given twice as well as one out of order, since
        // equal places fail the test too.
        if (!columns.empty() && !(orderOf(columns.back(), rows) < orderOf(c, rows))) {
            return quoted + " stands out of the order of the model's parameters, or twice";
        }
        columns.push_back(c);
    }
    // A row without a single column is refused. One that has only some of its parameters passes,
    // and drawnTable then leaves the others at the table's values.
    for (int k = 1; k <= rows; ++k) {
        if (!given[static_cast<std::size_t>(k - 1)]) {
            return "it gives no parameter of row " + std::to_string(k);
        }
    }
    return std::nullopt;
}

std::optional<std::string> drawsOf(const LineSource& lines, const std::string& name,
                                   const ModelTable& table, ChainDraws& draws) {
    // Emptied first, so that nothing of a chain read earlier into the same object mixes with this
    // one.
    draws = ChainDraws{};
    std::string header;
    bool first = true;
    std::size_t samples = 0;
    const bool read = lines([&](std::string_view line) {
        if (first) {
            // Copied, because the view is good only during the call.
            header = line;
            first = false;
        } else {
            // Every line after the header counts as a sample, blank ones included.
            ++samples;
        }
    });
    if (!read) return name + ": it could not be read";
    if (first) return name + ": the chain holds no samples";
    if (std::optional<std::string> bad = columnsOf(header, table, draws.columns)) {
        return name + ": not a chain of this model: " + *bad;
    }
    if (samples == 0) return name + ": the chain holds no samples";
    draws.samples = samples;

    // Sample index (0-based) -> its values, for the samples drawn.
    std::map<std::size_t, std::vector<double>> wanted;
    // Integer division spreads the draws evenly: 1000 samples give the indices 0, 5, 10 .. 995.
    // With 50 samples each index comes up four times, and the map holds 50 entries rather than
    // 200.
    for (std::size_t k = 0; k < BandDraws; ++k) wanted[k * samples / BandDraws];
    const std::size_t width = draws.columns.size();
    std::size_t lineNumber = 0;  // the header is line 1
    std::optional<std::string> bad;
    const bool again = lines([&](std::string_view line) {
        ++lineNumber;
        // A visitor cannot end the pass, so after a bad line the rest are merely counted and the
        // first fault is the one reported.
        if (lineNumber == 1 || bad) return;
        const auto it = wanted.find(lineNumber - 2);
        if (it == wanted.end()) return;
        const std::vector<std::string_view> fields = fieldsOf(line);
        std::vector<double> values;
        for (const std::string_view f : fields) {
            const std::optional<double> v = parseExactNumber(f);
            // Stopping here leaves `values` shorter than `fields`, which the check of both sizes
            // below turns into the error.
            if (!v || !std::isfinite(*v)) break;
            values.push_back(*v);
        }
        if (fields.size() != width || values.size() != width) {
            bad = name + ": line " + std::to_string(lineNumber) + " does not hold " +
                  std::to_string(width) + " numbers";
            return;
        }
        it->second = std::move(values);
    });
    if (!again) return name + ": it could not be read";
    if (bad) return bad;
    // A file can grow or shrink between the two passes. Equal counts also mean that each wanted
    // line was met, so every entry of the map holds `width` values when they are laid out below.
    if (lineNumber != samples + 1) return name + ": it changed while it was read";
    draws.values.reserve(BandDraws * width);
    // Goes by draw, not by map entry, so a sample drawn several times is copied as often and the
    // result always has 200 rows of `width` values.
    for (std::size_t k = 0; k < BandDraws; ++k) {
        const std::vector<double>& v = wanted[k * samples / BandDraws];
        draws.values.insert(draws.values.end(), v.begin(), v.end());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> chainDrawsOf(std::string_view text, const std::string& name,
                                        const ModelTable& table, ChainDraws& draws) {
    return drawsOf(textLines(text), name, table, draws);
}

std::optional<std::string> readChainDraws(const std::string& path, const ModelTable& table,
                                          ChainDraws& draws) {
    struct stat st {};
    const auto cannot = [&path](int error) {
        return "cannot open " + path + ": " + std::generic_category().message(error);
    };
    if (path.empty()) return cannot(ENOENT);
    if (::stat(path.c_str(), &st) != 0) return cannot(errno);
    if (S_ISDIR(st.st_mode)) return cannot(EISDIR);
    // Settled before the file is opened: opening a named pipe could wait for a writer, and the two
    // passes need a file that can be rewound.
    if (!S_ISREG(st.st_mode)) return "cannot open " + path + ": It is not a plain file";
    const StdioFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return cannot(errno != 0 ? errno : EIO);
    // The line source holds only the raw pointer; `file` keeps the stream open until both passes
    // are done.
    return drawsOf(fileLines(file.get()), path, table, draws);
}

namespace {

// The model of draw d: the chain's values in place of its columns' parameters, as
// single-precision reals.
ModelTable drawnTable(const ChainDraws& draws, std::size_t d, const ModelTable& table) {
    // Starting from a copy keeps the held parameters, which have no column, at the model's own
    // values.
    ModelTable t = table;
    const std::size_t width = draws.columns.size();
    for (std::size_t c = 0; c < width; ++c) {
        const ChainColumn& column = draws.columns[c];
        // The values lie draw by draw: with 4 columns, column 1 of draw 2 is at 2 * 4 + 1 = 9.
        const float v = saturateToSingle(draws.values[d * width + c]);
        if (column.row == 0) {
            (column.parameter == FitParameter::Level ? t.regional.level : t.regional.gradient) = v;
            continue;
        }
        const auto i = static_cast<std::size_t>(column.row - 1);
        BodyRow& row = t.rows[i];
        switch (column.parameter) {
            case FitParameter::OriginX:
                row.originX = v;
                break;
            case FitParameter::Moment:
                row.moment = v;
                break;
            case FitParameter::Depth:
                row.depth = v;
                break;
            case FitParameter::LowerDepth:
                t.lowerDepth[i] = v;
                // A sheet whose H is unknown in the table becomes computable once the chain gives
                // it; without the flag posteriorBand would refuse the draw.
                t.lowerDepthKnown[i] = true;
                break;
            case FitParameter::Angle:
                row.polAngle = v;
                break;
            // These belong to the regional, whose columns have row 0 and were dealt with above.
            case FitParameter::Level:
            case FitParameter::Gradient:
                break;
        }
    }
    return t;
}

// The 2.5 and 97.5 % points of the draws' models at each x.
void bandAt(const std::vector<PointModel>& models, std::span<const double> xs,
            std::vector<double>& low, std::vector<double>& high) {
    constexpr std::array<double, 2> Ends{2.5, 97.5};
    std::vector<double> values(models.size());
    low.assign(xs.size(), NaN);
    high.assign(xs.size(), NaN);
    // Each x is taken by itself, so the low and high curves are pointwise limits and need not be
    // the model of any single draw.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (std::size_t d = 0; d < models.size(); ++d) {
            values[d] = models[d].valueAt(xs[i]).value_or(NaN);
        }
        const std::vector<double> q = percentiles(values, Ends);
        low[i] = q[0];
        high[i] = q[1];
    }
}

// Twice the signed area of the triangle o, a, b: positive for an anticlockwise turn in (x, depth),
// zero on a line. For (0,0), (1,0), (0,1) it is 1.
double cross(const SectionPoint& o, const SectionPoint& a, const SectionPoint& b) {
    return (a.x - o.x) * (b.depth - o.depth) - (a.depth - o.depth) * (b.x - o.x);
}

// The convex hull of the points, anticlockwise (Andrew's monotone chain); one point for
// points all alike, the two ends for points on a line.
std::vector<SectionPoint> hullOf(std::vector<SectionPoint> points) {
    // The chain needs the points from left to right, ties by depth; the order also puts equal
    // points side by side, as std::unique requires.
    std::sort(points.begin(), points.end(), [](const SectionPoint& a, const SectionPoint& b) {
        return a.x < b.x || (a.x == b.x && a.depth < b.depth);
    });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const SectionPoint& a, const SectionPoint& b) {
                                 return a.x == b.x && a.depth == b.depth;
                             }),
                 points.end());
    if (points.size() < 3) return points;
    std::vector<SectionPoint> hull(2 * points.size());
    std::size_t k = 0;
    // First pass, from left to right along the side of smaller depth. The last point is dropped
    // while it makes no strict anticlockwise turn, so points in the middle of a straight edge go
    // too.
    for (const SectionPoint& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0) --k;
        hull[k++] = p;
    }
    // Second pass, back from right to left. The rightmost point already ends the first chain, so
    // the pass begins one before it, and `lower` keeps it from taking away points of the first
    // chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
        hull[k++] = points[i];
    }
    // The second pass ends on the starting point again, and that repeat is cut off. For (0,0),
    // (1,1), (2,2) this leaves the two ends.
    hull.resize(k - 1);
    return hull;
}

// Body b's regions: the hulls of the 68 % and 95 % of the draws nearest their mean, by the
// Mahalanobis distance of their covariance (by each coordinate's own spread where the
// covariance is singular, a coordinate that does not vary counting nothing).
BodyRegions regionsOf(const std::vector<ModelTable>& tables, std::size_t b) {
    BodyRegions r;
    r.row = static_cast<int>(b) + 1;
    std::vector<SectionPoint> points;
    for (const ModelTable& t : tables) {
        const BodyRow& row = t.rows[b];
        // Draws without a finite position are left out, so the shares below are of the points that
        // remain, which may be fewer than the draws.
        if (std::isfinite(row.originX) && std::isfinite(row.depth)) {
            points.push_back({widen(row.originX), widen(row.depth)});
        }
    }
    if (points.empty()) return r;
    const auto n = static_cast<double>(points.size());
    double mx = 0.0, mh = 0.0;
    for (const SectionPoint& p : points) {
        mx += p.x / n;
        mh += p.depth / n;
    }
    double sxx = 0.0, shh = 0.0, sxh = 0.0;
    for (const SectionPoint& p : points) {
        // Dividing by n or by n - 1 would make no difference here: it scales all distances alike,
        // and only their order is used.
        sxx += (p.x - mx) * (p.x - mx) / n;
        shh += (p.depth - mh) * (p.depth - mh) / n;
        sxh += (p.x - mx) * (p.depth - mh) / n;
    }
    const double det = sxx * shh - sxh * sxh;
    // det / (sxx * shh) is one minus the squared correlation, so the limit does not depend on the
    // units or the size of the spreads. A correlation too close to 1 or -1 counts as singular,
    // before the division by det loses its meaning.
    const bool full = sxx > 0.0 && shh > 0.0 && det > 1e-9 * sxx * shh;
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - mx, dh = points[i].depth - mh;
        double d2 = 0.0;
        if (full) {
            // The inverse of the 2 x 2 covariance written out. With sxh = 0 it becomes dx * dx /
            // sxx + dh * dh / shh, the sum used in the other branch.
            d2 = (shh * dx * dx - 2.0 * sxh * dx * dh + sxx * dh * dh) / det;
        } else {
            if (sxx > 0.0) d2 += dx * dx / sxx;
            if (shh > 0.0) d2 += dh * dh / shh;
        }
        // The index comes second in the pair, so equal distances are sorted in draw order and the
        // choice is repeatable.
        order.emplace_back(d2, i);
    }
    std::sort(order.begin(), order.end());
    const auto nearest = [&](double share) {
        // Rounded up, so that at least the share asked for is inside: of 10 points the inner
        // region takes 7 and the outer all 10.
        const auto count = static_cast<std::size_t>(std::ceil(share * n));
        std::vector<SectionPoint> chosen;
        for (std::size_t i = 0; i < std::min(count, order.size()); ++i) {
            chosen.push_back(points[order[i].second]);
        }
        return hullOf(std::move(chosen));
    };
    // Both take the first points of the same order, so the inner region cannot reach outside the
    // outer one.
    r.inner = nearest(0.68);
    r.outer = nearest(0.95);
    return r;
}

}  // namespace

std::optional<std::string> posteriorBand(const ChainDraws& draws, const ModelTable& table,
                                         const ProfileData& profile, const ModelCurve& curve,
                                         PosteriorBand& band) {
    band = PosteriorBand{};
    const std::size_t width = draws.columns.size();
    // The values must fill whole draws, or the index arithmetic of drawnTable would run past the
    // end.
    if (width == 0 || draws.values.size() % width != 0) return "the chain gives no draws";
    const std::size_t count = draws.values.size() / width;
    std::vector<ModelTable> tables;
    tables.reserve(count);
    for (std::size_t d = 0; d < count; ++d) tables.push_back(drawnTable(draws, d, table));
    std::vector<PointModel> models;
    models.reserve(count);
    for (const ModelTable& t : tables) {
        models.emplace_back(t, curve);
        // A model that cannot be computed from its rows ends the work, and the loop below only
        // looks for the reason to report. A sheet without its H is named first; the general reason
        // is left for when no such sheet is found. The band is still empty at that point.
        if (models.back().fromRows()) continue;
        for (int k = 1; k <= t.bodyCount(); ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            if (isSheetRow(t.rows[i]) && !t.lowerDepthKnown[i]) {
                return "the H of sheet row " + std::to_string(k) +
                       " is neither in the model nor in the chain";
            }
        }
        return "a row of the model is no sphere, cylinder or sheet";
    }
    band.samples = draws.samples;
    band.draws = count;
    std::vector<double> xs;
    // The count is brought into 0 .. MaxSamples before it bounds an index, so a negative one gives
    // an empty band. The stations below are treated alike.
    for (std::size_t i = 0;
         i < static_cast<std::size_t>(std::clamp(curve.sampleCount, 0, MaxSamples)); ++i) {
        xs.push_back(widen(curve.sampleX[i]));
    }
    bandAt(models, xs, band.curveLow, band.curveHigh);
    xs.clear();
    for (std::size_t i = 0;
         i < static_cast<std::size_t>(std::clamp(profile.pointCount, 0, MaxPoints)); ++i) {
        xs.push_back(widen(profile.x[i]));
    }
    bandAt(models, xs, band.stationLow, band.stationHigh);
    // One entry for each body, even one without a finite draw, so that the place in `regions`
    // matches the row of the table.
    for (std::size_t b = 0; b < static_cast<std::size_t>(table.bodyCount()); ++b) {
        band.regions.push_back(regionsOf(tables, b));
    }
    return std::nullopt;
}

}  // namespace korvelan::reporting
