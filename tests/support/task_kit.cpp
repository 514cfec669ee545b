/*
 * Supplies the fixtures of the journal and ladder panels in two halves: a layout table held in
 * memory, and the pictures and sprites that go with it. The table is built once and shared by
 * reference. The images are solid colours made at run time; PNG files go straight to disk under
 * root, while sprites are only added to the caller's pak, which has to be opened afterwards.
 */
#include "support/task_kit.h"

#include <array>
#include <vector>

#include "base/code_page.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"

namespace testsupport {

namespace {

// Writes four bytes per pixel, red, green, blue and an alpha of 255, so the picture is opaque
// throughout; 40 x 40 pixels take 6400 bytes before encoding. The width is widened to size_t
// first, so the byte count is not computed in int.
std::vector<unsigned char> SolidPng(int w, int h, std::array<uint8_t, 3> rgb) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t p = 0; p < pic.rgba.size(); p += 4) {
        pic.rgba[p] = rgb[0];
        pic.rgba[p + 1] = rgb[1];
        pic.rgba[p + 2] = rgb[2];
        pic.rgba[p + 3] = 255;
    }
    return EncodePng(pic);
}

std::string PakPath(const char *pUtf8) {
    std::string s = utf2gbk(pUtf8);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// The lambda runs once, on the first call, because s_layouts is a static local. Later calls return
// the same const table, so a test that needs other values has to change a copy.
const LayoutTable &TaskLayouts() {
    static const LayoutTable s_layouts = [] {
        LayoutFile f{"ui_panels.ini", {}};
        auto add = [&f](const std::string &name, std::vector<std::pair<std::string, std::string>> keys) {
            f.sections.push_back({name, std::move(keys)});
        };
        add("TaskInfo.Root", {{"Position", "640,360"}});
        // x -2000 lies far outside the 1280 wide design while y equals that of TaskInfo.Root, so
        // the two positions differ only horizontally.
        add("TaskInfo.RootHide", {{"Position", "-2000,360"}});
        add("TaskInfo.Calendar", {{"Position", "20,380"}});
        add("TaskInfo.Logo", {{"Offset", "0,0"}});
        add("TaskInfo.Close", {{"Position", "560,380"}, {"Scale", "1"}});
        add("TaskInfo.Menu", {{"Position", "0,0"}});
        add("TaskInfo.IndexList", {{"Position", "20,20"}, {"Size", "220,340"}});
        add("TaskInfo.MsgList", {{"Position", "260,20"}, {"Size", "320,340"}});
        add("TaskInfo.ParentButton", {{"Size", "200,30"}});
        add("TaskInfo.ChildButton", {{"Size", "180,26"}});
        add("TaskInfo.MsgButton", {{"Size", "300,30"}});
        add("TaskInfo.RichText",
            {{"WidthPadding", "10"}, {"InitialHeight", "20"}, {"PositionX", "5"}, {"OffsetY", "0"}});
        add("KuiTaskInfo.Generated.C", {{"A", "2"}, {"B", "2"}});
        add("KuiTaskInfo.Generated.H", {{"A", "2"}, {"B", "2"}});
        // Expands to section names such as KuiTaskInfo.AutoLayout.Anchor.75.0, all with the same
        // anchor.
        for (const char *n : {"75", "80", "101", "106", "114", "281"})
            f.sections.push_back({std::string("KuiTaskInfo.AutoLayout.Anchor.") + n + ".0", {{"AnchorPoint", "0,0"}}});
        add("RankInfo.Root", {{"Position", "640,360"}, {"Scale", "1"}});
        add("RankInfo.Close", {{"Position", "560,380"}});
        add("RankInfo.Menu", {{"Position", "0,0"}});
        add("RankInfo.IndexList", {{"Position", "20,20"}, {"Size", "200,360"}});
        add("RankInfo.RankList", {{"Position", "240,20"}, {"Size", "340,360"}});
        add("RankInfo.ChildButton", {{"Size", "180,30"}});
        add("RankInfo.IndexChildButton", {{"SizeAlign", "0.5,0.5"}, {"Position", "0,0"}});
        add("RankInfo.RankItem", {{"Size", "320,40"}, {"NonFirstHeightOffset", "4"}});
        add("RankInfo.RankItemButton", {{"SizeAlign", "0.5,0.5"}, {"Position", "0,0"}});
        // The default, guild and face scales have different values, so the scale of an icon tells
        // which key was read.
        add("RankInfo.RankIcon", {{"Position", "20,20"},
                                  {"DefaultScale", "0.5"},
                                  {"GuildScale", "0.6"},
                                  {"FaceScale", "0.7"},
                                  {"ScaleOffset", "0.1"}});
        add("RankInfo.RankName", {{"Position", "60,20"}, {"TextSize", "150,20"}});
        add("RankInfo.RankIndex", {{"Position", "10,20"}, {"TextSize", "30,20"}, {"FontSize", "14"}});
        add("RankInfo.RankValue", {{"Position", "260,20"}, {"TextSize", "120,20"}});
        add("RankInfo.SelfBattleItem", {{"Size", "320,120"}, {"Scale", "1"}});
        add("RankInfo.SelfBattleButton", {{"SizeAlign", "0.5,0.5"}, {"Position", "0,0"}});
        add("RankInfo.SelfBattleIcon",
            {{"SizeAlign", "0,0.5"}, {"Position", "40,0"}, {"FaceScale", "0.8"}, {"UnknownScale", "0.4"}});
        // Name, sort, index and value start at y 90, 60, 30 and 5 and are 20 high, so the four
        // lines do not overlap, and the name ends at 110 inside the 120 high item.
        add("RankInfo.SelfBattleName", {{"SizeAlign", "0,0"}, {"Position", "100,90"}, {"TextSize", "200,20"}});
        add("RankInfo.SelfBattleSort", {{"SizeAlign", "0,0"}, {"Position", "100,60"}, {"TextSize", "200,20"}});
        add("RankInfo.SelfBattleIndex", {{"SizeAlign", "0,0"}, {"Position", "100,30"}, {"TextSize", "200,20"}});
        add("RankInfo.SelfBattleValue", {{"SizeAlign", "0,0"}, {"Position", "100,5"}, {"TextSize", "200,20"}});
        for (const char *n : {"129", "134", "141", "546", "574", "593", "609", "619", "889", "904", "914", "929"})
            f.sections.push_back({std::string("KuiRankInfo.AutoLayout.Anchor.") + n + ".0", {{"AnchorPoint", "0,0"}}});
        return LayoutTable{f};
    }();
    return s_layouts;
}

// Adds the sprites first and writes the seven PNG files last. The result covers the PNG files
// alone, and the && chain stops at the first one that fails, leaving the later ones unwritten.
bool WriteTaskAssets(const std::string &root, SpritePak &pak) {
    // h is half of c and t a third of it, rounded down (40 gives 20 and 13), so the three equally
    // large frames of a sprite can be told apart by colour.
    const std::array<uint8_t, 3> c{150, 90, 40}, h{75, 45, 20}, t{50, 30, 13};
    pak.AddWhole(PakPath("\\Spr\\Ui3\\帮助\\复杂帮助2-关闭.spr"),
                 SolidFrameSprite(30, 30, 0, 0, {{c, 30, 30}, {h, 30, 30}, {t, 30, 30}}));
    struct Sprite {
        const char *path;
        uint16_t w, h;
    };
    // The five sprites differ in size, so a drawn picture can be traced back to its path by its
    // dimensions.
    for (const Sprite &sp :
         {Sprite{"\\Spr\\Ui3\\排名\\排名.spr", 600, 400}, Sprite{"\\spr\\skill\\unknownskill.spr", 30, 30},
          Sprite{"\\spr\\Ui\\技能图标\\icon_sk_sl_120.spr", 32, 32},
          Sprite{"\\spr\\Ui\\技能图标\\icon_sk_ty_ap.spr", 34, 34},
          Sprite{"\\spr\\uigiaodien\\chandung_003.spr", 36, 36}})
        pak.AddWhole(PakPath(sp.path),
                     SolidFrameSprite(sp.w, sp.h, 0, 0, {{c, sp.w, sp.h}, {h, sp.w, sp.h}, {t, sp.w, sp.h}}));
    // A slash is added only where one is needed: "out" becomes "out/" and "out/" stays as it is.
    // An empty root stays empty, which keeps the paths relative instead of starting them at "/".
    const std::string dir = root.empty() || root.back() == '/' ? root : root + "/";
    // The first two pictures have the sizes that the layout gives RankInfo.RankItem (320,40) and
    // RankInfo.SelfBattleItem (320,120).
    return WriteFile(dir + "ui/objtab_r.png", SolidPng(320, 40, {40, 40, 40})) &&
           WriteFile(dir + "ui/objtab.png", SolidPng(320, 120, {50, 50, 50})) &&
           WriteFile(dir + "ui/activityguideui.png", SolidPng(600, 420, {30, 50, 70})) &&
           WriteFile(dir + "ui/calendarpage.png", SolidPng(80, 60, {90, 60, 40})) &&
           WriteFile(dir + "ui/gameicon.png", SolidPng(40, 40, {40, 90, 60})) &&
           WriteFile(dir + "ui/textbg2_1.png", SolidPng(80, 28, {70, 70, 30})) &&
           WriteFile(dir + "ui/textbg2_2.png", SolidPng(80, 28, {100, 100, 40}));
}

} // namespace testsupport
