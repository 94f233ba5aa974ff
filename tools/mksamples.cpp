// Writes the example field data files of samples/: synthetic SP profiles made with the
// program's own three body models (3.14 for pi, 25 x M for the sphere), with a little
// reproducible noise, one point "x V" per line; and two files as field software writes them,
// with a header: a traverse in map coordinates, and two survey lines in one file.
//
//   korvelan-mksamples DIRECTORY
//
// The noise comes from a fixed-seed generator of our own, so the files are the same on
// every machine; they are committed, and a test checks that this tool still makes them.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bodies/forward_models.h"

namespace {

using korvelan::BodyFormula;

// One body of the program's table: its origin and its formula, made by the program's own
// body models from the parameters as the user would type them.
struct Body {
    double originX;  // metres, a whole number
    BodyFormula formula;

    static Body sphere(double x, float moment, float depth, float angle) {
        return {x, korvelan::sphereFormula(moment, depth, angle)};
    }
    static Body cylinder(double x, float moment, float depth, float angle) {
        return {x, korvelan::cylinderFormula(moment, depth, angle)};
    }
    static Body sheet(double x, float moment, float depth, float lowerDepth, float angle) {
        return {x, korvelan::sheetFormula(moment, depth, lowerDepth, angle)};
    }

    // The anomaly at a point of the profile, a whole number of metres from the origin.
    double value(double x) const { return formula.value(static_cast<std::int64_t>(x - originX)); }
    // The anomaly at the point's own x, a real distance from the origin.
    double valueAt(double x) const { return formula.valueAt(x - originX); }
};

// A small generator (xorshift64*) and normally distributed noise from it (Box-Muller).
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    double uniform() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        const std::uint64_t r = state_ * 2685821657736338717ULL;
        return (static_cast<double>(r >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
    }
    double normal(double sigma) {
        const double u1 = uniform(), u2 = uniform();
        return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.141592653589793 * u2);
    }

  private:
    std::uint64_t state_;
};

// A spike: point `point` (0-based) off by `offset` mV, as a faulty electrode gives.
struct Spike {
    int point;
    double offset;
};

// A survey line beyond the bodies: a regional level and gradient, spikes, and x between
// whole metres, which the bodies are computed at.
struct Survey {
    double centre = 0.0, level = 0.0, gradient = 0.0;  // m, mV, mV per metre
    std::vector<Spike> spikes;
    int xDecimals = 0;
};

struct SampleFile {
    const char* name;
    double firstX, step;  // metres; a negative step walks the profile backwards
    int points;
    std::vector<Body> bodies;
    double noise;  // standard deviation, mV
    std::uint64_t seed;
    Survey survey = {};
};

