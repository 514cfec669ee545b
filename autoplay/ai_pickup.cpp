// Ground objects to pick up, the objects left alone for a while, and the bag filters that
// throw away, store and sell equipment.

#include <cstring>

#include "autoplay/ai_parts.h"
#include "autoplay/player_ai_brain.h"
#include "core/player/player.h"
#include "core/world/core_time.h"
#include "core/world/obj_set.h"

using namespace aiparts;

namespace {

// Integer Newton iteration that yields the floor of the root. For v = 10 it visits 10, 5 and 3,
// then stops because the next estimate is 3 again; v = 0 leaves before the division is reached.
int IntSqrt(uint64_t v) {
    uint64_t x = v, y = (x + 1) / 2;
    while (y < x) {
        x = y;
        y = (x + v / x) / 2;
    }
    return static_cast<int>(x);
}

bool TimeLimited(const KItem &it) {
    return it.m_shExpireMode != 0;
}

} // namespace

// Gives the distance rounded down, or -1 when an index is invalid or GetDistanceSquare answers
// 0xFFFFFFFF. Test for -1 before comparing, because it is below every real distance.
int KPlayerAIBrain::GetDistanceObj(int nObject, int nNpc) const {
    if (!ValidObject(nObject) || !ValidNpc(nNpc))
        return -1;
    const uint32_t d2 = Object[nObject].GetDistanceSquare(nNpc);
    return d2 == 0xFFFFFFFFu ? -1 : IntSqrt(d2);
}

void KPlayerAIBrain::IgnoreObject(int nObject) {
    if (!ValidObject(nObject))
        return;
    // Slot 0 is the fallback: when no slot is free its entry is overwritten, so the new object is
    // still remembered.
    int nSlot = 0;
    for (int i = 0; i < IGNORE_SLOTS; ++i)
        if (m_IgnoredObjects[i] == 0) {
            nSlot = i;
            break;
        }
    const KObj &o = Object[nObject];
    // The sign tells two kinds of entry apart: money is kept as its object index, anything else as
    // its negated item ID. CheckOverLookObj reads the same scheme, so both must change together.
    m_IgnoredObjects[nSlot] = o.GetKind() == Obj_Kind_Money ? nObject : -o.GetItemID();
    m_IgnoredObjectTimes[nSlot] = IR_GetWallClockMs();
}

int KPlayerAIBrain::AddObject2Array(int nRadius) {
    // Zero is the end mark of the list. Clearing first also means an early return leaves an empty
    // list instead of the candidates of an earlier scan.
    std::memset(m_ObjectCandidates, 0, sizeof(m_ObjectCandidates));
    const int nMe = MyNpcIndex();
    if (!nMe || !Object)
        return 1;
    if (nRadius < 0)
        return 1;
    // The bound is exclusive: a radius of 10 gives 121, so a square of 120 passes and 121 does
    // not. The 64-bit product cannot overflow for a large radius.
    const int64_t nRadiusBound = (int64_t(nRadius) + 1) * (int64_t(nRadius) + 1);
    int nCount = 0;
    int nGuard = MAX_OBJECT;
    for (int k = ObjSet.GetNextIdx(0); k > 0 && k < MAX_OBJECT && nGuard-- > 0; k = ObjSet.GetNextIdx(k)) {
        const KObj &o = Object[k];
        if (o.GetKind() == Obj_Kind_Money) {
            if (!m_Set.m_bPickMoney)
                continue;
        } else if (o.GetKind() == Obj_Kind_Item) {
            if (ObjItemGenre(o) == GENRE_EQUIPMENT) {
                if (!m_Set.m_bPickEquip || (ObjItemDetail(o) == DETAIL_HORSE && !m_Set.m_bPickHorse))
                    continue;
            } else if (!m_Set.m_bPickOther) {
                continue;
            }
        } else {
            continue;
        }
        // floor(sqrt(d2)) <= radius, without the root
        const uint32_t d2 = o.GetDistanceSquare(nMe);
        if (d2 == 0xFFFFFFFFu || int64_t(d2) >= nRadiusBound)
            continue;
        m_ObjectDistances[nCount] = d2;
        m_ObjectCandidates[nCount++] = k;
        if (nCount >= CANDIDATES)
            break;
    }
    return 1;
}

