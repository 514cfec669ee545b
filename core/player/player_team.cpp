/*
 * Handles the player's side of a team: it sends create, invite and reply requests, answers or
 * displays incoming invitations, and packs the state for the team panel. The request methods only
 * send and leave m_nFlag and m_nFigure alone, so a request does not by itself put the player in a
 * team. ReceiveInvite uses ReplyInvite for its automatic answers, and UpdateInterface uses GetInfo
 * for what the panel gets. Member count and mode come from g_Team[0], the apply list from this
 * object.
 */
#include "core/player/player_team.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/player/player.h"
#include "core/player/player_messages.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/client_protocol.h"
#include "core/world/ui_records.h"
#include "platform/host/log.h"

namespace {

constexpr auto kInviteText = g_MakeTcvn("Đội trưởng %s gửi lời mời gia nhập tổ đội đến bạn");
static_assert(kInviteText.exact(), "every character has a TCVN3 code");

} // namespace

// --- KPlayerTeam ---

KPlayerTeam::KPlayerTeam() {
    ReleaseList();
    m_bAutoAcceptInvite = 0;
    m_bAutoAcceptInvite2 = 0;
    Release();
}

// Leaves the two auto-accept settings alone, so they outlast a reset; the constructor clears them
// itself.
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
    // An answer other than 0 or 1, or a negative captain id, is dropped without a message.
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
    // Six is the length field plus the captain id. A 5-byte name gives a field of 11 in a 12-byte
    // message; a field of 26 there would claim 20 bytes and is cut to the 5 received.
    size_t nName = static_cast<size_t>(nField - 6);
    if (nName > nLen - 7)
        nName = nLen - 7;
    char szName[32];
    g_CopyName32(szName, reinterpret_cast<const char *>(pMsg + 7), nName);
    host::log(host::LogLevel::Debug, "KPlayerTeam", "KPlayerTeam::ReceiveInvite: %s - %s",
              std::to_string(nCaptain).c_str(), szName);

    // Refusal is tested first, so it wins when auto-accept is on as well.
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
    // Outside a team the record still gets neutral values, with -1 as the team value, though the
    // result is 0.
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
    // The record lives on the stack, so its pointer is good only during the call; with no team the
    // first argument is 0.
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

// Frees the first matching slot in place; the other entries keep their positions.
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
