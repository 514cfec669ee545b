/*
 * Applies the server's team messages to the client's copy of the team. That copy has two halves
 * that must agree: the player's m_cTeam says whether he is in a team and whether he leads it,
 * while g_Team[0] holds the ids, names and member count. A handler usually copies the message into
 * a packed struct, checks it against this state, changes both halves and then refreshes the
 * interface. Several messages that do not fit the local state are not applied; ApplySelfTeamInfo
 * is called instead, and s2cUpdataSelfTeamInfo rebuilds both halves from a full record.
 */
#include <cstddef>
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/player_messages.h"
#include "core/player/team.h"
#include "net/protocol_process.h"

namespace {

#pragma pack(push, 1)
// Packed to the byte order of the message, without padding. An id of 0 marks an empty member slot,
// and the name with the same index belongs to it.
struct S2C_UPDATA_SELF_TEAM_INFO_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwLeaderID;
    uint32_t m_dwMemberID[MAX_TEAM_MEMBER];
    char m_szLeaderName[TEAM_NAME_LEN];
    char m_szMemberName[MAX_TEAM_MEMBER][TEAM_NAME_LEN];
    int32_t m_nTeamValue;
};
struct S2C_CREATE_TEAM_MSG {
    uint8_t ProtocolType;
    int32_t m_nTeamValue;
};
struct S2C_APPLY_CREATE_TEAM_FALSE_MSG {
    uint8_t ProtocolType;
    uint8_t m_btErrorID;
};
struct S2C_SET_TEAM_STATE_MSG {
    uint8_t ProtocolType;
    uint8_t m_btKind;
    uint8_t m_btValue;
};
struct S2C_APPLY_ADD_TEAM_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwNpcID;
};
struct S2C_TEAM_ADD_MEMBER_MSG {
    uint8_t ProtocolType;
    uint8_t m_btUnused;
    uint32_t m_dwMemberID;
    char m_szName[TEAM_NAME_LEN];
};
struct S2C_LEAVE_TEAM_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwNpcID;
};
struct S2C_TEAM_CHANGE_CAPTAIN_MSG {
    uint8_t ProtocolType;
    uint32_t m_dwCaptainID;
    uint32_t m_dwMemberID;
    int32_t m_nWay;
};
// Only the fixed head; the name after it varies in length, which is why this message carries a
// length field.
struct S2C_TEAM_INVITE_ADD_HEAD {
    uint8_t ProtocolType;
    uint16_t m_wLength;
    uint32_t m_dwCaptainID;
};
// The records are the same type that g_Team[0] stores, so they can be copied over as one block.
struct S2C_TEAM_MEMBER_INFO_MSG {
    uint8_t ProtocolType;
    KTeamMember m_sMember[MAX_TEAM_MEMBER + 1];
};
#pragma pack(pop)
// With 7 members and 32-byte names: 1 + 4 + 28 + 32 + 224 + 4 = 293. A change to either constant,
// or lost packing, stops the build here instead of shifting the fields read.
static_assert(sizeof(S2C_UPDATA_SELF_TEAM_INFO_MSG) == 293, "S2C_UPDATA_SELF_TEAM_INFO");
static_assert(offsetof(S2C_UPDATA_SELF_TEAM_INFO_MSG, m_szLeaderName) == 33, "captain's name at 33");
static_assert(offsetof(S2C_UPDATA_SELF_TEAM_INFO_MSG, m_nTeamValue) == 289, "team value at 289");
static_assert(sizeof(S2C_CREATE_TEAM_MSG) == 5, "S2C_CREATE_TEAM");
static_assert(sizeof(S2C_APPLY_CREATE_TEAM_FALSE_MSG) == 2, "S2C_APPLY_CREATE_TEAM_FALSE");
static_assert(sizeof(S2C_SET_TEAM_STATE_MSG) == 3, "S2C_SET_TEAM_STATE");
static_assert(sizeof(S2C_APPLY_ADD_TEAM_MSG) == 5, "S2C_APPLY_ADD_TEAM");
static_assert(sizeof(S2C_TEAM_ADD_MEMBER_MSG) == 38, "S2C_TEAM_ADD_MEMBER");
static_assert(sizeof(S2C_LEAVE_TEAM_MSG) == 5, "S2C_LEAVE_TEAM");
static_assert(sizeof(S2C_TEAM_CHANGE_CAPTAIN_MSG) == 13, "S2C_TEAM_CHANGE_CAPTAIN");
static_assert(sizeof(S2C_TEAM_INVITE_ADD_HEAD) == 7, "S2C_TEAM_INVITE_ADD without its name");
static_assert(sizeof(S2C_TEAM_MEMBER_INFO_MSG) == 385, "S2C_TEAM_MEMBER_INFO");

