/*
 * Supplies the layout values that the automatic-play panel reads in tests, as a table holding the
 * single file "ui_panels.ini". One function builds it on first use by appending named sections,
 * many of them from loops because whole groups share the same values. Row places are computed from
 * the position of a name in its page's list, so the order of those lists decides what stands where
 * on the screen.
 */
#include "support/auto_play_layouts.h"

#include <string>
#include <vector>

namespace testsupport {

namespace {

// Gives the "x,y" text form that position values use, for example "40,600".
std::string Pair(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

} // namespace

const LayoutTable &AutoPlayPanelLayouts() {
    // The lambda runs once, on the first call; later calls return the same table, so it must not
    // depend on anything a single test sets up.
    static const LayoutTable s_layouts = [] {
        LayoutFile f{"ui_panels.ini", {}};
        // Appends without looking for an existing section of that name, so the calls below must
        // keep the names distinct.
        auto add = [&](const std::string &name, std::vector<std::pair<std::string, std::string>> keys) {
            f.sections.push_back({name, std::move(keys)});
        };
        // The page starts at 0,0 and its first row is placed at y 600, so the tabs at 690 stay
        // above the rows.
        add("AutoPlay.Page", {{"SizeOffset", "0,-80"}, {"Position", "0,0"}});
        add("AutoPlay.PageTab", {{"ContentAlignX", "0.5"}, {"StartX", "100"}, {"Y", "690"}});
        add("AutoPlay.TopButton", {{"ContentAlignX", "1"}});
        add("AutoPlay.CancelButton", {{"Offset", "-20,690"}});
        add("AutoPlay.DefaultButton", {{"Offset", "-120,-30"}});
        add("AutoPlay.SavePasswordText", {{"Position", "700,40"}});
        add("AutoPlay.SavePasswordEdit", {{"Size", "160,26"}, {"FontSize", "20.7"}, {"Offset", "10,0"}});
        add("AutoPlay.CheckBox", {{"Scale", "1"}, {"TextOffset", "30,0"}});
        add("AutoPlay.Form", {{"EditGapX", "10"}, {"InlineGapX", "20"}, {"WideGapX", "40"}, {"ExtraWideGapX", "60"}});
        // Off-screen places of the hidden panel and of the lists of hidden pages.
        add("AutoPlay.Generated.EC", {{"N0", "2"}, {"N1", "1"}});
        for (const char *s : {"DZ", "EA", "EB"})
            add(std::string("AutoPlay.Generated.") + s, {{"N0", "3"}, {"N1", "1"}});
        // Rows of the page sections, top to bottom, per page.
        const std::vector<std::vector<std::string>> pages = {
            {"pUsePotionLabel", "pLifeCheck", "pManaCheck", "pTDPLabel", "pTDPLifeCheck", "pUseOther",
             "pUseExpDoubleCheck", "pUseSkillDoubleCheck", "pUseTPSpecialCheck", "pBuyPotionCheck",
             "pBuyManaPotionCheck", "pSellItemCheck", "pRepairEquipCheck", "pTDPNotEnoughEquipmentCheck",
             "pBuyTownPortalCheck", "pGotoMapCheck"},
            {"pFightLabel", "pRadiusText", "pFightNearCheck", "pEvadeBossCheck", "pAttackFollowCheck",
             "pAttackPeopleCheck", "pAttackNpcCheck", "pAutoHorseCheck", "pPrioLabel", "pPrioRangeCheck",
             "pSkillSettingLabel", "pAttackSkillLabel", "pSubSkillLabel"},
            {"pInteracObjLabel", "pPickNoFightCheck", "pPickEquipLabel", "pPickEquipCheck", "pPickObjLabel",
             "pPickNotEquipCheck", "pFilterLabel", "pFilterEquipCheck", "pFilterMagicCheck", "pHoldEquipExpCheck",
             "pHoldEquipFairCheck"},
            {"pMovePosLabel", "pMoveCheck", "pMoveMpsCheck", "pMoveMpsAddBtn", "pMoveMpsDelBtn", "pMoveMpsDelText",
             "pTeamLabel", "pAutoInviteCheck", "pAutoRecieveCheck", "pFollowCaptainCheck", "pUtilitiesLabel",
             "pLoginCKCheck"},
            {"pAutoFishingCheck", "pAutoQuestCheck", "pQuestOrder1Text", "pQuestOrder2Text", "pQuestOrder3Text",
             "pQuestOrder4Text", "pQuestOrder5Text", "pQuestOrder6Text", "pAutoQInviteCheck",
             "pAutoQuestGetItemText", "pAutoQuestGetItem1Check", "pAutoQuestGetAwardText", "pAutoQuestHangText"},
        };
        // Each page starts again at y 600 and steps down by 36. The longest page has 16 rows, so
        // its last one sits at 600 - 36 * 15 = 60. A 17th row would still fit at 24, but an 18th
        // would fall to -12, below the bottom edge. The cast keeps the arithmetic signed.
        for (const auto &page : pages)
            for (size_t i = 0; i < page.size(); ++i)
                add("AutoPlay." + page[i], {{"Position", Pair(40, 600 - 36 * static_cast<int>(i))}});
        // Second columns and computed places: x = width / N0 + N1, y = page height - N2.
        for (const char *s : {"H", "P"})
            add(std::string("AutoPlay.Generated.") + s, {{"N0", "2"}, {"N1", "0"}});
        // The number is N2, the distance down from the top of the page. On a page 1280 wide and
        // 640 high, BA comes to x = 1280 / 2 + 0 = 640 and y = 640 - 300 = 340. The largest, 600
        // for DT, needs a page higher than 600 to stay above its bottom edge.
        const std::vector<std::pair<std::string, int>> placed = {
            {"BA", 300}, {"BA1", 340}, {"BB", 300}, {"BB1", 340}, {"BB2", 380}, {"BC", 420}, {"BD", 450},
            {"BE", 490}, {"BY", 60},   {"CE", 330}, {"CF", 340},  {"DH", 470},  {"DN", 510}, {"DT", 600}};
        for (const auto &p : placed)
            add("AutoPlay.Generated." + p.first, {{"N0", "2"}, {"N1", "0"}, {"N2", std::to_string(p.second)}});
        // By the same rule x is a third of the width plus 300, about 727 on a page 1280 wide.
        for (const char *s : {"CN", "CO", "CP", "CQ", "CR", "CS"})
            add(std::string("AutoPlay.Generated.") + s, {{"N0", "3"}, {"N1", "300"}});
        add("AutoPlay.Generated.ED", {{"N0", "2"}, {"N1", "2"}});
        add("AutoPlay.Generated.EE", {{"N0", "2"}, {"N1", "2"}});
        add("AutoPlay.Generated.DU", {{"N0", "20"}, {"N1", "15"}});
        add("AutoPlay.Generated.DV", {{"N0", "45"}, {"N1", "15"}});
        add("AutoPlay.Generated.DW", {{"N0", "240"}, {"N1", "2"}});
        add("AutoPlay.Generated.DX", {{"N0", "320"}, {"N1", "2"}});
        add("AutoPlay.Generated.DY", {{"N0", "370"}, {"N1", "2"}});
        // Lists, the backdrop and the list rows.
        add("KuiAutoPlay.AutoLayout.Size.215.0", {{"Size", "300,200"}});
        add("KuiAutoPlay.AutoLayout.Size.313.0", {{"Size", "300,200"}});
        add("KuiAutoPlay.AutoLayout.Size.424.0", {{"Size", "400,300"}});
        add("KuiAutoPlay.AutoLayout.Size.3000.0", {{"Size", "320,220"}});
        // A row of 30 and a gap of 4 make a step of 34 from one list row to the next.
        for (const char *row : {"4925", "4977", "3164"})
            add(std::string("KuiAutoPlay.AutoLayout.Size.") + row + ".0", {{"H0", "30"}});
        for (const char *gap : {"4958", "4996"})
            add(std::string("KuiAutoPlay.AutoLayout.Size.") + gap + ".0", {{"H0", "4"}});
        // Labels: left-aligned on their row's middle.
        add("KuiAutoPlay.AutoLayout.Anchor.1.0", {{"AnchorPoint", "0,0.5"}});
        // Covers a block of 45 section numbers for each page: 1000 to 1044 for page 1, up to 5000
        // to 5044 for page 5, which makes 225 sections. A label numbered outside these blocks
        // needs a line of its own, as the two below do.
        for (int page = 1; page <= 5; ++page)
            for (int n = 0; n < 45; ++n)
                add("KuiAutoPlay.AutoLayout.Anchor." + std::to_string(page * 1000 + n) + ".0",
                    {{"AnchorPoint", "0,0.5"}});
        // 3171 is past 3044, the end of page 3's block, so this adds no second section of the same
        // name. It is centred both ways, unlike the left-aligned labels.
        add("KuiAutoPlay.AutoLayout.Anchor.3171.0", {{"AnchorPoint", "0.5,0.5"}});
        add("KuiAutoPlay.AutoLayout.Anchor.3181.0", {{"AnchorPoint", "0,0.5"}});
        return LayoutTable{f};
    }();
    return s_layouts;
}

} // namespace testsupport
