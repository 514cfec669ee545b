#pragma once

#include <string>

// The text of a "key = value" settings file (at most 1 MiB), as the launch route takes it
// (platform/engine/launch_values.h). False (with *error) when the file cannot be read or is larger.
bool ReadSettingsFile(const std::string &path, std::string *text, std::string *error);

// ReadSettingsFile, then its lines into the settings store (eng::applySettingsText, which
// names skipped lines by number and never logs values).
bool LoadSettingsFile(const std::string &path, std::string *error);
