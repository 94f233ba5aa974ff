#pragma once
// Where a file written under a name lands, and the new file its content is written to
// before it takes that name: what Model saving and the companion tools' outputs share.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "files/stdio_file.h"

namespace korvelan {

// The file that writing `name` creates or replaces, as a name in its folder's real path:
// `name` itself, or for a symbolic link the file at the end of its links (each read from
// the folder of its link), also when that file does not exist yet, so that a link is
// written through and never replaced by a file. 0, or the error that stops it: ENOENT when
// the folder the file would be in does not exist, ENOTDIR when it is no folder, ELOOP for
// links without end.
int resolveOutputName(std::string_view name, std::filesystem::path& target);

// Gives `create` names for a new file beside `target`, in its folder, as mkstemp does: the
// target's name with ".kvtmp" and six random letters and digits, never one of `avoid`, until
// `create` returns anything but EEXIST (0 when it made the file). Its last result; `made` is
// the name it made, or empty.
int createBeside(const std::filesystem::path& target,
                 const std::vector<std::filesystem::path>& avoid,
                 const std::function<int(const std::filesystem::path&)>& create,
                 std::filesystem::path& made);

// Creates a new file beside `target` (see createBeside) and opens it for writing, with
// `mode` from the start (the permissions of the file it is to replace), so that it is never
// readable by anyone the target keeps out; without a mode, with those a new file gets (0666
// less the umask). The open file, or nothing with `error` set.
StdioFile createStagedFile(const std::filesystem::path& target,
                           std::optional<std::filesystem::perms> mode,
                           const std::vector<std::filesystem::path>& avoid,
                           std::filesystem::path& staged, int& error);

// Writes the whole content, flushes it to the disk and closes the file: 0, or the error that
// stopped it (the file is then closed all the same).
int writeSyncClose(StdioFile file, std::string_view content);
// The same for a content made as it is written, piece by piece: `produce` hands each piece
// to the function it is given, which returns false once writing failed (`produce` may stop
// then), so that a content of gigabytes is never held whole.
using PieceWriter = std::function<bool(std::string_view)>;
using ContentProducer = std::function<void(const PieceWriter&)>;
int writeSyncClose(StdioFile file, const ContentProducer& produce);

// Makes a rename in the folder of `target` last: without this a crash soon after could
// bring back the old file, or leave neither. A file system that cannot sync a folder has
// nothing to sync.
void syncFolderOf(const std::filesystem::path& target);

}  // namespace korvelan
