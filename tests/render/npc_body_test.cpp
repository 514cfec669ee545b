// NPC bodies: part sprites by (kind, part), their visibility, order, tint and place, the shadow,
// state effects, menu marks and the special sprite.
#include "world_fixture.h"

namespace {

using namespace rendertest;

// Each test drives one NPC in slot 20 at map point (100, 200). SetUp gives it horse type 0 and
// third armour row 0, values under which the horse and mantle parts show; a test writes -1 to hide
// them.
class NpcBody : public WorldFixture {
protected:
    enum { N = 20 };
    void SetUp() override {
        WorldFixture::SetUp();
        KNpc &npc = Body(N, 100, 200);
        npc.m_HorseType = 0;
        npc.m_ArmorThird = 0;
    }
    // One request through DrawPrimitives_NpcRes.
    void Part(int kind, int part, int order, const char *path = "spr\\red.spr", int x = 100, int y = 200,
              int copy = 0) {
        // The record sits at index 1 because the call below passes 1 as the record number.
        m_Req[1] = Req(path, x, y);
        m_World.DrawPrimitives_NpcRes(N, copy, 1, m_Req, kind, part, order, 0);
    }
    eng::Sprite *Tag(int tag) { return Child(Node(N), tag); }

    KRUImage m_Req[3];
};

TEST_F(NpcBody, EveryKindAndPartHasItsTag) {
    // The tag depends on both numbers: part 8 is tag 9 under kind 3 but tag 18 under kind 6, while
    // parts 4 and 16 of kind 5 share tag 17 and therefore one sprite.
    const struct {
        int kind, part, tag;
    } rows[] = {{1, 0, 1},  {1, 1, 1001}, {2, 5, 6},   {2, 6, 7},   {2, 7, 8},  {3, 8, 9},
                {3, 9, 10}, {4, 12, 13},  {4, 13, 14}, {4, 14, 15}, {5, 4, 17}, {5, 16, 17},
                {6, 8, 18}, {6, 9, 19},   {7, 12, 20}, {7, 13, 21}, {7, 14, 22}};
    for (const auto &r : rows) {
        EXPECT_EQ(G1NpcPartTag(r.kind, r.part), r.tag);
        Part(r.kind, r.part, 4);
        eng::Sprite *s = Tag(r.tag);
        ASSERT_NE(s, nullptr) << r.kind << "/" << r.part;
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->zOrder(), r.kind == 2 && r.part == 6 ? 1 : 4); // a monster's part 6
    }
    // Pairs outside the table give tag 0 and must add no child, even when the part number is valid
    // under another kind, as part 4 is under kind 5.
    const size_t n = Node(N)->children().size();
    const int none[][2] = {{1, 2}, {2, 4}, {3, 7}, {4, 11}, {5, 5}, {6, 12}, {7, 9}, {8, 0}, {0, 0}};
    for (const auto &p : none) {
        EXPECT_EQ(G1NpcPartTag(p[0], p[1]), 0);
        Part(p[0], p[1], 4);
    }
    EXPECT_EQ(Node(N)->children().size(), n);

    // A player's part 6 takes its draw order.
    Npc[N].m_Kind = NPC_KIND_PLAYER;
    // The sprite already made under tag 7 is reused, so its order has to move from the monster's
    // fixed 1 to the requested 4.
    Part(2, 6, 4);
    EXPECT_EQ(Tag(7)->zOrder(), 4);
}

