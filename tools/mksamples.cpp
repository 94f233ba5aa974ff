// Writes the example field data files of samples/: synthetic SP profiles made with the
// program's own three body models (3.14 for pi, 25 x M for the sphere), with a little
// reproducible noise, one point "x V" per line.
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
    for (const SampleFile& f : files) {
        if (!writeSample(dir, f)) {
            std::cerr << "korvelan-mksamples: cannot write " << (dir / f.name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
