// The main scene's per-frame HUD with a full NPC layer (1,023 visible NPC nodes, each also under
// its 64-bit key) and 20 timed states with icons, no place open, the recording facade.
//   BM_HudDraw_ours: ten GameWorld::draw calls (two HUD refreshes, one status line);
//   BM_HudDraw_ref:  ten plain passes over the same children that key them in a hash map, check
//                    each and collect (squared distance, tag);
//   BM_HudFrame_ours: one engine frame of the scene;
//   BM_HudFrame_ref:  the same frame of the same tree with the draw override's work skipped.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "platform/engine/layer.h"
#include "render/world_keys.h"
#include "scene/game_world.h"
#include "support/scene_harness.h"
#include "support/skill_table_writer.h"
#include "support/solid_sprite.h"

namespace {

// The table rows and the player's states both count up from FIRST_SKILL, giving ids 100 to 119, so
// a state's id has a row with an icon path. NPC_NODES is also the highest tag given to a node,
// since tags start at 1.
enum { NPC_NODES = 1023, STATES = 20, FIRST_SKILL = 100, DRAWS_PER_ITERATION = 10 };

// The scene whose draw override can be switched off, for the bare frame of the same tree.
class SwitchedGameWorld : public GameWorld {
public:
    // Starts on, so the frames stepped while HudBench is built run the full override.
    bool bDraw = true;
    void draw() override {
        if (bDraw)
            GameWorld::draw();
    }
};

// Builds the scene, the player with its states and the NPC nodes in the constructor, which returns
// early on a failure and leaves ready false. Callers must test ready before touching w. The NPC,
// player and skill tables are globals that outlive the object, so the destructor resets what was
// changed in them.
class HudBench {
public:
    // bSwitched: the scene is a SwitchedGameWorld.
    explicit HudBench(bool bSwitched) {
        if (!h.ok())
            return;
        const std::string root = h.pak.dir().path();
        testsupport::SkillRows rows;
        h.pak.AddWhole("\\spr\\skill\\bench.spr",
                       testsupport::SolidFrameSprite(12, 12, 0, 0, {{{200, 20, 20}, 12, 12, 0, 0}}));
        for (int i = 0; i < STATES; ++i)
            rows.push_back({{"SkillId", std::to_string(FIRST_SKILL + i)},
                            {"SkillStyle", "0"},
                            {"SkillIcon", "\\spr\\skill\\bench.spr"},
                            {"SkillIcon24", "\\spr\\skill\\bench.spr"}});
        if (!testsupport::WriteSkillTable(root, rows) || !g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"))
            return;
        g_SkillManager.Init();
        const std::string F = GameWorld::kLayoutFile;
        testsupport::SetLayoutKey(h.layout, F, "SkillState_Icon", "StepX", "30");
        testsupport::SetLayoutKey(h.layout, F, "SkillState_Icon", "TargetHeight", "24");
        if (!h.WriteFixtures())
            return;
        eng::Scene *s = nullptr;
        // GameWorld::scene() is not used here because the child has to be a SwitchedGameWorld, so
        // the scene is put together by hand. The reference from new is released if init fails, or
        // handed to the autorelease pool once it succeeds.
        if (bSwitched) {
            s = eng::Scene::create();
            auto *p = new SwitchedGameWorld();
            if (!p->init()) {
                p->release();
                return;
            }
            p->autorelease();
            s->addChild(p, 0);
            m_pSwitched = p;
        } else {
            s = GameWorld::scene();
        }
        if (!s)
            return;
        h.engine.director().runWithScene(s);
        h.step();
        w = testsupport::SceneHarness::game();
        if (!w || !w->m_pNpcLayer)
            return;
        KNpc &me = h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100,
                                     testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        std::strcpy(me.m_Name, "Hero");
        // The nodes are allocated here and stay in the player's list until the destructor removes
        // and deletes them.
        for (int i = 0; i < STATES; ++i) {
            auto *st = new KStateNode;
            st->m_SkillId = FIRST_SKILL + i;
            st->m_Level = 1;
            st->m_LeftTime = 1000 + i;
            me.m_StateList.AddTail(st);
        }
        m_pPlayer = &me;
        for (int n = 1; n <= NPC_NODES; ++n) {
            eng::Node *c = eng::Node::create();
            // Spreads the nodes over 1280 x 720 the same way in every run: node 100 lands at x =
            // 3700 % 1280 = 1140 and y = 5300 % 720 = 260. As 37 shares no factor with 1280, no
            // two of the 1,023 nodes get the same x.
            c->setPosition(static_cast<float>((n * 37) % 1280), static_cast<float>((n * 53) % 720));
            c->setTag64(G1NpcNodeKey(n, 0));
            w->m_pNpcLayer->addChild(c, 0, n);
            // The player's own slot keeps its kind. Of the others, those whose number divides by
            // three get kind 1 and the rest 0.
            if (n != PLAYER_NPC)
                Npc[n].m_Kind = static_cast<uint8_t>(n % 3 == 0 ? 1 : 0);
        }
        h.step(2); // icons and labels made
        // Set last, so it is true only when none of the early returns was taken.
        ready = true;
    }
    // Runs after an early return too, hence the test of m_pPlayer before its list is emptied.
    ~HudBench() {
        if (m_pPlayer)
            while (KNode *p = m_pPlayer->m_StateList.RemoveHead())
                delete static_cast<KStateNode *>(p);
        for (int n = 1; n <= NPC_NODES; ++n)
            if (n != testsupport::NpcWorld::PLAYER_NPC)
                Npc[n].m_Kind = 0;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
    }
    // Does nothing on a bench built with bSwitched false, where m_pSwitched stays null.
    void SetDraw(bool bDraw) {
        if (m_pSwitched)
            m_pSwitched->bDraw = bDraw;
    }

    enum { PLAYER_NPC = testsupport::NpcWorld::PLAYER_NPC };
    testsupport::SceneHarness h;
    GameWorld *w = nullptr;
    bool ready = false;

private:
    SwitchedGameWorld *m_pSwitched = nullptr;
    KNpc *m_pPlayer = nullptr;
};

void BM_HudDraw_ours(benchmark::State &state) {
    HudBench b(false);
    if (!b.ready) {
        state.SkipWithError("no main scene");
        return;
    }
    int n = 0;
    // A multiple of ten draws an iteration: each holds one status refresh and two HUD refreshes.
    for (auto _ : state) {
        for (int i = 0; i < DRAWS_PER_ITERATION; ++i)
            b.w->draw();
        // Empties the facade's record once in 256 iterations, that is after 2,560 draws, so that
        // it does not grow for the whole run.
        if ((++n & 255) == 0)
            b.h.shell.calls.clear();
    }
    // Counted after the timed loop; a visible child adds 1 and a hidden one 0.
    int nIcons = 0;
    for (const eng::Node *c : b.w->m_pSkillStateLayer->children())
        nIcons += c->isVisible();
    state.counters["npc_nodes"] = static_cast<double>(b.w->m_pNpcLayer->childCount());
    state.counters["icons"] = nIcons;
}
BENCHMARK(BM_HudDraw_ours)->Unit(benchmark::kMicrosecond);

void BM_HudDraw_ref(benchmark::State &state) {
    HudBench b(false);
    if (!b.ready) {
        state.SkipWithError("no main scene");
        return;
    }
    const eng::Node *pLayer = b.w->m_pNpcLayer;
    std::unordered_map<int64_t, const eng::Node *> byKey;
    std::vector<std::pair<float, int>> pairs;
    // Room for all the nodes up front, so the vector does not reallocate inside the timed loop.
    pairs.reserve(NPC_NODES);
    const eng::Vec2 ref(640, 360);
    for (auto _ : state) {
        for (int i = 0; i < DRAWS_PER_ITERATION; ++i) {
            byKey.clear();
            for (const eng::Node *c : pLayer->children())
                byKey.emplace(c->tag64(), c);
            pairs.clear();
            for (const eng::Node *c : pLayer->children()) {
                const int t = c->tag();
                if (t < 1 || t > NPC_NODES || !c->isVisible())
                    continue;
                // The key must lead back to this very node. emplace keeps the first entry for a
                // key, so a second node under the same key would be skipped here.
                auto it = byKey.find(G1NpcNodeKey(t, 0));
                if (it == byKey.end() || it->second != c)
                    continue;
                // The distance stays squared, which saves a square root. A node at (1140, 260)
                // gives dx = 500, dy = -100 and so 260,000.
                const float dx = c->position().x - ref.x, dy = c->position().y - ref.y;
                pairs.emplace_back(dx * dx + dy * dy, t);
            }
            benchmark::DoNotOptimize(pairs.data());
        }
    }
}
BENCHMARK(BM_HudDraw_ref)->Unit(benchmark::kMicrosecond);

void BM_HudFrame_ours(benchmark::State &state) {
    HudBench b(true);
    if (!b.ready) {
        state.SkipWithError("no main scene");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        b.h.step();
        if ((++n & 255) == 0)
            b.h.shell.calls.clear();
    }
}
BENCHMARK(BM_HudFrame_ours)->Unit(benchmark::kMicrosecond);

void BM_HudFrame_ref(benchmark::State &state) {
    HudBench b(true);
    if (!b.ready) {
        state.SkipWithError("no main scene");
        return;
    }
    // Switched off only after the constructor has stepped its frames, so the icons and labels made
    // by the override are already in the tree and both frame benchmarks walk the same nodes.
    b.SetDraw(false);
    int n = 0;
    for (auto _ : state) {
        b.h.step();
        // The same periodic clearing as in BM_HudFrame_ours, so that the two loops differ only in
        // the draw switch.
        if ((++n & 255) == 0)
            b.h.shell.calls.clear();
    }
}
BENCHMARK(BM_HudFrame_ref)->Unit(benchmark::kMicrosecond);

} // namespace
