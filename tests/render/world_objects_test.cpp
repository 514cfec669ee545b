// World object nodes through MoveObject, the emptying of the world layers, ground objects with
// their names, missiles, skill effects and the visual batch.
#include <cmath>
#include <limits>

#include "base/code_page.h"
#include "platform/engine/label.h"
#include "support/log_capture.h"
#include "world_fixture.h"

namespace {

using namespace rendertest;

// Each test makes world nodes through KWorldDrawer's calls, then reads the scene's layers back
// directly. Effect looks an effect node up by the 64-bit key built from effect and owner, so a
// null result means that this exact pair has no node.
class WorldObjects : public WorldFixture {
protected:
    size_t Count(eng::Node *layer) const { return layer->children().size(); }
    eng::Node *Effect(int effect, int owner) {
        return m_World.m_pMissileSpecialLayer->childByTag64(G1SkillEffectKey(effect, owner));
    }
};

// Another main scene: the batch it owns does not take this scene's calls.
struct OtherScene final : KWorldDrawer {};

// Follows one NPC node through creation, a second copy and removal, then shows how missiles and
// ground objects differ from it. The steps share one scene, so each block has to leave its layers
// empty for the counts that come after.
TEST_F(WorldObjects, MoveObjectCreatesMovesAndRemovesNodes) {
    KWorldDrawer &w = m_World;
    eng::Node *npcs = m_World.m_pNpcLayer;

    w.MoveObject(WORLD_NODE_NPC, 7, 0, false, 100, 200, 0);
    MapContainerNode *body = Node(7);
    ASSERT_NE(body, nullptr);
    // The slot number sits above the low 16 bits and the copy number inside them, under a fixed
    // high pattern. Slot 7 with copy 3 therefore gives (7 << 16) + 3, and copies of one slot never
    // share a key.
    EXPECT_EQ(body->tag64(), (7ll << 16) | 0x3000000000000000ll);
    EXPECT_EQ(body->tag(), 7);
    EXPECT_EQ(body->zOrder(), 1);
    // Height on screen is half the map y, and engine y grows upwards: map y 200 becomes screen 100
    // and engine 256 - 100 = 156. The map z checked next is the same 156.
    EXPECT_EQ(body->position(), eng::Vec2(100, 256 - 100));
    EXPECT_FLOAT_EQ(body->getMapZ(), 156);
    EXPECT_TRUE(body->isRegistered());
    EXPECT_EQ(body->getLeftPos()->nX, 100);
    EXPECT_EQ(body->getLeftPos()->nY, 200);

    w.MoveObject(WORLD_NODE_NPC, 7, 3, false, 100, 200, 0);
    MapContainerNode *copy3 = Node(7, 3);
    ASSERT_NE(copy3, nullptr);
    EXPECT_EQ(copy3->tag64(), ((7ll << 16) + 3) | 0x3000000000000000ll);
    EXPECT_EQ(Count(npcs), 2u);

    // Removing the body takes the overhead and damage nodes along, not the after-image.
    eng::Node *overhead = eng::Node::create();
    overhead->setTag64(G1NpcOverheadKey(7));
    m_World.m_pNpcOverheadLayer->addChild(overhead);
    eng::Node *damage = eng::Node::create();
    damage->setTag64(G1NpcDamageKey(7));
    m_World.m_pDamageLayer->addChild(damage);
    EXPECT_EQ(G1NpcDamageKey(7), 7 | 0x7000000000000000ll);
    // The extra reference keeps the node alive after its layer lets go of it, so its visibility
    // and parent can still be read. The matching release follows once both are checked.
    body->retain();
    w.MoveObject(WORLD_NODE_NPC, 7, 0, true, 0, 0, 0);
    EXPECT_FALSE(body->isVisible());
    EXPECT_EQ(body->parent(), nullptr);
    body->release();
    EXPECT_EQ(Count(m_World.m_pNpcOverheadLayer), 0u);
    EXPECT_EQ(Count(m_World.m_pDamageLayer), 0u);
    // Removal works on one copy at a time: taking copy 0 away leaves copy 3 as the same node,
    // which then needs a remove of its own.
    EXPECT_EQ(Node(7, 3), copy3);

    w.MoveObject(WORLD_NODE_NPC, 7, 3, true, 0, 0, 0);
    EXPECT_EQ(Count(npcs), 0u);
    w.MoveObject(WORLD_NODE_NPC, 9, 0, true, 0, 0, 0); // no node: nothing
    EXPECT_EQ(Count(npcs), 0u);

    // Missile nodes stay where they were made.
    w.MoveObject(WORLD_NODE_MISSILE, 5, 0, false, 10, 20, 0);
    // The second call finds the node of slot 5 and leaves it at (10, 246), the point of the first
    // call. The count of one also shows that no duplicate was made.
    w.MoveObject(WORLD_NODE_MISSILE, 5, 0, false, 50, 60, 0);
    ASSERT_EQ(Count(m_World.m_pMissileLayer), 1u);
    eng::Node *missile = m_World.m_pMissileLayer->childByTag(5);
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->position(), eng::Vec2(10, 256 - 10));
    EXPECT_EQ(missile->zOrder(), 1);

