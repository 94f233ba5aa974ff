// The Python module's compiled half, korvelan._korvelan: the profile and model records
// to and from plain Python values (dicts, lists, numpy arrays), and the tools' own work on
// them: the data and model file readers, Model saving, the misfit's model at any x, and one
// job of korvelan-fit (reporting/fit_command.h) on records held in memory. korvelan/
// __init__.py makes the objects and docstrings a user sees of them.
//
// Every call that does real work lets go of the GIL while it works on its own records, so
// threads of one interpreter run searches side by side; nothing here is shared between calls.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "fitting/bounds.h"
#include "fitting/misfit.h"
#include "formats/data_columns.h"
#include "formats/data_file.h"
#include "formats/model_format.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "records/workspace.h"
#include "reporting/command_line.h"
#include "reporting/fit_command.h"
#include "reporting/fit_options.h"
#include "reporting/ground_place.h"
#include "reporting/model_source.h"
#include "reporting/output_files.h"
#include "reporting/search_report.h"

namespace py = pybind11;
using namespace korvelan;
using namespace korvelan::reporting;

namespace {

using Reals = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Errors of input are ValueError, of files OSError; both carry the tools' words.
[[noreturn]] void badInput(const std::string& message) { throw py::value_error(message); }
[[noreturn]] void fileError(const std::string& message) {
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

// A numpy array holding a copy of the values.
template <class T>
py::array_t<double> realArray(const T* values, std::size_t n) {
    py::array_t<double> a(static_cast<py::ssize_t>(n));
    double* out = a.mutable_data();
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(values[i]);
    return a;
}

// A one-dimensional array of reals taken from any sequence; `what` names it in messages.
Reals realsOf(const py::handle& values, const char* what) {
    Reals a = Reals::ensure(values);
    if (!a) {
        PyErr_Clear();
        badInput(std::string(what) + " is not an array of numbers");
    }
    if (a.ndim() != 1) badInput(std::string(what) + " is not one-dimensional");
    return a;
}

std::optional<std::string> optionalText(const py::handle& value) {
    if (value.is_none()) return std::nullopt;
    return py::cast<std::string>(value);
}

// --- profiles

py::object surveyLineValue(const SurveyLine& line) {
    return py::make_tuple(line.easting, line.northing, line.azimuth);
}

// A profile's fields as Profile(**fields) takes them.
py::dict profileFields(const float* x, const float* v, std::size_t n, const std::string& name) {
    py::dict d;
    d["x"] = realArray(x, n);
    d["v"] = realArray(v, n);
    d["name"] = name;
    return d;
}

// One profile of a data file, as File input holds it, with what reading it told.
py::dict dataProfileFields(const std::string& path, const DataProfile& p) {
    auto records = std::make_unique<Workspace>();
    const std::string name = p.isLine ? path + ": line " + p.lineValue : path;
    const DataReading reading = takeDataProfile(name, p, *records);
    if (!reading.read) badInput(reading.message);
    const ProfileData& held = records->profile;
    py::dict d = profileFields(held.x.data(), held.v.data(),
                               static_cast<std::size_t>(held.pointCount), path);
    d["line_value"] = p.isLine ? py::cast(p.lineValue) : py::none();
    d["reversed"] = p.reversed;
    d["x_offset"] = p.hasXOffset ? py::cast(p.xOffset) : py::none();
    d["survey_line"] = p.hasSurveyLine ? surveyLineValue(p.surveyLine) : py::none();
    d["notes"] = reading.notes;
    d["points_dropped"] = p.pointsDropped();
    d["farthest_from_line"] = p.hasSurveyLine ? py::cast(p.farthestFromLine) : py::none();
    d["line_length"] = p.hasSurveyLine ? py::cast(p.lineLength) : py::none();
    return d;
}

// read_data(path, columns, line): a list of the profiles' fields, and whether the file has a
// line column (then the list is its lines).
py::tuple readData(const std::string& path, const py::object& columns, const py::object& line) {
    std::optional<ColumnRequest> request;
    std::optional<LineChoice> choice;
    std::string why;
    if (const std::optional<std::string> text = optionalText(columns)) {
        request = parseColumnRequest(*text, why);
        if (!request) badInput("option '--columns' " + why);
    }
    if (const std::optional<std::string> text = optionalText(line)) {
        choice = parseLineChoice(*text, why);
        if (!choice) badInput("option '--line' " + why);
    }
    DataFileReading reading;
    {
        py::gil_scoped_release released;
        std::string text;
        // A file that cannot be read at all is the system's error; one that holds no
        // profile, the input's.
        if (std::optional<std::string> whyNot = readInputFile(path, text)) {
            py::gil_scoped_acquire held;
            fileError(*whyNot);
        }
        reading = readDataFile(path, request, choice);
    }
    if (!reading.contents) badInput(reading.message);
    py::list profiles;
    bool lines = false;
    for (const DataProfile& p : reading.contents->profiles) {
        profiles.append(dataProfileFields(path, p));
        lines = lines || p.isLine;
    }
    return py::make_tuple(profiles, lines);
}

// profile_of_points(x, v): the single-precision x and V a profile of these points holds
// (as a data file of them would), whether they were reversed, and the offset.
py::tuple profileOfPointsCall(const py::handle& xs, const py::handle& vs) {
    const Reals x = realsOf(xs, "x"), v = realsOf(vs, "v");
    const auto n = static_cast<std::size_t>(x.size());
    if (static_cast<std::size_t>(v.size()) != n) {
        badInput("x and v differ in length (" + std::to_string(n) + " and " +
                 std::to_string(v.size()) + " points)");
    }
    if (n == 0) badInput("the profile holds no points");
    if (n > static_cast<std::size_t>(MaxPoints)) {
        badInput("a profile holds at most " + std::to_string(MaxPoints) + " points, not " +
                 std::to_string(n));
    }
    DataProfile p;
    const std::optional<std::size_t> beyond =
        profileOfPoints({x.data(), n}, {v.data(), n}, p);
    if (beyond) {
        const std::size_t i = *beyond;
        const bool xBad = !std::isfinite(x.data()[i]);
        const bool vBad = !std::isfinite(v.data()[i]);
        badInput("point " + std::to_string(i + 1) + " holds " +
                 (xBad || vBad ? std::string("a number that is not finite (") +
                                     (xBad ? "x" : "V") + ")"
                               : std::string("a number out of range")));
    }
    if (p.turnsBackAt > 0) badInput(turnBackWords(p.turnsBackAt));
    return py::make_tuple(realArray(p.x.data(), n), realArray(p.v.data(), n), p.reversed,
                          p.hasXOffset ? py::cast(p.xOffset) : py::none());
}

// A Profile's fields as a data file's profile holds them (x and v as it holds them, of one
// length, 1 to MaxPoints): only its points, with no record of the whole capacity between.
DataProfile dataProfileOf(const py::handle& profile) {
    const Reals x = realsOf(profile.attr("x"), "x"), v = realsOf(profile.attr("v"), "v");
    const auto n = static_cast<std::size_t>(x.size());
    if (static_cast<std::size_t>(v.size()) != n || n == 0 ||
        n > static_cast<std::size_t>(MaxPoints)) {
        badInput("the profile's x and v must hold 1 to " + std::to_string(MaxPoints) +
                 " points each");
    }
    DataProfile data;
    data.x.resize(n);
    data.v.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        data.x[i] = static_cast<float>(x.data()[i]);
        data.v[i] = static_cast<float>(v.data()[i]);
    }
    const py::object offset = profile.attr("x_offset");
    const py::object line = profile.attr("survey_line");
    data.hasXOffset = !offset.is_none();
    data.xOffset = data.hasXOffset ? py::cast<double>(offset) : 0.0;
    data.hasSurveyLine = !line.is_none();
    if (data.hasSurveyLine) {
        const auto [e, n0, azimuth] = py::cast<std::tuple<double, double, double>>(line);
        data.surveyLine = SurveyLine{e, n0, azimuth};
    }
    return data;
}

// Fills the profile of `records` from a Profile's fields (x and v already as it holds them),
// zeros beyond its points.
void putProfile(const py::handle& profile, ProfileData& held) {
    const DataProfile data = dataProfileOf(profile);
    held.x.fill(0.0f);
    held.v.fill(0.0f);
    std::copy(data.x.begin(), data.x.end(), held.x.begin());
    std::copy(data.v.begin(), data.v.end(), held.v.begin());
    held.pointCount = static_cast<std::int32_t>(data.x.size());
    held.hasXOffset = data.hasXOffset;
    held.xOffset = data.xOffset;
    held.hasSurveyLine = data.hasSurveyLine;
    if (held.hasSurveyLine) held.surveyLine = data.surveyLine;
}

// --- models

const char* const NotABody = "is not a body (sphere, cylinder or sheet)";

// A row of the table from a Body: its values as the table holds them (single precision).
BodyRow rowOf(const py::handle& body, int row, float& lowerDepth, bool& lowerKnown) {
    const std::string name = py::cast<std::string>(body.attr("model"));
    if (name.size() > 8) {
        badInput("row " + std::to_string(row) + ": '" + name + "' " + NotABody);
    }
    BodyRow r;
    r.bodyName = FixedText<8>(name);
    r.originX = py::cast<float>(body.attr("x0"));
    r.moment = py::cast<float>(body.attr("M"));
    r.depth = py::cast<float>(body.attr("h"));
    r.polAngle = py::cast<float>(body.attr("angle"));
    const py::object lower = body.attr("H");
    lowerKnown = !lower.is_none();
    lowerDepth = lowerKnown ? py::cast<float>(lower) : 0.0f;
    return r;
}

void putRows(const py::handle& bodies, ModelTable& table) {
    const py::list list(py::reinterpret_borrow<py::object>(bodies));
    if (list.size() > static_cast<std::size_t>(MaxBodies)) {
        badInput(std::to_string(list.size()) + " bodies are more than the table holds (" +
                 std::to_string(MaxBodies) + ")");
    }
    for (std::size_t k = 0; k < list.size(); ++k) {
        float lower = 0.0f;
        bool known = false;
        table.rows[k] = rowOf(list[k], static_cast<int>(k + 1), lower, known);
        table.lowerDepth[k] = lower;
        table.lowerDepthKnown[k] = known;
        table.valuesAsFound[k] = py::cast<bool>(list[k].attr("as_found"));
    }
    table.nextRow = static_cast<float>(list.size()) + 1.0f;
}

void putRegional(const py::handle& regional, RegionalBackground& r) {
    r = RegionalBackground{};
    if (regional.is_none()) return;
    r.on = true;
    r.centreX = py::cast<float>(regional.attr("xc"));
    r.level = py::cast<float>(regional.attr("level"));
    r.gradient = py::cast<float>(regional.attr("gradient"));
}

// The records of a Model, as Model input leaves them for its file: the rows, the profile
// (its span left to be filled), the curve, the regional and the masks.
std::unique_ptr<Workspace> modelRecords(const py::handle& model) {
    auto contents = std::make_unique<ModelFileContents>();
    const auto scratchHeld = std::make_unique<Workspace>();
    Workspace& scratch = *scratchHeld;
    putProfile(model.attr("profile"), scratch.profile);
    putRows(model.attr("bodies"), scratch.table);
    putRegional(model.attr("regional"), scratch.table.regional);
    const py::object count = model.attr("body_count");
    const auto rows = static_cast<std::int32_t>(py::len(model.attr("bodies")));
    // The count as read when it names the rows held; otherwise the rows held.
    float bodyCount = static_cast<float>(rows);
    if (!count.is_none()) {
        const float asRead = py::cast<float>(count);
        if (std::isfinite(asRead) && asRead >= 0.0f && std::trunc(asRead) == float(rows)) {
            bodyCount = asRead;
        }
    }
    for (const py::handle point : model.attr("masks")) {
        const long long k = py::cast<long long>(point);
        if (k < 1 || k > scratch.profile.pointCount) {
            badInput("--mask " + std::to_string(k) + ": the profile has " +
                     std::to_string(scratch.profile.pointCount) + " points");
        }
        contents->masked[static_cast<std::size_t>(k - 1)] = true;
    }
    const py::object curve = model.attr("curve");
    if (!curve.is_none()) {
        const Reals sx = realsOf(curve.attr("sample_x"), "sample_x");
        const Reals sv = realsOf(curve.attr("sample_v"), "sample_v");
        const auto n = static_cast<std::size_t>(sx.size());
        if (static_cast<std::size_t>(sv.size()) != n || n > static_cast<std::size_t>(MaxSamples)) {
            badInput("the curve's sample_x and sample_v must hold 0 to " +
                     std::to_string(MaxSamples) + " samples each");
        }
        contents->sampleX.resize(n);
        contents->sampleV.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            contents->sampleX[i] = static_cast<float>(sx.data()[i]);
            contents->sampleV[i] = static_cast<float>(sv.data()[i]);
        }
        contents->sampleCount = static_cast<std::int32_t>(n);
        contents->samplesInFile = contents->sampleCount;
    }
    contents->complete = true;
    contents->bodyCount = bodyCount;
    contents->rowCount = rows;
    contents->rows = scratch.table.rows;
    contents->lowerDepth = scratch.table.lowerDepth;
    contents->lowerDepthKnown = scratch.table.lowerDepthKnown;
    contents->valuesAsFound = scratch.table.valuesAsFound;
    contents->regional = scratch.table.regional;
    contents->pointCount = scratch.profile.pointCount;
    contents->pointsInFile = contents->pointCount;
    const auto points = static_cast<std::ptrdiff_t>(std::clamp<std::int32_t>(
        scratch.profile.pointCount, 0, static_cast<std::int32_t>(MaxPoints)));
    contents->x.assign(scratch.profile.x.begin(), scratch.profile.x.begin() + points);
    contents->v.assign(scratch.profile.v.begin(), scratch.profile.v.begin() + points);
    contents->hasXOffset = scratch.profile.hasXOffset;
    contents->xOffset = scratch.profile.xOffset;
    contents->hasSurveyLine = scratch.profile.hasSurveyLine;
    contents->surveyLine = scratch.profile.surveyLine;
    auto records = std::make_unique<Workspace>();
    applyModelFile(*contents, records->table, records->profile, records->curve);
    return records;
}