// Several unrelated sets share this enum: kinds of team state, error ids of a failed creation, a
// menu state, an instant effect and a length. Equal values such as the two zeros therefore do not
// clash in meaning.
enum {
    TEAM_STATE_OPEN = 0,
    TEAM_STATE_FORBID = 1,
    TEAM_STATE_PK_FOLLOW = 2,
    TEAM_STATE_MODE = 3,
    CREATE_FALSE_RESYNC = 0,
    CREATE_FALSE_NOT_NOW = 4,
    MENU_STATE_TEAM_OPEN = 1,
    INSTANT_TEAM_CREATED = 2,
    // The length field counts from offset 1: the captain id ends at 6.
    TEAM_INVITE_MIN_LENGTH = 6,
};

// Converted at compile time, unlike the table of system texts, so the assertion below can reject a
// character without a TCVN3 code before the program runs.
constexpr auto kCreatedText = g_MakeTcvn("Bạn sáng lập nên một nhóm mới");
constexpr auto kNotNowText = g_MakeTcvn("Bạn hiện giờ không thể lập nhóm!");
constexpr auto kCreateFailedText = g_MakeTcvn("Sáng lập nhóm thất bại!");
constexpr auto kJoinedText = g_MakeTcvn("%s trở thành bằng hữu của nhóm Bạn");
constexpr auto kOwnHandedText = g_MakeTcvn("Bạn được %s đảm nhận là nhóm trưởng");
constexpr auto kOwnAppointedText = g_MakeTcvn("Bạn được hệ thống chỉ định là nhóm trưởng");
constexpr auto kOtherHandedText = g_MakeTcvn("%s được đảm nhận là nhóm trưởng");
constexpr auto kOtherAppointedText = g_MakeTcvn("%s được hệ thống chỉ định là nhóm trưởng");
static_assert(kCreatedText.exact() && kNotNowText.exact() && kCreateFailedText.exact() && kJoinedText.exact() &&
                  kOwnHandedText.exact() && kOwnAppointedText.exact() && kOtherHandedText.exact() &&
                  kOtherAppointedText.exact(),
              "every character has a TCVN3 code");

// Copies instead of casting, because a packed message may lie at any address and its fields need
// not be aligned. The caller must supply at least sizeof(T) bytes, as no length is passed, and T
// must be trivially copyable.
template <class T> T Read(const unsigned char *p) {
    T m;
    std::memcpy(&m, p, sizeof(T));
    return m;
}

KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

KNpc *OwnNpc() {
    if (!Player || !Npc)
        return nullptr;
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return n > 0 && n < MAX_NPC ? &Npc[n] : nullptr;
}

// The own NPC's server id; 0 (never a captain or member id) without one.
uint32_t OwnId() {
    // Callers compare this with ids from messages, so 0 has to mean "no match" and not an id.
    const KNpc *pNpc = OwnNpc();
    return pNpc ? pNpc->m_dwID : 0;
}

// A name field of a server record: at most 31 characters of its fixed width.
void CopyName(char (&dst)[TEAM_NAME_LEN], const char *pField) {
    g_CopyName32(dst, pField, TEAM_NAME_LEN);
}

// The format must hold one %s. The name is cut and terminated in a local buffer first, so a raw
// field may be passed.
void NoticeWithName(const char *pFormat, const char *pName, uint8_t a, uint8_t b, uint8_t c) {
    char szName[TEAM_NAME_LEN];
    CopyName(szName, pName);
    char szText[260];
    t_snprintf(szText, sizeof(szText), pFormat, szName);
    g_PlayerNotice(szText, a, b, c);
}

} // namespace

