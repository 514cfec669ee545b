// The facade's data queries (GetGameData).

#include <cstring>

#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/facade_callees.h"
#include "core/world/ui_records.h"

namespace {

KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

int MyNpc() {
    KPlayer *p = Me();
    return p && Npc && p->m_nIndex >= 1 && p->m_nIndex < MAX_NPC ? p->m_nIndex : 0;
}

// Copies a text into a caller buffer of nSize bytes, cut to fit with its zero.
void CopyCut(char *pOut, size_t nSize, const char *pText) {
    size_t n = pText ? strnlen(pText, nSize - 1) : 0;
    if (n)
        std::memcpy(pOut, pText, n);
    pOut[n] = 0;
}

enum {
    TASK_LOCK_QUERY = 160,
    TASK_MERIDIAN_212 = 212,
    TASK_MERIDIAN_LEVEL = 213,
    TASK_MERIDIAN_225 = 225,
    MENU_TRADING = 3,
    TITLE_RANK_FIRST = 153,
    TITLE_RANK_LAST = 159,
    TITLE_399 = 399,
};

unsigned int U(int v) {
    return static_cast<unsigned int>(v);
}

} // namespace

unsigned int KCoreShell::GetGameData(unsigned int uDataId, uintptr_t uParam, intptr_t nParam) {
    KPlayer *me = Me();
    if (!me)
        return 0;
    int n = MyNpc();
    switch (uDataId) {
    case 5:
        return n ? U(Npc[n].m_CurrentCamp) : 0;
    case CORE_DATA_NPC_INFO: {
        auto *s = reinterpret_cast<KUiNpcSummary *>(uParam);
        int i = nParam == 0 ? n : NpcSet.SearchID(static_cast<unsigned int>(nParam));
        if (!s || !Npc || i < 1 || i >= MAX_NPC)
            return 0;
        KNpc &npc = Npc[i];
        std::memset(s, 0, sizeof(*s));
        CopyCut(s->Name, sizeof(s->Name), npc.m_Name);
        CopyCut(s->TongName, sizeof(s->TongName), npc.m_TongName);
        if (npc.m_RankId) {
            char szRow[16];
            t_sprintf(szRow, "%d", npc.m_RankId);
            g_RankTabSetting.GetString(szRow, "RANKSTR", "", s->RankTitle, sizeof(s->RankTitle));
            s->RankTitle[sizeof(s->RankTitle) - 1] = 0;
        }
        s->nFaction = i == n ? me->GetFactionNo() : -1;
        static const int kOrder[4] = {0, 3, 1, 2};
        for (int k = 0; k < 4; ++k)
            s->nDisplayValues[k] = npc.m_DisplayValues[kOrder[k]];
        s->nTransLife = npc.m_TransLife;
        return 0;
    }
    case 13: {
        int i = nParam == 0 ? n : NpcSet.SearchID(static_cast<unsigned int>(nParam));
        return Npc && i >= 1 && i < MAX_NPC ? static_cast<uint8_t>(Npc[i].m_StallName[0]) : 0;
    }
    case 15: {
        int i = nParam == 0 ? n : NpcSet.SearchID(static_cast<unsigned int>(nParam));
        return Npc && i >= 1 && i < MAX_NPC && Npc[i].m_TemplateIndex != -1 ? 0 : 1;
    }
    case 38:
        return n ? Npc[n].m_PKState : 0;
    // The skill lists of the player's NPC and the players around it.
    case 27:
    case 29:
    case 30:
    case 31:
    case 32: {
        auto *p = reinterpret_cast<KUiSkillData *>(uParam);
        if (!p || !n)
            return 0;
        const KSkillList &list = Npc[n].m_SkillList;
        switch (uDataId) {
        case 27:
            return U(list.GetSkillSortList(p));
        case 29:
            return U(list.GetLeftSkillSortList(p));
        case 30:
            return U(list.GetRightSkillSortList(p));
        case 31:
            return U(list.GetAttackSkillSortList(p));
        default:
            return U(list.GetSupportSkillSortList(p, static_cast<int>(nParam)));
        }
    }
    case 33:
        return U(NpcSet.GetAroundPlayer(reinterpret_cast<KUiPlayerItem *>(uParam), static_cast<int>(nParam)));
    case 34:
        return U(NpcSet.GetAroundPlayerForTeamInvite(reinterpret_cast<KUiPlayerItem *>(uParam),
                                                     static_cast<int>(nParam)));
    case 7: {
        auto *v = reinterpret_cast<KUiVitals *>(uParam);
        if (!v || !n)
            return 0;
        KNpc &npc = Npc[n];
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
        if (v->nMaxStamina > 0 && v->nStamina > v->nMaxStamina)
            v->nStamina = v->nMaxStamina;
        if (v->nStamina < 0)
            v->nStamina = 0;
        v->byFlags = static_cast<uint8_t>((me->m_RunStatus ? 1 : 0) | (npc.m_Doing == do_sit ? 2 : 0));
        return 0;
    }
    case 11:
        return U(callee::ItemList_GetMoney(0));
    case 12:
        return U(callee::ItemList_GetMoney(1));
    case 14:
        if (uParam == 0 || me->m_cTask.GetSaveVal(TASK_LOCK_QUERY) != 0)
            return U(callee::Player_GetLockState());
        return 0xFFFFFFFFu;
    case 23:
        // 1..4 read the trade record, which answers through the trade panel's own notifications.
        return uParam == 0 && callee::Player_GetMenuState() == MENU_TRADING ? 1 : 0;
    case 41:
        return U(callee::Player_GetExpandBox());
    case 42:
        return U(callee::Player_GetEquipExpand());
    case 44:
        return uParam <= 19 ? U(callee::Player_GetTitleIndex(static_cast<int>(uParam))) : 0;
    case 45:
        return U(callee::Player_GetTitleTime(static_cast<int>(uParam)));
    case 46:
        // The panels pass a buffer of UI_TITLE_NAME_SIZE bytes.
        if (uParam && nParam)
            CopyCut(reinterpret_cast<char *>(uParam), UI_TITLE_NAME_SIZE,
                    callee::Player_GetTitleName(static_cast<int>(nParam)));
        return 0;
    case 51:
        return U(me->m_cTask.GetSaveVal(TASK_MERIDIAN_212));
    case 52:
        return U(me->m_cTask.GetSaveVal(TASK_MERIDIAN_225));
    case 54:
        return nParam >= 0 && nParam <= 11 ? U(me->m_cTask.GetSaveVal(TASK_MERIDIAN_LEVEL + static_cast<int>(nParam)))
                                           : 0;
    case 55:
        // p1 is the acupoint's attribute; p2 a buffer of UI_MERIDIAN_DESC_SIZE bytes.
        if (uParam && nParam)
            CopyCut(reinterpret_cast<char *>(nParam), UI_MERIDIAN_DESC_SIZE,
                    callee::MagicDesc_GetDesc(reinterpret_cast<void *>(uParam), 0));
        return 0;
    case 56:
    case 57: {
        int nTemp = callee::Player_GetTempTitle();
        int nActive = callee::Player_GetActiveTitle();
        auto Holds = [&](int t) { return (nTemp && nTemp == t) || nActive == t; };
        if (uDataId == 57)
            return Holds(TITLE_399) ? 1 : 0;
        for (int t = TITLE_RANK_FIRST; t <= TITLE_RANK_LAST; ++t)
            if (Holds(t))
                return U(t - (TITLE_RANK_FIRST - 1));
        return 0;
    }
    default:
        return 0;
    }
}
