// korvelan-mkicon SRC_DIR OUT_DIR
//
// Draws the program's icon from its own art: the interpretation arrow of
// SRC_DIR/pictures.txt (the resource file's source) pointing at the red zero line of a
// black plot, under a yellow field profile with the white model curve of a sphere over it,
// in the program's 16 colours and bevelled grey frame. Writes OUT_DIR/korvelan.png (48 x 48)
// and OUT_DIR/korvelan.svg (the same drawing, scalable: the frame, plot and arrow as
// pixel squares, the curves as lines). The same art always gives the same files.

#include <png.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/framebuffer.h"

using korvelan::Rgb;
using korvelan::VgaPalette;

namespace {

constexpr int Size = 48;
constexpr int PlotLeft = 3, PlotTop = 3, PlotRight = 44, PlotBottom = 44;
constexpr int ZeroRow = 21;

using Grid = std::array<std::array<int, Size>, Size>;  // [row][column], colour indices
using Art = std::vector<std::string>;                  // rows of legend characters

int legendColour(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;  // '.'
}

// The rows of one picture of pictures.txt (see assets/src/README.md for the layout).
Art readPicture(const std::filesystem::path& file, const std::string& name) {
    std::ifstream in(file);
    Art rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line.front() == '#') {
            if (inside && line.empty() && !rows.empty()) break;
            continue;
        }
        if (line.rfind("picture ", 0) == 0) {
            if (inside) break;
            inside = line.substr(8) == name;
            continue;
        }
        if (inside) rows.push_back(line);
    }
    return rows;
}

struct Point {
    double x, y;  // pixel centres
};

// A sphere's anomaly as the program's model computes it, scaled into the plot: a trough
// below the zero line with a small lobe above it on one side.
double sphere(double x) {
    const double x0 = 26.0, h = 8.0, angle = 30.0 * 3.14 / 180.0;
    const double dx = x - x0;
    return 1400.0 * (dx * std::cos(angle) - h * std::sin(angle)) / std::pow(dx * dx + h * h, 1.5);
}

std::vector<Point> modelCurve() {
    std::vector<Point> points;
    for (int x = PlotLeft + 1; x <= PlotRight - 1; ++x)
        points.push_back({x + 0.5, ZeroRow + 0.5 - sphere(x)});
    return points;
}

// The field profile: every third column, a little off the model as measured data are.
std::vector<Point> fieldProfile() {
    static constexpr std::array<double, 7> Noise{1.4, -1.6, 0.6, 1.8, -0.9, -2.0, 1.2};
    std::vector<Point> points;
    int i = 0;
    for (int x = PlotLeft + 1; x <= PlotRight - 1; x += 3, ++i) {
        points.push_back({x + 0.5, ZeroRow + 0.5 - sphere(x) +
                                       Noise[static_cast<std::size_t>(i) % Noise.size()]});
    }
    return points;
}

void plot(Grid& g, int x, int y, int colour) {
    if (x >= PlotLeft && x <= PlotRight && y >= PlotTop && y <= PlotBottom) {
        g[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
    }
}

void line(Grid& g, const std::vector<Point>& points, int colour) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        int x0 = static_cast<int>(std::floor(points[i - 1].x));
        int y0 = static_cast<int>(std::floor(points[i - 1].y));
        const int x1 = static_cast<int>(std::floor(points[i].x));
        const int y1 = static_cast<int>(std::floor(points[i].y));
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        for (int err = dx + dy;;) {
            plot(g, x0, y0, colour);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
}

// The frame as the program's panels are drawn: grey with a white top-left edge and a dark
// grey bottom-right edge; inside it the black plot with the red zero line.
Grid background() {
    Grid g{};
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            int c = 7;
            if (x == 0 || y == 0) c = 15;
            if (x == Size - 1 || y == Size - 1) c = 8;
            if (x >= PlotLeft && x <= PlotRight && y >= PlotTop && y <= PlotBottom) c = 0;
            if (y == ZeroRow && x > PlotLeft && x < PlotRight) c = 4;
            g[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
        }
    }
    return g;
}

// The arrow's top-left pixel: it stands on the zero line with its tip (column 2) over the
// model's trough, as in the interpretation run.
struct Placed {
    int left, top;
};
Placed arrowPlace(const Art& arrow) {
    return {26 - 2, ZeroRow - static_cast<int>(arrow.size())};
}

