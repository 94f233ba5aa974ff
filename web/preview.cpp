// The print preview on the page: the printer stream rendered by the preview's own renderer
// (printing/printview.h), one page at a time, for the page's script to draw into a canvas.

#include <emscripten.h>

#include <cstdint>
#include <span>
#include <string>

#include "files/whole_file.h"
#include "printing/printview.h"

using namespace korvelan;

namespace {

printview::Page shownPage;

}  // namespace

extern "C" {

// Renders the printer stream of the file `path` and keeps its page `index` (from 0; the
// first page when there is no such page) for korvelan_preview_bits. Returns the number of
// pages, or 0 when the file cannot be read.
EMSCRIPTEN_KEEPALIVE int korvelan_preview(const char* path, int index) {
    std::string bytes;
    if (readWholeFile(path, bytes) != FileReadStatus::Read) return 0;
    int pages = 0;
    shownPage = printview::Page();
    printview::PaperRenderer renderer([&](const printview::Page& page) {
        if (pages == index || pages == 0) shownPage = page;
        ++pages;
    });
    renderer.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    renderer.finish();
    return pages;
}

// The page kept by korvelan_preview: PageHeight rows of RowBytes bytes, a bit for each
// pixel (set for ink), the leftmost in bit 7.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* korvelan_preview_bits() {
    return shownPage.row(0);
}

EMSCRIPTEN_KEEPALIVE int korvelan_preview_width() {
    return printview::PageWidth;
}

EMSCRIPTEN_KEEPALIVE int korvelan_preview_height() {
    return printview::PageHeight;
}

EMSCRIPTEN_KEEPALIVE int korvelan_preview_row_bytes() {
    return printview::Page::RowBytes;
}

}  // extern "C"
