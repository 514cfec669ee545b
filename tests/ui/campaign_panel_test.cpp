/*
 * Exercises KuiCampaign against the globals it reads: the record m_CampaignInfo, which names the
 * picture and its offset, and the map m_mapCampainChild, whose entries become text labels. The
 * fixture supplies a pak with two boards, a fake core shell that logs calls, and a running scene.
 * Creating a panel reads the record and calls the shell. After that, a test changes the map, steps
 * one frame and looks up the labels by tag. The globals outlive each test, so they are set before
 * a panel is created and cleared afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "support/core_shell_fake.h"
#include "support/dialog_layouts.h"
#include "support/game_test.h"
#include "support/sprite_pak.h"
#include "support/touches.h"
#include "ui/base/campaign_panel.h"
#include "ui/base/game_globals.h"

namespace {

// One frame covers the whole board in one uniform pixel value, since the tests depend only on its
// size. Casting w to size_t keeps the pixel count from being computed in int.
testsupport::SprWriter Board(uint16_t w, uint16_t h) {
    testsupport::SprWriter s;
    s.width = w, s.height = h;
    s.palette = {{20, 30, 40}};
    s.AddFrame(w, h, 0, 0, std::vector<testsupport::SprPixel>(static_cast<size_t>(w) * h, {0, 255}));
    return s;
}

void SetInfo(KCampaignInfo &info, const std::string &text, int x, int y) {
    // Zeroing first matters: strncpy stops one byte short of the field, so the last byte stays
    // zero and a longer text is cut but still terminated.
    std::memset(&info, 0, sizeof(info));
    std::strncpy(info.szText, text.c_str(), sizeof(info.szText) - 1);
    info.nX = x;
    info.nY = y;
}

class CampaignTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        testsupport::UseDataRoot(pak.dir().path());
        ASSERT_TRUE(testsupport::WriteLayoutFiles(pak.dir().path(), testsupport::DialogLayouts()));
        pak.AddWhole("spr\\report.spr", Board(400, 300));
        pak.AddWhole("spr\\huge.spr", Board(1300, 780));
        ASSERT_TRUE(pak.Open());
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        visibleSize = eng::Size(1280, 720);
        // The path is in capitals while the pak entry was added in lower case, so each test that
        // opens the default panel also needs a look-up that ignores case.
        SetInfo(m_CampaignInfo, "SPR\\REPORT.SPR", 30, 20);
        m_mapCampainChild.clear();
        g_pCoreShell = &shell;
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    // The shell is a member of the fixture, so the global pointer must be dropped here, before the
    // member is destroyed and the pointer dangles.
    void TearDown() override {
        g_pCoreShell = nullptr;
        m_mapCampainChild.clear();
        std::memset(&m_CampaignInfo, 0, sizeof(m_CampaignInfo));
        visibleSize = eng::Size();
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        pak.Close();
        GameTest::TearDown();
    }
    // operator[] creates a missing key and returns an existing one, so the same call adds an entry
    // or overwrites it.
    void Entry(int key, const std::string &text, int x, int y) { SetInfo(m_mapCampainChild[key], text, x, y); }
    // The cast is unchecked, so the tag must belong to a label. A tag with no child gives null,
    // which a test has to rule out before it dereferences the result.
    eng::Label *LabelAt(KuiCampaign *p, int tag) { return static_cast<eng::Label *>(p->picture()->childByTag(tag)); }

    testsupport::SpritePak pak;
    testsupport::FakeCoreShell shell;
    eng::Scene *scene = nullptr;
};

TEST_F(CampaignTest, PlacesPictureAndAsksForData) {
    KuiCampaign *p = KuiCampaign::create(nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    // The board is centred, then shifted: (1280 - 400) / 2 = 440 and (720 - 300) / 2 = 210. The
    // record's x is added and its y subtracted, because y grows upwards here, giving (470, 190).
    EXPECT_EQ(p->picture()->position(), eng::Vec2(440 + 30, 210 - 20));
    // Comparing the whole list fixes the order, query before sound, and also fails on an extra
    // call.
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"OperationRequest " + std::to_string(CORE_OP_QUERY_CAMPAIGN) + " 0 0",
                                        "OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " 0 0"}));
    ASSERT_NE(p->loadingLabel(), nullptr);
    EXPECT_EQ(p->loadingLabel()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(p->loadingLabel()->position(), eng::Vec2(200, 150));

    // Larger than the window: it stands at (0 + x, 0 - y).
    SetInfo(m_CampaignInfo, "spr\\huge.spr", 30, 20);
    // Centring would start at (-10, -30) for 1300 x 780 in 1280 x 720. Both starts are held at 0
    // instead, leaving only the record's offset.
    KuiCampaign *big = KuiCampaign::create(nullptr, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->picture()->position(), eng::Vec2(30, -20));
}

TEST_F(CampaignTest, NoPictureGivesNoPanel) {
    for (const char *path : {"", "spr\\missing.spr"}) {
        SetInfo(m_CampaignInfo, path, 0, 0);
        EXPECT_EQ(KuiCampaign::create(nullptr, nullptr), nullptr) << path;
    }
    // A path filling the whole record, with no terminator, is cut.
    std::memset(m_CampaignInfo.szText, 'a', sizeof(m_CampaignInfo.szText));
    EXPECT_EQ(KuiCampaign::create(nullptr, nullptr), nullptr);
}

TEST_F(CampaignTest, EntriesByRankInKeyOrder) {
    KuiCampaign *p = KuiCampaign::create(nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    scene->addChild(p);
    h.step();
    EXPECT_TRUE(p->loadingLabel()->isVisible());

    // Keys go in out of order on purpose. A label's tag is the rank of its key, not the key
    // itself: 2, 5 and 9 become tags 0, 1 and 2.
    Entry(5, "Five", 10, 40);
    Entry(2, "$Name", 10, 20);
    Entry(9, "Nine", 10, 60);
    h.step();
    EXPECT_FALSE(p->loadingLabel()->isVisible());
    ASSERT_NE(LabelAt(p, 0), nullptr);
    // A leading '$' is dropped from the text and turns the label yellow. Entries without it are
    // white.
    EXPECT_EQ(LabelAt(p, 0)->string(), "Name");
    EXPECT_EQ(LabelAt(p, 0)->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(LabelAt(p, 1)->string(), "Five");
    EXPECT_EQ(LabelAt(p, 1)->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(LabelAt(p, 2)->string(), "Nine");
    // Entry y runs down from the top of the 300-high board while label y runs up, so 20 becomes
    // 300 - 20 - 14 = 266 and 60 becomes 226.
    EXPECT_EQ(LabelAt(p, 0)->position(), eng::Vec2(10, 300 - 20 - 14));
    EXPECT_EQ(LabelAt(p, 2)->position(), eng::Vec2(10, 300 - 60 - 14));

    // Key 1 comes first: every entry moves one rank down and keeps the labels' first places.
    Entry(1, "One", 500, 500);
    h.step();
    EXPECT_EQ(LabelAt(p, 0)->string(), "One");
    EXPECT_EQ(LabelAt(p, 0)->position(), eng::Vec2(10, 300 - 20 - 14));
    EXPECT_EQ(LabelAt(p, 1)->string(), "Name");
    EXPECT_EQ(LabelAt(p, 3)->string(), "Nine");
    // The new rank's label is made at its entry's place (key 9).
    EXPECT_EQ(LabelAt(p, 3)->position(), eng::Vec2(10, 300 - 60 - 14));

    // The map emptied: the labels hide and the loading label shows.
    m_mapCampainChild.clear();
    h.step();
    EXPECT_TRUE(p->loadingLabel()->isVisible());
    for (int tag = 0; tag < 4; ++tag)
        EXPECT_FALSE(LabelAt(p, tag)->isVisible()) << tag;

    // A text that fills its record without a terminator is read within it.
    std::memset(m_mapCampainChild[3].szText, 'x', sizeof(m_mapCampainChild[3].szText));
    h.step();
    EXPECT_EQ(LabelAt(p, 0)->string(), std::string(256, 'x'));
}

TEST_F(CampaignTest, AnyTouchCloses) {
    // The target lives on the stack and must outlast the panel, which calls back into it on
    // closing. The callback gets null rather than the panel.
    struct Target : eng::Ref {
        void Done(eng::Node *p) { nodes.push_back(p); }
        std::vector<eng::Node *> nodes;
    } target;
    KuiCampaign *p = KuiCampaign::create(&target, KuiCallback(&Target::Done));
    ASSERT_NE(p, nullptr);
    scene->addChild(p);
    h.step();
    testsupport::Tap(5, 5);
    // The tap removed the panel from its scene, so p may already be freed. The checks use only the
    // scene and the target.
    EXPECT_EQ(scene->childCount(), 0u);
    EXPECT_EQ(target.nodes, std::vector<eng::Node *>{nullptr});
}

} // namespace