// A model's fields as Model(**fields) takes them, but for its profile (given by the caller):
// its rows as Body fields, the regional, the masks, the curve.
py::dict modelFields(const ModelTable& table, const ModelCurve& curve, int pointCount) {
    py::list bodies;
    for (int k = 0; k < table.bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k);
        const BodyRow& r = table.rows[i];
        py::dict b;
        b["model"] = std::string(r.bodyName.trimmed());
        b["x0"] = static_cast<double>(r.originX);
        b["M"] = static_cast<double>(r.moment);
        b["h"] = static_cast<double>(r.depth);
        b["H"] = isSheetRow(r) && table.lowerDepthKnown[i]
                     ? py::cast(static_cast<double>(table.lowerDepth[i]))
                     : py::none();
        b["angle"] = static_cast<double>(r.polAngle);
        b["as_found"] = table.valuesAsFound[i];
        bodies.append(b);
    }
    py::dict d;
    d["bodies"] = bodies;
    if (table.regional.on) {
        py::dict r;
        r["xc"] = static_cast<double>(table.regional.centreX);
        r["level"] = static_cast<double>(table.regional.level);
        r["gradient"] = static_cast<double>(table.regional.gradient);
        d["regional"] = r;
    } else {
        d["regional"] = py::none();
    }
    py::list masks;
    for (int i = 0; i < pointCount && i < MaxPoints; ++i) {
        if (table.masked[static_cast<std::size_t>(i)]) masks.append(i + 1);
    }
    d["masks"] = masks;
    const auto samples = static_cast<std::size_t>(std::clamp(curve.sampleCount, 0, MaxSamples));
    py::dict c;
    c["sample_x"] = realArray(curve.sampleX.data(), samples);
    c["sample_v"] = realArray(curve.sampleV.data(), samples);
    d["curve"] = c;
    d["body_count"] = static_cast<double>(table.nextRow - 1.0f);
    return d;
}

