/*
 * Checks how chat panels are closed and how they fail to be created. Target notes the node it is
 * called with and that node's parent, which shows the order of the steps in closeSelf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/layer.h"
#include "support/game_test.h"
#include "support/refused_panel.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/news_message.h"
#include "ui/chat/player_fun.h"

namespace {

class Target : public eng::Ref {
public:
    void Closed(eng::Node *p) {
        // Read during the call, because the parent is gone by the time closeSelf returns.
        parentAtCall = p ? p->parent() : nullptr;
        closed.push_back(p);
    }
    std::vector<eng::Node *> closed;
    eng::Node *parentAtCall = nullptr;
};

class ClosingLayerTest : public testsupport::GameTest {};

TEST_F(ClosingLayerTest, CallsItsTargetAndLeavesItsParent) {
    Target target;
    eng::Scene *scene = eng::Scene::create();
    h.director().runWithScene(scene);
    KuiPlayerFun *p = KuiPlayerFun::create(&target, KuiCallback(&Target::Closed), nullptr);
    ASSERT_NE(p, nullptr);
    scene->addChild(p, 7, 32);
    EXPECT_EQ(p->target(), &target);

    // Without this extra reference, leaving the scene could destroy the panel before the checks
    // below.
    p->retain(); // looked at after it removed itself
    p->closeSelf();
    EXPECT_EQ(target.closed, (std::vector<eng::Node *>{p}));
    EXPECT_EQ(target.parentAtCall, scene);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_EQ(scene->childByTag(32), nullptr);
    p->release();
}

TEST_F(ClosingLayerTest, RefusedCreateGivesNull) {
    // The refusal is tied to these two objects, so they must outlive the create calls.
    testsupport::RefusedPanel<KuiChatList> refuseList;
    testsupport::RefusedPanel<KuiNewsMessage> refuseNews;
    EXPECT_EQ(KuiChatList::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(KuiNewsMessage::create(false, nullptr, nullptr), nullptr);
}

} // namespace
