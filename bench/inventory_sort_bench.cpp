// One planning step of the inventory sort on a full 5 x 36 bag (room read, order, loop guard,
// merges, target layout, choice and the send), against the room read alone.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/npc/npc.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/net_client.h"
#include "support/item_maker.h"

namespace {

// Times ContinueInventorySort on a full bag, and ReadInventorySortSnapshot alone as the reference,
// for two kinds of content. FullBag allocates the global item, NPC and player arrays, fills the
// client player's list and sets the sort state by hand, while DiscardingNet accepts each command
// and sends nothing. PlanStep and ReadRoom each build their own bag and check after the loop that
// the work was really done.
class DiscardingNet final : public iNetClient {
public:
    void InitProtocol() override {}
    const int *ProtocolSizeTable() override { return m_Sizes; }
    bool SendPackToServer(const void *, unsigned long) override { return true; }
    int SendPackToServerWithOutcome(const void *, unsigned long) override { return 1; }
    int SendClientCmdNotify(int, int) override { return 1; }
    int SendClientCmdStoreMoney(int, int) override { return 1; }
    int SendClientCmdSell(int) override { return 1; }
    int SendClientCmdRepair(unsigned int) override { return 1; }

private:
    int m_Sizes[PROTOCOL_SIZE_COUNT] = {};
};

enum Room { REVERSED, POTIONS };

// The client player's bag filled with 180 items, a sort running on it.
class FullBag {
public:
    explicit FullBag(Room room) {
        Item = new KItem[MAX_ITEM]();
        Npc = new KNpc[MAX_NPC]();
        Player = new KPlayer[MAX_PLAYER]();
        ItemSet.Init();
        g_SetNetClient(&m_Net);
        KPlayer &me = Player[CLIENT_PLAYER_INDEX];
        me.m_nIndex = 5;
        me.m_btEquipExpand = 30;
        KItemList &list = me.m_ItemList;
        list.Init(CLIENT_PLAYER_INDEX);
        for (int i = 0; i < 180; ++i) {
            testsupport::ItemSpec s = testsupport::Potion(room == POTIONS ? 100 : 1, room == POTIONS ? 100 : 1);
            // For POTIONS, i % 20 gives 20 kinds with nine items each, equal in detail and name;
            // for REVERSED all items share detail 0 and differ in name.
            s.nDetail = room == POTIONS ? i % 20 : 0;
            s.uId = 10000u + static_cast<uint32_t>(i);
            const int n = testsupport::MakePoolItem(s);
            std::snprintf(Item[n].m_szName, sizeof(Item[n].m_szName), room == POTIONS ? "Potion %d" : "Item %d",
                          room == POTIONS ? i % 20 : i);
            // Fills row by row: item 7 goes to column 2, row 1, and item 179 to column 4, row 35,
            // the last cell.
            list.Add(n, ITEM_PLACE_BAG, i % 5, i / 5);
        }
        // Marks a sort as already running on this 5 x 36 room, so the benchmark can call the
        // continuing step directly.
        KItemList::KInventorySortState &st = list.SortStateForTest();
        st.nActive = 1;
        st.nState = 1;
        st.nPlace = ITEM_PLACE_BAG;
        st.nColumns = 5;
        st.nRows = 36;
        st.uToken = 100;
        st.uExchangeA = 0x11111111;
        st.uExchangeB = 0x22222222;
    }
    ~FullBag() {
        // The net client is a member of this object, so the global pointer must be dropped before
        // the object goes.
        g_SetNetClient(nullptr);
        delete[] Player;
        delete[] Npc;
        delete[] Item;
        Player = nullptr;
        Npc = nullptr;
        Item = nullptr;
    }
    KItemList &List() { return Player[CLIENT_PLAYER_INDEX].m_ItemList; }

private:
    DiscardingNet m_Net;
};

void PlanStep(benchmark::State &state, Room room) {
    FullBag bag(room);
    KItemList &list = bag.List();
    KItemList::KInventorySortState &st = list.SortStateForTest();
    for (auto _ : state) {
        // Puts the sort state back before each step. With no server to answer, the bag stays as it
        // was, so each iteration plans from the same position.
        st.nWaiting = 0;
        st.nCommandCount = 0;
        st.LayoutHistory.clear();
        list.ContinueInventorySort();
        benchmark::DoNotOptimize(st.Command[20]);
    }
    // Looks at what the last iteration left behind; a step that stopped early would otherwise show
    // up as a very fast result.
    if (st.nState != 1 || st.Command[2] != 1)
        state.SkipWithError("the step did not plan a move");
}

void ReadRoom(benchmark::State &state, Room room) {
    FullBag bag(room);
    KItemList &list = bag.List();
    // Declared outside the loop so that its memory can be reused and allocation does not dominate
    // the read.
    std::vector<InventorySortItem> items;
    for (auto _ : state) {
        list.ReadInventorySortSnapshot(&items);
        benchmark::DoNotOptimize(items.data());
    }
    // The count must still be 180 after many reads, which also shows that a read replaces the old
    // contents and does not append to them.
    if (items.size() != 180)
        state.SkipWithError("the room was not read");
}

void BM_SortStepReversed_ours(benchmark::State &state) {
    PlanStep(state, REVERSED);
}
void BM_SortStepReversed_ref(benchmark::State &state) {
    ReadRoom(state, REVERSED);
}
void BM_SortStepPotions_ours(benchmark::State &state) {
    PlanStep(state, POTIONS);
}
void BM_SortStepPotions_ref(benchmark::State &state) {
    ReadRoom(state, POTIONS);
}

BENCHMARK(BM_SortStepReversed_ours);
BENCHMARK(BM_SortStepReversed_ref);
BENCHMARK(BM_SortStepPotions_ours);
BENCHMARK(BM_SortStepPotions_ref);

} // namespace
