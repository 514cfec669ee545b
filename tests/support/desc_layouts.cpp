/*
 * Builds, in code, the layout sections that the description popup, its choice dialogs and the
 * trade confirmation look up, so that tests need no real layout file. Two small helpers shape the
 * repeated anchor and number sections, and the builder runs them over lists of section numbers and
 * letters. The values are plain zeros, ones and round sizes, which keeps expected positions easy
 * to work out by hand.
 */
#include "support/desc_layouts.h"

#include <string>

namespace testsupport {

namespace {

// Size and anchor sections of every line, item, skill and state ones.
constexpr int kLines[][2] = {
    {441, 442},   {453, 454},   {479, 480},   {496, 497},   {510, 511},   {581, 582},   {602, 603},
    {612, 613},   {625, 626},   {652, 653},   {683, 684},   {707, 708},   {757, 758},   {776, 777},
    {790, 791},   {803, 804},   {814, 815},   {838, 839},   {880, 881},   {974, 975},   {1020, 1021},
    {1031, 1032}, {1066, 1067}, {1078, 1079}, {1157, 1158}, {1189, 1191}, {1445, 1446}, {1512, 1513},
    {1538, 1539}, {1556, 1557}, {1603, 1604}, {1710, 1711}, {1720, 1721}, {1727, 1729}, {1862, 1863},
    {1878, 1879}, {1886, 1888},
};
// Anchors that belong to no line, so they get no size section.
constexpr int kGroupAnchors[] = {282, 429, 735, 867, 907, 997, 1566, 1849};

// The number becomes part of the section name: 282 gives "KuiDesc.AutoLayout.Anchor.282.0".
LayoutSection Anchor(int n) {
    return {"KuiDesc.AutoLayout.Anchor." + std::to_string(n) + ".0", {{"AnchorPoint", "0,0"}}};
}

// All four keys are written each time, so Generated("G", "0") yields N0=0, N1=1, N2=1, N3=0. The
// defaults of 1 and 0 let most calls name only the first value.
LayoutSection Generated(const std::string &letters, const std::string &n0, const std::string &n1 = "1",
                        const std::string &n2 = "1", const std::string &n3 = "0") {
    return {"Desc.Generated." + letters, {{"N0", n0}, {"N1", n1}, {"N2", n2}, {"N3", n3}}};
}

} // namespace

// The table is built afresh and returned by value, so a test may alter its own copy.
LayoutTable DescLayouts() {
    LayoutFile f{"ui_panels.ini", {}};
    f.sections.push_back({"Desc.Root", {{"Size", "200,0"}, {"Position", "0,0"}}});
    // The anchor number is taken from the pair because it is not always the size number plus one:
    // 441 goes with 442, but 1189 goes with 1191.
    for (const auto &l : kLines) {
        f.sections.push_back({"KuiDesc.AutoLayout.Size." + std::to_string(l[0]) + ".0", {{"H0", "14"}}});
        f.sections.push_back(Anchor(l[1]));
    }
    for (int n : kGroupAnchors)
        f.sections.push_back(Anchor(n));
    // Line x positions and group first ys.
    for (const char *x : {"G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "U", "V", "W", "X", "Y",
                          "Z", "AA", "AC", "AD", "AF", "AG", "AI", "AJ", "AK", "AL", "AM", "AZ", "BH", "BI"})
        f.sections.push_back(Generated(x, "0"));
    // Picture scales by size in cells and the skill icon's.
    for (const char *x : {"A", "B", "C", "D", "E", "F", "AU"})
        f.sections.push_back(Generated(x, "1"));
    // Picture, icon and button group places: offsets 0, divisors 1.
    f.sections.push_back(Generated("AQ", "0", "1", "1"));
    f.sections.push_back(Generated("AR", "1", "1"));
    f.sections.push_back(Generated("BQ", "0"));
    f.sections.push_back(Generated("BE", "0", "1", "1", "0"));
    f.sections.push_back(Generated("BF", "1", "1"));
    f.sections.push_back(Generated("BM", "0", "1", "1", "0"));
    // The one Generated section here whose N1 to N3 differ from the defaults.
    f.sections.push_back(Generated("AT", "2", "2", "2", "2"));
    // The choice dialogs' sizes.
    for (int n : {2041, 2131, 2152, 2167, 2281, 2308, 2373, 2388})
        f.sections.push_back({"KuiDesc.AutoLayout.Size." + std::to_string(n) + ".0", {{"Size", "400,300"}}});
    // The confirmation: its root in the middle, the controls inside it.
    f.sections.push_back({"TradeConfirm.Root", {{"Position", "640,360"}, {"Scale", "1"}}});
    // Each mode has its own OffsetY key; with all six at zero the position stays as written
    // whichever of them is added.
    f.sections.push_back({"TradeConfirm.Background",
                          {{"Position", "100,60"},
                           {"OffsetYBuy", "0"},
                           {"OffsetYSale", "0"},
                           {"OffsetYRepair", "0"},
                           {"OffsetYSeparate", "0"},
                           {"OffsetYSetPrice", "0"},
                           {"OffsetYBuyStore", "0"}}});
    f.sections.push_back({"TradeConfirm.Ok", {{"Position", "50,20"}}});
    f.sections.push_back({"TradeConfirm.Close", {{"Position", "150,20"}}});
    f.sections.push_back({"TradeConfirm.Menu", {{"Position", "0,0"}}});
    f.sections.push_back({"TradeConfirm.Name", {{"Position", "100,100"}}});
    f.sections.push_back({"TradeConfirm.Price", {{"Position", "100,80"}}});
    f.sections.push_back({"TradeConfirm.Edit", {{"Position", "100,50"}, {"Size", "100,30"}}});
    f.sections.push_back({"KuiTradeConfirm.AutoLayout.Anchor.183.0", {{"AnchorPoint", "0.5,0.5"}}});
    f.sections.push_back({"KuiTradeConfirm.AutoLayout.Anchor.190.0", {{"AnchorPoint", "0.5,0.5"}}});
    return {f};
}

} // namespace testsupport
