// The main scene as the automatic play reaches it: the scene holds g_pAutoPlayScene while it
// lives, and each answer follows the real panel of its tag.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "autoplay/auto_play_scene.h"
#include "autoplay/auto_robot.h"
#include "autoplay/player_ai_brain.h"
#include "core/player/script_action.h"
#include "support/dialog_layouts.h"
#include "support/picture_writers.h"
#include "support/stall_layouts.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/base/progress_bar.h"
#include "ui/trade/player_shop.h"

namespace {

// Extends the item window fixture with the layouts and pictures that the question, stall and
// progress bar panels need, so one built scene can open every panel the answers ask about. The
// scene is reached both directly, to open and remove panels, and through g_pAutoPlayScene, to read
// the answers.
class GameWorldAutoTest : public itemtest::ItemWindowTest {
public:
    // The item fixture's own layout stays; the dialog and stall layouts are merged into it. A
    // failed picture write ends only this function, as a fatal assertion returns from the function
    // it stands in.
    void BeforeBuild() override {
        testsupport::MergeLayouts(h.layout, testsupport::DialogLayouts());
        testsupport::MergeLayouts(h.layout, testsupport::StallLayouts());
        for (const char *pFile : {KuiProgressBar::kBackground, KuiProgressBar::kBar, KuiPlayerShop::kBackground,
                                  KuiPlayerShop::kAdvBox, KuiPlayerShop::kButton, KuiPlayerShop::kButtonPressed})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(pFile), Png(80, 30)));
    }
    // A plain picture with every byte of every channel at 120; the tests need the file to load,
    // not what it shows. The cast comes first so that the product is computed in size_t: 80 by 30
    // gives 9600 bytes.
    static std::vector<unsigned char> Png(int nWidth, int nHeight) {
        testsupport::Picture pic;
        pic.width = nWidth;
        pic.height = nHeight;
        pic.rgba.assign(static_cast<size_t>(nWidth) * nHeight * 4, 120);
        return testsupport::EncodePng(pic);
    }
    // The cases fill this by position, so the order of the fields is the order of the numbers in
    // each row and of the calls in Read.
    struct Answers {
        int bag, box, shop, question, stall, fishing;
        // Comparing raw bytes works because the struct holds only ints and so has no padding; a
        // member of another size could bring padding bytes that differ between equal answers.
        bool operator==(const Answers &o) const {
            return std::memcmp(this, &o, sizeof o) == 0;
        }
    };
    // Asks through the interface pointer and not through the scene, so the registration is tested
    // along with the answers. The pointer must be set.
    static Answers Read() {
        iAutoPlayScene *s = g_pAutoPlayScene;
        return {s->IsBagOpen(),           s->IsStorageBoxOpen(), s->IsShopOpen(),
                s->IsQuestionDialogOpen(), s->IsStallViewOpen(),  s->IsFishingOpen()};
    }
};

// Lets a failed comparison print the six answers by name instead of as raw bytes.
std::ostream &operator<<(std::ostream &o, const GameWorldAutoTest::Answers &a) {
    return o << "bag " << a.bag << " box " << a.box << " shop " << a.shop << " question " << a.question << " stall "
             << a.stall << " fishing " << a.fishing;
}

