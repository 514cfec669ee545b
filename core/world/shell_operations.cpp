// The facade's numbered operations on the team, the guild and the player's requests.

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/facade_callees.h"
#include "core/world/net_client.h"
#include "core/world/train_off.h"
#include "core/world/ui_records.h"

namespace {

// The name id of a player record from the panel; its name field need not be terminated.
uint32_t PlayerItemNameId(const KUiPlayerItem &r) {
    char szName[32] = {};
    std::memcpy(szName, r.Name, 31);
    return g_FileName2Id(szName);
}

KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

bool ValidNpc(int n) {
    return n >= 1 && n < MAX_NPC;
}

int MyNpc() {
    KPlayer *p = Me();
    return p && Npc && ValidNpc(p->m_nIndex) ? p->m_nIndex : 0;
}

void PutU16(uint8_t *p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutI32(uint8_t *p, int v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int GetI32(const void *pRecord, int nField) {
    int v;
    std::memcpy(&v, static_cast<const uint8_t *>(pRecord) + 4 * nField, sizeof(v));
    return v;
}

// A name or title into a 32-byte message slot: at most 31 characters, the rest stays zero.
void PutName(uint8_t *pSlot, const char *pText) {
    if (pText)
        std::memcpy(pSlot, pText, strnlen(pText, 31));
}

// A system message to the player; the text is given in UTF-8 and stored as TCVN3.
void SystemMessage(const char *pUtf8Format, const char *pArg, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    KSystemMessage msg{};
    std::string text = utf2tcvn(pUtf8Format, 0);
    std::string arg = pArg ? pArg : "";
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, arg);
    size_t n = text.size() < sizeof(msg.szMessage) - 1 ? text.size() : sizeof(msg.szMessage) - 1;
    std::memcpy(msg.szMessage, text.data(), n);
    msg.eType = a;
    msg.byConfirmType = b;
    msg.byPriority = c;
    msg.byParamSize = d;
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// The guild extension message (240): zeroed, header written, then the payload by the caller.
struct KTongMessage {
    uint8_t b[320];
    int nTotal;
    KTongMessage(int nSubKind, int total) : nTotal(total) {
        std::memset(b, 0, sizeof(b));
        b[0] = 240;
        PutU16(b + 1, static_cast<unsigned>(total - 1));
        b[3] = static_cast<uint8_t>(nSubKind);
    }
    void Send() { g_pNetClient->SendPackToServer(b, static_cast<unsigned long>(nTotal)); }
};

// Default titles of the guild figures, as TCVN3.
std::string FigureTitle(int nFigure) {
    const char *p = nFigure == 1 ? "Bang chủ" : nFigure == 3 ? "Trưởng lão" : nFigure == 4 ? "Đội trưởng" : "Môn đệ";
    return utf2tcvn(p, 0);
}

bool NonEmpty(const char *p) {
    return p && p[0];
}

// Offsets in the guild records.
enum {
    TONG_MEMBER_TITLE_OFFSET = 52,
    TONG_ACTION_TITLE_OFFSET = 20,
    TONG_LIST_KIND_FIELD = 16,
    TONG_LIST_PAGE_FIELD = 17,
    TONG_MONEY_FIELD = 10,
};

void TongAction(const void *pAction, const char *pName) {
    int nSub = GetI32(pAction, 0);
    int v1 = GetI32(pAction, 1), v2 = GetI32(pAction, 2), v3 = GetI32(pAction, 3), v4 = GetI32(pAction, 4);
    char szTitle[32] = {};
    std::memcpy(szTitle, static_cast<const uint8_t *>(pAction) + TONG_ACTION_TITLE_OFFSET, 31);
    switch (nSub) {
    case 0: // kick
        if (NonEmpty(pName)) {
            KTongMessage m(9, 36);
            PutName(m.b + 4, pName);
            m.Send();
        }
        break;
    case 1: // appoint; p2 is the member record
        if (NonEmpty(pName)) {
            KTongMessage m(11, 148);
            PutName(m.b + 4, pName);
            char szCustom[32] = {};
            std::memcpy(szCustom, pName + TONG_MEMBER_TITLE_OFFSET, 31);
            if (szCustom[0]) {
                PutName(m.b + 68, szCustom);
                PutName(m.b + 100, szCustom);
            } else {
                PutName(m.b + 68, FigureTitle(v1).c_str());
                PutName(m.b + 100, FigureTitle(v3).c_str());
            }
            PutI32(m.b + 132, v1);
            PutI32(m.b + 136, v3);
            PutI32(m.b + 140, v2);
            PutI32(m.b + 144, v4);
            m.Send();
        }
        break;
    case 2: // hand over the master post
        if (NonEmpty(pName)) {
            KTongMessage m(12, 40);
            PutName(m.b + 4, pName);
            PutI32(m.b + 36, v2);
            m.Send();
        }
        break;
    case 3: {
        KTongMessage m(10, 4);
        m.Send();
        break;
    }
    case 5: {
        KUiPlayerItem found{};
        int nKind = 0;
        if (pName && g_CoreShell.FindSpecialNPC(pName, &found, nKind))
            callee::PlayerTong_ApplyAddTong(found.uId);
        break;
    }
    case 7:
        if (NonEmpty(pName)) {
            KTongMessage m(28, 76);
            PutName(m.b + 4, pName);
            PutName(m.b + 36, szTitle);
            PutI32(m.b + 68, v1);
            PutI32(m.b + 72, v2);
            m.Send();
        }
        break;
    case 8:
    case 9:
        callee::PlayerTong_ApplyChangeSexAgname(szTitle, nSub - 8);
        break;
    case 10:
    case 11:
    case 12:
        callee::PlayerTong_ApplyTongChangeCamp(nSub - 9);
        break;
    case 13: {
        KTongMessage m(29, 4);
        m.Send();
        break;
    }
    default:
        break;
    }
}

// The friend message (252) for a name of at most 31 characters.
bool SendFriendMessage(const char *pName, int nSubKind, int nValue) {
    size_t n = strnlen(pName, 32);
    if (n > 31)
        return false;
    uint8_t b[41] = {};
    int nTotal = static_cast<int>(n) + 10;
    b[0] = 252;
    PutU16(b + 1, static_cast<unsigned>(nTotal - 1));
    b[3] = static_cast<uint8_t>(nSubKind);
    PutI32(b + 4, nValue);
    b[8] = static_cast<uint8_t>(n);
    std::memcpy(b + 9, pName, n);
    return g_pNetClient->SendPackToServer(b, static_cast<unsigned long>(nTotal));
}

enum { EXCHANGE_MAX_COUNT = 52 };

// The equipment slot shown at a display position (the inverse of the equipment query's map).
int EquipSlotAt(int nDisplay) {
    static const int kSlot[10] = {0, 3, 6, 5, 1, 2, 7, 8, 9, 4};
    return nDisplay >= 0 && nDisplay < 10 ? kSlot[nDisplay] : nDisplay;
}

void UseItem(const KUiObjAtContRegion *r, intptr_t nFrom) {
    if (!r || r->nKind != 4 || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
        return;
    int nSecond = nFrom == 5 ? 3 : nFrom == 6 ? 5 : nFrom == 8 ? 2 : nFrom == 11 ? 4 : nFrom == 14 ? 8 : 0;
    int nIndex = r->nIndex, nPlace = 0, x = r->nX, y = r->nY;
    switch (r->nContainer) {
    case 3:
        nIndex = callee::ItemList_FindSameItem(r->nIndex, x, y);
        if (nIndex < 1 || nIndex >= MAX_ITEM)
            return;
        nPlace = 3;
        nSecond = 0;
        break;
    case 5:
        nPlace = 3;
        break;
    case 6:
        nPlace = 5;
        break;
    case 11:
        nPlace = 4;
        break;
    case 14:
        nPlace = 8;
        break;
    case 15:
        nPlace = 9;
        break;
    case 8:
        nPlace = 2;
        x = EquipSlotAt(r->nX);
        y = 0;
        break;
    default:
        return;
    }
    callee::Player_UseItem(nIndex, nPlace, x, y, nSecond);
}

// The left skill, or the aura with p1 1. A weapon base skill becomes the held weapon's own
// skill; a particular type outside the tables leaves the left skill as it is.
void SetSkill(uintptr_t uWhich, int nSkill) {
    int n = MyNpc();
    if (uWhich == 1) {
        if (n)
            callee::Npc_SetAuraSkill(n, callee::Npc_GetActiveAuraID(n) == nSkill ? 0 : nSkill, 1);
        return;
    }
    if (uWhich != 0)
        return;
    if (!callee::Npc_IsWeaponSkill(n, nSkill)) {
        callee::Player_SetLeftSkill(nSkill);
        return;
    }
    int nType = callee::ItemList_GetWeaponType();
    if (nType == -1) {
        callee::Player_SetLeftSkill(g_nHandSkill);
        return;
    }
    if (nType != 0 && nType != 1)
        return;
    int nParticular = callee::ItemList_GetWeaponParticular();
    if (nParticular < 0 || nParticular >= WEAPON_PARTICULAR_COUNT)
        return;
    callee::Player_SetLeftSkill(nType == 0 ? g_nMeleeWeaponSkill[nParticular] : g_nRangeWeaponSkill[nParticular]);
}

bool Trading() {
    KPlayer *me = Me();
    return me && me->CheckTrading();
}

// The pool item of a kind-4 record with an index 1..511; null otherwise.
const KItem *PoolItem(uintptr_t uRecord) {
    auto *r = reinterpret_cast<const KUiObjAtRegion *>(uRecord);
    if (!r || r->nKind != 4 || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
        return nullptr;
    return &Item[r->nIndex];
}

// Buys a stall item once the bag has room for it; 0 when nothing was sent.
int BuyFromStall(const KUiObjAtRegion *r, int nPrice) {
    if (!r || r->nKind != 4)
        return 1;
    KPlayer *me = Me();
    if (!me || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
        return 0;
    const KItem &item = Item[r->nIndex];
    ItemPos pos{};
    if (!me->m_ItemList.SearchPosition(item.m_btWidth, item.m_btHeight, &pos))
        return 0;
    if (pos.nPlace != ITEM_PLACE_BAG) {
        SystemMessage("Khoảng trống trong túi không đủ", nullptr, 1, 1, 1, 0);
        return 0;
    }
    int nStack = item.m_nMaxStack < 2 ? 1 : item.m_nStackNum;
    return g_pNetClient->SendClientCmdBuyStore(callee::StoreItem_GetOwnerId(), nPrice, item.GetID(), nStack, r->nX,
                                               r->nY)
               ? 1
               : 0;
}

} // namespace

int KCoreShell::TongOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) {
    const void *p1 = reinterpret_cast<const void *>(uParam);
    int p2 = static_cast<int>(nParam);
    switch (uOper) {
    case 0:
        return callee::PlayerTong_ApplyCreateTong(p2, static_cast<const char *>(p1));
    case 1: {
        if (!Npc)
            return 0;
        if (p1) {
            int n = static_cast<const KUiPlayerItem *>(p1)->nIndex;
            return ValidNpc(n) && callee::Npc_HasTong(n) ? 1 : 0;
        }
        int n = MyNpc();
        return n && (callee::Npc_HasTong(n) || callee::PlayerTong_IsInTong()) ? 1 : 0;
    }
    case 2: {
        int n = p1 ? static_cast<const KUiPlayerItem *>(p1)->nIndex : MyNpc();
        if (!Npc || !ValidNpc(n))
            return 0;
        int nFigure = callee::Npc_GetTongFigure(n);
        if (nFigure > 3 && n == MyNpc())
            nFigure = callee::PlayerTong_GetFigure();
        return nFigure;
    }
    case 3:
        callee::PlayerTong_ApplyRecruit(uParam ? 1 : 0);
        return 0;
    case 4:
        if (p1)
            TongAction(p1, reinterpret_cast<const char *>(nParam));
        return 0;
    case 5:
        if (p1) {
            auto *r = static_cast<const KUiPlayerItem *>(p1);
            callee::PlayerTong_AcceptMember(r->uId, PlayerItemNameId(*r), p2);
        }
        return 0;
    case 6:
        if (p1) {
            auto *r = static_cast<const KUiPlayerItem *>(p1);
            callee::PlayerTong_ReplyMember(r->nIndex, PlayerItemNameId(*r), p2);
        }
        return 0;
    case 7:
        if (p1) {
            KTongMessage a(27, 4);
            a.Send();
            KTongMessage b(19, 8);
            PutI32(b.b + 4, -1);
            b.Send();
            callee::RequestNewTongListWithCacheRefresh(1, 0, 1);
            callee::RequestNewTongListWithCacheRefresh(6, 0, 7);
        }
        return 0;
    case 8:
        if (p1) {
            int nKind = GetI32(p1, TONG_LIST_KIND_FIELD);
            int nField18 = GetI32(p1, TONG_LIST_PAGE_FIELD);
            int nPage = nField18 & 0xFFFF;
            if (nKind == 1) {
                callee::RequestNewTongListWithCacheRefresh(4, nPage, 7);
                if (nField18 == 0)
                    callee::RequestNewTongListWithCacheRefresh(5, 0, 7);
            } else {
                int nList = nKind == 2 ? 3 : nKind == 3 ? 1 : 6;
                callee::RequestNewTongListWithCacheRefresh(nList, nPage, 7);
            }
        }
        return 0;
    case 9:
        if (p1) {
            int nAmount = GetI32(p1, TONG_MONEY_FIELD);
            if (p2 == 0)
                callee::PlayerTong_ApplySaveMoney(nAmount);
            else if (p2 == 1)
                callee::PlayerTong_ApplyGetMoney(nAmount);
        }
        return 0;
    case 10:
        if (p1)
            callee::PlayerTong_ApplyChangeMessage(static_cast<const char *>(p1));
        return 0;
    case 11:
        return callee::PlayerTong_GetState();
    case 12:
        if (p1 && p2 >= 1 && p2 <= 299) {
            KTongMessage m(18, p2 + 10);
            PutU16(m.b + 8, static_cast<unsigned>(p2));
            std::memcpy(m.b + 10, p1, static_cast<size_t>(p2));
            m.Send();
        }
        return 0;
    default:
        return 0;
    }
}

int KCoreShell::TeamOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) {
    auto *pItem = reinterpret_cast<KUiPlayerItem *>(uParam);
    int p2 = static_cast<int>(nParam);
    KPlayer *me = Me();
    if (!me)
        return 0;
    switch (uOper) {
    case 0:
        return uParam ? callee::PlayerTeam_GetInfo(reinterpret_cast<KUiPlayerTeam *>(uParam)) : 0;
    case 1:
        return callee::Team_GetMemberInfo(pItem, p2);
    case 2:
        return callee::Team_GetMemberInfo2(reinterpret_cast<KUiPlayerTeamInfo *>(uParam), p2);
    case 6:
        callee::Player_ApplyCreateTeam();
        return 0;
    case 7:
        if (pItem)
            callee::Player_ApplyTeamChangeCaptain(pItem->uId);
        return 0;
    case 8:
        if (pItem) {
            me->TeamInviteAdd(pItem->uId);
            char szName[32] = {};
            std::memcpy(szName, pItem->Name, 31);
            SystemMessage("Bạn gửi đến %s lời mời gia nhập tổ đội", szName, 0, 0, 0, 0);
        }
        return 0;
    case 9:
        if (pItem)
            callee::Player_TeamKickMember(pItem->uId);
        return 0;
    case 10:
        callee::Player_LeaveTeam();
        return 0;
    case 13:
        if (pItem) {
            if (p2)
                callee::Player_AcceptTeamMember(pItem->uId);
            else
                callee::PlayerTeam_DeleteOneFromApplyList(pItem->uId);
        }
        return 0;
    case 14:
        if (pItem)
            callee::PlayerTeam_ReplyInvite(pItem->nIndex, p2);
        return 0;
    case 15:
        callee::Player_ApplyTeamPKFollow(p2);
        return 0;
    default:
        return 0;
    }
}

int KCoreShell::OperationRequest(unsigned int uOper, uintptr_t uParam, intptr_t nParam) {
    const char *pText = reinterpret_cast<const char *>(uParam);
    switch (uOper) {
    case 0: // money between the bag and the store box
        if (uParam)
            callee::ItemList_ExchangeMoney(0, 1, static_cast<int>(nParam));
        else
            callee::ItemList_ExchangeMoney(1, 0, static_cast<int>(nParam));
        return 1;
    case 1: { // player actions
        KPlayer *me = Me();
        if (!me || me->CheckTrading())
            return 0;
        int n = MyNpc();
        switch (uParam) {
        case 1:
            me->m_RunStatus = !me->m_RunStatus;
            break;
        case 2:
            if (n)
                callee::Npc_ClientDoSit(n);
            break;
        case 4:
            if (n) {
                g_CoreShell.SyncNpcCurPosForAction();
                g_pNetClient->SendClientCmdRide();
            }
            break;
        case 5:
            g_pAutoPlay->FindDialogerNear(reinterpret_cast<const char *>(nParam));
            break;
        default:
            break;
        }
        return 1;
    }
    case 2:
        g_pNetClient->SendClientCmdRevive(static_cast<int>(nParam));
        return 1;
    case 3:
        callee::Player_OnSelectFromUI(0, 0, 2);
        return 1;
    case 4:
        if (callee::UISelLastSelCount())
            callee::Player_OnSelectFromUI(static_cast<int>(nParam), 1, 0);
        return 1;
    case 5:
        UseItem(reinterpret_cast<const KUiObjAtContRegion *>(uParam), nParam);
        return 1;
    case 7:
        SetSkill(uParam, static_cast<int>(nParam));
        return 1;
    case 23:
        callee::PlayerPK_ApplySetNormalPkState(static_cast<uint8_t>(nParam));
        return 1;
    case 24:
        if (Npc && ValidNpc(static_cast<int>(nParam)))
            callee::PlayerPK_ApplyEnmityPK(Npc[nParam].m_dwID);
        return 1;
    case 38: { // split a stack
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (!r || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
            return 1;
        const KItem &item = Item[r->nIndex];
        int nStack = item.m_nMaxStack < 2 ? 1 : item.m_nStackNum;
        if (nParam >= 1 && nParam < nStack)
            g_pNetClient->SendClientCmdSeparate(item.GetID(), static_cast<int>(nParam));
        return 1;
    }
    case 18: { // sell
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (!r || r->nKind != 4)
            return 1;
        if (!Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
            return 0;
        g_pNetClient->SendClientCmdSell(static_cast<int>(Item[r->nIndex].GetID()));
        return 1;
    }
    case 19: { // repair
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (!r || r->nKind != 4)
            return 1;
        KPlayer *me = Me();
        if (!me || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
            return 0;
        const KItem &item = Item[r->nIndex];
        int nDur = item.GetDurability();
        if (item.GetGenre() != 0 || nDur == -1 || nDur >= item.GetMaxDurability())
            return 0;
        if (me->m_ItemList.GetEquipmentMoney() < item.GetRepairPrice()) {
            SystemMessage("Bạn không có đủ ngân lượng", nullptr, 0, 0, 0, 0);
            return 0;
        }
        g_pNetClient->SendClientCmdRepair(item.GetID());
        return 1;
    }
    case 22: // play a sound
        if (!pText)
            callee::InstantSpecial_PlayUISound(static_cast<int>(nParam));
        else if (pText[0])
            callee::g_PlayEffect(pText, 0, 0);
        return 1;
    case 28: // friend request
        if (pText && SendFriendMessage(pText, 0, 0))
            SystemMessage("Bạn đến %s xin phép được kết giao", pText, 0, 0, 0, 0);
        return 1;
    case 29: // friend reply
        if (pText)
            SendFriendMessage(pText, 1, nParam ? 1 : 2);
        return 1;
    case 35:
        return g_UploadTrainOff();
    case 48: { // exchange items
        // The message buffer holds 52 values; other counts send nothing.
        if (!uParam || nParam < 1 || nParam > EXCHANGE_MAX_COUNT)
            return 1;
        int c = static_cast<int>(nParam);
        uint8_t b[216] = {};
        b[0] = 128;
        PutU16(b + 1, static_cast<unsigned>(4 * c + 6));
        PutI32(b + 3, c);
        std::memcpy(b + 7, reinterpret_cast<const void *>(uParam), static_cast<size_t>(4 * c));
        g_pNetClient->SendPackToServer(b, static_cast<unsigned long>(7 + 4 * c));
        return 1;
    }
    case 8:
        callee::Player_ApplyAddSkillLevel(static_cast<int>(uParam), static_cast<int>(nParam));
        return 1;
    case 9:
        if (nParam)
            callee::Player_ApplyAddBaseAttribute(static_cast<int>(uParam), static_cast<int>(nParam));
        return 1;
    case 10: // trade or wager-game invitation answered
    case 11:
        if (uParam)
            callee::Trade_ReplyInvite(reinterpret_cast<const KUiPlayerItem *>(uParam)->nIndex,
                                      static_cast<int>(nParam), uOper == 10 ? 0 : 1);
        return 1;
    case 12: { // money offered in the trade: {kind, amount}
        if (uParam && GetI32(reinterpret_cast<const void *>(uParam), 0) == 1)
            callee::Player_TradeMoveMoney(GetI32(reinterpret_cast<const void *>(uParam), 1));
        return 1;
    }
    case 14:
        if (Trading())
            callee::Player_TradeApplyLock();
        return 1;
    case 15:
        if (Trading() && callee::Trade_GetState(1) && callee::Trade_GetState(3) && !callee::Trade_GetState(2))
            callee::Player_TradeDecision(1, static_cast<int>(nParam));
        return 1;
    case 16:
        if (Trading())
            callee::Player_TradeDecision(0, -1);
        return 1;
    case 17: { // buy from the NPC shop
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        KPlayer *me = Me();
        if (me && r && r->nKind == 9 && nParam > 0)
            g_pNetClient->SendClientCmdBuy(me->m_nBuySellShop, r->nIndex, static_cast<int>(nParam));
        return 1;
    }
    case 25: { // follow an NPC
        int n = MyNpc();
        if (n && ValidNpc(static_cast<int>(nParam))) {
            Npc[n].m_LockedNpc = static_cast<int>(nParam);
            Npc[n].m_FollowNpc = static_cast<int>(nParam);
        }
        return 1;
    }
    case 26:
        g_pNetClient->SendClientCmdQueryLadder(static_cast<unsigned int>(uParam));
        return 1;
    case 30:
        g_pNetClient->SendClientCmdNotify(24, 0);
        return 1;
    case 31:
        g_pNetClient->SendClientCmdNotify(25, static_cast<int>(uParam));
        return 1;
    case 32:
        g_pNetClient->SendClientCmdNotify(26, 0);
        return 1;
    case 33:
        if (pText)
            callee::EquipItem_ApplyViewEquip(pText);
        return 1;
    case 34:
        if (const KItem *it = PoolItem(uParam))
            g_pNetClient->SendClientCmdNotify(11, static_cast<int>(it->GetID()));
        return 1;
    case 36:
        if (pText)
            callee::Player_SendTextCmdToServer(0, pText);
        return 1;
    case 37:
        g_pNetClient->SendClientCmdNotify(4, 0);
        return 1;
    case 39:
        if (const KItem *it = PoolItem(uParam))
            g_pNetClient->SendClientCmdSetPrice(it->GetID(), static_cast<int>(nParam));
        return 1;
    case 40:
        g_pNetClient->SendClientCmdNotify(5, static_cast<int>(nParam));
        return 1;
    case 41:
        g_pNetClient->SendClientCmdNotify(12, 0);
        return 1;
    case 42:
        if (pText)
            callee::Player_SendTextCmdToServer(4, pText);
        return 1;
    case 43:
        callee::StoreItem_ApplyViewStore(static_cast<int>(nParam));
        return 1;
    case 44:
        callee::StoreItem_DeleteAll();
        return 1;
    case 45:
        return BuyFromStall(reinterpret_cast<const KUiObjAtRegion *>(uParam), static_cast<int>(nParam));
    case 46: { // attach or detach; any kind of record
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (r && Item && r->nIndex >= 1 && r->nIndex < MAX_ITEM)
            g_pNetClient->SendClientCmdBind(Item[r->nIndex].GetID(), static_cast<int>(nParam));
        return 1;
    }
    case 47: // the server authorises the command
        if (pText)
            callee::Player_SendTextCmdToServer(5, pText);
        return 1;
    case 49:
        g_pNetClient->SendClientCmdNotify(10, static_cast<int>(uParam));
        return 1;
    case 50:
        g_pNetClient->SendClientCmdNotify(9, 0);
        return 1;
    case 51:
        callee::TextItem_Clear();
        return 1;
    case 52:
        g_pNetClient->SendClientCmdNotify(0, static_cast<int>(uParam));
        return 1;
    case 53:
        g_pNetClient->SendClientCmdNotify(6, static_cast<int>(uParam));
        return 1;
    case 54:
        g_pNetClient->SendClientCmdNotify(uParam == 0 ? 7 : 19, static_cast<int>(nParam));
        return 1;
    case 55:
        g_pNetClient->SendClientCmdNotify(20, static_cast<int>(uParam));
        return 1;
    case 56:
        g_pNetClient->SendClientCmdSetTask(static_cast<uint16_t>(uParam), static_cast<int>(nParam));
        return 1;
    case 57:
        g_pNetClient->SendClientCmdNotify(16, 0);
        return 1;
    case 58:
        callee::AuctionItem_Clear();
        return 1;
    case 59:
        g_pNetClient->SendClientCmdNotify(17, 0);
        return 1;
    case 60:
        g_pNetClient->SendClientCmdNotify(3, 0);
        return 1;
    case 61:
        g_pNetClient->SendClientCmdNotify(13, static_cast<int>(nParam));
        return 1;
    case 62:
        g_pNetClient->SendClientCmdNotify(2, static_cast<int>(uParam));
        return 1;
    case 63: { // buy a text item; the count shares a 32-bit value with the position
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (!r || r->nKind != 4 || nParam < 1 || nParam > 32767 || callee::Player_GetShopMode() != -1 ||
            callee::TextItem_GetCount() <= 0)
            return 1;
        int i = callee::TextItem_FindItem(r->nIndex);
        if (i >= 0)
            g_pNetClient->SendClientCmdNotify(
                21, static_cast<int>(static_cast<uint32_t>(nParam) * 65536u + (static_cast<uint32_t>(i) & 0xFFFFu)));
        return 1;
    }
    case 64:
        return callee::ItemList_StartInventorySort(static_cast<int>(nParam), 0);
    case 65:
        g_pNetClient->SendClientCmdNotify(22, 0);
        return 1;
    case 66:
        g_pNetClient->SendClientCmdNotify(23, 0);
        return 1;
    case 67:
        g_pNetClient->SendClientCmdNotify(28, static_cast<int>(nParam));
        return 1;
    case 68:
        if (pText)
            callee::Player_SendTextCmdToServer(9, pText);
        return 1;
    default:
        return 1;
    }
}
