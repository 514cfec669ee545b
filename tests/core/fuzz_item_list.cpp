// Any sequence of server item operations and queries on the client player's list over 16
// prepared items: no finding, and after each step the grids, hand, slots and entries agree.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/npc/npc.h"
#include "core/player/ime_item.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_list.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/stand_in.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"
#include "support/item_maker.h"
#include "support/item_table_writer.h"

namespace {

// Applies up to 200 list operations per input and compares the records that the list keeps of one
// item: its entry, its grid cells, and the hand, compound or equipment slot. The entry point
// resets the item pool and the list, makes the prepared items from Spec, then lets each step pick
// an item and an operation. Items that left the list are made again before Check runs, so items[]
// keeps naming pool items the harness may use. A final RemoveAll has to empty the list from
// whatever state the steps reached.
enum { PREPARED = 16 };

// The other stand-ins answer their defaults, quietly.
class Quiet final : public iStandInObserver {
public:
    int OnStandInCall(const char *, int nDefault) override { return nDefault; }
};

Quiet s_Quiet;

void Fail(const char *pWhat, int a = 0, int b = 0) {
    std::fprintf(stderr, "item list broken: %s (%d, %d)\n", pWhat, a, b);
    std::abort();
}

void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    static testsupport::TempDir *dir = new testsupport::TempDir();
    eng::FileUtils::instance().setWritablePath(dir->path() + "/");
    testsupport::ItemTableWriter w(dir->path());
    // No rows are added here, since the items come from Spec through MakePoolItem and not from
    // table records.
    if (!w.Write())
        std::abort();
    Item = new KItem[MAX_ITEM]();
    Npc = new KNpc[MAX_NPC]();
    Player = new KPlayer[MAX_PLAYER]();
    ItemGen.Init();
    g_InitSeries();
    // The observer has static storage, so the registered pointer stays valid for every later
    // input.
    g_SetStandInObserver(&s_Quiet);
}

// Draws the fields independently, so contradictory items are possible, such as a stack of 60 with
// a maximum of 0, or a size of 0 by 0. Once the input is used up, each draw returns the lower end
// of its range.
testsupport::ItemSpec Spec(FuzzedDataProvider &in) {
    testsupport::ItemSpec s;
    s.nGenre = in.ConsumeIntegralInRange(0, 2);
    s.nDetail = in.ConsumeIntegralInRange(-1, 18);
    s.nClass = in.ConsumeIntegralInRange(0, 3);
    s.nSeries = in.ConsumeIntegralInRange(0, 6);
    s.nWidth = in.ConsumeIntegralInRange(0, 3);
    s.nHeight = in.ConsumeIntegralInRange(0, 4);
    s.nStack = in.ConsumeIntegralInRange(0, 60);
    s.nMaxStack = in.ConsumeIntegralInRange(0, 60);
    s.nSetNum = in.ConsumeIntegralInRange(0, 12);
    s.nSetPiece = in.ConsumeIntegralInRange(0, 3);
    s.nSetStep = in.ConsumeIntegralInRange(0, 3);
    s.nSetSize = in.ConsumeIntegralInRange(0, 4);
    s.nEnhance = in.ConsumeIntegralInRange(0, 20);
    s.nDur = in.ConsumeIntegralInRange(-1, 3);
    s.nShortKey = in.ConsumeIntegralInRange(0, 1);
    // About one item in four gets id 0. The others share 40 ids, so two prepared items can carry
    // the same one.
    s.uId = in.ConsumeIntegralInRange(0, 3) == 0 ? 0 : in.ConsumeIntegralInRange(1u, 40u);
    for (int i = 0; i < 8; ++i)
        s.magic.push_back({i, in.ConsumeIntegralInRange(0, 120), in.ConsumeIntegralInRange(-5, 5)});
    return s;
}

// Half the draws cover the whole int range and half stay between lo and hi. The callers choose
// bounds slightly wider than the useful values, so one operation meets ordinary, borderline and
// extreme arguments.
int AnyInt(FuzzedDataProvider &in, int lo, int hi) {
    return in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(lo, hi);
}

// Rooms of the grid places, -1 for the others.
int RoomOf(int nPlace) {
    // Places 3 to 7 map to rooms 0 to 4 and place 9 to room 5. RoomOf(4) gives 1, while RoomOf(8)
    // and any place outside the table give -1.
    static const int s_Room[10] = {-1, -1, -1, 0, 1, 2, 3, 4, -1, 5};
    return nPlace >= 0 && nPlace < 10 ? s_Room[nPlace] : -1;
}

