/*
 * Supplies the fixed layout and the sprite that tests of two panels need. The layout is one ini
 * file held in memory, its sections built in turn for the KuiChatCentre and KuiPlayerFun prefixes
 * from short names and key lists. The sprite goes into the pak the caller passes, under a path
 * first brought to GBK and lower case. The two functions share no state, so they can be called in
 * either order.
 */
#include "support/friend_kit.h"

#include <array>

#include "base/code_page.h"
#include "support/solid_sprite.h"
#include "support/sprite_pak.h"

namespace testsupport {

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

LayoutSection S(const std::string &name, Keys keys) {
    return {name, std::move(keys)};
}

std::string PakPath(const char *pUtf8) {
    std::string s = utf2gbk(pUtf8);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

const LayoutTable &FriendLayouts() {
    // Built by the lambda on the first call and kept for the rest of the run, so each caller gets
    // a reference to the same table.
    static const LayoutTable s_layouts = [] {
        LayoutFile f{"ui_panels.ini", {}};
        auto &s = f.sections;
        const std::string c = "KuiChatCentre.";
        // Background centred: x = 1280 - 400 / 2 - 20 = 1060, y = 720 / 2.
        s.push_back(S(c + "Generated.A", {{"A", "2"}, {"B", "20"}, {"C", "2"}}));
        // A scale of 1 keeps the 400 x 300 background at its own size, so its lower left is at
        // 1060 - 200 = 860 and 360 - 150 = 210.
        s.push_back(S(c + "GeneratedScale.A", {{"A", "1"}}));
        s.push_back(S(c + "Generated.G", {{"A", "2"}, {"B", "20"}, {"C", "2"}}));
        s.push_back(S(c + "Generated.H", {{"A", "2"}, {"B", "2"}}));
        for (const char *a : {"Anchor.121.0", "Anchor.126.0", "Anchor.134.0"})
            s.push_back(S(c + "AutoLayout." + a, {{"AnchorPoint", "0.5,0.5"}}));
        s.push_back(S(c + "Generated.B", {{"A", "1"}, {"B", "280"}}));
        s.push_back(S(c + "CloseScale", {{"X", "1"}, {"Y", "1"}}));
        s.push_back(S(c + "Generated.C", {{"A", "0"}, {"B", "0"}}));
        s.push_back(S(c + "AutoLayout.Size.141.0", {{"Size", "130,80"}}));
        s.push_back(S(c + "Generated.D", {{"A", "10"}, {"B", "180"}}));
        s.push_back(S(c + "Generated.F", {{"A", "2"}, {"B", "2"}}));
        s.push_back(S(c + "AutoLayout.Size.151.0", {{"Size", "240,260"}}));
        s.push_back(S(c + "Generated.E", {{"A", "150"}, {"B", "10"}}));
        for (const char *n : {"471.0", "490.0"})
            s.push_back(S(c + "AutoLayout.Size." + n, {{"Size", "220,24"}}));
        for (const char *n : {"477.0", "496.0"})
            s.push_back(S(c + "AutoLayout.Size." + n, {{"Size", "230,26"}}));
        s.push_back(S(c + "Generated.I", {{"A", "2"}, {"B", "2"}}));
        s.push_back(S(c + "Generated.J", {{"A", "2"}, {"B", "2"}}));
        s.push_back(S(c + "AutoLayout.Size.671.0", {{"Size", "300,200"}}));

        const std::string p = "KuiPlayerFun.";
        s.push_back(S(p + "GeneratedScale.A", {{"A", "1"}}));
        s.push_back(S(p + "Generated.B", {{"A", "400"}, {"B", "360"}}));
        // Same height as the shown position in Generated.B; only x differs, and -2000 lies well
        // outside the 1280 wide design.
        s.push_back(S(p + "Generated.C", {{"A", "-2000"}, {"B", "360"}}));
        // Function buttons stacked down the right edge, page buttons down the left.
        s.push_back(S(p + "AutoLayout.PositionExpr.260.0", {{"N0", "430"}, {"N1", "360"}, {"N2", "-40"}}));
        s.push_back(S(p + "Generated.A", {{"A", "430"}, {"B", "40"}}));
        s.push_back(S(p + "AutoLayout.PositionExpr.310.0", {{"N0", "40"}, {"N1", "380"}, {"N2", "-44"}}));
        s.push_back(S(p + "AutoLayout.Size.318.0", {{"Size", "300,360"}}));
        s.push_back(S(p + "AutoLayout.PositionExpr.324.0", {{"N0", "90"}}));
        s.push_back(S(p + "AutoLayout.PositionExpr.381.0", {{"N0", "20"}}));
        s.push_back(S(p + "AutoLayout.PositionExpr.331.0", {{"N0", "-5000"}}));
        s.push_back(S(p + "AutoLayout.PositionExpr.390.0", {{"N0", "20"}}));
        s.push_back(S(p + "AutoLayout.Anchor.1006.0", {{"AnchorPoint", "0,0"}}));
        s.push_back(S(p + "AutoLayout.Anchor.1024.0", {{"AnchorPoint", "0,0"}}));
        s.push_back(S(p + "Generated.D", {{"A", "0"}, {"B", "0"}}));
        s.push_back(S(p + "Generated.E", {{"A", "0"}, {"B", "0"}}));
        s.push_back(S(p + "Generated.F", {{"A", "2"}, {"B", "2"}}));
        s.push_back(S(p + "AutoLayout.Size.520.0", {{"Size", "300,200"}}));
        // The table holds this one file, so the sections of both panels sit under ui_panels.ini
        // and are told apart by their prefix.
        return LayoutTable{f};
    }();
    return s_layouts;
}

void AddFriendSprites(SpritePak &pak) {
    // One colour per frame, so a pixel is enough to tell which frame is drawn: b is half of a (150
    // to 75) and d a third, rounded down (40 to 13).
    const std::array<uint8_t, 3> a{150, 90, 40}, b{75, 45, 20}, d{50, 30, 13};
    pak.AddWhole(PakPath("\\Spr\\Ui3\\帮助\\复杂帮助2-关闭.spr"),
                 SolidFrameSprite(30, 30, 0, 0, {{a, 30, 30}, {b, 30, 30}, {d, 30, 30}}));
}

} // namespace testsupport
