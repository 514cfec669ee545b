/*
 * Supplies the section values that place the market panel's parts, as a table with the single file
 * "ui_panels.ini". Sections with just a position go through a local helper; the others are written
 * out with their sizes, scales or grid steps.
 */
#include "support/market_layouts.h"

namespace testsupport {

LayoutTable MarketLayouts() {
    LayoutFile f{"ui_panels.ini", {}};
    // Captures f by reference, so each call appends to the file returned below.
    auto at = [&f](const char *pSection, const char *pPosition) {
        f.sections.push_back({pSection, {{"Position", pPosition}}});
    };
    f.sections.push_back({"Market.Root", {{"Position", "640,360"}, {"Scale", "1"}}});
    at("Market.Close", "580,480");
    at("Market.FilterClass", "60,470");
    at("Market.FilterSeries", "160,470");
    at("Market.FilterLevel", "260,470");
    at("Market.FilterEnhance", "360,470");
    at("Market.FilterAttrib", "460,470");
    at("Market.SelfItemTime", "500,20");
    at("Market.Menu", "0,0");
    at("Market.ItemNode", "0,0");
    f.sections.push_back({"Market.FindEdit", {{"Position", "100,20"}, {"Size", "160,30"}}});
    f.sections.push_back({"Market.PageLabel", {{"Position", "300,20"}, {"Size", "40,24"}}});
    // The four buttons start at x = 300, 375, 450 and 525; being 70 wide, they leave gaps of 5.
    int x = 300;
    for (const char *pSection : {"Market.PagePrev", "Market.PageNext", "Market.FindButton", "Market.RefreshButton"}) {
        f.sections.push_back({pSection, {{"Position", std::to_string(x) + ",60"}, {"Size", "70,30"}, {"Scale", "1"}}});
        x += 75;
    }
    f.sections.push_back({"Market.ItemCell", {{"Size", "40"}, {"CurWidth", "40"}, {"CurHeight", "40"}, {"BackgroundPadding", "2"}}});
    // With this start and step, the second column begins at x = 20 + 280 = 300.
    f.sections.push_back({"Market.Grid",
                          {{"Columns", "2"},
                           {"Start", "20,40"},
                           {"Step", "280,80"},
                           {"BackgroundOffset", "0,-30"},
                           {"StackOffset", "2,2"},
                           {"IconOffset", "20,-10"}}});
    // All three texts share one position and size, so a test cannot tell them apart by place.
    for (const char *pSection : {"Market.ItemName", "Market.ItemSeller", "Market.ItemPrice"})
        f.sections.push_back({pSection, {{"Position", "45,20"}, {"Size", "200,16"}}});
    for (const char *pAnchor : {"KuiMarket.AutoLayout.Anchor.215.0", "KuiMarket.AutoLayout.Anchor.815.0",
                                "KuiMarket.AutoLayout.Anchor.926.0", "KuiMarket.AutoLayout.Anchor.938.0",
                                "KuiMarket.AutoLayout.Anchor.946.0", "KuiMarket.AutoLayout.Anchor.953.0",
                                "KuiMarket.AutoLayout.Anchor.1001.0"})
        f.sections.push_back({pAnchor, {{"AnchorPoint", "0,0"}}});
    // The braces wrap the one file into a table, ready to be merged with others.
    return {f};
}

} // namespace testsupport
