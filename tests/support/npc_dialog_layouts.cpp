/*
 * Supplies ready-made "ui_panels.ini" tables for the NPC dialogs, the skill picker and the skill
 * panel. Each function returns a fresh table of one file, written as nested initialisers of file,
 * section, then key and value text. The three tables use the same file name but share no section,
 * so each one serves its own panel. The coordinates are worked out for the frame sizes given in
 * the header, and must change together with them.
 */
#include "support/npc_dialog_layouts.h"

namespace testsupport {

// The question sizes and x offsets fit a frame 600 wide: width 400 at x 100 leaves 100 on either
// side, width 520 at x 40 leaves 40. The blocks at y 380 and y 260 lie one block height of 120
// apart, so changing a height means moving the lower one. In the speech frame of 600 x 200, the
// 560 x 160 text hangs by its top left corner from (20, 180), which leaves a margin of 20 all
// round.
LayoutTable NpcDialogLayouts() {
    return {{"ui_panels.ini",
             {{"KuiDialog.Generated.A", {{"A", "2"}, {"B", "2"}}},
              {"KuiDialog.GeneratedScale.A", {{"A", "1"}}},
              {"KuiDialog.AutoLayout.Anchor.188.0", {{"AnchorPoint", "0,0"}}},
              {"KuiDialog.Generated.C", {{"A", "30"}, {"B", "260"}}},
              {"KuiDialog.Generated.D", {{"A", "40"}, {"B", "270"}}},
              {"KuiDialog.AutoLayout.Size.200.0", {{"Size", "400,120"}}},
              {"KuiDialog.AutoLayout.Size.205.0", {{"Size", "520,120"}}},
              {"KuiDialog.Generated.E", {{"A", "100"}, {"B", "380"}}},
              {"KuiDialog.Generated.F", {{"A", "40"}, {"B", "380"}}},
              {"KuiDialog.AutoLayout.Anchor.208.0", {{"AnchorPoint", "0,1"}}},
              {"KuiDialog.AutoLayout.Size.223.0", {{"Size", "400,120"}}},
              {"KuiDialog.AutoLayout.Size.228.0", {{"Size", "520,120"}}},
              {"KuiDialog.Generated.G", {{"A", "100"}, {"B", "260"}}},
              {"KuiDialog.Generated.H", {{"A", "40"}, {"B", "260"}}},
              {"KuiDialog.AutoLayout.Anchor.245.0", {{"AnchorPoint", "0,1"}}},
              {"KuiDialog.Generated.I", {{"A", "0"}, {"B", "0"}}},
              {"KuiDialog.AutoLayout.Anchor.255.0", {{"AnchorPoint", "0,1"}}},
              {"KuiDialog.Generated.J", {{"A", "0"}, {"B", "0"}, {"C", "1"}}},
              {"KuiDialog.Generated.K", {{"A", "0"}, {"B", "0"}}},
              {"KuiDialog.AutoLayout.Anchor.292.0", {{"AnchorPoint", "0,0"}}},
              {"KuiDialog.AutoLayout.Size.295.0", {{"W0", "10"}, {"H0", "0"}}},
              {"KuiDialog.Generated.L", {{"A", "2"}, {"B", "2"}}},
              {"KuiDialog.Generated.M", {{"A", "10"}, {"B", "1"}, {"C", "5"}, {"D", "1"}}},
              {"KuiDialog.AutoLayout.Size.318.0", {{"W0", "10"}, {"H0", "0"}}},
              {"KuiDialog.AutoLayout.Anchor.315.0", {{"AnchorPoint", "0,0"}}},
              {"KuiDialog.Generated.N", {{"A", "2"}, {"B", "2"}}},
              {"KuiDialog2.Generated.A", {{"A", "2"}, {"B", "4"}}},
              {"KuiDialog2.GeneratedScale.A", {{"A", "1"}}},
              {"KuiDialog2.AutoLayout.Size.84.0", {{"Size", "560,160"}}},
              {"KuiDialog2.AutoLayout.Anchor.88.0", {{"AnchorPoint", "0,1"}}},
              {"KuiDialog2.AutoLayout.PointExpr.85.0", {{"N0", "20"}, {"N1", "180"}}}}}};
}

// The position is given as terms, not as a point: x 640 fits the design width 1280 / 2 + 0, and y
// is the plain 300.
LayoutTable SortSkillLayouts() {
    return {{"ui_panels.ini",
             {{"KuiSortSkill.AutoLayout.PositionExpr.52.0", {{"N0", "2"}, {"N1", "0"}, {"N2", "300"}}},
              {"KuiSortSkill.GeneratedScale.A", {{"A", "1"}}},
              {"KuiSortSkill.AutoLayout.Anchor.75.0", {{"AnchorPoint", "0,0"}}},
              {"KuiSortSkill.Generated.A", {{"A", "0"}, {"B", "0"}}}}}};
}

// The list of 660 x 420 at (20, 20) ends at x 680 and y 440, inside the 700 x 500 frame and below
// the point label at y 470. Four tiles of 100 with three gaps of 10 take 430 of its width; a row
// takes 60 + 10 = 70, so six rows fill its height.
LayoutTable SkillLayouts() {
    return {{"ui_panels.ini",
             {{"Skill.Root", {{"Position", "640,360"}, {"ContentAlign", "0,0"}}},
              {"Skill.Close", {{"Position", "660,460"}, {"Scale", "1"}}},
              {"Skill.Menu", {{"Position", "0,0"}}},
              {"Skill.PointLabel", {{"Position", "40,470"}}},
              {"Skill.List", {{"Position", "20,20"}, {"Size", "660,420"}}},
              {"Skill.Item",
               {{"Size", "100,60"},
                {"Columns", "4"},
                {"ColumnIndexOffset", "0"},
                {"ColumnGap", "10"},
                {"RowExtraHeight", "10"},
                {"EmptyRowHeight", "0"}}},
              {"Skill.ItemIcon", {{"Position", "10,30"}, {"Scale", "1"}}},
              {"Skill.ItemName", {{"Position", "40,50"}}},
              {"Skill.ItemClass", {{"Position", "40,30"}}},
              {"Skill.ItemLevel", {{"Position", "40,10"}}},
              {"Skill.ItemText", {{"Size", "60,16"}}},
              {"KuiSkill.Generated.A", {{"A", "2"}, {"B", "2"}}},
              {"KuiSkill.AutoLayout.Anchor.92.0", {{"AnchorPoint", "0.5,0.5"}}},
              {"KuiSkill.AutoLayout.Anchor.97.0", {{"AnchorPoint", "0.5,0.5"}}},
              {"KuiSkill.AutoLayout.Anchor.116.0", {{"AnchorPoint", "0,0"}}},
              {"KuiSkill.AutoLayout.Anchor.247.0", {{"AnchorPoint", "0.5,0.5"}}},
              {"KuiSkill.AutoLayout.Anchor.265.0", {{"AnchorPoint", "0,0.5"}}},
              {"KuiSkill.AutoLayout.Anchor.278.0", {{"AnchorPoint", "0,0.5"}}},
              {"KuiSkill.AutoLayout.Anchor.286.0", {{"AnchorPoint", "0,0.5"}}}}}};
}

} // namespace testsupport
