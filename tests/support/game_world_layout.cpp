#include "support/game_world_layout.h"

namespace testsupport {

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
    };
}

std::string GameWorldLayoutText(const std::vector<IniSection> &extra) {
    std::vector<IniSection> all = GameWorldLayoutSections();
    all.insert(all.end(), extra.begin(), extra.end());
    for (IniSection &s : all)
        s.name = kLayoutSectionPrefix + s.name;
    return IniText(all);
}

} // namespace testsupport
