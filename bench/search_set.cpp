#include "bench/search_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/paired.h"
#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "records/interpretation.h"
#include "records/profile.h"
#include "tests/fitting/sample_models.h"

namespace korvelan::bench {

namespace {

using testing::TrueBody;

// The set's seed: the same profiles at every run, on every machine.
constexpr std::uint64_t SetSeed = 2718281;
constexpr int ProfilesPerClass = 8;
// A solver succeeds where its RMS is within 2 % of the lower of the true model's and the
// best found: noise alone lets a fit stand a little below the truth, and the model file's
// 2 decimals a little above the best.
constexpr double SuccessFactor = 1.02;
// The largest moment a body of the set is given: within what the 9-column field holds.
constexpr double MostMoment = 900000.0;

// What makes a profile hard, one class of the set each.
enum class Kind {
    Sphere,
    Cylinder,
    Sheet,
    DeepSphere,
    SameModelPair,
    WeakBesideStrong,
    OverlappingSheets,
    ThreeBodies,
};
constexpr std::array<std::string_view, 8> KindNames = {
    "one sphere",        "one cylinder",       "one sheet",          "a deep sphere",
    "a same-model pair", "weak beside strong", "overlapping sheets", "three bodies",
};

// splitmix64: a small generator whose sequence is fixed by its seed alone, with the
// distributions written out here, so that the set is the same with any standard library.
class SetRandom {
  public:
    explicit SetRandom(std::uint64_t seed) : state_(seed) {}
    double uniform() {  // within [0, 1)
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    double logBetween(double low, double high) { return low * std::pow(high / low, uniform()); }
    int below(int n) { return std::min(n - 1, static_cast<int>(uniform() * n)); }
    double gaussian() {  // Box and Muller
        const double u = 1.0 - uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * uniform());
    }

  private:
    std::uint64_t state_;
};

// A model of the set: its bodies in table order and the regional (off or on).
struct SetModel {
    std::vector<TrueBody> bodies;
    RegionalBackground regional;
};

struct SetProfile {
    std::string name;  // of its data file
    Kind kind = Kind::Sphere;
    SetModel truth;
    std::vector<float> x, v;  // as the data file holds them
};

// The model at the points as the program computes it there: each body by its formula at the
// point's own x (a value that is not finite adds nothing), plus the regional.
class ModelAtPoints {
  public:
    explicit ModelAtPoints(const SetModel& model) : model_(model) {
        for (const TrueBody& b : model.bodies) formulas_.push_back(testing::formulaOf(b));
    }
    double at(float x) const {
        const double point = x;
        double value = 0.0;
        for (std::size_t k = 0; k < formulas_.size(); ++k) {
            const double body =
                formulas_[k].valueAt(point - static_cast<double>(model_.bodies[k].originX));
            if (std::isfinite(body)) value += body;
        }
        return model_.regional.on ? value + regionalValue(model_.regional, point) : value;
    }