TEST_F(GameWorldAutoTest, AnswersFollowThePanelsOfTheirTags) {
    ASSERT_EQ(g_pAutoPlayScene, static_cast<iAutoPlayScene *>(w));
    WriteShop(2);
    Me().m_nBuySellShop = 2;
    KUiPlayerItem owner{};
    std::strcpy(owner.Name, "Ann");
    owner.uId = 0x1234;
    // Zeroed storage of the record's size, so every field not set below reads as 0. The length of
    // 1 matches the one character of the text.
    std::vector<char> question(sizeof(KUiQuestionAndAnswer), 0);
    auto *q = reinterpret_cast<KUiQuestionAndAnswer *>(question.data());
    std::strcpy(q->Question, "?");
    q->QuestionLen = 1;
    struct Case {
        const char *name;
        int nTag;
        std::function<void()> open;
        // What the six answers must be while the panel is open, the bag included where it comes
        // along.
        Answers open_;
    } cases[] = {
        {"bag", GW_TAG_ITEM, [&] { w->OpenInventory(); }, {1, 0, 0, 0, 0, 0}},
        // The box and the shop come with the bag beside them.
        {"box", GW_TAG_STORE_BOX, [&] { w->OpenStoreBox(); }, {1, 1, 0, 0, 0, 0}},
        {"shop", GW_TAG_NPC_SHOP, [&] { w->OpenNpcShop(0); }, {1, 0, 1, 0, 0, 0}},
        {"question", GW_TAG_NPC_DIALOG, [&] { w->CreatDialog(q); }, {0, 0, 0, 1, 0, 0}},
        {"stall", GW_TAG_PLAYER_SHOP, [&] { w->OpenPlayerShop(&owner); }, {1, 0, 0, 0, 1, 0}},
        // The own stall in set-up is no stall view.
        {"own stall", GW_TAG_PLAYER_SHOP, [&] { w->OpenSelfPlayerShop("adv"); }, {1, 0, 0, 0, 0, 0}},
        {"fishing", GW_TAG_PROGRESS_BAR, [&] { w->OpenProgressBar("fish", 100); }, {0, 0, 0, 0, 0, 1}},
    };
    const Answers closed{0, 0, 0, 0, 0, 0};
    for (const Case &c : cases) {
        // A case can leave the bag up, since the removal further down takes only the child of its
        // own tag. So each round closes everything first and proves that all six answers are back
        // at 0.
        w->NotifyToCloseIfVisible();
        w->ClosePanel(GW_TAG_ITEM);
        h.step();
        EXPECT_EQ(Read(), closed) << c.name;
        c.open();
        h.step();
        ASSERT_NE(w->childByTag(c.nTag), nullptr) << c.name;
        EXPECT_EQ(Read(), c.open_) << c.name;
        // A flag left behind by a panel that went without calling back counts as closed.
        w->removeChildByTag(c.nTag, true);
        // Works out the answers after the removal: everything but the bag drops to 0. The box row
        // {1, 1, 0, 0, 0, 0} becomes {1, 0, 0, 0, 0, 0}, because the bag beside the box is still
        // there.
        Answers gone = c.open_;
        for (int *p : {&gone.box, &gone.shop, &gone.question, &gone.stall, &gone.fishing})
            *p = 0;
        // Only the bag's own case removed the bag.
        if (c.nTag == GW_TAG_ITEM)
            gone.bag = 0;
        // No frame runs between the removal and this reading, so the answers must come from the
        // panels themselves and cannot wait for an update to correct them.
        EXPECT_EQ(Read(), gone) << c.name;
    }
}

TEST_F(GameWorldAutoTest, PanelRequestsReachTheScene) {
    // Both requests take effect within the call: the checks after them run without a frame in
    // between.
    g_pAutoPlayScene->OpenBag();
    EXPECT_NE(w->childByTag(GW_TAG_ITEM), nullptr);
    EXPECT_EQ(g_pAutoPlayScene->IsBagOpen(), 1);
    w->OpenStoreBox();
    g_pAutoPlayScene->CloseAllPanels();
    EXPECT_EQ(w->childByTag(GW_TAG_STORE_BOX), nullptr);
    EXPECT_EQ(g_pAutoPlayScene->IsStorageBoxOpen(), 0);
}