int KPlayerAIBrain::CheckOverLookObj(int nEntry, int nObject) const {
    if (nEntry < 0 || nEntry >= IGNORE_SLOTS || !ValidObject(nObject))
        return 0;
    const int v = m_IgnoredObjects[nEntry];
    if (v == 0)
        return 0;
    const KObj &o = Object[nObject];
    if (v > 0 || o.GetKind() == Obj_Kind_Money)
        return v == nObject;
    return v == -o.GetItemID();
}

// Here 0 accepts the object and 1 refuses it. GetNearObjectArray filters candidates with it, and
// FollowObject asks again on each call because the settings, the fight mode or the positions may
// have changed since the object was chosen.
int KPlayerAIBrain::CheckObject(int nObject) {
    KNpc *n = GetNpc();
    if (!n || !ValidObject(nObject))
        return 1;
    if (!n->m_FightMode && !m_Set.m_bPickNoFight)
        return 1;
    const KObj &o = Object[nObject];
    // An item whose owner ID equals the player's NPC ID is refused and, if a slot is free, put on
    // the ignore list. The test for a nonzero m_dwID keeps an owner ID of 0 from matching.
    if (o.GetKind() == Obj_Kind_Item && n->m_dwID && static_cast<uint32_t>(o.GetOwnerID()) == n->m_dwID) {
        for (int i = 0; i < IGNORE_SLOTS; ++i)
            if (m_IgnoredObjects[i] == 0) {
                m_IgnoredObjects[i] = -o.GetItemID();
                m_IgnoredObjectTimes[i] = IR_GetWallClockMs();
                break;
            }
        return 1;
    }
    if (!m_Set.m_bPickMove && o.GetDistanceSquare(n->m_Index) > PICK_STAND_SQUARE)
        return 0;
    int cx = 0, cy = 0, nLimit = 0;
    if (AreaCentre(1, cx, cy, nLimit)) {
        int x = 0, y = 0;
        o.GetMpsPos(&x, &y);
        if (!WithinRange(x, y, cx, cy, nLimit))
            return 1;
    }
    if (o.GetKind() == Obj_Kind_Money)
        return 0;
    if (o.GetKind() != Obj_Kind_Item)
        return 1;
    const int nGenre = ObjItemGenre(o);
    if (nGenre == GENRE_MEDICINE)
        return 1;
    if (nGenre != GENRE_EQUIPMENT)
        return 0;
    const int nDetail = ObjItemDetail(o);
    // Details from DETAIL_HORSE to DETAIL_LAST bypass the equipment kind setting; AddObject2Array
    // has already applied m_bPickHorse.
    if (nDetail >= DETAIL_HORSE && nDetail <= DETAIL_LAST)
        return 0;
    switch (m_Set.m_nPickEquipKind) {
    case PICK_EQUIP_ALL:
        return 0;
    case PICK_EQUIP_JEWELLERY:
        return CheckEquipFair(nDetail) ? 0 : 1;
    case PICK_EQUIP_MAGIC: {
        const int nMagic = ObjItemMagicCount(o);
        return nMagic >= 1 && nMagic <= 5 ? 0 : 1;
    }
    default:
        return 1;
    }
}

int KPlayerAIBrain::ObjectHasBagPlace(int nObject) {
    KPlayer *p = GetPlayer();
    if (!p || !ValidObject(nObject))
        return 0;
    const KObj &o = Object[nObject];
    if (o.GetKind() != Obj_Kind_Item)
        return 1;
    return p->m_ItemList.SearchPosition(ObjItemWidth(o), ObjItemHeight(o), nullptr, 1) ? 1 : 0;
}

