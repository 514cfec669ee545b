#include "core/player/player_team.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/sprintf.h"
#include "core/player/player.h"
#include "core/player/player_messages.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/ui_records.h"
#include "platform/host/log.h"

KTeam g_Team[MAX_TEAM];

namespace {

enum {
    C2S_APPLY_CREATE_TEAM = 79,
    C2S_TEAM_INVITE_ADD = 104,
    C2S_TEAM_REPLY_INVITE = 106,
};

constexpr auto kInviteText = g_MakeTcvn("Đội trưởng %s gửi lời mời gia nhập tổ đội đến bạn");
static_assert(kInviteText.exact(), "every character has a TCVN3 code");

// A name of a member record: the server writes these raw, so at most 31 bytes count.
size_t NameLen(const char *p) {
    return strnlen(p, TEAM_NAME_LEN - 1);
}

void CopyRecordName(char (&dst)[32], const char *src) {
    g_CopyName32(dst, src, NameLen(src));
}

void UpdatePlayerTeamPanel() {
    if (Player)
        Player[CLIENT_PLAYER_INDEX].m_cTeam.UpdateInterface();
}

} // namespace

// --- KPlayerTeam ---

KPlayerTeam::KPlayerTeam() {
    ReleaseList();
    m_bAutoAcceptInvite = 0;
    m_bAutoAcceptInvite2 = 0;
    Release();
}

void KPlayerTeam::Release() {
    m_nFlag = 0;
    m_nFigure = 0;
    m_nApplyCaptainID = 0;
    m_dwApplyTimer = 0;
    m_bAutoRefuseInviteFlag = 0;
    ReleaseList();
    m_bPKFollowCaptain = 0;
}

void KPlayerTeam::ReleaseList() {
    for (auto &e : m_sApplyList) {
        e.m_dwNpcID = 0;
        e.m_dwTimer = 0;
        e.m_nLevel = 0;
        e.m_szName[0] = 0;
    }
}

int KPlayerTeam::ApplyCreate() {
    if (m_nFlag)
        return 0;
    uint8_t msg[1] = {C2S_APPLY_CREATE_TEAM};
    g_PlayerSendToServer(msg, sizeof(msg));
    return 1;
}

void KPlayerTeam::InviteAdd(uint32_t uServerId) {
    uint8_t msg[5] = {C2S_TEAM_INVITE_ADD};
    g_WriteU32(msg + 1, uServerId);
    g_PlayerSendToServer(msg, sizeof(msg));
}

void KPlayerTeam::ReplyInvite(int nCaptainId, int nAnswer) {
    if ((nAnswer != 0 && nAnswer != 1) || nCaptainId < 0)
        return;
    uint8_t msg[6] = {C2S_TEAM_REPLY_INVITE};
    g_WriteU32(msg + 1, static_cast<uint32_t>(nCaptainId));
    msg[5] = static_cast<uint8_t>(nAnswer);
    g_PlayerSendToServer(msg, sizeof(msg));
}

void KPlayerTeam::ReceiveInvite(const uint8_t *pMsg, size_t nLen) {
    // The length field counts from offset 1; the name follows the captain id at 3..6, so
    // anything shorter than 7 bytes, or a field below 6, cannot be an invitation.
    if (!pMsg || nLen < 7)
        return;
    const int nField = g_ReadU16(pMsg + 1);
    if (nField < 6)
        return;
    const int nCaptain = g_ReadI32(pMsg + 3);
    size_t nName = static_cast<size_t>(nField - 6);
    if (nName > nLen - 7)
        nName = nLen - 7;
    char szName[32];
    g_CopyName32(szName, reinterpret_cast<const char *>(pMsg + 7), nName);
    host::log(host::LogLevel::Debug, "KPlayerTeam", "KPlayerTeam::ReceiveInvite: %s - %s",
              std::to_string(nCaptain).c_str(), szName);

    if (m_bAutoRefuseInviteFlag) {
        ReplyInvite(nCaptain, 0);
        return;
    }
    if (g_pAutoPlay->IsActiving() && !m_nFlag && (m_bAutoAcceptInvite || m_bAutoAcceptInvite2)) {
        ReplyInvite(nCaptain, 1);
        return;
    }
    char szText[260];
    t_snprintf(szText, sizeof(szText), kInviteText.c_str(), szName);
    KUiPlayerItem param{};
    std::memcpy(param.Name, szName, sizeof(param.Name));
    param.uId = 0;
    param.nIndex = nCaptain;
    g_PlayerNotice(szText, 3, 8, 3, &param);
}

int KPlayerTeam::GetInfo(KUiPlayerTeam *pInfo) const {
    if (!pInfo)
        return 0;
    if (!m_nFlag) {
        pInfo->bCaptain = 0;
        pInfo->cNumMember = 0;
        pInfo->cNumApply = 0;
        pInfo->cTeamMode = 0;
        pInfo->bPKFollow = 0;
        pInfo->nTeamValue = -1;
        return 0;
    }
    if (m_nFigure) {
        pInfo->bCaptain = 0;
        pInfo->cNumApply = 0;
        pInfo->bPKFollow = m_bPKFollowCaptain;
    } else {
        int nApply = 0;
        for (const auto &e : m_sApplyList)
            if (e.m_dwNpcID)
                ++nApply;
        pInfo->bCaptain = 1;
        pInfo->cNumApply = static_cast<uint8_t>(nApply);
        pInfo->bPKFollow = 0; // left open for a captain
    }
    pInfo->nTeamValue = g_Team[0].m_nTeamValue;
    pInfo->cNumMember = static_cast<uint8_t>(g_Team[0].m_nMemNum + 1);
    pInfo->cTeamMode = static_cast<uint8_t>(g_Team[0].m_nTeamMode);
    return 1;
}

void KPlayerTeam::UpdateInterface() {
    KUiPlayerTeam info{};
    if (GetInfo(&info))
        CoreDataChanged(CORE_NOTIFY_TEAM_CHANGED, reinterpret_cast<uintptr_t>(&info), 0);
    else
        CoreDataChanged(CORE_NOTIFY_TEAM_CHANGED, 0, 0);
}

void KPlayerTeam::SetPKFollowCaptain(int bFlag) {
    m_bPKFollowCaptain = bFlag != 0;
    UpdateInterface();
}

void KPlayerTeam::DeleteOneFromApplyList(uint32_t uServerId) {
    for (auto &e : m_sApplyList) {
        if (e.m_dwNpcID == uServerId) {
            e.m_dwNpcID = 0;
            e.m_dwTimer = 0;
            e.m_nLevel = 0;
            e.m_szName[0] = 0;
            return;
        }
    }
}

// --- KTeam ---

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
    if (nMode > 1 || static_cast<uint8_t>(nMode) == static_cast<uint8_t>(m_nTeamMode))
        return 0;
    m_nTeamMode = nMode;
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
        it.Name[TEAM_NAME_LEN - 1] = 0;
    };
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
