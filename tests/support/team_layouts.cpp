/*
 * Assembles the sections of the team window and of the smaller side panel into a single
 * ui_panels.ini record. The window's fixed sections come first, then those made by the two loops,
 * then the side panel's. The table is returned by value, so each call gives an independent copy.
 */
#include "support/team_layouts.h"

namespace testsupport {

// Inside the window the member list spans x 20 to 220 and the nearby list x 300 to 500, both from
// y 60 to 340. That leaves them between the button row at y 10 and the two entries at y 360.
LayoutTable TeamLayouts() {
    LayoutFile f{"ui_panels.ini",
                 {{"Team.Root", {{"Position", "340,160"}, {"ContentAlign", "0,0"}, {"Scale", "1"}}},
                  {"Team.ListItem", {{"Size", "200,30"}, {"TitleFontSize", "14"}, {"ButtonAlign", "0.5,0.5"}}},
                  {"Team.CreateTeam", {{"Position", "20,360"}}},
                  {"Team.PKFollowCaptain", {{"Position", "60,360"}}},
                  {"Team.PlayersList", {{"Position", "20,60"}, {"Size", "200,280"}}},
                  {"Team.NearbyPlayersList", {{"Position", "300,60"}, {"Size", "200,280"}}},
                  {"Team.Menu", {{"Position", "0,0"}}},
                  {"KuiTeam.AutoLayout.Anchor.325.0", {{"AnchorPoint", "0,0"}}}}};
    const char *const buttons[] = {"Close", "Invite", "Kick", "Appoint", "Refresh", "Leave"};
    const char *const anchors[] = {"216", "221", "235", "240", "255", "260", "274", "279", "293", "298", "313", "318"};
    // Places the buttons 90 units apart: Close at 20,10, Invite at 110,10 and so on to Leave at
    // 470,10 for i = 5. The order of the names therefore decides the positions, and the bound has
    // to match their number.
    for (int i = 0; i < 6; ++i)
        f.sections.push_back(
            {std::string("Team.Menu.") + buttons[i], {{"Position", std::to_string(20 + 90 * i) + ",10"}}});
    // Gives names such as KuiTeam.AutoLayout.Anchor.216.0.
    for (const char *a : anchors)
        f.sections.push_back({std::string("KuiTeam.AutoLayout.Anchor.") + a + ".0", {{"AnchorPoint", "0,0"}}});
    // The side panel: a 240 x 150 box, the tabs along its top, the list and the gauge text below.
    const std::vector<LayoutSection> side = {
        {"Team2.Root", {{"Position", "0,300"}, {"ContentAlign", "0,0"}, {"Size", "240,150"}}},
        {"Team2.TabButton", {{"Size", "100,30"}}},
        {"Team2.TabButton.First", {{"Position", "0,0"}, {"ParentContentAlign", "0,1"}}},
        {"Team2.TabButton.Second", {{"Position", "100,0"}, {"ParentContentAlign", "0,1"}}},
        {"KuiTeam.AutoLayout.Anchor.785.0", {{"AnchorPoint", "0,1"}}},
        {"KuiTeam.AutoLayout.Anchor.799.0", {{"AnchorPoint", "0,1"}}},
        {"Team2.ListView", {{"Position", "0,0"}, {"SizeOffset", "0,-30"}}},
        {"Team2.TextGauge", {{"Position", "0,0"}, {"SizeOffset", "0,-30"}, {"FontSize", "14"}}},
        {"KuiTeam.AutoLayout.Anchor.818.0", {{"AnchorPoint", "0,0"}}},
        {"Team2.TaskItem",
         {{"FontSize", "14"},
          {"WidthOffset", "-10"},
          {"InitialHeight", "20"},
          {"ButtonWidthOffset", "10"},
          {"RichTextOffset", "5,0"},
          {"ButtonYOffset", "2"}}},
        {"KuiTeam.AutoLayout.Anchor.939.0", {{"AnchorPoint", "0,1"}}},
        {"KuiTeam.AutoLayout.Anchor.946.0", {{"AnchorPoint", "0,1"}}},
        {"KuiTeam.Generated.E", {{"A", "3"}}},
        {"KuiTeam.Generated.D", {{"A", "7"}, {"B", "1"}}},
        {"Team2.MemberItem", {{"Size", "240,40"}}},
        {"Team2.MemberBg", {{"ButtonAlign", "0.5,0.5"}, {"ContentAlignX", "0.5"}}},
        {"Team2.MemberFaction", {{"BgLeftOffset", "20,20"}, {"Scale", "1,1"}}},
        {"Team2.MemberName", {{"BgLeftOffset", "40,28"}, {"FontSize", "12"}}},
        {"Team2.MemberLife", {{"BgLeftOffset", "40,14"}}},
        {"Team2.MemberMana", {{"BgLeftOffset", "40,6"}}},
    };
    // The -30 in the side panel's size offsets equals the height of its tabs: 150 - 30 leaves 120
    // for the list and the gauge text, so a new tab height means changing both.
    f.sections.insert(f.sections.end(), side.begin(), side.end());
    return {f};
}

} // namespace testsupport
