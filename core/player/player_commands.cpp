/*
 * Turns the player's team, point and trade actions into client messages and applies the server's
 * answers to the same state. Requests check local state first, then send the message code in byte
 * 0 followed by the fields; apart from the team application bookkeeping, local state waits for the
 * server. The s2c methods check the length, look up NPCs by server id where one is given, update
 * the team, trade, menu and item state and notify the interface. A trade opens in
 * s2cTradeChangeState, and s2cTradeDecision completes, cancels or unlocks it.
 */
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/player_messages.h"
#include "core/world/client_callback.h"
#include "core/world/client_protocol.h"
#include "core/world/ui_records.h"

namespace {

enum {
    TEAM_SETTING_PK_FOLLOW = 2,
    MENU_STATE_TEAM_OPEN = 1,
    MENU_STATE_TRADING = 3,
    SKILL_LEVEL_LIMIT = 64,

    APPLY_ADD_TEAM_SIZE = 5,      // S2C_APPLY_ADD_TEAM (100)
    TRADE_CHANGE_STATE_SIZE = 10, // S2C_TRADE_CHANGE_STATE (115)
    TRADE_MONEY_SYNC_SIZE = 5,    // S2C_TRADE_MONEY_SYNC (117)
    TRADE_DECISION_SIZE = 2,      // S2C_TRADE_DECISION (118)
    TRADE_APPLY_START_SIZE = 13,  // S2C_TRADE_APPLY_START (132)
};

constexpr auto kApplyTeamText = g_MakeTcvn("Bạn gửi lời xin phép gia nhập tổ đội của %s");
constexpr auto kApplicantText = g_MakeTcvn("%s xin phép gia nhập nhóm!");
constexpr auto kTradeAskText = g_MakeTcvn("Bạn gặp %s xin phép giao dịch!");
constexpr auto kGameAskText = g_MakeTcvn("Bạn gửi lời mời oẳn tù tì đến %s");
constexpr auto kTradeAskedText = g_MakeTcvn("%s xin phép cùng với Bạn giao dịch!");
constexpr auto kGameAskedText = g_MakeTcvn("Người chơi %s gửi lời mời oẳn tù tì đến với bạn");
constexpr auto kTradeDoneText = g_MakeTcvn("Bạn cùng với %s giao dịch thành công");
constexpr auto kGameCancelText = g_MakeTcvn("Bạn cùng với %s hủy bỏ oẳn tù tì");
constexpr auto kTradeFailText = g_MakeTcvn("Bạn cùng với %s giao dịch thất bại");
static_assert(kApplyTeamText.exact() && kApplicantText.exact() && kTradeAskText.exact() && kGameAskText.exact() &&
                  kTradeAskedText.exact() && kGameAskedText.exact() && kTradeDoneText.exact() &&
                  kGameCancelText.exact() && kTradeFailText.exact(),
              "every character has a TCVN3 code");

// Slot 0 counts as no NPC, so callers can pass 0 for an id that was not found. The array pointer
// is tested too, before anyone indexes it.
bool ValidNpc(int n) {
    return Npc && n >= 1 && n < MAX_NPC;
}

void NameNotice(const char *pFormat, const char *pName, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0,
                const KUiPlayerItem *pParam = nullptr) {
    char szName[32];
    // The copy bounds the name to 31 bytes and a NUL, and turns a null name into "", so the %s in
    // the format always gets a terminated string.
    g_CopyName32(szName, pName);
    char szText[260];
    t_snprintf(szText, sizeof(szText), pFormat, szName);
    g_PlayerNotice(szText, a, b, c, pParam);
}

void SendId(uint8_t byId, uint32_t uValue) {
    uint8_t msg[5] = {byId};
    // The value follows the code low byte first: 0x01020304 goes out as 04 03 02 01.
    g_WriteU32(msg + 1, uValue);
    g_PlayerSendToServer(msg, sizeof(msg));
}

} // namespace

// --- Team ---

void KPlayer::ApplyTeamInfo(uint32_t uServerId) {
    if (uServerId)
        SendId(C2S_APPLY_TEAM_INFO, uServerId);
}

void KPlayer::ApplySelfTeamInfo() {
    if (KNpc *n = MyNpc())
        ApplyTeamInfo(n->m_dwID);
}

int KPlayer::ApplyCreateTeam() {
    return m_cTeam.ApplyCreate();
}

void KPlayer::TeamInviteAdd(unsigned int uServerId) {
    m_cTeam.InviteAdd(uServerId);
}

