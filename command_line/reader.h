#pragma once
// The command line of every program read one way: the options a program knows, each under
// its long name (and a short one), their values, the operands, and the message of a bad
// command line.
//
// How a program reads its command line, option by option as they stand:
//
//     constexpr KnownOption Known[] = {{"--output", "-o", OptionKind::FileName},
//                                      {"--json", "", OptionKind::Flag}};
//     const auto bad = readCommandLine(args, Known, [&](const Argument& a) -> Refusal {
//         if (a.kind == Argument::Operand) ...
//         return std::nullopt;
//     });
//
// or all at once, into a CommandLine (parseCommandLine). Options may stand before or after
// the operands, each as --opt VALUE or --opt=VALUE (a short one as -o VALUE or -oVALUE);
// "--" ends the options, so that an operand after it may begin with '-', and "-" alone is an
// operand. -h and --help ask for the help, --version for the version.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvelan {

enum class OptionKind {
    Flag,      // no value
    Text,      // a value, possibly empty
    FileName,  // a value that is not empty ("needs a file name")
    NonEmpty,  // a value that is not empty ("needs a value")
};

struct KnownOption {
    std::string_view name;       // "--output"
    std::string_view shortName;  // "-o", or empty
    OptionKind kind = OptionKind::Flag;
    bool repeatable = false;  // may be given more than once; otherwise twice is an error
};

// How a program's command line differs from the others'.
struct ReadingRules {
    // Whether --NAME=VALUE, NAME not among the known options (nor help or version), is
    // refused as "option '--NAME' takes no value" (korvelan's own command line has always
    // said so) rather than as an unknown option.
    bool valueOfUnknownTakesNone = false;
};

// One argument as read.
struct Argument {
    enum Kind { Operand, Option, Help, Version };
    Kind kind = Operand;
    const KnownOption* option = nullptr;  // for an Option
    std::string value;                    // an operand's text, or the option's value
};

// The message of a bad command line, or nothing.
using Refusal = std::optional<std::string>;

// Reads `args` (without the program's name) by `known`, handing each argument to `handle` in
// order. The first refusal ends the reading and is returned: the reader's own (an unknown
// option, one without its value or with a value it does not take, one given twice that may
// be given once, an empty file name or value), or the handler's.
Refusal readCommandLine(std::span<const std::string_view> args, std::span<const KnownOption> known,
                        const std::function<Refusal(const Argument&)>& handle,
                        ReadingRules rules = {});

// A whole command line as read.
struct CommandLine {
    // The options given, in order, each under its long name; a flag's value is empty.
    std::vector<std::pair<std::string_view, std::string>> options;
    std::vector<std::string> operands;
    bool help = false;
    bool version = false;

    bool has(std::string_view name) const;
    // The value of an option given once; nothing when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    // Every value of a repeatable option, in order.
    std::vector<std::string> all(std::string_view name) const;
};

// Reads `args` by `known` into `line`; the message of a bad command line, or nothing.
Refusal parseCommandLine(std::span<const std::string_view> args, std::span<const KnownOption> known,
                         CommandLine& line);

}  // namespace korvelan