  private:
    const SetModel& model_;
    std::vector<BodyFormula> formulas_;
};

double rmsAt(const SetModel& model, const std::vector<float>& x, const std::vector<float>& v) {
    const ModelAtPoints m(model);
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double r = static_cast<double>(v[i]) - m.at(x[i]);
        sum += r * r;
    }
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

float twoDecimals(double value) {
    return static_cast<float>(std::round(value * 100.0) / 100.0);
}

// The stations of a profile: 30 to 2000 of them (as many of each order of magnitude), a
// spacing of 0.5 to 10 m, from a start anywhere between -200 m and 2 km.
struct Geometry {
    int points = 0;
    double step = 1, start = 0, length = 1;
    double at(double fraction) const { return start + fraction * length; }
};

Geometry geometryOf(SetRandom& r) {
    constexpr double Steps[] = {0.5, 1, 2, 5, 10};
    Geometry g;
    g.points = static_cast<int>(std::lround(r.logBetween(30, 2000)));
    g.step = Steps[r.below(5)];
    g.start = g.step * std::floor(r.between(-200, 2000) / g.step);
    g.length = g.step * (g.points - 1);
    return g;
}

// A depth for a body of the profile: from 1 % of its length (and 1.5 spacings) to `most` of
// it (and 3 spacings), as many of each order of magnitude.
double depthOf(const Geometry& g, SetRandom& r, double most = 0.12) {
    return r.logBetween(std::max(1.5 * g.step, 0.01 * g.length),
                        std::max(most * g.length, 3.0 * g.step));
}

BodyModel anyModel(SetRandom& r) {
    constexpr BodyModel Models[] = {BodyModel::Sphere, BodyModel::Cylinder, BodyModel::Sheet};
    return Models[r.below(3)];
}

// A body at x0 and depth h whose anomaly reaches about `amplitude` mV, its moment within
// what its field holds (a deep sphere's may then be weaker), its values as the model
// file's columns hold them. A sphere or cylinder is polarised in any direction; a sheet
// dips at 25 to 155 degrees and reaches 1 to 8 times its top's depth below it.
TrueBody makeBody(BodyModel model, double x0, double h, double amplitude, SetRandom& r) {
    TrueBody b{model, twoDecimals(x0), 0, twoDecimals(h), 0, 0};
    switch (model) {
        case BodyModel::Sphere:
            b.moment = twoDecimals(std::min(amplitude * h * h / SphereScale, MostMoment));
            b.polAngle = twoDecimals(r.between(0, 360));
            break;
        case BodyModel::Cylinder:
            b.moment = twoDecimals(std::min(amplitude * h, MostMoment));
            b.polAngle = twoDecimals(r.between(0, 360));
            break;
        case BodyModel::Sheet:
            b.lowerDepth = static_cast<float>(static_cast<double>(b.depth) * r.logBetween(2, 9));
            b.moment = twoDecimals((r.uniform() < 0.5 ? -0.5 : 0.5) * amplitude);
            b.polAngle = twoDecimals(r.between(25, 155));
            break;
    }
    return b;
}

// Two places `separation` apart (at most 60 % of the profile) within its middle 60 %, in
// either order.
std::pair<double, double> pairPlaces(const Geometry& g, double separation, SetRandom& r) {
    const double s = std::min(separation, 0.6 * g.length);
    const double centre = r.between(g.at(0.2) + s / 2, g.at(0.8) - s / 2);
    if (r.uniform() < 0.5) return {centre + s / 2, centre - s / 2};
    return {centre - s / 2, centre + s / 2};
}

std::vector<TrueBody> bodiesOf(Kind kind, const Geometry& g, SetRandom& r) {
    const auto amplitude = [&r] { return r.logBetween(20, 300); };
    std::vector<TrueBody> bodies;
    switch (kind) {
        case Kind::Sphere:
        case Kind::Cylinder:
        case Kind::Sheet: {
            const BodyModel model = kind == Kind::Sphere     ? BodyModel::Sphere
                                    : kind == Kind::Cylinder ? BodyModel::Cylinder
                                                             : BodyModel::Sheet;
            const double x0 = r.between(g.at(0.2), g.at(0.8));
            bodies.push_back(makeBody(model, x0, depthOf(g, r), amplitude(), r));
            break;
        }
        case Kind::DeepSphere: {
            const double x0 = r.between(g.at(0.3), g.at(0.7));
            const double h = std::max(g.length * r.between(0.25, 0.6), 3.0 * g.step);
            bodies.push_back(makeBody(BodyModel::Sphere, x0, h, amplitude(), r));
            break;
        }
        case Kind::SameModelPair: {
            const BodyModel model = anyModel(r);
            const double h1 = depthOf(g, r), h2 = depthOf(g, r);
            const auto [x1, x2] = pairPlaces(g, r.between(1.5, 5) * (h1 + h2) / 2, r);
            const double a = amplitude();
            bodies.push_back(makeBody(model, x1, h1, a, r));
            bodies.push_back(makeBody(model, x2, h2, a * r.between(0.4, 1.5), r));
            break;
        }
        case Kind::WeakBesideStrong: {
            const BodyModel strong = anyModel(r), weak = anyModel(r);
            const double h1 = depthOf(g, r), h2 = depthOf(g, r);
            const auto [x1, x2] = pairPlaces(g, r.between(2.5, 5) * (h1 + h2) / 2, r);
            const double a = amplitude();
            bodies.push_back(makeBody(strong, x1, h1, a, r));
            bodies.push_back(makeBody(weak, x2, h2, a * r.between(0.08, 0.2), r));
            break;
        }
        case Kind::OverlappingSheets: {
            const double h1 = depthOf(g, r), h2 = depthOf(g, r);
            const auto [x1, x2] = pairPlaces(g, r.between(0.2, 1.2) * (h1 + h2) / 2, r);
            const double a = amplitude();
            bodies.push_back(makeBody(BodyModel::Sheet, x1, h1, a, r));
            bodies.push_back(makeBody(BodyModel::Sheet, x2, h2, a * r.between(0.5, 1.5), r));
            break;
        }
        case Kind::ThreeBodies:
            for (const double place : {0.2, 0.5, 0.8}) {
                const double x0 = g.at(place + r.between(-0.06, 0.06));
                bodies.push_back(makeBody(anyModel(r), x0, depthOf(g, r, 0.08), amplitude(), r));
            }
            break;
    }
    // Table order: spheres, then cylinders, then sheets, as korvelan-fit --bodies takes them.
    std::stable_sort(bodies.begin(), bodies.end(),
                     [](const TrueBody& a, const TrueBody& b) { return a.model < b.model; });
    return bodies;
}

// Profile `index` of the set: its class, its stations, its bodies, on every other profile of
// a class a regional line (a level of up to 40 mV, a gradient that changes it by up to the
// bodies' largest anomaly over the profile), and Gaussian noise of 0.3 to 3 % of that
// anomaly.
SetProfile makeProfile(int index) {
    constexpr int Kinds = static_cast<int>(KindNames.size());
    SetRandom r(SetSeed * 1000 + static_cast<std::uint64_t>(index));
    SetProfile p;
    char name[32];
    std::snprintf(name, sizeof name, "SET%02d.DAT", index + 1);
    p.name = name;
    p.kind = static_cast<Kind>(index % Kinds);
    const Geometry g = geometryOf(r);
    p.truth.bodies = bodiesOf(p.kind, g, r);
    for (int i = 0; i < g.points; ++i) p.x.push_back(static_cast<float>(g.start + g.step * i));

    const SetModel alone{p.truth.bodies, {}};
    const ModelAtPoints bodies(alone);
    std::vector<double> anomaly;
    double largest = 0.0;
    for (const float x : p.x) {
        anomaly.push_back(bodies.at(x));
        largest = std::max(largest, std::fabs(anomaly.back()));
    }
    RegionalBackground& regional = p.truth.regional;
    if ((index / Kinds) % 2 == 1) {
        regional.on = true;
        regional.centreX = (p.x.front() + p.x.back()) / 2;
        regional.level = twoDecimals(r.between(-40, 40));
        regional.gradient = static_cast<float>(r.between(-1, 1) * largest / g.length);
    }
    const double noise = std::max(largest * r.logBetween(0.003, 0.03), 0.01);
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        const double line = regional.on ? regionalValue(regional, p.x[i]) : 0.0;
        p.v.push_back(static_cast<float>(anomaly[i] + line + noise * r.gaussian()));
    }
    return p;
}

// The profile as a data file of "x v" lines, each value as the single-precision real the
// program reads back.
bool writeProfile(const SetProfile& p, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    char line[64];
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        std::snprintf(line, sizeof line, "%.9g %.9g\n", static_cast<double>(p.x[i]),
                      static_cast<double>(p.v[i]));
        out << line;
    }
    out.close();
    return static_cast<bool>(out);
}

