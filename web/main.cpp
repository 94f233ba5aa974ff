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

#include <cstddef>
#include <iostream>
#include <memory>
#include <utility>

#include "app/menu.h"
#include "app/options.h"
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

// Tells the page's script which screen the program is on (Module.onScreen(name)), for the
// keys it lists: "menu" each time the menu waits, "M.L" when the action of menu M's line L
// starts (until the menu waits again). Before the first, the title screen waits.
EM_JS(void, announceScreen, (const char* name), {
    if (Module.onScreen) Module.onScreen(UTF8ToString(name));
});

// Tells the page's script which program runs (Module.korvelanProgram), for the functions it
// calls on that program's session (korvelan_choose_reading); null once it has ended.
EM_JS(void, announceProgram, (Program* program), {
    Module.korvelanProgram = program;
});

// The handler of menu M's line L, announced first.
template <std::size_t M, std::size_t L>
void announcedHandler(Session& s) {
    static constexpr char Name[] = {static_cast<char>('1' + M), '.', static_cast<char>('1' + L),
                                    '\0'};
    announceScreen(Name);
    menuHandlers()[M][L](s);
}

template <std::size_t... I>
HandlerTable announcedHandlers(std::index_sequence<I...>) {
    HandlerTable table{};
    ((table[I / 4][I % 4] = menuHandlers()[I / 4][I % 4] ? announcedHandler<I / 4, I % 4> : nullptr),
     ...);
    return table;
}

}  // namespace

extern "C" {

// The program's --help, whose Keys section the page shows for the screen it is on.
EMSCRIPTEN_KEEPALIVE const char* korvelan_usage() {
    return usageText().c_str();
}

}  // extern "C"

int main() {
    // The folder the build preloads the files into (web/CMakeLists.txt).
    if (::chdir(KORVELAN_PAGE_FOLDER) != 0)
        std::cerr << "korvelan: no folder " KORVELAN_PAGE_FOLDER "\n";
    // Kept off the stack: the screen services hold the 300 KB raster.
    auto screen = std::make_unique<BrowserScreen>("#screen");
    auto printer = std::make_unique<FilePrinter>("korvelan.prn");
    auto program = std::make_unique<Program>(*screen, *screen, *printer, std::cout, std::cerr);
    program->setResourceFolder(findResourceFolder());
    announceProgram(program.get());
    program->setMenuWaitProbe([](const Session&) { announceScreen("menu"); });
    static const HandlerTable handlers = announcedHandlers(std::make_index_sequence<3 * 4>());
    const int status = program->run(handlers);
    // The program and its session end with this function: the page may no longer reach them.
    announceProgram(nullptr);
    std::cout.flush();
    printer->endJob();
    screen->close();
    announceEnd(status);
    return status;
}
