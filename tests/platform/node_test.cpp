// Tags, child order and transforms of scene-graph nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/layer.h"
#include "platform/engine/node.h"
#include "platform/engine/sprite.h"
#include "support/engine_harness.h"

namespace {

using eng::Node;
using eng::Vec2;

// A new node of the kind under the name, held by the autorelease pool only.
template <class T> T *Named(const char *pName) {
    T *r = new T();
    r->setName(pName);
    // The pool takes over the reference from new. Once it is drained, a node lives on only if a
    // parent or a retain holds it.
    r->autorelease();
    return r;
}

// The engine's state is shared by the whole process, so each test starts and ends with a reset.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { eng::resetEngine(); }
    void TearDown() override { eng::resetEngine(); }
};

TEST_F(NodeTest, DefaultsOfEveryKind) {
    Node *n = Node::create();
    EXPECT_EQ(n->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(n->opacity(), 255);
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->zOrder(), 0);
    // -1 is the tag of a node that was given none, whereas the 64-bit tag starts at 0.
    EXPECT_EQ(n->tag(), -1);
    EXPECT_EQ(n->tag64(), 0);
    EXPECT_EQ(n->name(), "");
    EXPECT_EQ(n->anchorPoint(), Vec2(0, 0));
    EXPECT_FALSE(n->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(n->contentSize(), eng::Size(0, 0));
    EXPECT_EQ(n->userData(), nullptr);
    EXPECT_FALSE(n->customFlag());
    EXPECT_FALSE(n->hasCamera());
    eng::Sprite *s = eng::Sprite::create();
    // Sprites are anchored at their centre, unlike the plain node above, which is anchored at its
    // lower left corner.
    EXPECT_EQ(s->anchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(s->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(s->batchNode(), nullptr);
    // Exact dynamic type answers by typeid.
    EXPECT_TRUE(typeid(*n) == typeid(Node));
    // Through a Node pointer typeid still reports the object's real class, so a sprite does not
    // pass for a plain Node.
    EXPECT_FALSE(typeid(*static_cast<Node *>(s)) == typeid(Node));
    EXPECT_TRUE(typeid(*static_cast<Node *>(s)) == typeid(eng::Sprite));
    eng::drainAutoreleasePool();
}

TEST_F(NodeTest, ChildrenByIntTag64AndName) {
    Node *root = Node::create();
    Node *a = Node::create(), *b = Node::create(), *c = Node::create(), *both = Node::create();
    // 7 << 16 is 0x70000, which makes the key 0x3000000000070000. It needs more than 32 bits, so
    // it has to be stored and looked up at full width.
    const int64_t key = (int64_t(7) << 16) | 0x3000000000000000LL;
    b->setTag64(key);
    c->setName("item");
    both->setName("both");
    root->addChild(a, 0, 5);
    root->addChild(b);
    root->addChild(c);
    root->addChild(both, 0, 9);
    EXPECT_EQ(root->childByTag(5), a);
    EXPECT_EQ(root->childByTag64(key), b);
    EXPECT_EQ(root->childByName("item"), c);
    EXPECT_EQ(root->childByTag(9), both);
    EXPECT_EQ(root->childByName("both"), both);
    EXPECT_EQ(root->childByTag(77), nullptr);
    EXPECT_EQ(root->childByName("none"), nullptr);
    // The first match in child order wins.
    Node *dup = Node::create();
    root->addChild(dup, 0, 5);
    EXPECT_EQ(root->childByTag(5), a);

    a->scheduleUpdate();
    // The extra reference lets the test look at a after its parent has let go of it.
    a->retain();
    // Passing true also cleans the child up, which is what stops its scheduled update. With a
    // gone, the second child tagged 5 becomes the match.
    root->removeChildByTag(5, true);
    EXPECT_FALSE(a->isUpdateScheduled());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(root->childByTag(5), dup);
    a->release();
    root->removeChildByName("item");
    // Five children were added, and a and c have been removed.
    EXPECT_EQ(root->childCount(), 3u);
    root->removeAllChildren();
    EXPECT_EQ(root->childCount(), 0u);
    eng::drainAutoreleasePool();
}

// Lists the children's names after sorting them by z and, among equal z, by order of arrival.
// Sorting first matters because the tests call this right after changing a z.
std::vector<std::string> Order(Node *root) {
    root->sortAllChildren();
    std::vector<std::string> out;
    for (Node *c : root->children())
        out.push_back(c->name());
    return out;
}

TEST_F(NodeTest, ReorderAndStableOrderOfArrival) {
    Node *root = Node::create();
    const char *names[] = {"map", "bag", "hud", "chat"};
    for (const char *n : names) {
        Node *c = Node::create();
        // All four share z 7, so at first only the order in which they were added tells them
        // apart.
        root->addChild(c, 7, n);
    }
    Node *bag = root->childByName("bag");
    root->reorderChild(bag, 27);
    EXPECT_EQ(Order(root), (std::vector<std::string>{"map", "hud", "chat", "bag"}));
    root->reorderChild(bag, 7);
    // A new z puts it last among equal z.
    EXPECT_EQ(Order(root), (std::vector<std::string>{"map", "hud", "chat", "bag"}));
    // With z -1 map belongs in front of the rest. It was first already, so the expected list does
    // not change.
    root->reorderChild(root->childByName("map"), -1);
    EXPECT_EQ(Order(root), (std::vector<std::string>{"map", "hud", "chat", "bag"}));

    // The renderer resets the order of arrival after drawing; equal z keeps its order.
    for (Node *c : root->children())
        c->setOrderOfArrival(0);
    Node *late = Node::create();
    // The others now have arrival 0 and late gets a newer one, so it goes last among the nodes at
    // z 7.
    root->addChild(late, 7, "late");
    EXPECT_EQ(Order(root), (std::vector<std::string>{"map", "hud", "chat", "bag", "late"}));
    for (Node *c : root->children())
        c->setOrderOfArrival(0);
    // The new child arrives last, yet its z of 0 puts it between map at -1 and the nodes at 7.
    // Those all have arrival 0 and must keep their places.
    root->addChild(Node::create(), 0, "zero");
    EXPECT_EQ(Order(root), (std::vector<std::string>{"map", "zero", "hud", "chat", "bag", "late"}));
    eng::drainAutoreleasePool();
}

TEST_F(NodeTest, ChildRemovingItselfInOnExitIsReleasedOnce) {
    // A local class cannot use the function's ordinary variables, so the counter is static.
    static int alive = 0;
    struct SelfRemoving : Node {
        SelfRemoving() { ++alive; }
        ~SelfRemoving() override { --alive; }
        void onExit() override {
            // The base handler runs first, while the node is still attached. The removal after it
            // re-enters the parent, which is in the middle of removing this same child.
            Node::onExit();
            removeFromParent();
        }
    };
    Node *root = Node::create();
    // The root has to be entered first, so that its child counts as running and gets onExit when
    // removed.
    root->onEnter();
    root->addChild(new SelfRemoving());
    root->children()[0]->release(); // the parent's reference is the only one
    ASSERT_EQ(alive, 1);
    root->removeChild(root->children()[0]);
    // Exactly 0 is expected: 1 would mean the child leaked, and -1 that it was destroyed twice.
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(root->childCount(), 0u);
    root->onExit();
    eng::drainAutoreleasePool();
}

TEST_F(NodeTest, DrawOrderNegativeZBeforeParent) {
    static std::vector<std::string> drawn;
    // The list is static and keeps its content if the test is repeated in one process.
    drawn.clear();
    struct Rec : Node {
        void draw() override { drawn.push_back(name()); }
    };
    auto make = [](const char *n) { return Named<Rec>(n); };
    Rec *root = make("root");
    root->addChild(make("a"), 1);
    root->addChild(make("b"), -1);
    root->addChild(make("c"), 0);
    root->addChild(make("d"), -1);
    Rec *hidden = make("hidden");
    hidden->addChild(make("under-hidden"));
    hidden->setVisible(false);
    root->addChild(hidden, 0);
    root->visit();
    // b and d have z -1 and are drawn before their parent, in the order they were added. Then come
    // root itself, c at 0 and a at 1. The hidden node takes its child out of the pass with it.
    EXPECT_EQ(drawn, (std::vector<std::string>{"b", "d", "root", "c", "a"}));
    eng::drainAutoreleasePool();
}

TEST_F(NodeTest, ChildrenRemovedWhileDrawingAreVisitedThisFrameAndFreedAfter) {
    static std::vector<std::string> drawn;
    static int alive = 0;
    drawn.clear();
    // A draw that removes its parent's later children, as game logic in a draw may; its own
    // child is visited after it, a visit nested inside the held ones.
    struct Rec : Node {
        Rec() { ++alive; }
        ~Rec() override { --alive; }
        bool removesLater = false;
        void draw() override {
            drawn.push_back(name());
            // Removes from the back until this node is the last child, here later2 and then
            // later1. The parent is still walking its children at that moment.
            if (removesLater)
                while (parent() && parent()->children().back() != this)
                    parent()->removeChild(parent()->children().back());
        }
    };
    auto make = [](const char *n) { return Named<Rec>(n); };
    Rec *root = make("root");
    Rec *remover = make("remover");
    remover->removesLater = true;
    remover->addChild(make("inner"));
    root->addChild(make("first"));
    root->addChild(remover);
    root->addChild(make("later1"));
    root->addChild(make("later2"));
    // The root has no parent to hold it, so it needs its own reference before the pool is drained.
    root->retain();
    eng::drainAutoreleasePool(); // the tree's references only
    // Counts root, first, remover, inner, later1 and later2.
    ASSERT_EQ(alive, 6);
    root->visit();
    // The pass works on the children it started with, so the two removed nodes are still drawn
    // once and must stay alive until then.
    EXPECT_EQ(drawn, (std::vector<std::string>{"root", "first", "remover", "inner", "later1", "later2"}));
    EXPECT_EQ(alive, 4); // the removed pair freed once the visit let go
    EXPECT_EQ(root->childCount(), 2u);
    drawn.clear();
    root->visit();
    EXPECT_EQ(drawn, (std::vector<std::string>{"root", "first", "remover", "inner"}));
    // This gives up the last reference to the root, and the remaining three nodes are freed along
    // with it.
    root->release();
    EXPECT_EQ(alive, 0);
}

// A local point is taken relative to the anchor, scaled, turned clockwise and moved to the
// position. In the sixth row the anchor of a 30 by 40 node is (15, 20), so local (0, 0) starts as
// (-15, -20), turns into (-20, 15) and lands at (80, 115).
TEST_F(NodeTest, TransformTable) {
    struct Case {
        Vec2 pos, anchor;
        eng::Size size;
        float sx, sy, rot;
        // When set, the anchor plays no part in scaling or turning either. In the last row the
        // anchor is (1, 1), yet (0, 0) stays at (100, 100), while (30, 40) scales to (60, 40),
        // turns into (40, -60) and lands at (140, 40).
        bool ignore;
        Vec2 w00, wWH; // world position of local (0,0) and (w,h)
    } cases[] = {
        {{10, 20}, {0, 0}, {30, 40}, 1, 1, 0, false, {10, 20}, {40, 60}},
        {{10, 20}, {0.5f, 0.5f}, {30, 40}, 1, 1, 0, false, {-5, 0}, {25, 40}},
        {{10, 20}, {0.5f, 0.5f}, {30, 40}, 1, 1, 0, true, {10, 20}, {40, 60}},
        {{0, 0}, {0.5f, 0.5f}, {30, 40}, 2, 3, 0, false, {-30, -60}, {30, 60}},
        // 90 degrees clockwise: local +x goes to world -y, local +y to world +x.
        {{100, 100}, {0, 0}, {30, 40}, 1, 1, 90, false, {100, 100}, {140, 70}},
        {{100, 100}, {0.5f, 0.5f}, {30, 40}, 1, 1, 90, false, {80, 115}, {120, 85}},
        {{100, 100}, {1, 1}, {30, 40}, 2, 1, 90, true, {100, 100}, {140, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos.x << "," << c.pos.y << " rot " << c.rot << " ignore "
                                        << c.ignore);
        Node *n = Node::create();
        n->setPosition(c.pos);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScaleX(c.sx);
        n->setScaleY(c.sy);
        n->setRotation(c.rot);
        n->setIgnoreAnchorPointForPosition(c.ignore);
        Vec2 a = n->convertToWorldSpace(Vec2(0, 0));
        Vec2 b = n->convertToWorldSpace(Vec2(c.size.width, c.size.height));
        EXPECT_NEAR(a.x, c.w00.x, 1e-4);
        EXPECT_NEAR(a.y, c.w00.y, 1e-4);
        EXPECT_NEAR(b.x, c.wWH.x, 1e-4);
        EXPECT_NEAR(b.y, c.wWH.y, 1e-4);
        // An arbitrary point goes to node space and back, which checks the inverse without a
        // second table. It works for each row because no scale is 0.
        Vec2 w(17.5f, -3.25f);
        Vec2 back = n->convertToWorldSpace(n->convertToNodeSpace(w));
        EXPECT_NEAR(back.x, w.x, 1e-4);
        EXPECT_NEAR(back.y, w.y, 1e-4);
    }
    eng::drainAutoreleasePool();
}

TEST_F(NodeTest, ThreeLevelChainAndRotatedBoundingBox) {
    Node *a = Node::create(), *b = Node::create(), *c = Node::create();
    a->setPosition(100, 50);
    a->setScale(2);
    b->setPosition(10, 10);
    b->setRotation(90);
    c->setPosition(5, 0);
    a->addChild(b);
    b->addChild(c);
    // c's origin: in b (5,0) -> rotated clockwise (0,-5) -> +(10,10) = (10,5) -> x2 + (100,50) = (120,60)
    Vec2 w = c->convertToWorldSpace(Vec2(0, 0));
    EXPECT_NEAR(w.x, 120, 1e-4);
    EXPECT_NEAR(w.y, 60, 1e-4);
    // The way back must undo all three levels, so the world point returns to c's own origin.
    Vec2 back = c->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);

    Node *r = Node::create();
    r->setContentSize(eng::Size(30, 10));
    r->setAnchorPoint(Vec2(0.5f, 0.5f));
    r->setPosition(50, 50);
    r->setRotation(90);
    // A quarter turn swaps the sides, so the 30 by 10 node fills a box 10 wide and 30 high.
    // Centred on (50, 50), its corner is at 50 - 5 = 45 and 50 - 15 = 35.
    eng::Rect box = r->boundingBox();
    EXPECT_NEAR(box.origin.x, 45, 1e-4);
    EXPECT_NEAR(box.origin.y, 35, 1e-4);
    EXPECT_NEAR(box.size.width, 10, 1e-4);
    EXPECT_NEAR(box.size.height, 30, 1e-4);
    eng::drainAutoreleasePool();
}

TEST_F(NodeTest, TreeDumpListsEveryNode) {
    Node *root = Node::create();
    Node *child = Node::create();
    child->setName("item");
    child->setPosition(3, 4);
    child->setOpacity(128);
    root->addChild(child, 2, 5);
    std::string dump = testsupport::EngineHarness::dumpTree(root);
    // The dump has one line per node, the parent before its child, with two more spaces of indent
    // for the deeper level. The text is compared exactly, so a new field or another number format
    // means changing it here too.
    EXPECT_EQ(dump, "eng::Node tag=-1 tag64=0 name= z=0 pos=(0,0) visible=1 opacity=255\n"
                    "  eng::Node tag=5 tag64=0 name=item z=2 pos=(3,4) visible=1 opacity=128\n");
    eng::drainAutoreleasePool();
}

} // namespace
