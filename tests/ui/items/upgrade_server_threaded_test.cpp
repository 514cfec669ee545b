// The upgrade window, the hand-in and the weapon swap against a loopback game server through the
// real game connection: the server's notices and script actions open them, and what they send
// arrives at the server byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/net_client.h"
#include "core/world/sub_world_set.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net/protocol_size.h"
#include "platform/engine/button.h"
#include "platform/engine/menu_item.h"
#include "support/chat_msg_writer.h"
#include "support/files.h"
#include "support/holder_msg_writer.h"
#include "support/login_servers.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "support/tab_writer.h"
#include "tests/net/net_test_helpers.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/base/progress_bar.h"
#include "ui/items/enchase.h"
#include "ui/items/exchange_item.h"

namespace {

using namespace itemtest;
using testsupport::Bytes;

// The kinds of script action and the notice number that the test server sends to make the client
// open its panels.
enum { SCRIPT_ACTION_PROGRESS = 8, SCRIPT_ACTION_EXCHANGE = 11, NOTIFY_OPEN_ENCHASE = 7 };

// Puts a real client connection to the test server in place of the fixture's recording one.
// Requests from the panels then travel over a socket, and the tests read them at the server's end,
// while frames go on being stepped by hand.
class UpgradeServerTest : public ItemWindowTest {
protected:
    void BeforeBuild() override {
        std::string path = utf2gbk(KuiEnchase::kEffect);
        for (char &c : path)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // Four plain frames give the upgrade effect something to play through and finish; the
        // upgrade test waits for its end.
        testsupport::SprWriter effect = testsupport::SolidFrameSprite(
            90, 150, 0, 0,
            {{{200, 60, 60}, 90, 150}, {{60, 200, 60}, 90, 150}, {{60, 60, 200}, 90, 150}, {{9, 9, 9}, 90, 150}});
        effect.interval = 50;
        h.pak.AddWhole(path, effect);
        // One weapon, particular 3 at level 5, which is the sword that the swap test hands in.
        const std::string weapons =
            testsupport::TabText({{"Name", "Genre", "Detail", "Particular", "e", "f", "g", "h", "i", "j", "k", "Level"},
                                  {"w", "0", "0", "3", "", "", "", "", "", "", "", "5"}});
        h.pak.AddFile("\\settings\\item\\meleeweapon.txt", std::vector<uint8_t>(weapons.begin(), weapons.end()));
        testsupport::Picture bar;
        bar.width = 200, bar.height = 20;
        // Four bytes for each of the 200 x 20 pixels, all with the same value; the two bar
        // pictures share it.
        bar.rgba.assign(200 * 20 * 4, 200);
        for (const char *pPicture : {KuiProgressBar::kBackground, KuiProgressBar::kBar})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(pPicture), testsupport::EncodePng(bar)));
    }
    void SetUp() override {
        ItemWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked about here before w is used.
        if (HasFatalFailure())
            return;
        g_InitProtocol();
        client.reset(nettest::NewClient(1));
        ASSERT_TRUE(client->ConnectTo("127.0.0.1", game.port()) && client->Startup() == 1);
        // Set once the connection has started. After the install, commands go to this client until
        // the teardown puts the recording one back.
        g_pClient = client.get();
        g_InstallNetClient();
        // The draw's watchdog leaves the connection alone while the test runs.
        h.clock.setWallSeconds(1800000000);
        // An hour after the fixed wall clock, so the deadline cannot pass during the test.
        w->m_Reconnect.m_nNetDeadline = 1800000000 + 3600;
    }
    // The order matters: the game is turned back to the fixture's connection and the global
    // pointer is cleared before the client is closed. w and client are checked because SetUp may
    // have stopped early.
    void TearDown() override {
        while (w && w->m_nModalCount > 0)
            w->EnableTouch(true);
        g_SetNetClient(&h.world.net);
        g_pClient = nullptr;
        if (client)
            client->Cleanup(0);
        ItemWindowTest::TearDown();
    }
    // Sleeps for a millisecond between frames, giving the network real time to deliver, for at
    // most 2000 rounds. The condition is tested before the first step and once more after the
    // last.
    bool StepUntil(const std::function<bool()> &done) {
        for (int i = 0; i < 2000; ++i) {
            if (done())
                return true;
            usleep(1000);
            h.step();
        }
        return done();
    }
    // The next client payload with the given id (pings and position syncs skipped).
    Bytes NextOf(uint8_t id, int nWaitMs = 3000) {
        // The first byte of a payload is its id. Others are taken from the queue and dropped, up
        // to 20 in all, so packets must be asked for in the order they were sent. A timeout gives
        // an empty result, which fails the comparison in the test.
        Bytes b;
        for (int i = 0; i < 20; ++i) {
            if (!game.nextPayload(b, nWaitMs))
                return {};
            if (!b.empty() && b[0] == id)
                return b;
        }
        return {};
    }
    void Press(eng::Button *b) {
        ASSERT_NE(b, nullptr);
        const eng::Vec2 at = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(at.x, at.y);
        h.step();
    }
    void Script(int nKind, const std::string &utf8, int nParam) {
        testsupport::ScriptAction a;
        a.nKind = nKind;
        a.nParam = nParam;
        // The field goes out in the game's code page. The number means the places to fill for a
        // hand-in and the length in frames for a progress.
        a.field = g_Utf8ToTcvn(utf8.c_str());
        game.sendFrame(testsupport::ScriptActionMsg(a));
    }
    KuiExchangeItem *Exchange() const { return dynamic_cast<KuiExchangeItem *>(w->childByTag(GW_TAG_EXCHANGE_ITEM)); }
    // Lays items out in rows of five: n = 7 would go to column 2, row 1. The spec is a copy, so
    // setting the ID leaves the caller's unchanged.
    int Give(testsupport::ItemSpec s, uint32_t uId, int n) {
        s.uId = uId;
        return Place(s, ITEM_PLACE_BAG, n % 5, n / 5);
    }
    void Hand(int nIndex) {
        // Stands for an item chosen in the bag: its table index, a size of 1 x 1 and the bag as
        // source.
        KUiItemdObject r{4, nIndex, 0, 0, 0, 1, 1, DESC_SOURCE_BAG, 0, 0, 0, 0};
        w->AddExchangeItem(&r);
        h.step();
    }

    // Declared before the client, so it is destroyed after it, and the server is still there when
    // the client goes.
    testsupport::GameServer game;
    std::unique_ptr<CGameClient> client;
};

