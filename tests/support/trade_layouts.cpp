/*
 * Builds one constant layout table for tests of the trade window. A lambda fills a single layout
 * file in memory with named sections of key and value strings, adds ten sections that differ only
 * in their number, and turns the result into the table. Nothing is read from disk. Every call of
 * the accessor hands out the same table, so tests share it and can only read it.
 */
#include "support/trade_layouts.h"

namespace testsupport {

const LayoutTable &TradeLayouts() {
    // Being a function-local static, the table is built on the first call, and C++ guarantees this
    // happens once even with several threads calling.
    static const LayoutTable s_table = [] {
        // Every value is text, numbers and points included, so a point is written as "x,y" within
        // one string.
        LayoutFile f{"ui_panels.ini",
                     {{"PlayerTrade.Root", {{"Position", "900,360"}, {"ContentAlign", "0.5,0.5"}}},
                      {"PlayerTrade.OtherItems", {{"Start", "20,60"}}},
                      {"PlayerTrade.SelfItems", {{"Start", "20,160"}}},
                      {"PlayerTrade.ItemCell",
                       {{"Size", "38"},
                        {"CurWidth", "1"},
                        {"CurHeight", "1"},
                        {"Gap", "2"},
                        {"BackgroundPadding", "2"},
                        {"BackgroundInset", "1,1"},
                        {"StackOffset", "2,2"}}},
                      {"PlayerTrade.OtherName", {{"Position", "20,-20"}, {"ParentContentAlign", "0,1"}}},
                      {"PlayerTrade.OtherMoney", {{"Position", "280,230"}, {"ParentContentAlign", "0,0"}}},
                      {"PlayerTrade.TradeInfo", {{"Position", "280,150"}, {"ParentContentAlign", "0,0"}}},
                      {"PlayerTrade.SelfMoney", {{"Position", "250,30"}, {"ParentContentAlign", "0,0"}}},
                      {"PlayerTrade.SelfMoneyBox",
                       {{"Size", "120,30"}, {"Position", "250,30"}, {"ParentContentAlign", "0,0"}}},
                      // The lock at x = -400 / 2 + 40 / 2 + 260 = 80, the trade button beside it.
                      {"KuiPlayerTrade.AutoLayout.PointExpr.159.0", {{"N0", "2"}, {"N1", "2"}}},
                      {"PlayerTrade.BottomButton", {{"Scale", "1"}}},
                      {"PlayerTrade.Ok", {{"Position", "260,40"}}},
                      {"PlayerTrade.TradeButton", {{"Position", "140,40"}}},
                      {"PlayerTrade.BottomMenu", {{"Position", "0,0"}, {"ParentContentAlign", "0,0"}}},
                      {"KuiPlayerTrade.AutoLayout.PointExpr.143.0", {{"N0", "2"}}},
                      {"PlayerTrade.ViewEquip", {{"Scale", "1"}}},
                      {"PlayerTrade.ViewEquipMenu", {{"Position", "-80,-40"}}},
                      {"PlayerTrade.ViewEquipLabel", {{"Position", "50,15"}}}}};
        // These anchors all get "0,0", so only the number in the section name varies: "126" gives
        // KuiPlayerTrade.AutoLayout.Anchor.126.0.
        for (const char *a : {"126", "136", "149", "175", "190", "197", "767", "808", "929", "970"})
            f.sections.push_back({std::string("KuiPlayerTrade.AutoLayout.Anchor.") + a + ".0", {{"AnchorPoint", "0,0"}}});
        return LayoutTable{f};
    }();
    // The reference stays valid until static objects are destroyed at exit, so callers may keep
    // it.
    return s_table;
}

} // namespace testsupport
