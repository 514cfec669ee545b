/*
 * Holds the team roster and hands it to the panels in two record formats. The captain sits in
 * record 0 and has no member slot, and m_nMemNum counts members without the captain. CreateTeam
 * starts from Release, AddMember and DeleteMember keep slot, record and count in step, and a
 * captain id below 0 means no team. Roster changes do not refresh the panel; the open, close and
 * mode setters do.
 */
#include "core/player/team.h"

#include <cstring>

#include "base/file_path.h"
#include "core/player/player.h"
#include "core/player/player_messages.h"
#include "core/world/ui_records.h"

KTeam g_Team[MAX_TEAM];

namespace {

// A name of a member record: the server writes these raw, so at most 31 bytes count.
void CopyRecordName(char (&dst)[32], const char *src) {
    g_CopyName32(dst, src, strnlen(src, TEAM_NAME_LEN - 1));
}

void UpdatePlayerTeamPanel() {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_cTeam.UpdateInterface();
}

} // namespace

void KTeam::EmptyRecord(KTeamMember &m) {
    std::memset(m.Name, 0, sizeof(m.Name));
    m.nFaction = -1;
    m.byState = 0;
    m.byPercent1 = 100;
    m.byPercent2 = 100;
    m.byPad = 0;
    m.nValue1 = 0;
    m.nValue2 = 0;
}

void KTeam::Release() {
    m_nTeamMode = 0;
    m_nCaptain = -1;
    for (int &id : m_nMember)
        id = -1;
    m_nMemNum = 0;
    for (auto &m : m_sMember)
        EmptyRecord(m);
    m_nTeamValue = -1;
}

void KTeam::SetIndex(int nIndex) {
    m_nIndex = nIndex;
    Release();
}

int KTeam::FindFree() const {
    for (int i = 0; i < MAX_TEAM_MEMBER; ++i)
        if (m_nMember[i] < 0)
            return i;
    return -1;
}

int KTeam::FindMemberID(int nId) const {
    // Free slots hold -1, so without this a search for -1 would return a free slot as a match.
    if (nId <= 0)
        return -1;
    for (int i = 0; i < MAX_TEAM_MEMBER; ++i)
        if (m_nMember[i] == nId)
            return i;
    return -1;
}

int KTeam::SetTeamOpen() {
    UpdatePlayerTeamPanel();
    return 1;
}

int KTeam::SetTeamClose() {
    UpdatePlayerTeamPanel();
    return 1;
}

int KTeam::SetTeamMode(int nMode) {
    // The mode is a byte: -1 reads as 255 and is refused like any mode above 1.
    const uint8_t byMode = static_cast<uint8_t>(nMode);
    // Setting the current mode again also returns 0, without a panel refresh.
    if (byMode > 1 || byMode == static_cast<uint8_t>(m_nTeamMode))
        return 0;
    m_nTeamMode = byMode;
    UpdatePlayerTeamPanel();
    return 1;
}

void KTeam::CreateTeam(int nCaptainId, const char *pCaptainName, int nTeamValue) {
    Release();
    m_nCaptain = nCaptainId;
    g_CopyName32(m_sMember[0].Name, pCaptainName);
    m_nTeamValue = nTeamValue;
}

int KTeam::AddMember(int nId, const char *pName) {
    // An id already in a slot counts as success, and its name stays as first stored.
    for (int id : m_nMember)
        if (id == nId)
            return 1;
    const int nSlot = FindFree();
    if (nSlot < 0)
        return 0;
    m_nMember[nSlot] = nId;
    g_CopyName32(m_sMember[nSlot + 1].Name, pName);
    ++m_nMemNum;
    return 1;
}

void KTeam::DeleteMember(int nId) {
    if (nId == m_nCaptain) {
        Release();
        return;
    }
    // Later slots are not moved up: with slots 0, 1 and 2 taken, deleting slot 1 leaves a gap that
    // the next AddMember fills, so code walking the slots must skip negative ids.
    for (int i = 0; i < MAX_TEAM_MEMBER; ++i) {
        if (m_nMember[i] == nId) {
            --m_nMemNum;
            m_nMember[i] = -1;
            EmptyRecord(m_sMember[i + 1]);
            return;
        }
    }
}

int KTeam::GetMemberInfo(KUiPlayerItem *pList, int nCount) const {
    if (m_nCaptain < 0)
        return 0;
    // With 3 members 4 entries are needed, so nCount 3 returns 4 and writes nothing.
    if (!pList || nCount <= m_nMemNum)
        return m_nMemNum + 1;
    int n = 0;
    auto put = [&](const KTeamMember &m, int nId) {
        KUiPlayerItem &it = pList[n++];
        CopyRecordName(it.Name, m.Name);
        it.uId = static_cast<uint32_t>(nId);
        it.nIndex = 0;
    };
    put(m_sMember[0], m_nCaptain);
    for (int i = 0; i < MAX_TEAM_MEMBER && n < nCount; ++i)
        if (m_nMember[i] > 0)
            put(m_sMember[i + 1], m_nMember[i]);
    return n;
}

int KTeam::GetMemberInfo2(KUiPlayerTeamInfo *pList, int nCount) const {
    if (m_nCaptain < 0)
        return 0;
    if (!pList)
        return m_nMemNum + 1;
    int n = 0;
    auto put = [&](const KTeamMember &m) {
        KUiPlayerTeamInfo &it = pList[n++];
        static_assert(sizeof(it) == sizeof(m), "same record");
        std::memcpy(&it, &m, sizeof(it));
        // The raw copy may bring a name that fills all 32 bytes, so the last one is overwritten
        // with the terminator.
        it.Name[TEAM_NAME_LEN - 1] = 0;
    };
    // A count of 0 writes no record but still reaches the name id below.
    if (nCount > 0) {
        put(m_sMember[0]);
        for (int i = 0; i < MAX_TEAM_MEMBER && n < nCount; ++i)
            if (m_nMember[i] > 0)
                put(m_sMember[i + 1]);
    }
    char szName[32];
    CopyRecordName(szName, m_sMember[0].Name);
    return static_cast<int>(g_FileName2Id(szName));
}
