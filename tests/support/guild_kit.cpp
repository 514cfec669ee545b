/*
 * Prepares what the guild panels need in a test: their layout sections and their pictures.
 * GuildLayouts builds two layout files in memory and hands them out as one table. WriteGuildAssets
 * fills a caller's sprite pak and writes PNG files under a root folder. Small helpers feed both:
 * they turn readable paths into pak keys, paint flat PNGs and name anchor sections. The two
 * functions share no state, so a test may call them in either order or use just one.
 */
#include "support/guild_kit.h"

#include <array>
#include <vector>

#include "base/code_page.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"

namespace testsupport {

namespace {

// The lowering runs over the GBK bytes, after the conversion, so the second byte of a two-byte
// character is shifted too when it falls in A to Z. Lowering before converting could give another
// key.
std::string PakPath(const char *pUtf8) {
    std::string s = utf2gbk(pUtf8);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Fills four bytes per pixel, with alpha 255 so the picture is fully opaque.
std::vector<unsigned char> SolidPng(int w, int h, std::array<uint8_t, 3> rgb) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    // The cast comes first so that the whole product is worked out in size_t; 300 x 200 gives
    // 240,000 bytes.
    pic.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t p = 0; p < pic.rgba.size(); p += 4) {
        pic.rgba[p] = rgb[0];
        pic.rgba[p + 1] = rgb[1];
        pic.rgba[p + 2] = rgb[2];
        pic.rgba[p + 3] = 255;
    }
    return EncodePng(pic);
}

// Anchor("105") names the section "KuiTongInfo.AutoLayout.Anchor.105.0".
LayoutSection Anchor(const std::string &n) {
    return {"KuiTongInfo.AutoLayout.Anchor." + n + ".0", {{"AnchorPoint", "0,0"}}};
}

} // namespace

// The lambda runs on the first call only; later calls return a reference to the same table, which
// lives until the program ends.
const LayoutTable &GuildLayouts() {
    static const LayoutTable s_layouts = [] {
        LayoutFile f{"ui_panels.ini", {}};
        // Sections are appended in call order and names are not checked for duplicates, so a name
        // added twice would appear twice.
        auto add = [&f](const std::string &name, std::vector<std::pair<std::string, std::string>> keys) {
            f.sections.push_back({name, std::move(keys)});
        };
        add("TongInfo.Root", {{"Position", "640,360"}, {"Scale", "1"}});
        add("TongInfo.HeaderLabel", {{"FontSize", "14"}});
        const char *heads[] = {"TongName", "MasterName", "Alignment", "TotalEff", "Count", "Level", "Money"};
        // Four headers to a row, 140 apart, each further row 24 lower: "Level" (i = 5) lands at 20
        // + 140 = 160 and 370 - 24 = 346. The bound must match the length of heads.
        for (int i = 0; i < 7; ++i)
            add(std::string("TongInfo.Header.") + heads[i],
                {{"Position", std::to_string(20 + (i % 4) * 140) + "," + std::to_string(370 - (i / 4) * 24)}});
        add("TongInfo.Message", {{"Position", "20,300"}, {"Size", "300,40"}, {"FontSize", "12"}});
        add("TongInfo.MessageEdit", {{"Position", "20,300"}, {"Size", "300,40"}});
        add("TongInfo.Current.PlayerLabel", {{"Position", "700,200"}});
        add("TongInfo.Current.JoinDateLabel", {{"Position", "700,180"}});
        add("TongInfo.Current.EffLabel", {{"Position", "700,160"}});
        add("TongInfo.Current.Player", {{"Position", "780,200"}});
        add("TongInfo.Current.JoinDate", {{"Position", "780,180"}});
        add("TongInfo.Current.Eff", {{"Position", "780,160"}});
        add("TongInfo.ListView", {{"Position", "360,200"}, {"Size", "300,200"}});
        add("TongInfo.ListItem", {{"Size", "280,24"}, {"TitleFontSize", "12"}, {"ButtonAlign", "0.5,0.5"}});
        add("TongInfo.ActionButton", {{"Scale", "1"}});
        const char *actions[] = {"Dismiss", "Assign", "Leave", "ChangeTitle", "Demise", "Other"};
        // The buttons stand 90 apart on one line, from 380 for "Dismiss" to 380 + 5 * 90 = 830 for
        // "Other".
        for (int i = 0; i < 6; ++i)
            add(std::string("TongInfo.ActionButton.") + actions[i],
                {{"Position", std::to_string(380 + i * 90) + ",180"}});
        const char *menu[] = {"ElderList", "CaptainList", "MemberList", "Close", "Recruit"};
        // Steps of 50 put "Recruit" (i = 4) at 220,20.
        for (int i = 0; i < 5; ++i)
            add(std::string("TongInfo.Menu.") + menu[i], {{"Position", std::to_string(20 + i * 50) + ",20"}});
        add("TongSheet.Root", {{"Scale", "1"}});
        add("TongSheet.Title", {{"Position", "150,180"}});
        add("TongSheet.Edit", {{"Position", "40,130"}, {"Size", "220,30"}});
        add("TongSheet.SideButton", {{"Scale", "1"}});
        add("TongSheet.BtnOrder", {{"Position", "50,90"}});
        add("TongSheet.BtnNatural", {{"Position", "150,90"}});
        add("TongSheet.BtnChaos", {{"Position", "250,90"}});
        add("TongSheet.Leave", {{"Position", "60,30"}});
        add("TongSheet.Confirm", {{"Position", "200,30"}});
        add("TongSheet.Menu", {{"Position", "0,0"}});
        add("TongGetString.Root", {{"Scale", "1"}});
        add("TongGetString.Ok", {{"Position", "60,20"}});
        add("TongGetString.Close", {{"Position", "200,20"}});
        add("TongGetString.Menu", {{"Position", "0,0"}});
        add("TongGetString.Title", {{"Position", "150,110"}});
        add("TongGetString.Edit", {{"Position", "40,60"}, {"Size", "220,30"}});
        // Written out by hand because Anchor() puts the KuiTongInfo prefix in front, while these
        // belong to KuiTongSheet.
        for (const char *n : {"79", "155", "160", "173", "178", "185"})
            f.sections.push_back({std::string("KuiTongSheet.AutoLayout.Anchor.") + n + ".0", {{"AnchorPoint", "0,0"}}});
        f.sections.push_back({"KuiTongGetString.AutoLayout.Anchor.132.0", {{"AnchorPoint", "0,0"}}});
        add("TongInfo.Popup", {{"Size", "300,120"}});
        add("TongInfo.ChildPopup", {{"Position", "640,360"}});
        for (const char *n :
             {"105", "111", "117", "123", "129", "135", "141", "148", "158", "166", "172", "177", "183",
              "188", "194", "292", "297", "310", "315", "328", "333", "346", "351", "364", "369", "375"})
            f.sections.push_back(Anchor(n));
        // This section sits in a layout file of its own, so it is listed under a different path
        // from the panels' sections.
        LayoutFile world{"spr/uigiaodien/game_world.ini", {{"TongSheet_Layer", {{"Position", "500,250"}}}}};
        return LayoutTable{f, world};
    }();
    return s_layouts;
}

