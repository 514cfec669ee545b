/*
 * Keeps the player's guild membership and exchanges guild messages with the server. The Apply
 * methods check local state, then fill a zeroed KTongMsg and send it; membership, figure and funds
 * change when a result arrives through Create, AddTong or SetSelfInfo, not when a request leaves.
 * Joining also sets the camp of the player's npc and derives m_dwTongNameID from the guild name,
 * and the money, title, recruit and camp requests carry that id. List requests are remembered
 * separately, in s_ListRefresh.
 */
#include "core/player/player_tong.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/file_path.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/msg_bytes.h"
#include "core/player/player.h"
#include "core/player/tong_records.h"
#include "core/player/tong_set.h"
#include "core/world/client_callback.h"
#include "core/world/net_client.h"
#include "core/world/ui_records.h"

using namespace msgbytes;

namespace {

constexpr auto kCreateRequest = g_MakeTcvn("Bạn gửi yêu cầu thành lập bang hội");
constexpr auto kMemberCannotJoin = g_MakeTcvn("Thành viên bang hội không thể gia nhập bang hội khác");
constexpr auto kLeaveTeamFirst = g_MakeTcvn("Bạn phải rời khỏi tổ đội mới có thể gia nhập bang hội");
constexpr auto kMustBeKiller = g_MakeTcvn("Bạn phải là sát thủ mới có thể gia nhập bang hội");
constexpr auto kJoinRequest = g_MakeTcvn("Bạn gửi yêu cầu xin gia nhập bang hội!");
constexpr auto kCreated = g_MakeTcvn("Thành lập bang hội thành công");
constexpr auto kJoined = g_MakeTcvn("Bạn đã gia nhập bang hội thành công");
constexpr auto kInvited = g_MakeTcvn("%s gửi lời mời gia nhập bang hội đến bạn");
constexpr auto kMasterTitle = g_MakeTcvn("Bang chủ");

KTongListRefresh s_ListRefresh[TONG_LIST_KINDS] = {};

KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// Null until the player has a valid npc index; 0 counts as none. Callers then skip the npc step or
// use an empty name.
KNpc *MyNpc() {
    KPlayer *p = Me();
    if (!p || !Npc || p->m_nIndex <= 0 || p->m_nIndex >= MAX_NPC)
        return nullptr;
    return &Npc[p->m_nIndex];
}

const char *MyName() {
    KNpc *n = MyNpc();
    return n ? n->m_Name : "";
}

bool Trading() {
    KPlayer *p = Me();
    return p && p->CheckTrading();
}

void SystemMessage(const char *pText, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0,
                   const void *pParam = nullptr) {
    // A local passed by address, so the pointer is good only during the call. Zeroing it keeps a
    // text cut to the buffer size less one terminated.
    KSystemMessage msg = {};
    std::memcpy(msg.szMessage, pText, strnlen(pText, sizeof(msg.szMessage) - 1));
    msg.eType = a;
    msg.byConfirmType = b;
    msg.byPriority = c;
    msg.byParamSize = d;
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), reinterpret_cast<intptr_t>(pParam));
}

// A text into a zeroed 32-byte slot: at most 31 characters.
void PutName(uint8_t *pSlot, const char *pText) {
    if (pText)
        std::memcpy(pSlot, pText, strnlen(pText, 31));
}

// nOut must be at least 1, since nOut - 1 would wrap at 0; a null text gives an empty string.
void CopyName(char *pOut, size_t nOut, const char *pText) {
    size_t n = pText ? strnlen(pText, nOut - 1) : 0;
    if (n)
        std::memcpy(pOut, pText, n);
    pOut[n] = 0;
}

// A guild message: zeroed, with the length after the id and the sub-kind.
struct KTongMsg {
    uint8_t b[320] = {};
    int nTotal;
    // total counts the id byte but the length field does not: a total of 44 stores 43 at offset 1.
    // It must not exceed the 320 bytes of b.
    KTongMsg(int nId, int nSub, int total) : nTotal(total) {
        b[0] = static_cast<uint8_t>(nId);
        PutU16(b, 1, static_cast<uint32_t>(total - 1));
        b[3] = static_cast<uint8_t>(nSub);
    }
    bool Send() { return g_pNetClient->SendPackToServer(b, static_cast<unsigned long>(nTotal)); }
};

// Counts bytes and stops at the eleventh: 10 bytes fit, 11 do not.
bool NameFits(const char *pName) {
    return pName && pName[0] && strnlen(pName, TONG_NAME_MAX + 1) <= TONG_NAME_MAX;
}

} // namespace

