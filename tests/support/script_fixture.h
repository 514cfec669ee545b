#pragma once

#include <string>

#include "support/files.h"

namespace testsupport {

// A data folder for scripts: the writable folder (m_SDcardDirPath, and the engine's) points at a
// fresh temporary folder for the object's life. Files are written by their game path ("\ui\a.lua"
// lands at ui/a.lua).
class ScriptDataDir {
public:
    ScriptDataDir();
    ~ScriptDataDir();
    ScriptDataDir(const ScriptDataDir &) = delete;
    ScriptDataDir &operator=(const ScriptDataDir &) = delete;

    const std::string &root() const { return m_dir.path(); }
    // Writes the file under the data folder; returns its disk path.
    std::string write(const std::string &gamePath, const std::string &text);

private:
    TempDir m_dir;
    TempDir m_assets;
};

} // namespace testsupport