    // Ground objects move.
    w.MoveObject(WORLD_NODE_OBJECT, 4, 0, false, 10, 20, 0);
    w.MoveObject(WORLD_NODE_OBJECT, 4, 0, false, 50, 60, 0);
    eng::Node *object = m_World.m_pObjectLayer->childByTag(4);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->position(), eng::Vec2(50, 256 - 30));
    EXPECT_EQ(object->zOrder(), 0);
    w.MoveObject(WORLD_NODE_OBJECT, 4, 0, true, 0, 0, 0);
    w.MoveObject(WORLD_NODE_MISSILE, 5, 0, true, 0, 0, 0);
    EXPECT_EQ(Count(m_World.m_pObjectLayer), 0u);
    EXPECT_EQ(Count(m_World.m_pMissileLayer), 0u);

    // Bad kinds, indexes and copies.
    const int bad[][3] = {{WORLD_NODE_OBJECT, 300, 0},
                          {WORLD_NODE_OBJECT, 0, 0},
                          {WORLD_NODE_NPC, 1024, 0},
                          {WORLD_NODE_NPC, 0, 0},
                          {5, 1, 0},
                          {WORLD_NODE_NPC, 1, 8},
                          {WORLD_NODE_NPC, 1, -1},
                          {WORLD_NODE_MISSILE, 500, 0}};
    // The upper limits are exclusive: 300 for objects, 1024 for NPCs, 500 for missiles and 8 for
    // copies. Index 0 is refused too for objects and NPCs. The layers were emptied above, so a
    // single accepted row would make the sum below nonzero.
    for (const auto &b : bad)
        w.MoveObject(b[0], b[1], b[2], false, 10, 20, 0);
    EXPECT_EQ(Count(npcs) + Count(m_World.m_pObjectLayer) + Count(m_World.m_pMissileLayer), 0u);
}

