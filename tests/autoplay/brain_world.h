#pragma once

// The brain on the real core records: the NPC world with the client player at (X, Y) in
// fight mode, the item pool and bag, a skill table, ground objects placed by hand, a wall
// clock and core clock the test sets, and a connected (recording) network client.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "autoplay/player_ai_brain.h"
#include "autoplay/town_trace.h"
#include "core/npc/skill_manager.h"
#include "core/player/item_set.h"
#include "core/player/team.h"
#include "core/world/client_protocol.h"
#include "core/world/core_init.h"
#include "core/world/core_time.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "platform/engine/file_utils.h"
#include "support/item_maker.h"
#include "support/npc_builder.h"
#include "support/npc_world.h"
#include "support/skill_table_writer.h"
#include "tests/autoplay/trace_lines.h"

class BrainWorld : public ::testing::Test {
public:
    static constexpr int X = 5 * 512 + 100, Y = 7 * 1024 + 200;
    enum { ME = testsupport::NpcWorld::PLAYER_NPC };

    BrainWorld() {
        g_SetTimeOfDaySource(Clock);
        SetNow(1000000);
        // The town trace (the brain's own, so it starts afresh) writes into the test's folder.
        m_sWritable = eng::FileUtils::instance().writablePath();
        eng::FileUtils::instance().setWritablePath(world.dir.path());
        ItemSet.Init();
        ObjSet.ClearPool();
        brain.Register();
        world.AddPlayer(X, Y);
        Me().m_ItemList.Init(CLIENT_PLAYER_INDEX);
        brain.Init(CLIENT_PLAYER_INDEX);
        world.net.connected = true;
        MyNpc().m_FightMode = 1;
        MyNpc().m_Camp = MyNpc().m_CurrentCamp = 4;
        world.SetFrame(10);
    }
    ~BrainWorld() override {
        brain.Unregister();
        g_Team[0].m_sMember[0].Name[0] = 0;
        g_Team[0].m_nMemNum = 0;
        ObjSet.ClearPool();
        ItemSet.Init();
        g_OrdinSkillsSetting.Clear();
        g_SkillManager.Init();
        g_SetTimeOfDaySource(nullptr);
        eng::FileUtils::instance().setWritablePath(m_sWritable);
    }

    static KTimeOfDay Clock() { return {s_nNowMs / 1000, (s_nNowMs % 1000) * 1000}; }
    static void SetNow(int64_t ms) {
        s_nNowMs = ms;
        IR_UpdateTime();
    }
    static void Advance(int64_t ms) { SetNow(s_nNowMs + ms); }

    KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    KNpc &MyNpc() { return Npc[ME]; }

    // The skill table from rows and the registry over it.
    void Skills(const testsupport::SkillRows &rows) {
        ASSERT_TRUE(testsupport::WriteSkillTable(world.dir.path(), rows));
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        g_SkillManager.Init();
    }
    // The player learns skill nId at nLevel.
    void Learn(int nId, int nLevel = 1) { MyNpc().m_SkillList.Add(nId, nLevel, 0, 0, 0); }

    // A hostile monster (or player character with nKind 1) at (X + dx, Y + dy).
    KNpc &Hostile(int nIndex, int dx, int dy, int nKind = 0) {
        KNpc &n = world.AddNpc(nIndex, nKind, nKind == 1 ? -1 : 0, X + dx, Y + dy);
        n.m_CurrentLife = n.m_CurrentLifeMax = 100;
        n.m_Doing = do_stand;
        n.m_FightMode = 1;
        // Another camp than the player's: hostile while both fight (players: the player's PK
        // state 2 makes them so).
        n.m_Camp = n.m_CurrentCamp = 2;
        if (nKind == 1)
            MyNpc().m_PKState = 2;
        return n;
    }

    // A ground object of the kind at (X + dx, Y + dy); for items: genre, width, height, detail,
    // magic count and item id as the object message gives them.
    int Ground(int nSlot, int nKind, int dx, int dy, int nGenre = 0, int nDetail = 0, int nMagic = 0, int nWidth = 1,
               int nHeight = 1, int nItemId = 0) {
        KObj &o = Object[nSlot];
        o.Release();
        o.m_nIndex = nSlot;
        o.m_nKind = nKind;
        o.m_dwID = 7000 + nSlot;
        o.m_nSubWorldID = 0;
        int nRegion = -1;
        world.World().Mps2Map(X + dx, Y + dy, &nRegion, &o.m_nMapX, &o.m_nMapY, &o.m_nOffX, &o.m_nOffY);
        o.m_nRegionIdx = nRegion;
        const int info[OBJ_ITEM_INFO_COUNT] = {
            0, nItemId ? nItemId : 500 + nSlot, nGenre, nWidth, nHeight, nDetail, nMagic, 0};
        std::memcpy(o.m_nItemInfo, info, sizeof(info));
        if (ObjSet.m_FreeIdx.IsMember(nSlot))
            ObjSet.m_FreeIdx.Remove(nSlot);
        if (!ObjSet.m_UseIdx.IsMember(nSlot))
            ObjSet.m_UseIdx.Insert(nSlot);
        return nSlot;
    }
    void RemoveGround(int nSlot) {
        Object[nSlot].Release();
        ObjSet.m_UseIdx.Remove(nSlot);
        ObjSet.m_FreeIdx.Insert(nSlot);
    }

    // A pool item, neither bound nor locked, put into the bag at (x, y); its pool index.
    int Bag(const testsupport::ItemSpec &spec, int x, int y) {
        const int n = testsupport::MakePoolItem(spec);
        Item[n].m_btTradeLock = Item[n].m_btDropLock = Item[n].m_btShopLock = 0;
        EXPECT_GT(Me().m_ItemList.Add(n, ITEM_PLACE_BAG, x, y), 0);
        return n;
    }

    // The client messages sent, by id.
    int Sent(int nId) const {
        return static_cast<int>(
            std::count_if(world.net.packets.begin(), world.net.packets.end(),
                          [&](const std::vector<unsigned char> &p) { return !p.empty() && p[0] == nId; }));
    }
    std::vector<std::string> Casts() const { return world.Named("SendClientCmdSkill"); }
    std::vector<std::string> Runs() const { return world.Named("SendClientCmdRun"); }
    void ClearSent() {
        world.net.packets.clear();
        world.rec.calls.clear();
    }

    // Automatic play on with a synchronised bag.
    void Ready() {
        brain.PlayerAIBeginAutoInventorySnapshot();
        brain.CompleteAutoInventorySnapshot();
        brain.SetActiving(KPlayerAIBrain::SWITCH_BUTTON);
        trace.Clear();
    }

    static inline int64_t s_nNowMs = 1000000;
    std::string m_sWritable;
    TraceLines trace;
    testsupport::NpcWorld world;
    KPlayerAIBrain brain;
};