// "sphere,sheet": the bodies' models as korvelan-fit --bodies takes them.
std::string bodyList(const SetModel& model) {
    std::string list;
    for (const TrueBody& b : model.bodies) {
        if (!list.empty()) list += ',';
        for (const char c : bodyName(b.model)) list += static_cast<char>(c - 'A' + 'a');
    }
    return list;
}

// The profile's class and true model in korvelan-fit --json's words, with its RMS, on one line.
std::string truthJson(const SetProfile& p) {
    std::string json = "{\"file\": \"" + p.name + "\", \"class\": \"" +
                       std::string(KindNames[static_cast<std::size_t>(p.kind)]) +
                       "\", \"bodies\": [";
    char text[320];
    for (std::size_t k = 0; k < p.truth.bodies.size(); ++k) {
        const TrueBody& b = p.truth.bodies[k];
        char lower[32] = "null";
        if (b.model == BodyModel::Sheet) {
            std::snprintf(lower, sizeof lower, "%.9g", static_cast<double>(b.lowerDepth));
        }
        std::snprintf(text, sizeof text,
                      "%s{\"row\": %zu, \"model\": \"%s\", \"x0\": %.9g, \"M\": %.9g, "
                      "\"h\": %.9g, \"H\": %s, \"angle\": %.9g}",
                      k ? ", " : "", k + 1, bodyName(b.model).data(),
                      static_cast<double>(b.originX), static_cast<double>(b.moment),
                      static_cast<double>(b.depth), lower, static_cast<double>(b.polAngle));
        json += text;
    }
    json += "]";
    if (p.truth.regional.on) {
        std::snprintf(text, sizeof text,
                      ", \"regional\": {\"xc\": %.9g, \"level\": %.9g, \"gradient\": %.9g}",
                      static_cast<double>(p.truth.regional.centreX),
                      static_cast<double>(p.truth.regional.level),
                      static_cast<double>(p.truth.regional.gradient));
        json += text;
    }
    std::snprintf(text, sizeof text, ", \"rms\": %.9g}\n", rmsAt(p.truth, p.x, p.v));
    return json + text;
}