void KProtocolProcess::s2cUpdataSelfTeamInfo(const unsigned char *pMsg) {
    KPlayer *me = Me();
    if (!pMsg || !me)
        return;
    const auto m = Read<S2C_UPDATA_SELF_TEAM_INFO_MSG>(pMsg);
    // A record without a leader is dropped whole and leaves the present team state untouched; it
    // does not dissolve the team.
    if (m.m_dwLeaderID == 0)
        return;
    KPlayerTeam &team = me->m_cTeam;
    team.m_nFlag = 1;
    // Leadership is derived by comparing ids, since the record has no field for it. The leader
    // keeps his list and a plain member's is released.
    if (m.m_dwLeaderID == OwnId()) {
        team.m_nFigure = 0;
    } else {
        team.m_nFigure = 1;
        team.ReleaseList();
    }
    KTeam &t = g_Team[0];
    t.m_nCaptain = static_cast<int>(m.m_dwLeaderID);
    t.m_nTeamValue = m.m_nTeamValue;
    CopyName(t.m_sMember[0].Name, m.m_szLeaderName);
    // Counted afresh from the filled slots, without the captain. Gaps stay where they are: ids
    // 501, 0, 502 fill slots 0 and 2 with records 1 and 3, set slot 1 to -1 and give a count of 2.
    t.m_nMemNum = 0;
    for (int k = 0; k < MAX_TEAM_MEMBER; ++k) {
        if (m.m_dwMemberID[k]) {
            t.m_nMember[k] = static_cast<int>(m.m_dwMemberID[k]);
            CopyName(t.m_sMember[k + 1].Name, m.m_szMemberName[k]);
            ++t.m_nMemNum;
        } else {
            t.m_nMember[k] = -1;
            KTeam::EmptyRecord(t.m_sMember[k + 1]);
        }
    }
    // Comes last, so that the interface sees both halves of the team already changed.
    team.UpdateInterface();
}

void KProtocolProcess::s2cCreateTeam(const unsigned char *pMsg) {
    KPlayer *me = Me();
    KNpc *pNpc = OwnNpc();
    // The own NPC is required here, because the new captain's id and name are taken from it and
    // not from the message.
    if (!pMsg || !me || !pNpc)
        return;
    const auto m = Read<S2C_CREATE_TEAM_MSG>(pMsg);
    char szName[TEAM_NAME_LEN];
    g_CopyName32(szName, pNpc->m_Name, sizeof(pNpc->m_Name));
    g_Team[0].CreateTeam(static_cast<int>(pNpc->m_dwID), szName, m.m_nTeamValue);
    // Released before the flag and figure are set, so that these values stand whatever the release
    // resets.
    me->m_cTeam.Release();
    me->m_cTeam.m_nFlag = 1;
    me->m_cTeam.m_nFigure = 0;
    me->m_cTeam.m_nApplyCaptainID = 0;
    g_PlayerNotice(kCreatedText.c_str(), 0, 0, 0);
    pNpc->SetInstantSpr(INSTANT_TEAM_CREATED);
}

void KProtocolProcess::s2cApplyCreateTeamFalse(const unsigned char *pMsg) {
    KPlayer *me = Me();
    if (!pMsg || !me)
        return;
    const auto m = Read<S2C_APPLY_CREATE_TEAM_FALSE_MSG>(pMsg);
    // Error 0 asks for the full team record and shows no text; 4 has its own wording, and any
    // other id gets the general failure text.
    if (m.m_btErrorID == CREATE_FALSE_RESYNC)
        me->ApplySelfTeamInfo();
    else if (m.m_btErrorID == CREATE_FALSE_NOT_NOW)
        g_PlayerNotice(kNotNowText.c_str(), 0, 0, 0);
    else
        g_PlayerNotice(kCreateFailedText.c_str(), 0, 0, 0);
}

