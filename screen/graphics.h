#pragma once
// The display, keyboard and printer services of the program: one raster of colour indices
// with a current colour, line mask, position and viewport; font files; key reading; the
// printer. Every drawing operation is clipped to the viewport, so no coordinate, however
// far off the screen, can write outside the raster.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/backends.h"
#include "files/whole_file.h"
#include "raster/framebuffer.h"
#include "raster/image.h"
#include "resources/fontfile.h"

namespace korvelan {

enum RectStyle { Outline, Filled };
enum PutAction { Replace, Xor };

struct GlyphEntry;  // resources/resources.h

struct Viewport {
    int x1 = 0, y1 = 0, x2 = ScreenWidth - 1, y2 = ScreenHeight - 1;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

inline constexpr Viewport FullScreen{};

// A point in viewport coordinates. Left uninitialized by default (no initializers), so that
// a curve's array of 100 000 costs no clearing before it is filled.
struct PixelPoint {
    int x, y;
};
inline constexpr std::uint16_t SolidLine = 0xFFFF;
inline constexpr std::uint16_t DashedLine = 0x000F;

class Graphics {
  public:
    // The printer's waits let the display handle its events (see setWaitHandler) while
    // these screen services exist.
    Graphics(Display& display, KeySource& keys, PrinterPort& printer);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // --- mode
    // Opens the 640 x 480 picture with a black screen; 0 when it is not available.
    int openGraphics();
    void closeGraphics();

    // --- drawing state
    void setColour(int colour);  // 0..15; other values use their low four bits
    int colour() const { return colour_; }
    // Pixel k of a line (k = 0 at its start) is drawn when bit (k mod 16) of the mask is set.
    void setLineMask(std::uint16_t mask) { lineMask_ = mask; }
    std::uint16_t lineMask() const { return lineMask_; }
    void moveTo(int x, int y);
    int currentX() const { return static_cast<int>(posX_); }
    int currentY() const { return static_cast<int>(posY_); }

    // --- drawing (coordinates relative to the viewport's origin, clipped to it)
    void lineTo(int x, int y);
    // The lines through the points in turn: moveTo the first, then lineTo each of the others.
    void polyline(std::span<const PixelPoint> points);
    void setPixel(int x, int y);
    int getPixel(int x, int y) const;  // 0 outside the screen
    void drawRect(RectStyle style, int x1, int y1, int x2, int y2);

    // Copies the rectangle into `image` in the image layout; pixels outside the screen read
    // 0. Returns the bytes written, or 0 (and writes nothing) when `image` is too small.
    std::size_t saveImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> image) const;
    // Puts an image with its top-left corner at (x, y). An image whose header promises more
    // bytes than the buffer holds draws nothing; so does an all-zero buffer, whose header
    // says 0 x 0 (the arrow before its first run).
    void putImage(int x, int y, std::span<const std::uint8_t> image, PutAction action);

    // Later coordinates are relative to (x1, y1) and clipped to the rectangle (also clipped
    // to the screen); the current position moves to the new origin. FullScreen restores.
    void setViewport(int x1, int y1, int x2, int y2);
    void setViewport(const Viewport& v) { setViewport(v.x1, v.y1, v.x2, v.y2); }
    const Viewport& viewport() const { return viewport_; }

    // --- font files
    // Loads a font file from the font folder; negative when it is missing or unusable.
    // Loading a file again is harmless.
    int loadFontFile(std::string_view name);
    // The folder font files are loaded from; empty (the default) for the working directory.
    void setFontFolder(std::filesystem::path folder) { fontFolder_ = std::move(folder); }
    const std::filesystem::path& fontFolder() const { return fontFolder_; }
    // Chooses the typeface and size of later drawFontText calls. The choice is looked up
    // when text is drawn: with no loaded file of that typeface, text draws nothing.
    void selectFont(std::string_view options);
    // Draws with the cell's top-left at the current position in the current colour, the
    // background untouched; the current position moves right by the text's width.
    void drawFontText(std::string_view text);
    // The width drawFontText would give the text in the selected font (0 with none).
    int fontTextWidth(std::string_view text) const;
    void unloadFonts();

