/*
 * Applies four server messages about the own character's skills and states to the npc that
 * g_OwnNpc returns. Each handler copies packed records out of the raw bytes, changes the npc
 * inside a KResourceRecalcScope block, refreshes the player attributes there, and calls
 * CoreDataChanged only after that block has closed. A null message or a missing own npc ends a
 * handler before it changes anything. The two messages of variable length carry a length field
 * from which the number of entries is worked out.
 */
#include "net/protocol_process.h"

#include <cstddef>
#include <cstring>

#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_list.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/ui_records.h"
#include "net/player_msg_helpers.h"

#pragma pack(push, 1)
struct SKILL_SYNC_ENTRY {
    uint16_t m_wId;
    uint8_t m_btLevel;
    int32_t m_nExp;
    int32_t m_nNextExp;
    uint8_t m_btTemp;
};
struct S2C_GET_SKILL_LEVEL_MSG {
    uint8_t ProtocolType;
    uint8_t m_btTemp;
    uint32_t m_dwSkillID;
    int32_t m_nLevel;
    uint32_t m_dwAddLevel;
    int32_t m_nExp;
    int32_t m_nNextExp;
    int32_t m_nLeavePoint;
};
struct S2C_SYNC_STATE_EFFECT_HEAD {
    uint8_t ProtocolType;
    uint16_t m_wLength;
    int32_t m_nSkillID;
    int32_t m_nLevel;
    int32_t m_nStateValue;
    int32_t m_nTime;
    uint32_t m_dwExtra;
};
struct S2C_SYNC_STATE_CLEAR_MSG {
    uint8_t ProtocolType;
    uint8_t m_btStyle;
    uint32_t m_dwCount;
};
#pragma pack(pop)
// The packed sizes are the wire layout, here 2 + 1 + 4 + 4 + 1 = 12 bytes. Counts and offsets are
// computed from sizeof, so padding would shift the reads that follow.
static_assert(sizeof(SKILL_SYNC_ENTRY) == 12, "");
static_assert(sizeof(S2C_GET_SKILL_LEVEL_MSG) == 26, "");
static_assert(sizeof(S2C_SYNC_STATE_EFFECT_HEAD) == 23, "");
static_assert(sizeof(KMagicAttrib) == 20, "the state attributes are sent as they are held");
static_assert(sizeof(S2C_SYNC_STATE_CLEAR_MSG) == 6, "");

namespace {

constexpr int kStateAttribMax = 18;
constexpr int kMaxServerSkillLevel = 63;

// Copies the bytes instead of casting the pointer, because a record inside a message may sit at an
// unaligned address. The caller must have sizeof(T) readable bytes at p.
template <class T> T Read(const unsigned char *p) {
    T m;
    std::memcpy(&m, p, sizeof(T));
    return m;
}

// Little-endian 16-bit length right after the type byte: bytes 1A 01 give 0x011A = 282.
int LengthField(const unsigned char *pMsg) {
    return pMsg[1] | pMsg[2] << 8;
}

} // namespace

void KProtocolProcess::s2cSyncAllSkill(const unsigned char *pMsg) {
    KNpc *pNpc = pMsg ? g_OwnNpc() : nullptr;
    if (!pNpc)
        return;
    const int nLength = LengthField(pMsg);
    // The length counts its own two bytes and the entries, but not the type byte: 26 gives (26 -
    // 2) / 12 = 2 entries, the first at byte 3. The division drops a partial last entry.
    const int nCount = nLength >= 2 ? (nLength - 2) / static_cast<int>(sizeof(SKILL_SYNC_ENTRY)) : 0;
    KSkillList &list = pNpc->m_SkillList;
    int nSavedId[MAX_NPCSKILL];
    uint32_t uSavedEnd[MAX_NPCSKILL];
    {
        KResourceRecalcScope scope(pNpc, 0, 0, 0);
        // Taken before Clear and kept by skill id, since a skill may land in another slot when the
        // list is refilled.
        for (int i = 0; i < MAX_NPCSKILL; ++i) {
            nSavedId[i] = list.m_Skills[i].SkillId;
            uSavedEnd[i] = list.m_Skills[i].NextCastTime;
        }
        list.Clear();
        for (int i = 0; i < nCount; ++i) {
            const SKILL_SYNC_ENTRY e = Read<SKILL_SYNC_ENTRY>(pMsg + 3 + i * sizeof(SKILL_SYNC_ENTRY));
            // An entry with id 0 adds nothing but still takes up its 12 bytes.
            if (e.m_wId)
                list.Add(e.m_wId, e.m_btLevel, e.m_nExp, e.m_nNextExp, e.m_btTemp);
        }
        Player[CLIENT_PLAYER_INDEX].SetPlayerAttribute();
    }
    // A rebuild must not restart running cooldowns.
    for (int i = 0; i < MAX_NPCSKILL; ++i) {
        if (!nSavedId[i])
            continue;
        // If skill 50 moves from slot 3 to slot 1, its end time follows it there. A skill that is
        // gone from the new list is not found, and its saved time is dropped.
        const int nSlot = list.FindSame(nSavedId[i]);
        if (nSlot > 0 && nSlot < MAX_NPCSKILL)
            list.m_Skills[nSlot].NextCastTime = uSavedEnd[i];
    }
    CoreDataChanged(CORE_NOTIFY_SKILL_CHANGED, 0, 0);
    CoreDataChanged(CORE_NOTIFY_SUB_SKILL_CHANGED, 0, 0);
}

