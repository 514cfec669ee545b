/*
 * Drives single object records through their life: stepping until removal, state changes with
 * their sounds, item phases, directions, drawing, distance, and the closing of a region. The fakes
 * note what a record tells its surroundings: m_Rec the scene and place calls, m_Audio the sounds,
 * m_Scene the draw requests. Tests clear these lists after the setup so that the expected text
 * covers the tested action alone. Some tests change globals such as the random source, g_pSound or
 * the visible size and must put them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "core/npc/npc.h"
#include "core/world/core_draw.h"
#include "obj_fixture.h"

namespace {

using namespace objtest;
using Calls = std::vector<std::string>;

// As the random source, 0 meets the chance of a random sound on each step.
int AlwaysZero() {
    return 0;
}

class ObjStep : public ObjTest {
protected:
    // The object's slot is free again and its region has no node for it.
    bool Gone(int i) {
        // The slot must be at the front of the free list, so call this right after the removal,
        // before another slot is freed.
        std::vector<int> free = FreeList();
        return Object[i].m_nIndex == 0 && !free.empty() && free.front() == i &&
               World().m_Region[Slot(5, 7)].GetObjNode(i) == nullptr && !ObjSet.m_UseIdx.IsMember(i);
    }
    // Given m_Rec, the scene writes into the same list as the KScenePlaceC calls, so a test can
    // check their order.
    testsupport::FakeGameWorld m_Scene{&m_Rec};
};

// The scene's node goes first, then the place's entry. No move comes before them, so the step that
// ends the life does not place the object once more.
TEST_F(ObjStep, CorpseGoesOnItsFirstStepWithLifeOne) {
    const int i = Add(D_BODY);
    m_Rec.calls.clear();
    Step(i);
    EXPECT_TRUE(Gone(i));
    EXPECT_EQ(m_Rec.calls, (Calls{"MoveObject 6 " + std::to_string(i) + " 0 1 0 0 0",
                                  "KScenePlaceC::RemoveObject 2 " + std::to_string(i)}))
        << "no sound, no leaf move";
    EXPECT_EQ(Plays(), 0);
    EXPECT_FALSE(Object[i].Activate()) << "a free record left in a region fails, so the region drops it";
}

// With a life of 0 they still last 53 steps and go on the next. That removing step returns true,
// unlike Activate on a record that is already free.
TEST_F(ObjStep, ItemAndMoneyGoOnThe54thStepAfterTheirLife) {
    for (int id : {D_ITEM, D_MONEY}) {
        const int i = Add(id);
        ASSERT_EQ(Object[i].m_nLifeTime, 0);
        Step(i, 53);
        EXPECT_EQ(Object[i].m_nIndex, i) << id;
        EXPECT_TRUE(Object[i].Activate());
        EXPECT_TRUE(Gone(i)) << id;
    }
}

TEST_F(ObjStep, RemovalSounds) {
    // Asking for the sound is not enough, the kind decides: money plays it and an item does not.
    const int money = Add(D_MONEY);
    Object[money].Remove(true);
    EXPECT_EQ(Plays(), 1);
    const int item = Add(D_ITEM);
    Object[item].Remove(true);
    EXPECT_EQ(Plays(), 1) << "items leave silently";

    // Keeping the slot leaves the record and its region node in place.
    const int kept = Add(D_ITEM);
    Object[kept].Remove(false, true);
    EXPECT_EQ(Object[kept].m_nIndex, kept);
    EXPECT_NE(World().m_Region[Slot(5, 7)].GetObjNode(kept), nullptr);
}

// The second argument of SetState asks for the sound, while DoorClose asks for it itself. Closing
// a closed door changes nothing and stays silent. The play count runs on through the whole test,
// so each expected number includes the earlier sounds.
TEST_F(ObjStep, DoorsAndBoxes) {
    const int door = Add(D_DOOR);
    ASSERT_EQ(Object[door].m_nState, 0);
    Object[door].SetState(1, 0);
    EXPECT_EQ(Object[door].m_nState, 1);
    EXPECT_EQ(Plays(), 0);
    Object[door].SetState(0, 0);
    Object[door].SetState(1, 1);
    EXPECT_EQ(Plays(), 1);
    Object[door].DoorClose();
    EXPECT_EQ(Object[door].m_nState, 0);
    EXPECT_EQ(Plays(), 2) << "a change of its own plays the sound";
    Object[door].DoorClose();
    EXPECT_EQ(Plays(), 2);

    const int box = Add(D_BOX);
    Object[box].SetState(1, 0);
    EXPECT_EQ(Object[box].m_nOpenTimer, 90);
    Object[box].SetState(0, 0);
    EXPECT_EQ(Object[box].m_nOpenTimer, 0);
    EXPECT_EQ(Plays(), 2);
    Object[box].SetState(-1, 1);
    EXPECT_EQ(Object[box].m_nState, 0);
    EXPECT_EQ(Plays(), 2) << "a negative state changes nothing";

    const int prop = Add(D_PROP);
    Object[prop].SetState(1, 0);
    EXPECT_EQ(Object[prop].m_nOpenTimer, 30);
}

// In state 1 a prop neither advances its frame nor sends a draw request; back in state 0 it is
// drawn with its name.
TEST_F(ObjStep, PropsDrawOnlyWhileIdle) {
    const int prop = Add(D_PROP, 1);
    const int frame = Object[prop].m_cImage.m_nCurFrame;
    Step(prop, 10);
    EXPECT_EQ(Object[prop].m_cImage.m_nCurFrame, frame);
    m_Scene.calls.clear();
    Object[prop].Draw();
    EXPECT_TRUE(m_Scene.calls.empty());
    Object[prop].SetState(0);
    Step(prop);
    Object[prop].Draw();
    EXPECT_EQ(m_Scene.calls, Calls{"DrawPrimitives_Obj " + std::to_string(prop) + " 255 255 255 Well"});
}

TEST_F(ObjStep, LeafFollowsTheObject) {
    const int deco = Add(D_DECORATION);
    m_Rec.calls.clear();
    Step(deco);
    const std::string pos = std::to_string(X()) + " " + std::to_string(Y());
    // The last number is the paint layer: 6 for the decoration, 5 for the money below.
    EXPECT_EQ(m_Rec.calls, Calls{"KScenePlaceC::MoveObject 2 " + std::to_string(deco) + " " + pos + " 0 6"});
    EXPECT_NE(Object[deco].m_uLeaf, 0u);
    const int money = Add(D_MONEY);
    m_Rec.calls.clear();
    Step(money);
    EXPECT_EQ(m_Rec.calls, Calls{"KScenePlaceC::MoveObject 2 " + std::to_string(money) + " " + pos + " 0 5"});
    // Removal takes the leaf out.
    m_Rec.calls.clear();
    Object[deco].Remove(false);
    EXPECT_EQ(m_Rec.calls, (Calls{"MoveObject 6 " + std::to_string(deco) + " 0 1 0 0 0",
                                  "KScenePlaceC::RemoveObject 2 " + std::to_string(deco)}));
}

TEST_F(ObjStep, ItemPhases) {
    const int gem = Add(D_SHINING_ITEM);
    Step(gem);
    EXPECT_EQ(Object[gem].m_nPhase, OBJ_PHASE_SHINE);

    // Without the shine flag and with the chance never met, idle stays idle at the start frame.
    g_SetRandSource([] { return 2147483646; });
    const int sword = Add(D_ITEM, -1, -1, 3);
    Step(sword);
    EXPECT_EQ(Object[sword].m_nPhase, OBJ_PHASE_IDLE);
    EXPECT_EQ(Object[sword].m_cImage.m_nCurFrame, 0);
    g_SetRandSource(nullptr);

    // The drop animation runs on the second picture, then the item idles.
    KObjItemInfo info;
    info.m_nMovieFlag = 1;
    const int dropped = ObjSet.ClientAdd(0, D_ITEM, -1, -1, 0, X(), Y(), info);
    m_Rec.calls.clear();
    Step(dropped);
    EXPECT_EQ(Object[dropped].m_nPhase, OBJ_PHASE_DROP);
    const std::string move = m_Rec.Named("KScenePlaceC::MoveObject").back();
    EXPECT_EQ(move.substr(move.size() - 2), " 6") << "dropping, it paints in the object layer";
    // A marker value that the change from drop to idle must reset to 0.
    Object[dropped].m_Image.uImage = 77;
    Step(dropped, 4);
    EXPECT_EQ(Object[dropped].m_nPhase, OBJ_PHASE_IDLE);
    EXPECT_EQ(Object[dropped].m_Image.uImage, 0u) << "the request's frame state restarts";
}

TEST_F(ObjStep, RandomSoundsAndTheirConditions) {
    const int src = Add(D_RAND_SOUND);
    // The fixed seed keeps the run repeatable. The bounds accept from one sound in 1000 steps up
    // to one in about 333.
    std::srand(1);
    Step(src, 50000);
    EXPECT_GE(Plays(), 50);
    EXPECT_LE(Plays(), 150);

    g_SetRandSource(AlwaysZero);
    m_Audio.clearCalls();
    Step(src, 10);
    EXPECT_EQ(Plays(), 10) << "every chance met plays";
    struct {
        const char *what;
        std::function<void()> off, on;
    } cases[] = {
        {"effect volume 0", [] { SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0); },
         [] { SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 1); }},
        {"no second folder", [] { m_PreDownloadDirPath.clear(); },
         [this] { m_PreDownloadDirPath = m_Dir.path() + "/"; }},
        {"no audio", [] { g_pSound = nullptr; }, [this] { g_pSound = &m_Audio; }},
    };
    // The zero source is still set, so silence over 1000 steps must come from the condition
    // switched off. It is switched on again before the check, so a failing case does not affect
    // the next.
    for (auto &c : cases) {
        m_Audio.clearCalls();
        c.off();
        Step(src, 1000);
        c.on();
        EXPECT_EQ(Plays(), 0) << c.what;
    }
    g_SetRandSource(nullptr);
}

// SetDir answers 1 for a real change and 0 for the present direction or one outside 0 to 63, which
// leaves the old value. With two directions each covers 64 / 2 = 32 steps, so SetImageDir(1),
// which works the other way, sets m_nDir to 32.
TEST_F(ObjStep, Directions) {
    const int two = Add(D_TWO_DIRS);
    ASSERT_EQ(Object[two].m_nDir, 32);
    EXPECT_EQ(Object[two].SetDir(32), 0);
    EXPECT_EQ(Object[two].SetDir(64), 0);
    EXPECT_EQ(Object[two].SetDir(-1), 0);
    EXPECT_EQ(Object[two].m_nDir, 32);
    EXPECT_EQ(Object[two].SetDir(0), 1);
    EXPECT_EQ(Object[two].m_cImage.m_nCurDir, 0);
    EXPECT_EQ(Object[two].m_cImageDrop.m_nCurDir, 0);
    Object[two].SetImageDir(1);
    EXPECT_EQ(Object[two].m_nDir, 32);
    EXPECT_EQ(Object[two].m_cImage.m_nCurDir, 1);

    Object[two].SetIndex(-5);
    EXPECT_EQ(Object[two].m_nIndex, 0);
    Object[two].SetIndex(two);
    Object[two].SetLifeTime(-5);
    EXPECT_EQ(Object[two].m_nLifeTime, 0);
}

// Both the failed Activate and the region's walk meet the bad record, but it may be given up just
// once: one entry in the free list and one RemoveObject call. A second entry would hand the slot
// to two owners.
TEST_F(ObjStep, InconsistentRecordFailsAndIsRemovedOnce) {
    const int i = Add(D_DECORATION);
    // The step gives the object its leaf, so the removal has one to take out.
    Step(i);
    Object[i].m_nKind = 12;
    KRegion &r = World().m_Region[Slot(5, 7)];
    m_Rec.calls.clear();
    EXPECT_FALSE(Object[i].Activate());
    // Set again so that the region's walk meets kind 12 whatever the failed call left in the
    // record.
    Object[i].m_nKind = 12;
    r.NewRegActivate();
    EXPECT_EQ(r.GetObjNode(i), nullptr);
    EXPECT_FALSE(ObjSet.m_UseIdx.IsMember(i));
    std::vector<int> free = FreeList();
    EXPECT_EQ(std::count(free.begin(), free.end(), i), 1);
    EXPECT_EQ(m_Rec.Named("KScenePlaceC::RemoveObject").size(), 1u) << "its leaf goes once";

    const int j = Add(D_DECORATION);
    Object[j].m_nIndex = j + 1; // not its own slot
    EXPECT_FALSE(Object[j].Activate());
}

class ObjDraw : public ObjTest {
protected:
    Calls Drawn(int i) {
        m_Scene.calls.clear();
        Object[i].Draw();
        return m_Scene.calls;
    }
    testsupport::FakeGameWorld m_Scene;
};

TEST_F(ObjDraw, Requests) {
    const int item = Add(D_ITEM, -1, -1, 3);
    Object[item].m_Image.Color = 0x00123456;
    EXPECT_EQ(Drawn(item), Calls{"DrawPrimitives_Obj " + std::to_string(item) + " 255 255 255 Sword"});
    // This refers to the scene's own copy, which the next draw overwrites, so the checks must come
    // before the second Drawn call.
    const KRUImage &r = m_Scene.lastObjImage;
    EXPECT_EQ(r.Color, 0xFF123456u);
    EXPECT_EQ(r.nType, 0);
    EXPECT_EQ(r.nPoints, 1);
    EXPECT_EQ(r.bRenderFlag, 1);
    EXPECT_EQ(r.nISPosition, -1);
    EXPECT_EQ(r.nFrame, 3);
    EXPECT_STREQ(r.szImage, "sword.spr");
    EXPECT_EQ(r.oPosition.nX, X());
    EXPECT_EQ(r.oPosition.nY, Y());
    EXPECT_EQ(r.oPosition.nZ, 0);

    KObjItemInfo info;
    info.m_nMovieFlag = 1;
    const int dropped = ObjSet.ClientAdd(0, D_ITEM, -1, -1, 2, X(), Y(), info);
    Drawn(dropped);
    EXPECT_STREQ(m_Scene.lastObjImage.szImage, "drop.spr");
    EXPECT_EQ(m_Scene.lastObjImage.nFrame, 2);
}

// A dash marks a request without a name: items, money and props show theirs, but decorations,
// boxes and doors do not.
TEST_F(ObjDraw, NamesByKind) {
    struct {
        int id;
        const char *name;
    } cases[] = {
        {D_ITEM, "Sword"}, {D_MONEY, "Gold"}, {D_PROP, "Well"}, {D_DECORATION, "-"}, {D_BOX, "-"}, {D_DOOR, "-"},
    };
    for (auto &c : cases) {
        const int i = Add(c.id);
        EXPECT_EQ(Drawn(i), Calls{"DrawPrimitives_Obj " + std::to_string(i) + " 255 255 255 " + c.name}) << c.id;
    }
}

// Each change to the item is taken back before the next one. The last call draws it once, which
// shows that nothing else was holding it back.
TEST_F(ObjDraw, NothingToDraw) {
    const int item = Add(D_ITEM);
    Object[item].m_bHidden = 1;
    EXPECT_TRUE(Drawn(item).empty()) << "hidden";
    Object[item].m_bHidden = 0;
    for (int slot : {-1, 9}) {
        Object[item].m_nRegionIdx = slot;
        EXPECT_TRUE(Drawn(item).empty()) << slot;
    }
    Object[item].m_nRegionIdx = Slot(5, 7);
    EXPECT_TRUE(Drawn(200).empty()) << "a free slot";
    const int blank = Add(D_RAND_SOUND);
    EXPECT_TRUE(Drawn(blank).empty()) << "no picture";
    g_pGameWorld = nullptr;
    Object[item].Draw();
    g_pGameWorld = &m_Scene;
    EXPECT_TRUE(m_Scene.calls.empty()) << "no main scene";
    EXPECT_EQ(Drawn(item).size(), 1u);
}

// With the focus 5000 units to the side, the paint hook makes a single MoveObject call; with the
// focus on the object it makes two calls.
TEST_F(ObjDraw, PaintHookOffScreenOnlyRemovesTheNode) {
    const int item = Add(D_ITEM);
    g_SetVisibleSize(960, 640);
    m_Place.nFocusX = X() + 5000;
    m_Place.nFocusY = Y();
    m_Scene.calls.clear();
    CoreDrawGameObj(CORE_OBJ_GROUND, item, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(m_Scene.calls, Calls{"MoveObject 6 " + std::to_string(item) + " 0 1 " + std::to_string(X()) + " " +
                                   std::to_string(Y()) + " 0"});
    m_Place.nFocusX = X();
    m_Scene.calls.clear();
    CoreDrawGameObj(CORE_OBJ_GROUND, item, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(m_Scene.calls.size(), 2u);
    g_SetVisibleSize(0, 0);
}

// Within a region the distance comes from cells of 32 units and offsets of 1/1024 unit, between
// regions from map positions. An NPC in another subworld gives 0xFFFFFFFF.
TEST_F(ObjTest, DistanceAndPan) {
    const int i = Add(D_DECORATION);
    KObj &o = Object[i];
    o.m_nMapX = 3;
    o.m_nMapY = 4;
    o.m_nOffX = o.m_nOffY = 0;
    KNpc &n = Npc[7];
    n.m_SubWorldIndex = 0;
    n.m_RegionIndex = o.m_nRegionIdx;
    n.m_MapX = 5;
    n.m_MapY = 4;
    n.m_OffX = 1024;
    n.m_OffY = 0;
    EXPECT_EQ(o.GetDistanceSquare(7), 4225u) << "((0 - 1024) >> 10) + (3 - 5) x 32 = -65";

    // Across slots the map positions: the NPC at the corner of the next region.
    n.m_RegionIndex = Slot(6, 7);
    // This is the map point (3072, 7168). The object's x is 2560 + 3 x 32 = 2656, so dx is 416.
    n.m_MapX = n.m_MapY = n.m_OffX = n.m_OffY = 0;
    int ox = 0, oy = 0;
    o.GetMpsPos(&ox, &oy);
    EXPECT_EQ(ox, 2560 + 96);
    const int64_t dx = 3072 - ox, dy = 7168 - oy;
    EXPECT_EQ(o.GetDistanceSquare(7), static_cast<uint32_t>(dx * dx + dy * dy));
    n.m_SubWorldIndex = 1;
    EXPECT_EQ(o.GetDistanceSquare(7), 0xFFFFFFFFu);

    // The player's NPC is at x 3072, so the pan is (2656 - 3072) x 5 = -2080, negative for an
    // object to the left.
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 7;
    EXPECT_EQ(o.GetSoundPan(), (ox - 3072) * 5);
    EXPECT_EQ(o.GetSoundVolume(), 0);
}

// The square is as large as one cell of the 3 x 3 grid. The result is stored row by row: the
// corner cells get four different codes, 5 and 4 in the first row, 3 and 2 in the last, and the
// other five cells get 1.
TEST(ObjBar, PolygonToCells) {
    KPolygon square;
    for (POINT p : {POINT{0, 0}, POINT{10, 0}, POINT{10, 10}, POINT{0, 10}})
        square.AddPointToVertex(p);
    uint8_t out[9];
    std::memset(out, 0xEE, sizeof(out));
    KObj::PolygonChangeToBar(square, 10, 10, 3, 3, out, sizeof(out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 9), (std::vector<uint8_t>{5, 1, 4, 1, 1, 1, 3, 1, 2}));

    uint8_t one = 0xEE;
    KPolygon far;
    for (POINT p : {POINT{1000, 1000}, POINT{1001, 1000}, POINT{1001, 1001}})
        far.AddPointToVertex(p);
    KObj::PolygonChangeToBar(far, 1, 1, 1, 1, &one, 1);
    EXPECT_EQ(one, 1);

    std::memset(out, 0xEE, sizeof(out));
    // None of these four calls may write: 8 bytes are too few for 9 cells, the buffer is null, a
    // cell width is 0, and 0x10000 x 0x10000 is 2^32, which becomes 0 in 32 bits and would then
    // seem to fit.
    KObj::PolygonChangeToBar(square, 10, 10, 3, 3, out, 8);
    KObj::PolygonChangeToBar(square, 10, 10, 3, 3, nullptr, 9);
    KObj::PolygonChangeToBar(square, 0, 10, 3, 3, out, 9);
    KObj::PolygonChangeToBar(square, 10, 10, 0x10000, 0x10000, out, 9);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 9), std::vector<uint8_t>(9, 0xEE)) << "nothing written";
}

// A constructed record belongs nowhere: its region fields are -1 and its index is 0, the slot that
// is not handed out.
TEST(ObjRecord, ConstructedReleased) {
    KObj o;
    EXPECT_EQ(o.m_dwID, 0xFFFFFFFFu);
    EXPECT_EQ(o.m_nBelongRegion, -1);
    EXPECT_EQ(o.m_nRegionIdx, -1);
    EXPECT_EQ(o.m_nIndex, 0);
    EXPECT_EQ(o.m_btNameColor[0], 255);
    EXPECT_EQ(o.m_btNameColor[2], 255);
    EXPECT_EQ(o.m_Polygon.GetVertexNumber(), 0);
    EXPECT_EQ(o.m_uLeaf, 0u);
}

// A region closed with three objects gives each slot back once and releases each record.
TEST_F(ObjTest, RegionCloseFreesEachSlotOnce) {
    const int a = Add(D_DECORATION), b = Add(D_ITEM), c = Add(D_OBSTACLE);
    ASSERT_GT(c, 0);
    KRegion &r = World().m_Region[Slot(5, 7)];
    m_Rec.calls.clear();
    r.Close();
    EXPECT_EQ(ObjSet.m_UseIdx.GetCount(), 0);
    std::vector<int> free = FreeList();
    // The whole pool without slot 0. The counts below show that no slot was lost or put back
    // twice.
    EXPECT_EQ(free.size(), 255u);
    for (int i : {a, b, c}) {
        EXPECT_EQ(std::count(free.begin(), free.end(), i), 1) << i;
        EXPECT_EQ(Object[i].m_nIndex, 0);
        EXPECT_EQ(Object[i].m_nKind, 0);
    }
    EXPECT_TRUE(m_Rec.Named("KScenePlaceC::ClearObstacle").empty()) << "the region's nodes were gone first";
}

} // namespace
