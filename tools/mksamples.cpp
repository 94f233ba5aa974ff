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

namespace {

constexpr double Pi = 3.14;  // as the program computes

// One body of the program's table, with the sheet's lower-edge depth.
struct Body {
    enum Kind { Sphere, Cylinder, Sheet };
    Kind kind;
    double originX;           // metres
    double moment;            // M, mV
    double depth;             // h, metres
    double angle;             // polarisation (for the sheet: dip) angle, degrees
    double lowerDepth = 0.0;  // H of the sheet, metres

    // The anomaly at horizontal distance d (metres) from the origin, as the program's
    // formulas give it.
    double value(double d) const {
        const double theta = angle * Pi / 180.0;
        const double h = depth;
        switch (kind) {
            case Sphere:
                return 25.0 * moment * (d * std::cos(theta) - h * std::sin(theta)) /
                       std::pow(d * d + h * h, 1.5);
            case Cylinder:
                return moment * (d * std::cos(theta) - h * std::sin(theta)) / (d * d + h * h);
            case Sheet: {
                const double a = (lowerDepth - h) / std::tan(theta);
                return moment *
                       std::log((d * d + h * h) / ((d - a) * (d - a) + lowerDepth * lowerDepth));
            }
        }
        return 0.0;
    }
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

struct SampleFile {
    const char* name;
    double firstX, step;  // metres; a negative step walks the profile backwards
    int points;
    std::vector<Body> bodies;
    double noise;  // standard deviation, mV
    std::uint64_t seed;
};

bool writeSample(const std::filesystem::path& dir, const SampleFile& f) {
    Noise noise(f.seed);
    std::string text;
    char line[64];
    for (int i = 0; i < f.points; ++i) {
        const double x = f.firstX + f.step * i;
        double v = 0.0;
        for (const Body& b : f.bodies) v += b.value(x - b.originX);
        v += noise.normal(f.noise);
        std::snprintf(line, sizeof line, "%.0f %.2f\n", x, v);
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
        {"SPHERE.DAT", 0, 5, 101, {{B::Sphere, 250, 4000, 25, 30}}, 1.0, 1},
        {"CYLINDER.DAT", 0, 5, 121, {{B::Cylinder, 320, 1500, 20, 60}}, 1.0, 2},
        {"SHEET.DAT", 0, 4, 126, {{B::Sheet, 200, 30, 10, 50, 60}}, 1.5, 3},
        {"BODIES.DAT",
         0,
         10,
         101,
         {{B::Sphere, 200, 20000, 40, 20},
          {B::Cylinder, 520, 1200, 30, 80},
          {B::Sheet, 800, 25, 15, 120, 90}},
         1.5,
         4},
        {"LONG.DAT",
         0,
         1,
         1500,
         {{B::Cylinder, 450, 2000, 35, 45}, {B::Sphere, 1100, 4000, 30, 70}},
         1.0,
         5},
        {"REVERSE.DAT", 400, -4, 101, {{B::Cylinder, 180, 900, 15, 30}}, 1.0, 6},
    };
    for (const SampleFile& f : files) {
        if (!writeSample(dir, f)) {
            std::cerr << "korvelan-mksamples: cannot write " << (dir / f.name).string() << "\n";
            return 1;
        }
    }
    return 0;
}
