#pragma once

#include <string>
#include <vector>

#include "ui/base/scene_table.h"

namespace testsupport {

// Every name asked of g_OpenScene since the last ForgetOpenedScenes, in order, opened or not:
// read from the scene table's log from the start of the test program.
std::vector<std::string> OpenedSceneNames();
int OpenedSceneCount(const std::string &name);
void ForgetOpenedScenes();

// The scene table emptied, and what was asked of it forgotten.
inline void ClearSceneTable() {
    g_ClearSceneFactories();
    ForgetOpenedScenes();
}

} // namespace testsupport
