// Malformed world, NPC, ground-object and missile messages through the payload walk into the
// real handlers on a small world: no finding, every NPC's region slot stays in -1..8 and every
// object keeps its own slot 1..255.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sub_world.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/obj_missile_messages.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "platform/host/log.h"
#include "fuzz_net_client.h"
#include "support/npc_world.h"
#include "support/obj_table_writer.h"

namespace {

const uint8_t kIds[] = {67, 73, 74, 75, 76, 77,  78,  79,  80,  81,  82,  83,  84,  85,  86, 87,
                        88, 89, 90, 91, 92, 116, 122, 123, 126, 130, 131, 142, 150, 159, 163};

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "world messages: %s\n", why);
    std::abort();
}

// Client messages that left, counted at the connection's send seam.
long g_nSends = 0;

class Sink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        const long nBefore = g_nSends;
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        if (g_nSends - nBefore > 2)
            Fail("one message made the client send more than 2 messages");
        return true;
    }
};

// g_pClient, verified by a loopback game server once; every send is captured in memory.
void Connect() {
    CGameClient *client = nettest::ConnectCountingClient(g_nSends);
    if (!client)
        Fail("no loopback connection");
    g_pClient = client;
}

testsupport::NpcWorld *World() {
    static testsupport::NpcWorld *s_pWorld = [] {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        auto *w = new testsupport::NpcWorld; // lives for the process
        Connect();
        g_InitProtocol();
        testsupport::WriteObjData(w->dir.path(), {{{1, "Chest"}, {3, "Box"}, {5, "box.spr"}, {22, "4"}}});
        testsupport::WriteMoneyObj(w->dir.path());
        ObjSet.Init();
        return w;
    }();
    return s_pWorld;
}

// The world as every input finds it: map 5 centred on (5, 7), the own NPC, no other NPC and
// no object, frame 1000.
void PutBack(testsupport::NpcWorld &w) {
    for (int i = 1; i < MAX_OBJECT; ++i)
        if (Object[i].m_nIndex == i && ObjSet.FindID(Object[i].m_dwID) == i)
            Object[i].Remove(false, false);
    for (int i = 1; i < MAX_OBJECT; ++i)
        ObjSet.Remove(i);
    testsupport::RemoveAllNpcs();
    w.World().LoadMapC(testsupport::NpcWorld::MAP_ID, testsupport::NpcWorld::WORLD_ID, g_MakeRegionId(5, 7),
                       5 * 512 + 100, 7 * 1024 + 200, false);
    w.SetFrame(1000);
    g_ObjectRequests.Clear();
    m_bIsPlayerInGame = 0;
    const int n = NpcSet.Add(0, 0, 5 * 512 + 100, 7 * 1024 + 200, 0);
    if (n > 0) {
        Npc[n].m_dwID = 4000;
        Npc[n].m_Kind = 1;
        Player[CLIENT_PLAYER_INDEX].m_nIndex = n;
    }
    w.rec.calls.clear();
    w.world.calls.clear();
}

} // namespace

// The world persists between inputs by design (tables, loaded regions, sound states), so an
// input's allocation count never balances and every input would pay a whole-heap leak scan.
extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv) {
    return nettest::TurnOffPerInputLeakScan(pArgc, pArgv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    testsupport::NpcWorld &w = *World();
    PutBack(w);
    std::vector<uint8_t> payload;
    // 'R' and a payload as it is (the seeds); otherwise messages of the ids built from the input.
    if (nSize > 0 && pData[0] == 'R')
        payload.assign(pData + 1, pData + nSize);
    FuzzedDataProvider fdp(pData, payload.empty() ? nSize : 0);
    while (fdp.remaining_bytes() > 0 && payload.size() < 60000) {
        const uint8_t id = kIds[fdp.ConsumeIntegralInRange<size_t>(0, sizeof(kIds) - 1)];
        const int nTable = g_GetProtocolSize(id);
        size_t nTotal = nTable > 0 ? static_cast<size_t>(nTable) : fdp.ConsumeIntegralInRange<size_t>(3, 4096);
        std::vector<uint8_t> m = fdp.ConsumeBytes<uint8_t>(nTotal);
        m.resize(nTotal, 0);
        m[0] = id;
        if (nTable < 0) {
            m[1] = static_cast<uint8_t>((nTotal - 1) & 0xFF);
            m[2] = static_cast<uint8_t>((nTotal - 1) >> 8);
        }
        payload.insert(payload.end(), m.begin(), m.end());
    }
    // An exact-size copy: a read past the last message is a read past the buffer.
    std::vector<uint8_t> exact(payload);
    Sink sink;
    g_WalkNetPayload(exact.data(), exact.size(), sink, nullptr);
    for (int i = NpcSet.GetNextIdx(0); i > 0; i = NpcSet.GetNextIdx(i))
        if (Npc[i].m_RegionIndex < -1 || Npc[i].m_RegionIndex >= MAX_REGION)
            Fail("NPC region slot outside -1..8");
    for (int i = ObjSet.GetNextIdx(0); i > 0; i = ObjSet.GetNextIdx(i))
        if (i >= MAX_OBJECT || Object[i].m_nIndex != i)
            Fail("object outside its slot");
    return 0;
}
