// The player, item, skill and state messages with any bytes, walked into the real handlers on a
// hand-made world with item and skill tables: no finding, no message makes the client send more
// than 2 messages, the item list never names a free pool slot and the pool never holds more than
// 511 items. An input starting with 'R' is a payload as it is (the seeds).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/skill_manager.h"
#include "core/player/auction_item.h"
#include "core/player/buy_sell.h"
#include "core/player/equip_item.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/store_item.h"
#include "core/world/auto_play.h"
#include "core/world/core_init.h"
#include "core/world/sub_world.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "net/net_client_link.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "platform/host/log.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/item_table_writer.h"
#include "fuzz_net_client.h"
#include "support/skill_table_writer.h"

namespace {

const uint8_t kIds[] = {68,  69,  70,  93,  104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 121, 124, 125, 128,
                        129, 136, 138, 139, 140, 141, 143, 144, 149, 151, 156, 157, 158, 160, 161, 248, 249, 250};

enum { OWN = 3 };
constexpr uint32_t kOwnId = 4000;

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "item and skill messages: %s\n", why);
    std::abort();
}

// Client messages that left, counted at the connection's send seam.
long g_nSends = 0;

// Automatic play whose money-reply answer the input chooses.
class AutoPlay final : public KAutoPlayMarks {
public:
    int NoteAutoMoneyReply(const unsigned char *, int) override { return accept; }
    int accept = 0;
};
AutoPlay *g_pAuto = nullptr;

void CheckPools() {
    if (ItemSet.GetUsedCount() > MAX_ITEM - 1)
        Fail("pool holds more than 511 items");
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    for (PlayerItem *p = list.GetFirstItem(); p && p->nIdx; p = list.GetNextItem()) {
        bool bUsed = false;
        for (int i = ItemSet.GetFirstUsed(); i && !bUsed; i = ItemSet.GetNextUsed(i))
            bUsed = i == p->nIdx;
        if (!bUsed)
            Fail("item list names a free pool slot");
    }
}

class Sink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        const long nBefore = g_nSends;
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        if (g_nSends - nBefore > 2)
            Fail("one message made the client send more than 2 messages");
        CheckPools();
        return true;
    }
};

testsupport::SkillRow Skill(int nId, const char *attrib, int nStyle) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", std::to_string(nStyle)}, {"Attrib", attrib}};
}

// Made once for the process: pools, tables, the pool's settings, the registry and g_pClient on a
// loopback game server whose sends are counted in memory.
void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    static testsupport::TempDir *dir = new testsupport::TempDir();
    testsupport::UseDataRoot(dir->path());
    testsupport::ItemTableWriter w(dir->path());
    w.Records("MeleeWeapon.txt", 4).Records("Armor.txt", 2).Records("potion.txt", 3).Records("GoldEquip.txt", 2);
    w.Abrade("WarningBaseline", "10");
    if (!w.Write())
        Fail("item tables");
    if (!testsupport::WriteSkillTable(dir->path(), {Skill(1, "3", 0), Skill(2, "65536", 1), Skill(3, "-1", 0),
                                                    Skill(4, "5", 4), Skill(30, "2", 2)}))
        Fail("skill table");
    static coretest::Pools *s_pPools = new coretest::Pools(); // lives for the process
    (void)s_pPools;
    NpcSet.Init();
    ItemSet.Init();
    if (!ItemGen.Init())
        Fail("item generator");
    g_OrdinSkillsSetting.Load("\\settings\\Skills.txt");
    g_SkillManager.Init();
    g_InitProtocol();
    g_pAuto = new AutoPlay();
    g_SetAutoPlay(g_pAuto);

    CGameClient *client = nettest::ConnectCountingClient(g_nSends);
    if (!client)
        Fail("no loopback connection");
    g_pClient = client;
    g_InstallNetClient();
}

template <typename T> void Renew(T &x) {
    x.~T();
    new (&x) T();
}

