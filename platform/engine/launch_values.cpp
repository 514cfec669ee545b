/*
 * Passes the values a host supplies at start on to FileUtils and the settings store.
 * applyLaunchValues() sets the folders first and hands the settings lines to applySettingsText()
 * last. A writable folder that cannot be made shows in the result but stops none of the later
 * steps.
 */
#include "platform/engine/launch_values.h"

#include <sstream>

#include "platform/engine/file_utils.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"

namespace eng {
namespace {

const char *const kTag = "launch";
constexpr size_t kMaxLineBytes = 4096;

// Carriage return counts as blank, so lines ending in CR LF give the same keys and values.
std::string Trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

int applySettingsText(const std::string &text, const std::string &source) {
    std::istringstream in(text);
    std::string line;
    int number = 0, taken = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c", while "a =" stores
        // an empty value.
        size_t eq = t.find('=');
        std::string key = eq == std::string::npos ? "" : Trim(t.substr(0, eq));
        // The limit applies to the raw line, surrounding blanks included.
        if (key.empty() || line.size() > kMaxLineBytes) {
            host::log(host::LogLevel::Warn, kTag, "settings %s line %d: not \"key = value\", skipped", source.c_str(),
                      number);
            continue;
        }
        host::setSetting(key, Trim(t.substr(eq + 1)));
        ++taken;
    }
    host::log(host::LogLevel::Info, kTag, "settings %s: %d values", source.c_str(), taken);
    return taken;
}

bool applyLaunchValues(const LaunchValues &v) {
    FileUtils &fu = FileUtils::instance();
    bool ok = true;
    if (!v.writablePath.empty()) {
        if (fu.createDirectory(v.writablePath)) {
            fu.setWritablePath(v.writablePath);
        } else {
            host::log(host::LogLevel::Error, kTag, "cannot make the writable folder %s", v.writablePath.c_str());
            ok = false;
        }
    }
    if (!v.packageFolder.empty())
        fu.setAssetsPath(v.packageFolder);
    if (!v.downloadPath.empty())
        fu.setDownloadPath(v.downloadPath);
    // Set even when empty, unlike the paths above, which are left as they were.
    fu.setPackagePath(v.packagePath);
    if (v.packagePath.empty())
        host::log(host::LogLevel::Warn, kTag, "no application package path: assets come from the package folder \"%s\"",
                  fu.assetsPath().c_str());
    if (!v.settings.empty())
        applySettingsText(v.settings, "of the launch");
    return ok;
}

} // namespace eng