TEST_F(UpgradeServerTest, UpgradeWindowOpenedByTheServerSendsItsStatesAndThePage) {
    game.sendFrame(testsupport::WriteNotifyClient(NOTIFY_OPEN_ENCHASE, 0));
    ASSERT_TRUE(StepUntil([&] { return w->childByTag(GW_TAG_ENCHASE) != nullptr; }));
    auto *p = dynamic_cast<KuiEnchase *>(w->childByTag(GW_TAG_ENCHASE));
    ASSERT_NE(p, nullptr);
    // The value after the second byte is four bytes long, lowest first. With 06 it tells whether
    // the window is open, here 1.
    EXPECT_EQ(NextOf(0x77), (Bytes{0x77, 0x06, 0x01, 0x00, 0x00, 0x00}));
    Press(p->button(2));
    EXPECT_EQ(NextOf(0x77), (Bytes{0x77, 0x06, 0x01, 0x00, 0x00, 0x00}));
    // The second press comes while the effect from the first is running and must not send again.
    Press(p->button(KuiEnchase::BUTTON_START));
    Press(p->button(KuiEnchase::BUTTON_START));
    ASSERT_TRUE(StepUntil([&] { return !p->effectPlaying(); }));
    // The 2 is the page chosen by the button above.
    EXPECT_EQ(NextOf(0x77), (Bytes{0x77, 0x00, 0x02, 0x00, 0x00, 0x00}));
    p->closePopLayer(nullptr);
    h.step();
    // One request for the two starts: the closed state comes next.
    EXPECT_EQ(NextOf(0x77), (Bytes{0x77, 0x06, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(w->isTouchEnabled());
}

TEST_F(UpgradeServerTest, HandInFromAScriptActionSendsTheIdsInKeyOrder) {
    const int n9 = Give(testsupport::Potion(), 9, 0), n10 = Give(testsupport::Potion(), 10, 1);
    Script(SCRIPT_ACTION_EXCHANGE, "Giao vật phẩm", 3);
    ASSERT_TRUE(StepUntil([&] { return Exchange() != nullptr; }));
    KuiExchangeItem *p = Exchange();
    Hand(n9);
    Hand(n10);
    EXPECT_EQ(p->countLabel()->string(), "Số lượng 2/3");
    // The confirm button lies inside a child of the background, so the children are searched. If
    // it were missing, no packet would come and the next check would fail.
    for (eng::Node *c : p->background()->children())
        if (eng::Node *ok = c->childByTag(KuiExchangeItem::BUTTON_CONFIRM)) {
            p->buttonCallBackFunc(ok);
            break;
        }
    // 0E 00 is 14, the number of bytes after the id: two for this length, four for the count and
    // four for each of two IDs. The items went in as 9, then 10, but 10 is sent first, so the
    // order is not that of the hand-in.
    EXPECT_EQ(NextOf(0x80),
              (Bytes{0x80, 0x0E, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));
}

TEST_F(UpgradeServerTest, WeaponSwapRunsTheServersProgressAndCloses) {
    // Particular 3 and level 5 match the row in the weapon table written before the build; the
    // stone takes the genre and detail that the panel itself looks for.
    testsupport::ItemSpec sword = testsupport::Equipment(0);
    sword.nParticular = 3;
    sword.nLevel = 5;
    testsupport::ItemSpec stone = testsupport::Potion();
    stone.nGenre = KuiExchangeItem::SWAP_STONE_GENRE;
    stone.nDetail = KuiExchangeItem::SWAP_STONE_DETAIL;
    const int a = Give(sword, 9, 0), b = Give(stone, 10, 1);
    Script(SCRIPT_ACTION_EXCHANGE, "Thợ rèn - Hoán Binh Vũ Khí", 2);
    ASSERT_TRUE(StepUntil([&] { return Exchange() != nullptr; }));
    KuiExchangeItem *p = Exchange();
    ASSERT_TRUE(p->IsWeaponSwapMode());
    Hand(a);
    Hand(b);
    ASSERT_EQ(p->entries().size(), 2u);
    p->buttonCallBackFunc(p->swapButton(KuiExchangeItem::BUTTON_CONFIRM));
    EXPECT_EQ(NextOf(0x80),
              (Bytes{0x80, 0x0E, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}));
    // Unlike the plain hand-in, the swap panel stays open after confirming, because the server's
    // progress is still to run in it.
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));

    // The panel closes itself when the progress ends; the reference lets its parent and bar be
    // read afterwards.
    p->retain();
    Script(SCRIPT_ACTION_PROGRESS, "Hoán binh", 90);
    ASSERT_TRUE(StepUntil([&] { return p->effectRunning(); }));
    // Read when the effect is first seen running, which may be one frame after it began; that is
    // why 89 frames are accepted below and not 90.
    const int start = g_SubWorldSet.m_nLoopRate;
    // The open swap panel takes the progress for itself, so the ordinary bar must not appear.
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PROGRESS_BAR));
    ASSERT_TRUE(StepUntil([&] { return p->parent() == nullptr; }));
    EXPECT_GE(g_SubWorldSet.m_nLoopRate - start, 89);
    // The bar has reached its full width by the time the panel goes.
    EXPECT_FLOAT_EQ(p->progressBar()->contentSize().width, 444.0f);
    p->release();
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));
    EXPECT_TRUE(w->isTouchEnabled());

    // A progress with no swap panel open is the ordinary bar.
    Script(SCRIPT_ACTION_PROGRESS, "Đợi", 90);
    EXPECT_TRUE(StepUntil([&] { return w->IsPanelOpen(GW_TAG_PROGRESS_BAR); }));
}

} // namespace
