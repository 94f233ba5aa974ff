/*
 * Builds the list of candidate folders from the working directory and the executable's own
 * location, then takes the first that holds one of the resource files.
 */
#include "resources/resource_folder.h"

#include <system_error>
#include <vector>

namespace korvelan {

namespace fs = std::filesystem;

fs::path chooseResourceFolder(std::span<const fs::path> folders) {
    for (const fs::path& folder : folders) {
        for (const char* name : ResourceFileNames) {
            // The status is that of a link itself, so a link whose target is gone still selects
            // its folder.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(folder.empty() ? fs::path(name) : folder / name, ec)))
                return folder;
        }
    }
    return folders.empty() ? fs::path() : folders.front();
}

fs::path findResourceFolder() {
    std::vector<fs::path> folders{fs::path()};
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && executable.has_parent_path()) {
        const fs::path folder = executable.parent_path();
        // For an executable in /usr/bin this gives /usr/share/korvelan. If the link cannot be
        // read, only the working directory remains.
        folders.push_back(folder.parent_path() / "share" / "korvelan");
#ifdef KORVELAN_BUILD_RUN_DIR
        // A program of the build tree is run from it without an install.
        if (fs::equivalent(folder, KORVELAN_BUILD_RUN_DIR, ec)) folders.push_back(folder);
#endif
    }
    return chooseResourceFolder(folders);
}

}  // namespace korvelan
