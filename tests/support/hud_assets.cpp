/*
 * Builds a fixed table of solid-colour test pictures and writes it out in two ways: PNG entries
 * become files, while sprite entries go either into a pak or to disk as loose files. MakeAssets
 * fills the table, handing out colours from a running counter, and HudAssets keeps the result, so
 * lookups and writers see the same sizes and colours. Pixels are made by AssetPng and AssetSprite
 * only when an entry is written. A smaller panel table with fixed colours is kept apart and shares
 * just the loose-file writer.
 */
#include "support/hud_assets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"

namespace testsupport {

namespace {

// Changes only the bytes A to Z, whatever the locale; backslashes and bytes from 0x80 up pass
// through. It works on a copy, so the table keeps the original case, which the omit checks and
// FindHudAsset compare against.
std::string LowerAscii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The order of the lists is part of the result: the colour counter steps once per entry, so
// inserting or removing one in the middle changes the colour of every entry after it. Entries
// appended at the very end leave the existing colours alone.
std::vector<HudAsset> MakeAssets() {
    struct Row {
        std::string path;
        int w, h;
    };
    // PNG paths are relative, use forward slashes and serve unchanged as file names under the
    // root. A row holds only path and size; its colour is added when it becomes an asset.
    std::vector<Row> rows = {
        {"spr/uigiaodien/imme.png", 32, 32},
        {"spr/uigiaodien/imme_s.png", 32, 32},
        {"spr/uigiaodien/practise.png", 40, 40},
        {"spr/uigiaodien/hidecontrol_1.png", 24, 24},
        {"spr/uigiaodien/hidecontrol_2.png", 24, 24},
        {"ui/battery_small.png", 24, 12},
        {"spr/uigiaodien/horse.png", 32, 32},
        {"spr/uigiaodien/horse_s.png", 32, 32},
        {"spr/uigiaodien/auto.png", 32, 32},
        {"spr/uigiaodien/auto_s.png", 32, 32},
        {"ui/tools/mess.png", 32, 32},
        {"ui/tools/mess_s.png", 32, 32},
        {"ui/tools/campaign.png", 32, 32},
        {"ui/tools/campaign_s.png", 32, 32},
        {"yaoganx.png", 40, 40},
        {"useskill_b.png", 120, 120},
        {"dir/c.png", 16, 16},
        {"dir/0.png", 16, 16},
        {"spr/uigiaodien/stateexp.png", 200, 6},
        {"spr/uigiaodien/chatbar.png", 200, 20},
        {"ui/btn_sel.png", 24, 24},
        {"ui/chat/ch_nearby.png", 16, 16},
        {"ui/chat/ch_team.png", 16, 16},
        {"ui/chat/ch_global.png", 16, 16},
        {"ui/chat/ch_faction.png", 16, 16},
        {"ui/chat/ch_default.png", 16, 16},
        {"ui/chat/ch_local.png", 16, 16},
        {"ui/chat/ch_tong.png", 16, 16},
        {"ui/chat/ch_mission.png", 16, 16},
        {"ui/chat/ch_private.png", 16, 16},
        {"spr/uigiaodien/rolestate.png", 200, 80},
        {"spr/uigiaodien/statelife.png", 100, 8},
        {"spr/uigiaodien/statemana.png", 100, 8},
        {"spr/uigiaodien/statestamina.png", 100, 8},
        {"spr/uigiaodien/selnpc.png", 120, 60},
        {"spr/uigiaodien/selnpc_life.png", 60, 6},
        {"ui/textbg_1.png", 100, 30},
        {"ui/textbg_2.png", 100, 30},
        {"ui/btn_sel_1.png", 80, 30},
        {"ui/btn_sel_2.png", 80, 30},
        {"ui/btn_sel.png", 90, 26},
        {"ui/editbg.png", 50, 26},
        {"ui/btn_sel3_1.png", 40, 24},
        {"ui/btn_sel3_2.png", 40, 24},
        {"spr/uigiaodien/ladder.png", 24, 24},
        {"spr/uigiaodien/ladder_s.png", 24, 24},
    };
    // The selected target's portrait, one per series and body ("ui/SERIES-FEMALE.png").
    for (int series = 0; series < 5; ++series)
        for (int female = 0; female < 2; ++female)
            rows.push_back({"ui/" + std::to_string(series) + "-" + std::to_string(female) + ".png", 32, 32});
    // Nine names with three suffixes each make 27 rows, for example "banbe.png", "banbe_s.png" and
    // "banbe_d.png".
    for (const char *x : {"nhanvat", "hanhtrang", "banbe", "vocong", "camnang", "todoi", "banghoi", "caidat", "baovat"})
        for (const char *suffix : {".png", "_s.png", "_d.png"})
            rows.push_back({std::string("spr/uigiaodien/") + x + suffix, 48, 40});
    // Gives "touch/c0.png" to "touch/c14.png", without leading zeros, unlike the emotes further
    // down.
    for (int i = 0; i < 15; ++i)
        rows.push_back({"touch/c" + std::to_string(i) + ".png", 16, 16});
    rows.push_back({"ui/textbg3_1.png", 100, 30});
    rows.push_back({"ui/skill.png", 700, 500});
    rows.push_back({"ui/objtab.png", 100, 60});
    // The trade window and its lock and trade buttons.
    rows.push_back({"ui/trade.png", 400, 300});
    for (const char *b : {"ui/trade_1_1.png", "ui/trade_1_2.png", "ui/trade_2_1.png", "ui/trade_2_2.png"})
        rows.push_back({b, 40, 40});
    // The side panel's member rows.
    rows.push_back({"ui/team-b.png", 200, 40});
    // Both bars are 100 by 6, so once drawn only their colour tells them apart.
    rows.push_back({"ui/team-l.png", 100, 6});
    rows.push_back({"ui/team-m.png", 100, 6});
    // Sprite paths keep their leading backslash and mixed case here; the writers lower-case them.
    // The Chinese parts are spelled as raw GBK bytes. One literal is split before "2.spr" because
    // a hex escape takes every hex digit that follows it: joined, \xF5 would swallow the 2.
    const std::vector<Row> sprites = {
        // The automatic-play panel's check box.
        {"\\Spr\\Ui3\\\xCF\xB5\xCD\xB3\xD1\xA1\xCF\xEE\\\xB6\xA9\xD4\xC4\xB4\xF2\xB9\xB4\xB0\xB4\xC5\xA5.spr", 24, 24},
        {"\\spr\\Ui4\\qvellipse.spr", 60, 30},
        {"\\spr\\uigiaodien\\cho.spr", 40, 40},
        {"\\spr\\uigiaodien\\giaotiep.spr", 40, 40},
        {"\\spr\\uigiaodien\\ngoi.spr", 40, 40},
        {"\\spr\\uigiaodien\\dichay.spr", 40, 40},
        {"\\spr\\uigiaodien\\minimap_sondong.spr", 24, 24},
        {"\\spr\\uigiaodien\\minimap_auto.spr", 24, 24},
        {"\\Spr\\Ui3\\\xD6\xF7\xBD\xE7\xC3\xE6\\\xD6\xF7\xBD\xE7\xC3\xE6\xB0\xB4\xC5\xA5"
         "-\xCA\xC0\xBD\xE7\xC6\xB5\xB5\xC0\xD1\xA1\xD4\xF1.spr",
         32, 24},
        {"\\Spr\\Ui3\\\xD6\xF7\xBD\xE7\xC3\xE6\\\xD6\xF7\xBD\xE7\xC3\xE6\xB0\xB4\xC5\xA5"
         "-\xC1\xC4\xCC\xEC\xB7\xA2\xCB\xCD.spr",
         32, 24},
        {"\\Spr\\Ui3\\\xD6\xF7\xBD\xE7\xC3\xE6\\\xD6\xF7\xBD\xE7\xC3\xE6\xB0\xB4\xC5\xA5"
         "\xA3\xAD\xCF\xB5\xCD\xB3\xD1\xA1\xCF\xEE.spr",
         32, 24},
        // The NPC dialogs: "\Spr\Ui3\npc对话条\npc描述.spr" and "\Spr\Ui3\NPC对话条\对话条2.spr".
        {"\\Spr\\Ui3\\npc\xB6\xD4\xBB\xB0\xCC\xF5\\npc\xC3\xE8\xCA\xF6.spr", 600, 400},
        {"\\Spr\\Ui3\\NPC\xB6\xD4\xBB\xB0\xCC\xF5\\\xB6\xD4\xBB\xB0\xCC\xF5" "2.spr", 600, 200},
        {"\\spr\\npc\\a.spr", 40, 40},
        {"\\spr\\skill\\unknownskill.spr", 30, 30},
    };
    std::vector<HudAsset> out;
    int i = 0;
    // Holds the counter by reference, so all the lists below draw from one sequence. Each call
    // uses up a number, so call it exactly once per entry.
    auto colour = [&i] {
        // Distinct, opaque and away from black and white.
        const int k = i++;
        // The remainders keep red in 40..239, green in 60..239 and blue in 30..239, so the casts
        // lose nothing. The first entry, k = 0, gets (40, 60, 30) and the next (77, 131, 143); k =
        // 2 gets (114, 202, 46), its blue wrapped: 226 % 210 = 16, plus 30. No factor shares a
        // divisor with its modulus, so a whole colour repeats only after 12600 entries.
        return std::array<uint8_t, 3>{static_cast<uint8_t>(40 + (k * 37) % 200),
                                      static_cast<uint8_t>(60 + (k * 71) % 180),
                                      static_cast<uint8_t>(30 + (k * 113) % 210)};
    };
    // All of these rows take their colours before the first sprite does, so one more row in the
    // first list also moves the colours of the sprites.
    for (const Row &r : rows)
        out.push_back({r.path, r.w, r.h, colour(), false});
    // The frame count is left out, so these sprites get the struct's default of two.
    for (const Row &r : sprites)
        out.push_back({r.path, r.w, r.h, colour(), true});
    // The team window's, with the third frame its buttons and boxes use.
    const std::vector<Row> teamSprites = {
        {utf2gbk("\\Spr\\Ui3\\组队\\组队2.spr"), 600, 400},
        {utf2gbk("\\Spr\\Ui3\\组队\\组队开关.spr"), 30, 30},
        {utf2gbk("\\Spr\\Ui3\\组队\\PKFollowCaptain.spr"), 30, 30},
        {utf2gbk("\\spr\\Ui3\\组队\\关闭.spr"), 80, 30},
        {utf2gbk("\\Spr\\Ui3\\组队\\邀请加入.spr"), 80, 30},
        {utf2gbk("\\Spr\\Ui3\\组队\\踢出队伍.spr"), 80, 30},
        {utf2gbk("\\Spr\\Ui3\\组队\\队长移交.spr"), 80, 30},
        {utf2gbk("\\Spr\\Ui3\\组队\\刷新列表.spr"), 80, 30},
        {utf2gbk("\\Spr\\Ui3\\组队\\离开队伍.spr"), 80, 30},
    };
    // The sixth value asks for three frames, which makes AssetSprite add one at a quarter of the
    // colour.
    for (const Row &r : teamSprites)
        out.push_back({r.path, r.w, r.h, colour(), true, 3});
    // The side panel's faction icons, the default last.
    for (const char *name : {"icon_sk_sl_120", "icon_sk_tw_120", "icon_sk_tm_120", "icon_sk_wd_120", "icon_sk_em_120",
                             "icon_sk_cy_120", "icon_sk_gb_120", "icon_sk_tr_120", "icon_sk_wa_120", "icon_sk_kl_120",
                             "150\\紫霞剑气", "shenghuolingfa", "wuhuntang\\忠武流风", "xiaoyao\\啖炙持觞",
                             "icon_sk_ty_ap"})
        out.push_back({utf2gbk((std::string("\\spr\\Ui\\技能图标\\") + name + ".spr").c_str()), 24, 24, colour(), true});
    // The item windows: backgrounds, buttons, the close sprites, the chest's sprites and the
    // number input's, the ones named in Chinese under their GBK bytes.
    const std::vector<Row> itemPictures = {
        {"ui/item.png", 300, 400},      {"ui/box.png", 300, 400},       {"ui/btn_sel3_1.png", 60, 20},
        {"ui/btn_sel3_2.png", 60, 20},  {"ui/btn_sel2_1.png", 30, 30},  {"ui/btn_sel2_2.png", 30, 30},
        {"ui/npcshop.png", 300, 400},   {"ui/itembg.png", 38, 38},      {"ui/shoptab.png", 38, 38},
        {"ui/exchange.png", 300, 200},  {"ui/create.png", 480, 400},
    };
    for (const Row &r : itemPictures)
        out.push_back({r.path, r.w, r.h, colour(), false});
    // The dash in names such as "输入文字条－确定" is the fullwidth character, not "-". The two have
    // different bytes, so swapping them gives a different path.
    const std::vector<Row> itemSprites = {
        {utf2gbk("\\spr\\Ui3\\状态与装备\\装备和属性－关闭.spr"), 24, 24},
        {utf2gbk("\\spr\\Ui3\\特殊对话条\\输入文字条2.spr"), 300, 100},
        {utf2gbk("\\Spr\\Ui3\\特殊对话条\\输入文字条－确定.spr"), 60, 30},
        {utf2gbk("\\Spr\\Ui3\\特殊对话条\\输入文字条－取消.spr"), 60, 30},
        {utf2gbk("\\spr\\Ui3\\买卖\\新奇珍阁界面\\购物车关闭按键_vn.spr"), 24, 24},
        {"\\spr\\Ui3\\TreasureChest\\main.spr", 460, 440},
        {utf2gbk("\\spr\\Ui3\\TreasureChest\\开始抽奖按钮.spr"), 80, 30},
        {utf2gbk("\\spr\\Ui3\\TreasureChest\\关闭a.spr"), 24, 24},
        {"\\spr\\Ui3\\TreasureChest\\slide.spr", 58, 58},
        {utf2gbk("\\Spr\\Ui3\\给予界面\\确定.spr"), 60, 30},
        {utf2gbk("\\Spr\\Ui3\\给予界面\\取消.spr"), 60, 30},
        {utf2gbk("\\spr\\Ui3\\铸造装备\\关闭.spr"), 24, 24},
    };
    for (const Row &r : itemSprites)
        out.push_back({r.path, r.w, r.h, colour(), true});
    // The skill bar's and the aiming pad's pictures.
    const std::vector<Row> skillBar = {
        {"useskill_z.png", 40, 40},
        {"circle.png", 60, 60},
        {"ui/vohinhdoc_subskill.png", 48, 48},
        {"spr/uigiaodien/auto_open.png", 32, 32},
        {"spr/uigiaodien/auto_open_s.png", 32, 32},
    };
    for (const Row &r : skillBar)
        out.push_back({r.path, r.w, r.h, colour(), false});
    // The chat emotes.
    for (int i = 1; i <= 8; ++i) {
        // The names run from "01.spr" to "08.spr", and a whole path is 21 characters, well within
        // the buffer. This loop's i hides the colour counter of the same name; colour() still
        // advances the outer one.
        char path[64];
        std::snprintf(path, sizeof(path), "\\Spr\\Ui3\\emote\\%02d.spr", i);
        out.push_back({path, 32, 32, colour(), true});
    }
    // The chat channel selectors besides the world one above.
    for (const char *name : {"主界面按钮-附近频道选择", "主界面按钮-队伍频道选择", "主界面按钮-城市频道选择",
                             "帮会聊天频道选择", "主界面按钮-门派频道选择", "聊天频道选择按键",
                             "主界面按钮-任务频道选择", "主界面按钮-GM频道选择"})
        out.push_back({utf2gbk(std::string("\\Spr\\Ui3\\主界面\\") + name + ".spr"), 32, 24, colour(), true});
    // The channel and friends panels: backgrounds, buttons and the row pictures.
    const std::vector<Row> chatPanels = {
        {"ui/playerfun.png", 480, 400},       {"ui/chatcentre.png", 400, 300},
        {"ui/attribute_btn_1.png", 90, 30},   {"ui/attribute_btn_2.png", 90, 30},
        {"ui/textbg2_1.png", 80, 28},         {"ui/textbg2_2.png", 80, 28},
        {"ui/chat/ch_nearby.png", 16, 16},    {"ui/chat/ch_team.png", 16, 16},
        {"ui/chat/ch_global.png", 16, 16},    {"ui/chat/ch_faction.png", 16, 16},
        {"ui/chat/ch_default.png", 16, 16},   {"ui/chat/ch_local.png", 16, 16},
        {"ui/chat/ch_tong.png", 16, 16},      {"ui/chat/ch_mission.png", 16, 16},
        {"ui/chat/ch_self.png", 16, 16},      {"ui/chat/ch_friend.png", 16, 16},
        {"ui/chat/ch_stranger.png", 16, 16},
    };
    for (const Row &r : chatPanels)
        out.push_back({r.path, r.w, r.h, colour(), false});
    // The guild panel and the founding sheet: backgrounds, the menus' three-frame sprites.
    out.push_back({"ui/tongsheet.png", 300, 200, colour(), false});
    for (const char *name : {"帮派\\帮派", "帮派\\帮派－长老", "帮派\\帮派－队长", "帮派\\帮派－帮众",
                             "帮会界面\\Close", "帮会界面\\Recruit", "帮派\\帮派创建-取消", "帮派\\帮派创建-确定"}) {
        // name is a pointer, so strcmp compares the text where == would compare addresses. Only
        // the exact name gets 600 by 400; longer names that begin with it get 50 by 24.
        const bool bBackground = std::strcmp(name, "帮派\\帮派") == 0;
        HudAsset a{utf2gbk(std::string("\\Spr\\Ui3\\") + name + ".spr"), bBackground ? 600 : 50, bBackground ? 400 : 24,
                   colour(), true};
        // The initializer above leaves the count at two, so it has to be raised before the entry
        // is copied into the list.
        a.frames = 3;
        out.push_back(a);
    }
    return out;
}

} // namespace

const std::vector<HudAsset> &HudAssets() {
    // Built on the first call, which the language makes thread-safe, and not changed afterwards,
    // so references to the table and pointers into it stay valid until the program's statics are
    // destroyed.
    static const std::vector<HudAsset> s_Assets = MakeAssets();
    return s_Assets;
}

// Searches linearly and compares exact bytes: "ui/item.png" is found, "UI/item.png" gives null.
// Where a path is listed more than once, the earliest entry is returned. The pointer refers into
// the static table, so the caller must not free it.
const HudAsset *FindHudAsset(const std::string &path) {
    for (const HudAsset &a : HudAssets())
        if (a.path == path)
            return &a;
    return nullptr;
}

namespace {

// Each frame is one solid fill of the full size, darkened by integer division: (77, 131, 143)
// gives (38, 65, 71) and, as a third frame, (19, 32, 35).
SprWriter AssetSprite(const HudAsset &a) {
    // Sizes are cut to 16 bits here, so a sprite entry must not exceed 65535 in either direction.
    const uint16_t w = static_cast<uint16_t>(a.width), h = static_cast<uint16_t>(a.height);
    const std::array<uint8_t, 3> half{static_cast<uint8_t>(a.rgb[0] / 2), static_cast<uint8_t>(a.rgb[1] / 2),
                                      static_cast<uint8_t>(a.rgb[2] / 2)};
    // Any count below three produces two frames and any other exactly three, so 2 and 3 are the
    // meaningful values.
    if (a.frames < 3)
        return SolidFrameSprite(w, h, 0, 0, {{a.rgb, w, h}, {half, w, h}});
    const std::array<uint8_t, 3> quarter{static_cast<uint8_t>(a.rgb[0] / 4), static_cast<uint8_t>(a.rgb[1] / 4),
                                         static_cast<uint8_t>(a.rgb[2] / 4)};
    return SolidFrameSprite(w, h, 0, 0, {{a.rgb, w, h}, {half, w, h}, {quarter, w, h}});
}

std::vector<unsigned char> AssetPng(const HudAsset &a) {
    Picture pic;
    pic.width = a.width;
    pic.height = a.height;
    // Widening the width first makes the whole product a size_t. The largest picture in the table,
    // 700 by 500, takes 1,400,000 bytes.
    pic.rgba.resize(static_cast<size_t>(a.width) * a.height * 4);
    // Steps one pixel of four bytes at a time; the alpha of 255 makes every pixel opaque.
    for (size_t p = 0; p < pic.rgba.size(); p += 4) {
        pic.rgba[p] = a.rgb[0];
        pic.rgba[p + 1] = a.rgb[1];
        pic.rgba[p + 2] = a.rgb[2];
        pic.rgba[p + 3] = 255;
    }
    return EncodePng(pic);
}

// Adds the separator only where it is needed: "out" becomes "out/" and "out/" stays. An empty root
// stays empty, which keeps the joined path relative instead of turning it into one under "/".
std::string Folder(const std::string &root) {
    return root.empty() || root.back() == '/' ? root : root + "/";
}

} // namespace

// Stops at the first PNG that can't be written and returns false; files and pak entries made
// before that remain. Sprites only go into the pak object here, so the caller still has to finish
// it.
bool WriteHudAssets(const std::string &root, SpritePak &pak, const std::set<std::string> &omit) {
    for (const HudAsset &a : HudAssets()) {
        // The path is matched as the table spells it, so a sprite to leave out must be given in
        // its original case, with backslashes and GBK bytes, not in the lower-cased form.
        if (omit.count(a.path))
            continue;
        // The pak name is lower-cased but keeps its backslashes, including the leading one, unlike
        // the loose files below.
        if (a.spr)
            pak.AddWhole(LowerAscii(a.path), AssetSprite(a));
        else if (!WriteFile(Folder(root) + a.path, AssetPng(a)))
            return false;
    }
    return true;
}

namespace {

// Shared by the HUD and panel tables. Like WriteHudAssets, it gives up at the first failed write
// and leaves the earlier files in place.
bool WriteAssetFiles(const std::vector<HudAsset> &assets, const std::string &pictureRoot,
                     const std::string &spriteRoot, const std::set<std::string> &omit) {
    for (const HudAsset &a : assets) {
        if (omit.count(a.path))
            continue;
        if (!a.spr) {
            if (!WriteFile(Folder(pictureRoot) + a.path, AssetPng(a)))
                return false;
            continue;
        }
        // Turns a sprite path into a relative file path: "\spr\Ui4\qvellipse.spr" becomes
        // "spr/ui4/qvellipse.spr".
        std::string rel = LowerAscii(a.path);
        std::replace(rel.begin(), rel.end(), '\\', '/');
        // Runs after the replacement because it looks for "/" only. Without it the leading
        // separator would double the one that Folder supplies.
        while (!rel.empty() && rel.front() == '/')
            rel.erase(rel.begin());
        if (!WriteFile(Folder(spriteRoot) + rel, AssetSprite(a).BuildDisk()))
            return false;
    }
    return true;
}

} // namespace

bool WriteHudAssetFiles(const std::string &pictureRoot, const std::string &spriteRoot,
                        const std::set<std::string> &omit) {
    return WriteAssetFiles(HudAssets(), pictureRoot, spriteRoot, omit);
}

// These entries are not part of HudAssets, so FindHudAsset does not find them and adding one here
// leaves the HUD colours as they are.
const std::vector<HudAsset> &PanelAssets() {
    static const std::vector<HudAsset> assets = [] {
        std::vector<HudAsset> out = {{"ui/playershop.png", 320, 400, {90, 60, 40}, false}};
        // All five strips share one size and one colour, so a drawn pixel can't show which of them
        // was used.
        for (const char *name :
             {"输入文字条", "输入文字条－买进", "输入文字条－卖出", "输入文字条－修理", "输入文字条－修理2"})
            out.push_back({utf2gbk(std::string("\\Spr\\Ui3\\特殊对话条\\") + name + ".spr"), 300, 120,
                           {60, 80, 110}, true});
        return out;
    }();
    return assets;
}

bool WritePanelAssetFiles(const std::string &pictureRoot, const std::string &spriteRoot) {
    // The empty set means that nothing is left out.
    return WriteAssetFiles(PanelAssets(), pictureRoot, spriteRoot, {});
}

} // namespace testsupport