// Rebuilds the candidate list, then returns the nearest one that is not ignored, passes
// CheckObject and fits the bag, or 0 if none does. Cheap tests come first, and the bag is searched
// last.
int KPlayerAIBrain::GetNearObjectArray(int nRadius) {
    AddObject2Array(nRadius);
    const int nMe = MyNpcIndex();
    KPlayer *p = GetPlayer();
    if (!nMe || !p)
        return 0;
    bool bAnyIgnored = false;
    for (int v : m_IgnoredObjects)
        bAnyIgnored = bAnyIgnored || v != 0;
    // The bag's answer for each item size met in this scan.
    enum { SIZES = 8 };
    struct Fit {
        int w, h;
        bool bFits;
    } fits[SIZES];
    int nFits = 0;
    // Answers are cached per size, so ten items of 2 by 3 cost one bag search. After SIZES
    // different sizes, further ones are searched each time.
    const auto fitsBag = [&](int w, int h) {
        for (int i = 0; i < nFits; ++i)
            if (fits[i].w == w && fits[i].h == h)
                return fits[i].bFits;
        const bool b = p->m_ItemList.SearchPosition(w, h, nullptr, 1);
        if (nFits < SIZES)
            fits[nFits++] = {w, h, b};
        return b;
    };
    int nBest = 0;
    uint32_t uBest = 0xFFFFFFFFu;
    for (int i = 0; i < CANDIDATES && m_ObjectCandidates[i]; ++i) {
        const int k = m_ObjectCandidates[i];
        const KObj &o = Object[k];
        if (bAnyIgnored) {
            bool bIgnored = false;
            for (int e = 0; e < IGNORE_SLOTS && !bIgnored; ++e)
                bIgnored = m_IgnoredObjects[e] && CheckOverLookObj(e, k);
            if (bIgnored)
                continue;
        }
        if (CheckObject(k))
            continue;
        if (o.GetKind() == Obj_Kind_Item && !fitsBag(ObjItemWidth(o), ObjItemHeight(o))) {
            // The size that did not fit outlives the scan: ReturnTriggered uses it to judge a full
            // bag, and Breathe clears it once such an item fits.
            m_nUnfitWidth = ObjItemWidth(o);
            m_nUnfitHeight = ObjItemHeight(o);
            continue;
        }
        const uint32_t d2 = m_ObjectDistances[i];
        // On equal distance the later candidate wins, because only a greater distance is skipped.
        if (d2 > uBest)
            continue;
        nBest = k;
        uBest = d2;
    }
    return nBest;
}

// Does one step towards picking up the object: try it when near, otherwise walk. It returns 1 if
// it acted and 0 if the object was dropped. CheckObject runs first and also rejects an invalid
// index, which the later Object access relies on.
int KPlayerAIBrain::FollowObject(int nObject) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n || CheckObject(nObject)) {
        m_nCurObject = m_nPickMoves = m_nPickTries = 0;
        return 0;
    }
    // Both limits put the object on the ignore list, so the next scan does not choose it again.
    // The first try on an object is not counted, because m_nPickTries grows only when the object
    // equals m_nLastPickedObject.
    if ((nObject == m_nLastPickedObject && m_nPickTries > PICK_TRIES) || m_nPickMoves >= PICK_MOVES) {
        IgnoreObject(nObject);
        m_nCurObject = 0;
        return 0;
    }
    const KObj &o = Object[nObject];
    if (o.GetDistanceSquare(n->m_Index) < PICK_NEAR_SQUARE) {
        p->CheckObject(nObject);
        if (nObject == m_nLastPickedObject)
            ++m_nPickTries;
        m_nLastPickedObject = nObject;
        m_nCurObject = 0;
        return 1;
    }
    if (m_Set.m_bPickMove && !p->m_cAI.m_bManualWalk) {
        int x = 0, y = 0;
        o.GetMpsPos(&x, &y);
        MoveTo(x, y);
        ++m_nPickMoves;
        return 1;
    }
    m_nCurObject = 0;
    return 0;
}

