#pragma once
// The one raster of the program: 640 x 480 colour indices of the 16-colour VGA palette.

#include <array>
#include <cstdint>

namespace korvelan {

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 480;
inline constexpr int ColourCount = 16;

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard VGA palette in index order; the program never changes it.
inline constexpr std::array<Rgb, ColourCount> VgaPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

class Framebuffer {
  public:
    Framebuffer() = default;  // all pixels 0

    static bool contains(int x, int y) {
        return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
    }
    // Unchecked access; callers clip first.
    std::uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
    void set(int x, int y, std::uint8_t colour) { pixels_[index(x, y)] = colour; }
    // Checked read: 0 outside the screen.
    int get(int x, int y) const { return contains(x, y) ? at(x, y) : 0; }

    void clear(std::uint8_t colour) { pixels_.fill(colour); }
    // The pixels row by row from the top, ScreenWidth to a row.
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* data() { return pixels_.data(); }
    // Row y of the pixels (0 <= y < ScreenHeight).
    std::uint8_t* row(int y) { return pixels_.data() + index(0, y); }

    friend bool operator==(const Framebuffer&, const Framebuffer&) = default;

  private:
    static std::size_t index(int x, int y) {
        return static_cast<std::size_t>(y) * ScreenWidth + static_cast<std::size_t>(x);
    }
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> pixels_{};
};

}  // namespace korvelan