void KPlayerTong::Init(int nPlayerIndex) {
    m_nPlayerIndex = nPlayerIndex;
    Clear();
}

void KPlayerTong::Clear() {
    m_nFlag = 0;
    m_nFigure = 0;
    m_nCamp = 0;
    m_nFurther = 0;
    m_dwTongNameID = 0;
    m_szName[0] = m_szMasterName[0] = m_szTitle[0] = m_szNotice[0] = 0;
    m_nMoney = 0;
    m_nValue[0] = m_nValue[1] = m_nValue[3] = 0;
    m_nValue[2] = 1;
}

int KPlayerTong::ApplyCreateTong(int nCamp, const char *pName) {
    SystemMessage(kCreateRequest.c_str());
    if (!NameFits(pName))
        return 1;
    if (nCamp < 1 || nCamp > 3)
        return 2;
    if (m_nFlag)
        return 3;
    if (Trading())
        return 9;
    // Holds the chosen camp until Create stores the one the server reports. In the message the
    // name takes bytes 4..35 and the master title 36..67; the rest stays zero.
    m_nCamp = nCamp;
    KTongMsg m(C2S_NEW_TONG, 1, 197);
    PutName(m.b + 4, pName);
    PutName(m.b + 36, kMasterTitle.c_str());
    m.Send();
    return -1;
}

int KPlayerTong::ApplyAddTong(uint32_t uServerId) {
    if (m_nFlag) {
        SystemMessage(kMemberCannotJoin.c_str());
        return 0;
    }
    KPlayer *p = Me();
    if (p && p->m_cTeam.m_nFlag) {
        SystemMessage(kLeaveTeamFirst.c_str());
        return 0;
    }
    KNpc *n = MyNpc();
    // Camp 4 is the one SetSelfInfo gives the npc when membership ends. Without an npc the test is
    // skipped.
    if (n && n->m_CurrentCamp != 4) {
        SystemMessage(kMustBeKiller.c_str());
        return 0;
    }
    if (Trading())
        return 0;
    // Offline the result is still 1, but neither the notice nor the message goes out.
    if (!g_pNetClient->HasGameConnection())
        return 1;
    SystemMessage(kJoinRequest.c_str());
    KTongMsg m(C2S_NEW_TONG, 7, 8);
    PutU32(m.b, 4, uServerId);
    m.Send();
    return 1;
}

void KPlayerTong::AcceptMember(int nApplicantId, uint32_t, int bAccept) {
    if (nApplicantId <= 0)
        return;
    KTongMsg m(C2S_NEW_TONG, 8, 12);
    PutU32(m.b, 4, static_cast<uint32_t>(nApplicantId));
    PutU32(m.b, 8, static_cast<uint32_t>(bAccept));
    m.Send();
}

void KPlayerTong::ReplyMember(int nInviterId, uint32_t uNameId, int bAccept) {
    if (nInviterId <= 0)
        return;
    KTongMsg m(C2S_EXTEND_TONG, 5, 13);
    PutU32(m.b, 4, static_cast<uint32_t>(nInviterId));
    PutU32(m.b, 8, uNameId);
    m.b[12] = static_cast<uint8_t>(bAccept);
    m.Send();
}

int KPlayerTong::ApplySaveMoney(int nAmount) {
    KPlayer *p = Me();
    // A negative amount would turn the deposit into a withdrawal past the figure check.
    if (nAmount <= 0 || !m_nFlag || !p || p->m_ItemList.GetEquipmentMoney() < nAmount)
        return 0;
    // Nothing is deducted here; m_nMoney changes with a later SetSelfInfo. Header, guild id,
    // amount and a 32-byte name make 4 + 4 + 4 + 32 = 44 bytes.
    KTongMsg m(C2S_EXTEND_TONG, 11, 44);
    PutU32(m.b, 4, m_dwTongNameID);
    PutU32(m.b, 8, static_cast<uint32_t>(nAmount));
    PutName(m.b + 12, MyName());
    m.Send();
    return 1;
}

int KPlayerTong::ApplyGetMoney(int nAmount) {
    // Only figures 2 and 3 may withdraw, up to m_nMoney, the last amount the server reported or 0
    // after Clear.
    if (nAmount <= 0 || !m_nFlag || (m_nFigure != 2 && m_nFigure != 3) || m_nMoney < nAmount)
        return 0;
    KTongMsg m(C2S_EXTEND_TONG, 12, 44);
    PutU32(m.b, 4, m_dwTongNameID);
    PutU32(m.b, 8, static_cast<uint32_t>(nAmount));
    PutName(m.b + 12, MyName());
    m.Send();
    return 1;
}

