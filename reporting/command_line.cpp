#include "reporting/command_line.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "formats/staged_file.h"

namespace korvelan::reporting {

namespace fs = std::filesystem;

bool CommandLine::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [name](const auto& o) { return o.first == name; });
}

std::optional<std::string> CommandLine::value(std::string_view name) const {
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

std::optional<std::string> parseCommandLine(std::span<const std::string_view> args,
                                            std::span<const KnownOption> known, CommandLine& line) {
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnd || arg == "-" || !arg.starts_with("-")) {
            line.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            continue;
        }
        if (arg == "--version") {
            line.version = true;
            continue;
        }
        // --name, --name=VALUE, -s, -sVALUE.
        const KnownOption* option = nullptr;
        std::optional<std::string> value;
        const bool isLong = arg.starts_with("--");
        for (const KnownOption& s : known) {
            if (isLong) {
                const std::string_view name = arg.substr(0, arg.find('='));
                if (name != s.name) continue;
                option = &s;
                if (name.size() < arg.size()) value = std::string(arg.substr(name.size() + 1));
            } else {
                if (s.shortName.empty() || !arg.starts_with(s.shortName)) continue;
                if (arg.size() > s.shortName.size() && s.kind == OptionKind::Flag) continue;
                option = &s;
                if (arg.size() > s.shortName.size()) {
                    value = std::string(arg.substr(s.shortName.size()));
                }
            }
            break;
        }
        if (!option) return "unknown option '" + std::string(arg) + "'";
        const std::string shown(isLong ? option->name : option->shortName);
        if (option->kind == OptionKind::Flag) {
            if (value) return "option '" + shown + "' takes no value";
        } else if (!value) {
            if (i + 1 >= args.size()) return "option '" + shown + "' needs a value";
            value = std::string(args[++i]);
        }
        if (!option->repeatable && line.has(option->name)) {
            return "option '" + shown + "' given twice";
        }
        if (option->kind == OptionKind::FileName && value->empty()) {
            return "option '" + shown + "' needs a file name";
        }
        line.options.emplace_back(option->name, value.value_or(std::string()));
    }
    return std::nullopt;
}

int usageError(std::ostream& err, std::string_view program, const std::string& message) {
    err << program << ": " << message << " (see " << program << " --help)\n";
    return 2;
}

std::string versionLine(std::string_view program, std::string_view version) {
    return std::string(program) + " " + std::string(version) + "\n";
}

std::string asteriskReadWarning(std::string_view program, std::string_view file, int row) {
    return std::string(program) + ": warning: " + std::string(file) +
           ": some body values had been written as asterisks and were read as 0 (the first in "
           "row " +
           std::to_string(row) + ")\n";
}

std::string asteriskWrittenWarning(std::string_view program, std::string_view file, int row) {
    return std::string(program) + ": warning: " + std::string(file) +
           ": some body values too wide for their columns were written as asterisks (the "
           "first in row " +
           std::to_string(row) + ")\n";
}

fs::path resolvedName(const std::string& name) {
    std::error_code ec;
    if (fs::path target; resolveOutputName(name, target) == 0) {
        const fs::path p = fs::weakly_canonical(target, ec);
        return ec ? target : p;
    }
    fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
    if (ec) p = fs::absolute(name, ec).lexically_normal();
    return p;
}

std::vector<std::string_view> listEntries(std::string_view list) {
    std::vector<std::string_view> entries;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        std::string_view entry = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        entries.push_back(entry);
        if (comma == std::string_view::npos) return entries;
        start = comma + 1;
    }
}

std::optional<unsigned long long> countValue(std::string_view text, unsigned long long least,
                                             unsigned long long most) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    unsigned long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < least || n > most) {
        return std::nullopt;
    }
    return n;
}

}  // namespace korvelan::reporting