// ---- bag filters

int KPlayerAIBrain::CheckEquipFair(int nDetail) {
    return nDetail == DETAIL_RING || nDetail == DETAIL_AMULET || nDetail == DETAIL_PENDANT;
}

// The pairs tried are exactly the ones the settings count (an attribute and a least value above
// 0), wherever they sit in the list; attribute -1 is the empty slot of an item and never wanted.
int KPlayerAIBrain::CheckEquipMagic(int nItem) const {
    if (!ValidItem(nItem))
        return 0;
    const KItem &it = Item[nItem];
    for (const auto &pair : m_Set.m_MagicFilter) {
        if (pair[0] == 0 || pair[0] == -1 || pair[1] <= 0)
            continue;
        for (const KMagicAttrib &a : it.m_aryMagicAttrib)
            if (a.nAttribType == pair[0] && a.nValue[0] >= pair[1])
                return 1;
    }
    return 0;
}

// Decides whether one bag entry belongs to the given filter; nonzero means yes. Each filter
// handles only equipment of class 0. A wanted magic attribute protects a piece from being thrown
// away or sold and is the condition for storing it, but counts only while m_bKeepMagicEquip is
// set.
int KPlayerAIBrain::PrepareFilterItem(int nKind, const PlayerItem &entry) {
    KPlayer *p = GetPlayer();
    if (!p || entry.nPlace != ITEM_PLACE_BAG || !ValidItem(entry.nIdx))
        return 0;
    const KItem &it = Item[entry.nIdx];
    const bool bPlainEquip = it.GetGenre() == GENRE_EQUIPMENT && it.m_btClass == 0;
    const bool bKeptMagic = m_Set.m_bKeepMagicEquip && CheckEquipMagic(entry.nIdx);
    const int nDetail = it.GetDetailType();
    switch (nKind) {
    case FILTER_THROW_AWAY: {
        if (!bPlainEquip || nDetail < 0 || nDetail > DETAIL_LAST_PLAIN || TimeLimited(it) || it.m_btShopLock ||
            it.m_btDropLock)
            return 0;
        if (m_Set.m_bKeepExpensive) {
            const int nCharms =
                p->m_ItemList.CountCommonItem(-1, GENRE_SCROLL, DETAIL_TRAVEL_CHARM, -1, -1, -1, ITEM_PLACE_BAG);
            if (it.GetSellPrice(nCharms) >= m_Set.m_nKeepPrice)
                return 0;
        }
        return !(m_Set.m_bKeepJewellery && CheckEquipFair(nDetail)) && !bKeptMagic;
    }
    case FILTER_STORE:
        return bPlainEquip && bKeptMagic && p->m_ItemList.SearchBoxPosition(it.m_btWidth, it.m_btHeight);
    case FILTER_SELL:
        for (int i = 0; i < m_nSkipSaleCount && i < CANDIDATES; ++i)
            if (static_cast<uint32_t>(m_SkipSaleIds[i]) == it.GetID())
                return 0;
        return bPlainEquip && nDetail >= 0 && nDetail <= DETAIL_LAST_PLAIN && !TimeLimited(it) && !it.m_btTradeLock &&
               !bKeptMagic;
    default:
        return 0;
    }
}

// Returns the item index of the first match, or 0, also while the player is locked. nGuard ends
// the walk after MAX_PLAYER_ITEM entries even if the list does not end by itself.
int KPlayerAIBrain::GetFilterItem(int nKind) {
    KPlayer *p = GetPlayer();
    if (!p || nKind < FILTER_THROW_AWAY || nKind > FILTER_SELL || p->GetLockState())
        return 0;
    KItemList &list = p->m_ItemList;
    int nGuard = MAX_PLAYER_ITEM;
    for (PlayerItem *e = list.GetFirstItem(); e && e->nIdx && nGuard-- > 0; e = list.GetNextItem())
        if (PrepareFilterItem(nKind, *e))
            return e->nIdx;
    return 0;
}
