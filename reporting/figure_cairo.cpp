/*
 * Renders a laid-out figure to the bytes of an SVG, PDF or PNG file, and measures text for whoever
 * lays figures out. renderFigure makes a cairo surface for the format and hands it to drawOn;
 * drawFigure then paints the layers in order, and the type of each item picks its draw overload.
 * SVG and PDF bytes reach the result string through appendTo, while PNG pixels are drawn in memory
 * first and then pass through encodePng. Measuring and drawing share fontFaces and setFontOptions,
 * so that a measured width agrees with the text drawn; a change to one must hold for both.
 */
#include "reporting/figure_cairo.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace korvelan::reporting {

namespace {

// DejaVu Sans from its files where Debian's fonts-dejavu-core puts them, so that no other
// face can stand in for it unnoticed; where they are missing, through cairo's own font
// selection by name. The faces live as long as the program (cairo's caches refer to them).
constexpr const char* FontFamily = "DejaVu Sans";
constexpr const char* RegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* BoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct FontFaces {
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
};

// The cairo face refers to the FreeType face without owning it, so on success the FreeType face
// stays open. A null library goes straight to the selection by name.
cairo_font_face_t* loadFace(FT_Library library, const char* file, bool bold) {
    FT_Face face = nullptr;
    if (library && FT_New_Face(library, file, 0, &face) == 0) {
        cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
        if (cairo_font_face_status(cairoFace) == CAIRO_STATUS_SUCCESS) return cairoFace;
        // The cairo face goes first, since it refers to the FreeType face closed after it.
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
    }
    return cairo_toy_font_face_create(FontFamily, CAIRO_FONT_SLANT_NORMAL,
                                      bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

const FontFaces& fontFaces() {
    // Built once, at the first text drawn or measured; the language makes this safe against two
    // threads arriving together.
    static const FontFaces faces = [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
        return FontFaces{loadFace(library, RegularFile, false), loadFace(library, BoldFile, true)};
    }();
    return faces;
}

// The same font options everywhere: advances not rounded to whole pixels, outlines not
// hinted, so that the PNG picture has the proportions of the vector files.
void setFontOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    // cairo_set_font_options has copied the options, so they can be released here.
    cairo_font_options_destroy(options);
}

void selectFont(cairo_t* cr, double size, bool bold) {
    const FontFaces& faces = fontFaces();
    cairo_set_font_face(cr, bold ? faces.bold : faces.regular);
    cairo_set_font_size(cr, size);
}

void setColour(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void setStroke(cairo_t* cr, const Stroke& s) {
    setColour(cr, s.colour);
    cairo_set_line_width(cr, s.width);
    if (s.dash > 0.0) {
        // A single length serves for both dash and gap: 3 gives 3 on, 3 off.
        cairo_set_dash(cr, &s.dash, 1, 0.0);
    } else {
        // The dash stays set on the context from one shape to the next, so a solid line has to
        // clear it.
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

void draw(cairo_t* cr, const Polyline& line) {
    if (line.points.size() < 2) return;
    cairo_new_path(cr);
    cairo_move_to(cr, line.points.front().x, line.points.front().y);
    for (std::size_t i = 1; i < line.points.size(); ++i) {
        cairo_line_to(cr, line.points[i].x, line.points[i].y);
    }
    setStroke(cr, line.stroke);
    // Round joins keep sharp bends of a curve from growing the spikes that mitred ones would have.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Adds a closed outline to the current path and leaves painting to the caller, so that many
// triangles can be filled or stroked at once.
void triangle(cairo_t* cr, Point c, double r) {
    // Standing on its point: the point at the centre's depth below, the top edge above.
    cairo_move_to(cr, c.x - r, c.y - r);
    cairo_line_to(cr, c.x + r, c.y - r);
    // y grows downwards. With r = 5 and the centre at (100, 50) the corners are (95, 45), (105,
    // 45) and (100, 53).
    cairo_line_to(cr, c.x, c.y + 0.6 * r);
    cairo_close_path(cr);
}

// Discs as dots: each a line of no length with round caps as wide as the disc, which PDF
// and SVG both define as a filled circle. Two coordinates a dot keep the files small and
// quick to write, where a circle's outline would take four curves.
void drawDots(cairo_t* cr, const Markers& m) {
    cairo_new_path(cr);
    setColour(cr, m.colour);
    cairo_set_line_width(cr, 2.0 * m.radius);
    // The round cap is what makes the dot: a line of no length with butt caps would leave nothing
    // on the page.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    for (const Point& c : m.centres) {
        cairo_move_to(cr, c.x, c.y);
        cairo_line_to(cr, c.x, c.y);
    }
    cairo_stroke(cr);
}

// All the markers as one path, filled or stroked once.
void draw(cairo_t* cr, const Markers& m) {
    constexpr double Turn = 2.0 * std::numbers::pi;
    // Discs take the shorter way of drawDots and leave here.
    if (m.shape == MarkerShape::Disc) {
        drawDots(cr, m);
        return;
    }
    cairo_new_path(cr);
    setColour(cr, m.colour);
    cairo_set_line_width(cr, m.lineWidth);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    for (const Point& c : m.centres) {
        switch (m.shape) {
            case MarkerShape::Disc:
            case MarkerShape::Ring:
            case MarkerShape::DotInRing:
                // Without a new sub-path cairo_arc would draw a straight line from the end of the
                // last ring to the start of this one.
                cairo_new_sub_path(cr);
                cairo_arc(cr, c.x, c.y, m.radius, 0.0, Turn);
                break;
            case MarkerShape::DownTriangle:
            case MarkerShape::OpenDownTriangle:
                triangle(cr, c, m.radius);
                break;
            case MarkerShape::Cross:
                cairo_move_to(cr, c.x - m.radius, c.y - m.radius);
                cairo_line_to(cr, c.x + m.radius, c.y + m.radius);
                cairo_move_to(cr, c.x - m.radius, c.y + m.radius);
                cairo_line_to(cr, c.x + m.radius, c.y - m.radius);
                break;
        }
    }
    switch (m.shape) {
        case MarkerShape::Disc:
        case MarkerShape::DownTriangle:
            cairo_fill(cr);
            break;
        case MarkerShape::DotInRing:
            // Stroking clears the path, so the inner dots start a fresh one and are filled
            // separately. A ring of radius 4 gets a dot of radius 1.2.
            cairo_stroke(cr);
            for (const Point& c : m.centres) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, c.x, c.y, m.radius * 0.3, 0.0, Turn);
            }
            cairo_fill(cr);
            break;
        case MarkerShape::Ring:
        case MarkerShape::OpenDownTriangle:
        case MarkerShape::Cross:
            // Mitred joins give the open triangle sharp corners, and butt caps end a cross's arms
            // at the radius instead of beyond it.
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr);
            break;
    }
}

void draw(cairo_t* cr, const Box& box) {
    const Rect& r = box.rect;
    cairo_new_path(cr);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    if (box.fill) {
        setColour(cr, *box.fill);
        // Filled before it is outlined, so that the inner half of the outline is not painted over.
        // The path is preserved because the outline needs it again.
        cairo_fill_preserve(cr);
    }
    if (box.outline) {
        setStroke(cr, *box.outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_stroke_preserve(cr);
    }
    // Drops the preserved path. cairo_save does not set the path aside, and drawFigure adds a
    // layer's clip rectangle to whatever path is there, so a leftover box would widen that clip.
    cairo_new_path(cr);
}

void draw(cairo_t* cr, const Polygon& area) {
    // front() below needs at least one point.
    if (area.points.empty()) return;
    cairo_new_path(cr);
    cairo_move_to(cr, area.points.front().x, area.points.front().y);
    for (std::size_t i = 1; i < area.points.size(); ++i) {
        cairo_line_to(cr, area.points[i].x, area.points[i].y);
    }
    // Closing joins the last point to the first, so that the outline runs all the way round.
    cairo_close_path(cr);
    setColour(cr, area.fill);
    cairo_fill_preserve(cr);
    if (area.outline) {
        setStroke(cr, *area.outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void draw(cairo_t* cr, const Text& text) {
    // Keeps the translation and rotation below from reaching the next item.
    cairo_save(cr);
    selectFont(cr, text.size, text.bold);
    setColour(cr, text.colour);
    cairo_translate(cr, text.origin.x, text.origin.y);
    // The origin was moved to the text's start first, so the text turns about that point. With y
    // downwards a negative angle turns anticlockwise: the text reads from bottom to top.
    if (text.vertical) cairo_rotate(cr, -std::numbers::pi / 2.0);
    cairo_move_to(cr, 0.0, 0.0);
    cairo_show_text(cr, text.text.c_str());
    cairo_restore(cr);
}

void drawFigure(cairo_t* cr, const FigureLayout& figure) {
    setFontOptions(cr);
    // A new RGB24 image is black and a new vector page has no background, so the white is painted
    // for every format.
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);
    for (const Layer& layer : figure.layers) {
        // A clip can only be narrowed, never widened again, except by restoring the state from
        // before it. Each layer therefore has its own save and restore.
        cairo_save(cr);
        if (layer.clip) {
            const Rect& c = *layer.clip;
            cairo_rectangle(cr, c.left, c.top, c.width(), c.height());
            cairo_clip(cr);
        }
        for (const Item& item : layer.items) {
            // An item type added to the variant needs a draw overload above, or this does not
            // compile.
            std::visit([cr](const auto& shape) { draw(cr, shape); }, item);
        }
        cairo_restore(cr);
    }
}

// Called by cairo's C code, through which no exception may pass. A failed append becomes a write
// error, which drawOn finds in the surface's status.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// Draws on the surface and, for a file's surface, finishes it (an image surface keeps its
// pixels for the PNG encoder); false with `why` when cairo reports an error.
bool drawOn(cairo_surface_t* surface, const FigureLayout& figure, double scale, bool finish,
            std::string& why) {
    // cairo returns an error surface rather than null when it cannot make one, so the status is
    // asked before drawing.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(cairo_surface_status(surface));
        return false;
    }
    const ContextPtr cr(cairo_create(surface));
    // The layout is in points: vector files take it at scale 1, while the PNG multiplies it up to
    // pixels.
    cairo_scale(cr.get(), scale, scale);
    drawFigure(cr.get(), figure);
    cairo_status_t status = cairo_status(cr.get());
    // Pending drawing has to reach the image before encodePng reads its pixels directly.
    cairo_surface_flush(surface);
    // Finishing writes what is still due of the file, so a write can fail as late as this. That is
    // why the surface's status is read again afterwards, unless the context has already reported
    // an error.
    if (finish) cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(status);
        return false;
    }
    return true;
}

void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

// The string needs no flushing, but a null function would make libpng use its own, which takes the
// output pointer for a FILE.
void noFlush(png_structp) {}

// The image surface's pixels (cairo's native-endian 0xXXRRGGBB words) as an RGB PNG with
// its resolution, the title and the program that made it.
bool encodePng(cairo_surface_t* image, std::string_view title, std::string& out, std::string& why) {
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Null if either structure could not be made; the destroy call copes with both cases.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        why = "out of memory";
        return false;
    }
    // Declared before setjmp so that a longjmp leaves nothing to destroy but libpng's state.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    std::string titleText(title);
    std::string key = "Title", software = "Software", program = "korvelan-export";
    png_text texts[2] = {};
    // Returns 0 at first. An error inside libpng jumps back to here with another value, and what
    // `out` holds by then is only part of a picture; renderFigure discards it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        why = "libpng failed to write the picture";
        return false;
    }
    png_set_write_fn(png, &out, appendPng, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PNG states its resolution per metre: 300 dots per inch would be stored as 11811.
    const auto dotsPerMetre = static_cast<png_uint_32>(std::lround(PngDotsPerInch / 0.0254));
    png_set_pHYs(png, info, dotsPerMetre, dotsPerMetre, PNG_RESOLUTION_METER);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // The title may hold any character, so it goes into an international text chunk.
    texts[0].compression = PNG_ITXT_COMPRESSION_NONE;
    // libpng's text fields are pointers to non-const char, which a string literal does not convert
    // to; hence the strings declared above.
    texts[0].key = key.data();
    texts[0].text = titleText.data();
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = software.data();
    texts[1].text = program.data();
    // The texts are set before png_write_info so that they are written ahead of the pixels.
    png_set_text(png, info, texts, 2);
    // A white page with thin lines: unfiltered rows compress as well as filtered ones here,
    // and a low compression level makes the file a fifth larger in a third of the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // cairo's stride may be larger than 4 bytes times the width, so rows are found by the
        // stride alone. The product is taken in the wider type.
        const auto* pixels = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t word = 0;
            // Read as a whole word, so that the shifts find the colours in either byte order:
            // 0x00FF8000 gives 255, 128, 0.
            std::memcpy(&word, pixels + 4 * x, 4);
            png_byte* rgb = row.data() + 3 * x;
            rgb[0] = static_cast<png_byte>(word >> 16);
            rgb[1] = static_cast<png_byte>(word >> 8);
            rgb[2] = static_cast<png_byte>(word);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int pngWidth() {
    // Pages are measured in points, 72 to the inch: 595 points at 300 dots per inch would make
    // 2479 pixels.
    return static_cast<int>(std::lround(PageWidth * PngDotsPerInch / 72.0));
}

int pngHeight() {
    return static_cast<int>(std::lround(PageHeight * PngDotsPerInch / 72.0));
}

// One pixel is enough, as this surface is only measured on. It is declared before the context,
// which is made from it and destroyed first.
struct CairoTextMeasure::Context {
    SurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)};
    ContextPtr cr{cairo_create(surface.get())};
};

CairoTextMeasure::CairoTextMeasure() : context_(new Context) {
    setFontOptions(context_->cr.get());
}

CairoTextMeasure::~CairoTextMeasure() {
    // Deleted here, where Context is a complete type.
    delete context_;
}

// Selecting the font changes the shared context even though the method is const, so one measure
// must not be used from two threads at once.
double CairoTextMeasure::width(std::string_view text, double size, bool bold) const {
    cairo_t* cr = context_->cr.get();
    selectFont(cr, size, bold);
    // cairo needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, copy.c_str(), &extents);
    // The advance, not the width of the ink: it counts blanks at the ends, so texts set one after
    // another line up.
    return extents.x_advance;
}

std::optional<std::string> renderFigure(const FigureLayout& figure, FigureFormat format,
                                        std::string_view title, std::string& why) {
    // Declared before the surfaces so that it outlives them: one destroyed unfinished after an
    // error may still write to it.
    std::string out;
    switch (format) {
        case FigureFormat::Svg: {
            const SurfacePtr surface(
                cairo_svg_surface_create_for_stream(appendTo, &out, figure.width, figure.height));
            // Makes the file's unit the point, the one the layout is measured in.
            cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
            if (!drawOn(surface.get(), figure, 1.0, true, why)) return std::nullopt;
            break;
        }
        case FigureFormat::Pdf: {
            const SurfacePtr surface(
                cairo_pdf_surface_create_for_stream(appendTo, &out, figure.width, figure.height));
            const std::string titleText(title);
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                           titleText.c_str());
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                           "korvelan-export");
            if (!drawOn(surface.get(), figure, 1.0, true, why)) return std::nullopt;
            break;
        }
        case FigureFormat::Png: {
            const SurfacePtr surface(
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, pngWidth(), pngHeight()));
            if (!drawOn(surface.get(), figure, PngDotsPerInch / 72.0, false, why))
                return std::nullopt;
            // The pixels belong to the surface, so the encoding has to happen while it is alive.
            if (!encodePng(surface.get(), title, out, why)) return std::nullopt;
            break;
        }
    }
    return out;
}

}  // namespace korvelan::reporting
