/*
 * Packs a folder tree into a zip by reading every regular file into memory, sorting the entries by
 * name and handing them to WriteExpansionZip.
 */
#include "support/app_package.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/pak_writer.h"

namespace testsupport {

bool WriteAppPackage(const std::string &zipPath, const std::string &assetsDir) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    std::error_code ec;
    // Using the error code, a failed open or step ends the loop without throwing, and the check
    // after it returns false.
    for (auto it = fs::recursive_directory_iterator(assetsDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::vector<unsigned char> bytes = ReadFile(it->path().string());
        entries.push_back({"assets/" + fs::relative(it->path(), assetsDir).generic_string(),
                           std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
    if (ec)
        return false;
    const fs::path parent = fs::path(zipPath).parent_path();
    // create_directories also returns false when the folder already exists, so only ec tells a
    // real failure.
    if (!parent.empty() && !fs::create_directories(parent, ec) && ec)
        return false;
    // Directory order is unspecified; sorting gives the same entry order for the same tree.
    std::sort(entries.begin(), entries.end());
    return WriteExpansionZip(zipPath, entries, true);
}

} // namespace testsupport