TEST_F(WorldObjects, PlayerPointAndDisplayScale) {
    // Ties the client player to its NPC slot first, because the joystick point is recorded for
    // that slot. Creating the node does not set the point; the next move does, with map (40, 80)
    // giving engine (40, 216).
    Player[CLIENT_PLAYER_INDEX].m_nIndex = testsupport::NpcWorld::PLAYER_NPC;
    KWorldDrawer &w = m_World;
    w.MoveObject(WORLD_NODE_NPC, testsupport::NpcWorld::PLAYER_NPC, 0, false, 40, 60, 0);
    EXPECT_FALSE(w.m_bJoyPlayerPointSet); // a new node
    w.MoveObject(WORLD_NODE_NPC, testsupport::NpcWorld::PLAYER_NPC, 0, false, 40, 80, 0);
    EXPECT_TRUE(w.m_bJoyPlayerPointSet);
    EXPECT_EQ(w.m_JoyPlayerPoint, eng::Vec2(40, 256 - 40));

    const struct {
        float scale, want;
    } rows[] = {{0, 1}, {-2, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {2.5f, 2.5f}};
    // Node 12 is made by the first row and reused by the others, so the scale is taken again on
    // each move. Zero, negative and NaN values fall back to 1. NaN needs its own row because every
    // ordered comparison with it is false.
    for (const auto &r : rows) {
        Npc[12].m_PlateScale = r.scale;
        w.MoveObject(WORLD_NODE_NPC, 12, 0, false, 40, 60, 0);
        ASSERT_NE(Node(12), nullptr);
        EXPECT_FLOAT_EQ(Node(12)->scale(), r.want) << r.scale;
    }
}

TEST_F(WorldObjects, GroundObjectSpriteAndName) {
    KWorldDrawer &w = m_World;
    w.MoveObject(WORLD_NODE_OBJECT, 3, 0, false, 100, 200, 0);
    MapContainerNode *node = dynamic_cast<MapContainerNode *>(m_World.m_pObjectLayer->childByTag(3));
    ASSERT_NE(node, nullptr);
    // The name goes in as TCVN bytes, while the label is expected to hold UTF-8, so drawing has to
    // convert it back.
    const std::string name = g_Utf8ToTcvn("Kiếm gỗ");
    KRUImage r = Req("spr\\red.spr", 100, 200);
    m_World.frame({}, [&] { w.DrawPrimitives_Obj(3, 0, &r, 0, 0, 1, 0, 10, 200, 30, name.c_str()); });
    eng::Sprite *s = Child(node, WORLD_SPRITE_TAG);
    ASSERT_NE(s, nullptr);
    // Sprite positions are relative to the object's node. The request puts the sprite's bottom at
    // engine 256 - 100 - 8 = 148 and the node stands at 156, which leaves -8; x is 100 - 100 = 0.
    EXPECT_EQ(s->position(), eng::Vec2(0, 256 - 100 - 8 - 156));
    EXPECT_EQ(s->zOrder(), 1);
    auto *label = dynamic_cast<eng::Label *>(node->childByTag(WORLD_LABEL_TAG));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->zOrder(), 2);
    EXPECT_EQ(label->string(), "Kiếm gỗ");
    EXPECT_EQ(label->fontName(), "fonts/SanFranciscoText-BoldG2.otf");
    EXPECT_FLOAT_EQ(label->fontSize(), 14);
    // The label is centred over the 16-wide sprite, hence x + 8. Its y is the sprite's bottom plus
    // the 8 rows of the picture plus 8 more, which comes to (8, 8) within the node.
    EXPECT_EQ(label->position(), eng::Vec2(s->position().x + 8, s->position().y + 8 + 8));
    EXPECT_EQ(label->color(), eng::Color3B(10, 200, 30));
    // Size and texture of the first text are kept for comparison: an unchanged name must reuse the
    // very same texture, and a new one must change the width.
    const eng::Size textSize = label->contentSize();
    eng::Texture *text = label->texture();

    // The same name renders nothing; a changed one once.
    m_World.frame({}, [&] { w.DrawPrimitives_Obj(3, 0, &r, 0, 0, 1, 0, 10, 200, 30, name.c_str()); });
    EXPECT_EQ(label->texture(), text);
    m_World.frame({}, [&] { w.DrawPrimitives_Obj(3, 0, &r, 0, 0, 1, 0, 10, 200, 30, "Gold"); });
    EXPECT_EQ(label->string(), "Gold");
    EXPECT_NE(label->contentSize().width, textSize.width);

    // A failed load leaves the sprite; the label keeps its place.
    const eng::Vec2 labelAt = label->position();
    KRUImage bad = Req("spr\\none.spr", 10, 20);
    // The failing call brings a new point, 5 instead of 1 and another colour. Only the colour gets
    // through: the label is still updated, while position and z order keep the values of the last
    // good load.
    m_World.frame({}, [&] { w.DrawPrimitives_Obj(3, 0, &bad, 0, 0, 5, 0, 1, 2, 3, "Gold"); });
    EXPECT_EQ(s->position(), eng::Vec2(0, 256 - 100 - 8 - 156));
    EXPECT_EQ(s->zOrder(), 1);
    EXPECT_EQ(label->position(), labelAt);
    EXPECT_EQ(label->color(), eng::Color3B(1, 2, 3));

    // Without a name there is no label.
    w.MoveObject(WORLD_NODE_OBJECT, 8, 0, false, 100, 200, 0);
    m_World.frame({}, [&] { w.DrawPrimitives_Obj(8, 0, &r, 0, 0, 1, 0, 0, 0, 0, nullptr); });
    eng::Node *unnamed = m_World.m_pObjectLayer->childByTag(8);
    EXPECT_NE(Child(unnamed, WORLD_SPRITE_TAG), nullptr);
    EXPECT_EQ(unnamed->childByTag(WORLD_LABEL_TAG), nullptr);

    // The node reports the sprite's bottom.
    m_World.frame({}, [&] {
        // Resetting first drops what earlier draws reported, so the -8 can only come from this
        // one. It is the sprite's bottom in the node's own coordinates.
        node->resetMinY();
        w.DrawPrimitives_Obj(3, 0, &r, 0, 0, 1, 0, 0, 0, 0, nullptr);
        EXPECT_FLOAT_EQ(node->minY(), -8);
    });
}

