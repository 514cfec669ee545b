// Potions, the items the brain uses, team invitations and the triggers of a trip to town.

#include <cstring>

#include "autoplay/ai_parts.h"
#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/core_time.h"

using namespace aiparts;

namespace {

// Item names the brain looks for, as the items hold them (TCVN3).
constexpr auto kDoubleExpName = g_MakeTcvn("Tiên Thảo Lộ");
constexpr auto kDoubleSkillName = g_MakeTcvn("Tử Kinh Hoa");
constexpr auto kMedicineBagName = g_MakeTcvn("Túi dược phẩm");
constexpr auto kFishingRodName = g_MakeTcvn("Cần câu");
// The name carries no size suffix on purpose of matching: NameHas looks for a part of the name, so
// the small, medium and large variants in the quest table are all found.
constexpr auto kFortuneDewName = g_MakeTcvn("Phúc Duyên Lộ");

// Whether the name field (at most nSize bytes, terminated or not) contains the text.
bool NameHas(const char *pField, size_t nSize, const char *pText, size_t nText) {
    // The length is capped by the field size, so a name that fills the field without a terminator
    // is not read past its end. An 11-byte text in a 12-byte name is tried at offsets 0 and 1.
    const size_t n = strnlen(pField, nSize);
    if (nText == 0 || nText > n)
        return false;
    for (size_t i = 0; i + nText <= n; ++i)
        if (std::memcmp(pField + i, pText, nText) == 0)
            return true;
    return false;
}

template <class T> bool NameHas(const KItem &it, const T &text) {
    return NameHas(it.m_szName, sizeof(it.m_szName), text.c_str(), text.size());
}

// "More than nInterval ms since uStamp" on the 32-bit clock.
bool MoreThan(uint32_t uNow, uint32_t uStamp, int nInterval) {
    // Unsigned subtraction survives the wrap of the clock: a stamp of 0xFFFFFF00 and a time of
    // 0x100 give 512 ms. Widening to 64 bits keeps differences above 2^31 positive. The comparison
    // is strict, so exactly nInterval is not enough.
    return int64_t(uint32_t(uNow - uStamp)) > int64_t(nInterval);
}

enum { BURST_LIMIT = 100 };

} // namespace

void KPlayerAIBrain::ResetPlayParts() {
    m_nSkillTurn = m_nAttackRange = 0;
    m_byAuraTurn = 0;
    // A zero stamp makes the interval tests pass as soon as the clock value itself exceeds the
    // interval.
    m_nLifePotionTime = m_nManaPotionTime = m_nDoubleExpTime = m_nDoubleSkillTime = m_nTeamTime = 0;
    std::memset(m_InvitedPlayers, 0, sizeof(m_InvitedPlayers));
    std::memset(m_InviteCountdown, 0, sizeof(m_InviteCountdown));
    m_nUnfitWidth = m_nUnfitHeight = m_nPortalFromMap = 0;
    std::memset(m_SkipSaleIds, 0, sizeof(m_SkipSaleIds));
    m_nSkipSaleCount = 0;
}