TEST_F(NpcBody, VisibilityPlaceAndEmptyPaths) {
    // Sprites sit relative to the node, with the render anchor.
    Part(3, 8, 2, "spr\\red.spr", 110, 220);
    eng::Sprite *weapon = Tag(9);
    ASSERT_NE(weapon, nullptr);
    // Map x 110 less the NPC's 100 gives 10. Map y is halved: 256 - 110 - 8 = 138, which is 18
    // below the node's own 156 = 256 - 200 / 2.
    EXPECT_EQ(weapon->position(), eng::Vec2(10, (256 - 110 - 8) - 156));
    EXPECT_EQ(weapon->anchorPoint(), eng::Vec2(0, 0));

    // No horse: horse sprites are made and placed but hidden; no mantle row hides the mantle.
    Npc[N].m_HorseType = -1;
    Npc[N].m_ArmorThird = -1;
    for (int kind : {4, 7})
        for (int part = 12; part <= 14; ++part)
            Part(kind, part, 3, "spr\\red.spr", 120, 200);
    Part(5, 16, 3);
    for (int tag : {13, 14, 15, 20, 21, 22, 17}) {
        ASSERT_NE(Tag(tag), nullptr) << tag;
        EXPECT_FALSE(Tag(tag)->isVisible()) << tag;
    }
    EXPECT_EQ(Tag(13)->position(), eng::Vec2(20, -8));

    // An empty path hides the part; a shown body resource keeps tag 6; kind 5 hides tag 17 alone.
    Npc[N].m_ArmorThird = 0;
    Part(5, 4, 3);
    EXPECT_TRUE(Tag(17)->isVisible());
    // Part 99 has no tag of its own, yet tag 17 goes dark: with an empty path, kind 5 does not
    // look at the part number.
    Part(5, 99, 3, "");
    EXPECT_FALSE(Tag(17)->isVisible());
    Part(2, 5, 3);
    Part(2, 5, 3, "");
    EXPECT_FALSE(Tag(6)->isVisible());
    // With a shown disguise the same empty request must leave the body sprite alone, or the
    // disguised NPC would vanish.
    Npc[N].m_ShownDisguise = 2;
    Part(2, 5, 3, "");
    EXPECT_TRUE(Tag(6)->isVisible());
    Part(3, 8, 3, "");
    EXPECT_FALSE(weapon->isVisible());

    // A failed load hides only the kind-1 parts.
    Part(3, 8, 3);
    Part(1, 0, 3);
    // Both parts were visible just before, so any difference now comes from the failed load alone.
    Part(3, 8, 3, "spr\\none.spr");
    Part(1, 0, 3, "spr\\none.spr");
    EXPECT_TRUE(weapon->isVisible());
    EXPECT_FALSE(Tag(1)->isVisible());

    // No array hides the node, the next request shows it; a negative record does nothing.
    m_World.DrawPrimitives_NpcRes(N, 0, 0, nullptr, 0, 0, 0, 0);
    EXPECT_FALSE(Node(N)->isVisible());
    // The node is still hidden from the null array, which shows that a negative record returns
    // before the step that makes the node visible again.
    m_World.DrawPrimitives_NpcRes(N, 0, -1, m_Req, 3, 8, 0, 0);
    EXPECT_FALSE(Node(N)->isVisible());
    Part(3, 8, 3);
    EXPECT_TRUE(Node(N)->isVisible());
    // Other NPCs and indexes: nothing.
    m_World.DrawPrimitives_NpcRes(N + 1, 0, 1, m_Req, 3, 8, 0, 0);
    m_World.DrawPrimitives_NpcRes(1024, 0, 1, m_Req, 3, 8, 0, 0);
    EXPECT_EQ(m_World.m_pNpcLayer->children().size(), 1u);
}

TEST_F(NpcBody, OrderTintAndOneDrawCall) {
    Body(21, 40, 200).m_StateTint = NPC_STATE_TINT_FLAG;
    auto paint = [&] {
        m_World.MoveObject(WORLD_NODE_NPC, N, 0, false, 100, 200, 0);
        m_World.MoveObject(WORLD_NODE_NPC, 21, 0, false, 40, 200, 0);
        // The requests come in the order 2, 1, 3, so the picture is right only if the parts are
        // sorted by draw order and not by request.
        Part(3, 8, 2, "spr\\p1.spr", 100, 200);
        Part(3, 9, 1, "spr\\p2.spr", 105, 200);
        Part(4, 12, 3, "spr\\p3.spr", 110, 200);
        m_Req[1] = Req("spr\\white.spr", 40, 200);
        m_World.DrawPrimitives_NpcRes(21, 0, 1, m_Req, 1, 0, 1, 0);
    };
    m_World.frame({}, paint);
    // Four textures fit the batch's eight slots, and the second NPC's tint does not split the
    // batch. The first frame is not counted, since the batch does its one-time setup on first use.
    EXPECT_EQ(m_World.frame({}, paint), 1u);
    // Engine rows 136..155 hold the parts: p1 at x 100..119, p2 at 105..124, p3 at 110..129.
    testsupport::EngineHarness &h = m_World.harness();
    EXPECT_TRUE(SameColour(h.pixel(102, 146), {250, 30, 30, 255}));
    EXPECT_TRUE(SameColour(h.pixel(107, 146), {250, 30, 30, 255})); // order 2 over order 1
    EXPECT_TRUE(SameColour(h.pixel(122, 146), {30, 30, 250, 255})); // order 3 on top
    EXPECT_TRUE(SameColour(h.pixel(50, 146), {50, 128, 200, 255})); // tint 3 of white texels
}

