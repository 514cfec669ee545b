#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace eng {

using PlistStringDict = std::map<std::string, std::string>;

// Reads the top <dict> of an XML property list and keeps its <key>/<string> pairs (entities
// and CDATA decoded); values of other kinds are skipped whole. Bounded by len; false for
// malformed text or when there is no <dict>.
bool parsePlistStringDict(const char *data, size_t len, PlistStringDict &out);
// The same for a file read through FileUtils::getFileData.
bool loadPlistStringDict(const std::string &name, PlistStringDict &out);

} // namespace eng