void KPlayer::ApplyAddTeam(int nNpcIndex) {
    KNpc *me = MyNpc();
    // A non-zero m_nFlag means the player already has a team; together with m_nFigure 0 it marks
    // the captain, which the accept, kick and change-captain requests require.
    if (!ValidNpc(nNpcIndex) || !me || CheckTrading() || m_cTeam.m_nFlag)
        return;
    KNpc &target = Npc[nNpcIndex];
    // A target of camp 0 can be joined only by a player who is also of camp 0.
    if (target.m_Camp == 0 && me->m_Camp != 0)
        return;
    if (target.GetMenuState() != MENU_STATE_TEAM_OPEN)
        return;
    // The pending application is recorded before the send, and SendId reports no result, so the
    // timer starts even when nothing could be sent.
    m_cTeam.m_nApplyCaptainID = target.m_dwID;
    m_cTeam.m_dwApplyTimer = TEAM_APPLY_FRAMES;
    SendId(C2S_APPLY_ADD_TEAM, target.m_dwID);
    NameNotice(kApplyTeamText.c_str(), target.m_Name);
}

void KPlayer::AcceptTeamMember(uint32_t uServerId) {
    // Not being captain here means the local team state disagrees with the caller's, so the team
    // is asked for again instead of accepting anyone.
    if (!m_cTeam.m_nFlag || m_cTeam.m_nFigure != 0) {
        ApplySelfTeamInfo();
        return;
    }
    if (!uServerId)
        return;
    // The applicant leaves the list at once, without waiting for the server to confirm the new
    // member.
    m_cTeam.DeleteOneFromApplyList(uServerId);
    m_cTeam.UpdateInterface();
    SendId(C2S_ACCEPT_TEAM_MEMBER, uServerId);
}

void KPlayer::TeamKickMember(uint32_t uServerId) {
    if (m_cTeam.m_nFlag && m_cTeam.m_nFigure == 0)
        SendId(C2S_TEAM_KICK_MEMBER, uServerId);
}

void KPlayer::ApplyTeamChangeCaptain(uint32_t uServerId) {
    if (!m_cTeam.m_nFlag || m_cTeam.m_nFigure != 0)
        return;
    uint8_t msg[9] = {C2S_APPLY_TEAM_CHANGE_CAPTAIN};
    g_WriteU32(msg + 1, uServerId);
    // The id fills bytes 1 to 4 and a constant 1 fills bytes 5 to 8.
    g_WriteU32(msg + 5, 1);
    g_PlayerSendToServer(msg, sizeof(msg));
}

void KPlayer::LeaveTeam() {
    SendId(C2S_LEAVE_TEAM, 1);
}

int KPlayer::ApplyTeamPKFollow(int bFollow) {
    // The opposite of the captain check above: only a member whose m_nFigure is not 0 may send
    // this, and not during a trade.
    if (!m_cTeam.m_nFlag || m_cTeam.m_nFigure == 0 || CheckTrading())
        return 0;
    uint8_t msg[3] = {C2S_TEAM_SETTING, TEAM_SETTING_PK_FOLLOW, static_cast<uint8_t>(bFollow)};
    g_PlayerSendToServer(msg, sizeof(msg));
    return 1;
}

void KPlayer::s2cApplyAddTeam(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < APPLY_ADD_TEAM_SIZE)
        return;
    if (!m_cTeam.m_nFlag || m_cTeam.m_nFigure != 0) {
        ApplySelfTeamInfo();
        return;
    }
    const uint32_t uId = g_ReadU32(pMsg + 1);
    // Id 0 marks a free entry in the apply list, so it is never looked up; accepting it would also
    // match the free entries below.
    const int nNpc = uId ? NpcSet.SearchID(uId) : 0;
    if (!ValidNpc(nNpc))
        return;
    const KNpc &who = Npc[nNpc];
    auto fill = [&](KPlayerTeam::KApplyEntry &e) {
        e.m_dwNpcID = uId;
        e.m_dwTimer = TEAM_APPLY_FRAMES;
        e.m_nLevel = who.m_Level;
        g_CopyName32(e.m_szName, who.m_Name);
    };
    // Known applicants are searched through the whole list before a free entry is taken. With ids
    // {0, 7} and 7 applying again, a single pass would fill the first entry and list 7 twice. A
    // repeat only refreshes the entry and raises no notice.
    for (auto &e : m_cTeam.m_sApplyList) {
        if (e.m_dwNpcID == uId) {
            fill(e);
            m_cTeam.UpdateInterface();
            return;
        }
    }
    // A new applicant takes the first free entry; when the list is full the application is dropped
    // without a notice.
    for (auto &e : m_cTeam.m_sApplyList) {
        if (e.m_dwNpcID == 0) {
            fill(e);
            m_cTeam.UpdateInterface();
            KUiPlayerItem param{};
            std::memcpy(param.Name, e.m_szName, sizeof(param.Name));
            param.uId = uId;
            param.nIndex = 0;
            NameNotice(kApplicantText.c_str(), e.m_szName, 3, 9, 3, &param);
            return;
        }
    }
}

// --- Points ---

