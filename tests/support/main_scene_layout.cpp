/*
 * Builds, in memory, the layout data that stands in for the main scene's layout files, and offers
 * small edits on it. MainSceneLayout fills one file's section list from fixed coordinates,
 * MainSceneLayoutTable extends that file, adds a panel file and merges in the layouts of other
 * support headers. Both return by value, so each caller gets a table of its own to change.
 * SetLayoutKey, DropLayoutKey and DropLayoutSection then alter such a table in place, finding the
 * file through FindFile. Values stay plain strings throughout; nothing here parses or checks them.
 */
#include "support/main_scene_layout.h"

#include <algorithm>

#include "support/game_world_layout.h"
#include "support/notice_layouts.h"
#include "support/npc_dialog_layouts.h"
#include "support/team_layouts.h"

namespace testsupport {

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Position is always the first key and the extra ones follow in the order given. Sections that
// must have no Position are therefore written out by hand further down.
LayoutSection At(const std::string &name, const std::string &position, Keys more = {}) {
    Keys keys = {{"Position", position}};
    keys.insert(keys.end(), more.begin(), more.end());
    return {name, keys};
}
LayoutSection Scaled(const std::string &name, const std::string &position) {
    return At(name, position, {{"Scale", "1"}});
}
// Generated("Anchor", 367) gives "GameWorld.AutoLayout.Anchor.367.0". The kind is part of the
// name, so an anchor and a size may share a number without clashing.
std::string Generated(const char *pKind, int n) {
    return std::string("GameWorld.AutoLayout.") + pKind + "." + std::to_string(n) + ".0";
}

} // namespace

