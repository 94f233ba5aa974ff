#pragma once
// The command line of the companion tools: the options read one way for all of them, the
// messages they write, and the names they compare.
//
// How a tool reads its command line:
//
//     constexpr KnownOption KnownOptions[] = {{"--output", "-o", OptionKind::FileName},
//                                     {"--fix", "", OptionKind::Text, true},
//                                     {"--json", "", OptionKind::Flag}};
//     CommandLine line;
//     if (auto bad = parseCommandLine(args, KnownOptions, line)) return usageError(err, Program, *bad);
//     if (line.help) ...
//     for (const std::string& list : line.all("--fix")) ...
//
// Options may stand before or after the operands, each as --opt VALUE or --opt=VALUE (a
// short one as -o VALUE or -oVALUE); "--" ends the options, so that an operand after it may
// begin with '-', and "-" alone is an operand. -h and --help ask for the help, --version for
// the version.

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvelan::reporting {

enum class OptionKind {
    Flag,      // no value
    Text,      // a value, possibly empty
    FileName,  // a value that is not empty
};

struct KnownOption {
    std::string_view name;       // "--output"
    std::string_view shortName;  // "-o", or empty
    OptionKind kind = OptionKind::Flag;
    bool repeatable = false;  // may be given more than once; otherwise twice is an error
};

struct CommandLine {
    // The options given, in order, each under its long name; a flag's value is
    // empty.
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

// Reads `args` (without the program's name) by `known`. The message of a bad command line (an
// unknown option, one without its value, one given twice that may be given once, an empty
// file name), or nothing.
std::optional<std::string> parseCommandLine(std::span<const std::string_view> args,
                                            std::span<const KnownOption> known, CommandLine& line);

// "program: message (see program --help)" on `err`; returns the exit status of a bad command
// line, 2.
int usageError(std::ostream& err, std::string_view program, const std::string& message);

// "program VERSION" and a line end.
std::string versionLine(std::string_view program, std::string_view version);

// The warning for a model file whose body values had been written as asterisks (read as 0),
// the first in `row`; and the one for an output written with some too wide.
std::string asteriskReadWarning(std::string_view program, std::string_view file, int row);
std::string asteriskWrittenWarning(std::string_view program, std::string_view file, int row);

// A name as the file system resolves it, for telling whether two names are one file: a
// symbolic link as the file it leads to, also one that does not exist yet.
std::filesystem::path resolvedName(const std::string& name);

// The entries of a comma-separated list, blanks around each dropped ("31, 72" gives "31" and
// "72"; an empty entry stays, empty).
std::vector<std::string_view> listEntries(std::string_view list);

// The number a count option holds ("-j 4", "--mcmc 100000"): digits only, from `least` to
// `most`; nothing for any other text.
std::optional<unsigned long long> countValue(std::string_view text, unsigned long long least,
                                             unsigned long long most);

}  // namespace korvelan::reporting
