// Sort replies, half of them patched to pass the gate of the outstanding command, fed into a
// sort first driven to its probe, its snapshot or a move: no finding, the state stays one of
// -1, 0, 1, 2, every command is 40 bytes, and the bag's cells and the list's entries agree.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/npc/npc.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/core_time.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"
#include "support/item_table_writer.h"
#include "support/sort_server.h"

namespace {

// Runs the client player's inventory sort against a fake server first and the fuzz input
// afterwards. The entry point fills the server's room, starts the sort, polls it to the chosen
// phase and mutes the server, though in the last phase it may leave it answering. Replies are then
// built from the input, raw or shaped by Patch, and Check runs before that loop and after each
// step in it. Start builds the pools and s_pServer once per process and must come before any use
// of them, while the list and the clock are set anew for each input.
void Fail(const char *pWhat, int a = 0, int b = 0) {
    std::fprintf(stderr, "inventory sort broken: %s (%d, %d)\n", pWhat, a, b);
    std::abort();
}

testsupport::FakeSortServer *s_pServer = nullptr;

void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    static testsupport::TempDir *dir = new testsupport::TempDir();
    eng::FileUtils::instance().setWritablePath(dir->path() + "/");
    testsupport::ItemTableWriter w(dir->path());
    // Column 13 carries the same 100 and 60 that the entry point gives as nMax for details 0 and
    // 1, so the two places have to change together.
    w.Row("potion.txt", 0, {{1, "Potion"}, {13, "100"}});
    w.Row("potion.txt", 1, {{1, "Elixir"}, {13, "60"}});
    if (!w.Write())
        std::abort();
    Item = new KItem[MAX_ITEM]();
    Npc = new KNpc[MAX_NPC]();
    Player = new KPlayer[MAX_PLAYER]();
    ItemSet.Init();
    ItemGen.Init();
    g_InitSeries();
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 5;
    s_pServer = new testsupport::FakeSortServer();
    static testsupport::SortAutoPlay *s_pAuto = new testsupport::SortAutoPlay();
    (void)s_pAuto;
}

KItemList &List() {
    return Player[CLIENT_PLAYER_INDEX].m_ItemList;
}

void Check() {
    KItemList &list = List();
    const int s = list.GetInventorySortState();
    if (s < -1 || s > 2)
        Fail("state", s);
    for (const testsupport::Bytes &c : s_pServer->commands)
        if (c.size() != 40)
            Fail("command size", static_cast<int>(c.size()));
    // Maps an item index to the entry holding it. Zero can mean "no entry" because entries count
    // from 1. The array is static to stay off the stack, so it has to be cleared on every call.
    static int s_nOwner[MAX_ITEM];
    for (int &n : s_nOwner)
        n = 0;
    const KInventory &bag = *list.GetRoom(ITEM_ROOM_BAG);
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
        if (!list.IsEntryUsed(e))
            continue;
        const PlayerItem &p = *list.GetEntry(e);
        // The range test comes first because nIdx then indexes s_nOwner. An owner already set
        // means two entries hold one item.
        if (p.nIdx <= 0 || p.nIdx >= MAX_ITEM || s_nOwner[p.nIdx])
            Fail("entry item", e, p.nIdx);
        s_nOwner[p.nIdx] = e;
        if (p.nPlace != ITEM_PLACE_BAG)
            continue;
        const KItem &it = Item[p.nIdx];
        for (int y = p.nY; y < p.nY + it.m_btHeight; ++y)
            for (int x = p.nX; x < p.nX + it.m_btWidth; ++x)
                if (bag.GetItem(x, y) != p.nIdx)
                    Fail("cell of an entry", e, x + 100 * y);
    }
    for (int y = 0; y < bag.GetHeight(); ++y)
        for (int x = 0; x < bag.GetWidth(); ++x) {
            const int v = bag.GetItem(x, y);
            // Each test guards the next: the range before s_nOwner[v], the owner before GetEntry.
            if (v && (v < 0 || v >= MAX_ITEM || !s_nOwner[v] || list.GetEntry(s_nOwner[v])->nPlace != ITEM_PLACE_BAG))
                Fail("cell without an entry", x, y);
        }
}

void Poll() {
    l_Time += 100;
    s_pServer->Deliver();
    List().PollInventorySort();
}