// read_model(path): the model's fields, its profile's among them, and what reading told.
py::dict readModelCall(const std::string& path) {
    auto records = std::make_unique<Workspace>();
    ModelReading reading;
    {
        py::gil_scoped_release released;
        std::string text;
        if (std::optional<std::string> why = readInputFile(path, text)) {
            py::gil_scoped_acquire held;
            fileError(*why);
        }
        reading = readModel(path, *records);
    }
    if (!reading.read) badInput(reading.message);
    const ProfileData& p = records->profile;
    py::dict profile =
        profileFields(p.x.data(), p.v.data(), static_cast<std::size_t>(p.pointCount), path);
    profile["x_offset"] = p.hasXOffset ? py::cast(p.xOffset) : py::none();
    profile["survey_line"] = p.hasSurveyLine ? surveyLineValue(p.surveyLine) : py::none();
    py::dict d = modelFields(records->table, records->curve, p.pointCount);
    d["profile"] = profile;
    py::list notes;
    if (reading.asteriskRow > 0) notes.append(asteriskReadWords(reading.asteriskRow));
    d["notes"] = notes;
    return d;
}

// write_model(model, path, recompute): written as Model saving writes it, completely or
// not at all. The warning for a value written as asterisks, or nothing.
std::optional<std::string> writeModelCall(const py::handle& model, const std::string& path,
                                          bool recompute) {
    std::unique_ptr<Workspace> records = modelRecords(model);
    std::optional<OutputFailure> failure;
    {
        py::gil_scoped_release released;
        if (recompute) {
            // From the first point to the last, as korvelan-fit computes the curve it writes.
            if (!computedCurve(pointSpan(records->profile), records->table, records->curve)) {
                py::gil_scoped_acquire held;
                badInput(
                    "the curve cannot be computed: a row is no body, or a sheet's H is not "
                    "known");
            }
        }
        failure = writeOutputs(
            {{path, formatModelFile(records->table, records->profile, records->curve)}});
    }
    if (failure) fileError("cannot write " + failure->name + ": " + failure->why);
    if (const int row = firstRowWithTooWideField(records->table); row > 0) {
        // The tools' warning, without a program's name before it or the line's end.
        std::string warning = asteriskWrittenWarning("", path, row);
        warning = warning.substr(2);
        if (!warning.empty() && warning.back() == '\n') warning.pop_back();
        return warning;
    }
    return std::nullopt;
}

