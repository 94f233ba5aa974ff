/*
 * Builds the usage, version and warning lines of the command-line tools, and brings what a user
 * typed into a form that can be compared: file names, comma-separated lists and counts. No
 * function keeps state between calls. A bad count or an unresolvable name is answered through the
 * return value.
 */
#include "reporting/command_line.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "formats/staged_file.h"

namespace korvelan::reporting {

namespace fs = std::filesystem;

int usageError(std::ostream& err, std::string_view program, const std::string& message) {
    err << program << ": " << message << " (see " << program << " --help)\n";
    return 2;
}

std::string versionLine(std::string_view program, std::string_view version) {
    return std::string(program) + " " + std::string(version) + "\n";
}

std::string asteriskReadWords(int row) {
    return "warning: some body values had been written as asterisks and were read as 0 (the "
           "first in row " +
           std::to_string(row) + ")";
}

std::string asteriskReadWarning(std::string_view program, std::string_view file, int row) {
    return std::string(program) + ": " + std::string(file) + ": " + asteriskReadWords(row) + "\n";
}

std::string asteriskWrittenWarning(std::string_view program, std::string_view file, int row) {
    return std::string(program) + ": " + std::string(file) +
           ": warning: some body values too wide for their columns were written as asterisks "
           "(the first in row " +
           std::to_string(row) + ")\n";
}

fs::path resolvedName(const std::string& name) {
    std::error_code ec;
    // Zero means that the name was resolved. The target is then canonicalised too, so that
    // different spellings of one path compare equal; if that fails, it is used as it stands.
    if (fs::path target; resolveOutputName(name, target) == 0) {
        const fs::path p = fs::weakly_canonical(target, ec);
        return ec ? target : p;
    }
    // Made absolute first: a relative name that does not exist yet could otherwise stay relative
    // and differ from its full path.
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
        // The entries are views into `list`, so its text must outlive them. An empty list gives
        // one empty entry.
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
    // A number too large for the type sets ec, so it is refused and never wraps round into the
    // range.
    if (ec != std::errc() || end != text.data() + text.size() || n < least || n > most) {
        return std::nullopt;
    }
    return n;
}

}  // namespace korvelan::reporting
