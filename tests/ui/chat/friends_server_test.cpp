#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/player/player.h"
#include "core/world/net_client.h"
#include "net/net_client_link.h"
#include "net/protocol_size.h"
#include "platform/engine/button.h"
#include "scene/game_world.h"
#include "support/chat_msg_writer.h"
#include "support/friend_kit.h"
#include "support/scene_harness.h"
#include "support/scene_servers.h"
#include "ui/chat/chat_centre.h"

namespace {

using testsupport::SceneHarness;

std::string T(const char *pUtf8) {
    return g_Utf8ToTcvn(pUtf8);
}

// The main scene on the real facade and a loopback game server: relation messages travel as
// frames walked by the scene's own pump, and what the panel sends reaches the server.
class FriendsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::FriendLayouts());
        testsupport::AddFriendSprites(h.pak);
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512, testsupport::NpcWorld::CENTRE_Y * 1024);
        KIniFile f;
        const std::string ini = "[BlackList]\nCount=1\n0=Bad\n";
        ASSERT_TRUE(f.LoadFromBuffer(ini.data(), ini.size()));
        w->LoadPrivateSetting(&f);
        c = dynamic_cast<KuiChatCentre *>(w->childByTag(GW_TAG_CHAT_CENTRE));
        ASSERT_NE(c, nullptr);
        h.UseRealFacade();
        g_InstallNetClient();
        g_InitProtocol();
        ASSERT_TRUE(net.ConnectGame());
    }
    void TearDown() override {
        g_SetNetClient(nullptr);
        h.UseRecordingFacade();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    // The next client frame of the friend message, or {0xEE} after 3 s.
    testsupport::Bytes NextFriendFrame() {
        testsupport::Bytes b;
        for (int n = 0; n < 32 && net.game.nextPayload(b, 3000); ++n)
            if (!b.empty() && b[0] == 0xFC)
                return b;
        return {0xEE};
    }
    // Frames without time passing until the condition holds (at most 400, a short real pause
    // each for the socket thread).
    template <class F> bool StepUntil(F done) {
        for (int i = 0; i < 400; ++i) {
            h.step(1, 0);
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }

    SceneHarness h;
    testsupport::SceneConnections net;
    GameWorld *w = nullptr;
    KuiChatCentre *c = nullptr;
};

TEST_F(FriendsServerTest, RelationsArriveAndRemovalsAndQueriesReachTheServer) {
    c->CreateSeverUnit();
    EXPECT_EQ(NextFriendFrame(), (testsupport::Bytes{0xFC, 0x05, 0x00, 0x03, 0xFF, 0x01}));

    net.game.sendFrame(testsupport::WriteFriendList({{T("Hảo hữu") + "\nx", {{1, "Lan", 3}, {0, "An", 4}}}}));
    ASSERT_TRUE(StepUntil([&] { return c->IsMyFriend("Lan") && c->IsMyFriend("An"); }));
    ASSERT_NE(c->MemberButton(0), nullptr);
    EXPECT_EQ(c->MemberButton(0)->titleText(), "Lan");

    // Removal through the popup's choice: the end of the friend relation, decoded by its bytes.
    c->DeleteFriend(KFriendGroups::GROUP_FRIENDS, "Lan", true);
    EXPECT_EQ(NextFriendFrame(),
              (testsupport::Bytes{0xFC, 0x0C, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x03, 0x4C, 0x61, 0x6E, 0x00}));

    net.game.sendFrame(testsupport::WriteFriendStatus(5, {"An", ""}));
    ASSERT_TRUE(StepUntil([&] { return !c->IsMyFriend("An"); }));
    EXPECT_TRUE(c->IsInBlackName("Bad"));
}

} // namespace
