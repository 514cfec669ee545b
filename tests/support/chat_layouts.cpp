/*
 * Hands out one fixed layout table, nested by file name, section and key. It is built on the first
 * call, and later calls return the same object, so a caller may keep the reference instead of
 * copying.
 */
#include "support/chat_layouts.h"

namespace testsupport {

const LayoutTable &ChatLayouts() {
    static const LayoutTable s_table = {
        {"ui_panels.ini",
         {
             {"Emoji.AutoLayout.Anchor.141.0", {{"AnchorPoint", "0,0"}}},
             {"Emoji.AutoLayout.Anchor.143.0", {{"AnchorPoint", "0,0"}}},
             {"Emoji.AutoLayout.Anchor.152.0", {{"AnchorPoint", "0,0"}}},
             {"Emoji.AutoLayout.PositionExpr.153.0", {{"N0", "0"}, {"N1", "0"}}},
             {"Emoji.AutoLayout.Anchor.162.0", {{"AnchorPoint", "0,0"}}},
             {"Emoji.AutoLayout.PositionExpr.163.0", {{"N0", "0"}, {"N1", "0"}}},
             {"Emoji.AutoLayout.Size.165.0", {{"W0", "4"}}},
             {"Emoji.AutoLayout.PositionExpr.1265.0", {{"N0", "2"}, {"N1", "2"}}},
         }},
    };
    return s_table;
}

} // namespace testsupport