// A value of a report as a single-precision real; nothing when it is missing or would not fit.
std::optional<float> reportedValue(const std::string& json, std::string_view key,
                                   std::size_t from) {
    const double value = numberAfter(json, key, from);
    if (!(std::fabs(value) < 1.0e30)) return std::nullopt;
    return static_cast<float>(value);
}

// The model a report (korvelan-fit --json's, or the peer's in the same words) gives: a body
// of each of the truth's models in its order, and the regional when the truth has one.
std::optional<SetModel> reportedModel(const std::string& json, const SetModel& truth) {
    std::size_t at = json.find("\"bodies\":");
    if (at == std::string::npos) return std::nullopt;
    SetModel m;
    for (const TrueBody& t : truth.bodies) {
        const std::string model = "\"" + std::string(bodyName(t.model)) + "\"";
        at = json.find("\"model\":", at + 1);
        if (at == std::string::npos) return std::nullopt;
        const std::size_t value = json.find_first_not_of(' ', at + 8);
        if (value == std::string::npos || json.compare(value, model.size(), model) != 0) {
            return std::nullopt;
        }
        const auto x0 = reportedValue(json, "x0", at), moment = reportedValue(json, "M", at);
        const auto h = reportedValue(json, "h", at), angle = reportedValue(json, "angle", at);
        const auto lower = t.model == BodyModel::Sheet ? reportedValue(json, "H", at) : 0.0f;
        if (!x0 || !moment || !h || !angle || !lower) return std::nullopt;
        m.bodies.push_back({t.model, *x0, *moment, *h, *lower, *angle});
    }
    if (truth.regional.on) {
        const std::size_t regional = json.find("\"regional\":");
        if (regional == std::string::npos) return std::nullopt;
        const auto xc = reportedValue(json, "xc", regional);
        const auto level = reportedValue(json, "level", regional);
        const auto gradient = reportedValue(json, "gradient", regional);
        if (!xc || !level || !gradient) return std::nullopt;
        m.regional = {true, *xc, *level, *gradient};
    }
    return m;
}

// One solver on one profile.
struct SolverRun {
    double seconds = -1;                                   // negative when it could not be started
    double rms = std::numeric_limits<double>::infinity();  // of the model it reports
    double reportedRms = std::nan("");                     // what it says the RMS is
    std::string failure;  // why it gave no model; empty when it gave one
    double ratio = std::numeric_limits<double>::infinity();  // RMS over the profile's best
    bool success = false;
};

