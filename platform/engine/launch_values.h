#pragma once

#include <string>

namespace eng {

// What the host hands the library before its renderer starts: on a device the activity through
// its one native entry (platform/host/README.md), on the desktop the launcher from its command
// line. Both go through applyLaunchValues, so both programs run one road.
struct LaunchValues {
    std::string writablePath;  // made (0700) when missing
    std::string packageFolder; // the assets as a plain folder (the desktop's)
    std::string downloadPath;  // the pre-downloaded folder, where the expansion file lies
    std::string packagePath;   // the application package (a zip): its "assets/" tree is the assets
    std::string settings;      // "key = value" lines for the settings store
};

// Hands the folders to the file utilities and the lines to the settings store. A missing
// package path is logged once (the package folder then serves the assets). False only when a
// writable folder was given and cannot be made.
bool applyLaunchValues(const LaunchValues &values);

// "key = value" lines into the settings store: blank lines and lines starting with '#' are
// ignored; a line without "=", with an empty key or over 4 KiB is skipped and its number logged
// under `source`. Values are never logged. The number of values taken.
int applySettingsText(const std::string &text, const std::string &source);

} // namespace eng
