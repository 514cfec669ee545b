/*
 * Supplies layouts, sprites and pictures for the login and role selection scenes, in plain colours
 * that a test can recognise from a pixel. Sprites are built frame by frame through a colour
 * function and go into the pak under GBK paths, while pictures are encoded and written as loose
 * files into the pak's folder. The layouts are a separate table that shares no state with the art,
 * but their positions have to agree with the points declared in the header.
 */
#include "support/login_kit.h"

#include <vector>

#include "base/code_page.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/spr_writer.h"

namespace testsupport {

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Builds a section that starts with its Position; the keys in more follow in their given order.
LayoutSection At(const std::string &name, const std::string &position, Keys more = {}) {
    Keys keys{{"Position", position}};
    keys.insert(keys.end(), more.begin(), more.end());
    return {name, keys};
}

// Makes a sprite whose frames are each filled with a single colour. The colour function is a plain
// pointer and cannot capture anything, so ctx carries what it needs besides the frame number.
SprWriter Solid(int w, int h, int frames, std::array<uint8_t, 3> (*colour)(int frame, int ctx), int ctx) {
    SprWriter s;
    s.width = static_cast<uint16_t>(w);
    s.height = static_cast<uint16_t>(h);
    for (int f = 0; f < frames; ++f) {
        const auto c = colour(f, ctx);
        // One palette entry is added per frame, so entry f holds the colour of frame f and the
        // pixels below can use the frame number as their index. The index is a byte, which limits
        // a sprite to 256 frames.
        s.palette.push_back({c[0], c[1], c[2]});
        s.AddFrame(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0,
                   std::vector<SprPixel>(static_cast<size_t>(w) * h, {static_cast<uint8_t>(f), 255}));
    }
    return s;
}

std::array<uint8_t, 3> Grey(int frame, int ctx) {
    // Frames differ by 20 so that button states can be told apart: with ctx 20, frames 0, 1 and 2
    // get 120, 140 and 160. The sum has to stay below 256, or the cast wraps it.
    const uint8_t v = static_cast<uint8_t>(100 + 20 * frame + ctx);
    return {v, v, v};
}

std::array<uint8_t, 3> Figure(int frame, int ctx) {
    // Unpacks the decimal digits that AddLoginArt packs into ctx: 411 gives series 4, sex 1,
    // action 1.
    return FigureColour(ctx / 100, (ctx / 10) % 10, ctx % 10, frame);
}

Picture Plain(int w, int h, std::array<uint8_t, 3> c) {
    Picture p;
    p.width = w, p.height = h;
    // Four bytes per pixel, so 64 x 36 takes 9216 bytes. The cast comes first so that the product
    // is computed as size_t and not as int.
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = c[0], p.rgba[i + 1] = c[1], p.rgba[i + 2] = c[2], p.rgba[i + 3] = 255;
    }
    return p;
}

} // namespace

// Red tells the series, green the sex and action, blue the frame. Green takes the values 60, 70,
// 160 and 170, so sex and action never blend into each other. Series 4, sex 1, action 1, frame 2
// gives 200, 170, 150, the highest values in use and still within a byte.
std::array<uint8_t, 3> FigureColour(int series, int sex, int action, int frame) {
    return {static_cast<uint8_t>(40 + 40 * series), static_cast<uint8_t>(60 + 100 * sex + 10 * action),
            static_cast<uint8_t>(50 + 50 * frame)};
}

