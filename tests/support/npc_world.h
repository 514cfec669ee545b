#pragma once

// A sub world with a loaded 3x3 window and the NPC pool, for the NPC tests: the window of
// map 5 centred on region (5, 7) (regions 512 x 1024 map units), recorders for the stand-ins,
// the scene place, the main scene, the network client and the notifications, and an
// "NpcS.txt" template table made with the tab writer.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/npc_template.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/obj.h"
#include "support/core_pools.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/director.h"
#include "support/core_fakes.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "support/tab_writer.h"

namespace testsupport {

// Keeps the system messages: text (TCVN3), type, sub-kind and third byte.
class SystemMessageRecorder final : public IClientCallback {
public:
    SystemMessageRecorder() { l_pDataChangedNotifyFunc = this; }
    ~SystemMessageRecorder() { l_pDataChangedNotifyFunc = nullptr; }
    SystemMessageRecorder(const SystemMessageRecorder &) = delete;
    SystemMessageRecorder &operator=(const SystemMessageRecorder &) = delete;
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t) override {
        if (uId != CORE_NOTIFY_SYSTEM_MESSAGE || !p1)
            return;
        const KSystemMessage *m = reinterpret_cast<const KSystemMessage *>(p1);
        messages.push_back(std::string(m->szMessage, strnlen(m->szMessage, sizeof(m->szMessage))) + "|" +
                           std::to_string(m->eType) + "/" + std::to_string(m->byConfirmType) + "/" +
                           std::to_string(m->byPriority));
    }
    std::vector<std::string> messages;
};

class NpcWorld {
public:
    enum { PLAYER_NPC = 100, MAP_ID = 5, WORLD_ID = 77, CENTRE_X = 5, CENTRE_Y = 7 };

    NpcWorld() : place(&rec), world(&rec), net(&rec) {
        for (auto &p : g_pNpcTemplate) {
            delete p;
            p = nullptr;
        }
        UseDataRoot(dir.path());
        eng::Director::instance().reset();
        eng::Director::instance().setFrameSize(960, 640);
        WriteMapList(dir.path(), {{MAP_ID, "test", "Test Town"}});
        SubWorld[0].LoadMapC(MAP_ID, WORLD_ID, g_MakeRegionId(CENTRE_X, CENTRE_Y), CENTRE_X * 512 + 100,
                             CENTRE_Y * 1024 + 200, false);
        SetTemplates({{"Name", "Kind", "Camp"}, {"monster", "0", "1"}});
        NpcSet.Init();
        rec.calls.clear();
    }
    ~NpcWorld() {
        for (auto &p : g_pNpcTemplate) {
            delete p;
            p = nullptr;
        }
        std::memset(g_ShownPlayers, 0, sizeof(g_ShownPlayers));
        NpcSet.Init(); // the used list names this world's NPCs; the next test starts empty
        eng::Director::instance().reset();
        ClearDataRoot();
    }
    NpcWorld(const NpcWorld &) = delete;
    NpcWorld &operator=(const NpcWorld &) = delete;

    // "\settings\NpcS.txt" as g_NpcSetting holds it: a header line, then one row per template.
    void SetTemplates(const std::vector<std::vector<std::string>> &rows) {
        const std::string text = TabText(rows);
        g_NpcSetting.LoadFromBuffer(text.data(), text.size());
    }

    KSubWorld &World() { return SubWorld[0]; }

    // Adds NPC slot nIndex of the kind and template at map point (x, y) as the NPC set does:
    // reset, load, place, link into the region and mark the cell. -1 or -2 make a player body.
    KNpc &AddNpc(int nIndex, int nKind, int nTemplate, int x, int y) {
        KNpc &n = Npc[nIndex];
        NpcSet.TakeIndex(nIndex); // in the set's used list, as KNpcSet::Add leaves it
        n.Remove();
        n.m_Index = nIndex;
        n.Load(nTemplate, 1);
        n.m_Kind = static_cast<uint8_t>(nKind);
        n.m_dwID = 1000 + nIndex;
        int nSlot = -1;
        World().Mps2Map(x, y, &nSlot, &n.m_MapX, &n.m_MapY, &n.m_OffX, &n.m_OffY);
        n.m_RegionIndex = nSlot;
        n.m_SubWorldIndex = 0;
        n.m_OriginX = x;
        n.m_OriginY = y;
        n.m_LastSyncFrame = World().m_dwCurrentTime;
        if (nSlot >= 0) {
            n.m_RegionId = World().m_Region[nSlot].m_RegionID;
            World().m_Region[nSlot].AddNpc(nIndex);
            n.MarkCell();
        }
        return n;
    }
    // The client player's NPC: slot PLAYER_NPC, a male player body.
    KNpc &AddPlayer(int x, int y) {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = PLAYER_NPC;
        KNpc &n = AddNpc(PLAYER_NPC, 1, -1, x, y);
        n.m_PlayerIndex = CLIENT_PLAYER_INDEX;
        return n;
    }

    void SetFrame(unsigned int dwFrame) { World().m_dwCurrentTime = dwFrame; }
    // Logic frames through the world set's main loop (which advances the world frame).
    void Step(int nFrames = 1) {
        KSubWorldSet set;
        for (int i = 0; i < nFrames; ++i)
            set.MainLoop();
    }
    bool CellMarked(const KNpc &n) const {
        return n.m_RegionIndex >= 0 && SubWorld[0].m_Region[n.m_RegionIndex].IsNpcCellSet(n.m_MapX, n.m_MapY);
    }
    std::vector<std::string> Named(const std::string &name) const { return rec.Named(name); }

    coretest::Pools pools; // first made, last freed
    TempDir dir;
    StandInRecorder rec;
    FakeScenePlace place;
    FakeGameWorld world;
    FakeNetClient net;
    SystemMessageRecorder notes;
};

// Takes every NPC out of its region cell and the pool, as the fuzz targets do between inputs.
inline void RemoveAllNpcs() {
    for (int i = NpcSet.GetNextIdx(0); i > 0;) {
        const int nNext = NpcSet.GetNextIdx(i);
        KNpc &n = Npc[i];
        if (n.m_RegionIndex >= 0 && n.m_RegionIndex < MAX_REGION && SubWorld->m_Region) {
            n.ReleaseCell();
            SubWorld->m_Region[n.m_RegionIndex].RemoveNpc(i, false);
        }
        n.m_RegionIndex = -1;
        NpcSet.Remove(i);
        i = nNext;
    }
    NpcSet.Init();
}

} // namespace testsupport
