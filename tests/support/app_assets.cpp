/*
 * Lays out an application package folder on disk for start-up tests. WriteAppAssets first writes a
 * placeholder for each name from StartupAssetNames, then adds the decoys, the package text and the
 * pictures, and writes the real layouts from AppLayouts over some of the placeholders. That order
 * matters, because placeholders written later would wipe out the layouts.
 */
#include "support/app_assets.h"

#include <cstdio>

#include "support/files.h"
#include "support/picture_writers.h"

namespace testsupport {

// The order is part of the result, so add a new name at its place in the copy order. The list
// holds 4 + 6 + 35 + 9 = 54 names.
std::vector<std::string> StartupAssetNames() {
    std::vector<std::string> files = {"settings/tong/Tong_Level.txt", "settings/tong/Tong_Setting.ini",
                                      "ui/config/app.ini", "spr/uigiaodien/game_world.ini"};
    for (const char *s :
         {"cho.spr", "giaotiep.spr", "ngoi.spr", "dichay.spr", "minimap_sondong.spr", "minimap_auto.spr"})
        files.push_back(std::string("spr/uigiaodien/") + s);
    // The number is padded to three digits, giving 001 to 035.
    for (int i = 1; i <= 35; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "spr/uigiaodien/chandung_%03d.spr", i);
        files.push_back(name);
    }
    for (const char *l :
         {"downloader.ini", "scene_init.ini", "scene_login.ini", "scene_select_server.ini", "scene_select_player.ini",
          "scene_new_player.ini", "scene_native_place.ini", "scene_trans.ini", "ui_panels.ini"})
        files.push_back(std::string("ui/config/") + l);
    return files;
}

bool WriteAppAssets(const std::string &dir, const std::string &packageIni, int logoWidth, int logoHeight) {
    bool ok = true;
    // The write stands before "&& ok" so that it still runs after an earlier failure; one failed
    // write makes the final result false, but the rest of the folder is written.
    for (const std::string &f : StartupAssetNames())
        ok = WriteFile(dir + "/" + f, "asset " + f + "\n") && ok;
    // The decoys carry the numbers just before and just after the listed 001 to 035, so a copy
    // that goes by pattern or runs one too far can be noticed.
    ok = WriteFile(dir + "/spr/uigiaodien/chandung_000.spr", std::string("decoy")) && ok;
    ok = WriteFile(dir + "/spr/uigiaodien/chandung_036.spr", std::string("decoy")) && ok;
    ok = WriteFile(dir + "/package.ini", packageIni) && ok;
    Picture bg;
    bg.width = 32;
    bg.height = 18;
    // Four bytes per pixel, here 32 * 18 * 4 = 2304. The size_t cast makes the whole product use
    // that type rather than int.
    bg.rgba.assign(size_t(bg.width) * bg.height * 4, 0);
    for (size_t i = 0; i < bg.rgba.size(); i += 4)
        bg.rgba[i] = 30, bg.rgba[i + 1] = 30, bg.rgba[i + 2] = 120, bg.rgba[i + 3] = 255;
    ok = WriteFile(dir + "/ui/download/bg.jpg", EncodeJpeg(bg)) && ok;
    // The layout files over their placeholders: the start-up copies them into the writable folder.
    ok = WriteLayoutFiles(dir, AppLayouts()) && ok;
    if (logoWidth > 0 && logoHeight > 0) {
        Picture logo;
        logo.width = logoWidth;
        logo.height = logoHeight;
        // Filling with 255 already makes each pixel opaque; the loop below replaces only red,
        // green and blue and leaves the alpha byte alone.
        logo.rgba.assign(size_t(logoWidth) * logoHeight * 4, 255);
        for (size_t i = 0; i < logo.rgba.size(); i += 4)
            logo.rgba[i] = kLogoRed, logo.rgba[i + 1] = kLogoGreen, logo.rgba[i + 2] = kLogoBlue;
        ok = WriteFile(dir + "/ui/splash_logo.png", EncodePng(logo)) && ok;
    }
    return ok;
}

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid between calls. Files without an entry, such as "scene_login.ini", have no layout here. In
// the server list, three buttons 200 wide take 600 of the 640 between x 320 and 960, so wider
// buttons or a fourth column would not fit.
const LayoutTable &AppLayouts() {
    static const LayoutTable s_layouts = {
        {"app.ini", {{"DesignResolution", {{"Size", "1280,720"}, {"ExactFitAspectMin", "1.7"}}}}},
        {"downloader.ini",
         {{"GameDownloader.AutoLayout.PointExpr.1341.0", {{"N0", "2"}, {"N1", "2"}}},
          {"GameDownloader.AutoLayout.ScaleExpr.1352.0", {{"N0", "0.8"}}}}},
        {"scene_init.ini",
         {{"Background", {{"Position", "640,360"}, {"ScaleToScreen", "1,1"}}},
          {"Loading_Text", {{"Position", "640,60"}}},
          {"Btn_Login", {{"Position", "0,0"}, {"Scale", "1"}}},
          {"Btn_Website", {{"Position", "0,0"}, {"Scale", "1"}}},
          {"Btn_Register", {{"Position", "0,0"}, {"Scale", "1"}}},
          {"Btn_Quit", {{"Position", "0,0"}, {"Scale", "1"}}},
          {"Main_Menu", {{"Position", "640,400"}, {"VerticalPadding", "10"}}},
          {"Leaf_Effect", {{"Position", "200,600"}}}}},
        // The list on the panel, from (320, 160) to (960, 560) of the design; rows of three
        // 200 x 60 buttons, the row centred as the list centres its items.
        {"scene_select_server.ini",
         {{"Root", {{"Scale", "1"}}},
          {"Background", {{"Position", "640,360"}, {"ScaleToScreen", "1,1"}}},
          {"Panel", {{"Position", "640,360"}}},
          {"Btn_Login", {{"Position", "-80,0"}}},
          {"Btn_Cancel", {{"Position", "80,0"}}},
          {"Menu", {{"Position", "640,100"}}},
          {"Label_Login", {{"Position", "0,0"}}},
          {"Label_Cancel", {{"Position", "0,0"}}},
          {"Server_List", {{"Position", "320,160"}}},
          {"KuiSelServer.AutoLayout.Size.167.0", {{"H0", "400"}}},
          {"KuiSelServer.AutoLayout.Size.182.0", {{"Size", "200,60"}}},
          {"KuiSelServer.AutoLayout.Size.225.0", {{"H0", "10"}}},
          {"KuiSelServer.AutoLayout.Size.227.0", {{"H0", "0"}}}}},
        {"ui_panels.ini",
         {{"KuiSelServer.Generated.A", {{"A", "3"}, {"B", "-1"}, {"C", "0"}, {"D", "2"}, {"E", "2"}}}}},
    };
    return s_layouts;
}

} // namespace testsupport
