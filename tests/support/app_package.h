#pragma once

#include <string>

namespace testsupport {

// An application package as a device holds it: a zip whose "assets/" tree is every file below
// assetsDir (deflated, as a package's are), written with minizip; parent folders are made.
// False when a file cannot be read or the zip written.
bool WriteAppPackage(const std::string &zipPath, const std::string &assetsDir);

} // namespace testsupport
