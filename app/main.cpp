// korvelan: interactive interpretation of self-potential profiles.

#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "devices/keyscript.h"
#include "devices/printers.h"
#include "files/whole_file.h"
#include "png/png.h"
#include "resources/resource_folder.h"
#include "window/window_module.h"

using namespace korvelan;

namespace {

int badCommandLine(const std::string& message) {
    std::cerr << "korvelan: " << message << "\n";
    return 2;
}

// Where the screen is shown and where the keys come from, by backend: a headless run shows
// the screen nowhere and takes every key from its script; the window shows it and, without a
// script, is the keyboard too. The window's module is loaded only when the program opens
// the window, so nothing else maps a window library.
struct Devices {
    std::unique_ptr<Display> display;
    std::unique_ptr<KeySource> script;
    KeySource* keys = nullptr;
};

Devices makeDevices(const Options& options, std::unique_ptr<KeySource> script) {
    Devices d;
    d.script = std::move(script);
    if (options.headless) {
        d.display = std::make_unique<Display>();
        d.keys = d.script.get();
        return d;
    }
    auto window = std::make_unique<ModuleWindow>(WindowOptions{options.scale, options.fullscreen});
    d.keys = d.script ? d.script.get() : window.get();
    d.display = std::move(window);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const OptionsResult parsed = parseOptions(args);
    if (parsed.error) return badCommandLine(*parsed.error + " (try --help)");
    const Options& options = parsed.options;
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "korvelan " KORVELAN_VERSION "\n";
        return 0;
    }

    if (const auto why = checkRequestedColumns(options)) return badCommandLine(*why);

    std::unique_ptr<KeySource> script;
    if (options.keysFile) {
        std::string text;
        if (readWholeStream(*options.keysFile, text) != FileReadStatus::Read)
            return badCommandLine("cannot read the key script '" + *options.keysFile + "'");
        KeyScriptResult keys = parseKeyScript(text);
        if (keys.error)
            return badCommandLine("key script '" + *options.keysFile + "' " + *keys.error);
        script = std::make_unique<ScriptKeys>(std::move(keys.tokens));
    }

    // A printer command that stops reading must fail its job, not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<PrinterPort> printer;
    if (options.printer.starts_with("|")) {
        printer = std::make_unique<PipePrinter>(options.printer.substr(1));
    } else {
        printer = std::make_unique<FilePrinter>(options.printer);
    }

    const Devices devices = makeDevices(options, std::move(script));
    Program program(*devices.display, *devices.keys, *printer, std::cout, std::cerr);
    program.setResourceFolder(findResourceFolder());
    if (options.file) program.setFileToOpen(*options.file, options.columns, options.line);
    const int status = program.run();
    std::cout.flush();
    if (options.screenshot && program.graphicsOpened()) {
        std::string error;
        if (!writePng(*options.screenshot, program.screen(), &error)) {
            std::cerr << "korvelan: cannot write " << *options.screenshot << ": " << error << "\n";
        }
    }
    printer->endJob();
    return status;
}
