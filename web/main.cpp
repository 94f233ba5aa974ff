// KORVELAN on a web page: the program of the desktop on the page's canvas and keyboard
// (browser/browser_screen.h), printing to korvelan.prn in its working directory. That is a
// folder of the page's own file system, preloaded with the resource file, the fonts and the
// sample data files; the page's script adds the user's files to it and offers what the
// program writes there for download.
//
// The page has no command line, no |COMMAND printer and no screenshot files: what a
// desktop run chooses by its options is fixed here.

#include <emscripten.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "app/program.h"
#include "browser/browser_screen.h"
#include "devices/printers.h"
#include "resources/resource_folder.h"

using namespace korvelan;

namespace {

// Tells the page's script that the program has ended (Module.onProgramEnd(status)).
EM_JS(void, announceEnd, (int status), {
    if (Module.onProgramEnd) Module.onProgramEnd(status);
});

}  // namespace

int main() {
    // The folder the build preloads the files into (web/CMakeLists.txt).
    if (::chdir(KORVELAN_PAGE_FOLDER) != 0)
        std::cerr << "korvelan: no folder " KORVELAN_PAGE_FOLDER "\n";
    // Kept off the stack: the screen services hold the 300 KB raster.
    auto screen = std::make_unique<BrowserScreen>("#screen");
    auto printer = std::make_unique<FilePrinter>("korvelan.prn");
    auto program = std::make_unique<Program>(*screen, *screen, *printer, std::cout, std::cerr);
    program->setResourceFolder(findResourceFolder());
    const int status = program->run();
    std::cout.flush();
    printer->endJob();
    screen->close();
    announceEnd(status);
    return status;
}
