// The item, skill and state messages with any bytes, walked into the real handlers: no finding,
// the item list never names a free pool slot and the pool never holds more than 511 items.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/sub_world.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/item_table_writer.h"

namespace {

const uint8_t kIds[] = {69,  108, 109, 110, 112, 113, 124, 125, 128, 129, 136, 143,
                        144, 149, 156, 157, 158, 160, 248};

void Check(bool b) {
    if (!b)
        std::abort();
}

void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    static testsupport::TempDir *dir = new testsupport::TempDir();
    testsupport::UseDataRoot(dir->path());
    testsupport::ItemTableWriter w(dir->path());
    w.Records("MeleeWeapon.txt", 4).Records("potion.txt", 3).Records("GoldEquip.txt", 2);
    if (!w.Write())
        std::abort();
    Item = new KItem[MAX_ITEM]();
    Npc = new KNpc[MAX_NPC]();
    Player = new KPlayer[MAX_PLAYER]();
    SubWorld = new KSubWorld[1]();
    for (int i = 0; i < MAX_NPC; ++i)
        Npc[i].m_Index = i;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 3;
    Npc[3].m_SkillList.m_nNpcIndex = 3;
    NpcSet.Init();
    NpcSet.TakeIndex(3);
    ItemSet.Init();
    if (!ItemGen.Init())
        std::abort();
    g_InitProtocol();
}

void Reset() {
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    list.RemoveAll();
    list.Init(CLIENT_PLAYER_INDEX);
    for (int i = ItemSet.GetFirstUsed(); i; i = ItemSet.GetFirstUsed())
        ItemSet.Remove(i);
    Npc[3].m_SkillList.Clear();
}

void CheckPools() {
    Check(ItemSet.GetUsedCount() <= MAX_ITEM - 1);
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    for (PlayerItem *p = list.GetFirstItem(); p && p->nIdx; p = list.GetNextItem()) {
        bool bUsed = false;
        for (int i = ItemSet.GetFirstUsed(); i && !bUsed; i = ItemSet.GetNextUsed(i))
            bUsed = i == p->nIdx;
        Check(bUsed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Start();
    Reset();
    FuzzedDataProvider in(pData, nSize);
    for (int nRound = 0; nRound < 16 && in.remaining_bytes() > 0; ++nRound) {
        const uint8_t nId = kIds[in.ConsumeIntegralInRange<size_t>(0, sizeof(kIds) - 1)];
        const int nFixed = g_GetProtocolSize(nId);
        size_t nLen;
        if (nFixed > 0)
            nLen = static_cast<size_t>(nFixed);
        else
            nLen = in.ConsumeIntegralInRange<size_t>(3, 4096);
        std::vector<uint8_t> body = in.ConsumeBytes<uint8_t>(nLen);
        body.resize(nLen, 0);
        // Exactly the bytes the walk would settle, in a buffer of that size.
        std::vector<uint8_t> msg(body.begin(), body.end());
        msg[0] = nId;
        if (nFixed <= 0) {
            msg[1] = static_cast<uint8_t>(nLen - 1);
            msg[2] = static_cast<uint8_t>((nLen - 1) >> 8);
        }
        g_ProtocolProcess.ProcessNetMsg(msg.data());
        CheckPools();
    }
    return 0;
}