// The result covers the PNG files only: adding sprites to the pak does not affect it. omit must
// equal a path in the table below character for character, before conversion to GBK and lower
// case; the default empty text matches no row.
bool WriteGuildAssets(const std::string &root, SpritePak &pak, const std::string &omit) {
    struct Row {
        const char *path;
        uint16_t w, h;
        std::array<uint8_t, 3> rgb;
    };
    const Row rows[] = {
        {"\\Spr\\Ui3\\帮派\\帮派.spr", 600, 400, {40, 60, 90}},
        {"\\Spr\\Ui3\\帮派\\帮派－长老.spr", 40, 24, {200, 40, 40}},
        {"\\Spr\\Ui3\\帮派\\帮派－队长.spr", 40, 24, {40, 200, 40}},
        {"\\Spr\\Ui3\\帮派\\帮派－帮众.spr", 40, 24, {40, 40, 200}},
        {"\\Spr\\Ui3\\帮会界面\\Close.spr", 40, 24, {200, 200, 40}},
        {"\\Spr\\Ui3\\帮会界面\\Recruit.spr", 40, 24, {200, 40, 200}},
        {"\\Spr\\Ui3\\帮派\\帮派创建-取消.spr", 50, 24, {150, 60, 60}},
        {"\\Spr\\Ui3\\帮派\\帮派创建-确定.spr", 50, 24, {60, 150, 60}},
        {"\\spr\\Ui3\\特殊对话条\\输入文字条2.spr", 300, 140, {50, 50, 80}},
        {"\\Spr\\Ui3\\特殊对话条\\输入文字条－确定.spr", 50, 24, {60, 160, 90}},
        {"\\Spr\\Ui3\\特殊对话条\\输入文字条－取消.spr", 50, 24, {160, 60, 90}},
    };
    for (const Row &r : rows) {
        if (omit == r.path)
            continue;
        // Integer division darkens the later frames, so a frame can be told by its colour: {40,
        // 60, 90} becomes {20, 30, 45} and then {13, 20, 30}.
        const std::array<uint8_t, 3> half{static_cast<uint8_t>(r.rgb[0] / 2), static_cast<uint8_t>(r.rgb[1] / 2),
                                          static_cast<uint8_t>(r.rgb[2] / 2)};
        const std::array<uint8_t, 3> third{static_cast<uint8_t>(r.rgb[0] / 3), static_cast<uint8_t>(r.rgb[1] / 3),
                                           static_cast<uint8_t>(r.rgb[2] / 3)};
        // All three frames keep the sprite's full width and height.
        pak.AddWhole(PakPath(r.path),
                     SolidFrameSprite(r.w, r.h, 0, 0, {{r.rgb, r.w, r.h}, {half, r.w, r.h}, {third, r.w, r.h}}));
    }
    // An empty root stays empty, giving paths relative to the working directory; adding a slash
    // there would point at the file system's root.
    const std::string dir = root.empty() || root.back() == '/' ? root : root + "/";
    // The chain stops at the first write that fails, so the files after it are not written.
    return WriteFile(dir + "ui/tongsheet.png", SolidPng(300, 200, {60, 40, 30})) &&
           WriteFile(dir + "ui/attribute_btn_1.png", SolidPng(320, 160, {30, 30, 60})) &&
           WriteFile(dir + "ui/textbg2_1.png", SolidPng(80, 28, {70, 70, 30})) &&
           WriteFile(dir + "ui/textbg2_2.png", SolidPng(80, 28, {100, 100, 40})) &&
           WriteFile(dir + "ui/btn_sel_1.png", SolidPng(60, 24, {90, 90, 90})) &&
           WriteFile(dir + "ui/btn_sel_2.png", SolidPng(60, 24, {120, 120, 120}));
}

} // namespace testsupport
