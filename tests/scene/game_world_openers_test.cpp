// The main scene's openers of the settings, battle-report and picture panels, and the weapon
// swap's hand-over of a timed bar, on the real engine with the real panels.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc_res_list.h"
#include "core/player/player.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell.h"
#include "core/world/sub_world.h"
#include "platform/engine/layer.h"
#include "scene/game_world.h"
#include "support/dialog_layouts.h"
#include "support/files.h"
#include "support/npc_draw_preset.h"
#include "support/npc_res_writer.h"
#include "support/picture_writers.h"
#include "support/player_tables.h"
#include "support/scene_harness.h"
#include "support/solid_sprite.h"
#include "ui/base/campaign_panel.h"
#include "ui/base/options_panel.h"
#include "ui/base/progress_bar.h"
#include "ui/base/sel_color.h"
#include "ui/base/sprite_viewer.h"
#include "ui/items/exchange_item.h"

namespace {

using testsupport::SceneHarness;

// The campaign button opens the report on the first map and does nothing on the second.
enum { BATTLE_MAP = 379, TOWN_MAP = 5 };

// A plain picture with 200 in all four channels; the panels need a file of a given size that
// decodes, not a certain image. The width is widened to size_t first, so the whole product is
// computed in that type.
std::vector<unsigned char> Png(int w, int h) {
    testsupport::Picture pic;
    pic.width = w;
    pic.height = h;
    pic.rgba.assign(static_cast<size_t>(w) * h * 4, 200);
    return testsupport::EncodePng(pic);
}

// A sprite whose single grey frame fills its whole area, so the panel gets the exact size asked
// for.
testsupport::SprWriter Board(uint16_t w, uint16_t h) {
    return testsupport::SolidFrameSprite(w, h, 0, 0, {{{60, 60, 60}, w, h, 0, 0}});
}

class GameWorldOpenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        // Layouts, sprites and bar pictures go in before Build, so that they are there when the
        // scene and its panels look for them.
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
        // The report data is global, and a path left in it would stop the next test from getting
        // the default picture.
        std::memset(&m_CampaignInfo, 0, sizeof m_CampaignInfo);
    }
    // Picture viewers are told apart by their layer, so they are collected by z-order. The
    // pointers are not retained and hold only as long as the scene keeps the nodes.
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
    // The options panel is modal: opening raises the modal count and closing lowers it. A count
    // raised twice for one panel would not return to zero below.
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
    // On a town map the press must also leave the report data alone, so the default path is not
    // filled in.
    w->campaignCallback(nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_CAMPAIGN), nullptr);
    EXPECT_EQ(m_CampaignInfo.szText[0], 0);

    SubWorld[0].m_nMapID = BATTLE_MAP;
    // A position left from an earlier report. With an empty path the callback sets the default
    // picture and returns the position to zero.
    m_CampaignInfo.nX = 5;
    w->campaignCallback(nullptr);
    EXPECT_STREQ(m_CampaignInfo.szText, "\\spr\\ui3\\campaign\\battlereport.spr");
    EXPECT_EQ(m_CampaignInfo.nX, 0);
    auto *p = dynamic_cast<KuiCampaign *>(w->childByTag(GW_TAG_CAMPAIGN));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->zOrder(), GameWorld::HUD_Z);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_CAMPAIGN));
    // Unlike the options, the report does not count as modal, so play goes on under it.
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
    // The same path a second time adds another viewer; unlike the options panel, there is no check
    // for one already open.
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
    // Touch is switched off on the visible panel as a marker: had the second call treated it like
    // a hidden one, touch would be on again.
    pTask->setTouchEnabled(false);
    w->closeShowPicCallback(nullptr);
    EXPECT_FALSE(pTask->isTouchEnabled());
}