// Sections are only appended, with no check for a name already present, so a new entry needs a
// name not used above or below it.
LayoutFile MainSceneLayout() {
    LayoutFile f{kGameWorldLayoutPath, {}};
    auto &s = f.sections;
    // Containers and world layers.
    for (const char *name : {"Parent_ObjAbove", "Parent_SkillState", "Parent_Control", "Parent_BigMap", "Parent_Map",
                             "Parent_Missle_Special", "Parent_Joy", "Parent_Missle", "Parent_Npc", "Parent_NpcOther",
                             "Parent_NpcBlood", "Parent_NpcState", "Parent_Object", "Parent_StaticGuage"})
        s.push_back(At(name, "0,0"));
    s.push_back(At("Parent_Chat", "300,0"));
    // The role's frame sits under the status line (server, clock) of the top left.
    s.push_back(At("Parent_RoleState", "0,560"));
    s.push_back(At("RoleState_Root", "0,580"));
    // The map's pieces further down use small or negative offsets from this point: MiniMap_World
    // at -30,20 ends up at 1110,600.
    s.push_back(At("Parent_MiniMap", "1140,580"));
    // Quick-use items.
    s.push_back(At("Immedia_Menu", "0,0"));
    s.push_back(At("Immedia_Item_0", "620,140"));
    s.push_back(At("Immedia_Item_1", "660,140"));
    s.push_back(At("Immedia_Item_2", "700,140"));
    s.push_back(At("Attack_Radius", "0,0", {{"ScaleRadiusBase", "100"}}));
    // Control bar: nine buttons 60 apart.
    s.push_back(At("Control_Layer", "700,0"));
    const char *const buttons[] = {"Control_Btn_Role",  "Control_Btn_ItemBox", "Control_Btn_Friend",
                                   "Control_Btn_Skill", "Control_Btn_Task",    "Control_Btn_Team",
                                   "Control_Btn_Tong",  "Control_Btn_Option",  "Control_Btn_Market"};
    // The array order fixes the places: x runs from 30 for the first button to 30 + 60 * 8 = 510
    // for the last, all at y 40. The bound is written as a number, so it has to change together
    // with the array.
    for (int i = 0; i < 9; ++i)
        s.push_back(At(buttons[i], std::to_string(30 + 60 * i) + ",40"));
    // Tools down the right edge, each named on its left.
    s.push_back(At("Tools_Menu", "0,0"));
    const char *const tools[] = {"Tools_Exchange", "Tools_Interactive", "Tools_Sit", "Tools_Run", "Tools_PK"};
    // Button y runs 200, 260, 320, 380, 440; the label is 60 to the left and 5 lower in y, so the
    // first pair is 1220,200 and 1160,195.
    for (int i = 0; i < 5; ++i) {
        s.push_back(Scaled(tools[i], "1220," + std::to_string(200 + 60 * i)));
        s.push_back(At(std::string(tools[i]) + "_Label", "1160," + std::to_string(195 + 60 * i)));
    }
    // Takes the next step of the column above: 200 + 60 * 5 = 500.
    s.push_back(Scaled("Tools_HideTeam2", "1220,500"));
    // Status line.
    s.push_back(At("ServerName_Label", "10,700"));
    s.push_back(At("CurrentTime_Label", "10,680"));
    s.push_back(At("Battery", "300,700", {{"ScaleY", "1"}}));
    s.push_back(At("Battery_Level", "2,2"));
    s.push_back(At("NetState_Label", "340,700"));
    s.push_back(At("News_Message_1", "400,660"));
    s.push_back(At("News_Message_2", "400,630"));
    s.push_back(At("TimeGauge_Text", "640,520"));
    // Short tools.
    s.push_back(At("ShortTools_Menu", "0,0"));
    s.push_back(At("ShortTools_Horse", "1000,660"));
    s.push_back(At("ShortTools_Auto", "1040,660"));
    s.push_back(At("ShortTools_Notice_Hide", "1080,660"));
    s.push_back(At("ShortTools_Notice_Num", "20,20"));
    s.push_back(At("ShortTools_Campaign_Hide", "1120,660"));
    s.push_back(At("ShortTools_Campaign_Show", "1120,600"));
    // Joystick.
    s.push_back(At("Joystick", "150,150", {{"Radius", "80"}}));
    // Carries a scale and no Position, so it cannot go through At or Scaled.
    s.push_back({"Joystick_Control", {{"Scale", "1"}}});
    // Chat bar (in Parent_Chat).
    s.push_back(At("Chat_ExpBar", "0,100", {{"ScaleY", "1"}}));
    s.push_back({"Chat_ExpBg", {{"ScaleY", "1"}}});
    s.push_back(At("Chat_MaxExpBar", "0,118", {{"ScaleY", "1"}}));
    s.push_back({"Chat_MaxExpBg", {{"ScaleY", "1"}}});
    s.push_back(At("Chat_AboveText", "0,130", {{"KeyboardOffsetY", "40"}}));
    s.push_back(At("Chat_InputBg", "100,50", {{"ContentAlign", "-0.5,0"}, {"ScaleX", "1"}}));
    s.push_back(At("Chat_InputEdit", "260,50"));
    s.push_back(At("Chat_Menu", "0,0"));
    s.push_back(Scaled("Chat_Channel", "560,90"));
    s.push_back(Scaled("Chat_Send", "600,90"));
    s.push_back(Scaled("Chat_Option", "640,90"));
    // Role state (in its frame).
    // Three bars 16 apart, each with its numbers to its right.
    s.push_back(At("Role_LevelLabel", "10,70"));
    s.push_back(At("Role_StatLabel", "80,70"));
    // bar[5] is the first letter after "Role_": L gives y 52, M gives 36, and anything else, here
    // S, gives 20. A bar with another initial would land on the stamina bar's place.
    for (const char *bar : {"Role_LifeBar", "Role_ManaBar", "Role_StaminaBar"})
        s.push_back({bar,
                     {{"Position", std::string("20,") + (bar[5] == 'L'   ? "52"
                                                         : bar[5] == 'M' ? "36"
                                                                         : "20")},
                      {"ScaleX", "1"},
                      {"ScaleY", "1"}}});
    // The y of each label repeats the one its bar gets in the loop above; move both together.
    s.push_back(Scaled("Role_LifeLabel", "165,52"));
    s.push_back(Scaled("Role_ManaLabel", "165,36"));
    s.push_back(Scaled("Role_StaminaLabel", "165,20"));
    // Mini map (in Parent_MiniMap) and its menu.
    s.push_back(At("MiniMap_Bg", "0,0"));
    s.push_back(At("MiniMap_Image", "0,0"));
    // The picture is placed at the view's height less this: its foot on the image's, at the
    // layer's origin.
    s.push_back({"MapRender_PicMap", {{"PositionYOffset", "720"}}});
    // The map's name and the point under the picture, clear of the buttons' labels on its left.
    s.push_back(At("MiniMap_Name", "0,-76"));
    // Each text is 16 lower in y than the one before: -76, -92, -108.
    s.push_back(At("MiniMap_Point", "0,-92"));
    s.push_back(At("MiniMap_CityWar", "0,-108"));
    s.push_back(At("MiniMap_Menu", "0,0"));
    // The map's buttons share x -30 and step down by 40: 100, 60, 20, -20. Where a button has a
    // label, it sits at x -78 with the button's y.
    s.push_back(Scaled("MiniMap_HideControl", "-30,100"));
    s.push_back({"MiniMap_Ladder",
                 {{"Position", "-30,60"},
                  {"Scale", "1"},
                  {"Image_1", "spr/uigiaodien/ladder.png"},
                  {"Image_2", "spr/uigiaodien/ladder_s.png"}}});
    s.push_back({"MiniMap_Ladder_Label", {{"Position", "-78,60"}, {"FontSize", "10"}, {"Text", "Ladder"}}});
    s.push_back(At("MiniMap_MaxMap_Hit", "0,0"));
    s.push_back(Scaled("MiniMap_World", "-30,20"));
    s.push_back(At("MiniMap_World_Label", "-78,20"));
    s.push_back(Scaled("MiniMap_Auto", "-30,-20"));
    s.push_back(At("MiniMap_Auto_Label", "-78,-20"));
    s.push_back(At("MiniMap_SelectNpc_Hide", "-200,0"));
    // The chosen target's panel shows left of the mini map and its buttons.
    s.push_back(At("MiniMap_SelectNpc_Show", "-250,20"));
    s.push_back(Scaled("MiniMap_SelectNpc_Info", "0,0"));
    s.push_back(At("MiniMap_SelectNpc_Life", "40,20"));
    s.push_back(At("MiniMap_SelectNpc_LifeText", "40,20"));
    s.push_back(At("MiniMap_SelectNpc_Name", "40,40"));
    s.push_back(At("MiniMap_SelectNpc_Level", "40,0"));
    // PK-state buttons.
    s.push_back(At("PK_State_Practise", "640,400"));
    // The four states stand in one column, 40 apart, from y 400 down to 280.
    s.push_back(At("PK_State_Fight", "640,360"));
    s.push_back(At("PK_State_Murder", "640,320"));
    s.push_back(At("PK_State_Tong", "640,280"));
    // The side panel's two places.
    s.push_back(At("Team2_Show", "1000,300"));
    // x 1400 lies beyond the 1280 wide design, so the hidden panel is out of view.
    s.push_back(At("Team2_Hide", "1400,300"));

    // Skill bar: the main skill at the right, the nine chosen ones in an arc left of it; the
    // aiming sprites and the PK menu's hidden place.
    s.push_back(Scaled("SubSkill_0", "1180,80"));
    // Integer division puts the slots in pairs that share a column: 1 and 2 give (i + 1) / 2 = 1
    // and x 1110, 3 and 4 give x 1040, and 9 stands alone at x 830. Odd slots take y 180 and even
    // ones y 60, so slot 1 is at 1110,180 and slot 2 at 1110,60.
    for (int i = 1; i < 10; ++i)
        s.push_back(Scaled("SubSkill_" + std::to_string(i), std::to_string(1180 - 70 * ((i + 1) / 2)) + "," +
                                                              std::to_string(i % 2 ? 180 : 60)));
    s.push_back(Scaled("SubSkill_Circle", "0,0"));
    s.push_back(At("SubSkill_CastTimeLabel", "0,0"));
    s.push_back({Generated("Anchor", 9654), {{"AnchorPoint", "0,0"}}});
    s.push_back({Generated("Size", 9661), {{"Size", "60,16"}}});
    s.push_back({"Attack_Direction", {{"Scale", "1"}}});
    s.push_back(At("PK_Menu_Hide", "640,-400"));
    s.push_back(At("PK_Menu_Show", "0,0"));
    // Same x as Control_Layer, so the two places differ in height only; y -200 is outside the
    // design.
    s.push_back(At("Control_Layer_Hide", "700,-200"));
    s.push_back(At("SelectNpc_Menu", "900,500"));

    // Generated sections: every anchor (0, 0), text boxes, heights and widths.
    for (int n : {367,  400,  407,  413,  423,  429,  435,  441,  447,  453,  459,  465,  471, 477, 483,
                  489,  495,  775,  781,  787,  798,  805,  810,  816,  849,  895,  901,  916, 922, 1025,
                  1029, 1039, 1054, 1069, 1084, 1134, 1143, 1225, 1296, 1306, 1311, 1317, 1323})
        s.push_back({Generated("Anchor", n), {{"AnchorPoint", "0,0"}}});
    for (int n : {667, 692, 717, 742, 755, 1027, 1037, 1202, 1256, 1282})
        s.push_back({Generated("Size", n), {{"Size", "60,16"}}});
    for (int n : {1164, 1315, 1321})
        s.push_back({Generated("Size", n), {{"Size", "120,14"}}});
    s.push_back({Generated("Size", 792), {{"Size", "20,9"}}});
    s.push_back({Generated("Size", 848), {{"Size", "20,16"}}});
    s.push_back({Generated("Size", 938), {{"Size", "1,-1"}}});
    // These sections hold a height alone under H0, where the ones above hold a "width,height" pair
    // under Size. A section given the other form would lack the key it is meant to supply.
    for (int n : {935, 1094, 1103, 1112, 1154, 1159, 1310})
        s.push_back({Generated("Size", n), {{"H0", "16"}}});
    s.push_back({Generated("Size", 1135), {{"W0", "4"}, {"H0", "4"}}});
    return f;
}