// Tells whether a bag entry serves the given use. Potions and scrolls are recognised by genre and
// type, the rest by name. An all-purpose potion serves both life and mana, and a scroll that is
// not a travel charm counts as a portal scroll.
int KPlayerAIBrain::PrepareUseItem(int nKind, const PlayerItem &entry) const {
    if (entry.nPlace != ITEM_PLACE_BAG || !ValidItem(entry.nIdx))
        return 0;
    const KItem &it = Item[entry.nIdx];
    const int nGenre = it.GetGenre(), nParticular = it.GetParticular();
    switch (nKind) {
    case USE_LIFE_POTION:
        return nGenre == GENRE_MEDICINE && (nParticular == PARTICULAR_LIFE || nParticular == PARTICULAR_ALL_PURPOSE);
    case USE_MANA_POTION:
        return nGenre == GENRE_MEDICINE && (nParticular == PARTICULAR_MANA || nParticular == PARTICULAR_ALL_PURPOSE);
    case USE_PORTAL_SCROLL:
        return nGenre == GENRE_SCROLL && it.GetDetailType() != DETAIL_TRAVEL_CHARM;
    case USE_TRAVEL_CHARM:
        return nGenre == GENRE_SCROLL && it.GetDetailType() == DETAIL_TRAVEL_CHARM;
    case USE_DOUBLE_EXP:
        return NameHas(it, kDoubleExpName);
    case USE_DOUBLE_SKILL:
        return NameHas(it, kDoubleSkillName);
    case USE_MEDICINE_BAG:
        return NameHas(it, kMedicineBagName);
    case USE_FISHING_ROD:
        return NameHas(it, kFishingRodName);
    case USE_FORTUNE_DEW:
        return NameHas(it, kFortuneDewName);
    default:
        return 0;
    }
}

// Uses the first bag entry that matches and returns the player's result, or 0 when nothing
// matches. It returns right after that use, so the walk does not go on over a list the use may
// have changed.
int KPlayerAIBrain::UseItem(int nKind) {
    KPlayer *p = GetPlayer();
    if (!p)
        return 0;
    KItemList &list = p->m_ItemList;
    int nGuard = MAX_PLAYER_ITEM;
    for (PlayerItem *e = list.GetFirstItem(); e && e->nIdx && nGuard-- > 0; e = list.GetNextItem()) {
        if (!PrepareUseItem(nKind, *e))
            continue;
        const int nResult = p->UseItem(e->nIdx, {e->nPlace, e->nX, e->nY, 0});
        KNpc *n = GetNpc();
        // The map is noted only for a portal scroll that worked and was used in fight mode.
        if (nKind == USE_PORTAL_SCROLL && nResult && n && n->m_FightMode)
            m_nPortalFromMap = CurrentMap();
        return nResult;
    }
    return 0;
}

void KPlayerAIBrain::BreathePotions() {
    KNpc *n = GetNpc();
    if (!n)
        return;
    const uint32_t uNow = IR_GetCurrentTime();
    struct Potion {
        int bOn, nCount2, nPercent2, nPercent1, nInterval;
        // A reference, so writing the stamp in the loop below updates the member timer itself.
        uint32_t &uStamp;
        int nPercent, nKind;
    } potions[] = {
        {m_Set.m_bLifePotion, m_Set.m_nLifePotionCount2, m_Set.m_nLifePercent2, m_Set.m_nLifePercent1,
         m_Set.m_nLifePotionInterval, m_nLifePotionTime, n->GetLifePercent(), USE_LIFE_POTION},
        {m_Set.m_bManaPotion, m_Set.m_nManaPotionCount2, m_Set.m_nManaPercent2, m_Set.m_nManaPercent1,
         m_Set.m_nManaPotionInterval, m_nManaPotionTime, n->GetManaPercent(), USE_MANA_POTION},
    };
    for (Potion &k : potions) {
        if (!k.bOn)
            continue;
        // Two thresholds share one stamp. With limits of 70 and 30 percent and a count of 3, life
        // at 25 uses three potions at once; the fresh stamp then holds back the single potion
        // below for an interval of 0 or more. Life at 50 uses one potion per interval. The stamp
        // is set even if no potion was found.
        if (k.nCount2 > 0 && k.nPercent < k.nPercent2 && MoreThan(uNow, k.uStamp, k.nInterval)) {
            for (int i = 0; i < k.nCount2 && i < BURST_LIMIT; ++i)
                UseItem(k.nKind);
            k.uStamp = uNow;
        }
        if (k.nPercent < k.nPercent1 && MoreThan(uNow, k.uStamp, k.nInterval)) {
            UseItem(k.nKind);
            k.uStamp = uNow;
        }
    }
}

