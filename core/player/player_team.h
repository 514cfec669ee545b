#pragma once

#include <cstddef>
#include <cstdint>

#include "core/player/team.h"

struct KUiPlayerTeam;

enum {
    MAX_TEAM_APPLY_LIST = 32,
    TEAM_APPLY_FRAMES = 500,
};

// The player's own standing in a team, its invitation settings and, as captain, the applicants.
class KPlayerTeam {
public:
    struct KApplyEntry {
        uint32_t m_dwNpcID = 0; // 0 free
        int m_dwTimer = 0;      // frames
        int m_nLevel = 0;
        char m_szName[32] = {};
    };

    KPlayerTeam();

    void Release();
    void ReleaseList();
    // 1 when the create request went out (only outside a team).
    int ApplyCreate();
    void InviteAdd(uint32_t uServerId);
    // Answer 0 refuses, 1 accepts; anything else, or a negative captain id, sends nothing.
    void ReplyInvite(int nCaptainId, int nAnswer);
    // S2C_TEAM_INVITE_ADD with its total length.
    void ReceiveInvite(const uint8_t *pMsg, size_t nLen);
    void SetAutoRefuseInvite(int bFlag) { m_bAutoRefuseInviteFlag = bFlag != 0; }
    int GetAutoRefuseState() const { return m_bAutoRefuseInviteFlag; }
    // 1 in a team, 0 otherwise (also for a null record).
    int GetInfo(KUiPlayerTeam *pInfo) const;
    // Tells the team panel the standing or the apply list changed.
    void UpdateInterface();
    void ForbidTeam(int bFlag) { m_bForbidTeam = bFlag; }
    void SetPKFollowCaptain(int bFlag);
    void DeleteOneFromApplyList(uint32_t uServerId);

    int m_nFlag = 0;   // in a team
    int m_nFigure = 0; // 0 captain, non-zero ordinary member
    uint32_t m_nApplyCaptainID = 0;
    int m_dwApplyTimer = 0; // frames
    int m_bAutoRefuseInviteFlag = 0;
    KApplyEntry m_sApplyList[MAX_TEAM_APPLY_LIST];
    int m_bAutoAcceptInvite = 0;  // the automatic-play option
    int m_bAutoAcceptInvite2 = 0; // same effect, cleared at construction
    int m_bForbidTeam = 0;
    int m_bPKFollowCaptain = 0;
};
