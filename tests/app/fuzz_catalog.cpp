// Catalog text: any bytes through the parser with its name, folder and hash rules. Every entry
// it keeps lies under "data/", names a plain file, has an https address and a size that is -1 or
// a finite 0..2^40, and the package list names only entries' files.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/update_catalog.h"
#include "platform/host/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = [] {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        return true;
    }();
    (void)quiet;
    std::vector<DownloadLinkItem> items;
    int n = catalog::ParseCatalog(reinterpret_cast<const char *>(data), size, "https://127.0.0.1/cdn/zr1/", 1, items);
    if (n != static_cast<int>(items.size()))
        std::abort();
    for (const DownloadLinkItem &it : items) {
        if (it.folder.compare(0, 5, "data/") != 0 || it.folder.find("/../") != std::string::npos ||
            it.folder.find("/./") != std::string::npos || it.fileName == ".." || it.fileName == "." ||
            it.folder.back() != '/' || !catalog::IsSafeFolder(it.folder) || !catalog::IsSafeFileName(it.fileName) ||
            it.fileName.find('/') != std::string::npos || it.url.compare(0, 8, "https://") != 0)
            std::abort();
        if (!(it.size == -1 || (std::isfinite(it.size) && it.size >= 0 && it.size <= catalog::kMaxKnownSize)))
            std::abort();
        if (!it.sha256.empty() && it.sha256.size() != 64)
            std::abort();
        if (it.version.find('\n') != std::string::npos || it.version.find('\r') != std::string::npos)
            std::abort();
    }
    int count = 0;
    std::string list = catalog::PackageListText(items, &count);
    if (count > n || list.compare(0, 18, catalog::kPackageListMarker) != 0)
        std::abort();
    return 0;
}