TEST_F(NpcBody, ShadowStatesAndMenuMarks) {
    MapContainerNode *node = Node(N);
    m_Req[0] = Req("spr\\red.spr", 100, 200);
    m_World.DrawPrimitives_Shadow(N, 0, m_Req);
    eng::Sprite *shadow = Tag(NPC_BODY_TAG_SHADOW);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->zOrder(), 0);
    EXPECT_TRUE(shadow->isVisible());
    // Unlike a kind-3 part, the shadow is hidden when its picture cannot be loaded.
    m_Req[0] = Req("spr\\none.spr", 100, 200);
    m_World.DrawPrimitives_Shadow(N, 0, m_Req);
    EXPECT_FALSE(shadow->isVisible());

    m_Req[2] = Req("spr\\red.spr", 100, 200);
    for (int s : {NPC_STATE_TARGET_MARK, NPC_STATE_TARGET_MARK_2})
        m_World.DrawPrimitives_State(N, s, 2, m_Req, 1, 1, 0, 0);
    EXPECT_EQ(node->childByName("state_232"), nullptr);
    EXPECT_EQ(node->childByName("state_233"), nullptr);
    // Pairs of placement and expected order. Placements 3 and 4 give -1, which puts the effect
    // beneath the shadow at order 0.
    const int placements[][2] = {{1, 16}, {2, 20}, {3, -1}, {4, -1}, {7, 2}};
    for (const auto &p : placements) {
        m_World.DrawPrimitives_State(N, 40 + p[0], 2, m_Req, p[0], p[0], 0, 0);
        eng::Node *s = node->childByName("state_" + std::to_string(40 + p[0]));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->zOrder(), p[1]) << p[0];
    }
    m_World.DrawPrimitives_State(N, 40, 2, m_Req, 1, 1, 0, 0);
    m_World.RemoveSpriteByIdx(N, 40);
    EXPECT_EQ(node->childByName("state_40"), nullptr);
    EXPECT_NE(node->childByName("state_41"), nullptr);

    // The lowest y is cleared first so that the -8 below comes from the menu mark alone: 256 - 100
    // - 8 - 156.
    node->resetMinY();
    node->setVisible(false);
    m_World.DrawPrimitives_MenuState(N, 3, 2, m_Req, 3, 0, 0, 0);
    EXPECT_TRUE(node->isVisible());
    eng::Node *mark = node->childByName("state_3_menu");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->zOrder(), 50);
    EXPECT_FLOAT_EQ(node->minY(), -8);
    m_World.RemoveMenuByIdx(N, 3);
    EXPECT_EQ(node->childByName("state_3_menu"), nullptr);
}

TEST_F(NpcBody, SpecialSpriteScalesHidesAndComesBack) {
    // The weapon gets the high order 90 to show that the special sprite, at 100, still lies above
    // it.
    Part(3, 8, 90);
    m_Req[2] = Req("\\spr\\use_item.spr", 110, 180);
    m_World.DrawPrimitives_SpecialSpr(N, 2, m_Req);
    eng::Sprite *s = Tag(NPC_BODY_TAG_SPECIAL);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->zOrder(), 100);
    EXPECT_GT(s->zOrder(), Tag(9)->zOrder());
    EXPECT_FLOAT_EQ(s->scale(), kUseItemScale);
    EXPECT_EQ(s->position(), eng::Vec2(10, 256 - 90 - 8 - 156));

    // A null array only hides the sprite. The node keeps it, and the next request must find the
    // same object.
    m_World.DrawPrimitives_SpecialSpr(N, 0, nullptr);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(Tag(NPC_BODY_TAG_SPECIAL), s);
    m_Req[2] = Req("spr\\red.spr", 110, 180);
    m_World.DrawPrimitives_SpecialSpr(N, 2, m_Req);
    EXPECT_EQ(Tag(NPC_BODY_TAG_SPECIAL), s);
    EXPECT_TRUE(s->isVisible());
    // The reused sprite still carries the item's scale from the first request, so each request has
    // to set the scale again.
    EXPECT_FLOAT_EQ(s->scale(), kDefaultScale);
    m_Req[2] = Req("", 110, 180);
    m_World.DrawPrimitives_SpecialSpr(N, 2, m_Req);
    EXPECT_FALSE(s->isVisible());
}

} // namespace
