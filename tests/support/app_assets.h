#pragma once

#include <string>
#include <vector>

#include "support/layout_kit.h"

namespace testsupport {

// The start-up assets that the application copies into the writable folder, in copy order.
std::vector<std::string> StartupAssetNames();

// An application package folder: every start-up asset (its text names the file; the layout files
// hold AppLayouts ()), the portraits
// 000 and 036 as decoys, "package.ini" (the given text), "ui/download/bg.jpg" and
// "ui/splash_logo.png" (logoWidth x logoHeight, one colour; no logo when either is 0).
bool WriteAppAssets(const std::string &dir, const std::string &packageIni = "[Package]\r\n", int logoWidth = 64,
                    int logoHeight = 32);
// The splash logo's colour.
constexpr unsigned char kLogoRed = 40, kLogoGreen = 200, kLogoBlue = 90;

// The layout files of the start-up scenes: "app.ini" (1280,720 and exact fit above 1.7),
// the splash sections of "downloader.ini", "scene_init.ini", "scene_select_server.ini" and the
// server grid of "ui_panels.ini".
const LayoutTable &AppLayouts();

} // namespace testsupport