void KPlayer::ApplyAddBaseAttribute(int nAttribute, int nPoints) {
    // Attributes are numbered 0 to 3, which also keeps the cast to one byte exact; zero or
    // negative points are not sent.
    if (nAttribute < 0 || nAttribute > 3 || nPoints <= 0)
        return;
    uint8_t msg[6] = {C2S_APPLY_ADD_BASE_ATTRIBUTE, static_cast<uint8_t>(nAttribute)};
    g_WriteU32(msg + 2, static_cast<uint32_t>(nPoints));
    g_PlayerSendToServer(msg, sizeof(msg));
}

int KPlayer::ApplyAddSkillLevel(int nSkillId, int nPoints) {
    KNpc *n = MyNpc();
    if (!n || nPoints <= 0 || m_nSkillPoint < nPoints)
        return 0;
    const int nSlot = n->m_SkillList.FindSame(nSkillId);
    // A slot of 0 or less means the skill is not in the list. The sum is made in 64 bits so a huge
    // nPoints cannot wrap past the limit. The result must stay below 64: level 60 plus 3 is sent,
    // 60 plus 4 is refused.
    if (nSlot <= 0 || static_cast<int64_t>(n->m_SkillList.GetLevel(nSlot)) + nPoints >= SKILL_LEVEL_LIMIT)
        return 0;
    uint8_t msg[9] = {C2S_APPLY_ADD_SKILL_LEVEL};
    g_WriteU32(msg + 1, static_cast<uint32_t>(nSkillId));
    g_WriteU32(msg + 5, static_cast<uint32_t>(nPoints));
    g_PlayerSendToServer(msg, sizeof(msg));
    // 1 means the request passed the checks; the points and the level are not changed here.
    return 1;
}

// --- Trade ---

void KPlayer::TradeApplyStart(int nNpcIndex, int nFlag) {
    if (!ValidNpc(nNpcIndex))
        return;
    const KNpc &who = Npc[nNpcIndex];
    uint8_t msg[9] = {C2S_TRADE_APPLY_START};
    g_WriteU32(msg + 1, who.m_dwID);
    g_WriteU32(msg + 5, static_cast<uint32_t>(nFlag));
    g_PlayerSendToServer(msg, sizeof(msg));
    // The same flag goes to the server and picks the text: non-zero is the game invitation, 0 the
    // plain trade.
    NameNotice(nFlag ? kGameAskText.c_str() : kTradeAskText.c_str(), who.m_Name);
}

int KPlayer::TradeMoveMoney(int nMoney) {
    // Money can be offered only in an open, unlocked trade and up to what GetEquipmentMoney
    // returns; 0 is a valid amount.
    if (m_cMenuState.m_nState != MENU_STATE_TRADING || nMoney < 0 || m_cTrade.m_nTradeLock ||
        nMoney > m_ItemList.GetEquipmentMoney())
        return 0;
    SendId(C2S_TRADE_MOVE_MONEY, static_cast<uint32_t>(nMoney));
    return 1;
}

void KPlayer::TradeApplyLock() {
    if (!CheckTrading())
        return;
    // Lock is kind byte 2 of the decision message, the value that the table in TradeDecision
    // leaves out.
    uint8_t msg[3] = {C2S_TRADE_DECISION, 2, 0};
    g_PlayerSendToServer(msg, sizeof(msg));
}

void KPlayer::TradeDecision(int nKind, int nValue) {
    // Maps nKind 0, 1, 2 to the bytes 0, 1, 3. The range check must come before the lookup, as
    // nKind is the index.
    static const uint8_t kKindByte[3] = {0, 1, 3};
    if (nKind < 0 || nKind > 2 || !CheckTrading())
        return;
    uint8_t msg[3] = {C2S_TRADE_DECISION, kKindByte[nKind], static_cast<uint8_t>(nValue)};
    g_PlayerSendToServer(msg, sizeof(msg));
}

void KPlayer::s2cTradeApplyStart(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < TRADE_APPLY_START_SIZE)
        return;
    const int nRequest = g_ReadI32(pMsg + 1);
    const uint32_t uId = g_ReadU32(pMsg + 5);
    const int nMode = g_ReadI32(pMsg + 9);
    const int nNpc = uId ? NpcSet.SearchID(uId) : 0;
    if (!ValidNpc(nNpc))
        return;
    KUiPlayerItem param{};
    g_CopyName32(param.Name, Npc[nNpc].m_Name);
    param.uId = uId;
    // nIndex carries the server's request number here, not an NPC slot.
    param.nIndex = nRequest;
    param.nData = 0;
    if (nMode == 0)
        NameNotice(kTradeAskedText.c_str(), param.Name, 1, 13, 3, &param);
    else
        NameNotice(kGameAskedText.c_str(), param.Name, 1, 14, 3, &param);
}