// The scene's own sections come first and the renderer's are appended after them without merging.
// If a name were in both, SetLayoutKey would change only the first, while the drop functions would
// act on both.
LayoutTable MainSceneLayoutTable() {
    LayoutFile f = MainSceneLayout();
    for (const IniSection &r : GameWorldLayoutSections())
        f.sections.push_back({r.name, r.keys});
    // The skill menu's pad: a plain anchor, no press growth, pictures unscaled.
    LayoutFile panels{"ui_panels.ini",
                      {{"KuiMyMenu.AutoLayout.Anchor.142.0", {{"AnchorPoint", "0,0"}}},
                       {"KuiMyMenu.Generated.A", {{"A", "1"}}},
                       {"KuiMyMenu.ScaleDelta", {{"A", "0.1"}}},
                       // The chat strip: 400 x 60 clear of the chat bar, its list inset by 4, rows at its lower left.
                       {"KuiChatList.AutoLayout.Size.53.0", {{"Size", "400,60"}}},
                       {"KuiChatList.AutoLayout.Size.312.0", {{"W0", "4"}, {"H0", "4"}}},
                       {"KuiChatList.AutoLayout.Anchor.95.0", {{"AnchorPoint", "0,0"}}},
                       {"KuiChatList.Generated.A", {{"Position", "10,200"}}},
                       {"KuiChatList.Generated.B", {{"Position", "0,0"}}},
                       {"KuiChatList.Generated.C", {{"Position", "0,0"}}},
                       {"KuiChatList.Generated.D", {{"Position", "2,2"}}},
                       {"KuiChatList.Generated.E", {{"Position", "10,-400"}}},
                       {"KuiChatList.Generated.F", {{"Position", "10,200"}}}}};
    // The table takes copies of f and panels, so a section added to either has to go in before
    // this line.
    LayoutTable t{f, panels};
    MergeLayouts(t, NpcDialogLayouts());
    MergeLayouts(t, SortSkillLayouts());
    MergeLayouts(t, SkillLayouts());
    MergeLayouts(t, NoticeLayouts());
    MergeLayouts(t, TeamLayouts());
    return t;
}