void KPlayerAIBrain::AutoTeam(bool bFight) {
    KPlayer *p = GetPlayer();
    if (!p)
        return;
    if (!m_Set.m_bAutoInvite && !(m_Set.m_bQuestAutoTeam && GetQuestOutDoor()))
        return;
    if (p->m_cTeam.m_bForbidTeam)
        return;
    if (!p->m_cTeam.m_nFlag) {
        const uint32_t uNow = IR_GetCurrentTime();
        // Asks for a team at most once per TEAM_CREATE_MS. The invitation slots are emptied with
        // it, so everybody can be invited to the new team.
        if (uint32_t(uNow - m_nTeamTime) >= TEAM_CREATE_MS) {
            p->ApplyCreateTeam();
            m_nTeamTime = uNow;
            std::memset(m_InvitedPlayers, 0, sizeof(m_InvitedPlayers));
            std::memset(m_InviteCountdown, 0, sizeof(m_InviteCountdown));
        }
        return;
    }
    // The countdown runs in calls of this method, not in milliseconds, and goes on outside fights.
    // At 0 the slot is freed and that player may be invited again.
    for (int i = 0; i < INVITE_SLOTS; ++i)
        if (m_InviteCountdown[i] > 0 && --m_InviteCountdown[i] == 0)
            m_InvitedPlayers[i] = 0;
    KUiPlayerTeam team{};
    p->m_cTeam.GetInfo(&team);
    if (!bFight || team.cNumMember > INVITE_MEMBER_LIMIT)
        return;
    // The first call passes no buffer and only asks for the count; the second fills the buffer.
    // The buffer is allocated on first need with MAX_NPC places and kept, hence the clamp.
    int nCount = NpcSet.GetAroundPlayerForTeamInvite(nullptr, 0);
    if (nCount <= 0)
        return;
    if (nCount > MAX_NPC)
        nCount = MAX_NPC;
    if (!m_pInviteBuffer)
        m_pInviteBuffer.reset(new KUiPlayerItem[MAX_NPC]);
    nCount = NpcSet.GetAroundPlayerForTeamInvite(m_pInviteBuffer.get(), nCount);
    for (int r = 0; r < nCount && r < MAX_NPC; ++r) {
        const int nId = static_cast<int>(m_pInviteBuffer[r].uId);
        int nFree = -1;
        bool bInvited = false;
        // The search goes on after a free slot is found, because the same player may sit in a
        // later slot. With no slot free the player is passed over.
        for (int i = 0; i < INVITE_SLOTS && !bInvited; ++i) {
            if (m_InvitedPlayers[i] == nId && nId >= 1)
                bInvited = true;
            else if (nFree < 0 && m_InvitedPlayers[i] < 1)
                nFree = i;
        }
        if (bInvited || nFree < 0)
            continue;
        p->TeamInviteAdd(m_pInviteBuffer[r].uId);
        m_InvitedPlayers[nFree] = nId;
        m_InviteCountdown[nFree] = INVITE_COUNTDOWN;
    }
}

