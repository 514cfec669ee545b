#pragma once

#include <string>

#include "support/layout_kit.h"

namespace testsupport {

class SpritePak;

// The task journal's and the ladder panel's sections of "ui_panels.ini", inside a 1280 x 720
// design.
const LayoutTable &TaskLayouts();
// Their pictures under root and their sprites (three frames each) in the pak.
bool WriteTaskAssets(const std::string &root, SpritePak &pak);

} // namespace testsupport