TEST_F(WorldObjects, MissileFrames) {
    KWorldDrawer &w = m_World;
    w.MoveObject(WORLD_NODE_MISSILE, 9, 0, false, 100, 200, 0);
    eng::Node *node = m_World.m_pMissileLayer->childByTag(9);
    KRUImage r = Req("spr\\red.spr", 120, 240);
    // Runs outside a frame and takes effect at once. The request lies 20 right of the node and 40
    // map units further down, so the sprite lands at (20, -28) relative to it.
    w.DrawPrimitives_Miss(9, 0, &r);
    eng::Sprite *s = Child(node, WORLD_SPRITE_TAG);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->position(), eng::Vec2(20, 256 - 120 - 8 - 156));
    EXPECT_EQ(s->zOrder(), 1);
    KRUImage bad = Req("spr\\none.spr", 10, 20);
    w.DrawPrimitives_Miss(9, 0, &bad);
    EXPECT_EQ(s->position(), eng::Vec2(20, 256 - 120 - 8 - 156));
    // Drawing does not create missile nodes; only MoveObject does. A missing node or a null image
    // therefore changes neither the layer nor the children of node 9.
    w.DrawPrimitives_Miss(10, 0, &r); // no node
    w.DrawPrimitives_Miss(9, 0, nullptr);
    EXPECT_EQ(m_World.m_pMissileLayer->children().size(), 1u);
    EXPECT_EQ(node->children().size(), 1u);
}