int KPlayerTong::ApplyChangeMessage(const char *pText) {
    if (!m_nFlag || (m_nFigure != 2 && m_nFigure != 3) || !pText || !pText[0])
        return 0;
    const size_t n = strnlen(pText, TONG_NOTICE_MAX + 1);
    if (n > TONG_NOTICE_MAX)
        return 0;
    // The text goes without a terminator, so its length precedes it: 20 bytes give a total of 26,
    // the maximum of 128 gives 134.
    KTongMsg m(C2S_NEW_TONG, 14, 6 + static_cast<int>(n));
    PutU16(m.b, 4, static_cast<uint32_t>(n));
    std::memcpy(m.b + 6, pText, n);
    m.Send();
    return 1;
}

int KPlayerTong::ApplyRecruit(int bOn) {
    if (!m_nFlag || m_nFigure != 3)
        return 0;
    KTongMsg m(C2S_EXTEND_TONG, 17, 9);
    PutU32(m.b, 4, m_dwTongNameID);
    m.b[8] = static_cast<uint8_t>(bOn);
    m.Send();
    return 1;
}

int KPlayerTong::ApplyChangeSexAgname(const char *pTitle, int nSex) {
    // A title may be empty but must end within 32 bytes, so PutName does not cut it.
    if (!m_nFlag || (m_nFigure != 2 && m_nFigure != 3) || !pTitle || strnlen(pTitle, 32) >= 32)
        return 0;
    KTongMsg m(C2S_EXTEND_TONG, 14, 44);
    PutU32(m.b, 4, m_dwTongNameID);
    PutU32(m.b, 8, static_cast<uint32_t>(nSex));
    PutName(m.b + 12, pTitle);
    m.Send();
    return 1;
}

int KPlayerTong::ApplyTongChangeCamp(int nCamp) {
    if (Trading() || !m_nFlag)
        return 0;
    // m_nCamp stays as it is; the message carries the wanted camp and g_TongSet.m_nChangeCamp.
    KTongMsg m(C2S_EXTEND_TONG, 15, 13);
    PutU32(m.b, 4, m_dwTongNameID);
    m.b[8] = static_cast<uint8_t>(nCamp);
    PutU32(m.b, 9, static_cast<uint32_t>(g_TongSet.m_nChangeCamp));
    m.Send();
    return 1;
}

void KPlayerTong::OpenCreateInterface() {
    CoreDataChanged(CORE_NOTIFY_TONG_CREATE_SHEET, 0, 0);
}

void KPlayerTong::Create(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_TONG_CREATE_SIZE)
        return;
    const int nCamp = U8(pMsg, 1);
    if (KNpc *n = MyNpc())
        n->SetCamp(nCamp);
    m_nFlag = 1;
    m_nFigure = 3;
    m_nCamp = nCamp;
    m_nValue[3] = I32(pMsg, 2);
    // The message brings just the camp, one value and the name, so texts of an earlier guild are
    // emptied. The creator is the master, hence the player's own name below; the id must follow
    // the copy of m_szName.
    m_szMasterName[0] = m_szTitle[0] = m_szNotice[0] = 0;
    CopyField(m_szName, sizeof(m_szName), pMsg + 6, S2C_TONG_CREATE_SIZE - 6);
    CopyName(m_szMasterName, sizeof(m_szMasterName), MyName());
    m_dwTongNameID = g_FileName2Id(m_szName);
    SystemMessage(kCreated.c_str());
    CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
}

int KPlayerTong::AddTong(int nCamp, const char *pName, const char *pTitle, const char *pMaster) {
    // A bad name or camp returns before anything changes, so the former membership stays.
    if (!NameFits(pName) || nCamp < 1 || nCamp > 3)
        return 0;
    m_nFlag = 1;
    m_nFigure = 0;
    m_nCamp = nCamp;
    CopyName(m_szName, sizeof(m_szName), pName);
    CopyName(m_szTitle, sizeof(m_szTitle), pTitle);
    CopyName(m_szMasterName, sizeof(m_szMasterName), pMaster);
    m_dwTongNameID = g_FileName2Id(m_szName);
    if (KNpc *n = MyNpc())
        n->SetCamp(nCamp);
    SystemMessage(kJoined.c_str());
    return 1;
}

