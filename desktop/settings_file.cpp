#include "desktop/settings_file.h"

#include <fstream>

#include "platform/host/log.h"
#include "platform/host/settings.h"

namespace {

constexpr size_t kMaxFileBytes = 1u << 20;
constexpr size_t kMaxLineBytes = 4096;

std::string Trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

bool LoadSettingsFile(const std::string &path, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::string line;
    size_t total = 0;
    int number = 0, taken = 0;
    while (std::getline(in, line)) {
        ++number;
        total += line.size() + 1;
        if (total > kMaxFileBytes) {
            if (error)
                *error = path + " is larger than 1 MiB";
            return false;
        }
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        size_t eq = t.find('=');
        std::string key = eq == std::string::npos ? "" : Trim(t.substr(0, eq));
        if (key.empty() || line.size() > kMaxLineBytes) {
            host::log(host::LogLevel::Warn, "client", "settings %s line %d: not \"key = value\", skipped", path.c_str(),
                      number);
            continue;
        }
        host::setSetting(key, Trim(t.substr(eq + 1)));
        ++taken;
    }
    host::log(host::LogLevel::Info, "client", "settings %s: %d values", path.c_str(), taken);
    return true;
}
