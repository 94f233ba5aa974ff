/*
 * Reads the arguments once from left to right, sorts each into operand, help, version or option,
 * checks an option against its KnownOption entry and hands the result to a callback. The first
 * refusal, from the reader or the callback, ends the reading, and what was handled before it stays
 * handled. parseCommandLine supplies a callback that collects everything in a CommandLine, whose
 * has, value and all then look options up by KnownOption::name, however they were typed.
 */
#include "command_line/reader.h"

#include <algorithm>

namespace korvelan {

namespace {

// The known option `arg` names, with the value it carries (--name=VALUE, -sVALUE); nothing
// when it names none.
const KnownOption* lookUp(std::string_view arg, std::span<const KnownOption> known,
                          std::optional<std::string>& value) {
    const bool isLong = arg.starts_with("--");
    for (const KnownOption& s : known) {
        if (isLong) {
            const std::string_view name = arg.substr(0, arg.find('='));
            if (name != s.name) continue;
            // Only the first '=' divides: --out=a=b carries a=b. --out= carries an empty value,
            // which is not the same as none.
            if (name.size() < arg.size()) value = std::string(arg.substr(name.size() + 1));
            return &s;
        }
        if (s.shortName.empty() || !arg.starts_with(s.shortName)) continue;
        // A flag's short name followed by more text is no match, and the search goes on to later
        // entries.
        if (arg.size() > s.shortName.size() && s.kind == OptionKind::Flag) continue;
        // Everything after the short name is the value: -ofile carries file, and -o=file carries
        // =file. The first entry that fits wins, so the order of known matters when one short name
        // begins another.
        if (arg.size() > s.shortName.size()) value = std::string(arg.substr(s.shortName.size()));
        return &s;
    }
    return nullptr;
}

}  // namespace

Refusal readCommandLine(std::span<const std::string_view> args, std::span<const KnownOption> known,
                        const std::function<Refusal(const Argument&)>& handle, ReadingRules rules) {
    bool optionsEnd = false;
    // Holds table entries and not spellings, so the long and the short form of one option count as
    // a repeat.
    std::vector<const KnownOption*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        Argument a;
        if (optionsEnd || arg == "-" || !arg.starts_with("-")) {
            a.value = std::string(arg);
        } else if (arg == "--") {
            // From here on everything is an operand, even --help or a second --.
            optionsEnd = true;
            continue;
        } else if (arg == "--help" || arg == "-h") {
            a.kind = Argument::Help;
        } else if (arg == "--version") {
            a.kind = Argument::Version;
        } else {
            std::optional<std::string> value;
            const KnownOption* option = lookUp(arg, known, value);
            const bool isLong = arg.starts_with("--");
            if (!option) {
                const std::size_t eq = arg.find('=');
                if (rules.valueOfUnknownTakesNone && isLong && eq != std::string_view::npos) {
                    return "option '" + std::string(arg.substr(0, eq)) + "' takes no value";
                }
                return "unknown option '" + std::string(arg) + "'";
            }
            const std::string shown(isLong ? option->name : option->shortName);
            if (option->kind == OptionKind::Flag) {
                if (value) return "option '" + shown + "' takes no value";
            } else if (!value) {
                if (i + 1 >= args.size()) return "option '" + shown + "' needs a value";
                // The next argument is taken as it stands, even if it starts with a dash, and i
                // moves past it so that it is not read again.
                value = std::string(args[++i]);
            }
            if (!option->repeatable &&
                std::find(given.begin(), given.end(), option) != given.end()) {
                return "option '" + shown + "' given twice";
            }
            given.push_back(option);
            if (option->kind == OptionKind::FileName && value->empty()) {
                return "option '" + shown + "' needs a file name";
            }
            if (option->kind == OptionKind::NonEmpty && value->empty()) {
                return "option '" + shown + "' needs a value";
            }
            a.kind = Argument::Option;
            a.option = option;
            // A flag is passed on with an empty value.
            a.value = value.value_or(std::string());
        }
        if (Refusal refused = handle(a)) return refused;
    }
    return std::nullopt;
}

bool CommandLine::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [name](const auto& o) { return o.first == name; });
}

std::optional<std::string> CommandLine::value(std::string_view name) const {
    // The first one given wins when an option was repeated.
    for (const auto& [option, v] : options) {
        if (option == name) return v;
    }
    return std::nullopt;
}

std::vector<std::string> CommandLine::all(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [option, v] : options) {
        if (option == name) values.push_back(v);
    }
    return values;
}

Refusal parseCommandLine(std::span<const std::string_view> args, std::span<const KnownOption> known,
                         CommandLine& line) {
    return readCommandLine(args, known, [&line](const Argument& a) -> Refusal {
        switch (a.kind) {
            case Argument::Operand:
                line.operands.push_back(a.value);
                break;
            case Argument::Option:
                line.options.emplace_back(a.option->name, a.value);
                break;
            // Help does not end the reading, so a bad argument after it is still refused.
            case Argument::Help:
                line.help = true;
                break;
            case Argument::Version:
                line.version = true;
                break;
        }
        return std::nullopt;
    });
}

}  // namespace korvelan