// The status line above the chat over the walker's mode, the brain's switch and whether the
// brain plays: it holds back while it has no character to play.
TEST_F(GameWorldAutoTest, StatusLineOfTheRealBrain) {
    KPlayerAIBrain brain;
    brain.Register();
    brain.Init(CLIENT_PLAYER_INDEX);
    const int nNpc = Me().m_cAI.m_nNpcIndex;
    // The cases use 0 for no character, so the player's own index has to be another number.
    ASSERT_GT(nNpc, 0);
    // The eight rows are all combinations of mode, switch and binding. Attack mode gives one text
    // whatever the other two are; in idle mode the switch decides between empty and not, and the
    // binding picks which text.
    struct Case {
        int nMode, bSwitch, bBound;
        const char *text;
    } cases[] = {
        {AutoRobotMgr::ROBOT_MODE_IDLE, 0, 1, ""},
        {AutoRobotMgr::ROBOT_MODE_IDLE, 0, 0, ""},
        {AutoRobotMgr::ROBOT_MODE_IDLE, 1, 1, "Đang tự đánh..."},
        {AutoRobotMgr::ROBOT_MODE_IDLE, 1, 0, "AUTO dang cho..."},
        {AutoRobotMgr::ROBOT_MODE_ATTACK, 0, 1, "Đang tìm đường..."},
        {AutoRobotMgr::ROBOT_MODE_ATTACK, 0, 0, "Đang tìm đường..."},
        {AutoRobotMgr::ROBOT_MODE_ATTACK, 1, 1, "Đang tìm đường..."},
        {AutoRobotMgr::ROBOT_MODE_ATTACK, 1, 0, "Đang tìm đường..."},
    };
    for (const Case &c : cases) {
        brain.KeepForNpc(nNpc);
        // The switch keeps its state from row to row and the same call turns it either way, so it
        // is pressed only when it differs from what the row wants.
        if (brain.GetAutoPlaySwitch() != c.bSwitch)
            brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
        // The character is taken away after the switch is set, which gives the rows with the
        // switch on and nobody to play.
        if (!c.bBound)
            brain.KeepForNpc(0);
        brain.RobotSetMode(c.nMode, AutoRobotMgr::ROBOT_MODE_IDLE, 0);
        h.StepThroughStatusRefresh();
        // Confirms that the frames did not change the mode, so the text below was made in the mode
        // of its row.
        EXPECT_EQ(brain.RobotGetMode(), c.nMode);
        EXPECT_EQ(w->m_pChatAboveText->string(), c.text) << c.nMode << " " << c.bSwitch << " " << c.bBound;
    }
    brain.RobotSetMode(AutoRobotMgr::ROBOT_MODE_IDLE, AutoRobotMgr::ROBOT_MODE_IDLE, 0);
    brain.Unregister();
}

// The scene's pointer goes with it; a scene going never clears another's.
TEST(GameWorldAutoHold, ClearedOnlyByItsOwnScene) {
    // Only the addresses of the two objects matter here; the answers are never asked for.
    struct Scene : iAutoPlayScene {
        int IsBagOpen() override { return 0; }
        int IsStorageBoxOpen() override { return 0; }
        int IsShopOpen() override { return 0; }
        int IsQuestionDialogOpen() override { return 0; }
        int IsStallViewOpen() override { return 0; }
        int IsFishingOpen() override { return 0; }
        void CloseAllPanels() override {}
        void OpenBag() override {}
        void LeaveGame() override {}
    } a, b;
    {
        KAutoPlaySceneHold first(&a);
        EXPECT_EQ(g_pAutoPlayScene, &a);
        {
            KAutoPlaySceneHold second(&b);
            EXPECT_EQ(g_pAutoPlayScene, &b);
        }
        // The holds do not stack: when the second goes, the pointer becomes null and does not
        // return to the first, though that one still lives.
        EXPECT_EQ(g_pAutoPlayScene, nullptr);
    }
    EXPECT_EQ(g_pAutoPlayScene, nullptr);
    // On the heap so that the older hold can go before the newer one, as when a new scene is made
    // before the old one is destroyed. Its going must leave the newer scene's pointer alone.
    KAutoPlaySceneHold *pOld = new KAutoPlaySceneHold(&a);
    KAutoPlaySceneHold newer(&b);
    delete pOld;
    EXPECT_EQ(g_pAutoPlayScene, &b);
}

TEST(GameWorldAutoHold, TheRealSceneLeavesNoPointer) {
    {
        // In a block of its own, so the harness and its scene are gone before the last check.
        testsupport::SceneHarness h;
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        ASSERT_NE(testsupport::SceneHarness::game(), nullptr);
        EXPECT_EQ(g_pAutoPlayScene, static_cast<iAutoPlayScene *>(testsupport::SceneHarness::game()));
    }
    EXPECT_EQ(g_pAutoPlayScene, nullptr);
}

} // namespace
