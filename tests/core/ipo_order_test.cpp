/*
 * Runs one random script of inserts, moves, removals and rebuilds on two trees that differ only in
 * the search mode in force while each is changed. Each world owns its leaves and names them,
 * because the trees hold different objects and can only be compared as text. After a step the
 * links of the leaves must match, and at intervals the recorded paint order too. The draw
 * callbacks and the game world pointer are global, so the fixture installs them and takes them
 * away again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/world/game_world.h"
#include "core/world/ipo_tree.h"
#include "core/world/scene_place_region.h"

// The ordered search of a point's place against the plain walk of the leaf lists: two trees
// built and moved alike, one with each search, must end in the same lists.

namespace {

// Null except while PaintOrder runs, so a draw at another time is dropped.
std::vector<std::string> *g_pDraws = nullptr;

int RecordDraw(uint32_t, int index, int, int, int, int, int, int) {
    if (g_pDraws)
        g_pDraws->push_back("R" + std::to_string(index));
    return 1;
}

void NoLight(uint32_t, int, KLightInfo *) {}

const KIpoTreeHooks kHooks = {RecordDraw, NoLight};

class SceneryNames final : public iGameWorld {
public:
    void DrawIpotBuildinPrimitive(KRUImage4 *p, int, int) override {
        if (g_pDraws)
            g_pDraws->push_back(p->szImage);
    }
};

struct Scenery {
    POINT a, b;
    uint32_t uProps;
};

// One tree with its own leaves; the leaves outlive the tree.
struct World {
    // Held by pointer, since the tree and the name map keep raw addresses that must survive the
    // growth of the vectors.
    std::vector<std::unique_ptr<KBuildinObj>> bio;
    std::vector<std::unique_ptr<KIpotBuildinObj>> scenery;
    std::vector<std::unique_ptr<KIpotRuntimeObj>> rto;
    std::map<const KIpotLeaf *, std::string> names;
    // Last member, hence destroyed first, while its leaves still exist.
    KIpoTree tree;

    // Builds the record and its leaf but leaves the insertion to the caller, who picks branch,
    // line or point.
    KIpotBuildinObj *AddScenery(const Scenery &s) {
        const std::string name = "B" + std::to_string(scenery.size());
        bio.emplace_back(new KBuildinObj{});
        KBuildinObj *o = bio.back().get();
        snprintf(o->szImage, sizeof(o->szImage), "%s", name.c_str());
        o->Props = s.uProps;
        o->nPosX = s.a.x;
        o->nPosY = s.a.y;
        o->nEndX = s.b.x;
        o->nEndY = static_cast<uint32_t>(s.b.y);
        o->oPos1 = {s.a.x, s.a.y, 0};
        o->oPos2 = {s.b.x, s.b.y, 0};
        o->oPos3 = {s.b.x, s.b.y + 1, 100};
        o->oPos4 = {s.a.x, s.a.y, 100};
        o->nImgWidth = 256;
        o->nImgHeight = 256;
        scenery.emplace_back(new KIpotBuildinObj);
        KIpotBuildinObj *l = scenery.back().get();
        l->nx = s.a.x;
        l->ny = s.a.y;
        l->nEndX = s.b.x;
        l->nEndY = s.b.y;
        // Slope of the base line: (0, 0) to (200, 100) gives 0.5. A vertical line is divided by 1
        // in place of 0.
        l->fAngleXY = static_cast<float>(s.b.y - s.a.y) / static_cast<float>(s.b.x == s.a.x ? 1 : s.b.x - s.a.x);
        l->fNodicalY = static_cast<float>(s.a.y);
        l->pBio = o;
        names[l] = name;
        return l;
    }
    KIpotRuntimeObj *AddRuntime(int x, int y) {
        rto.emplace_back(new KIpotRuntimeObj);
        KIpotRuntimeObj *r = rto.back().get();
        // The index equals the place in rto, so rto[i] means the same leaf in both worlds.
        r->nIndex = static_cast<int>(rto.size()) - 1;
        r->nLayer = IPOT_RL_OBJECT;
        r->nx = x;
        r->ny = y;
        names[r] = "R" + std::to_string(r->nIndex);
        return r;
    }
    std::string Name(const KIpotLeaf *p) const {
        if (!p)
            return "-";
        auto it = names.find(p);
        if (it != names.end())
            return it->second;
        // a cut piece the tree made
        return "C" + std::to_string(p->nx) + "," + std::to_string(p->ny);
    }
    // Every leaf's links, by name.
    std::string Links() const {
        // R0>R1<-^-/B0 reads: next R1, no previous, no parent leaf, under the branch of B0. No
        // branch and a branch without a main object both print as /-.
        std::string out;
        for (const auto &r : rto) {
            const KIpotLeaf *pBranchMain = r->pParentBranch ? r->pParentBranch->pMainObj : nullptr;
            out += Name(r.get()) + ">" + Name(r->pNext) + "<" + Name(r->pPrev) + "^" + Name(r->pParentLeaf) +
                   (r->pParentBranch ? "/" + Name(pBranchMain) : std::string("/-")) + " ";
        }
        for (const auto &s : scenery)
            out +=
                Name(s.get()) + ">" + Name(s->pNext) + "[" + Name(s->pLeftBranch) + "|" + Name(s->pRightBranch) + "] ";
        return out;
    }
    std::vector<std::string> PaintOrder() {
        std::vector<std::string> out;
        g_pDraws = &out;
        // Points start within 0 to 2000 and 800 steps of at most 12 add 9600, so no leaf falls
        // outside.
        tree.Paint({-100000, -100000, 100000, 100000}, IPOT_RL_OBJECT);
        g_pDraws = nullptr;
        return out;
    }
};

class IpoOrderTest : public ::testing::Test {
protected:
    IpoOrderTest() {
        g_pGameWorld = &m_Names;
        g_SetIpoTreeHooks(&kHooks);
    }
    ~IpoOrderTest() override {
        g_SetIpoLinearLeafSearch(false);
        g_SetIpoTreeHooks(nullptr);
        g_pGameWorld = nullptr;
    }
    // The same step on both trees: the plain walk on the first, the ordered search on the other.
    template <typename F> void Both(F f) {
        // The search mode is global and must be set before each call. f runs twice, so random
        // values have to be drawn outside it, or the two worlds would part.
        g_SetIpoLinearLeafSearch(true);
        f(m_Linear);
        g_SetIpoLinearLeafSearch(false);
        f(m_Ordered);
    }

    SceneryNames m_Names;
    World m_Linear, m_Ordered;
};

TEST_F(IpoOrderTest, OrderedSearchPlacesAsThePlainWalk) {
    std::mt19937 rng(20261227);
    auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const uint32_t kProps[] = {0, 0x100, 0x200, BUILDIN_FOUR_CORNER};
    // Coarse keys make ties of y and points on base lines common.
    auto point = [&](int span) {
        const int grid = roll(0, 2) == 0 ? 32 : 1;
        return POINT{roll(0, span / grid) * grid, roll(0, span / grid) * grid};
    };
    auto scenery = [&](int span) {
        const POINT a = point(span);
        // A first factor of 0 makes a line of no width, about one time in four.
        const POINT b{a.x + roll(0, 3) * roll(0, 160), a.y + roll(-120, 120)};
        return Scenery{a, b, kProps[roll(0, 3)]};
    };
    for (int trial = 0; trial < 24; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const int span = trial % 2 ? 600 : 2000;
        std::vector<Scenery> branches, lines;
        for (int i = roll(0, 3); i > 0; --i) {
            Scenery s = scenery(span);
            // Forces a width of at least 200, because a vertical base line is ignored as a branch.
            s.b.x = s.a.x + roll(200, 1500);
            branches.push_back(s);
        }
        for (int i = roll(0, 40); i > 0; --i)
            lines.push_back(scenery(span));
        Both([&](World &w) {
            w.tree.SetPermanentBranchPos(-100000, 100000, -100000);
            for (const Scenery &s : branches)
                w.tree.AddBranch(w.AddScenery(s));
            for (const Scenery &s : lines) {
                KIpotBuildinObj *l = w.AddScenery(s);
                if (l->nx == l->nEndX)
                    w.tree.AddLeafPoint(l);
                else
                    w.tree.AddLeafLine(l);
            }
        });
        for (int step = 0; step < 800; ++step) {
            // Out of 100 rolls, 15 add a leaf, 65 move one, 13 remove one, 4 add a line, 2 add a
            // branch and 1 rebuilds. A world without runtime leaves adds one first.
            const int op = roll(0, 99);
            const size_t n = m_Linear.rto.size();
            if (n == 0 || op < 15) {
                const POINT p = point(span);
                Both([&](World &w) { w.tree.AddLeafPoint(w.AddRuntime(p.x, p.y)); });
            } else if (op < 80) {
                // a step, or a jump across the map
                const size_t i = static_cast<size_t>(roll(0, static_cast<int>(n) - 1));
                const bool bJump = roll(0, 4) == 0;
                const POINT d = bJump ? point(span) : POINT{roll(-12, 12), roll(-12, 12)};
                Both([&](World &w) {
                    KIpotRuntimeObj *r = w.rto[i].get();
                    // The lists are ordered by position, so the leaf is taken out before it
                    // changes. It may already be out from an earlier removal, and then this step
                    // puts it back.
                    w.tree.PluckRto(r);
                    r->nx = bJump ? d.x : r->nx + d.x;
                    r->ny = bJump ? d.y : r->ny + d.y;
                    w.tree.AddLeafPoint(r);
                });
            } else if (op < 93) {
                const size_t i = static_cast<size_t>(roll(0, static_cast<int>(n) - 1));
                Both([&](World &w) { w.tree.PluckRto(w.rto[i].get()); });
            } else if (op < 97) {
                const Scenery s = scenery(span);
                // There is no filter on width here, so a vertical line reaches AddLeafLine as
                // well.
                Both([&](World &w) { w.tree.AddLeafLine(w.AddScenery(s)); });
            } else if (op < 99) {
                Scenery s = scenery(span);
                s.b.x = s.a.x + roll(200, 1500);
                Both([&](World &w) { w.tree.AddBranch(w.AddScenery(s)); });
            } else {
                // the scenery goes and comes back; the runtime leaves wait aside meanwhile
                Both([&](World &w) {
                    w.tree.Fell();
                    // The scenery list also holds the former branches, which come back as plain
                    // lines; vertical ones stay out.
                    for (const auto &l : w.scenery) {
                        if (l->nx != l->nEndX)
                            w.tree.AddLeafLine(l.get());
                    }
                    w.tree.StrewRtoLeafs({0, 0, 0, 0});
                });
            }
            ASSERT_EQ(m_Linear.Links(), m_Ordered.Links()) << "step " << step << " op " << op;
            if (step % 100 == 0) {
                ASSERT_EQ(m_Linear.PaintOrder(), m_Ordered.PaintOrder()) << "step " << step;
            }
        }
        EXPECT_EQ(m_Linear.PaintOrder(), m_Ordered.PaintOrder());
        Both([](World &w) {
            // The tree lets go of the leaves before they are freed. Old names must go too: a cut
            // piece at a reused address would be given a former leaf's name.
            w.tree.Clear();
            w.rto.clear();
            w.scenery.clear();
            w.bio.clear();
            w.names.clear();
        });
    }
}

} // namespace