SolverRun measure(const Command& command, const SetProfile& p) {
    SolverRun s;
    const ProcessRun run = runProcess(command);
    s.seconds = run.seconds;
    if (!run.error.empty()) {
        s.failure = run.error;
        return s;
    }
    const std::optional<SetModel> model = reportedModel(run.output, p.truth);
    if (!model) {
        s.failure = command.label + ": no model of the bodies asked for in its report";
        return s;
    }
    s.rms = rmsAt(*model, p.x, p.v);
    s.reportedRms = numberAfter(run.output, "rms_after");
    return s;
}

double median(std::vector<double> values) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string verdict(const SolverRun& s) {
    if (!s.failure.empty()) return "FAILED";
    char text[32];
    std::snprintf(text, sizeof text, "%7.4f %-4s", s.ratio, s.success ? "ok" : "MISS");
    return text;
}

// What to say of a solver's run besides its verdict: why it failed, or its own RMS where that
// differs from the measure of its model by more than single-precision derived values explain.
void printNotes(const SolverRun& s, const std::string& label) {
    if (!s.failure.empty()) {
        std::printf("%6s %s\n", "", s.failure.c_str());
    } else if (std::fabs(s.reportedRms - s.rms) > 1.0e-3 * s.rms) {
        std::printf("%6s %s says its RMS is %.6g mV, its model's is %.6g mV\n", "", label.c_str(),
                    s.reportedRms, s.rms);
    }
}

}  // namespace

