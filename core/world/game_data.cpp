// The facade's data queries (GetGameData).

#include <cstring>

#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/state_node.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/facade_callees.h"
#include "core/world/ui_records.h"

namespace {

// GetGameData asks for this first and leaves on null, so the helpers it calls later may index
// Player without a test of their own.
KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// Gives 0 for "no NPC", which is free for that use because accepted indices start at 1. Callers
// test the result before they touch Npc[n].
int MyNpc() {
    KPlayer *p = Me();
    return p && Npc && p->m_nIndex >= 1 && p->m_nIndex < MAX_NPC ? p->m_nIndex : 0;
}

// Copies a text into a caller buffer of nSize bytes, cut to fit with its zero.
void CopyCut(char *pOut, size_t nSize, const char *pText) {
    // nSize must be at least 1, as nSize - 1 would wrap around for 0. One byte is held back for
    // the zero: a text of 10 characters in a buffer of 8 keeps 7, and the zero lands in pOut[7]. A
    // null text gives an empty string.
    size_t n = pText ? strnlen(pText, nSize - 1) : 0;
    if (n)
        std::memcpy(pOut, pText, n);
    pOut[n] = 0;
}

// The TASK_ values are numbers for m_cTask.GetSaveVal and the TITLE_ values are title ids. The
// twelve meridians take 213..224, right up to TASK_DEEP_ESSENCE at 225, so a thirteenth would read
// that value instead.
enum {
    TASK_LOCK_QUERY = 160,
    TASK_TRUE_ESSENCE = 212,   // "Chân Nguyên" points of the meridian panel
    TASK_MERIDIAN_LEVEL = 213, // + meridian 0..11: its open points
    TASK_DEEP_ESSENCE = 225,   // "Huyền Nguyên" points of the meridian panel
    MENU_TRADING = 3,
    TITLE_RANK_FIRST = 153,
    TITLE_RANK_LAST = 159,
    TITLE_WATCHED = 399, // the one title whose holding the interface asks about
};

// A negative number wraps to the top of the unsigned range, so -1 leaves as 0xFFFFFFFF and the
// receiver gets it back by a cast to int.
unsigned int U(int v) {
    return static_cast<unsigned int>(v);
}

// Index 0 stands for "no item" throughout, so it is refused like one beyond the pool.
bool ValidItem(int n) {
    return Item && n >= 1 && n < MAX_ITEM;
}

// A record {kind, index, x, y, the item's width and height (0 without an item)}.
void PutRecordOf(KUiObjAtRegion &r, int nKind, int nIndex, int x, int y, const KItem *pItem) {
    // The item comes as a pointer because shop goods belong to the shop table, so their size can't
    // be looked up in the Item pool by index.
    r.nKind = nKind;
    r.nIndex = nIndex;
    r.nX = x;
    r.nY = y;
    r.nWidth = pItem ? pItem->m_btWidth : 0;
    r.nHeight = pItem ? pItem->m_btHeight : 0;
}

void PutRecord(KUiObjAtRegion &r, int nKind, int nIndex, int x, int y) {
    PutRecordOf(r, nKind, nIndex, x, y, ValidItem(nIndex) ? &Item[nIndex] : nullptr);
}

// The items at one place of the player's list, in list order: their count for a null array,
// else at most nCapacity records.
unsigned int ItemsAtPlace(KPlayer &me, int nPlace, KUiObjAtRegion *pOut, intptr_t nCapacity) {
    KItemList &list = me.m_ItemList;
    int n = 0;
    // GetNextItem takes no argument, so the list itself remembers where the walk stands. Starting
    // another walk of this list inside the loop would disturb this one.
    for (PlayerItem *e = list.GetFirstItem(); e; e = list.GetNextItem()) {
        if (e->nPlace != nPlace)
            continue;
        if (pOut) {
            // The capacity matters only when records are written. A caller can pass null to learn
            // the count, provide that many records and ask again.
            if (n >= nCapacity)
                break;
            PutRecord(pOut[n], UI_OBJ_ITEM, e->nIdx, e->nX, e->nY);
        }
        ++n;
    }
    return U(n);
}

// Display positions of the equipment slots 0..9; the later slots show where they are.
int EquipDisplayPos(int nSlot) {
    // The table holds each of 0..9 once, so no two slots share a display position: slot 1 shows at
    // 4 and slot 4 at 9. Slots from 10 up map to themselves and can't collide with these. A change
    // has to keep it a permutation.
    static const int kPos[10] = {0, 4, 5, 1, 9, 3, 2, 6, 7, 8};
    return nSlot >= 0 && nSlot < 10 ? kPos[nSlot] : nSlot;
}

enum { EQUIP_RECORDS = 18, STALL_PAGES = 5, STALL_CELLS = 36, SKILL_KIND_SHORTCUT = 196611 };

// Writes one record per slot, so pOut needs room for 18. Empty slots are written too, as
// UI_OBJ_NONE with their display position, which overwrites whatever the caller's array held
// before. The function pointer lets the own and the viewed equipment share the loop.
unsigned int EquipRecords(KUiObjAtRegion *pOut, intptr_t nParam, int nKind, int (*pGet)(int)) {
    if (!pOut || nParam == 1)
        return 0;
    for (int i = 0; i < EQUIP_RECORDS; ++i) {
        int idx = pGet(i);
        if (ValidItem(idx))
            PutRecord(pOut[i], nKind, idx, 0, EquipDisplayPos(i));
        else
            PutRecord(pOut[i], UI_OBJ_NONE, 0, 0, EquipDisplayPos(i));
    }
    return EQUIP_RECORDS;
}

int OwnEquip(int nSlot) {
    // Relies on the null test at the start of GetGameData.
    return Player[CLIENT_PLAYER_INDEX].m_ItemList.GetEquip(nSlot);
}

int ViewedEquip(int nSlot) {
    return callee::EquipItem_GetItem(nSlot);
}

// Paged goods records {kind, index, 0, 0, w, h, page}; the page grows after every nPerPage.
void PutGoods(KUiObjAtContRegion *pOut, int n, int nKind, int nIndex, const KItem *pItem, intptr_t nPerPage) {
    PutRecordOf(pOut[n], nKind, nIndex, 0, 0, pItem);
    // The page follows from the record's position in the output: with 20 per page, record 45 lands
    // on page 2. A page size of 0 or less puts everything on page 0 and avoids a division by zero.
    pOut[n].nContainer = nPerPage > 0 ? static_cast<int>(n / nPerPage) : 0;
}

// The item a price or mark query is about: a pool item (also a viewed-equipment record when
// bViewed) or the open shop's goods; null when there is none.
const KItem *QueriedItem(const KPlayer &me, const KUiObjAtContRegion *r, bool bViewed) {
    // The price query passes false for bViewed and so gets nothing for viewed equipment, while the
    // mark query passes true and can tint it.
    if (r->nKind == UI_OBJ_ITEM || (bViewed && r->nKind == UI_OBJ_VIEWED_EQUIP))
        return ValidItem(r->nIndex) ? &Item[r->nIndex] : nullptr;
    if (r->nKind == UI_OBJ_SHOP_GOODS && me.m_nBuySellShop != -1 && r->nIndex >= 0)
        return callee::BuySell_GetItem(r->nIndex);
    return nullptr;
}

int ShopBasePrice(const KItem &item) {
    // A shop price of 0 means that none is set, and the item's ordinary price applies.
    return item.m_nShopPrice ? item.m_nShopPrice : item.m_nPrice;
}

// Attack speed, cast speed, walk speed and all-resist each have two type numbers, and the code
// below treats both of a pair alike.
enum {
    ATTRIB_ATTACK_SPEED = 115,
    ATTRIB_ATTACK_SPEED_YAN = 239,
    ATTRIB_CAST_SPEED = 116,
    ATTRIB_CAST_SPEED_YAN = 240,
    ATTRIB_WALK_SPEED = 111,
    ATTRIB_WALK_SPEED_LATENT = 279,
    ATTRIB_ALL_RESIST = 114,
    ATTRIB_ALL_RESIST_YAN = 241,
    HORSE_DETAIL = 10,
};

// The server's horse-attribute modes for a horse worn without riding; others count nothing.
enum {
    HORSE_MODE_NO_WALK_SPEED = 1,
    HORSE_MODE_RESIST_ONLY = 2,
    HORSE_MODE_ALL = 100,
};

// Whether a base record of a horse worn without riding counts under the server's horse mode.
bool WalkingHorseCounts(int nMode, int nType) {
    // An attack speed record, type 115, counts in modes 1 and 100 but not in mode 2. An unknown
    // mode, 0 included, counts nothing.
    switch (nMode) {
    case HORSE_MODE_NO_WALK_SPEED:
        return nType != ATTRIB_WALK_SPEED && nType != ATTRIB_WALK_SPEED_LATENT;
    case HORSE_MODE_RESIST_ONLY:
        return nType == ATTRIB_ALL_RESIST || nType == ATTRIB_ALL_RESIST_YAN;
    case HORSE_MODE_ALL:
        return true;
    default:
        return false;
    }
}

// The attack (or cast) speed shown: the base value, the worn items' counted attributes and the
// timed states, never below the NPC's current value.
int ShownSpeed(KPlayer &me, KNpc &npc, bool bCast) {
    const int t1 = bCast ? ATTRIB_CAST_SPEED : ATTRIB_ATTACK_SPEED;
    const int t2 = bCast ? ATTRIB_CAST_SPEED_YAN : ATTRIB_ATTACK_SPEED_YAN;
    // Gives 0 for attributes of other types, so the loops below can add every record without
    // testing its type.
    auto Of = [&](const KMagicAttrib &a) { return a.nAttribType == t1 || a.nAttribType == t2 ? a.nValue[0] : 0; };
    int nSum = bCast ? npc.m_BaseCastSpeed : npc.m_BaseAttackSpeed;
    KItemList &list = me.m_ItemList;
    for (int slot = 0; slot < EQUIP_SLOT_COUNT; ++slot) {
        int idx = list.GetEquip(slot);
        // Empty slots and items worn down to durability 0 add nothing.
        if (!ValidItem(idx) || Item[idx].GetDurability() == 0)
            continue;
        const KItem &item = Item[idx];
        // These two counts are budgets that the loop over the magic attributes uses up: a for
        // positions 1, 3 and 5, g for positions 6 and 7.
        int a = list.GetActiveAttribNum(idx);
        int g = list.GetGoldActiveAttribNum(idx);
        // The mode filters only the base attributes of such a horse; its magic attributes are
        // counted as for any other item.
        bool bWalkingHorse = item.GetDetailType() == HORSE_DETAIL && !npc.m_RideHorse;
        int nMode = bWalkingHorse ? callee::NpcSet_GetHorseMode() : 0;
        for (const KMagicAttrib &r : item.m_aryBaseAttrib)
            if (!bWalkingHorse || WalkingHorseCounts(nMode, r.nAttribType))
                nSum += Of(r);
        // The remaining positions always count. With a = 2, positions 1 and 3 count and 5 is
        // skipped; with g = 1, position 6 counts and 7 does not. A budget shrinks even when the
        // attribute is no speed, because otherwise its turn would pass to a later position.
        for (int i = 0; i < ITEM_MAGIC_COUNT; ++i) {
            if (i == 1 || i == 3 || i == 5) {
                if (a <= 0)
                    continue;
                --a;
            } else if (i == 6 || i == 7) {
                if (g <= 0)
                    continue;
                --g;
            }
            nSum += Of(item.m_aryMagicAttrib[i]);
        }
    }
    for (KNode *p = npc.m_StateList.GetHead(); p; p = p->GetNext()) {
        auto *st = static_cast<KStateNode *>(p);
        // A state with no time left stays out of the sum even while its node is still in the list.
        if (st->m_LeftTime == 0)
            continue;
        // State values are subtracted where item values are added, so a record of -20 raises the
        // sum by 20.
        for (const KMagicAttrib &r : st->m_State)
            nSum -= Of(r);
    }
    int nCurrent = bCast ? npc.m_CurrentCastSpeed : npc.m_CurrentAttackSpeed;
    // With a sum of 35 and a current value of 40 the sheet shows 40; with a sum of 50 it shows 50.
    return nCurrent > nSum ? nCurrent : nSum;
}

// Uses the rank id, written as a decimal number, as the row name in the rank table. A rank of 0 or
// a row without an entry gives an empty text. nSize must be at least 1, because the first and last
// bytes are written directly.
void RankTitle(const KNpc &npc, char *pOut, int nSize) {
    pOut[0] = 0;
    if (!npc.m_RankId)
        return;
    char szRow[16];
    t_sprintf(szRow, "%d", npc.m_RankId);
    g_RankTabSetting.GetString(szRow, "RANKSTR", "", pOut, nSize);
    pOut[nSize - 1] = 0;
}

void FillRoleSheet(KPlayer &me, KNpc &npc, KUiRoleSheet &r) {
    // Clearing the record first means that a value not assigned below reads as 0.
    std::memset(&r, 0, sizeof(r));
    int *v = r.nValues;
    v[0] = me.m_cTask.GetSaveVal(162);
    v[1] = me.m_cTask.GetSaveVal(228);
    v[2] = npc.m_Level;
    v[3] = npc.m_Series;
    v[4] = me.m_nAttributePoint;
    v[5] = me.m_nCurStrength;
    v[6] = me.m_nCurDexterity;
    v[7] = me.m_nCurVitality;
    v[8] = me.m_nCurEngergy;
    // The first output goes to the higher position of each pair: the left skill fills 10 and then
    // 9, the right skill 12 and then 11. Swapping the arguments would swap the two numbers on the
    // sheet.
    callee::Player_GetEchoDamage(0, v[10], v[9]);
    callee::Player_GetEchoDamage(1, v[12], v[11]);
    // Positions 13 and 14 carry the same rating, and a negative one shows as 0.
    v[13] = v[14] = npc.m_CurrentAttackRating > 0 ? npc.m_CurrentAttackRating : 0;
    v[15] = npc.m_CurrentDefence;
    v[16] = static_cast<int>(npc.m_CurrentRunSpeed);
    v[17] = ShownSpeed(me, npc, false);
    v[18] = ShownSpeed(me, npc, true);
    // The row order fixes the positions: physics goes to 19 and 20, cold to 21 and 22, lighting to
    // 23 and 24, fire to 25 and 26, poison to 27 and 28.
    const int resist[5][2] = {{npc.m_CurrentPhysicsResist, npc.m_PhysicsResistMax},
                              {npc.m_CurrentColdResist, npc.m_ColdResistMax},
                              {npc.m_CurrentLightingResist, npc.m_LightingResistMax},
                              {npc.m_CurrentFireResist, npc.m_FireResistMax},
                              {npc.m_CurrentPoisonResist, npc.m_PoisonResistMax}};
    for (int k = 0; k < 5; ++k) {
        int cur = resist[k][0], max = resist[k][1];
        v[19 + 2 * k] = cur < max ? cur : max;
        // The second number is the excess over the maximum in whole steps of 30. A resist of 140
        // with a maximum of 75 shows 75, and its excess of 65 gives 2; an excess below 30 gives 0.
        v[20 + 2 * k] = cur > max ? (cur - max) / 30 : 0;
    }
    v[29] = callee::PlayerPK_GetPKValue();
    v[30] = me.m_cTask.GetSaveVal(240);
    v[31] = me.m_cTask.GetSaveVal(241);
    v[32] = npc.m_TransLife;
    v[33] = npc.m_DisplayValues[0];
    v[34] = me.m_cTask.GetSaveVal(259);
    RankTitle(npc, r.Text, sizeof(r.Text));
}

} // namespace