// Gate fields from what the sort has outstanding.
void Patch(uint8_t *r) {
    const KItemList::KInventorySortState &st = List().SortStateForTest();
    r[0] = 248;
    r[1] = 1;
    // While a probe is outstanding its number is the only field copied from the sort's state. The
    // command bytes are left aside and the rest of the reply stays as drawn.
    if (st.uProbeNumber) {
        r[2] = 0;
        std::memcpy(r + 16, &st.uProbeNumber, 4);
        return;
    }
    const uint8_t *c = st.Command;
    // Folds the byte into 0 to 4, so 9 becomes 4. Byte 3 is folded into 0 to 8 in the same way.
    if (r[2] > 4)
        r[2] = static_cast<uint8_t>(r[2] % 5);
    r[3] = static_cast<uint8_t>(r[3] % 9);
    r[5] = c[4];
    std::memcpy(r + 8, c + 8, 12); // exchange parts and the token as echo
    // The reply's number is the command's plus one, and 0xFFFFFFFF wraps to 0.
    uint32_t uNext = testsupport::Le32(c + 16) + 1;
    std::memcpy(r + 20, &uNext, 4);
    if (r[2] == 1) {
        std::memcpy(r + 40, c + 20, 4);
        std::memcpy(r + 52, c + 24, 4);
        r[51] &= 1;
        r[63] &= 1;
    } else {
        r[6] = static_cast<uint8_t>(st.nColumns);
        r[7] = static_cast<uint8_t>(st.nRows);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Start();
    FuzzedDataProvider in(pData, nSize);
    // RemoveAll goes before Init, while the entries still name the items of the previous input.
    List().RemoveAll();
    List().Init(CLIENT_PLAYER_INDEX);
    s_pServer->Reset();
    l_Time = in.ConsumeIntegral<uint32_t>();
    const int nItems = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < nItems; ++i) {
        testsupport::ServerItem s;
        s.uId = 5000 + static_cast<uint32_t>(i);
        s.nGenre = in.ConsumeIntegralInRange(0, 1);
        s.nDetail = s.nGenre ? in.ConsumeIntegralInRange(0, 1) : 0;
        s.nMax = s.nGenre ? (s.nDetail ? 60 : 100) : 1;
        s.name = s.nGenre ? (s.nDetail ? "Elixir" : "Potion") : "";
        s.nCount = s.nGenre ? in.ConsumeIntegralInRange(1, s.nMax) : 1;
        // Six items fill five columns, so the first and the sixth share column 0. With row draws
        // of 2 and 1 both land on row 2, which gives a room with two items on one cell.
        s.x = i % 5;
        s.y = i / 5 + in.ConsumeIntegralInRange(0, 4);
        s_pServer->room.push_back(s);
    }
    // Drive the sort to its probe (0), its snapshot (1) or a move (2).
    const int nPhase = in.ConsumeIntegralInRange(0, 2);
    if (nPhase == 2)
        s_pServer->SyncListNow();
    if (!List().StartInventorySort(ITEM_PLACE_BAG))
        return 0;
    // The server is muted at the moment the wanted command is outstanding: after no poll, one poll
    // or two.
    if (nPhase == 0)
        s_pServer->bSilent = true;
    if (nPhase >= 1)
        Poll();
    if (nPhase == 1)
        s_pServer->bSilent = true;
    if (nPhase == 2) {
        Poll();
        s_pServer->bSilent = in.ConsumeBool();
    }
    Check();
    // Every turn draws at least the action, so the loop ends with the input.
    while (in.remaining_bytes() > 0) {
        const int nAction = in.ConsumeIntegralInRange(0, 7);
        if (nAction == 0) {
            l_Time += in.ConsumeIntegralInRange(0u, 20000u);
            Poll();
        } else {
            uint8_t reply[SORT_REPLY_SIZE] = {};
            // Near the end of the input fewer bytes come back, and the tail of the reply stays
            // zero.
            const std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(SORT_REPLY_SIZE);
            if (!b.empty())
                std::memcpy(reply, b.data(), b.size());
            if (in.ConsumeBool())
                Patch(reply);
            // Action 7 also passes wrong lengths, up to one more than the array holds, so the
            // handler has to refuse by length before it reads.
            const size_t n = nAction == 7 ? in.ConsumeIntegralInRange<size_t>(0, SORT_REPLY_SIZE + 1) : SORT_REPLY_SIZE;
            List().OnModernInventorySortReply(reply, n);
        }
        Check();
    }
    return 0;
}