    // --- the program's own files
    // Every file the program reads as its own: each font file loaded here, and the
    // resource file, which start-up adds. Saving over one of them is refused; they are
    // compared as files, whatever name leads to them.
    void addProgramFile(FileIdentity file);
    bool isProgramFile(FileIdentity file) const;

    // --- glyph text source (the character images of the resource file)
    void setGlyphFont(std::span<const GlyphEntry> glyphs) { glyphs_ = glyphs; }
    std::span<const GlyphEntry> glyphFont() const { return glyphs_; }

    // --- keyboard
    // Shows the raster, then waits for one key: its ASCII code, or 256 + scan code.
    int readKey();
    // While the program works: whether a key of `code` was typed (taken out of the keys typed
    // ahead; a key script never has one, see KeySource::takeTypedAhead).
    bool takeTypedAhead(int code) { return keys_.takeTypedAhead(code); }

    // --- printer
    // Line mode: printLine writes the text without its first character (carriage
    // control) and CR LF. Raw mode: printBytes writes the bytes unchanged.
    void openPrinter(bool raw);
    void printLine(std::string_view text);
    void printBytes(std::span<const std::uint8_t> bytes);
    void closePrinter();
    // Ends the current print job (all that one menu action printed). False when any write
    // of the job or its end failed; printerError() then says why. Resets the failure.
    bool endPrintJob();
    bool printerFailed() const { return printerFailed_; }
    std::string printerError() const;

    // --- presentation
    void present() { display_.present(framebuffer_); }
    void pause(int milliseconds);
    // Whether someone sees the screen (a window or a page, not a headless run).
    bool screenShown() const { return display_.shown(); }

    Framebuffer& framebuffer() { return framebuffer_; }
    const Framebuffer& framebuffer() const { return framebuffer_; }

  private:
    // What tells a font file read before from one changed since: the same file (device and
    // inode), size and modification time.
    struct FontFileStamp {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
        friend bool operator==(const FontFileStamp&, const FontFileStamp&) = default;
    };
    // The stamp of the regular file `path`; nothing for anything else.
    static std::optional<FontFileStamp> fontFileStamp(const std::string& path);
    struct LoadedFont {
        std::string fileName;
        FontFace face;
        std::optional<FontFileStamp> stamp;  // none for a file that is not a regular one
    };
    struct ClipRect {
        std::int64_t x1, y1, x2, y2;
    };

    // The viewport clipped to the screen, kept beside the viewport (every drawing uses it).
    const ClipRect& clip() const { return clip_; }
    static ClipRect clipOf(const Viewport& v);
    // Sets a pixel in screen coordinates when it lies inside `c`.
    void plot(const ClipRect& c, std::int64_t x, std::int64_t y);
    void drawLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void fillRect(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    const FontSize* selectedSize() const;
    void sendToPrinter(std::span<const std::uint8_t> bytes);

    Display& display_;
    KeySource& keys_;
    PrinterPort& printer_;
    Framebuffer framebuffer_;

    std::uint8_t colour_ = 15;
    std::uint16_t lineMask_ = SolidLine;
    std::int64_t posX_ = 0, posY_ = 0;  // viewport coordinates
    Viewport viewport_ = FullScreen;
    ClipRect clip_ = clipOf(FullScreen);

    std::filesystem::path fontFolder_;
    std::vector<LoadedFont> fonts_;
    // Font files unloaded, kept parsed: loading one again that is unchanged takes its face
    // from here instead of reading and parsing the file anew. The program unloads its fonts
    // after almost every use and loads them again for the next, dozens of times a session.
    std::vector<LoadedFont> unloaded_;
    std::optional<FontRequest> font_;
    std::span<const GlyphEntry> glyphs_;
    std::vector<FileIdentity> programFiles_;

    bool printerFailed_ = false;
};

}  // namespace korvelan