namespace {
// Both names pass through LayoutFilePath before they are compared, so two spellings that give the
// same path find the same file. The first match wins, and the result is null when there is none.
// The pointer refers into the table and may not outlive a change to the table's list of files.
LayoutFile *FindFile(LayoutTable &table, const std::string &file) {
    for (LayoutFile &f : table)
        if (LayoutFilePath(f.name) == LayoutFilePath(file))
            return &f;
    return nullptr;
}
} // namespace

// Sets the key in the first section of that name, creating whatever is missing on the way: file,
// section or key. On the main scene's file, section "Battery" with key "Position" replaces
// "300,700", while a key that section lacks is added after ScaleY. Section and key names must
// match exactly, unlike the file name.
void SetLayoutKey(LayoutTable &table, const std::string &file, const std::string &section, const std::string &key,
                  const std::string &value) {
    LayoutFile *f = FindFile(table, file);
    // A new file starts without sections, so the loop below finds nothing and the last line adds
    // the section. The pointer is taken again from the table's end because FindFile returned null.
    if (!f) {
        table.push_back({file, {}});
        f = &table.back();
    }
    for (LayoutSection &s : f->sections) {
        if (s.name != section)
            continue;
        for (auto &kv : s.keys)
            if (kv.first == key) {
                kv.second = value;
                return;
            }
        // Reached only after every key of the section was compared, so this adds no duplicate. The
        // return keeps a later section of the same name untouched.
        s.keys.push_back({key, value});
        return;
    }
    f->sections.push_back({section, {{key, value}}});
}

// Removes every key of that name from every section of that name. The section itself stays, even
// when it has no keys left, which is a different case from a section that is absent. An unknown
// file, section or key changes nothing.
void DropLayoutKey(LayoutTable &table, const std::string &file, const std::string &section, const std::string &key) {
    if (LayoutFile *f = FindFile(table, file))
        for (LayoutSection &s : f->sections)
            if (s.name == section)
                s.keys.erase(
                    std::remove_if(s.keys.begin(), s.keys.end(), [&](const auto &kv) { return kv.first == key; }),
                    s.keys.end());
}

// Removes all sections of that name and leaves the file in the table, even if it ends up empty. A
// later SetLayoutKey on the same section creates it anew with that single key, at the end of the
// file.
void DropLayoutSection(LayoutTable &table, const std::string &file, const std::string &section) {
    if (LayoutFile *f = FindFile(table, file))
        f->sections.erase(std::remove_if(f->sections.begin(), f->sections.end(),
                                         [&](const LayoutSection &s) { return s.name == section; }),
                          f->sections.end());
}

} // namespace testsupport