// The world as every input finds it: no item anywhere, a fresh player bound to its NPC.
void PutBack() {
    g_cEquipItem.Clear();
    g_cStoreItem.Clear();
    g_cAuctionItem.Clear();
    Player[CLIENT_PLAYER_INDEX].m_ItemList.RemoveAll();
    for (int i = ItemSet.GetFirstUsed(); i; i = ItemSet.GetFirstUsed())
        ItemSet.Remove(i);
    Renew(Player[CLIENT_PLAYER_INDEX]);
    Renew(Npc[OWN]);
    KNpc &n = Npc[OWN];
    n.m_Index = OWN;
    n.m_dwID = kOwnId;
    n.m_Kind = 1;
    n.m_SkillList.m_nNpcIndex = OWN;
    n.m_CurrentLifeMax = 1000;
    n.m_CurrentManaMax = 500;
    n.m_CurrentStaminaMax = 300;
    NpcSet.Init();
    NpcSet.TakeIndex(OWN);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.SetPlayerIndex(CLIENT_PLAYER_INDEX);
    me.m_nIndex = OWN;
    me.m_ItemList.Init(CLIENT_PLAYER_INDEX);
    m_bIsPlayerInGame = 0;
    g_pAuto->accept = 0;
}

void PutLE(std::vector<uint8_t> &m, size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < m.size(); ++i)
        m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Points the message at what the world holds, so the handlers go past their guards: the own
// NPC's id, a few item ids, small item modes.
void Aim(std::vector<uint8_t> &m, FuzzedDataProvider &in) {
    const uint32_t uItem = in.ConsumeIntegralInRange<uint32_t>(1, 4);
    switch (m[0]) {
    case 68:
        PutLE(m, 1, kOwnId);
        break;
    case 109:
        PutLE(m, 1, in.ConsumeIntegralInRange<uint32_t>(0, 3));
        PutLE(m, 5, uItem);
        break;
    case 110:
    case 149:
        PutLE(m, 1, uItem);
        break;
    default:
        break;
    }
}

} // namespace

// The world persists between inputs by design (tables, the connection), so an input's
// allocation count never balances and every input would pay a whole-heap leak scan.
extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv) {
    return nettest::TurnOffPerInputLeakScan(pArgc, pArgv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Start();
    PutBack();
    std::vector<uint8_t> payload;
    if (nSize > 0 && pData[0] == 'R') {
        payload.assign(pData + 1, pData + nSize);
        g_pAuto->accept = 1;
        m_bIsPlayerInGame = 1;
    }
    FuzzedDataProvider in(pData, payload.empty() ? nSize : 0);
    if (in.remaining_bytes() > 0) {
        g_pAuto->accept = in.ConsumeBool();
        m_bIsPlayerInGame = in.ConsumeBool();
        Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFlag = in.ConsumeBool();
        Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFigure = in.ConsumeBool();
    }
    while (in.remaining_bytes() > 0 && payload.size() < 60000) {
        const uint8_t nId = kIds[in.ConsumeIntegralInRange<size_t>(0, sizeof(kIds) - 1)];
        const int nFixed = g_GetProtocolSize(nId);
        const bool bAim = in.ConsumeBool();
        const size_t nTotal = nFixed > 0 ? static_cast<size_t>(nFixed) : in.ConsumeIntegralInRange<size_t>(3, 4096);
        std::vector<uint8_t> m = in.ConsumeBytes<uint8_t>(nTotal);
        m.resize(nTotal, 0);
        m[0] = nId;
        if (nFixed <= 0) {
            m[1] = static_cast<uint8_t>((nTotal - 1) & 0xFF);
            m[2] = static_cast<uint8_t>((nTotal - 1) >> 8);
        }
        if (bAim)
            Aim(m, in);
        payload.insert(payload.end(), m.begin(), m.end());
    }
    // An exact-size copy: a read past the last message is a read past the buffer.
    std::vector<uint8_t> exact(payload);
    Sink sink;
    g_WalkNetPayload(exact.data(), exact.size(), sink, nullptr);
    return 0;
}