// Skill effects called within a frame's first callback are queued by key and drawn when the batch
// flushes. The test runs through merging, reporting, cancelling, overflow and a batch owned by
// another scene, and the counters carry over from one block to the next.
TEST_F(WorldObjects, VisualBatchMergesCancelsAndFlushes) {
    KWorldDrawer &w = m_World;
    G1VisualBatchCounters &counters = G1VisualBatchCountersShared();
    KRUImage a = Req("spr\\red.spr", 100, 200), b = Req("spr\\blue8.spr", 60, 80);

    // The latest call of a key wins.
    m_World.frame([&] {
        w.DrawPrimitives_SkillSpecial(5, 7, 1, &a, 0);
        w.DrawPrimitives_SkillSpecial(5, 7, 1, &b, 0);
        EXPECT_EQ(Effect(5, 7), nullptr);
        EXPECT_EQ(G1VisualBatchSize(), 1u);
    });
    eng::Node *effect = Effect(5, 7);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->zOrder(), 1);
    // The node takes the point of the surviving call, map (60, 80), so its sprite sits straight
    // below it at (0, -8). The 8 x 8 texture confirms that blue8 replaced the 16 x 8 red sprite.
    EXPECT_EQ(effect->position(), eng::Vec2(60, 256 - 40));
    eng::Sprite *s = Child(effect, WORLD_SPRITE_TAG);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture()->contentSize(), eng::Size(8, 8));
    EXPECT_EQ(s->position(), eng::Vec2(0, -8));
    EXPECT_EQ(counters.requested, 2u);
    EXPECT_EQ(counters.applied, 1u);

    // The report line of the main scene's update, once per window.
    {
        testsupport::LogCapture log;
        // Five seconds are enough to end the report window. Writing the line clears the counters,
        // and the next frame, with no time added, must not write a second one.
        m_World.clock().advanceMs(5000);
        m_World.frame();
        EXPECT_EQ(log.count("G1VisualBatch: requested=2 applied=1"), 1u);
        EXPECT_EQ(counters.requested, 0u);
        m_World.frame();
        EXPECT_EQ(log.count("G1VisualBatch"), 1u);
    }

    // A remove during the ticks takes the node at once and cancels the queued draw.
    m_World.frame([&] {
        w.DrawPrimitives_SkillSpecial(5, 7, 1, &a, 0);
        // The null image with a final 1 is the remove call. The node here comes from the first
        // block and goes before the flush; applied stays at the 0 left by the report because the
        // queued draw is dropped.
        w.DrawPrimitives_SkillSpecial(5, 7, 1, nullptr, 1);
        EXPECT_EQ(Effect(5, 7), nullptr);
    });
    EXPECT_EQ(Effect(5, 7), nullptr);
    EXPECT_EQ(counters.applied, 0u);

    // A full batch flushes in the middle and keeps collecting.
    m_World.frame([&] {
        // Every i gives its own key: effect 1 for 0 to 1023, effect 2 for 1024 to 2047, then
        // effect 3 with owner 0. Call 2049 finds 2048 entries waiting, which are flushed, and it
        // stays alone in the queue until the frame ends.
        for (int i = 0; i < 2049; ++i)
            w.DrawPrimitives_SkillSpecial(1 + i / 1024, i % 1024, 1, &a, 0);
        EXPECT_EQ(m_World.m_pMissileSpecialLayer->children().size(), 2048u);
        EXPECT_EQ(G1VisualBatchSize(), 1u);
    });
    EXPECT_EQ(m_World.m_pMissileSpecialLayer->children().size(), 2049u);

    // Another scene's batch does not queue this scene's calls.
    OtherScene other;
    // The open batch belongs to the other scene, so this call draws straight away instead of
    // waiting. The batch is closed again before the next frame opens its own.
    G1VisualBatchOpen(&other);
    w.DrawPrimitives_SkillSpecial(9, 0, 1, &b, 0);
    EXPECT_NE(Effect(9, 0), nullptr);
    EXPECT_EQ(G1VisualBatchSize(), 0u);
    G1VisualBatchClose();

    // Outside the range nothing is drawn or queued: owners would spill into the key.
    const int bad[][2] = {{0, 1}, {500, 1}, {3, -1}, {3, 1024}, {-1, 0}};
    // Valid effects run from 1 to 499 and owners from 0 to 1023. Owner 0 is allowed, as effect 9
    // above shows, but effect 0 is not.
    const size_t before = m_World.m_pMissileSpecialLayer->children().size();
    m_World.frame([&] {
        for (const auto &k : bad)
            w.DrawPrimitives_SkillSpecial(k[0], k[1], 1, &a, 0);
        EXPECT_EQ(G1VisualBatchSize(), 0u);
    });
    EXPECT_EQ(m_World.m_pMissileSpecialLayer->children().size(), before);

    // A failed load loses the node.
    KRUImage none = Req("spr\\none.spr", 1, 1);
    // With no batch open the load fails immediately. Unlike ground objects and missiles, which
    // keep their old sprite, an effect drops its whole node.
    w.DrawPrimitives_SkillSpecial(9, 0, 1, &none, 0);
    EXPECT_EQ(Effect(9, 0), nullptr);
}

TEST_F(WorldObjects, FreeAllSpriteEmptiesTheWorldLayers) {
    KWorldDrawer &w = m_World;
    KRUImage a = Req("spr\\red.spr", 100, 200);
    w.DrawPrimitives_SkillSpecial(5, 7, 1, &a, 0);
    std::vector<eng::Node *> emptied = {m_World.m_pMapLayer,    m_World.m_pBigMapLayer,     m_World.m_pObjAboveLayer,
                                        m_World.m_pNpcLayer,    m_World.m_pObjectLayer,     m_World.m_pMissileLayer,
                                        m_World.m_pDamageLayer, m_World.m_pNpcOverheadLayer};
    // Each listed layer gets a child first, since a layer that was empty anyway would prove
    // nothing. Skill effects and NPC state nodes are left out of the list because they have to
    // survive the call.
    for (eng::Node *layer : emptied)
        layer->addChild(eng::Node::create());
    m_World.m_pNpcStateLayer->addChild(eng::Node::create());
    w.FreeAllSprite(0);
    for (eng::Node *layer : emptied)
        EXPECT_EQ(layer->children().size(), 0u) << layer->name();
    EXPECT_NE(Effect(5, 7), nullptr);
    EXPECT_EQ(m_World.m_pNpcStateLayer->children().size(), 1u);
}

} // namespace