// Answers one query chosen by uDataId. The two parameters change meaning with it: a pointer to the
// caller's record, an index, a server id, a capacity or a page size. The casts check nothing, so
// the caller must pass the record type that belongs to the id. Queries that list things return a
// count, while several that fill a record return 0 even on success, so 0 is no sign of failure
// there. Without player records every query answers 0.
unsigned int KCoreShell::GetGameData(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) {
    KPlayer *me = Me();
    if (!me)
        return 0;
    int n = MyNpc();
    switch (uDataId) {
    case CORE_DATA_5:
        return n ? U(Npc[n].m_CurrentCamp) : 0;
    case CORE_DATA_NPC_INFO: {
        auto *s = reinterpret_cast<KUiNpcSummary *>(uParam);
        // A parameter of 0 means the own NPC; any other is an id that SearchID turns into an
        // index. The range test below also catches an own NPC that does not exist.
        int i = nParam == 0 ? n : NpcSet.SearchID(static_cast<unsigned int>(nParam));
        if (!s || !Npc || i < 1 || i >= MAX_NPC)
            return 0;
        KNpc &npc = Npc[i];
        std::memset(s, 0, sizeof(*s));
        CopyCut(s->Name, sizeof(s->Name), npc.m_Name);
        CopyCut(s->TongName, sizeof(s->TongName), npc.m_TongName);
        RankTitle(npc, s->RankTitle, sizeof(s->RankTitle));
        // The faction is read from the player record, which covers only the own character, so
        // others get -1.
        s->nFaction = i == n ? me->GetFactionNo() : -1;
        // The record wants the display values in another order: its positions 0, 1, 2, 3 take the
        // NPC's values 0, 3, 1, 2.
        static const int kOrder[4] = {0, 3, 1, 2};
        for (int k = 0; k < 4; ++k)
            s->nDisplayValues[k] = npc.m_DisplayValues[kOrder[k]];
        s->nTransLife = npc.m_TransLife;
        return 0;
    }
    case CORE_DATA_NPC_HAS_STALL: {
        int i = nParam == 0 ? n : NpcSet.SearchID(static_cast<unsigned int>(nParam));
        // Answers with the first byte of the stall name, which is 0 when the name is empty. The
        // cast keeps a byte from 0x80 up in 128..255 and stops it turning into a huge number
        // through its sign.
        return Npc && i >= 1 && i < MAX_NPC ? static_cast<uint8_t>(Npc[i].m_StallName[0]) : 0;
    }
    case CORE_DATA_IS_MALE: {
        int i = nParam == 0 ? n : NpcSet.SearchID(static_cast<unsigned int>(nParam));
        // Only an NPC that is found and has a template index other than -1 answers 0. One that is
        // not found answers 1, just like a template index of -1.
        return Npc && i >= 1 && i < MAX_NPC && Npc[i].m_TemplateIndex != -1 ? 0 : 1;
    }
    case CORE_DATA_38:
        return n ? Npc[n].m_PKState : 0;
    // The skill lists of the player's NPC and the players around it.
    case CORE_DATA_SKILL_LIST:
    case CORE_DATA_LEFT_SKILLS:
    case CORE_DATA_RIGHT_SKILLS:
    case CORE_DATA_ATTACK_SKILLS:
    case CORE_DATA_SUPPORT_SKILLS: {
        auto *p = reinterpret_cast<KUiSkillData *>(uParam);
        if (!p || !n)
            return 0;
        const KSkillList &list = Npc[n].m_SkillList;
        switch (uDataId) {
        case CORE_DATA_SKILL_LIST:
            return U(list.GetSkillSortList(p));
        case CORE_DATA_LEFT_SKILLS:
            return U(list.GetLeftSkillSortList(p));
        case CORE_DATA_RIGHT_SKILLS:
            return U(list.GetRightSkillSortList(p));
        case CORE_DATA_ATTACK_SKILLS:
            return U(list.GetAttackSkillSortList(p));
        default:
            // Of these five lists, only the support skills use nParam.
            return U(list.GetSupportSkillSortList(p, static_cast<int>(nParam)));
        }
    }
    case CORE_DATA_AROUND_PLAYERS:
        return U(NpcSet.GetAroundPlayer(reinterpret_cast<KUiPlayerItem *>(uParam), static_cast<int>(nParam)));
    case CORE_DATA_AROUND_PLAYERS_FOR_TEAM:
        return U(NpcSet.GetAroundPlayerForTeamInvite(reinterpret_cast<KUiPlayerItem *>(uParam),
                                                     static_cast<int>(nParam)));
    case CORE_DATA_RUNTIME_INFO: {
        auto *v = reinterpret_cast<KUiVitals *>(uParam);
        if (!v || !n)
            return 0;
        KNpc &npc = Npc[n];
        // Keeps each pair fit for a bar: the maximum is at least 1, so dividing by it is possible,
        // and the current value lies in 0..max. A pair of 50 and 0 becomes 0 and 1, and 120 of 100
        // becomes 100 of 100.
        auto Clamp = [](int &cur, int &max) {
            if (max < 1) {
                max = 1;
                cur = 0;
            } else if (cur > max) {
                cur = max;
            } else if (cur < 0) {
                cur = 0;
            }
        };
        npc.GetLifeResource(v->nLife, v->nMaxLife);
        npc.GetManaResource(v->nMana, v->nMaxMana);
        Clamp(v->nLife, v->nMaxLife);
        Clamp(v->nMana, v->nMaxMana);
        v->nMaxStamina = npc.m_CurrentStaminaMax;
        v->nStamina = npc.m_CurrentStamina;
        // Stamina does not go through Clamp: its maximum is passed on as it is, even at 0, and in
        // that case the current value is not cut down to it.
        if (v->nMaxStamina > 0 && v->nStamina > v->nMaxStamina)
            v->nStamina = v->nMaxStamina;
        if (v->nStamina < 0)
            v->nStamina = 0;
        // Bit 0 is the run status and bit 1 is sitting, so both together give 3.
        v->byFlags = static_cast<uint8_t>((me->m_RunStatus ? 1 : 0) | (npc.m_Doing == do_sit ? 2 : 0));
        return 0;
    }
    case CORE_DATA_ROLE_ATTRIBUTES:
        if (uParam && n)
            FillRoleSheet(*me, Npc[n], *reinterpret_cast<KUiRoleSheet *>(uParam));
        return 0;
    case CORE_DATA_SHORTCUTS: {
        auto *bar = reinterpret_cast<KUiShortcutBar *>(uParam);
        if (!bar)
            return 0;
        const KInventory *quick = me->m_ItemList.GetRoom(ITEM_ROOM_QUICK);
        for (int i = 0; i < 9; ++i) {
            // The nine quick cells lie in row 0 of their room. A missing room reads as item 0,
            // which leaves the slot empty.
            int idx = quick ? quick->FindItem(i, 0) : 0;
            bar->Slot[i].uGenre = ValidItem(idx) ? UI_OBJ_ITEM : UI_OBJ_NONE;
            bar->Slot[i].nId = ValidItem(idx) ? idx : 0;
        }
        // The two skills follow the nine items at fixed places, left in 9 and right in 10.
        bar->Slot[9] = {SKILL_KIND_SHORTCUT, me->m_nLeftSkill};
        bar->Slot[10] = {SKILL_KIND_SHORTCUT, me->m_nRightSkill};
        return 0;
    }
    case CORE_DATA_BAG_ITEMS:
        return ItemsAtPlace(*me, ITEM_PLACE_BAG, reinterpret_cast<KUiObjAtRegion *>(uParam), nParam);
    case CORE_DATA_STORE_BOX_ITEMS:
        return ItemsAtPlace(*me, ITEM_PLACE_BOX, reinterpret_cast<KUiObjAtRegion *>(uParam), nParam);
    case CORE_DATA_ENCHASE_ITEMS:
        return ItemsAtPlace(*me, ITEM_PLACE_COMPOUND_BOX, reinterpret_cast<KUiObjAtRegion *>(uParam), nParam);
    case CORE_DATA_EQUIPMENT:
        return EquipRecords(reinterpret_cast<KUiObjAtRegion *>(uParam), nParam, UI_OBJ_ITEM, OwnEquip);
    case CORE_DATA_VIEW_EQUIPMENT:
        return EquipRecords(reinterpret_cast<KUiObjAtRegion *>(uParam), nParam, UI_OBJ_VIEWED_EQUIP, ViewedEquip);
    case CORE_DATA_NPC_SHOP_GOODS: { // the open shop's goods
        auto *out = reinterpret_cast<KUiObjAtContRegion *>(uParam);
        int nRow = me->m_nBuySellShop;
        int nColumns = callee::BuySell_GetWidth();
        // With no shop open the row is -1, which this test turns away before the table is read.
        if (nRow < 0 || nRow >= callee::BuySell_GetHeight() || nColumns <= 0)
            return 0;
        // This n counts goods and hides the outer n, the own NPC's index, until the end of the
        // case. The goods and stall queries below do the same.
        int n = 0;
        for (int c = 0; c < nColumns; ++c) {
            int nGoods = callee::BuySell_GetItemIndex(nRow, c);
            const KItem *pGoods = nGoods < 0 ? nullptr : callee::BuySell_GetItem(nGoods);
            if (!pGoods)
                continue;
            // With a null array the loop only counts, by the same rules as when it writes, so the
            // two answers agree.
            if (out)
                PutGoods(out, n, UI_OBJ_SHOP_GOODS, c, pGoods, nParam);
            ++n;
        }
        return U(n);
    }
    case CORE_DATA_TEXT_SHOP_GOODS: {
        auto *out = reinterpret_cast<KUiObjAtContRegion *>(uParam);
        int nCount = callee::TextItem_GetCount();
        // The count for a null array includes entries that the loop below leaves out for a
        // negative index. It is therefore an upper bound, and the number of records written can be
        // smaller.
        if (!out)
            return nCount > 0 ? U(nCount) : 0;
        int n = 0;
        for (int i = 0; i < nCount; ++i) {
            int idx = callee::TextItem_GetItem(i);
            if (idx < 0)
                continue;
            PutGoods(out, n, UI_OBJ_ITEM, idx, ValidItem(idx) ? &Item[idx] : nullptr, nParam);
            ++n;
        }
        return U(n);
    }
    case CORE_DATA_TEXT_ITEMS: {
        auto *out = reinterpret_cast<KUiObjAtRegion *>(uParam);
        int nCount = callee::TextItem_GetCount();
        if (nCount <= 0)
            return 0;
        for (int i = 0; out && i < nCount; ++i) {
            int idx = callee::TextItem_GetItem(i);
            // Every entry gets a record here, empty ones as UI_OBJ_NONE, so record i always
            // belongs to entry i. The paged query above closes up its gaps instead.
            PutRecord(out[i], ValidItem(idx) ? UI_OBJ_ITEM : UI_OBJ_NONE, ValidItem(idx) ? idx : 0, 0, 0);
        }
        return U(nCount);
    }
    case CORE_DATA_STALL_VIEW_ITEMS: { // the viewed stall: 5 pages of 36 cells
        auto *out = reinterpret_cast<KUiObjAtRegion *>(uParam);
        int n = 0;
        for (int page = 0; page < STALL_PAGES; ++page)
            for (int cell = 0; cell < STALL_CELLS; ++cell) {
                int idx = callee::StoreItem_GetItem(page, cell);
                if (idx <= 0)
                    continue;
                // Records are packed without gaps, and the origin is kept in them: the page in nX
                // and the cell in nY. A full stall gives 5 * 36 = 180 records.
                if (out)
                    PutRecord(out[n], UI_OBJ_ITEM, idx, page, cell);
                ++n;
            }
        return U(n);
    }
    case CORE_DATA_ENCHASE_SLOTS: {
        auto *out = reinterpret_cast<KUiObjAtRegion *>(uParam);
        if (!out || nParam == 1)
            return 0;
        for (int i = 0; i < MAX_COMPOUND_ITEM; ++i) {
            int idx = me->m_ItemList.GetCompound(i);
            PutRecord(out[i], ValidItem(idx) ? UI_OBJ_ITEM : UI_OBJ_NONE, ValidItem(idx) ? idx : 0, 0, i);
        }
        return MAX_COMPOUND_ITEM;
    }
    case CORE_DATA_ITEM_PRICE: { // price of an item to buy or sell
        auto *r = reinterpret_cast<const KUiObjAtContRegion *>(uParam);
        auto *info = reinterpret_cast<KUiItemBuySelInfo *>(nParam);
        KItemList &list = me->m_ItemList;
        // No price is given while item operations are locked or the inventory sort state is 1.
        if (!r || !info || list.IsOperationLocked() || list.GetInventorySortState() == 1)
            return 0;
        const KItem *item = QueriedItem(*me, r, false);
        if (!item)
            return 0;
        int nBase = ShopBasePrice(*item);
        int nAction;
        switch (r->nContainer) {
        case ITEM_UI_CONTAINER_NPC_SHOP:
            // The rate is a percentage: a rate of 120 on a base of 250 gives 300. Multiplying in
            // 64 bits keeps a large base price from overflowing before the division.
            nAction = static_cast<int>(static_cast<int64_t>(me->m_btPriceRate) * nBase / 100);
            break;
        case ITEM_UI_CONTAINER_STALL_VIEW:
        case ITEM_UI_CONTAINER_MARKET:
            nAction = item->m_nServerValue;
            break;
        case ITEM_UI_CONTAINER_CURRENCY_SHOP:
            nAction = nBase;
            break;
        default:
            // Containers not named above are treated as a sale. The price depends on how many
            // matching items the bag holds, so it can change when the bag does.
            nAction = item->GetSellPrice(list.CountCommonItem(0, 5, 2, -1, -1, -1, ITEM_PLACE_BAG));
            break;
        }
        CopyCut(info->Name, sizeof(info->Name), item->m_szName);
        info->nBasePrice = nBase;
        info->nActionPrice = nAction;
        info->nShopMode = callee::Player_GetShopMode();
        return 1;
    }
    case CORE_DATA_REPAIR_PRICE: {
        auto *r = reinterpret_cast<const KUiObjAtContRegion *>(uParam);
        auto *info = reinterpret_cast<KUiItemBuySelInfo *>(nParam);
        // Goods still in the NPC shop have no repair price, and other kinds of record are refused
        // because the index is used on the Item pool.
        if (!r || !info || r->nKind != UI_OBJ_ITEM || r->nContainer == ITEM_UI_CONTAINER_NPC_SHOP ||
            !ValidItem(r->nIndex))
            return 0;
        const KItem &item = Item[r->nIndex];
        info->nShopMode = callee::Player_GetShopMode();
        info->nBasePrice = ShopBasePrice(item);
        info->nActionPrice = item.GetRepairPrice();
        CopyCut(info->Name, sizeof(info->Name), item.m_szName);
        // The price record is already filled at this point, so a 0 from here means that the item
        // can't be repaired, while its name and prices are still there to show.
        return item.CanRepair() ? 1 : 0;
    }
    case CORE_DATA_ITEM_MARK: { // tint of an item cell
        auto *r = reinterpret_cast<const KUiObjAtContRegion *>(uParam);
        const KItem *item = r ? QueriedItem(*me, r, true) : nullptr;
        if (!item)
            return 0;
        // This mark is tested first, so an item with a server value shows 2 while the own stall
        // has a name, even if it would also earn the 1 below.
        if (n && Npc[n].m_StallName[0] && item->m_nServerValue)
            return 2;
        return item->GetGenre() == 0 && !me->m_ItemList.CanEquip(item, -1) ? 1 : 0;
    }
    case CORE_DATA_SKILL_POINTS:
        return U(me->m_nSkillPoint);
    case CORE_DATA_SAME_DETAIL_COUNT:
        // uParam is unsigned, so this one comparison also stops a negative number, which arrives
        // as a huge one. The title index query relies on the same effect.
        return uParam <= 8 ? U(me->m_ItemList.GetSameDetailItemNum(static_cast<int>(uParam))) : 0;
    case CORE_DATA_MERIDIAN_MAP:
        callee::Meridian_GetMeridianMap(reinterpret_cast<void *>(uParam), static_cast<int>(nParam));
        return 0;
    case CORE_DATA_BAG_MONEY:
        return U(callee::ItemList_GetMoney(0));
    case CORE_DATA_STORE_MONEY:
        return U(callee::ItemList_GetMoney(1));
    case CORE_DATA_LOCK_STATE:
        // With uParam 0 the lock state is given directly. Any other value gives it only if the
        // saved task value is set, and otherwise the answer is 0xFFFFFFFF, which reads as -1 in an
        // int.
        if (uParam == 0 || me->m_cTask.GetSaveVal(TASK_LOCK_QUERY) != 0)
            return U(callee::Player_GetLockState());
        return 0xFFFFFFFFu;
    case CORE_DATA_TRADE_STATE:
        if (uParam == 0)
            return callee::Player_GetMenuState() == MENU_TRADING ? 1 : 0;
        // Values 1..4 ask the trade record for its locks and decisions, with the numbering of
        // callee::Trade_GetState.
        return uParam <= 4 && callee::Trade_GetState(static_cast<int>(uParam)) ? 1 : 0;
    case CORE_DATA_EXPAND_BOX:
        return U(callee::Player_GetExpandBox());
    case CORE_DATA_EQUIP_EXPAND:
        return U(callee::Player_GetEquipExpand());
    case CORE_DATA_TITLE_INDEX:
        return uParam <= 19 ? U(callee::Player_GetTitleIndex(static_cast<int>(uParam))) : 0;
    case CORE_DATA_TITLE_TIME:
        return U(callee::Player_GetTitleTime(static_cast<int>(uParam)));
    case CORE_DATA_TITLE_NAME:
        // The panels pass a buffer of UI_TITLE_NAME_SIZE bytes.
        if (uParam && nParam)
            CopyCut(reinterpret_cast<char *>(uParam), UI_TITLE_NAME_SIZE,
                    callee::Player_GetTitleName(static_cast<int>(nParam)));
        return 0;
    case CORE_DATA_MERIDIAN_212:
        return U(me->m_cTask.GetSaveVal(TASK_TRUE_ESSENCE));
    case CORE_DATA_MERIDIAN_225:
        return U(me->m_cTask.GetSaveVal(TASK_DEEP_ESSENCE));
    case CORE_DATA_MERIDIAN_LEVEL:
        // Meridian 0 reads value 213 and meridian 11 reads 224. The range test keeps the sum away
        // from the unrelated values on either side.
        return nParam >= 0 && nParam <= 11 ? U(me->m_cTask.GetSaveVal(TASK_MERIDIAN_LEVEL + static_cast<int>(nParam)))
                                           : 0;
    case CORE_DATA_MERIDIAN_DESC:
        // p1 is the acupoint's attribute; p2 a buffer of UI_MERIDIAN_DESC_SIZE bytes.
        if (uParam && nParam)
            CopyCut(reinterpret_cast<char *>(nParam), UI_MERIDIAN_DESC_SIZE,
                    callee::MagicDesc_GetDesc(reinterpret_cast<const void *>(uParam), 0));
        return 0;
    case CORE_DATA_ACTIVE_TITLE_RANK:
    case CORE_DATA_TITLE_399_ACTIVE: {
        int nTemp = callee::Player_GetTempTitle();
        int nActive = callee::Player_GetActiveTitle();
        // A title counts as held when it is the temporary or the active one. A temporary title of
        // 0 means none, so it must not match a t of 0.
        auto Holds = [&](int t) { return (nTemp && nTemp == t) || nActive == t; };
        if (uDataId == CORE_DATA_TITLE_399_ACTIVE)
            return Holds(TITLE_WATCHED) ? 1 : 0;
        // Ranks come out as 1..7: title 153 gives 1 and 159 gives 7. If the temporary and the
        // active title are both in this range, the lower number wins, and 0 means that neither is.
        for (int t = TITLE_RANK_FIRST; t <= TITLE_RANK_LAST; ++t)
            if (Holds(t))
                return U(t - (TITLE_RANK_FIRST - 1));
        return 0;
    }
    default:
        return 0;
    }
}
