#pragma once
// Reading a whole named file of the working directory, as File input and Model input do
// before they look at its contents.

#include <cstddef>
#include <string>
#include <string_view>

#include "files/whole_file.h"

namespace korvelan {

// Larger than a data file of 100 000 points (the most a profile holds) or a model file of as
// many points and samples can reasonably be; a file beyond it is not read at all, so that a
// wrong name cannot fill the memory.
inline constexpr std::size_t MaxTextFileBytes = 16 * 1024 * 1024;

// Read, CannotOpen (missing, not a plain file, not permitted), TooLarge (more than
// MaxTextFileBytes) or ReadError (opened, but reading failed).
using TextFileStatus = FileReadStatus;

// The file to open for a name the user typed: the name itself when anything of that name
// exists; otherwise, when exactly one entry of the named folder has the name ignoring the
// case of ASCII letters (sphere.dat for SPHERE.DAT), that entry in the same folder; in
// every other case the name itself, so that opening it fails as it would have.
std::string matchTypedName(std::string_view name);

// Reads the file `name` (used as it stands) into `text`, which is empty unless it was read.
TextFileStatus readTextFile(std::string_view name, std::string& text);

// Writes `content` as the file `name` (used as it stands), so that the file is either
// replaced whole or left as it was: the content goes to a new temporary file beside it,
// which is renamed over the target only when every byte was written, and the directory is
// then synced. An existing target must be a writable plain file (the temporary file has its
// permissions from its creation). A symbolic link is followed, so the file it names is
// written, in that file's folder, also when the link dangles; a dangling link into a folder
// that does not exist is refused. When the directory takes no new file, or (sticky, as /tmp) lets
// another user's file be written but not replaced, the target itself is emptied and written (its
// hard links and owner kept); only then can a failure part way leave it incomplete, which
// `*incomplete` then says (it is false otherwise). On failure `why` says what the system
// reported, no temporary file is left behind, and the result is false.
bool writeTextFileReplacing(std::string_view name, std::string_view content, std::string& why,
                            bool* incomplete = nullptr);

}  // namespace korvelan
