// The revive answer of the information popup end to end: the real facade and network client
// send it to a loopback game server, which decodes the client's frame.

#include <gtest/gtest.h>

#include <cstring>

#include "core/world/client_callback.h"
#include "core/world/client_protocol.h"
#include "core/world/net_client.h"
#include "net/net_client_link.h"
#include "platform/engine/button.h"
#include "scene/game_world.h"
#include "scene/game_world_tags.h"
#include "scene/system_message_route.h"
#include "support/scene_harness.h"
#include "support/scene_servers.h"
#include "ui/character/information.h"

namespace {

using testsupport::SceneHarness;

TEST(InformationServer, ReviveReachesTheServer) {
    SceneHarness h;
    ASSERT_TRUE(h.ok());
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = SceneHarness::game();
    ASSERT_NE(w, nullptr);
    h.UseRealFacade();
    g_InstallNetClient();
    testsupport::SceneConnections net;
    ASSERT_TRUE(net.ConnectGame());

    // The death as the core raises it, through its dispatcher.
    KSystemMessage death{};
    std::strcpy(death.szMessage, "You died");
    death.eType = SMT_PLAYER;
    death.byConfirmType = SMCT_DEATH;
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&death), 0);
    auto *p = dynamic_cast<KuiInformation *>(w->childByTag(GW_TAG_INFORMATION));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->kind(), INFORMATION_KIND_REVIVE_HOME);
    p->touchEvent(p->button(KuiInformation::kAccept), static_cast<int>(eng::TouchEventType::Ended));
    EXPECT_EQ(w->childByTag(GW_TAG_INFORMATION), nullptr);

    testsupport::Bytes b;
    testsupport::Bytes got{0xEE};
    for (int n = 0; n < 32 && net.game.nextPayload(b, 3000); ++n)
        if (!b.empty() && b[0] == C2S_REVIVE) {
            got = b;
            break;
        }
    EXPECT_EQ(got, (testsupport::Bytes{C2S_REVIVE, 1, 0, 0, 0}));

    g_SetNetClient(nullptr);
    h.UseRecordingFacade();
}

} // namespace
