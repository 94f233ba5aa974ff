#pragma once
// The devices behind the screen services: where the raster is shown, where keys come
// from and where printed bytes go. Each has a default that does nothing, so a headless
// run needs no backend of its own for the display.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "raster/framebuffer.h"

namespace korvelan {

// Ends the program at once with an exit status (the window was closed, for example).
struct ProgramExit {
    int status = 0;
};

// Thrown by a key source that has no more keys while the program waits for one.
struct KeysExhausted {};

class Display {
  public:
    virtual ~Display() = default;
    // Switches to the 640 x 480 picture; false when that is not possible.
    virtual bool open() { return true; }
    // Why open() failed, for a line on stderr.
    virtual std::string openError() const { return {}; }
    virtual void close() {}
    // Shows the raster as it is now.
    virtual void present(const Framebuffer&) {}
    // A visible pause (the steps of the closing wipe); nothing when nobody watches.
    virtual void pause(int /*milliseconds*/) {}
    // Handles pending window events while keys come from elsewhere; may throw ProgramExit.
    virtual void pollEvents() {}
    // Whether someone sees what is presented (a window, a page); a headless screen is seen by
    // nobody, and work that would show its progress there need not draw it.
    virtual bool shown() const { return false; }
};

class KeySource {
  public:
    virtual ~KeySource() = default;
    // Blocks until the next key and returns its code. `screen` is the raster as it is at
    // the moment of the request (a key script can write it out). Throws KeysExhausted or
    // ProgramExit when no key will come.
    virtual int nextKey(const Framebuffer& screen) = 0;
    // While the program works without waiting for a key: takes the first key of `code` out of
    // the keys typed ahead, the others staying in their order, and says whether there was
    // one. Only a keyboard has keys typed ahead: a key script gives its keys only when the
    // program waits for one, so by default there is none. May throw ProgramExit.
    virtual bool takeTypedAhead(int /*code*/) { return false; }
};

// Where the printer's bytes go. A print job is everything that one menu action prints;
// the destination is opened by the job's first write and closed by endJob.
class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    // False when the bytes could not be delivered; error() then says why.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Closes the job's destination; false when the job failed (error() says why).
    virtual bool endJob() { return true; }
    virtual std::string error() const { return {}; }

    // Called every few milliseconds while a job waits for its destination (a command that
    // does not read or does not end, a FIFO without a reader, a busy device), so that the
    // display can handle its events meanwhile: closing the window still ends the program.
    // It may throw ProgramExit; the job is then given up on the way (its command ended).
    void setWaitHandler(std::function<void()> handler) { waitHandler_ = std::move(handler); }

  protected:
    void whileWaiting() const {
        if (waitHandler_) waitHandler_();
    }

  private:
    std::function<void()> waitHandler_;
};

// A printer that keeps nothing (runs that never print).
class NullPrinter final : public PrinterPort {
  public:
    bool write(std::span<const std::uint8_t>) override { return true; }
};

}  // namespace korvelan