SearchSetFigures runSearchSet(const std::string& python, const std::string& keepIn) {
    constexpr int Kinds = static_cast<int>(KindNames.size());
    SearchSetFigures figures;
    figures.profiles = Kinds * ProfilesPerClass;
    std::printf(
        "\nsearch set: %d random profiles (seed %llu), %d of each class; korvelan-fit "
        "--data against bench/peer_search_fair.py\n",
        figures.profiles, static_cast<unsigned long long>(SetSeed), ProfilesPerClass);
    std::printf("%-6s %-18s %6s  %-26s %3s %9s  %-12s %8s  %-12s %8s\n", "", "class", "points",
                "bodies", "reg", "true RMS", "korvelan-fit", "ms", "peer", "ms");
    std::vector<double> ourRatios, peerRatios, ourTimes, peerTimes, timeRatios;
    std::array<int, KindNames.size()> scored{}, ours{}, theirs{};
    int ourSuccesses = 0, peerSuccesses = 0, leftOut = 0, ourFailures = 0, peerFailures = 0;
    bool warmed = false;
    for (int k = 0; k < figures.profiles; ++k) {
        const SetProfile p = makeProfile(k);
        const auto kind = static_cast<std::size_t>(p.kind);
        const std::string list = bodyList(p.truth);
        if (!keepIn.empty()) {
            const std::string base = keepIn + "/" + p.name.substr(0, p.name.size() - 4);
            std::ofstream truth(base + ".json", std::ios::binary);
            truth << truthJson(p);
            truth.close();
            if (!truth || !writeProfile(p, keepIn + "/" + p.name)) {
                figures.error = "cannot write " + p.name + " in " + keepIn;
                return figures;
            }
        }
        if (p.x.size() > static_cast<std::size_t>(MaxPoints)) {
            std::printf("%-6.5s %-18s %6zu  %-26s %3s   left out: a data file holds %d points\n",
                        p.name.c_str(), KindNames[kind].data(), p.x.size(), list.c_str(),
                        p.truth.regional.on ? "yes" : "-", MaxPoints);
            ++leftOut;
            continue;
        }
        if (!writeProfile(p, p.name)) {
            figures.error = "cannot write " + p.name;
            return figures;
        }
        Command ourCommand{"korvelan-fit", {KORVELAN_FIT_PATH, "--data", "--bodies", list}};
        Command peerCommand{
            "peer", {python, "-I", KORVELAN_SOURCE_DIR "/bench/peer_search_fair.py", p.name, list}};
        if (p.truth.regional.on) {
            ourCommand.argv.push_back("--regional");
            peerCommand.argv.push_back("--regional");
        }
        ourCommand.argv.insert(ourCommand.argv.end(), {"--json", p.name});
        if (!warmed) {
            // One run of each first, so that neither pays for filling the file cache.
            runProcess(ourCommand);
            runProcess(peerCommand);
            warmed = true;
        }
        SolverRun a = measure(ourCommand, p);
        SolverRun b = measure(peerCommand, p);
        if (a.seconds < 0 || b.seconds < 0) {
            figures.error = a.seconds < 0 ? a.failure : b.failure;
            return figures;
        }
        const double truth = rmsAt(p.truth, p.x, p.v);
        const double best = std::min({truth, a.rms, b.rms});
        for (SolverRun* s : {&a, &b}) {
            s->ratio = best > 0 ? s->rms / best : (s->rms == 0 ? 1.0 : s->ratio);
            s->success = s->failure.empty() && s->rms <= SuccessFactor * best;
        }
        ++scored[kind];
        ours[kind] += a.success;
        theirs[kind] += b.success;
        ourSuccesses += a.success;
        peerSuccesses += b.success;
        ourFailures += !a.failure.empty();
        peerFailures += !b.failure.empty();
        ourRatios.push_back(a.ratio);
        peerRatios.push_back(b.ratio);
        ourTimes.push_back(a.seconds);
        peerTimes.push_back(b.seconds);
        timeRatios.push_back(b.seconds / a.seconds);
        std::printf("%-6.5s %-18s %6zu  %-26s %3s %9.4g  %-12s %8.1f  %-12s %8.0f\n",
                    p.name.c_str(), KindNames[kind].data(), p.x.size(), list.c_str(),
                    p.truth.regional.on ? "yes" : "-", truth, verdict(a).c_str(), a.seconds * 1e3,
                    verdict(b).c_str(), b.seconds * 1e3);
        printNotes(a, ourCommand.label);
        printNotes(b, peerCommand.label);
    }
    figures.scored = static_cast<int>(ourTimes.size());
    if (figures.scored == 0) {
        figures.error = "no profile of the set could be scored";
        return figures;
    }
    if (ourFailures == figures.scored || peerFailures == figures.scored) {
        figures.error = ourFailures == figures.scored ? "korvelan-fit failed on every profile"
                                                      : "the peer failed on every profile";
    }
    const double n = figures.scored;
    figures.successPercent = 100.0 * ourSuccesses / n;
    figures.peerSuccessPercent = 100.0 * peerSuccesses / n;
    figures.medianTimeRatio = median(timeRatios);

    std::printf(
        "\nsearch set: %d profiles scored; %d left out, holding more points than a data "
        "file keeps (%d)\n",
        figures.scored, leftOut, MaxPoints);
    std::printf(
        "success: an RMS at most %.2f times the lower of the true model's and the best "
        "found\n",
        SuccessFactor);
    std::printf("%-14s %-19s  %16s  %12s  %17s\n", "solver", "success", "median RMS ratio",
                "median time", "median time ratio");
    std::printf("%-14s %3d of %-3d %6.1f %%  %16.4f  %9.1f ms  %17s\n", "korvelan-fit",
                ourSuccesses, figures.scored, figures.successPercent, median(ourRatios),
                median(ourTimes) * 1e3, "1");
    std::printf("%-14s %3d of %-3d %6.1f %%  %16.4f  %9.1f ms  %16.1fx\n", "peer", peerSuccesses,
                figures.scored, figures.peerSuccessPercent, median(peerRatios),
                median(peerTimes) * 1e3, figures.medianTimeRatio);
    std::printf("\nsuccesses by class\n%-18s %8s  %12s  %8s\n", "class", "profiles", "korvelan-fit",
                "peer");
    for (std::size_t c = 0; c < KindNames.size(); ++c) {
        std::printf("%-18s %8d  %12d  %8d\n", KindNames[c].data(), scored[c], ours[c], theirs[c]);
    }
    return figures;
}

}  // namespace korvelan::bench