Grid draw(const Art& arrow) {
    Grid g = background();
    line(g, fieldProfile(), 14);
    line(g, modelCurve(), 15);
    const Placed at = arrowPlace(arrow);
    for (std::size_t r = 0; r < arrow.size(); ++r) {
        for (std::size_t c = 0; c < arrow[r].size(); ++c) {
            const int x = at.left + static_cast<int>(c), y = at.top + static_cast<int>(r);
            // Put with Xor, as the program puts it.
            if (x >= 0 && x < Size && y >= 0 && y < Size) {
                g[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ^=
                    legendColour(arrow[r][c]);
            }
        }
    }
    return g;
}

bool writePng(const std::filesystem::path& path, const Grid& g) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, Size, Size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::array<png_byte, Size * 3> row{};
    for (const auto& cells : g) {
        for (std::size_t x = 0; x < cells.size(); ++x) {
            const Rgb& rgb = VgaPalette[static_cast<std::size_t>(cells[x])];
            row[x * 3] = rgb.r;
            row[x * 3 + 1] = rgb.g;
            row[x * 3 + 2] = rgb.b;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

std::string colourName(int c) {
    char text[8];
    const Rgb& rgb = VgaPalette[static_cast<std::size_t>(c)];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.r, rgb.g, rgb.b);
    return text;
}

std::string polyline(const std::vector<Point>& points, int colour) {
    std::ostringstream out;
    out << "  <polyline fill=\"none\" stroke=\"" << colourName(colour)
        << "\" stroke-width=\"1\" stroke-linejoin=\"round\" points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Within the plot, as the program's viewport clips its curves.
        const double y = std::fmin(std::fmax(points[i].y, PlotTop + 0.5), PlotBottom + 0.5);
        out << (i ? " " : "") << points[i].x << "," << std::round(y * 100) / 100;
    }
    out << "\"/>\n";
    return out.str();
}

bool writeSvg(const std::filesystem::path& path, const Art& arrow) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
           "viewBox=\"0 0 48 48\">\n"
        << "  <title>KORVELAN</title>\n"
        << "  <g shape-rendering=\"crispEdges\">\n";
    const auto rect = [&out](int x, int y, int w, int h, int c) {
        out << "    <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h
            << "\" fill=\"" << colourName(c) << "\"/>\n";
    };
    rect(0, 0, Size, Size, 7);
    rect(0, 0, Size, 1, 15);
    rect(0, 0, 1, Size, 15);
    rect(0, Size - 1, Size, 1, 8);
    rect(Size - 1, 0, 1, Size, 8);
    rect(PlotLeft, PlotTop, PlotRight - PlotLeft + 1, PlotBottom - PlotTop + 1, 0);
    rect(PlotLeft + 1, ZeroRow, PlotRight - PlotLeft - 1, 1, 4);
    out << "  </g>\n" << polyline(fieldProfile(), 14) << polyline(modelCurve(), 15);
    // The arrow pixel by pixel, put with Xor over what lies under it in the pixel icon.
    const Grid under = [&] {
        Grid d = background();
        line(d, fieldProfile(), 14);
        line(d, modelCurve(), 15);
        return d;
    }();
    out << "  <g shape-rendering=\"crispEdges\">\n";
    const Placed at = arrowPlace(arrow);
    for (std::size_t r = 0; r < arrow.size(); ++r) {
        for (std::size_t c = 0; c < arrow[r].size(); ++c) {
            const int ink = legendColour(arrow[r][c]);
            if (ink == 0) continue;
            const int x = at.left + static_cast<int>(c), y = at.top + static_cast<int>(r);
            rect(x, y, 1, 1, under[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ^ ink);
        }
    }
    out << "  </g>\n</svg>\n";
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: korvelan-mkicon SRC_DIR OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path src = argv[1], out = argv[2];
    const Art arrow = readPicture(src / "pictures.txt", "arrowImage");
    if (arrow.empty() || arrow.size() > static_cast<std::size_t>(ZeroRow - PlotTop)) {
        std::cerr << "korvelan-mkicon: no arrowImage that fits in " << (src / "pictures.txt")
                  << "\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!writePng(out / "korvelan.png", draw(arrow)) || !writeSvg(out / "korvelan.svg", arrow)) {
        std::cerr << "korvelan-mkicon: cannot write the icon into " << out << "\n";
        return 1;
    }
    return 0;
}