void KProtocolProcess::s2cSetTeamState(const unsigned char *pMsg) {
    KPlayer *me = Me();
    if (!pMsg || !me)
        return;
    const auto m = Read<S2C_SET_TEAM_STATE_MSG>(pMsg);
    KPlayerTeam &team = me->m_cTeam;
    switch (m.m_btKind) {
    case TEAM_STATE_OPEN:
        // Opening concerns the captain alone. If this client does not believe it leads a team, its
        // state is out of step and the full record is requested.
        if (!team.m_nFlag || team.m_nFigure != 0) {
            me->ApplySelfTeamInfo();
            return;
        }
        team.ReleaseList();
        g_Team[0].SetTeamOpen();
        return;
    case TEAM_STATE_FORBID:
        // Passed on without a check of flag or figure, unlike the other kinds.
        team.ForbidTeam(m.m_btValue != 0);
        return;
    case TEAM_STATE_PK_FOLLOW:
        // The opposite of opening: following applies to a member, so a captain or a player without
        // a team asks for the full record.
        if (!team.m_nFlag || team.m_nFigure == 0) {
            me->ApplySelfTeamInfo();
            return;
        }
        team.SetPKFollowCaptain(m.m_btValue != 0);
        return;
    case TEAM_STATE_MODE:
        if (!team.m_nFlag) {
            me->ApplySelfTeamInfo();
            return;
        }
        g_Team[0].SetTeamMode(m.m_btValue);
        return;
    default:
        return;
    }
}

void KProtocolProcess::s2cApplyAddTeam(const unsigned char *pMsg) {
    if (pMsg && Player)
        Player[CLIENT_PLAYER_INDEX].s2cApplyAddTeam(pMsg, sizeof(S2C_APPLY_ADD_TEAM_MSG));
}

void KProtocolProcess::s2cTeamAddMember(const unsigned char *pMsg) {
    KPlayer *me = Me();
    if (!pMsg || !me)
        return;
    // A new member without a team of one's own means that an earlier change was not seen, so the
    // full record is fetched and this message is not applied.
    if (!me->m_cTeam.m_nFlag) {
        me->ApplySelfTeamInfo();
        return;
    }
    const auto m = Read<S2C_TEAM_ADD_MEMBER_MSG>(pMsg);
    KTeam &t = g_Team[0];
    const int nSlot = t.FindFree();
    // An id that is not positive would leave its slot free while the count rose.
    if (nSlot < 0 || static_cast<int>(m.m_dwMemberID) <= 0)
        return;
    // The id goes to slot nSlot and the name to record nSlot + 1, as record 0 is the captain's.
    // The count rises once per filled slot, in step with the ids.
    t.m_nMember[nSlot] = static_cast<int>(m.m_dwMemberID);
    CopyName(t.m_sMember[nSlot + 1].Name, m.m_szName);
    ++t.m_nMemNum;
    // The new member may still stand in the list of applicants; his entry goes before the
    // interface is refreshed.
    me->m_cTeam.DeleteOneFromApplyList(m.m_dwMemberID);
    me->m_cTeam.UpdateInterface();
    NoticeWithName(kJoinedText.c_str(), t.m_sMember[nSlot + 1].Name, 0, 0, 0);
}

void KProtocolProcess::s2cLeaveTeam(const unsigned char *pMsg) {
    KPlayer *me = Me();
    if (!pMsg || !me)
        return;
    const auto m = Read<S2C_LEAVE_TEAM_MSG>(pMsg);
    KPlayerTeam &team = me->m_cTeam;
    if (team.m_nFlag) {
        KNpc *pNpc = OwnNpc();
        // The own id ends the whole team on this client: the flag falls and g_Team[0] is released.
        // Any other id removes one member and leaves the rest.
        if (pNpc && m.m_dwNpcID == pNpc->m_dwID) {
            team.m_nFlag = 0;
            team.m_nApplyCaptainID = 0;
            g_Team[0].Release();
            // Clears the state only if it is the open-team one, so a different menu state survives
            // leaving the team.
            if (pNpc->GetMenuState() == MENU_STATE_TEAM_OPEN)
                pNpc->SetMenuState(0);
        } else {
            g_Team[0].DeleteMember(static_cast<int>(m.m_dwNpcID));
        }
    }
    // Runs even when the player was in no team, in which case nothing above was changed.
    team.UpdateInterface();
}