void KPlayerTong::SetSelfInfo(const uint8_t *pRecord, int nLen) {
    if (!pRecord || nLen < TONG_SELF_INFO_SIZE)
        return;
    // A zero in byte 4 means no guild. The notice needs the old figure, so it comes before Clear;
    // when m_nFlag is already 0, no notice goes out and the npc keeps its camp.
    if (U8(pRecord, 4) == 0) {
        if (m_nFlag) {
            KUiGameObjectWithName obj = {};
            CopyName(obj.szName, sizeof(obj.szName), MyName());
            obj.nData = 3;
            obj.nParam = m_nFigure;
            CoreDataChanged(CORE_NOTIFY_TONG_RESULT, reinterpret_cast<uintptr_t>(&obj), 1);
            if (KNpc *n = MyNpc())
                n->SetCamp(4);
        }
        Clear();
        return;
    }
    m_nFlag = 1;
    m_nFigure = U8(pRecord, 5);
    m_nCamp = U8(pRecord, 6);
    m_nFurther = U8(pRecord, 7);
    m_nMoney = I32(pRecord, 8);
    // The record's order is not the array's: offsets 12, 16, 20 and 24 go to slots 0, 2, 3 and 1.
    m_nValue[0] = I32(pRecord, 12);
    m_nValue[2] = I32(pRecord, 16);
    m_nValue[3] = I32(pRecord, 20);
    m_nValue[1] = I32(pRecord, 24);
    CopyField(m_szName, sizeof(m_szName), pRecord + 28, 32);
    CopyField(m_szTitle, sizeof(m_szTitle), pRecord + 60, 32);
    CopyField(m_szMasterName, sizeof(m_szMasterName), pRecord + 92, 32);
    CopyField(m_szNotice, sizeof(m_szNotice), pRecord + 124, 256);
    if (KNpc *n = MyNpc())
        n->SetCamp(m_nCamp);
    m_dwTongNameID = g_FileName2Id(m_szName);
    KUiGameObjectWithName obj = {};
    obj.nData = 6;
    CoreDataChanged(CORE_NOTIFY_TONG_RESULT, reinterpret_cast<uintptr_t>(&obj), 1);
}

// Echoes the received name back in a 36-byte message and changes no membership state.
void KPlayerTong::s2cJoinTong(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_JOIN_TONG_SIZE)
        return;
    char szName[32];
    CopyField(szName, sizeof(szName), pMsg + 1, 32);
    KTongMsg m(C2S_EXTEND_TONG, 3, 36);
    PutName(m.b + 4, szName);
    m.Send();
}

void KPlayerTong::s2cJoinTongReply(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < S2C_JOIN_TONG_REPLY_SIZE)
        return;
    const int nValue = I32(pMsg, 1);
    // The invitation is dropped when the inviter's npc is not found, since the text takes the name
    // from it.
    const int n = NpcSet.SearchID(U32(pMsg, 5));
    if (n <= 0)
        return;
    KUiPlayerItem who = {};
    CopyName(who.Name, sizeof(who.Name), Npc[n].m_Name);
    who.nIndex = nValue;
    std::string text = kInvited.str();
    // Inserted as plain text rather than formatted, so a percent sign in the name stays as it is.
    text.replace(text.find("%s"), 2, who.Name);
    SystemMessage(text.c_str(), 6, 16, 3, sizeof(KUiPlayerItem), &who);
}

KTongListRefresh *g_GetTongListRefresh(int nKind) {
    return nKind >= 0 && nKind < TONG_LIST_KINDS ? &s_ListRefresh[nKind] : nullptr;
}

void RequestNewTongListWithCacheRefresh(int nKind, int nValue, int nCount) {
    if (!g_pNetClient->HasGameConnection() || nKind < 0 || nKind >= TONG_LIST_KINDS || nCount == 0)
        return;
    // One slot per kind, so a new request replaces the remembered one. The message carries the
    // kind alone; value and page size stay here for the reply handler.
    KTongListRefresh &r = s_ListRefresh[nKind];
    r.bPending = 1;
    r.nValue = nValue;
    // Kinds 3 and up use 30 whatever was asked: with a count of 10, kind 4 stores 30 and kind 1
    // stores 10.
    r.nPageSize = nKind >= 3 ? 30 : nCount;
    KTongMsg m(C2S_NEW_TONG, 6, 9);
    m.b[4] = static_cast<uint8_t>(nKind);
    m.Send();
}