std::string PakSprPath(const std::string &utf8) {
    std::string path = utf2gbk(utf8);
    // Lowering runs over the bytes after conversion, so the second byte of a GBK character is
    // lowered too when it lies between A and Z. Lookups have to build their path the same way to
    // match.
    for (char &c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return path;
}

// Built on the first call and shared from then on. When a position changes here, LoginPoints has
// to change with it: Account_Edit at "640,420" is kAccountX and kAccountY, and the three buttons
// at height 150 share kButtonsY.
const LayoutTable &LoginLayouts() {
    static const LayoutTable s_layouts = {
        {"scene_login.ini",
         {
             {"Root", {{"Scale", "1"}}},
             At("Background", "640,360", {{"ScaleToScreen", "1,1"}}),
             At("Leaf_Effect", "100,650"),
             At("Panel", "640,360"),
             At("Btn_SwitchServer", "640,600"),
             // "Đang chọn:" and the server's name share the upper line, the hint the lower.
             At("Switch_Label_Title", "8,34"),
             At("Switch_Label_Server", "104,34"),
             At("Switch_Label_Action", "130,12"),
             {"KuiLogin.AutoLayout.Size.197.0", {{"W0", "165"}}},
             {"KuiLogin.AutoLayout.Size.202.0", {{"W0", "120"}}},
             {"KuiLogin.AutoLayout.Size.207.0", {{"W0", "10"}}},
             {"KuiLogin.AutoLayout.Anchor.199.0", {{"AnchorPoint", "0,0.5"}}},
             {"KuiLogin.AutoLayout.Anchor.204.0", {{"AnchorPoint", "0,0.5"}}},
             {"KuiLogin.AutoLayout.Anchor.209.0", {{"AnchorPoint", "0.5,0.5"}}},
             At("Account_Edit", "640,420"),
             At("Password_Edit", "640,360"),
             At("Btn_Login", "400,150"),
             At("Btn_Cancel", "640,150"),
             At("Btn_Remember", "880,150"),
             At("Menu", "0,0"),
         }},
        {"scene_select_player.ini",
         {
             At("Panel", "640,360"),
             At("Menu", "640,80", {{"HorizontalPadding", "20"}}),
             At("Background", "640,360", {{"ScaleToScreen", "1,1"}}),
             At("Leaf_Effect", "100,650"),
             At("Tab_Background", "300,400"),
             At("Player_List", "150,150"),
             At("Role_Sprite", "950,400"),
         }},
        {"ui_panels.ini",
         {
             {"KuiConnectInfo.Generated.A", {{"A", "2"}, {"B", "2"}, {"C", "2"}, {"D", "0"}}},
             {"KuiConnectInfo.GeneratedScale.A", {{"A", "1"}}},
             {"KuiConnectInfo.CancelButton", {{"Offset", "200,50"}, {"ContentAlign", "0,0"}}},
             {"KuiConnectInfo.Generated.B", {{"A", "2"}, {"B", "1.5"}}},
             {"KuiSelPlayer.AutoLayout.Size.271.0", {{"Size", "300,500"}}},
             {"KuiSelPlayer.AutoLayout.Size.301.0", {{"Size", "280,80"}}},
             {"KuiSelPlayer.AutoLayout.Size.313.0", {{"H0", "10"}}},
             {"KuiSelPlayer.Generated.E", {{"A", "2"}, {"B", "2"}}},
             {"KuiSelPlayer.AutoLayout.Anchor.326.0", {{"AnchorPoint", "0,0.5"}}},
             {"KuiSelPlayer.AutoLayout.Size.328.0", {{"Size", "120,20"}}},
             {"KuiSelPlayer.Generated.F", {{"A", "10"}, {"B", "60"}}},
             {"KuiSelPlayer.AutoLayout.Anchor.341.0", {{"AnchorPoint", "0,0.5"}}},
             {"KuiSelPlayer.AutoLayout.Size.343.0", {{"Size", "120,20"}}},
             {"KuiSelPlayer.Generated.G", {{"A", "10"}, {"B", "40"}}},
             {"KuiSelPlayer.AutoLayout.Anchor.355.0", {{"AnchorPoint", "0,0.5"}}},
             {"KuiSelPlayer.AutoLayout.Size.357.0", {{"Size", "120,20"}}},
             {"KuiSelPlayer.Generated.H", {{"A", "10"}, {"B", "20"}}},
             {"KuiSelPlayer.AutoLayout.Anchor.365.0", {{"AnchorPoint", "0.5,0.5"}}},
             {"KuiSelPlayer.AutoLayout.Size.367.0", {{"Size", "120,20"}}},
             {"KuiSelPlayer.Generated.I", {{"A", "200"}, {"B", "60"}}},
         }},
    };
    return s_layouts;
}

bool AddLoginArt(SpritePak &pak, const LoginArtOptions &options) {
    const std::string login = "\\Spr\\Ui3\\登入界面\\";
    // Switching an option off leaves its sprites out of the pak, so a test can run a scene without
    // them. The size of 400 x 200 is the one kNoticeBackX and kNoticeBackY are worked out for.
    if (options.noticeBackground)
        pak.AddWhole(PakSprPath("\\spr\\Ui3\\登入界面\\登陆提示\\系统提示.spr"), Solid(400, 200, 1, Grey, 40));
    pak.AddWhole(PakSprPath(login + "登陆提示\\返回.spr"), Solid(100, 50, 3, Grey, 0));
    pak.AddWhole(PakSprPath(login + "界面小动画\\叶子飘过.spr"), Solid(20, 20, 3, Grey, 10));
    pak.AddWhole(PakSprPath(login + "登陆界面_6_边框.spr"), Solid(300, 200, 1, Grey, 5));
    for (const char *name : {"登陆界面_6_确定.spr", "登陆界面_6_取消.spr", "登陆界面_6_对勾.spr"})
        pak.AddWhole(PakSprPath(login + "登入-填账号-锁定按钮\\" + name), Solid(120, 60, 3, Grey, 20));
    pak.AddWhole(PakSprPath(login + "登陆界面_9_长边框.spr"), Solid(300, 200, 1, Grey, 5));
    if (options.selectButtons)
        for (const char *name :
             {"登陆界面_9_确定.spr", "登陆界面_9_新建角色.spr", "登陆界面_9_删除角色.spr", "登陆界面_9_取消.spr"})
            pak.AddWhole(PakSprPath(login + "选存档角色按钮\\" + name), Solid(120, 60, 3, Grey, 20));
    const char *series[] = {"金", "木", "水", "火", "土"};
    for (int s = 0; s < 5; ++s)
        for (int sex = 0; sex < 2; ++sex)
            for (int action = 0; action < 2; ++action) {
                // Five series, two sexes and two actions make 20 figures. Series 1, sex 1, action
                // 0 gives the file name "角色_木_女_0.spr" and the ctx 110.
                const std::string name = login + "选存档人物\\角色_" + series[s] + "_" + (sex ? "女" : "男") + "_" +
                                         std::to_string(action) + ".spr";
                pak.AddWhole(PakSprPath(name), Solid(60, 100, 3, Figure, s * 100 + sex * 10 + action));
            }
    // The result covers the pictures alone. With &= the later files are still written after one
    // has failed.
    bool ok = true;
    ok &= WriteFile(pak.dir().file("ui/download/bg.jpg"), EncodeJpeg(Plain(64, 36, {90, 90, 90})));
    ok &= WriteFile(pak.dir().file("loginbg_2-9.jpg"), EncodeJpeg(Plain(64, 36, {90, 90, 90})));
    ok &= WriteFile(pak.dir().file("ui/btn_sel_1_long.png"), EncodePng(Plain(200, 50, {10, 120, 10})));
    ok &= WriteFile(pak.dir().file("ui/btn_sel_2_long.png"), EncodePng(Plain(200, 50, {10, 160, 10})));
    ok &= WriteFile(pak.dir().file("ui/seltab_0.png"), EncodePng(Plain(40, 40, {60, 60, 60})));
    // The tabs are PNG, which is lossless, so their pixels keep kTabColour and kSelectedTabColour
    // exactly; JPEG could shift them.
    ok &= WriteFile(pak.dir().file("ui/seltab_1.png"), EncodePng(Plain(40, 40, kTabColour)));
    ok &= WriteFile(pak.dir().file("ui/seltab_2.png"), EncodePng(Plain(40, 40, kSelectedTabColour)));
    return ok;
}

} // namespace testsupport
