#pragma once
// Test support: temporary working directories, a headless rig for driving handlers with
// keys, and whole-program runs from a key script, all without a window.

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/menu.h"
#include "app/program.h"
#include "devices/keyscript.h"
#include "devices/printers.h"
#include "raster/framebuffer.h"
#include "resources/resources.h"
#include "screen/graphics.h"
#include "widgets/session.h"

namespace korvelan::testing {

// A fresh temporary directory made the working directory for the object's lifetime. With
// `withAssets` it holds copies of the resource file and the three font files.
class TempWorkDir {
  public:
    explicit TempWorkDir(bool withAssets = true);
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    void write(const std::string& name, std::string_view content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void remove(const std::string& name) const;

  private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

// The key codes of a key script ("Enter \"abc\" Esc"), expanded; shot tokens are not allowed.
std::vector<int> scriptKeys(std::string_view script);

// The directory the build fills with the program, its assets and the sample files.
std::filesystem::path runDir();
// The resource file of the run directory, parsed.
const ResourcePack& assetResources();

// Screen services over an in-memory raster with a key source and a printer of the given
// types, and a fresh session over them: what a handler needs, nothing else. The tests use
// Rig below; the benchmarks use keys that repeat and a printer that keeps nothing.
template <class Keys, class Printer>
struct HeadlessRig {
    HeadlessRig() : session(std::make_unique<Session>(gfx, assetResources())) {}
    explicit HeadlessRig(Keys k)
        : keys(std::move(k)), session(std::make_unique<Session>(gfx, assetResources())) {}
    HeadlessRig(const HeadlessRig&) = delete;
    HeadlessRig& operator=(const HeadlessRig&) = delete;

    Display display;
    Keys keys;
    Printer printer;
    Graphics gfx{display, keys, printer};
    std::unique_ptr<Session> session;

    Session& s() { return *session; }
    Framebuffer& screen() { return gfx.framebuffer(); }
};

// The rig of the tests: queued keys and a memory printer.
struct Rig : HeadlessRig<QueuedKeys, MemoryPrinter> {
    // Queues the keys of a key script ("Enter \"abc\" Esc"); shot tokens are not allowed.
    void type(std::string_view script);
};

// Runs the whole program (start-up to exit) on a key script, headless.
class ScriptedRun {
  public:
    explicit ScriptedRun(std::string_view script);
    int run(const HandlerTable& handlers = menuHandlers());

    Program& program() { return *program_; }
    Session& session() { return *program_->session(); }
    const Framebuffer& screen() const { return program_->screen(); }
    std::string console() const { return console_.str(); }
    std::string errors() const { return errors_.str(); }
    MemoryPrinter& printer() { return printer_; }

  private:
    Display display_;
    std::unique_ptr<ScriptKeys> keys_;
    MemoryPrinter printer_;
    std::ostringstream console_;
    std::ostringstream errors_;
    std::unique_ptr<Program> program_;
};

// Colour counts and checks over a screen rectangle (both corners included).
int countColour(const Framebuffer& fb, int x1, int y1, int x2, int y2, int colour);
bool allColour(const Framebuffer& fb, int x1, int y1, int x2, int y2, int colour);

// Runs the real korvelan binary (or another copy of it) with the arguments in the current
// directory; returns its exit status and what it wrote.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
    bool timedOut = false;  // it was still running after the time limit, and was killed
};
// `environment` entries "NAME=value" are set for the child, "NAME" alone is removed. With a
// time limit (seconds) a program that is still running then is killed (status 128 + 9),
// so that a test of a program that would wait for ever fails instead of hanging.
ProcessResult runBinary(const std::vector<std::string>& args,
                        const std::vector<std::string>& environment = {}, int timeLimit = 0);
// The same for another program, or a copy of korvelan elsewhere.
ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment = {}, int timeLimit = 0);
// The korvelan binary of the build.
std::filesystem::path korvelanBinary();

}  // namespace korvelan::testing