// Says whether a trip to town is due. An all-purpose potion in the bag satisfies both potion
// conditions. Durability is looked at only if the low-life condition did not hold.
int KPlayerAIBrain::ReturnTriggered() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n)
        return 0;
    KItemList &list = p->m_ItemList;
    const auto medicine = [&](int nParticular) {
        return list.CountCommonItem(-1, GENRE_MEDICINE, -1, nParticular, -1, -1, ITEM_PLACE_BAG);
    };
    bool bTrigger = false;
    const bool bAllPurpose = medicine(PARTICULAR_ALL_PURPOSE) > 0;
    if (m_Set.m_bPortalNoLifePotion && !bAllPurpose && medicine(PARTICULAR_LIFE) <= 0)
        bTrigger = true;
    else if (m_Set.m_bPortalNoManaPotion && !bAllPurpose && medicine(PARTICULAR_MANA) <= 0)
        bTrigger = true;
    if (m_Set.m_bPortalLowLife && n->GetLifePercent() < m_Set.m_nPortalLifePercent) {
        bTrigger = true;
    } else if (m_Set.m_bPortalLowDurability && m_Set.m_nPortalDurability > 0) {
        // Carried and stored money are added in 64 bits. A worn piece triggers the trip only if
        // its own repair is affordable: a price of 300 with 1000 in money does, with 200 it does
        // not and the next slot is tried. Pieces at durability 0 are passed over.
        int64_t nMoney = int64_t(list.GetEquipmentMoney()) + list.GetMoney(ITEM_ROOM_BOX);
        if (nMoney < 0)
            nMoney = 0;
        for (int nSlot = 0; nSlot < LOW_DURABILITY_SLOTS && !bTrigger; ++nSlot) {
            const int k = list.GetEquip(nSlot);
            if (!ValidItem(k))
                continue;
            const KItem &it = Item[k];
            const int nDur = it.GetDurability();
            if (it.GetGenre() != GENRE_EQUIPMENT || nDur <= 0 || nDur >= m_Set.m_nPortalDurability ||
                it.GetMaxDurability() <= 0)
                continue;
            const int nPrice = it.GetRepairPrice();
            bTrigger = nPrice > 0 && nPrice <= nMoney;
        }
    }
    bool bBagFull = false;
    // A full bag counts only on a quest route with a travel charm at hand. Full means no free
    // cell, or no room for the size GetNearObjectArray last failed to fit.
    if (m_Set.m_bPortalBagFull && p->m_cAI.m_nQuestRoute &&
        list.CountCommonItem(-1, GENRE_SCROLL, DETAIL_TRAVEL_CHARM, -1, -1, -1, ITEM_PLACE_BAG) > 0) {
        bBagFull =
            list.CalcFreeItemCellCount() <= 0 || (m_nUnfitWidth > 0 && m_nUnfitHeight > 0 &&
                                                  !list.SearchPosition(m_nUnfitWidth, m_nUnfitHeight, nullptr, 1));
    }
    if (bBagFull)
        return 1;
    if (m_Set.m_bAutoQuest && m_nQuestStep > QUEST_RETURN_STEP)
        bTrigger = true;
    return bTrigger ? 1 : 0;
}

// One pass of upkeep. Teams and potions are handled in and out of fights; the portal scroll and
// the double items only in fights.
void KPlayerAIBrain::Breathe() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n)
        return;
    if (m_nUnfitWidth > 0 && m_nUnfitHeight > 0 &&
        p->m_ItemList.SearchPosition(m_nUnfitWidth, m_nUnfitHeight, nullptr, 1))
        m_nUnfitWidth = m_nUnfitHeight = 0;
    const bool bFight = n->m_FightMode != 0;
    AutoTeam(bFight);
    BreathePotions();
    if (!bFight)
        return;
    const uint32_t uNow = IR_GetCurrentTime();
    if (ReturnTriggered() && MoreThan(uNow, m_nPortalTime, PORTAL_READ_MS)) {
        UseItem(USE_PORTAL_SCROLL);
        m_nPortalTime = uNow;
    }
    if (m_Set.m_bUseDoubleExp && uint32_t(uNow - m_nDoubleExpTime) >= DOUBLE_ITEM_MS) {
        // The stamp is set before the state is checked, so an effect still running is looked at
        // again only after another DOUBLE_ITEM_MS.
        m_nDoubleExpTime = uNow;
        if (n->GetNpcStateLeftTime(STATE_DOUBLE_EXP) <= 0)
            UseItem(USE_DOUBLE_EXP);
    }
    if (m_Set.m_bUseDoubleSkill && uint32_t(uNow - m_nDoubleSkillTime) >= DOUBLE_ITEM_MS) {
        m_nDoubleSkillTime = uNow;
        if (n->GetNpcStateLeftTime(STATE_DOUBLE_SKILL) <= 0)
            UseItem(USE_DOUBLE_SKILL);
    }
}
