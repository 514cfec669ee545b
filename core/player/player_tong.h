#pragma once

#include <cstdint>

#include "core/world/client_protocol.h"

enum {
    S2C_TONG_CREATE_SIZE = 39,
    TONG_SELF_INFO_SIZE = 380,
    S2C_JOIN_TONG_SIZE = 33,
    S2C_JOIN_TONG_REPLY_SIZE = 9,
    TONG_LIST_KINDS = 7,
    TONG_NAME_MAX = 10, // bytes of the TCVN3 name
    TONG_NOTICE_MAX = 128,
};

// The player's guild membership as the server reports it, and the player's guild requests.
class KPlayerTong {
public:
    void Init(int nPlayerIndex);
    void Clear();
    void Release() { Clear(); }

    // 1 bad name, 2 bad camp, 3 already in a guild, 9 trading, -1 sent.
    int ApplyCreateTong(int nCamp, const char *pName);
    // 1 when sent (or without a game connection), 0 when refused.
    int ApplyAddTong(uint32_t uServerId);
    void AcceptMember(int nApplicantId, uint32_t uNameId, int bAccept);
    void ReplyMember(int nInviterId, uint32_t uNameId, int bAccept);
    int ApplySaveMoney(int nAmount);
    int ApplyGetMoney(int nAmount);
    int ApplyChangeMessage(const char *pText);
    int ApplyRecruit(int bOn);
    int ApplyChangeSexAgname(const char *pTitle, int nSex);
    int ApplyTongChangeCamp(int nCamp);
    void OpenCreateInterface();

    // Server results; each takes the message and its length and refuses a short one.
    void Create(const uint8_t *pMsg, int nLen);
    int AddTong(int nCamp, const char *pName, const char *pTitle, const char *pMaster);
    void SetSelfInfo(const uint8_t *pRecord, int nLen);
    void s2cJoinTong(const uint8_t *pMsg, int nLen);
    void s2cJoinTongReply(const uint8_t *pMsg, int nLen);

    int IsInTong() const { return m_nFlag; }
    int GetFigure() const { return m_nFigure; }
    int GetCamp() const { return m_nCamp; }

    int m_nPlayerIndex = 0;
    int m_nWord = 0;
    uint32_t m_dwTongNameID = 0;
    int m_nFlag = 0;   // in a guild
    int m_nFigure = 0; // 0 member, 2 manager, 3 master
    int m_nCamp = 0;   // 1..3
    int m_nFurther = 0;
    char m_szName[32] = {};
    char m_szMasterName[32] = {};
    char m_szTitle[32] = {};
    char m_szNotice[256] = {};
    int m_nMoney = 0;
    int m_nValue[4] = {0, 0, 1, 0};
};

// The per-kind memory of guild list requests, read and cleared by the guild reply handler.
struct KTongListRefresh {
    int bPending;
    int nValue;
    int nPageSize;
};
KTongListRefresh *g_GetTongListRefresh(int nKind);
// Asks for a page of guild list nKind (0..6) and remembers the refresh; nothing without a game
// connection or for a count of 0.
void RequestNewTongListWithCacheRefresh(int nKind, int nValue, int nCount);
