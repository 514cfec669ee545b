// The main scene's openers of the settings, battle-report and picture panels, and the weapon
// swap's hand-over of a timed bar, on the real engine with the real panels.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/core_globals.h"
#include "core/world/sub_world.h"
#include "platform/engine/layer.h"
#include "scene/game_world.h"
#include "support/dialog_layouts.h"
#include "support/files.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/solid_sprite.h"
#include "ui/base/campaign_panel.h"
#include "ui/base/options_panel.h"
#include "ui/base/progress_bar.h"
#include "ui/base/sprite_viewer.h"
#include "ui/items/exchange_item.h"

namespace {

using testsupport::SceneHarness;

enum { BATTLE_MAP = 379, TOWN_MAP = 5 };

std::vector<unsigned char> Png(int w, int h) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.assign(static_cast<size_t>(w) * h * 4, 200);
    return testsupport::EncodePng(pic);
}

testsupport::SprWriter Board(uint16_t w, uint16_t h) {
    return testsupport::SolidFrameSprite(w, h, 0, 0, {{{60, 60, 60}, w, h, 0, 0}});
}

class GameWorldOpenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts());
        h.pak.AddWhole("\\spr\\ui3\\campaign\\battlereport.spr", Board(400, 300));
        h.pak.AddWhole("\\spr\\task\\pic.spr", Board(200, 100));
        for (const char *p : {KuiProgressBar::kBackground, KuiProgressBar::kBar})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), Png(200, 20)));
        m_nMapId = SubWorld[0].m_nMapID;
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        SubWorld[0].m_nMapID = m_nMapId;
        std::memset(&m_CampaignInfo, 0, sizeof m_CampaignInfo);
        KuiExchangeItem::s_bRefuseCreate = false;
    }
    std::vector<eng::Node *> Children(int z) const {
        std::vector<eng::Node *> out;
        for (eng::Node *c : w->children())
            if (c->zOrder() == z)
                out.push_back(c);
        return out;
    }

    SceneHarness h;
    GameWorld *w = nullptr;
    int m_nMapId = 0;
};

TEST_F(GameWorldOpenersTest, OptionsOpenOnceAndLockTouch) {
    w->OpenOptions();
    auto *p = dynamic_cast<KuiOptions *>(w->childByTag(GW_TAG_OPTIONS));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->zOrder(), GameWorld::HUD_Z);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_OPTIONS));
    EXPECT_EQ(w->m_nModalCount, 1);
    // Open already: nothing.
    w->OpenOptions();
    EXPECT_EQ(w->childByTag(GW_TAG_OPTIONS), p);
    EXPECT_EQ(w->m_nModalCount, 1);
    w->closeOptionsPadCallback(p);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_OPTIONS));
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_TRUE(w->isTouchEnabled());
    // A flag whose panel went without calling back does not stop the next opening.
    w->removeChildByTag(GW_TAG_OPTIONS, true);
    w->SetPanelOpen(GW_TAG_OPTIONS, true);
    w->OpenOptions();
    EXPECT_NE(w->childByTag(GW_TAG_OPTIONS), nullptr);
    EXPECT_EQ(w->m_nModalCount, 1);
}

TEST_F(GameWorldOpenersTest, CampaignButtonTogglesOnBattleMapsOnly) {
    SubWorld[0].m_nMapID = TOWN_MAP;
    w->campaignCallback(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_CAMPAIGN), nullptr);
    EXPECT_EQ(m_CampaignInfo.szText[0], 0);

    SubWorld[0].m_nMapID = BATTLE_MAP;
    m_CampaignInfo.nX = 5;
    w->campaignCallback(nullptr);
    EXPECT_STREQ(m_CampaignInfo.szText, "\\spr\\ui3\\campaign\\battlereport.spr");
    EXPECT_EQ(m_CampaignInfo.nX, 0);
    auto *p = dynamic_cast<KuiCampaign *>(w->childByTag(GW_TAG_CAMPAIGN));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->zOrder(), GameWorld::HUD_Z);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_CAMPAIGN));
    EXPECT_EQ(w->m_nModalCount, 0);
    // The button closes it again.
    w->campaignCallback(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_CAMPAIGN), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_CAMPAIGN));

    // A picture that does not load: nothing added, the path kept as the server set it.
    std::strcpy(m_CampaignInfo.szText, "\\spr\\none.spr");
    w->campaignCallback(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_CAMPAIGN), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_CAMPAIGN));
    EXPECT_STREQ(m_CampaignInfo.szText, "\\spr\\none.spr");
}