TEST_F(GameWorldOpenersTest, WeaponSwapTakesTheTimedBar) {
    // The bar's title is passed in the TCVN encoding, while the exchange panel's titles are given
    // in UTF-8, so this text is converted first.
    const std::string tcvn = g_Utf8ToTcvn("Đổi vũ khí");
    // Replaces the exchange panel with a new one under the given title and raises its flag. The
    // previous panel is released here, so pointers from an earlier call must not be used
    // afterwards. The result is null if the panel could not be created.
    auto place = [this](const char *pTitle) {
        w->removeChildByTag(GW_TAG_EXCHANGE_ITEM, true);
        KuiExchangeItem *p = KuiExchangeItem::create(pTitle, 2, w, nullptr);
        if (p) {
            w->addChild(p, GameWorld::HUD_Z, GW_TAG_EXCHANGE_ITEM);
            w->SetPanelOpen(GW_TAG_EXCHANGE_ITEM, true);
        }
        return p;
    };
    // Clears both the bar and its flag, since a bar left from the step before would make the next
    // check pass by itself.
    auto noBar = [this] {
        w->removeChildByTag(GW_TAG_PROGRESS_BAR, true);
        w->SetPanelOpen(GW_TAG_PROGRESS_BAR, false);
    };
    auto bar = [this] { return dynamic_cast<KuiProgressBar *>(w->childByTag(GW_TAG_PROGRESS_BAR)) != nullptr; };

    KuiExchangeItem *pSwap = place("Hoán Binh Vũ Khí");
    ASSERT_NE(pSwap, nullptr);
    noBar();
    w->OpenProgressBar(tcvn.c_str(), 0); // no loops: never handed over
    EXPECT_TRUE(bar());
    EXPECT_FALSE(pSwap->effectRunning());
    noBar();
    // A positive loop count together with an open weapon-swap panel hands the timing to that
    // panel, so neither a bar nor its flag appears.
    w->OpenProgressBar(tcvn.c_str(), 5); // the effect runs in place of a bar
    EXPECT_FALSE(bar());
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PROGRESS_BAR));
    EXPECT_TRUE(pSwap->effectRunning());
    w->OpenProgressBar(tcvn.c_str(), 5); // a second start is refused: the bar after all
    EXPECT_TRUE(bar());

    KuiExchangeItem *pPlain = place("Giao vật phẩm");
    ASSERT_NE(pPlain, nullptr);
    noBar();
    // Same bar title and loop count as before; only the exchange panel's title differs, so it is
    // that title which marks a weapon swap.
    w->OpenProgressBar(tcvn.c_str(), 5); // not swapping weapons
    EXPECT_TRUE(bar());
    EXPECT_FALSE(pPlain->effectRunning());

    // Without its flag the exchange panel is not asked.
    pSwap = place("Hoán Binh Vũ Khí");
    ASSERT_NE(pSwap, nullptr);
    // The panel is still in the scene, but its flag is down. The bar must open in the ordinary
    // way, which shows that the flag is checked and not just the child.
    w->SetPanelOpen(GW_TAG_EXCHANGE_ITEM, false);
    noBar();
    w->OpenProgressBar(tcvn.c_str(), 5);
    EXPECT_FALSE(pSwap->effectRunning());
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_PROGRESS_BAR));
}

} // namespace

