#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the resource updater asks of the content server and keeps on the device: the catalog
// name, the package addresses, the catalog text and the package list file.

// One catalog entry.
struct DownloadLinkItem {
    std::string url;
    std::string folder;   // under the writable folder, "data/..." ending with '/'
    std::string fileName;
    double size = -1;      // bytes; -1 when the catalog gives none
    double localSize = 0;  // filled for the item being fetched
    bool flag = false;     // carried, not acted on
    bool resume = false;   // filled for the item being fetched
    std::string version;
    std::string sha256;    // 64 lower-case hex digits, or empty
};

namespace catalog {

// The content server's address: "https://host[:port]"; empty (or not https) means no address.
constexpr const char *kSettingContentHost = "app.content_host";
constexpr const char *kListPath = "/cdn/";
constexpr const char *kPackagePath = "/cdn/zr1/";
constexpr const char *kCatalogPackageId = "com.pelto.tarnelish";
constexpr const char *kCatalogName = "com.zr1.derazuverudivuvuzo194";
constexpr const char *kBundledCatalog = "com.pelto.tarnelish.ini";
constexpr const char *kPackageListFile = "data/package.ini";
// The first line of a package list the start-up keeps instead of the bundled one.
constexpr const char *kPackageListMarker = "; virivarizava.viz";
constexpr size_t kMaxCatalogBytes = 524288;
constexpr size_t kMaxFileNameBytes = 127;
constexpr size_t kMaxPackageNameChars = 160;
constexpr double kMaxKnownSize = 1099511627776.0; // 2^40

std::string NormalizePackageName(const std::string &id);
// "" when the id has no catalog.
std::string ResolveCatalogName(const std::string &packageId);
// The content host when it is an https address, else "".
std::string ContentHost();
std::string JoinUrl(const std::string &base, const std::string &name);
// The address up to its first '?', then "?ver=" + ms.
std::string AppendVersionQuery(const std::string &address, int64_t ms);
bool HasPackageExtension(const std::string &name);
std::string TrimCopy(const std::string &text);
bool StartsWith(const std::string &text, const std::string &prefix);
// Pieces between separators, each trimmed.
std::vector<std::string> split(const std::string &text, char separator);
std::string replaceString(std::string text, const std::string &from, const std::string &to);

// Where downloaded files may go: "data/" then segments of [A-Za-z0-9._-] (not "." or ".."),
// each ending with '/'; names of [A-Za-z0-9._-], not "." or "..", at most kMaxFileNameBytes.
bool IsSafeFolder(const std::string &folder);
bool IsSafeFileName(const std::string &name);

// A size text: -1 when it does not parse, is negative, not finite or above 2^40.
double ParseSize(const std::string &text);

// Parses the catalog text (len bytes) into entries in order, package addresses under
// packageBase with "?ver=" + ms. Rejected lines are logged. Returns the number of entries.
int ParseCatalog(const char *text, size_t len, const std::string &packageBase, int64_t ms,
                 std::vector<DownloadLinkItem> &out);

// The package list file's text and the number of package lines in it.
std::string PackageListText(const std::vector<DownloadLinkItem> &items, int *pCount);

} // namespace catalog
