/*
 * Turns the text of a download catalog into checked download items and writes the package list
 * from such items. ParseCatalog cuts each line into fields, takes off an optional hash, picks one
 * of two field layouts and tests folder, name and address before it appends the item. The small
 * text helpers carry those rules, so loosening one changes which catalog lines are accepted.
 * PackageListText then works on the finished items alone.
 */
#include "app/update_catalog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/host/log.h"
#include "platform/host/settings.h"

namespace catalog {

namespace {

const char *const kTag = "GameDownloader";

// Slash, backslash, colon and blank are not in the set, so a name made of these characters cannot
// hold a path separator or a drive prefix.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool IsSafeSegment(const std::string &s) {
    // Dots are allowed characters, so the two directory names need their own test; "a..b" still
    // passes.
    if (s.empty() || s == "." || s == "..")
        return false;
    for (char c : s)
        if (!IsNameChar(c))
            return false;
    return true;
}

bool IsHex64(const std::string &s) {
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EndsWith(const std::string &s, const std::string &suffix) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The line shown in a log: bounded, never the whole catalog.
std::string Shown(const std::string &line) { return line.size() > 200 ? line.substr(0, 200) : line; }

} // namespace

std::string NormalizePackageName(const std::string &id) {
    std::string out;
    for (char c : id) {
        // The limit counts kept characters; those dropped by the filter do not use it up.
        if (out.size() >= kMaxPackageNameChars)
            break;
        if (IsNameChar(c))
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::string ResolveCatalogName(const std::string &packageId) {
    return NormalizePackageName(packageId) == kCatalogPackageId ? kCatalogName : "";
}

std::string ContentHost() {
    std::string host = host::setting(kSettingContentHost, "");
    if (!StartsWith(host, "https://") || host.size() <= 8)
        return std::string();
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

std::string JoinUrl(const std::string &base, const std::string &name) {
    // An empty base gives the name alone, without a leading slash.
    if (base.empty() || base.back() == '/')
        return base + name;
    return base + "/" + name;
}

std::string AppendVersionQuery(const std::string &address, int64_t ms) {
    // An existing query is dropped, not extended: "a.pak?x=1" with ms 5 becomes "a.pak?ver=5".
    // Without a "?", find gives npos and substr keeps the whole address.
    return address.substr(0, address.find('?')) + "?ver=" + std::to_string(static_cast<long long>(ms));
}

bool HasPackageExtension(const std::string &name) {
    std::string l = Lower(name);
    return EndsWith(l, ".pak") || EndsWith(l, ".zip") || EndsWith(l, ".apk");
}

std::string TrimCopy(const std::string &text) {
    const char *ws = " \t\r\n";
    size_t a = text.find_first_not_of(ws);
    if (a == std::string::npos)
        return std::string();
    size_t b = text.find_last_not_of(ws);
    return text.substr(a, b - a + 1);
}

// compare shortens its range to the text's length, so a text shorter than the prefix simply
// compares unequal.
bool StartsWith(const std::string &text, const std::string &prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (true) {
        size_t e = text.find(separator, pos);
        // Empty fields are kept, so positions stay fixed: "a,,b" gives three fields. An empty text
        // gives one empty field, which means the result has at least one element.
        out.push_back(TrimCopy(text.substr(pos, e == std::string::npos ? std::string::npos : e - pos)));
        if (e == std::string::npos)
            break;
        pos = e + 1;
    }
    return out;
}

std::string replaceString(std::string text, const std::string &from, const std::string &to) {
    // An empty search text matches at every position, so the loop below would not end.
    if (from.empty())
        return text;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains the searched
        // text is not replaced again.
        pos += to.size();
    }
    return text;
}

bool IsSafeFolder(const std::string &folder) {
    if (!StartsWith(folder, "data/"))
        return false;
    size_t pos = 0;
    while (pos < folder.size()) {
        size_t e = folder.find('/', pos);
        // Every segment must end in "/", the last one too: "data/spr/" passes, while "data/spr"
        // and "data//" fail.
        if (e == std::string::npos || !IsSafeSegment(folder.substr(pos, e - pos)))
            return false;
        pos = e + 1;
    }
    return true;
}

bool IsSafeFileName(const std::string &name) { return name.size() <= kMaxFileNameBytes && IsSafeSegment(name); }

double ParseSize(const std::string &text) {
    double v = 0;
    // Only the leading number is read, so "12kb" gives 12. -1 stands for an unknown size, and is
    // also the answer for negative, non-finite or too large values.
    if (text.empty() || std::sscanf(text.c_str(), "%lf", &v) != 1)
        return -1;
    if (!std::isfinite(v) || v < 0 || v > kMaxKnownSize)
        return -1;
    return v;
}

int ParseCatalog(const char *text, size_t len, const std::string &packageBase, int64_t ms,
                 std::vector<DownloadLinkItem> &out) {
    int added = 0;
    if (!text)
        return 0;
    size_t pos = 0;
    while (pos < len) {
        size_t e = pos;
        while (e < len && text[e] != '\n')
            ++e;
        std::string line = TrimCopy(std::string(text + pos, e - pos));
        // Steps over the line feed. A last line without one sets pos to len + 1, which ends the
        // loop.
        pos = e + 1;
        if (line.empty() || line[0] == '[' || StartsWith(line, "cdn_list=") || StartsWith(line, "url_list=") ||
            StartsWith(line, "download_url=") || StartsWith(line, "latest_version"))
            continue;
        std::vector<std::string> f = split(line, ',');
        // Catches a row whose first column is exactly this word; the test above needs the "="
        // after it.
        if (f[0] == "download_url")
            continue;
        DownloadLinkItem item;
        // The hash is taken off before the fields are counted, so both layouts below work with or
        // without it. A malformed one drops the whole line instead of passing the item on without
        // a hash.
        if (f.size() > 1 && StartsWith(f.back(), "sha256=")) {
            std::string hex = f.back().substr(7);
            if (!IsHex64(hex)) {
                host::log(host::LogLevel::Warn, kTag, "catalog entry skipped, malformed sha256: %s", Shown(line).c_str());
                continue;
            }
            item.sha256 = Lower(hex);
            f.pop_back();
        }
        // Short layout: name, folder, size, version, as in "a.pak,data/,100,3". The "://" test
        // sends a full address that ends in ".pak" to the long layout, which is address, folder,
        // name and then optional size, flag and version.
        if (f.size() >= 4 && HasPackageExtension(f[0]) && f[0].find("://") == std::string::npos) {
            item.fileName = f[0];
            item.folder = f[1];
            item.size = ParseSize(f[2]);
            item.version = TrimCopy(replaceString(f[3], "\r", ""));
            item.url = AppendVersionQuery(JoinUrl(packageBase, item.fileName), ms);
        } else if (f.size() >= 3) {
            item.url = f[0];
            item.folder = f[1];
            item.fileName = f[2];
            item.size = f.size() > 3 ? ParseSize(f[3]) : -1;
            item.flag = f.size() > 4 && f[4] != "0";
            item.version = f.size() > 5 ? TrimCopy(replaceString(f[5], "\r", "")) : std::string();
            // Packages are always fetched from packageBase, whatever address the line gave; other
            // files keep their own.
            if (HasPackageExtension(item.fileName))
                item.url = AppendVersionQuery(JoinUrl(packageBase, item.fileName), ms);
        } else {
            continue;
        }
        item.version = replaceString(item.version, "\n", "");
        // The test runs on the final address. An empty packageBase leaves a package with its bare
        // name as address, so it is refused here.
        if (!IsSafeFolder(item.folder) || !IsSafeFileName(item.fileName) || !StartsWith(item.url, "https://")) {
            host::log(host::LogLevel::Warn, kTag, "catalog entry skipped, bad folder, name or address: %s",
                      Shown(line).c_str());
            continue;
        }
        // Items are added behind what out already holds, and the returned count covers this call
        // only.
        out.push_back(item);
        ++added;
    }
    return added;
}

std::string PackageListText(const std::vector<DownloadLinkItem> &items, int *pCount) {
    std::string text = std::string(kPackageListMarker) + "\r\n[Package]\r\nPath=//\r\n";
    int n = 0;
    for (const DownloadLinkItem &it : items) {
        if (!EndsWith(it.fileName, ".pak"))
            continue;
        // Numbers go to listed packages only, so they have no gaps: a.pak, b.zip and c.pak give
        // 0=a.pak and 1=c.pak.
        text += std::to_string(n) + "=" + it.fileName + "\r\n";
        ++n;
    }
    if (pCount)
        *pCount = n;
    return text;
}

} // namespace catalog
