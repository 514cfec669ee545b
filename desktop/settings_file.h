#pragma once

#include <string>

// "key = value" lines into the settings store (host::setSetting). Blank lines and lines starting
// with '#' are ignored; a line without "=" or with an empty key is skipped and its number logged.
// Values are never logged: the file may carry addresses and prefixes a user keeps to themself.
// False (with *error) when the file cannot be read.
bool LoadSettingsFile(const std::string &path, std::string *error);
