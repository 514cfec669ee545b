#pragma once

// The client player's list sorted against the fake sort server, on the hand-stepped core clock.

#include <string>
#include <utility>
#include <vector>

#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/core_time.h"
#include "item_fixture.h"
#include "support/core_fakes.h"
#include "support/sort_server.h"

namespace coretest {

// System message texts and the window refreshes (notification 7) in order.
class SortNotes final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) override {
        if (uDataId == CORE_NOTIFY_SYSTEM_MESSAGE && uParam)
            messages.push_back(reinterpret_cast<const KSystemMessage *>(uParam)->szMessage);
        else if (uDataId == CORE_NOTIFY_ITEM_REMOVED)
            refreshes.push_back({static_cast<int>(uParam), static_cast<int>(nParam)});
    }
    std::vector<std::string> messages;
    std::vector<std::pair<int, int>> refreshes;
};

class SortFixture : public ItemFixture {
protected:
    enum { POTION = 0, ELIXIR = 1 }; // rows of "potion.txt"

    void SetUp() override {
        ItemFixture::SetUp();
        m_Tables.Row("potion.txt", POTION, {{1, "Potion"}, {13, "100"}});
        m_Tables.Row("potion.txt", ELIXIR, {{1, "Elixir"}, {13, "60"}});
        m_Tables.Cell(testsupport::ItemTableWriter::TableNames()[0], 0, 1, "Sword");
        ASSERT_TRUE(Load());
        g_InitSeries();
        Me().m_nIndex = 5;
        List().Init(CLIENT_PLAYER_INDEX);
        g_CoreShell.SetCallDataChangedNofify(&m_Notes);
        l_Time = 0;
    }
    void TearDown() override {
        g_CoreShell.SetCallDataChangedNofify(nullptr);
        l_Time = 0;
        ItemFixture::TearDown();
    }

    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static KItemList &List() { return Me().m_ItemList; }
    static KItemList::KInventorySortState &State() { return List().SortStateForTest(); }

    static testsupport::ServerItem Equip(uint32_t id, int x, int y) {
        testsupport::ServerItem s;
        s.uId = id;
        s.nGenre = 0;
        s.x = x;
        s.y = y;
        s.name = "Sword";
        return s;
    }
    static testsupport::ServerItem Potion(uint32_t id, int x, int y, int count, int row = POTION) {
        testsupport::ServerItem s;
        s.uId = id;
        s.nGenre = 1;
        s.nDetail = row;
        s.x = x;
        s.y = y;
        s.nCount = count;
        s.nMax = row == POTION ? 100 : 60;
        s.name = row == POTION ? "Potion" : "Elixir";
        return s;
    }
    // The room of the whole-sort case: E, P30, P50, sent in that order.
    void ThreeItems() { m_Server.room = {Equip(7001, 0, 0), Potion(7002, 2, 0, 30), Potion(7003, 0, 1, 50)}; }

    // One test step: the clock moves, the queued replies arrive, the sort polls.
    int Step(uint32_t dt = 100) {
        l_Time += dt;
        m_Server.Deliver();
        return List().PollInventorySort();
    }
    int RunToEnd(int nMaxSteps = 2000) {
        int s = List().PollInventorySort();
        for (int i = 0; i < nMaxSteps && s == 1; ++i)
            s = Step();
        return s;
    }
    // Started, probe answered and the snapshot applied; the first move was just sent and the
    // server stays silent from here.
    void UpToFirstMove() {
        ThreeItems();
        m_Server.SyncListNow();
        ASSERT_TRUE(List().StartInventorySort(ITEM_PLACE_BAG));
        Step();
        m_Server.bSilent = true;
        Step();
        ASSERT_EQ(m_Server.commands.size(), 2u);
        ASSERT_EQ(m_Server.commands[1][2], 1);
        ASSERT_EQ(State().nWaiting, 1);
    }
    // The list's bag as (id, x, y, count), walk order.
    std::vector<std::vector<int>> Bag() {
        std::vector<std::vector<int>> out;
        for (int i = 1; i < MAX_PLAYER_ITEM; ++i) {
            const PlayerItem *e = List().GetEntry(i);
            if (List().IsEntryUsed(i) && e->nPlace == ITEM_PLACE_BAG)
                out.push_back({static_cast<int>(Item[e->nIdx].GetID()), e->nX, e->nY, Item[e->nIdx].m_nStackNum});
        }
        return out;
    }
    std::string LastMessage() const { return m_Notes.messages.empty() ? "" : m_Notes.messages.back(); }

    testsupport::StandInRecorder m_Rec;
    testsupport::SortAutoPlay m_Auto;
    testsupport::FakeSortServer m_Server;
    SortNotes m_Notes;
};

} // namespace coretest
