/*
 * Supplies one fixed set of window layout values for ui_panels.ini, held as text: named sections
 * of key and value pairs for the bag, storage box, shop, treasure chest, hand-in and upgrade
 * windows. Two small builders shorten the section shapes that repeat, lettered keys and anchor
 * points, and the remaining sections are written out in braces. All sections sit under a single
 * file name, so the window prefix in a section's name is what keeps the windows apart. The one
 * public function builds the table on first use and hands out a reference; no file is read or
 * written here.
 */
#include "support/item_window_layouts.h"

namespace testsupport {

namespace {

// Builds a section whose keys are the letters A to D, added in that order. A and B go in every
// time, so a section with A alone, such as KuiItem.GeneratedScale.A, is written in braces in the
// table instead. The letters have no fixed meaning across sections: going by the notes in the
// table, C is the spacing of 44 between page buttons in KuiItem.Generated.L, but the divisor of
// the screen height in KuiItem.Generated.A. Look at the section before changing a letter's value.
LayoutSection ABCD(const std::string &name, const char *a, const char *b, const char *c = nullptr,
                   const char *d = nullptr) {
    // The values are passed on as typed, with no parsing or formatting, so a sign as in "-200" is
    // kept and a mistyped number is not noticed here.
    LayoutSection s{name, {{"A", a}, {"B", b}}};
    // Null leaves the key out altogether, which is not the same as a key with the value 0.
    // KuiItem.Generated.B ends up with A = 40 and B = 20 only, while KuiItem.Generated.L also gets
    // C = 44.
    if (c)
        s.keys.push_back({"C", c});
    // Tested separately from C, so null for c with a text for d would give A, B and D. The calls
    // in the table that pass d pass c as well, as KuiEnchase.Generated.A does with 660, 2, 2 and
    // 0.
    if (d)
        s.keys.push_back({"D", d});
    return s;
}

// Anchor sections differ only in their names: each has the single key AnchorPoint, with both
// coordinates in one comma-separated text. Changing the value here changes it for every window at
// once, so a section that needs another point has to be written out in the table.
LayoutSection Anchor(const std::string &name) {
    return {name, {{"AnchorPoint", "0,0"}}};
}

} // namespace

// The numbers fit a 1280 x 720 screen with y growing upwards, and they depend on the background
// sizes given in the notes. The upgrade window, 480 x 400 around (900, 360), has its left edge at
// 900 - 240 = 660 and its top at 360 + 200 = 560. By the same notes the offset's sign differs
// between windows: -200 puts the bag at 640 - 200 = 440, while -400 puts the chest at 640 + 400 =
// 1040. If a background changes size, the positions worked out from its edges must change too.
const LayoutTable &ItemWindowLayouts() {
    // Several values must agree with each other. A cell of 38 plus a gap of 6 gives the pitch of
    // 44 in the storage and hand-in grids. In the shop, 10 goods in 5 columns make 2 rows; the
    // last column starts at 20 + 4 * 52 = 228 and ends at 266, inside the width of 300, and the
    // item offset of 19 is half a cell. The shop's page buttons at 76 and 224 lie 74 to either
    // side of the middle, 150.
    static const LayoutTable s_table = {
        {"ui_panels.ini",
         {
             {"ItemGrid.Common", {{"CellSize", "38"}, {"CellWidth", "38"}, {"CellHeight", "38"}}},
             // The bag: background at (1280 / 2 - 200, 720 / 2).
             ABCD("KuiItem.Generated.A", "2", "-200", "2"),
             ABCD("KuiItem.Generated.B", "40", "20"),
             ABCD("KuiItem.Generated.C", "110", "20"),
             ABCD("KuiItem.Generated.D", "180", "20"),
             ABCD("KuiItem.Generated.E", "250", "20"),
             ABCD("KuiItem.Generated.F", "0", "0"),
             {"KuiItem.GeneratedScale.A", {{"A", "1"}}},
             ABCD("KuiItem.Generated.G", "1", "390"),
             // The potion limit has a line of its own above the money.
             ABCD("KuiItem.Generated.H", "20", "90"),
             ABCD("KuiItem.Generated.I", "20", "68"),
             ABCD("KuiItem.Generated.J", "160", "68"),
             ABCD("KuiItem.Generated.K", "160", "46"),
             // Page buttons down the right edge, 44 apart.
             ABCD("KuiItem.Generated.L", "280", "70", "44"),
             ABCD("KuiItem.Generated.M", "6", "1", "6", "1"),
             ABCD("KuiItem.Generated.R", "2", "2"),
             Anchor("KuiItem.AutoLayout.Anchor.895.0"),
             Anchor("KuiItem.AutoLayout.Anchor.934.0"),
             Anchor("KuiItem.AutoLayout.Anchor.178.0"),
             Anchor("KuiItem.AutoLayout.Anchor.184.0"),
             Anchor("KuiItem.AutoLayout.Anchor.190.0"),
             Anchor("KuiItem.AutoLayout.Anchor.196.0"),
             Anchor("KuiItem.AutoLayout.Anchor.225.0"),
             // The storage box: the bag's grid geometry.
             {"StoreBox.Root", {{"Position", "900,360"}}},
             {"StoreBox.Grid", {{"Start", "32,56"}, {"Gap", "6"}, {"CellInset", "2"}, {"CellOffset", "1"}}},
             {"StoreBox.CountLabel", {{"Offset", "2,2"}}},
             {"StoreBox.MoneyLabel", {{"Position", "770,190"}}},
             {"StoreBox.Close", {{"Position", "0,0"}, {"Scale", "1"}}},
             {"StoreBox.Menu", {{"Position", "300,390"}}},
             {"StoreBox.RoomButton", {{"Position", "280,330"}, {"StepY", "44"}}},
             {"StoreBox.SaveMoney", {{"Position", "60,20"}}},
             {"StoreBox.GetMoney", {{"Position", "150,20"}}},
             {"StoreBox.SortItem", {{"Position", "240,20"}}},
             Anchor("KuiStoreBox.AutoLayout.Anchor.915.0"),
             Anchor("KuiStoreBox.AutoLayout.Anchor.954.0"),
             Anchor("KuiStoreBox.AutoLayout.Anchor.93.0"),
             Anchor("KuiStoreBox.AutoLayout.Anchor.179.0"),
             // The shop: background (300 x 400) centred at (900, 360); 5 columns of cells 52
             // apart from (20, 60) below the top-left corner, 10 goods a page.
             {"Shop.Root", {{"Position", "900,360"}}},
             {"Shop.Close", {{"Position", "0,0"}}},
             {"Shop.Menu", {{"Position", "290,390"}}},
             {"Shop.TaxLabel", {{"Position", "20,78"}}},
             // The two page buttons side by side inside the shop's foot.
             {"Shop.PageButton", {{"Scale", "0.8"}}},
             {"Shop.LeftPage", {{"Position", "76,40"}}},
             {"Shop.RightPage", {{"Position", "224,40"}}},
             {"Shop.ItemNode", {{"Position", "0,0"}}},
             {"Shop.ItemCell", {{"Size", "38"}, {"CurWidth", "38"}, {"CurHeight", "38"}, {"Inset", "2"}}},
             {"Shop.NormalGrid",
              {{"PageMaxItems", "10"},
               {"Columns", "5"},
               {"Start", "20,60"},
               {"Step", "52,52"},
               {"TabOffset", "0,0"},
               {"BgOffset", "1,1"},
               {"ItemOffset", "19,19"}}},
             {"Shop.SpecialGrid",
              {{"PageMaxItems", "10"},
               {"Columns", "5"},
               {"Start", "20,60"},
               {"Step", "52,52"},
               {"TabOffset", "0,0"},
               {"BgOffset", "1,1"},
               {"ItemOffset", "19,19"}}},
             {"Shop.SpecialItemName", {{"Position", "0,-12"}, {"Size", "100,14"}, {"FontSize", "11"}}},
             {"Shop.SpecialItemPrice", {{"Position", "0,-24"}, {"Size", "100,14"}, {"FontSize", "11"}}},
             Anchor("KuiShop.AutoLayout.Anchor.115.0"),
             Anchor("KuiShop.AutoLayout.Anchor.146.0"),
             Anchor("KuiShop.AutoLayout.Anchor.701.0"),
             Anchor("KuiShop.AutoLayout.Anchor.446.0"),
             Anchor("KuiShop.AutoLayout.Anchor.587.0"),
             Anchor("KuiShop.AutoLayout.Anchor.597.0"),
             Anchor("KuiShop.AutoLayout.Anchor.604.0"),
             // The treasure chest: background (460 x 440) centred at (1040, 360); buttons along
             // the bottom, the close button at the top-right corner.
             ABCD("KuiTreasureChest.Generated.A", "2", "-400", "2"),
             {"KuiTreasureChest.GeneratedScale.A", {{"A", "1"}}},
             ABCD("KuiTreasureChest.Generated.B", "100", "0", "20"),
             ABCD("KuiTreasureChest.Generated.C", "0", "0"),
             ABCD("KuiTreasureChest.Generated.D", "200", "0", "20"),
             ABCD("KuiTreasureChest.Generated.E", "0", "0"),
             ABCD("KuiTreasureChest.Generated.F", "440", "420"),
             ABCD("KuiTreasureChest.Generated.G", "0", "0"),
             ABCD("KuiTreasureChest.Generated.J", "2", "2"),
             ABCD("KuiTreasureChest.Generated.L", "2", "2"),
             ABCD("KuiTreasureChest.Generated.N", "2", "2"),
             ABCD("KuiTreasureChest.Generated.O", "2", "2"),
             Anchor("KuiTreasureChest.AutoLayout.Anchor.150.0"),
             Anchor("KuiTreasureChest.AutoLayout.Anchor.170.0"),
             Anchor("KuiTreasureChest.AutoLayout.Anchor.607.0"),
             Anchor("KuiTreasureChest.AutoLayout.Anchor.641.0"),
             Anchor("KuiTreasureChest.AutoLayout.Anchor.762.0"),
             Anchor("KuiTreasureChest.AutoLayout.Anchor.780.0"),
             // The hand-in: background (300 x 200) centred at (1040, 360); a grid of 5 columns
             // from (20, 50) below its top-left corner with a pitch of 44.
             {"ExchangeItem.Root", {{"Position", "1040,360"}}},
             {"ExchangeItem.Button", {{"Scale", "1"}}},
             {"ExchangeItem.Ok", {{"Position", "-40,0"}}},
             {"ExchangeItem.Close", {{"Position", "40,0"}}},
             {"ExchangeItem.Menu", {{"Position", "150,20"}}},
             {"ExchangeItem.Grid",
              {{"Start", "20,50"}, {"Columns", "5"}, {"Gap", "6"}, {"CellInset", "2"}, {"CellOffset", "1"}}},
             {"ExchangeItem.Content", {{"Position", "20,180"}, {"Size", "260,20"}}},
             {"ExchangeItem.ItemInfo", {{"Position", "20,30"}}},
             {"ExchangeItem.CountLabel", {{"Offset", "2,2"}}},
             Anchor("KuiExchangeItem.AutoLayout.Anchor.134.0"),
             Anchor("KuiExchangeItem.AutoLayout.Anchor.144.0"),
             Anchor("KuiExchangeItem.AutoLayout.Anchor.405.0"),
             Anchor("KuiExchangeItem.AutoLayout.Anchor.444.0"),
             // The upgrade window: background (480 x 400) centred at (900, 360), so its
             // top-left corner lies at (660, 560); page buttons 80 x 24 at x = 50 + 80 i, y 380.
             ABCD("KuiEnchase.Generated.A", "660", "2", "2", "0"),
             {"KuiEnchase.AutoLayout.Size.101.0", {{"Size", "200,100"}}},
             {"KuiEnchase.AutoLayout.Size.102.0", {{"Size", "80,24"}}},
             {"KuiEnchase.AutoLayout.PointExpr.103.0", {{"N0", "20"}, {"N1", "20"}}},
             ABCD("KuiEnchase.Generated.B", "2", "10", "20"),
             {"KuiEnchase.AutoLayout.Size.138.0", {{"Size", "200,20"}}},
             ABCD("KuiEnchase.Generated.C", "20", "60"),
             {"KuiEnchase.AutoLayout.Size.144.0", {{"Size", "100,20"}}},
             {"KuiEnchase.AutoLayout.Size.150.0", {{"Size", "100,20"}}},
             {"KuiEnchase.AutoLayout.Size.156.0", {{"Size", "100,20"}}},
             {"KuiEnchase.AutoLayout.Size.162.0", {{"Size", "100,20"}}},
             ABCD("KuiEnchase.Generated.D", "60", "120"),
             ABCD("KuiEnchase.Generated.E", "160", "130"),
             ABCD("KuiEnchase.Generated.F", "160", "250"),
             ABCD("KuiEnchase.Generated.G", "250", "120"),
             {"KuiEnchase.AutoLayout.Size.172.0", {{"Size", "80,24"}}},
             {"KuiEnchase.AutoLayout.Size.185.0", {{"Size", "80,24"}}},
             ABCD("KuiEnchase.Generated.H", "340", "30"),
             ABCD("KuiEnchase.Generated.I", "430", "30"),
             {"KuiEnchase.AutoLayout.Size.201.0", {{"Size", "200,80"}}},
             {"KuiEnchase.AutoLayout.Size.217.0", {{"Size", "200,80"}}},
             {"KuiEnchase.AutoLayout.Size.232.0", {{"Size", "200,80"}}},
             {"KuiEnchase.AutoLayout.Size.247.0", {{"Size", "200,80"}}},
             {"KuiEnchase.AutoLayout.Size.262.0", {{"Size", "200,80"}}},
             ABCD("KuiEnchase.Generated.J", "0", "0"),
             ABCD("KuiEnchase.Generated.K", "0", "0"),
             ABCD("KuiEnchase.Generated.L", "0", "0"),
             ABCD("KuiEnchase.Generated.M", "0", "0"),
             ABCD("KuiEnchase.Generated.N", "0", "0"),
             ABCD("KuiEnchase.Generated.O", "0", "0"),
             {"KuiEnchase.GeneratedScale.A", {{"A", "1"}}},
             ABCD("KuiEnchase.Generated.P", "1", "380"),
             {"KuiEnchase.Generated.Y", {{"A", "0.5"}}},
             ABCD("KuiEnchase.Generated.R", "2", "2"),
             ABCD("KuiEnchase.Generated.S", "2", "2", "2", "2"),
             ABCD("KuiEnchase.Generated.T", "2", "2"),
             ABCD("KuiEnchase.Generated.W", "2", "2"),
             {"KuiEnchase.AutoLayout.ValueExpr.993.0", {{"N0", "38"}}},
             {"KuiEnchase.AutoLayout.ValueExpr.995.0", {{"N0", "38"}}},
             Anchor("KuiEnchase.AutoLayout.Anchor.139.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.145.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.151.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.157.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.163.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.202.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.218.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.233.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.248.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.263.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.932.0"),
             Anchor("KuiEnchase.AutoLayout.Anchor.943.0"),
         }},
    };
    // The same object is returned on each call and lives until the program ends, so callers may
    // keep the reference. It is const: a test that needs a different value has to change a copy,
    // which leaves the table as it is for other users.
    return s_table;
}

} // namespace testsupport
