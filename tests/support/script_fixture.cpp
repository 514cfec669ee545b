/*
 * Points the engine's file layer and the scripts' data path at temporary folders for one object's
 * life, then clears both again. Files are placed there by their game path.
 */
#include "support/script_fixture.h"

#include "base/file_path.h"
#include "platform/engine/file_utils.h"

namespace testsupport {

ScriptDataDir::ScriptDataDir() {
    eng::FileUtils &fu = eng::FileUtils::instance();
    fu.reset();
    fu.setWritablePath(m_dir.path());
    fu.setAssetsPath(m_assets.path());
    m_SDcardDirPath = m_dir.path() + "/";
    g_SetFilePath("\\");
}

ScriptDataDir::~ScriptDataDir() {
    m_SDcardDirPath.clear();
    eng::FileUtils::instance().reset();
}

std::string ScriptDataDir::write(const std::string &gamePath, const std::string &text) {
    std::string rel;
    for (char c : gamePath)
        rel += c == '\\' ? '/' : c;
    while (!rel.empty() && rel[0] == '/')
        rel.erase(0, 1);
    std::string path = m_dir.file(rel);
    WriteFile(path, text);
    return path;
}

} // namespace testsupport