void KProtocolProcess::s2cTeamChangeCaptain(const unsigned char *pMsg) {
    KPlayer *me = Me();
    if (!pMsg || !me)
        return;
    const auto m = Read<S2C_TEAM_CHANGE_CAPTAIN_MSG>(pMsg);
    KPlayerTeam &team = me->m_cTeam;
    KTeam &t = g_Team[0];
    const int nNew = static_cast<int>(m.m_dwCaptainID);
    const int nOld = static_cast<int>(m.m_dwMemberID);
    const int k = team.m_nFlag ? t.FindMemberID(nNew) : -1;
    // The swap needs a known starting point: the new captain must hold a member slot and the old
    // one must be the captain recorded here. Otherwise the full record is requested and nothing is
    // changed.
    if (k < 0 || nOld != t.m_nCaptain) {
        me->ApplySelfTeamInfo();
        return;
    }
    const uint32_t uOwn = OwnId();
    // The test of uOwn keeps a missing own NPC, whose id reads as 0, from matching an id of 0 in
    // the message.
    const bool bOwnNew = uOwn && m.m_dwCaptainID == uOwn;
    const bool bOwnOld = uOwn && m.m_dwMemberID == uOwn;
    // The notices come before the swap because they read names from the old places: record 0 is
    // still the old captain and record k + 1 the new one. A non-zero m_nWay selects the
    // handed-over wording, zero the appointed one.
    if (bOwnNew) {
        if (m.m_nWay)
            NoticeWithName(kOwnHandedText.c_str(), t.m_sMember[0].Name, 3, 10, 3);
        else
            g_PlayerNotice(kOwnAppointedText.c_str(), 3, 10, 3);
    } else {
        NoticeWithName(m.m_nWay ? kOtherHandedText.c_str() : kOtherAppointedText.c_str(), t.m_sMember[k + 1].Name, 3,
                       10, 3);
    }
    // Only ids and names move; the display bytes wait for the next member data.
    char szOld[TEAM_NAME_LEN];
    // Both names are saved before either is written, or the first write would destroy the other.
    // With captain 100 "A" and 200 "B" in slot 1, the result is captain 200 with "B" in record 0,
    // and 100 in slot 1 with "A" in record 2. The member count does not change.
    char szNew[TEAM_NAME_LEN];
    CopyName(szOld, t.m_sMember[0].Name);
    CopyName(szNew, t.m_sMember[k + 1].Name);
    t.m_nCaptain = nNew;
    std::memcpy(t.m_sMember[0].Name, szNew, sizeof(szNew));
    t.m_nMember[k] = nOld;
    std::memcpy(t.m_sMember[k + 1].Name, szOld, sizeof(szOld));
    // A player who is neither the old nor the new captain keeps his figure and his list.
    if (bOwnNew) {
        team.m_nFigure = 0;
        team.ReleaseList();
    } else if (bOwnOld) {
        team.m_nFigure = 1;
        team.ReleaseList();
    }
    team.UpdateInterface();
}

void KProtocolProcess::s2cTeamInviteAdd(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    // Shorter than the captain id, the name count would go negative and the id lie past the end.
    const int nLength = g_ReadU16(pMsg + offsetof(S2C_TEAM_INVITE_ADD_HEAD, m_wLength));
    if (nLength < TEAM_INVITE_MIN_LENGTH)
        return;
    // The length leaves out the type byte, so one is added for the full size: the minimum of 6
    // gives 7, which is the head with an empty name.
    Player[CLIENT_PLAYER_INDEX].m_cTeam.ReceiveInvite(pMsg, static_cast<size_t>(nLength) + 1);
}

void KProtocolProcess::s2cTeamMemberInfo(const unsigned char *pMsg) {
    KPlayer *me = Me();
    if (!pMsg || !me || !me->m_cTeam.m_nFlag)
        return;
    KTeam &t = g_Team[0];
    static_assert(sizeof(t.m_sMember) == sizeof(S2C_TEAM_MEMBER_INFO_MSG) - 1, "eight records of 48 bytes");
    // Replaces the captain's and members' records as one block, skipping the type byte. Ids and
    // count in g_Team[0] are not in this message and stay, so its records must follow the same
    // slot order.
    std::memcpy(t.m_sMember, pMsg + 1, sizeof(t.m_sMember));
    // The names come raw; later "%s" reads must end inside their field.
    for (KTeamMember &r : t.m_sMember)
        r.Name[TEAM_NAME_LEN - 1] = 0;
}
