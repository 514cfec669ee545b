/*
 * Supplies the layout sections of the common dialogs as one static table, made of literal sections
 * and of the options panel's positions, which OptionsLayout() works out in loops. Half and Pair
 * shape values that recur. The table is built on the first call and returned by reference from
 * then on. Three of its entries name the same file, so the table type has to keep repeated names
 * side by side for all the sections to count.
 */
#include "support/common_dialog_layouts.h"

namespace testsupport {

namespace {

// Gives two keys the value 2. The key names are parameters because the sections differ in them:
// Half("X") sets A and B, while Half("X", "N0", "N1") sets N0 and N1.
LayoutSection Half(const std::string &name, const char *a = "A", const char *b = "B") {
    return {name, {{a, "2"}, {b, "2"}}};
}

// Joins without a space: Pair(200, 60) gives "200,60", the same form as the literal positions in
// the table.
std::string Pair(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// KuiOptions: buttons along the bottom; check boxes in a column on the left, their labels 40
// to the right; sliders in a column on the right, their labels 200 to their left.
std::vector<LayoutSection> OptionsLayout() {
    std::vector<LayoutSection> out;
    const char *buttons[] = {"Depute", "Logout", "ResetSkill", "Close"};
    // The array order sets the place from left to right: Depute at x 200, then 500, 800 and Close
    // at 1100. The bound 4 must follow the array's size.
    for (int i = 0; i < 4; ++i)
        out.push_back({std::string("Options.Button.") + buttons[i], {{"Position", Pair(200 + 300 * i, 60)}}});
    const char *checks[] = {"TitleHide", "PlayerSame", "PlayerHide",   "MagicSame", "MagicHide", "BuildingMultiFrame",
                            "Scope",     "CompareEquip", "SceneHide", "NpcHide",   "FlyChar"};
    // Rows go down in steps of 40, from TitleHide at y 650 to FlyChar at 250. A further name needs
    // the bound 11 raised as well, or it gets no section.
    for (int i = 0; i < 11; ++i)
        out.push_back({std::string("Options.Check.") + checks[i], {{"Position", Pair(100, 650 - 40 * i)}}});
    const char *sliders[] = {"Music", "Sound", "Fps", "PlayerAround", "Zoom", "UseRadius"};
    // Rows go down in steps of 60, from Music at y 650 to UseRadius at 350. A slider and its label
    // take y from the same expression, so they stay on one line; change both together.
    for (int i = 0; i < 6; ++i) {
        out.push_back({std::string("Options.Slider.") + sliders[i], {{"Position", Pair(900, 650 - 60 * i)}}});
        out.push_back({std::string("Options.Slider.") + sliders[i] + ".Label", {{"Position", Pair(700, 650 - 60 * i)}}});
    }
    out.push_back({"Options.CheckBox", {{"Scale", "1"}}});
    out.push_back({"Options.Slider", {{"Scale", "1"}}});
    out.push_back({"Options.CheckLabel", {{"ContentAlignX", "1"}, {"Offset", "20,0"}}});
    out.push_back({"Options.RemoveSkillPopup", {{"Size", "500,300"}}});
    return out;
}

} // namespace

const LayoutTable &CommonDialogLayouts() {
    // OptionsLayout() runs once, as part of this initialisation, so its sections are as fixed as
    // the literal ones. A test that needs other values has to work on a copy.
    static const LayoutTable s_table = {
        {"ui_panels.ini",
         {
             // PopupLayer: everything about the window's centre; buttons' left edges from the
             // box's left edge, their centres a quarter of the box below the centre.
             Half("PopupLayer.Generated.A"),
             Half("PopupLayer.Generated.B"),
             Half("PopupLayer.AutoLayout.PointExpr.122.0", "N0", "N1"),
             Half("PopupLayer.AutoLayout.PointExpr.164.0", "N0", "N1"),
             Half("PopupLayer.AutoLayout.PointExpr.222.0", "N0", "N1"),
             Half("PopupLayer.AutoLayout.PositionExpr.229.0", "N0", "N1"),
             Half("PopupLayer.Generated.C"),
             {"PopupLayer.Generated.D", {{"A", "0.5"}, {"B", "0.5"}, {"C", "1"}, {"D", "0.5"}, {"E", "4"}}},
             {"PopupLayer.AutoLayout.Anchor.256.0", {{"AnchorPoint", "0,0.5"}}},
             {"PopupLayer.AutoLayout.PositionExpr.272.0", {{"N0", "0"}, {"N1", "2"}, {"N2", "20"}}},
             Half("PopupLayer.Generated.F"),
             {"PopupLayer.AutoLayout.Size.281.0", {{"W0", "2"}}},
             Half("PopupLayer.AutoLayout.PointExpr.338.0", "N0", "N1"),
             {"PopupLayer.AutoLayout.PositionExpr.339.0",
              {{"N0", "2"}, {"N1", "1"}, {"N2", "10"}, {"N3", "2"}, {"N4", "1"}, {"N5", "10"}}},
             {"PopupLayer.Generated.G", {{"A", "0"}, {"B", "0"}}},
             // PopupMenu (its sections carry the message box's name).
             Half("PopupLayer.Generated.H"),
             Half("PopupLayer.Generated.I"),
             {"PopupLayer.Generated.J", {{"A", "0"}, {"B", "0"}}},
             // KuiProgressBar: the bar's picture centred; the caption above it.
             Half("KuiProgressBar.Generated.A"),
             {"KuiProgressBar.Generated.B", {{"A", "2"}, {"B", "0"}}},
             {"KuiProgressBar.Generated.C", {{"A", "0"}, {"B", "0"}}},
         }},
        {"ui_panels.ini", OptionsLayout()},
        // KuiGetString: the bar and the captcha box at the centre; buttons side by side.
        {"ui_panels.ini",
         {
             {"GetString.Dialog.Root", {{"Position", "640,360"}, {"Scale", "1"}}},
             {"GetString.Dialog.Ok", {{"Position", "-60,0"}}},
             {"GetString.Dialog.Close", {{"Position", "60,0"}}},
             {"GetString.Dialog.Menu", {{"Position", "0,0"}, {"ParentContentAlign", "0.5,0.25"}}},
             {"GetString.Dialog.Title", {{"Position", "0,0"}, {"ParentContentAlign", "0.5,0.9"}}},
             {"GetString.Dialog.Edit", {{"Position", "100,40"}, {"Size", "300,40"}}},
             {"GetString.Captcha.Root", {{"Position", "640,360"}}},
             {"GetString.Captcha.Ok", {{"Position", "-60,0"}}},
             {"GetString.Captcha.Close", {{"Position", "60,0"}}},
             {"GetString.Captcha.Menu", {{"Position", "0,0"}, {"ParentContentAlign", "0.5,0.1"}}},
             {"GetString.Captcha.Clipper", {{"Position", "50,100"}, {"Size", "200,60"}}},
             {"GetString.Captcha.Text",
              {{"FontSize", "20"}, {"CharGap", "4"}, {"StartX", "10"}, {"MinChars", "6"}, {"RandomY", "5"}}},
             {"KuiGetString.Generated.A", {{"A", "2"}, {"B", "3"}, {"C", "2"}}},
             {"GetString.Captcha.Edit", {{"Position", "50,50"}, {"Size", "200,40"}}},
             {"GetString.Captcha.TimeText", {{"Position", "50,20"}}},
         }},
    };
    return s_table;
}

} // namespace testsupport
