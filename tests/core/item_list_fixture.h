/*
 * Sets up the client player with NPC 5 and a fresh item list, and records what the list reports.
 * SetUp() loads the item tables first, since AddNew() takes its items from the pool, and registers
 * m_Notes last, so a test starts without notes. From then on the changes raised by the list arrive
 * in ItemNotes as copied records, in call order.
 */
#pragma once

// The client player's item list over a fixture pool, with every item notification recorded.

#include <vector>

#include "core/player/ime_item.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/ui_records.h"
#include "item_fixture.h"
#include "support/core_fakes.h"
#include "support/item_maker.h"

namespace coretest {

struct NoteRecord {
    unsigned int nId;
    KUiObjAtContRegion r;
    int nParam;
};

// Copies each record during the call: it lives on the raiser's stack.
class ItemNotes final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) override {
        NoteRecord n{uDataId, {}, static_cast<int>(nParam)};
        if (uParam) {
            // The partner-offer notification passes the smaller base record without a container,
            // so just that part may be read and nContainer keeps its zero. A null uParam leaves
            // the whole record zero.
            if (uDataId == CORE_NOTIFY_TRADE_PEER_CHANGED)
                static_cast<KUiObjAtRegion &>(n.r) = *reinterpret_cast<const KUiObjAtRegion *>(uParam);
            else
                n.r = *reinterpret_cast<const KUiObjAtContRegion *>(uParam);
        }
        notes.push_back(n);
    }
    std::vector<NoteRecord> notes;
};

inline bool SameRecord(const KUiObjAtContRegion &a, const KUiObjAtContRegion &b) {
    return a.nKind == b.nKind && a.nIndex == b.nIndex && a.nX == b.nX && a.nY == b.nY && a.nWidth == b.nWidth &&
           a.nHeight == b.nHeight && a.nContainer == b.nContainer;
}

class ItemListFixture : public ItemFixture {
protected:
    void SetUp() override {
        ItemFixture::SetUp();
        ASSERT_TRUE(Load());
        g_InitSeries();
        g_cImeItem.Clear();
        Me().m_nIndex = 5;
        Npc[5].m_dwID = 55;
        List().Init(CLIENT_PLAYER_INDEX);
        g_CoreShell.SetCallDataChangedNofify(&m_Notes);
    }
    void TearDown() override {
        // Unregistered first: m_Notes is a member of the fixture and must not be called once it is
        // gone.
        g_CoreShell.SetCallDataChangedNofify(nullptr);
        g_cImeItem.Clear();
        ItemFixture::TearDown();
    }

    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static KItemList &List() { return Me().m_ItemList; }
    static KNpc &MyNpc() { return Npc[5]; }
    static int Make(const testsupport::ItemSpec &s) { return testsupport::MakePoolItem(s); }
    // A pool item added at a place; its entry, 0 when refused.
    int AddNew(const testsupport::ItemSpec &s, int nPlace, int nX, int nY, int *pIdx = nullptr) {
        const int n = Make(s);
        // Handed out even when Add() refuses, because the item then stays in the pool.
        if (pIdx)
            *pIdx = n;
        return List().Add(n, nPlace, nX, nY);
    }

    ItemNotes m_Notes;
};

} // namespace coretest
