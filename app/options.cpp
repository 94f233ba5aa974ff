#include "app/options.h"

#include <charconv>

namespace korvelan {

const char* const UsageText =
    "usage: korvelan [--keys FILE [--headless]] [--screenshot FILE.png]\n"
    "                [--printer PATH | --printer '|COMMAND'] [--scale N] [--fullscreen]\n"
    "                [--] [FILE]\n"
    "\n"
    "  FILE                   read after the title screen, as File input (a data file) or\n"
    "                         Model input (a name ending in .mod) reads it\n"
    "  --                     ends the options: a FILE may then begin with '-'\n"
    "  --keys FILE            take the keys from a key script instead of the keyboard\n"
    "  --headless             no window: the screen exists only in memory (needs --keys)\n"
    "  --screenshot FILE.png  write the screen to FILE.png when the program ends\n"
    "  --printer PATH         append the printer stream to PATH (default korvelan.prn)\n"
    "  --printer '|COMMAND'   pipe each print job into COMMAND, run by the shell\n"
    "  --scale N              window size: N times 640 x 480\n"
    "  --fullscreen           start in full screen (Alt+Enter switches)\n"
    "  --help, --version      this text, the version\n";

OptionsResult parseOptions(std::span<const std::string_view> args) {
    OptionsResult result;
    Options& o = result.options;
    const auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    bool optionsEnded = false;  // after "--" every argument is a PATH
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !arg.starts_with('-') || arg == "-") {
            if (arg.empty()) return fail("the file name is empty");
            if (o.file) {
                return fail("more than one file named ('" + *o.file + "' and '" + std::string(arg) +
                            "')");
            }
            o.file = std::string(arg);
            continue;
        }
        std::optional<std::string_view> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const bool takesValue =
            arg == "--keys" || arg == "--screenshot" || arg == "--printer" || arg == "--scale";
        if (inlineValue && !takesValue)
            return fail("option '" + std::string(arg) + "' takes no value");
        std::string value;
        if (takesValue) {
            if (inlineValue) {
                value = std::string(*inlineValue);
            } else if (i + 1 < args.size()) {
                value = std::string(args[++i]);
            } else {
                return fail("option '" + std::string(arg) + "' needs a value");
            }
            if (value.empty()) return fail("option '" + std::string(arg) + "' needs a value");
        }
        if (arg == "--keys") {
            o.keysFile = value;
        } else if (arg == "--screenshot") {
            o.screenshot = value;
        } else if (arg == "--printer") {
            if (value == "|") return fail("option '--printer' needs a command after '|'");
            o.printer = value;
        } else if (arg == "--scale") {
            int scale = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), scale);
            if (ec != std::errc{} || end != value.data() + value.size() || scale < 1 ||
                scale > 16) {
                return fail("option '--scale' needs a whole number from 1 to 16, not '" + value +
                            "'");
            }
            o.scale = scale;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else {
            return fail("unknown option '" + std::string(args[i]) + "'");
        }
    }
    if (o.help || o.version) return result;
    if (o.headless && !o.keysFile) return fail("--headless needs --keys FILE");
    return result;
}

}  // namespace korvelan