namespace {

// The colour chooser's preview drawn by the real facade from the own character's body parts.
class GameWorldColourPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts());
        const std::string root = h.pak.dir().path();
        for (const char *p : {"ui/slider/slider1.png", "ui/slider/slider2.png", "ui/slider/slider3.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), Png(100, 10)));
        for (const char *p : {"ui/textbg_1.png", "ui/textbg_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(p), Png(80, 30)));
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file("ui/selcolor.png"), Png(400, 300)));
        // The gate sprite's name is converted to GBK and its letters A to Z are lowered before it
        // is added to the pack, in line with the lower-case names of the other entries.
        std::string gate = utf2gbk(KuiSelColor::kGateSprite);
        for (char &c : gate)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        h.pak.AddWhole(gate, Board(30, 30));
        testsupport::NpcResWriter rw;
        testsupport::AddNpcDrawPreset(rw);
        ASSERT_TRUE(rw.WriteToDisk(root));
        // The body-part files the preset's tables name, each of 64 frames in 8 directions.
        const struct {
            const char *part;
            int rows;
        } parts[] = {{"helm", 29}, {"cloak", 41}, {"armor", 3}, {"weapon", 2}, {"horse", 2}, {"mantle", 2}};
        // The rows add up to 79 and each has two files, so 158 sprites are added, from
        // helm_0_0.spr to mantle_1_1.spr.
        for (const auto &pt : parts)
            for (int r = 0; r < pt.rows; ++r)
                for (int a = 0; a < 2; ++a)
                    h.pak.AddWhole("\\spr\\man\\" + std::string(pt.part) + "_" + std::to_string(r) + "_" +
                                       std::to_string(a) + ".spr",
                                   testsupport::PresetSprite(64, 8, 1));
        ASSERT_TRUE(testsupport::WriteMenuStateTable(root));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The list keeps the nodes that earlier tests read from their own files.
        g_NpcResList.~KNpcResList();
        // Constructing in the same storage empties the list while its address stays the same. Init
        // comes after this, and after the resource files were written, because it has to read this
        // test's tables.
        new (&g_NpcResList) KNpcResList();
        ASSERT_EQ(g_NpcResList.Init(), 1);
        h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        // Switched last, once the scene, the resource list and the player that the real facade
        // draws from are in place.
        h.UseRealFacade();
    }
    void TearDown() override {
        // The recording facade returns first, so that the real one is no longer in use when the
        // player and the resource list are taken away.
        h.UseRecordingFacade();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        g_NpcResList.~KNpcResList();
        new (&g_NpcResList) KNpcResList();
    }
    // Counts the visible children of the preview, since parts may stay as hidden nodes. Without a
    // preview the count is zero.
    int ShownParts(const KuiSelColor *p) const {
        int n = 0;
        if (p->preview())
            for (const eng::Node *c : p->preview()->children())
                n += c->isVisible();
        return n;
    }

    SceneHarness h;
    GameWorld *w = nullptr;
};

TEST_F(GameWorldColourPreviewTest, FacadeDrawReachesTheOpenChooserOnly) {
    enum { PREVIEW_KIND = 1, HUE = 9 };
    // Kind and hue travel in one number, the kind in the thousands: 1 * 1000 + 9 = 1009.
    w->OpenSelColor(PREVIEW_KIND * 1000 + HUE);
    auto *p = dynamic_cast<KuiSelColor *>(w->childByTag(GW_TAG_SEL_COLOR));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->preview(), nullptr);
    // Holds the chooser until the release at the end, so p stays valid whatever the scene does
    // with its panels.
    p->retain();
    // Opening may already show something, so later counts are compared with this one and not with
    // zero.
    const int nBefore = ShownParts(p);

    // Flag clear: the facade's parts go nowhere.
    w->SetPanelOpen(GW_TAG_SEL_COLOR, false);
    // The two refused draws come before the accepted one, while the count is still at its starting
    // value and a part let through would show.
    g_pCoreShell->DrawCustom(0, PREVIEW_KIND, 0, 0, HUE);
    EXPECT_EQ(ShownParts(p), nBefore);
    w->SetPanelOpen(GW_TAG_SEL_COLOR, true);
    // Another first argument is not the chooser's preview.
    g_pCoreShell->DrawCustom(1, PREVIEW_KIND, 0, 0, HUE);
    EXPECT_EQ(ShownParts(p), nBefore);

    // Flag up and first argument zero: this draw reaches the chooser, makes the preview visible
    // and adds parts to it.
    g_pCoreShell->DrawCustom(0, PREVIEW_KIND, 0, 0, HUE);
    EXPECT_TRUE(p->preview()->isVisible());
    const int nParts = ShownParts(p);
    EXPECT_GT(nParts, nBefore);
    // Each drawn part has one node of its own: drawing again adds none.
    const size_t nNodes = p->preview()->children().size();
    // The same draw again must find and reuse the existing nodes; otherwise the preview would grow
    // with each redraw.
    g_pCoreShell->DrawCustom(0, PREVIEW_KIND, 0, 0, HUE);
    EXPECT_EQ(p->preview()->children().size(), nNodes);
    EXPECT_EQ(ShownParts(p), nParts);
    p->release();
}

} // namespace