// Works in both directions. The entries are followed to their cells and slots, then the cells and
// slots back to their entries. The first pass finds an item missing from its place, the second
// finds a leftover that a removal should have cleared. s_nOwner, filled by the first pass, is what
// the second relies on.
void Check(KItemList &list) {
    int nUsed = 0;
    static int s_nOwner[MAX_ITEM];
    for (int &n : s_nOwner)
        n = 0;
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
        if (!list.IsEntryUsed(e))
            continue;
        ++nUsed;
        const PlayerItem &p = *list.GetEntry(e);
        if (p.nIdx <= 0 || p.nIdx >= MAX_ITEM)
            Fail("entry item", e, p.nIdx);
        // Must follow the range test above, as nIdx is used as an index here.
        if (s_nOwner[p.nIdx])
            Fail("two entries for one item", e, s_nOwner[p.nIdx]);
        s_nOwner[p.nIdx] = e;
        const KItem &it = Item[p.nIdx];
        if (p.nPlace == ITEM_PLACE_HAND && list.GetHand() != p.nIdx)
            Fail("hand", e, list.GetHand());
        if (p.nPlace == ITEM_PLACE_EQUIP && (p.nX < 0 || p.nX >= EQUIP_SLOT_COUNT))
            Fail("slot", e, p.nX);
        if (p.nPlace == ITEM_PLACE_COMPOUND && list.GetCompound(p.nX) != p.nIdx)
            Fail("compound slot", e, p.nX);
        // Hand, equipment and compound entries give -1 and skip the grid test, having no cells to
        // compare.
        const int r = RoomOf(p.nPlace);
        if (r >= 0) {
            const KInventory &g = *list.GetRoom(r);
            // An item with zero width or height covers no cell, so this loop asks nothing of it.
            for (int y = p.nY; y < p.nY + it.m_btHeight; ++y)
                for (int x = p.nX; x < p.nX + it.m_btWidth; ++x)
                    if (g.GetItem(x, y) != p.nIdx)
                        Fail("cell of an entry", e, x + 100 * y);
        }
        if (p.nPlace < 1 || p.nPlace > 9)
            Fail("place", e, p.nPlace);
    }
    // FindFree answers 0 for a full list. Entry 0 is not usable, so full means MAX_PLAYER_ITEM - 1
    // entries.
    if (list.FindFree() == 0 && nUsed != MAX_PLAYER_ITEM - 1)
        Fail("free entries", nUsed);
    // Every filled cell belongs to an entry of its room that covers it.
    for (int r = 0; r < ITEM_ROOM_COUNT; ++r) {
        const KInventory &g = *list.GetRoom(r);
        for (int y = 0; y < g.GetHeight(); ++y)
            for (int x = 0; x < g.GetWidth(); ++x) {
                const int v = g.GetItem(x, y);
                if (!v)
                    continue;
                // A negative or too large value has to be caught before it indexes s_nOwner, and a
                // missing owner before GetEntry is asked for it.
                if (v < 0 || v >= MAX_ITEM || !s_nOwner[v])
                    Fail("cell without an entry", r, v);
                const PlayerItem &p = *list.GetEntry(s_nOwner[v]);
                const KItem &it = Item[v];
                // The far edges are exclusive: an item at x 2 with width 2 owns columns 2 and 3,
                // so finding it in column 4 fails.
                if (RoomOf(p.nPlace) != r || x < p.nX || y < p.nY || x >= p.nX + it.m_btWidth ||
                    y >= p.nY + it.m_btHeight)
                    Fail("cell outside its entry", r, v);
            }
    }
    if (list.GetHand() && (!s_nOwner[list.GetHand()] || list.GetEntry(s_nOwner[list.GetHand()])->nPlace != 1))
        Fail("hand without an entry", list.GetHand());
    for (int s = 0; s < MAX_COMPOUND_ITEM; ++s) {
        const int v = list.GetCompound(s);
        // For compound and equipment entries nX holds the slot number, so it has to equal the slot
        // that names the item.
        if (v && (!s_nOwner[v] || list.GetEntry(s_nOwner[v])->nPlace != ITEM_PLACE_COMPOUND ||
                  list.GetEntry(s_nOwner[v])->nX != s))
            Fail("compound slot without its entry", s, v);
    }
    for (int s = 0; s < EQUIP_SLOT_COUNT; ++s) {
        // The pass over the entries only tests that nX is a possible equipment slot. The match
        // between a filled slot and its entry is made here.
        const int v = list.GetEquip(s);
        if (v && (!s_nOwner[v] || list.GetEntry(s_nOwner[v])->nPlace != ITEM_PLACE_EQUIP ||
                  list.GetEntry(s_nOwner[v])->nX != s))
            Fail("equipment slot without its entry", s, v);
    }
    // The walk visits exactly the used entries.
    int nWalked = 0;
    // The list itself holds the position of the walk, so no other walk may start in between.
    // Counting against nUsed inside the loop stops a walk that goes round in circles.
    for (PlayerItem *p = list.GetFirstItem(); p && p->nIdx; p = list.GetNextItem())
        if (++nWalked > nUsed)
            Fail("walk too long", nWalked);
    if (nWalked != nUsed)
        Fail("walk", nWalked, nUsed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Start();
    FuzzedDataProvider in(data, size);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.m_nIndex = 5;
    me.m_nEnchaseMode = 0;
    KNpc &npc = Npc[5];
    npc.m_Series = in.ConsumeIntegralInRange(-1, 5);
    // The pool is reset before any item is made, and g_cImeItem is cleared so that it does not
    // carry an item over from the previous input.
    ItemSet.Init();
    g_cImeItem.Clear();
    KItemList &list = me.m_ItemList;
    list.Init(CLIENT_PLAYER_INDEX);
    int items[PREPARED];
    for (int &n : items)
        n = testsupport::MakePoolItem(Spec(in));
    for (int step = 0; step < 200 && in.remaining_bytes(); ++step) {
        const int k = in.ConsumeIntegralInRange(0, PREPARED - 1);
        // Membership is noted before the operation. Afterwards it separates an item that has just
        // left, whose slot is gone, from one that was never in the list and is still good to use.
        bool bInList[PREPARED];
        for (int i = 0; i < PREPARED; ++i)
            bInList[i] = list.FindSame(items[i]) != 0;
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            list.Add(items[k], AnyInt(in, -1, 11), AnyInt(in, -1, 19), AnyInt(in, -1, 37));
            break;
        case 1: {
            // Half the calls name a prepared item, the rest an index that may lie outside the
            // pool.
            list.Remove(in.ConsumeBool() ? items[k] : AnyInt(in, -1, 513));
            break;
        }
        case 2: {
            const ItemPos from{AnyInt(in, 0, 10), AnyInt(in, -1, 6), AnyInt(in, -1, 37)};
            // Half the exchanges stay within one place, which independent draws would seldom
            // produce. The braces make the draws run left to right.
            const ItemPos to{in.ConsumeBool() ? from.nPlace : AnyInt(in, 0, 10), AnyInt(in, -1, 6), AnyInt(in, -1, 37)};
            list.ExchangeItem(&from, &to);
            break;
        }
        case 3: {
            const ItemPos from{AnyInt(in, 0, 10), AnyInt(in, -1, 9), AnyInt(in, -1, 37)};
            const ItemPos to{AnyInt(in, 0, 10), AnyInt(in, -1, 9), AnyInt(in, -1, 37)};
            list.AutoMoveItem(from, to);
            break;
        }
        case 4:
            list.RemoveRoom(AnyInt(in, -1, 6));
            break;
        case 5:
            list.RecoverTrade();
            break;
        case 6:
            list.SetRoomMoney(AnyInt(in, -1, 6), AnyInt(in, -5, 100));
            break;
        case 7: {
            // The answers are thrown away, so FindSameItem may be given the same variable twice.
            // What counts is that each query copes with its arguments and that Check still passes
            // afterwards.
            int a = 0, b = 0;
            ItemPos pos;
            list.FindSame(AnyInt(in, -1, 513));
            list.SearchID(in.ConsumeIntegral<unsigned>());
            list.CountCommonItem(AnyInt(in, -1, 3), AnyInt(in, -1, 2), AnyInt(in, -1, 18), -1, -1, AnyInt(in, -1, 6),
                                 AnyInt(in, -1, 10));
            list.SearchPosition(AnyInt(in, -1, 6), AnyInt(in, -1, 37), &pos);
            list.SearchBoxPosition(AnyInt(in, -1, 6), AnyInt(in, -1, 37));
            list.CalcFreeItemCellCount();
            // Not a query: this changes g_cImeItem, which may then refer to an item outside the
            // list.
            g_cImeItem.SetItem(in.ConsumeIntegralInRange(0, 8), items[k]);
            list.GetSameDetailItemNum(AnyInt(in, -1, 9));
            list.GetEquipEnhance(AnyInt(in, -1, 18));
            list.GetGoldEquipEnhance(AnyInt(in, -1, 18));
            list.GetActiveAttribNum(items[k]);
            list.GetWeaponDamage(&a, &b);
            list.CanEquip(items[k], AnyInt(in, -2, 18));
            list.FindSameItem(items[k], &a, &a, &b);
            break;
        }
        case 8:
            // Changes no item, only the player's menu state, enchase mode and expansion values
            // under which the later steps run.
            Player[CLIENT_PLAYER_INDEX].m_cMenuState.m_nState = in.ConsumeBool() ? 3 : 0;
            me.m_nEnchaseMode = in.ConsumeBool();
            me.SetEquipExpand(in.ConsumeIntegral<uint8_t>());
            me.SetExpandBox(in.ConsumeIntegral<uint8_t>());
            break;
        default:
            // An id is given only to an item that has none and is outside the list, so the id of a
            // listed item does not change underneath it.
            if (items[k] && Item[items[k]].GetID() == 0 && !list.FindSame(items[k]))
                Item[items[k]].SetID(in.ConsumeIntegralInRange(1u, 40u));
            break;
        }
        // Leaving the list gives the pool slot back: such an item is made again.
        for (int i = 0; i < PREPARED; ++i)
            if (bInList[i] && !list.FindSame(items[i]))
                items[i] = testsupport::MakePoolItem(Spec(in));
        Check(list);
    }
    list.RemoveAll();
    if (list.FindFree() != 1 && list.IsEntryUsed(1))
        Fail("entries after RemoveAll");
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e)
        if (list.IsEntryUsed(e))
            Fail("entry left after RemoveAll", e);
    return 0;
}
