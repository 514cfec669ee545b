#include "support/item_window_layouts.h"

namespace testsupport {

namespace {

LayoutSection ABCD(const std::string &name, const char *a, const char *b, const char *c = nullptr,
                   const char *d = nullptr) {
    LayoutSection s{name, {{"A", a}, {"B", b}}};
    if (c)
        s.keys.push_back({"C", c});
    if (d)
        s.keys.push_back({"D", d});
    return s;
}

LayoutSection Anchor(const std::string &name) {
    return {name, {{"AnchorPoint", "0,0"}}};
}

} // namespace

const LayoutTable &ItemWindowLayouts() {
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
             ABCD("KuiItem.Generated.H", "20", "70"),
             ABCD("KuiItem.Generated.I", "20", "50"),
             ABCD("KuiItem.Generated.J", "160", "70"),
             ABCD("KuiItem.Generated.K", "160", "50"),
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
         }},
    };
    return s_table;
}

} // namespace testsupport
