/*
 * Produces the text of a main scene layout file for tests. A fixed list of sections with short
 * names comes first, a test's own sections are appended to it, and then the layout prefix is put
 * before each name and the whole list is turned into ini text. Nothing is kept between calls: the
 * list is built anew each time, so a test can change its copy without touching what another test
 * gets.
 */
#include "support/game_world_layout.h"

namespace testsupport {

// Values are ini text, with pairs written as "x,y". Many are neutral, such as an offset of 0,0 or
// a factor of 1, so they add nothing to a computed position. Others differ on purpose of
// comparison: the life bars are 40, 60 and 50 wide, and six PositionExpr sections hold 11, 12, 21,
// 22, 31 and 32, so a result shows which section was used. Changing a number here changes what
// tests relying on it must expect. The StepY of 20.7 is fractional, so cutting it to a whole
// number would show.
std::vector<IniSection> GameWorldLayoutSections() {
    return {
        {"Render_OriginAnchor", {{"AnchorPoint", "0,0"}}},
        {"Render_Origin", {{"Position", "0,0"}}},
        // Overhead nodes: names, guild lines and titles.
        {"Npc_OtherNode", {{"Offset", "0,0"}}},
        {"Npc_NormalName", {{"Offset", "0,10"}}},
        {"Npc_PlayerName", {{"Offset", "0,10"}}},
        {"Npc_DialogName", {{"Offset", "0,12"}, {"PateScaleY", "1"}}},
        {"Npc_TongName", {{"Offset", "0,30"}, {"StepY", "20.7"}}},
        {"Npc_TitleLabel", {{"Offset", "0,50"}, {"StepY", "16"}}},
        {"Npc_TitleImage", {{"Offset", "0,0"}, {"CenterFactorX", "0.5"}}},
        {"GameWorld.AutoLayout.PositionExpr.7487.0", {{"N0", "0"}}},
        {"GameWorld.AutoLayout.PositionExpr.7548.0", {{"N0", "0"}}},
        {"GameWorld.AutoLayout.PositionExpr.7562.0", {{"N0", "0"}}},
        {"GameWorld.AutoLayout.PositionExpr.7866.0", {{"N0", "0"}}},
        {"GameWorld.AutoLayout.PositionExpr.7932.0", {{"N0", "0"}}},
        {"GameWorld.AutoLayout.Anchor.7356.0", {{"AnchorPoint", "0,0"}}},
        {"GameWorld.AutoLayout.Anchor.7422.0", {{"AnchorPoint", "0.5,0"}}},
        {"GameWorld.AutoLayout.Anchor.7482.0", {{"AnchorPoint", "0.5,0"}}},
        {"GameWorld.AutoLayout.Anchor.7517.0", {{"AnchorPoint", "0,0"}}},
        {"GameWorld.AutoLayout.Anchor.7539.0", {{"AnchorPoint", "0,0"}}},
        {"GameWorld.AutoLayout.Size.7421.0", {{"Size", "0,0"}}},
        {"GameWorld.AutoLayout.Size.7481.0", {{"Size", "0,0"}}},
        {"GameWorld.AutoLayout.Size.7538.0", {{"Size", "0,0"}}},
        // Life bars, damage numbers, badges, the stall sign and the chat bubble.
        {"Npc_NormalLife", {{"Size", "40,4"}, {"AnchorX", "0.5"}, {"AnchorY", "1"}, {"Offset", "0,0"}}},
        {"Npc_NormalLife_Gold", {{"Size", "60,6"}}},
        {"Npc_NormalLifeLabel", {{"WidthFactor", "0.5"}, {"Offset", "2,0"}}},
        {"Npc_NormalActionIcon", {{"Offset", "2,0"}}},
        {"Npc_PlayerLife", {{"Width", "50"}, {"Height", "4"}, {"AnchorX", "0.5"}, {"Offset", "0,0"},
                            {"PercentDivisor", "1"}}},
        {"Npc_ActionIcon", {{"Offset", "2,0"}}},
        {"FlyBlood_Text", {{"Scale_Normal", "1"}, {"Scale_Emphasis", "1.5"}, {"Offset", "0,0"}}},
        {"Npc_ChatBubble", {{"Width", "120"}, {"PaddingY", "10"}, {"HeightFactor", "0"}, {"Offset", "0,30"}}},
        {"Npc_ChatText", {{"Size", "100,0"}, {"Offset", "0,5"}}},
        {"Npc_TopTenIcon", {{"WidthFactor", "1"}, {"GapBefore", "2"}, {"GapAfter", "2"}, {"Offset", "0,0"}}},
        {"Npc_TopTenLabel", {{"ContentAlign", "0.5,0.5"}}},
        {"Npc_MantleIcon", {{"HeightFactor", "0"}, {"Offset", "0,0"}}},
        {"Npc_TranslifeIcon", {{"HeightFactor", "0"}, {"Offset", "0,0"}}},
        {"Npc_ShopTag", {{"HeightFactor", "1"}, {"Offset", "0,0"}}},
        {"Npc_ShopLabel", {{"Size", "120,20"}}},
        {"Npc_ChatEmote", {{"WidthFactor", "0.5"}, {"Offset", "0,20"}}},
        {"GameWorld.AutoLayout.Anchor.7306.0", {{"AnchorPoint", "0,0"}}},
        {"GameWorld.AutoLayout.Anchor.7630.0", {{"AnchorPoint", "0.5,0.5"}}},
        {"GameWorld.AutoLayout.Anchor.7667.0", {{"AnchorPoint", "0,0"}}},
        {"GameWorld.AutoLayout.Anchor.7701.0", {{"AnchorPoint", "0,0"}}},
        {"GameWorld.AutoLayout.Anchor.7771.0", {{"AnchorPoint", "0.5,0"}}},
        {"GameWorld.AutoLayout.Anchor.7847.0", {{"AnchorPoint", "0,0"}}},
        {"GameWorld.AutoLayout.Anchor.7982.0", {{"AnchorPoint", "0.5,0.5"}}},
        {"GameWorld.AutoLayout.Anchor.7795.0", {{"AnchorPoint", "0.5,0"}}},
        {"GameWorld.AutoLayout.Anchor.7797.0", {{"AnchorPoint", "0.5,0"}}},
        {"GameWorld.AutoLayout.Anchor.7807.0", {{"AnchorPoint", "0,1"}}},
        {"GameWorld.AutoLayout.Anchor.7875.0", {{"AnchorPoint", "0.5,0"}}},
        {"GameWorld.AutoLayout.Anchor.7877.0", {{"AnchorPoint", "0.25,0"}}},
        {"GameWorld.AutoLayout.Anchor.7887.0", {{"AnchorPoint", "0,1"}}},
        {"GameWorld.AutoLayout.Anchor.8028.0", {{"AnchorPoint", "0.5,0"}}},
        {"GameWorld.AutoLayout.Anchor.8030.0", {{"AnchorPoint", "0.75,0"}}},
        {"GameWorld.AutoLayout.Anchor.8040.0", {{"AnchorPoint", "0,1"}}},
        {"GameWorld.AutoLayout.PositionExpr.7766.0", {{"N0", "-20"}}},
        {"GameWorld.AutoLayout.PositionExpr.7816.0", {{"N0", "11"}}},
        {"GameWorld.AutoLayout.PositionExpr.7821.0", {{"N0", "12"}}},
        {"GameWorld.AutoLayout.PositionExpr.7896.0", {{"N0", "21"}}},
        {"GameWorld.AutoLayout.PositionExpr.7901.0", {{"N0", "22"}}},
        {"GameWorld.AutoLayout.PositionExpr.8049.0", {{"N0", "31"}}},
        {"GameWorld.AutoLayout.PositionExpr.8054.0", {{"N0", "32"}}},
        {"GameWorld.AutoLayout.Size.7629.0", {{"Size", "20,12"}}},
        {"GameWorld.AutoLayout.Size.7981.0", {{"Size", "40,14"}}},
    };
}

// Pass extra names short, like the built-in ones: a name that already carries the prefix would get
// it a second time.
std::string GameWorldLayoutText(const std::vector<IniSection> &extra) {
    std::vector<IniSection> all = GameWorldLayoutSections();
    // Extras go after the built-in sections and are not merged with them. An extra that reuses a
    // built-in name does not replace that entry; the list then holds both, the built-in one first.
    all.insert(all.end(), extra.begin(), extra.end());
    // Runs after the insert so that the extras get the prefix as well. The loop takes each section
    // by reference because it renames the entries of the local list: Npc_ShopTag becomes
    // VelmarossaMobile.Npc_ShopTag. The caller's own vector keeps its short names.
    for (IniSection &s : all)
        s.name = kLayoutSectionPrefix + s.name;
    return IniText(all);
}

} // namespace testsupport
