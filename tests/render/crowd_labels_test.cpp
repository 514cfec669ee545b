// Crowd thinning: the selection with its hysteresis and the crowd rule of the NPC bodies, which
// redraws far NPCs on one drawn frame in four.
#include <algorithm>
#include <map>

#include "world_fixture.h"

namespace {

using namespace rendertest;

// n pairs, index i at distance (n + 1 - i)^2: the highest indexes are the nearest.
std::vector<G1CrowdPair> Pairs(int n) {
    std::vector<G1CrowdPair> out;
    for (int i = 1; i <= n; ++i)
        out.emplace_back(static_cast<float>((n + 1 - i) * (n + 1 - i)), i);
    std::reverse(out.begin(), out.begin() + n / 2);
    return out;
}

TEST(CrowdSelect, HysteresisAndNearest) {
    G1CrowdLabels c;
    const struct {
        int n;
        bool crowded, very;
        int marked;
    } rows[] = {{160, false, false, 0}, {161, true, false, 64}, {120, true, false, 64}, {119, false, false, 0},
                {160, false, false, 0}, {360, true, false, 64}, {361, true, true, 32},  {280, true, true, 32},
                {279, true, false, 64}, {280, true, false, 64}, {0, false, false, 0}};
    for (const auto &r : rows) {
        std::vector<G1CrowdPair> p = Pairs(r.n);
        c.Select(p);
        EXPECT_EQ(c.crowded(), r.crowded) << r.n;
        EXPECT_EQ(c.veryCrowded(), r.very) << r.n;
        int marked = 0;
        for (int i = 0; i < G1_CROWD_SLOTS; ++i)
            marked += c.marked(i);
        EXPECT_EQ(marked, r.marked) << r.n;
        for (int i = r.n; i > r.n - r.marked; --i)
            EXPECT_TRUE(c.marked(i)) << r.n << ": " << i;
    }

    // Equal distances across the cut keep the lower index; indexes outside 1..1023 are never marked.
    std::vector<G1CrowdPair> p = Pairs(200);
    for (auto &q : p)
        q.first += 10;
    for (int i = 0; i < 60; ++i)
        p.push_back({1.0f, 300 + i});
    p.push_back({0.5f, 0});
    p.push_back({0.5f, 1024});
    p.push_back({0.5f, -5});
    p.push_back({5.0f, 900});
    p.push_back({5.0f, 800});
    c.Select(p);
    EXPECT_TRUE(c.marked(800));
    EXPECT_FALSE(c.marked(900));
    EXPECT_FALSE(c.marked(0));
    EXPECT_TRUE(c.marked(359));
}

class CrowdRule : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        m_Crowd.Player(X0, Y0);
        m_Crowd.Fill(200);
        m_World.MoveObject(WORLD_NODE_NPC, 5, 0, false, X0, Y0, 0);
        m_Npcs.AddNpc(COPY_ONLY, 0, 0, X0, Y0);
    }
    enum { X0 = 2660, Y0 = 7368, COPY_ONLY = 250 };

    // Each frame every NPC of the crowd asks for the next frame of the sprite; the watched ones note
    // whether their part sprite's texture changed.
    void Frames(int n, const std::vector<int> &watch, const std::function<void(uint32_t)> &before = {}) {
        for (int f = 0; f < n; ++f) {
            m_World.frame({}, [&] {
                m_Crowd.Move(m_World);
                m_World.MoveObject(WORLD_NODE_NPC, COPY_ONLY, 3, false, X0, Y0, 0);
                const uint32_t c = G1CrowdLabels::Shared().drawCounter();
                if (before)
                    before(c);
                m_Changed.clear();
                auto draw = [&](int npc, int copy) {
                    eng::Sprite *s = Child(Node(npc, copy), 9);
                    eng::Texture *was = s ? s->texture() : nullptr;
                    m_Req[1] = Req("spr\\frames.spr", X0, Y0, m_nSeq % kFrameCount);
                    m_World.DrawPrimitives_NpcRes(npc, copy, 1, m_Req, 3, 8, 1, 0);
                    s = Child(Node(npc, copy), 9);
                    return s && s->texture() != was;
                };
                for (int i : m_Crowd.Indexes())
                    if (std::find(watch.begin(), watch.end(), i) == watch.end())
                        draw(i, 0);
                for (int i : watch)
                    m_Changed[i] = draw(i, 0);
                m_Changed[-COPY_ONLY] = draw(COPY_ONLY, 3);
                m_Counter = c;
            });
            ++m_nSeq;
        }
    }
    static bool Phase(int npc, uint32_t c) { return ((static_cast<uint32_t>(npc) ^ c) & 3) == 0; }

    testsupport::NpcCrowd m_Crowd{m_Npcs};
    KRUImage m_Req[2];
    std::map<int, bool> m_Changed;
    uint32_t m_Counter = 0;
    int m_nSeq = 0;
};