void KProtocolProcess::s2cGetSkillLevel(const unsigned char *pMsg) {
    KNpc *pNpc = pMsg ? g_OwnNpc() : nullptr;
    if (!pNpc)
        return;
    const S2C_GET_SKILL_LEVEL_MSG m = Read<S2C_GET_SKILL_LEVEL_MSG>(pMsg);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    KSkillList &list = pNpc->m_SkillList;
    const int nId = static_cast<int>(m.m_dwSkillID);
    {
        KResourceRecalcScope scope(pNpc, 0, 0, 0);
        // Leaves before the skill points or the list are touched; 63 is the highest level
        // accepted.
        if (m.m_nLevel > kMaxServerSkillLevel)
            return;
        const int nSlot = list.FindSame(nId);
        me.m_nSkillPoint = m.m_nLeavePoint;
        // Slot 0 means not found. SetLevel, SetExp, SetNextExp and SetTemp take the slot, while
        // SetAddLevel and SetCurLevel take the skill id. Level 10 with 3 added gives a current
        // level of 13.
        if (nSlot) {
            list.SetLevel(nSlot, m.m_nLevel);
            list.SetAddLevel(nId, static_cast<int>(m.m_dwAddLevel));
            list.SetCurLevel(nId, m.m_nLevel + static_cast<int>(m.m_dwAddLevel));
            list.SetExp(nSlot, m.m_nExp);
            list.SetNextExp(nSlot, m.m_nNextExp);
            list.SetTemp(nSlot, m.m_btTemp);
        } else if (!list.Add(nId, m.m_nLevel, m.m_nExp, m.m_nNextExp, m.m_btTemp)) {
            return;
        }
        me.SetPlayerAttribute();
    }
    CoreDataChanged(CORE_NOTIFY_ATTRIBUTES_CHANGED, 0, 0);
    CoreDataChanged(CORE_NOTIFY_SKILL_POINTS, 0, me.m_nSkillPoint);
    // Ids count from 1 and the table from 0, so this test must come before the index nId - 1.
    if (nId < 1 || nId > MAX_SKILL)
        return;
    KSkill *pSkill = g_SkillManager.m_pOrdinSkill[nId - 1][0];
    if (!pSkill)
        pSkill = g_SkillManager.InstanceSkill(nId, 1);
    if (!pSkill || pSkill->m_eSkillStyle > 3)
        return;
    // The remainder keeps Attrib's sign; compared unsigned, negative ones count as large.
    const uint32_t uRest = static_cast<uint32_t>(pSkill->m_nAttrib % 65535);
    if (uRest == 0 || uRest == 1)
        return;
    // The record lives on this stack frame, so the pointer passed below is valid only until this
    // function returns.
    KUiSkillData data = {0x10003, nId, m.m_btTemp};
    if (list.GetSkillPosition(nId) >= 0)
        CoreDataChanged(CORE_NOTIFY_SKILL_CHANGED, reinterpret_cast<uintptr_t>(&data), 0);
}

void KProtocolProcess::SyncStateEffect(const unsigned char *pMsg) {
    KNpc *pNpc = pMsg ? g_OwnNpc() : nullptr;
    if (!pNpc)
        return;
    // This length leaves out only the type byte: 62 means 63 bytes in all, which is the 23-byte
    // head and (63 - 23) / 20 = 2 attributes.
    const int nTotal = LengthField(pMsg) + 1;
    if (nTotal < static_cast<int>(sizeof(S2C_SYNC_STATE_EFFECT_HEAD))) {
        KResourceRecalcScope scope(pNpc, 0, 0, 0);
        return;
    }
    const S2C_SYNC_STATE_EFFECT_HEAD h = Read<S2C_SYNC_STATE_EFFECT_HEAD>(pMsg);
    int nCount = (nTotal - static_cast<int>(sizeof(h))) / static_cast<int>(sizeof(KMagicAttrib));
    // Keeps the copy inside the array. Attributes past the 18th are ignored, and unused entries
    // stay zero.
    if (nCount > kStateAttribMax)
        nCount = kStateAttribMax;
    KMagicAttrib attribs[kStateAttribMax] = {};
    std::memcpy(attribs, pMsg + sizeof(h), static_cast<size_t>(nCount) * sizeof(KMagicAttrib));
    {
        KResourceRecalcScope scope(pNpc, 0, 0, 0);
        pNpc->SetStateSkillEffect(Player[CLIENT_PLAYER_INDEX].m_nIndex, h.m_nSkillID, h.m_nLevel, h.m_nStateValue,
                                  attribs, nCount, h.m_nTime, static_cast<int>(h.m_dwExtra));
        Player[CLIENT_PLAYER_INDEX].SetPlayerAttribute();
    }
    CoreDataChanged(CORE_NOTIFY_ATTRIBUTES_CHANGED, 0, 0);
}

void KProtocolProcess::SyncStateClear(const unsigned char *pMsg) {
    KNpc *pNpc = pMsg ? g_OwnNpc() : nullptr;
    if (!pNpc)
        return;
    // There is no length field in this message, so all 6 bytes must be present.
    const S2C_SYNC_STATE_CLEAR_MSG m = Read<S2C_SYNC_STATE_CLEAR_MSG>(pMsg);
    {
        KResourceRecalcScope scope(pNpc, 0, 0, 0);
        pNpc->ClearCustomState(m.m_btStyle, static_cast<int>(m.m_dwCount));
        Player[CLIENT_PLAYER_INDEX].SetPlayerAttribute();
    }
    CoreDataChanged(CORE_NOTIFY_ATTRIBUTES_CHANGED, 0, 0);
}
