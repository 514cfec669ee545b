// A command link's tap reaches the game server through the real network client.
#include <gtest/gtest.h>

#include <string>

#include "net/protocol_size.h"
#include "net/world_server.h"
#include "platform/engine/layer.h"
#include "platform/engine/rich_text.h"
#include "scene/game_world.h"
#include "support/chat_layouts.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/touches.h"
#include "ui/base/layout.h"
#include "ui/chat/link_element_node.h"

namespace {

// Runs a local world server and taps one command link on a bare engine. The exact bytes arriving
// at the server show that the link's data, not its label "cmd", is sent.
TEST(ChatLinkCommand, TapSendsTheTextCommandToTheGameServer) {
    g_InitProtocol();
    testsupport::EngineHarness h{256, 256};
    ASSERT_TRUE(h.ok());
    testsupport::TempDir dir;
    testsupport::UseDataRoot(dir.path());
    ASSERT_TRUE(testsupport::WriteLayoutFiles(dir.path(), testsupport::ChatLayouts()));
    coretest::Pools pools;
    {
        // The inner block ends the server before the director is reset and the layouts and data
        // root are put back.
        nettest::WorldServer s({}, true);
        ASSERT_TRUE(s.ok);
        eng::Scene *scene = eng::Scene::create();
        h.director().runWithScene(scene);
        eng::RichText *rt = eng::RichText::create();
        LinkElementNode *e =
            LinkElementNode::create(LINK_KIND_COMMAND, "cmd", "abc", LINK_COLOUR_PLACE, GameWorld::kFontName, 20, 255);
        ASSERT_NE(e, nullptr);
        rt->pushBackElement(e);
        rt->setAnchorPoint(eng::Vec2(0, 0));
        rt->setPosition(40, 40);
        scene->addChild(rt);
        h.step();
        const eng::Node *n = e->customNode();
        const eng::Vec2 c = n->convertToWorldSpace(eng::Vec2(n->contentSize().width / 2, n->contentSize().height / 2));
        testsupport::Tap(c.x, c.y);
        h.step();
        // The message has a fixed 34 bytes: 120 and 6, then the three letters, then 29 zeros of
        // padding. A shorter text does not make a shorter message.
        testsupport::Bytes want(34, 0);
        want[0] = 120;
        want[1] = 6;
        want[2] = 'a';
        want[3] = 'b';
        want[4] = 'c';
        EXPECT_EQ(s.Next(), want);
        // One tap sends one message; a second one would show up here.
        EXPECT_TRUE(s.NothingSince());
    }
    h.director().reset();
    KuiLayout::Reload();
    testsupport::ClearDataRoot();
}

} // namespace
