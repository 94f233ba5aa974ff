#pragma once
// What the companion tools share about their command lines beyond reading them
// (command_line/reader.h): the messages they write, and the names and values they compare.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/reader.h"

namespace korvelan::reporting {

// "program: message (see program --help)" on `err`; returns the exit status of a bad command
// line, 2.
int usageError(std::ostream& err, std::string_view program, const std::string& message);

// "program VERSION" and a line end.
std::string versionLine(std::string_view program, std::string_view version);

// The warning for a model file whose body values had been written as asterisks (read as 0),
// the first in `row`: its words ("warning: some body values ..."), and the line headed by the
// program and the file; and the line for an output written with some too wide.
std::string asteriskReadWords(int row);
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