bool writeSample(const std::filesystem::path& dir, const SampleFile& f) {
    Noise noise(f.seed);
    std::string text;
    char line[64];
    const Survey& survey = f.survey;
    for (int i = 0; i < f.points; ++i) {
        const double x = f.firstX + f.step * i;
        double v = 0.0;
        for (const Body& b : f.bodies) v += survey.xDecimals > 0 ? b.valueAt(x) : b.value(x);
        v += noise.normal(f.noise);
        if (survey.level != 0.0 || survey.gradient != 0.0) {
            v += survey.level + survey.gradient * (x - survey.centre);
        }
        for (const Spike& spike : survey.spikes) {
            if (spike.point == i) v += spike.offset;
        }
        std::snprintf(line, sizeof line, "%.*f %.2f\n", survey.xDecimals, x, v);
        text += line;
    }
    const std::filesystem::path path = dir / f.name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

// A traverse as a GPS logger writes it: a header, then station, UTM easting and northing and
// the potential, comma-separated. The stations lie `step` metres apart along a line of the
// given azimuth (degrees clockwise from north) from the first, each up to `jitter` metres to
// one side of it, and the bodies stand at distances along it.
struct Traverse {
    const char* name;
    double easting, northing, azimuth;
    double step;
    int points;
    std::vector<Body> bodies;  // origins as distances along the line
    double jitter, noise;
    std::uint64_t seed;
};

bool writeTraverse(const std::filesystem::path& dir, const Traverse& t) {
    Noise noise(t.seed);
    const double a = t.azimuth * 3.141592653589793 / 180.0;
    std::string text = "Station,Easting,Northing,SP_mV\n";
    char line[96];
    for (int i = 0; i < t.points; ++i) {
        const double along = t.step * i;
        const double aside = t.jitter * (2.0 * noise.uniform() - 1.0);
        double v = noise.normal(t.noise);
        for (const Body& b : t.bodies) v += b.valueAt(along);
        std::snprintf(line, sizeof line, "%d,%.2f,%.2f,%.2f\n", i + 1,
                      t.easting + along * std::sin(a) + aside * std::cos(a),
                      t.northing + along * std::cos(a) - aside * std::sin(a), v);
        text += line;
    }
    return writeText(dir / t.name, text);
}

// A spreadsheet export of several survey lines in one file, as much of Europe writes it:
// ';' between the fields, ',' as the decimal mark, CR LF; each line a name, a distance and
// the potential, and a remark now and then. Every other line is walked back.
struct LineSet {
    const char* name;
    double step;
    int points;  // of each line
    std::vector<std::vector<Body>> lines;
    double noise;
    std::uint64_t seed;
};

std::string decimalComma(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    return s;
}

bool writeLineSet(const std::filesystem::path& dir, const LineSet& f) {
    Noise noise(f.seed);
    std::string text = "Profil;Abstand (m);SP (mV);Bemerkung\r\n";
    for (std::size_t k = 0; k < f.lines.size(); ++k) {
        for (int j = 0; j < f.points; ++j) {
            const int i = k % 2 == 0 ? j : f.points - 1 - j;
            const double x = f.step * i;
            double v = noise.normal(f.noise);
            for (const Body& b : f.lines[k]) v += b.value(x);
            const char* remark = j % 20 == 7 ? "nass" : j % 20 == 13 ? "Wiese" : "";
            text += "P" + std::to_string(k + 1) + ";" + decimalComma(x) + ";" + decimalComma(v) +
                    ";" + remark + "\r\n";
        }
    }
    return writeText(dir / f.name, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvelan-mksamples DIRECTORY\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    using B = Body;
    const std::vector<SampleFile> files = {
        {"SPHERE.DAT", 0, 5, 101, {B::sphere(250, 4000, 25, 30)}, 1.0, 1},
        {"CYLINDER.DAT", 0, 5, 121, {B::cylinder(320, 1500, 20, 60)}, 1.0, 2},
        {"SHEET.DAT", 0, 4, 126, {B::sheet(200, 30, 10, 60, 50)}, 1.5, 3},
        {"BODIES.DAT",
         0,
         10,
         101,
         // The sheet: top edge at h = 15 m, lower edge at H = 90 m, dipping at 120 degrees.
         {B::sphere(200, 20000, 40, 20), B::cylinder(520, 1200, 30, 80),
          B::sheet(800, 25, 15, 90, 120)},
         1.5,
         4},
        {"LONG.DAT",
         0,
         1,
         1500,
         {B::cylinder(450, 2000, 35, 45), B::sphere(1100, 4000, 30, 70)},
         1.0,
         5},
        {"REVERSE.DAT", 400, -4, 101, {B::cylinder(180, 900, 15, 30)}, 1.0, 6},
        // A survey line in UTM eastings every 2.5 m: a sphere on a regional slope from about
        // 5 to 23 mV, with four spikes of faulty electrodes.
        {"SURVEY.DAT",
         512340,
         2.5,
         185,
         {B::sphere(512560, 2500, 17.5f, 20)},
         0.5,
         7,
         {512570, 14, 0.039, {{30, 22}, {71, -18}, {97, 25}, {140, -20}}, 1}},
    };
    const auto cannotWrite = [&dir](const char* name) {
        std::cerr << "korvelan-mksamples: cannot write " << (dir / name).string() << "\n";
        return 1;
    };
    for (const SampleFile& f : files) {
        if (!writeSample(dir, f)) return cannotWrite(f.name);
    }
    // A traverse walked towards the south-west by GPS, its northings of seven digits: a
    // sphere 200 m along it.
    const Traverse traverse{
        "TRAVERSE.CSV", 512760, 5800410, 240, 5, 81, {B::sphere(200, 3000, 20, 40)}, 0.3, 0.8, 8};
    if (!writeTraverse(dir, traverse)) return cannotWrite(traverse.name);
    // Two parallel lines over one dipping sheet, the second walked back.
    const LineSet lines{
        "LINES.CSV", 5, 61, {{B::sheet(120, 40, 8, 50, 60)}, {B::sheet(135, 35, 9, 50, 60)}},
        1.0,         9};
    if (!writeLineSet(dir, lines)) return cannotWrite(lines.name);
    return 0;
}
