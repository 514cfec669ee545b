/*
 * Sets and clears the one data folder that the engine's file utilities and the path layer both
 * read.
 */
#include "support/data_root.h"

#include "base/file_path.h"
#include "platform/engine/file_utils.h"

namespace testsupport {

void UseDataRoot(const std::string &dir) {
    // A missing slash is added; an empty dir stays empty rather than becoming "/".
    std::string root = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    eng::FileUtils::instance().setWritablePath(root);
    m_SDcardDirPath = root;
}

void ClearDataRoot() {
    eng::FileUtils::instance().reset();
    m_SDcardDirPath.clear();
}

} // namespace testsupport
