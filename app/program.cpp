/*
 * Takes the program from start-up to its closing wipe and turns each way of ending into an exit
 * status. run wraps startAndLoop, which loads the resources, checks the fonts, opens the graphics,
 * shows the title and enters the menu loop, leaving early when a step fails. Running out of keys
 * and a requested exit arrive as exceptions from deep inside the handlers, and run catches them so
 * that the print job is still ended.
 */
#include "app/program.h"

#include <limits>
#include <span>
#include <string>

#include "app/title.h"

namespace korvelan {

std::optional<ResourcePack> loadResources(const std::filesystem::path& folder,
                                          std::ostream& console, int& exitStatus,
                                          FileIdentity* file) {
    std::string bytes;
    const FileReadStatus read = readWholeFile((folder / ResourceFileName).string(), bytes,
                                              std::numeric_limits<std::size_t>::max(), file);
    // Only a file that cannot be opened counts as missing, with status 0; one that opens but fails
    // to read is reported as damaged, with status 1.
    if (read == FileReadStatus::CannotOpen) {
        console << "Ekmod.dkd is not found\n";
        exitStatus = 0;
        return std::nullopt;
    }
    std::string error;
    auto pack = read != FileReadStatus::Read
                    ? std::nullopt
                    : parseResources(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               bytes.size()),
                                     &error);
    if (!pack) {
        // The error is still empty when reading failed, as the parser never ran; the message then
        // ends "cannot read the file".
        if (error.empty()) error = "the file";
        console << "Ekmod.dkd is damaged: cannot read " << error << "\n";
        exitStatus = 1;
    }
    return pack;
}

bool checkFontFiles(Graphics& g, std::ostream& console) {
    struct FontFile {
        const char* name;
        const char* line;
    };
    static constexpr FontFile files[] = {
        {"kvbole.fnt", " KVBOLE.FNT  is not found"},
        {"kvrom.fnt", " KVROM.FNT  is not found"},
        {"kvtimes.fnt", " KVTIMES.FNT  is not found"},
    };
    bool allLoaded = true;
    for (const FontFile& f : files) {
        // The loop goes on after a failure, so one run names all the missing fonts.
        if (g.loadFontFile(f.name) < 0) {
            console << f.line << "\n" << std::flush;
            allLoaded = false;
        }
    }
    if (!allLoaded) console << " \n";
    return allLoaded;
}

Program::Program(Display& display, KeySource& keys, PrinterPort& printer, std::ostream& console,
                 std::ostream& errors)
    : display_(display), graphics_(display, keys, printer), console_(console), errors_(errors) {}

int Program::run(const HandlerTable& handlers) {
    int status = 0;
    try {
        status = startAndLoop(handlers);
    } catch (const KeysExhausted&) {
        errors_ << "key script ended while waiting for a key\n";
        status = 3;
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    // A job that the end cut short is ended here, where a window closed during its wait
    // still ends it at once.
    try {
        // This also runs after a normal end. A ProgramExit thrown here is dropped, so the status
        // settled above stands.
        graphics_.endPrintJob();
    } catch (const ProgramExit&) {
    }
    return status;
}

int Program::startAndLoop(const HandlerTable& handlers) {
    int status = 0;
    FileIdentity resourceFile;
    const auto pack = loadResources(resourceFolder_, console_, status, &resourceFile);
    // The folder must be set before checkFontFiles loads the fonts.
    graphics_.setFontFolder(resourceFolder_);
    if (!pack) return status;
    graphics_.addProgramFile(resourceFile);
    if (!checkFontFiles(graphics_, console_)) return 0;
    session_ = std::make_unique<Session>(graphics_, *pack);
    session_->menuWaitProbe = probe_;
    session_->searchStop = searchStop_;
    if (graphics_.openGraphics() == 0) {
        console_ << "Screen chart must be VGA!!!\n";
        if (const std::string why = display_.openError(); !why.empty()) errors_ << why << "\n";
        return 0;
    }
    // Set before the title screen, so main can still write a screenshot when Esc ends the program
    // there.
    graphicsOpened_ = true;
    if (showTitleScreen(graphics_)) {
        wipeScreen(graphics_);
        graphics_.closeGraphics();
        return 0;
    }
    drawMainScreen(*session_);
    drawMenu(*session_, 1);
    drawMenu(*session_, 0);
    if (fileToOpen_) {
        openNamedFile(*session_, *fileToOpen_, columnsToRead_, lineToRead_);
        // Leaves the screen and the print job as after a menu action, which is the state the loop
        // starts from.
        finishMenuAction(*session_);
    }
    runMenuLoop(*session_, handlers);
    wipeScreen(graphics_);
    graphics_.closeGraphics();
    return 0;
}

}  // namespace korvelan