// --- the misfit's model at any x

py::array_t<double> forwardCall(const py::handle& bodies, const py::handle& xs,
                                const py::handle& regional) {
    const Reals x = realsOf(xs, "x");
    const auto n = static_cast<std::size_t>(x.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x.data()[i])) {
            badInput("x[" + std::to_string(i) + "] is not a finite number");
        }
    }
    auto table = std::make_unique<ModelTable>();
    putRows(bodies, *table);
    putRegional(regional, table->regional);
    for (int k = 1; k <= table->bodyCount(); ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const BodyRow& row = table->rows[i];
        const std::optional<BodyModel> model = modelOfRow(row);
        if (!model) {
            badInput("row " + std::to_string(k) + ": '" + std::string(row.bodyName.trimmed()) +
                     "' " + NotABody);
        }
        if (*model == BodyModel::Sheet && !table->lowerDepthKnown[i]) {
            badInput("row " + std::to_string(k) + ": the sheet's H is not known");
        }
    }
    py::array_t<double> values(static_cast<py::ssize_t>(n));
    double* out = values.mutable_data();
    const double* in = x.data();
    {
        py::gil_scoped_release released;
        if (table->bodyCount() == 0) {
            // The background alone.
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = table->regional.on ? regionalValue(table->regional, in[i]) : 0.0;
            }
        } else {
            // The rows give the model at every x; a curve must only exist, as the misfit
            // has no model without one.
            auto curve = std::make_unique<ModelCurve>();
            curve->sampleCount = 1;
            PointModel(*table, *curve).valuesAt({in, n}, {out, n});
        }
    }
    return values;
}

