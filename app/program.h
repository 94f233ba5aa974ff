#pragma once
// One run of the program, from the resource file to the closing wipe, on whatever devices
// it is given: the real window and keyboard, or a headless screen and a key script.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/menu.h"
#include "files/whole_file.h"
#include "resources/resources.h"
#include "screen/graphics.h"
#include "widgets/session.h"

namespace korvelan {

inline constexpr const char* ResourceFileName = "ekmod.dkd";

// Reads the resource file from `folder` (empty for the working directory). On failure
// writes the console line and returns nothing; `exitStatus` is then the status to end with.
// `file`, when given, is set to the file that was read.
std::optional<ResourcePack> loadResources(const std::filesystem::path& folder,
                                          std::ostream& console, int& exitStatus,
                                          FileIdentity* file = nullptr);

// Tries the three font files in order, writing a line for each one that cannot be loaded;
// false when any failed (the closing blank line written). The fonts loaded stay loaded.
bool checkFontFiles(Graphics& g, std::ostream& console);

class Program {
  public:
    Program(Display& display, KeySource& keys, PrinterPort& printer, std::ostream& console,
            std::ostream& errors);

    // Runs the whole program and returns its exit status.
    int run(const HandlerTable& handlers = menuHandlers());

    Graphics& graphics() { return graphics_; }
    const Framebuffer& screen() const { return graphics_.framebuffer(); }
    // Whether the 640 x 480 picture was ever opened (start-up failures end before).
    bool graphicsOpened() const { return graphicsOpened_; }
    // The session of the run; null until start-up has read the resources and fonts.
    Session* session() { return session_.get(); }
    // The folder of the resource and font files (see findResourceFolder); empty, as
    // before it is set, for the working directory.
    void setResourceFolder(std::filesystem::path folder) { resourceFolder_ = std::move(folder); }
    // A file to open after the title screen, as openNamedFile opens it, a data file's x and
    // V from `columns` and its survey line from `line` when given.
    void setFileToOpen(std::string path, std::optional<ColumnRequest> columns = std::nullopt,
                       std::optional<LineChoice> line = std::nullopt) {
        fileToOpen_ = std::move(path);
        columnsToRead_ = std::move(columns);
        lineToRead_ = std::move(line);
    }
    // Handed to the session when start-up creates it (see Session::menuWaitProbe).
    void setMenuWaitProbe(std::function<void(const Session&)> probe) { probe_ = std::move(probe); }
    // Handed to the session when start-up creates it (see Session::searchStop).
    void setSearchStop(std::function<bool()> stop) { searchStop_ = std::move(stop); }

  private:
    int startAndLoop(const HandlerTable& handlers);

    Display& display_;
    Graphics graphics_;
    std::ostream& console_;
    std::ostream& errors_;
    std::unique_ptr<Session> session_;
    std::function<void(const Session&)> probe_;
    std::function<bool()> searchStop_;
    std::optional<std::string> fileToOpen_;
    std::optional<ColumnRequest> columnsToRead_;
    std::optional<LineChoice> lineToRead_;
    std::filesystem::path resourceFolder_;
    bool graphicsOpened_ = false;
};

}  // namespace korvelan