TEST_F(GameWorldOpenersTest, PictureViewersStackAndGiveTheTaskPanelBack) {
    w->showPicView("\\spr\\task\\pic.spr");
    w->showPicView("\\spr\\task\\pic.spr");
    std::vector<eng::Node *> shown = Children(GameWorld::SHOW_PIC_Z);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(dynamic_cast<KuiShowPic *>(shown[0]), nullptr);
    // The second is drawn above the first.
    EXPECT_GT(shown[1]->orderOfArrival(), shown[0]->orderOfArrival());
    w->showPicView(nullptr);
    EXPECT_EQ(Children(GameWorld::SHOW_PIC_Z).size(), 2u);

    // A hidden task panel comes back when a viewer closes; a visible one is left alone.
    eng::Layer *pTask = eng::Layer::create();
    w->addChild(pTask, GameWorld::HUD_Z, GW_TAG_TASK_INFO);
    pTask->setVisible(false);
    pTask->setTouchEnabled(false);
    w->closeShowPicCallback(nullptr);
    EXPECT_TRUE(pTask->isVisible());
    EXPECT_TRUE(pTask->isTouchEnabled());
    pTask->setTouchEnabled(false);
    w->closeShowPicCallback(nullptr);
    EXPECT_FALSE(pTask->isTouchEnabled());
}

TEST_F(GameWorldOpenersTest, WeaponSwapTakesTheTimedBar) {
    KuiExchangeItem *pExchange = KuiExchangeItem::create("x", 1, w, nullptr);
    ASSERT_NE(pExchange, nullptr);
    w->addChild(pExchange, GameWorld::HUD_Z, GW_TAG_EXCHANGE_ITEM);
    w->SetPanelOpen(GW_TAG_EXCHANGE_ITEM, true);
    const std::string tcvn = g_Utf8ToTcvn("Đổi vũ khí");
    struct Case {
        bool swap, accepts;
        int duration;
        bool handed, bar;
    } cases[] = {
        {true, true, 5, true, false},  // the effect runs in place of a bar
        {true, false, 5, true, true},  // refused: the bar after all
        {false, true, 5, false, true}, // not swapping weapons
        {true, true, 0, false, true},  // no duration: never handed over
    };
    for (const Case &c : cases) {
        w->removeChildByTag(GW_TAG_PROGRESS_BAR, true);
        w->SetPanelOpen(GW_TAG_PROGRESS_BAR, false);
        pExchange->m_Calls.clear();
        pExchange->m_bWeaponSwapMode = c.swap;
        pExchange->m_bEffectAccepts = c.accepts;
        w->OpenProgressBar(tcvn.c_str(), c.duration);
        EXPECT_EQ(pExchange->m_Calls,
                  c.handed ? std::vector<std::string>{"startHoanBinhEffect Đổi vũ khí " + std::to_string(c.duration)}
                           : std::vector<std::string>{})
            << c.swap << c.accepts << c.duration;
        EXPECT_EQ(w->IsPanelOpen(GW_TAG_PROGRESS_BAR), c.bar) << c.swap << c.accepts << c.duration;
        EXPECT_EQ(dynamic_cast<KuiProgressBar *>(w->childByTag(GW_TAG_PROGRESS_BAR)) != nullptr, c.bar);
    }
    // Without its flag the exchange panel is not asked.
    w->SetPanelOpen(GW_TAG_EXCHANGE_ITEM, false);
    pExchange->m_Calls.clear();
    pExchange->m_bWeaponSwapMode = true;
    w->OpenProgressBar(tcvn.c_str(), 5);
    EXPECT_TRUE(pExchange->m_Calls.empty());
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_PROGRESS_BAR));
}

} // namespace