TEST_F(CrowdRule, FarStillNpcsRedrawOneFrameInFour) {
    const int player = testsupport::NpcWorld::PLAYER_NPC;
    Npc[player].m_LockedNpc = 7;
    Npc[8].m_Kind = NPC_KIND_FULL_DETAIL;
    Frames(2, {});
    G1CrowdLabels &c = G1CrowdLabels::Shared();
    ASSERT_TRUE(c.crowded());
    ASSERT_FALSE(c.marked(5));
    ASSERT_FALSE(c.marked(6));
    int near = 0;
    for (int i : m_Crowd.Indexes())
        if (c.marked(i) && i != player && i != 7 && i != 8)
            near = i;
    ASSERT_NE(near, 0);
    c.savedDepth(COPY_ONLY) = 77;

    int skipped5 = 0;
    for (int f = 0; f < 8; ++f) {
        Frames(1, {5, 6, player, 7, 8, near});
        SCOPED_TRACE(m_Counter);
        EXPECT_EQ(m_Changed[5], Phase(5, m_Counter));
        EXPECT_EQ(m_Changed[6], Phase(6, m_Counter));
        skipped5 += !m_Changed[5];
        for (int i : {player, 7, 8, near, -COPY_ONLY})
            EXPECT_TRUE(m_Changed[i]) << i;
    }
    EXPECT_EQ(skipped5, 6);
    EXPECT_FLOAT_EQ(c.savedDepth(COPY_ONLY), 77); // after-images never write it

    // A new action redraws at once, on a frame that would skip.
    while (Phase(5, c.drawCounter() + 1))
        Frames(1, {5});
    Frames(1, {5}, [](uint32_t) { Npc[5].m_ClientAction += 1; });
    EXPECT_FALSE(Phase(5, m_Counter));
    EXPECT_TRUE(m_Changed[5]);
}

TEST_F(CrowdRule, CounterWrapResetsTheRecords) {
    Frames(3, {5, 6});
    G1CrowdLabels::Shared().setDrawCounter(0xFFFFFFFEu);
    Frames(1, {5, 6});
    EXPECT_EQ(m_Counter, 0xFFFFFFFFu);
    EXPECT_FALSE(m_Changed[6]); // (6 ^ 0xFFFFFFFF) & 3 = 1
    Frames(1, {5, 6});
    EXPECT_EQ(m_Counter, 1u);
    EXPECT_TRUE(m_Changed[5]);
    EXPECT_TRUE(m_Changed[6]); // a skip frame for 6, but its record was reset
}

TEST_F(CrowdRule, NoPlayerClearsTheCrowd) {
    Frames(2, {});
    ASSERT_TRUE(G1CrowdLabels::Shared().crowded());
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    Frames(1, {5});
    EXPECT_FALSE(G1CrowdLabels::Shared().crowded());
    EXPECT_FALSE(G1CrowdLabels::Shared().frameCrowded());
    EXPECT_TRUE(m_Changed[5]);
}

TEST_F(CrowdRule, PairsOfVisibleBodyNodes) {
    Frames(1, {});
    eng::Node *layer = m_World.m_pNpcLayer;
    const eng::Size view(256, 256);
    std::vector<G1CrowdPair> pairs;
    Npc[3].m_Kind = NPC_KIND_PLAYER;
    const int players = G1CollectCrowdPairs(layer, testsupport::NpcWorld::PLAYER_NPC, view, pairs);
    EXPECT_EQ(pairs.size(), 201u); // the crowd and the player; not the after-image
    EXPECT_EQ(players, 2);         // the player and NPC 3
    // Hidden nodes and after-images do not count; without the player's node the centre is used.
    Node(4)->setVisible(false);
    EXPECT_EQ(G1CollectCrowdPairs(layer, 5, view, pairs), 2);
    EXPECT_EQ(pairs.size(), 200u);
    for (const auto &p : pairs) {
        if (p.second == 5) {
            EXPECT_FLOAT_EQ(p.first, 0);
        }
    }
    m_World.MoveObject(WORLD_NODE_NPC, 5, 0, true, 0, 0, 0);
    G1CollectCrowdPairs(layer, 5, view, pairs);
    const eng::Vec2 at = Node(6)->position();
    bool found = false;
    for (const auto &p : pairs) {
        if (p.second == 6) {
            found = true;
            EXPECT_FLOAT_EQ(p.first, (at.x - 128) * (at.x - 128) + (at.y - 128) * (at.y - 128));
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