// --- korvelan-fit's work on a held profile or model

// The free parameters' names, as the chain's CSV header names them: its first line.
std::vector<std::string> chainNames(const Posterior& post) {
    std::string header;
    writeSamplesCsv(post, [&header](std::string_view piece) {
        header.append(piece.substr(0, piece.find('\n')));
        return false;  // the header is all that is wanted
    });
    std::vector<std::string> names;
    std::size_t start = 0;
    while (!header.empty() && start <= header.size()) {
        const std::size_t comma = std::min(header.find(',', start), header.size());
        names.push_back(header.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// fit(arguments, source, is_model): korvelan-fit ARGUMENTS on the Profile or Model `source`:
// the JSON text of its report, the fields of the model found, and for a posterior its chain
// (samples x parameters, without a copy) and the parameters' names.
py::tuple fitCall(const std::vector<std::string>& arguments, const py::handle& source,
                  bool isModel) {
    std::vector<std::string_view> args(arguments.begin(), arguments.end());
    auto options = std::make_unique<FitOptions>();
    CommandLine line;
    if (std::optional<std::string> bad = parseFitOptions(args, *options, line)) badInput(*bad);
    options->json = true;

    const py::object profile = isModel ? source.attr("profile") : py::object(py::reinterpret_borrow<py::object>(source));
    HeldRecords held;
    const std::string name = py::cast<std::string>(profile.attr("name"));
    held.line = optionalText(profile.attr("line_value"));
    held.name = (name.empty() ? std::string("profile") : name) +
                (held.line ? ": line " + *held.line : std::string());
    for (const py::handle note : source.attr("notes")) held.notes.push_back(py::cast<std::string>(note));
    if (isModel) {
        held.records = modelRecords(source);
    } else {
        held.records = std::make_unique<Workspace>();
        const DataProfile data = dataProfileOf(profile);
        // As File input takes a profile: its span from its first and last point. What
        // reading it told is the Profile's own (its notes).
        (void)takeDataProfile(held.name, data, *held.records);
        const py::object dropped = profile.attr("points_dropped");
        held.pointsDropped = py::cast<std::size_t>(dropped);
    }
    held.place = groundPlaceOf(held.records->profile);
    // A model file keeps the survey line, not its stations' scatter.
    if (const py::object far = profile.attr("farthest_from_line"); !isModel && !far.is_none()) {
        held.place.farthestFromLine = py::cast<double>(far);
        held.place.lineLength = py::cast<double>(profile.attr("line_length"));
    }
    const int points = held.records->profile.pointCount;

    HeldFit fit;
    {
        py::gil_scoped_release released;
        fit = fitHeld(*options, std::move(held));
    }
    if (fit.status != 0) badInput(fit.error);
    py::dict model = modelFields(fit.fit->table, fit.fit->curve, points);
    py::object chain = py::none();
    py::object names = py::none();
    if (fit.posterior) {
        Posterior& post = *fit.posterior;
        names = py::cast(chainNames(post));
        const auto p = static_cast<py::ssize_t>(post.parameters.size());
        const auto n = static_cast<py::ssize_t>(post.samples);
        // The chain handed over as it is: the array's memory stays the vector's.
        auto* values = new std::vector<double>(std::move(post.chain));
        const py::capsule owner(values, [](void* v) { delete static_cast<std::vector<double>*>(v); });
        chain = py::array_t<double>({n, p}, values->data(), owner);
    }
    return py::make_tuple(fit.report, model, chain, names);
}

}  // namespace

PYBIND11_MODULE(_korvelan, m) {
    m.doc() = "The compiled half of the korvelan module: see korvelan's own help.";
    m.attr("__version__") = KORVELAN_VERSION;
    m.attr("MAX_POINTS") = MaxPoints;
    m.attr("MAX_BODIES") = MaxBodies;
    m.attr("MAX_SAMPLES") = MaxSamples;
    m.def("read_data", &readData);
    m.def("read_model", &readModelCall);
    m.def("write_model", &writeModelCall);
    m.def("profile_of_points", &profileOfPointsCall);
    m.def("forward", &forwardCall);
    m.def("fit", &fitCall);
    m.def("option_known", [](const std::string& name) { return fitOptionKnown(name); });
}
