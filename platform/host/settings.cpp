/*
 * Keeps texts by name in one process-wide map, reached only under one mutex. Numbers are stored as
 * text and parsed at each read, and a read falls back to the caller's default.
 */
#include "platform/host/settings.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace host {
namespace {

std::mutex &SettingsMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::string> &Values() {
    static std::map<std::string, std::string> v;
    return v;
}

} // namespace

std::string setting(const std::string &name, const std::string &builtIn) {
    std::lock_guard<std::mutex> g(SettingsMutex());
    auto it = Values().find(name);
    return it == Values().end() ? builtIn : it->second;
}

int64_t settingInt(const std::string &name, int64_t builtIn) {
    // An empty text counts as absent here, so a number set to "" reads as builtIn, while setting()
    // itself would return the "".
    std::string v = setting(name, std::string());
    if (v.empty())
        return builtIn;
    errno = 0;
    char *end = nullptr;
    long long n = std::strtoll(v.c_str(), &end, 10);
    // errno, cleared above, catches overflow; *end catches trailing text, so "12x" gives builtIn.
    if (errno || !end || *end)
        return builtIn;
    return n;
}

bool hasSetting(const std::string &name) {
    std::lock_guard<std::mutex> g(SettingsMutex());
    return Values().count(name) != 0;
}

void setSetting(const std::string &name, const std::string &value) {
    std::lock_guard<std::mutex> g(SettingsMutex());
    Values()[name] = value;
}

void clearSetting(const std::string &name) {
    std::lock_guard<std::mutex> g(SettingsMutex());
    Values().erase(name);
}

void resetSettings() {
    std::lock_guard<std::mutex> g(SettingsMutex());
    Values().clear();
}

} // namespace host