void KPlayer::s2cTradeChangeState(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < TRADE_CHANGE_STATE_SIZE)
        return;
    // The previous menu state is kept because m_nState is overwritten below, while the choice of
    // how to open the trade still depends on it. States above 3 ignore the message.
    const int nMenu = m_cMenuState.m_nState;
    if (nMenu < 0 || nMenu > MENU_STATE_TRADING)
        return;
    const int nState = pMsg[1];
    const uint32_t uPartner = g_ReadU32(pMsg + 2);
    const int nGame = g_ReadI32(pMsg + 6);
    if (nState == 0 || nState == 1) {
        // A trade closed this way leaves no open record behind, or the next one could not start.
        if (nMenu == MENU_STATE_TRADING)
            m_cTrade.Release();
        m_cMenuState.m_nState = 0;
        CoreDataChanged(CORE_NOTIFY_TRADE_STATE, 0, 0);
        return;
    }
    // Only state 2 opens a trade, and a second open during a trade is ignored so the running
    // record is not restarted.
    if (nState != 2 || nMenu == MENU_STATE_TRADING)
        return;

    const int nNpc = uPartner ? NpcSet.SearchID(uPartner) : 0;
    // A partner who cannot be found does not stop the trade: it opens with an empty name, and the
    // slot and level stay 0.
    const KNpc *who = ValidNpc(nNpc) ? &Npc[nNpc] : nullptr;
    KUiPlayerItem item{};
    g_CopyName32(item.Name, who ? who->m_Name : nullptr);
    m_cMenuState.m_nState = MENU_STATE_TRADING;
    int nParam = 0;
    // From the team-open state the trade starts with game value 0 and the interface gets only the
    // name. From the other states nGame goes to both the trade record and the interface.
    if (nMenu == 1) {
        m_cTrade.StartTrade(static_cast<int>(uPartner), 0);
    } else {
        m_cTrade.StartTrade(static_cast<int>(uPartner), nGame);
        item.uId = uPartner;
        item.nIndex = who ? nNpc : 0;
        item.nData = who ? who->m_Level : 0;
        nParam = nGame;
    }
    m_ItemList.StartTrade();
    CoreDataChanged(CORE_NOTIFY_TRADE_OPEN, reinterpret_cast<uintptr_t>(&item), nParam);
    // A sitting character is made to stand once the trade has opened.
    if (KNpc *me = MyNpc())
        if (me->m_Doing == do_sit)
            me->SendCommand(do_stand);
}

void KPlayer::s2cTradeMoneySync(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < TRADE_MONEY_SYNC_SIZE)
        return;
    const int nMoney = g_ReadI32(pMsg + 1);
    m_ItemList.SetRoomMoney(ITEM_ROOM_TRADE_PEER, nMoney);
    KUiObjAtRegion obj{};
    // With nKind 1 the nIndex field holds the peer's amount of money.
    obj.nKind = 1;
    obj.nIndex = nMoney;
    CoreDataChanged(CORE_NOTIFY_TRADE_PEER_CHANGED, reinterpret_cast<uintptr_t>(&obj), 0);
}

void KPlayer::s2cTradeDecision(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < TRADE_DECISION_SIZE)
        return;
    // Shared end of a completed or cancelled trade: the peer's items go, the record is released
    // and the menu state returns to 0 before the interface is told.
    auto close = [&] {
        m_ItemList.RemoveRoom(ITEM_ROOM_TRADE_PEER);
        m_cTrade.Release();
        m_cMenuState.m_nState = 0;
        CoreDataChanged(CORE_NOTIFY_TRADE_END, 0, 0);
    };
    switch (pMsg[1]) {
    case 1:
        NameNotice(kTradeDoneText.c_str(), m_cTrade.m_cName);
        close();
        break;
    case 0:
        if (!CheckTrading())
            return;
        // The text is built before close(), while the trade record still holds the partner's name.
        // A non-zero m_nTradeParam picks the game text.
        NameNotice(m_cTrade.m_nTradeParam ? kGameCancelText.c_str() : kTradeFailText.c_str(), m_cTrade.m_cName);
        // Only a cancelled trade recovers the player's own offered items; a completed one goes
        // straight to close().
        m_ItemList.RecoverTrade();
        m_ItemList.ClearRoom(ITEM_ROOM_TRADE);
        close();
        break;
    // The trade stays open with its state and lock cleared, so TradeMoveMoney works again. The
    // last argument is 1 here and 0 when the trade has ended.
    case 2:
        if (!CheckTrading())
            return;
        m_cTrade.m_nTradeState = 0;
        m_cTrade.m_nTradeLock = 0;
        m_ItemList.StartTrade();
        CoreDataChanged(CORE_NOTIFY_TRADE_END, 0, 1);
        break;
    default:
        break;
    }
}
