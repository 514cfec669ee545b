#pragma once

#include <cstdint>
#include <string>

// The one settings store that every layer reads. A value that replaces a built-in key, salt or
// address is read with the built-in as its default, so nothing changes until someone sets it;
// the desktop sets values from its command line, tests set their own. Any thread.
namespace host {

// Names of the host's own settings.
constexpr const char *kSettingVersionCode = "host.version_code";  // default 1
constexpr const char *kSettingPackageId = "host.package_id";      // default kDefaultPackageId
constexpr const char *kSettingKeystoreDir = "host.keystore_dir";  // default under $XDG_DATA_HOME
constexpr const char *kDefaultPackageId = "com.pelto.tarnelish";

std::string setting(const std::string &name, const std::string &builtIn);
int64_t settingInt(const std::string &name, int64_t builtIn); // a value that is no integer reads as builtIn
bool hasSetting(const std::string &name);
void setSetting(const std::string &name, const std::string &value);
void clearSetting(const std::string &name);
// Back to the built-ins (tests).
void resetSettings();

} // namespace host
