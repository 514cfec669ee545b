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
    // Copying 31 bytes into a zeroed 32-byte buffer leaves a final zero, so the id is computed
    // over a terminated string even when the field is full.
    char szName[32] = {};
    std::memcpy(szName, r.Name, 31);
    return g_FileName2Id(szName);
}

// Null while the player table does not exist, so callers test the result before using it.
KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

bool ValidNpc(int n) {
    return n >= 1 && n < MAX_NPC;
}

// Zero doubles as "no NPC", because valid indexes start at 1. It also comes back while the player
// or NPC table is missing, so callers can test the result as a boolean.
int MyNpc() {
    KPlayer *p = Me();
    return p && Npc && ValidNpc(p->m_nIndex) ? p->m_nIndex : 0;
}

// Writes the low byte first whatever the host byte order: 0x0123 becomes 23 01.
void PutU16(uint8_t *p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The cast to unsigned makes the shifts well defined for negative values; -1 goes out as four FF
// bytes.
void PutI32(uint8_t *p, int v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// nField counts 4-byte integers, not bytes, so field 10 is read from byte 40. Copying the bytes
// puts no alignment demand on the record.
int GetI32(const void *pRecord, int nField) {
    int v;
    std::memcpy(&v, static_cast<const uint8_t *>(pRecord) + 4 * nField, sizeof(v));
    return v;
}

// A name or title into a 32-byte message slot: at most 31 characters, the rest stays zero.
void PutName(uint8_t *pSlot, const char *pText) {
    // Writes no terminator itself: the slot must already be zeroed, and the 31-byte cap then
    // leaves its last byte as the end of the string. Null text leaves the slot untouched.
    if (pText)
        std::memcpy(pSlot, pText, strnlen(pText, 31));
}

// A system message to the player; the text is given in UTF-8 and stored as TCVN3.
void SystemMessage(const char *pUtf8Format, const char *pArg, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    KSystemMessage msg{};
    std::string text = g_Utf8ToTcvn(pUtf8Format);
    std::string arg = pArg ? pArg : "";
    // The argument replaces the first %s after the conversion, so it is inserted byte for byte and
    // must already be in the encoding of the stored text. Percent signs inside it have no effect.
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, arg);
    // Text longer than the field is cut one byte short of its size, which keeps the zero from the
    // initialised record as terminator.
    size_t n = text.size() < sizeof(msg.szMessage) - 1 ? text.size() : sizeof(msg.szMessage) - 1;
    std::memcpy(msg.szMessage, text.data(), n);
    msg.eType = a;
    msg.byConfirmType = b;
    msg.byPriority = c;
    msg.byParamSize = d;
    // The record lives in this stack frame, so the address passed here is good only until the
    // function returns.
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// Sub-kinds of the guild extension message that the facade builds itself.
enum {
    TONG_MSG_KICK = 9,
    TONG_MSG_LEAVE = 10,
    TONG_MSG_APPOINT = 11,
    TONG_MSG_CHANGE_MASTER = 12,
    TONG_MSG_TEXT = 18,
    TONG_MSG_REFRESH_MEMBERS = 19,
    TONG_MSG_REFRESH = 27,
    TONG_MSG_MEMBER_TITLE = 28,
    TONG_MSG_OTHER_ACTION = 29, // the guild panel's "Khác" button
};

// The guild extension message: zeroed, header written, then the payload by the caller.
struct KTongMessage {
    // Must hold the longest message sent through this type, the guild text: 10 bytes before the
    // text plus at most 299 bytes of text, 309 in all.
    uint8_t b[320];
    int nTotal;
    KTongMessage(int nSubKind, int total) : nTotal(total) {
        std::memset(b, 0, sizeof(b));
        b[0] = C2S_NEW_TONG;
        // The length field leaves out the leading command byte, so a message of 36 bytes carries
        // 35 here. Send still takes the full total.
        PutU16(b + 1, static_cast<unsigned>(total - 1));
        b[3] = static_cast<uint8_t>(nSubKind);
    }
    void Send() { g_pNetClient->SendPackToServer(b, static_cast<unsigned long>(nTotal)); }
};

// Default titles of the guild figures, as TCVN3.
std::string FigureTitle(int nFigure) {
    // Figures other than 1, 3 and 4 all end at the last title, so the result is never empty for an
    // unknown figure.
    const char *p = nFigure == 1 ? "Bang chủ" : nFigure == 3 ? "Trưởng lão" : nFigure == 4 ? "Đội trưởng" : "Môn đệ";
    return utf2tcvn(p, 0);
}

bool NonEmpty(const char *p) {
    return p && p[0];
}

// Offsets in the guild records.
enum {
    // The two title entries are byte offsets, while the entries ending in FIELD count 4-byte
    // integers for GetI32; the money field 10 therefore lies at byte 40.
    TONG_MEMBER_TITLE_OFFSET = 52,
    TONG_ACTION_TITLE_OFFSET = 20,
    TONG_LIST_KIND_FIELD = 16,
    TONG_LIST_PAGE_FIELD = 17,
    TONG_MONEY_FIELD = 10,
};

// Reads five integers (bytes 0 to 19) and the title (from byte 20) before looking at the action,
// so even an action without a payload needs a record of at least 51 readable bytes. Actions that
// name a member send nothing when the name is null or empty.
void TongAction(const void *pAction, const char *pName) {
    int nSub = GetI32(pAction, 0);
    int v1 = GetI32(pAction, 1), v2 = GetI32(pAction, 2), v3 = GetI32(pAction, 3), v4 = GetI32(pAction, 4);
    char szTitle[32] = {};
    std::memcpy(szTitle, static_cast<const uint8_t *>(pAction) + TONG_ACTION_TITLE_OFFSET, 31);
    switch (nSub) {
    case CORE_TONG_ACTION_KICK:
        if (NonEmpty(pName)) {
            // The size is the 4-byte header plus one 32-byte name slot.
            KTongMessage m(TONG_MSG_KICK, 36);
            PutName(m.b + 4, pName);
            m.Send();
        }
        break;
    case CORE_TONG_ACTION_APPOINT: // appoint; p2 is the member record
        if (NonEmpty(pName)) {
            // The name sits at byte 4, the titles at 68 and 100 and four integers at 132 to 147,
            // which gives the total of 148. Bytes 36 to 67 are not written and stay zero.
            KTongMessage m(TONG_MSG_APPOINT, 148);
            PutName(m.b + 4, pName);
            char szCustom[32] = {};
            // pName is more than a string for this action: it starts a member record that must be
            // readable up to byte 82, since 31 title bytes are taken from offset 52.
            std::memcpy(szCustom, pName + TONG_MEMBER_TITLE_OFFSET, 31);
            // A custom title fills both title slots. Without one, each slot gets the default title
            // of its own figure, v1 for the first and v3 for the second.
            if (szCustom[0]) {
                PutName(m.b + 68, szCustom);
                PutName(m.b + 100, szCustom);
            } else {
                PutName(m.b + 68, FigureTitle(v1).c_str());
                PutName(m.b + 100, FigureTitle(v3).c_str());
            }
            // The integers go out as v1, v3, v2, v4, which is not their order in the action
            // record; keep the two figures next to each other as they are here.
            PutI32(m.b + 132, v1);
            PutI32(m.b + 136, v3);
            PutI32(m.b + 140, v2);
            PutI32(m.b + 144, v4);
            m.Send();
        }
        break;
    case CORE_TONG_ACTION_CHANGE_MASTER: // hand over the master post
        if (NonEmpty(pName)) {
            // Header 4, name 32 and one integer make 40 bytes.
            KTongMessage m(TONG_MSG_CHANGE_MASTER, 40);
            PutName(m.b + 4, pName);
            PutI32(m.b + 36, v2);
            m.Send();
        }
        break;
    case CORE_TONG_ACTION_LEAVE: {
        // A bare header is the whole message, so its length field holds 3.
        KTongMessage m(TONG_MSG_LEAVE, 4);
        m.Send();
        break;
    }
    case CORE_TONG_ACTION_APPLY_JOIN: {
        KUiPlayerItem found{};
        int nKind = 0;
        // The application goes by id, not by name, so the name must first be resolved to a player
        // record. A failed lookup applies to nobody.
        if (pName && g_CoreShell.FindSpecialNPC(pName, &found, nKind))
            callee::PlayerTong_ApplyAddTong(found.uId);
        break;
    }
    case CORE_TONG_ACTION_CHANGE_AGNAME:
        if (NonEmpty(pName)) {
            // Header 4, name 32, title 32 and two integers make 76 bytes. Unlike the appoint
            // action, the title comes from the action record and may be empty.
            KTongMessage m(TONG_MSG_MEMBER_TITLE, 76);
            PutName(m.b + 4, pName);
            PutName(m.b + 36, szTitle);
            PutI32(m.b + 68, v1);
            PutI32(m.b + 72, v2);
            m.Send();
        }
        break;
    case CORE_TONG_ACTION_SEX_AGNAME_0:
    case CORE_TONG_ACTION_SEX_AGNAME_1:
        // The second argument is the distance from the first constant, so it is 0 or 1 only while
        // the two constants stay consecutive.
        callee::PlayerTong_ApplyChangeSexAgname(szTitle, nSub - CORE_TONG_ACTION_SEX_AGNAME_0);
        break;
    case CORE_TONG_ACTION_CAMP_1:
    case CORE_TONG_ACTION_CAMP_2:
    case CORE_TONG_ACTION_CAMP_3:
        // Yields camp 1, 2 or 3, which relies on the three action constants being consecutive.
        callee::PlayerTong_ApplyTongChangeCamp(nSub - CORE_TONG_ACTION_CAMP_1 + 1);
        break;
    case CORE_TONG_ACTION_13: {
        KTongMessage m(TONG_MSG_OTHER_ACTION, 4);
        m.Send();
        break;
    }
    default:
        break;
    }
}

enum { FRIEND_MSG_REQUEST = 0, FRIEND_MSG_ANSWER = 1, FRIEND_ACCEPT = 1, FRIEND_REFUSE = 2 };

// The friend message for a name of at most 31 characters.
bool SendFriendMessage(const char *pName, int nSubKind, int nValue) {
    // Looking one byte past the limit tells a full name from an overlong one: 32 or more
    // characters are refused instead of being cut to a different name.
    size_t n = strnlen(pName, 32);
    if (n > 31)
        return false;
    // Nine bytes before the name, 31 for the name and a closing zero make 41. A name of 3
    // characters gives a total of 13, a length field of 12, and its zero at byte 12.
    uint8_t b[41] = {};
    int nTotal = static_cast<int>(n) + 10;
    b[0] = C2S_EXTEND_FRIEND;
    PutU16(b + 1, static_cast<unsigned>(nTotal - 1));
    b[3] = static_cast<uint8_t>(nSubKind);
    PutI32(b + 4, nValue);
    b[8] = static_cast<uint8_t>(n);
    std::memcpy(b + 9, pName, n);
    // The result tells the caller whether the message went out, so a confirmation can wait for it.
    return g_pNetClient->SendPackToServer(b, static_cast<unsigned long>(nTotal));
}

enum { EXCHANGE_MAX_COUNT = 52 };

// The equipment slot shown at a display position (the inverse of the equipment query's map).
int EquipSlotAt(int nDisplay) {
    // Position 1 maps to slot 3 and position 9 to slot 4. Positions outside the table pass through
    // unchanged instead of being refused.
    static const int kSlot[10] = {0, 3, 6, 5, 1, 2, 7, 8, 9, 4};
    return nDisplay >= 0 && nDisplay < 10 ? kSlot[nDisplay] : nDisplay;
}

// Translates two interface containers into item places: the one in the record, where the item
// lies, and nFrom, which only yields the second place. An unknown nFrom gives 0, but an unknown
// container in the record stops the use.
void UseItem(const KUiObjAtContRegion *r, intptr_t nFrom) {
    if (!r || r->nKind != UI_OBJ_ITEM || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
        return;
    int nSecond = nFrom == ITEM_UI_CONTAINER_BAG        ? ITEM_PLACE_BAG
                  : nFrom == ITEM_UI_CONTAINER_TRADE    ? ITEM_PLACE_TRADE
                  : nFrom == ITEM_UI_CONTAINER_EQUIP    ? ITEM_PLACE_EQUIP
                  : nFrom == ITEM_UI_CONTAINER_BOX      ? ITEM_PLACE_BOX
                  : nFrom == ITEM_UI_CONTAINER_COMPOUND ? ITEM_PLACE_COMPOUND
                                                        : 0;
    int nIndex = r->nIndex, nPlace = 0, x = r->nX, y = r->nY;
    switch (r->nContainer) {
    case ITEM_UI_CONTAINER_QUICK:
        // For a quick slot the record's index is not used directly: a search supplies the item to
        // use, and a result outside 1 to MAX_ITEM - 1 means nothing is used. The place is then the
        // bag, and nFrom is ignored.
        nIndex = callee::ItemList_FindSameItem(r->nIndex, x, y);
        if (nIndex < 1 || nIndex >= MAX_ITEM)
            return;
        nPlace = ITEM_PLACE_BAG;
        nSecond = 0;
        break;
    case ITEM_UI_CONTAINER_BAG:
        nPlace = ITEM_PLACE_BAG;
        break;
    case ITEM_UI_CONTAINER_TRADE:
        nPlace = ITEM_PLACE_TRADE;
        break;
    case ITEM_UI_CONTAINER_BOX:
        nPlace = ITEM_PLACE_BOX;
        break;
    case ITEM_UI_CONTAINER_COMPOUND:
        nPlace = ITEM_PLACE_COMPOUND;
        break;
    case ITEM_UI_CONTAINER_COMPOUND_BOX:
        nPlace = ITEM_PLACE_COMPOUND_BOX;
        break;
    case ITEM_UI_CONTAINER_EQUIP:
        nPlace = ITEM_PLACE_EQUIP;
        // Equipment arrives by display position, so the column is mapped to the real slot; slots
        // have no row, hence y is 0.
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
        // Choosing the aura that is already active passes 0 instead, so the same request works as
        // a switch.
        if (n)
            callee::Npc_SetAuraSkill(n, callee::Npc_GetActiveAuraID(n) == nSkill ? 0 : nSkill, 1);
        return;
    }
    if (uWhich != 0)
        return;
    // Skills that are not weapon base skills need no look at the weapon and are set directly.
    if (!callee::Npc_IsWeaponSkill(n, nSkill)) {
        callee::Player_SetLeftSkill(nSkill);
        return;
    }
    int nType = callee::ItemList_GetWeaponType();
    if (nType == -1) {
        // Type -1 has no particular type to look up, so it gets one fixed skill.
        callee::Player_SetLeftSkill(g_nHandSkill);
        return;
    }
    // Only types 0 and 1 have a skill table here; other types keep the current left skill.
    if (nType != 0 && nType != 1)
        return;
    // One bound guards both tables, so each needs WEAPON_PARTICULAR_COUNT entries. Zero is a valid
    // index.
    int nParticular = callee::ItemList_GetWeaponParticular();
    if (nParticular < 0 || nParticular >= WEAPON_PARTICULAR_COUNT)
        return;
    callee::Player_SetLeftSkill(nType == 0 ? g_nMeleeWeaponSkill[nParticular] : g_nRangeWeaponSkill[nParticular]);
}

bool Trading() {
    // A missing player counts as not trading, so the trade operations below can call this without
    // a check of their own.
    KPlayer *me = Me();
    return me && me->CheckTrading();
}

// The pool item of an item record with an index 1..511; null otherwise.
const KItem *PoolItem(uintptr_t uRecord) {
    auto *r = reinterpret_cast<const KUiObjAtRegion *>(uRecord);
    if (!r || r->nKind != UI_OBJ_ITEM || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
        return nullptr;
    return &Item[r->nIndex];
}

// Buys a stall item once the bag has room for it; 0 when nothing was sent.
int BuyFromStall(const KUiObjAtRegion *r, int nPrice) {
    if (!r || r->nKind != UI_OBJ_ITEM)
        return 1;
    KPlayer *me = Me();
    if (!me || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
        return 0;
    const KItem &item = Item[r->nIndex];
    ItemPos pos{};
    if (!me->m_ItemList.SearchPosition(item.m_btWidth, item.m_btHeight, &pos))
        return 0;
    // The search can succeed with a position outside the bag, so its result alone does not allow
    // the purchase; the place must be the bag too.
    if (pos.nPlace != ITEM_PLACE_BAG) {
        SystemMessage("Khoảng trống trong túi không đủ", nullptr, 1, 1, 1, 0);
        return 0;
    }
    // An item whose maximum stack is below 2 counts as 1 whatever its stack field holds. With a
    // maximum of 100 and 37 stacked, the count is 37.
    int nStack = item.m_nMaxStack < 2 ? 1 : item.m_nStackNum;
    return g_pNetClient->SendClientCmdBuyStore(callee::StoreItem_GetOwnerId(), nPrice, item.GetID(), nStack, r->nX,
                                               r->nY)
               ? 1
               : 0;
}

// Operations that only send the notify message: its code and which value goes with it.
enum NotifyValue { NOTIFY_ZERO, NOTIFY_P1, NOTIFY_P2 };
// One row ties an operation to its notify code and to the parameter that travels with it, so a new
// operation of this sort needs a row and no code.
struct KNotifyOperation {
    unsigned int uOper;
    KClientNotify eCode;
    NotifyValue eValue;
};
// OperationRequest searches this table before its switch, so a case added there for a listed
// operation would never run. With duplicate rows the first one wins.
const KNotifyOperation kNotifyOperations[] = {
    {CORE_OP_QUERY_TASK_INDEX, CLIENT_NOTIFY_QUERY_TASK_INDEX, NOTIFY_ZERO},
    {CORE_OP_QUERY_TASK_INFO, CLIENT_NOTIFY_QUERY_TASK_INFO, NOTIFY_P1},
    {CORE_OP_QUERY_TASK_TRACK, CLIENT_NOTIFY_QUERY_TASK_TRACK, NOTIFY_ZERO},
    {CORE_OP_OPEN_MARKET, CLIENT_NOTIFY_OPEN_MARKET, NOTIFY_ZERO},
    {CORE_OP_40, CLIENT_NOTIFY_5, NOTIFY_P2},
    {CORE_OP_OPEN_LADDER, CLIENT_NOTIFY_OPEN_LADDER, NOTIFY_ZERO},
    {CORE_OP_QUERY_TITLES, CLIENT_NOTIFY_QUERY_TITLES, NOTIFY_P1},
    {CORE_OP_TREASURE_CHEST_RESULT, CLIENT_NOTIFY_TREASURE_CHEST_RESULT, NOTIFY_ZERO},
    {CORE_OP_ENCHASE, CLIENT_NOTIFY_ENCHASE, NOTIFY_P1},
    {CORE_OP_ENCHASE_STATE, CLIENT_NOTIFY_ENCHASE_STATE, NOTIFY_P1},
    {CORE_OP_MERIDIAN_BREATH, CLIENT_NOTIFY_MERIDIAN_BREATH, NOTIFY_P1},
    {CORE_OP_REFINE_ITEM, CLIENT_NOTIFY_REFINE_ITEM, NOTIFY_ZERO},
    {CORE_OP_QUERY_MARKET_TIME, CLIENT_NOTIFY_QUERY_MARKET_TIME, NOTIFY_ZERO},
    {CORE_OP_QUERY_CAMPAIGN, CLIENT_NOTIFY_QUERY_CAMPAIGN, NOTIFY_ZERO},
    {CORE_OP_SELECT_COLOR, CLIENT_NOTIFY_SELECT_COLOR, NOTIFY_P2},
    {CORE_OP_SELECT_PORTRAIT, CLIENT_NOTIFY_SELECT_PORTRAIT, NOTIFY_P1},
    {CORE_OP_ITEM_LOCK, CLIENT_NOTIFY_ITEM_LOCK, NOTIFY_ZERO},
    {CORE_OP_ITEM_UNLOCK, CLIENT_NOTIFY_ITEM_UNLOCK, NOTIFY_ZERO},
    {CORE_OP_WORLDMAP_TRAVEL, CLIENT_NOTIFY_WORLDMAP_TRAVEL, NOTIFY_P2},
};

// Sends the notify of a notify-only operation; false for any other operation.
bool SendNotifyOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) {
    for (const KNotifyOperation &e : kNotifyOperations) {
        if (e.uOper != uOper)
            continue;
        // Both parameters are pointer-sized but the message carries an int, so only plain numbers
        // suit this table, not records or text.
        int nValue = e.eValue == NOTIFY_P1   ? static_cast<int>(uParam)
                     : e.eValue == NOTIFY_P2 ? static_cast<int>(nParam)
                                             : 0;
        g_pNetClient->SendClientCmdNotify(e.eCode, nValue);
        return true;
    }
    return false;
}

} // namespace

// The first parameter is a record, a text or a flag depending on the operation, so the cases that
// read through it test it themselves. Create, the membership test, the figure and the state return
// a result; the other operations return 0 whether or not something was sent.
int KCoreShell::TongOperation(unsigned int uOper, uintptr_t uParam, intptr_t nParam) {
    const void *p1 = reinterpret_cast<const void *>(uParam);
    int p2 = static_cast<int>(nParam);
    switch (uOper) {
    case CORE_TONG_CREATE:
        return callee::PlayerTong_ApplyCreateTong(p2, static_cast<const char *>(p1));
    case CORE_TONG_IS_MEMBER: {
        if (!Npc)
            return 0;
        if (p1) {
            // With a record the question is about that NPC, and only its own guild mark counts.
            int n = static_cast<const KUiPlayerItem *>(p1)->nIndex;
            return ValidNpc(n) && callee::Npc_HasTong(n) ? 1 : 0;
        }
        // For the player either source is enough: the mark on the NPC or the player's own guild
        // state.
        int n = MyNpc();
        return n && (callee::Npc_HasTong(n) || callee::PlayerTong_IsInTong()) ? 1 : 0;
    }
    case CORE_TONG_GET_FIGURE: {
        // A null record asks for the player's own figure. MyNpc may then give 0, which the range
        // check below turns into the result 0.
        int n = p1 ? static_cast<const KUiPlayerItem *>(p1)->nIndex : MyNpc();
        if (!Npc || !ValidNpc(n))
            return 0;
        int nFigure = callee::Npc_GetTongFigure(n);
        // For the player's own NPC a figure above 3 is replaced by the one in the player's guild
        // data; for another NPC the same value is returned as it is.
        if (nFigure > 3 && n == MyNpc())
            nFigure = callee::PlayerTong_GetFigure();
        return nFigure;
    }
    case CORE_TONG_RECRUIT:
        callee::PlayerTong_ApplyRecruit(uParam ? 1 : 0);
        return 0;
    case CORE_TONG_ACTION:
        // nParam holds a pointer here, so it is cast from its full width; p2 keeps only an int and
        // could lose the upper half.
        if (p1)
            TongAction(p1, reinterpret_cast<const char *>(nParam));
        return 0;
    case CORE_TONG_ACCEPT_MEMBER:
        if (p1) {
            auto *r = static_cast<const KUiPlayerItem *>(p1);
            callee::PlayerTong_AcceptMember(r->uId, PlayerItemNameId(*r), p2);
        }
        return 0;
    case CORE_TONG_REPLY_MEMBER:
        if (p1) {
            auto *r = static_cast<const KUiPlayerItem *>(p1);
            // The reply identifies the player by index, whereas accepting a member above uses the
            // id; the two are not interchangeable.
            callee::PlayerTong_ReplyMember(r->nIndex, PlayerItemNameId(*r), p2);
        }
        return 0;
    case CORE_TONG_REFRESH:
        // The parameter only switches the refresh on; nothing is read through it.
        if (p1) {
            KTongMessage a(TONG_MSG_REFRESH, 4);
            a.Send();
            // The member refresh is a 4-byte header plus one integer, here -1.
            KTongMessage b(TONG_MSG_REFRESH_MEMBERS, 8);
            PutI32(b.b + 4, -1);
            b.Send();
            callee::RequestNewTongListWithCacheRefresh(1, 0, 1);
            callee::RequestNewTongListWithCacheRefresh(6, 0, 7);
        }
        return 0;
    case CORE_TONG_REQUEST_LIST:
        if (p1) {
            int nKind = GetI32(p1, TONG_LIST_KIND_FIELD);
            // Only the low 16 bits are the page: 0x10002 asks for page 2.
            int nField18 = GetI32(p1, TONG_LIST_PAGE_FIELD);
            int nPage = nField18 & 0xFFFF;
            if (nKind == 1) {
                callee::RequestNewTongListWithCacheRefresh(4, nPage, 7);
                // The extra list is tied to the whole field being 0, not just the page, so 0x10000
                // asks for page 0 without it.
                if (nField18 == 0)
                    callee::RequestNewTongListWithCacheRefresh(5, 0, 7);
            } else {
                // Kind 1 is handled above; kind 2 maps to list 3, kind 3 to list 1, and other
                // kinds to list 6.
                int nList = nKind == 2 ? 3 : nKind == 3 ? 1 : 6;
                callee::RequestNewTongListWithCacheRefresh(nList, nPage, 7);
            }
        }
        return 0;
    case CORE_TONG_MONEY:
        if (p1) {
            int nAmount = GetI32(p1, TONG_MONEY_FIELD);
            // p2 chooses between saving (0) and taking out (1); other values do nothing.
            if (p2 == 0)
                callee::PlayerTong_ApplySaveMoney(nAmount);
            else if (p2 == 1)
                callee::PlayerTong_ApplyGetMoney(nAmount);
        }
        return 0;
    case CORE_TONG_CHANGE_MESSAGE:
        if (p1)
            callee::PlayerTong_ApplyChangeMessage(static_cast<const char *>(p1));
        return 0;
    case CORE_TONG_GET_STATE:
        return callee::PlayerTong_GetState();
    case CORE_TONG_SEND_TEXT:
        // p2 is the text length in bytes, so the text needs no terminator. The upper bound keeps
        // the message within the buffer of KTongMessage.
        if (p1 && p2 >= 1 && p2 <= 299) {
            KTongMessage m(TONG_MSG_TEXT, p2 + 10);
            // The length goes to byte 8 and the text follows from byte 10, while bytes 4 to 7 stay
            // zero. A text of 5 bytes makes a message of 15.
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
    // This cast is only the usual view of the parameter: two of the queries below read it as other
    // record types. Cases that read a field through pItem test it for null first.
    auto *pItem = reinterpret_cast<KUiPlayerItem *>(uParam);
    int p2 = static_cast<int>(nParam);
    KPlayer *me = Me();
    // Without a player no team operation runs, not even those that make no use of the pointer.
    if (!me)
        return 0;
    switch (uOper) {
    case CORE_TEAM_GET_INFO:
        return uParam ? callee::PlayerTeam_GetInfo(reinterpret_cast<KUiPlayerTeam *>(uParam)) : 0;
    case CORE_TEAM_GET_MEMBERS:
        return callee::Team_GetMemberInfo(pItem, p2);
    case CORE_TEAM_GET_MEMBERS2:
        return callee::Team_GetMemberInfo2(reinterpret_cast<KUiPlayerTeamInfo *>(uParam), p2);
    case CORE_TEAM_CREATE:
        callee::Player_ApplyCreateTeam();
        return 0;
    case CORE_TEAM_CHANGE_CAPTAIN:
        if (pItem)
            callee::Player_ApplyTeamChangeCaptain(pItem->uId);
        return 0;
    case CORE_TEAM_INVITE:
        if (pItem) {
            me->TeamInviteAdd(pItem->uId);
            char szName[32] = {};
            // The name in the record may fill its field without a terminator, so a bounded copy in
            // a zeroed buffer feeds the message.
            std::memcpy(szName, pItem->Name, 31);
            SystemMessage("Bạn gửi đến %s lời mời gia nhập tổ đội", szName, 0, 0, 0, 0);
        }
        return 0;
    case CORE_TEAM_KICK:
        if (pItem)
            callee::Player_TeamKickMember(pItem->uId);
        return 0;
    case CORE_TEAM_LEAVE:
        callee::Player_LeaveTeam();
        return 0;
    case CORE_TEAM_ANSWER_APPLY:
        if (pItem) {
            // A nonzero p2 accepts the applicant; 0 only takes the entry off the apply list. Both
            // go by the player's id.
            if (p2)
                callee::Player_AcceptTeamMember(pItem->uId);
            else
                callee::PlayerTeam_DeleteOneFromApplyList(pItem->uId);
        }
        return 0;
    case CORE_TEAM_ANSWER_INVITE:
        // An invitation is answered by the inviter's index, not by the id that the application
        // case uses.
        if (pItem)
            callee::PlayerTeam_ReplyInvite(pItem->nIndex, p2);
        return 0;
    case CORE_TEAM_PK_FOLLOW:
        callee::Player_ApplyTeamPKFollow(p2);
        return 0;
    default:
        return 0;
    }
}

// Tries the notify table first and the switch second. A result of 1 means the request was taken,
// not that a message went out: many cases return it after dropping a null record or a value out of
// range.
int KCoreShell::OperationRequest(unsigned int uOper, uintptr_t uParam, intptr_t nParam) {
    const char *pText = reinterpret_cast<const char *>(uParam);
    if (SendNotifyOperation(uOper, uParam, nParam))
        return 1;
    switch (uOper) {
    case CORE_OP_EXCHANGE_MONEY: // money between the bag and the store box
        // uParam gives only the direction: nonzero moves the money from place 0 to place 1, zero
        // moves it back. The amount is in nParam.
        if (uParam)
            callee::ItemList_ExchangeMoney(0, 1, static_cast<int>(nParam));
        else
            callee::ItemList_ExchangeMoney(1, 0, static_cast<int>(nParam));
        return 1;
    case CORE_OP_PLAYER_ACTION: {
        KPlayer *me = Me();
        // Player actions are refused with 0 during a trade; outside one, even an unknown action
        // returns 1.
        if (!me || me->CheckTrading())
            return 0;
        int n = MyNpc();
        switch (uParam) {
        case CORE_PLAYER_ACTION_RUN:
            me->m_RunStatus = !me->m_RunStatus;
            break;
        case CORE_PLAYER_ACTION_SIT:
            if (n)
                callee::Npc_ClientDoSit(n);
            break;
        case CORE_PLAYER_ACTION_RIDE:
            if (n) {
                g_CoreShell.SyncNpcCurPosForAction();
                g_pNetClient->SendClientCmdRide();
            }
            break;
        case CORE_PLAYER_ACTION_TALK:
            g_pAutoPlay->FindDialogerNear(reinterpret_cast<const char *>(nParam));
            break;
        default:
            break;
        }
        return 1;
    }
    case CORE_OP_REVIVE:
        g_pNetClient->SendClientCmdRevive(static_cast<int>(nParam));
        return 1;
    case CORE_OP_DIALOG_SPEAK_DONE:
        callee::Player_OnSelectFromUI(0, 0, 2);
        return 1;
    case CORE_OP_DIALOG_SELECT:
        // A selection counts only while the last dialog offered choices; otherwise it is dropped.
        if (callee::UISelLastSelCount())
            callee::Player_OnSelectFromUI(static_cast<int>(nParam), 1, 0);
        return 1;
    case CORE_OP_USE_ITEM:
        UseItem(reinterpret_cast<const KUiObjAtContRegion *>(uParam), nParam);
        return 1;
    case CORE_OP_SET_SKILL:
        SetSkill(uParam, static_cast<int>(nParam));
        return 1;
    case CORE_OP_SET_PK_MODE:
        callee::PlayerPK_ApplySetNormalPkState(static_cast<uint8_t>(nParam));
        return 1;
    case CORE_OP_ENMITY_PK:
        // The target is chosen by table index but handed on by its m_dwID. The range check comes
        // first because the index is used on the table directly.
        if (Npc && ValidNpc(static_cast<int>(nParam)))
            callee::PlayerPK_ApplyEnmityPK(Npc[nParam].m_dwID);
        return 1;
    case CORE_OP_SPLIT_STACK: {
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (!r || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
            return 1;
        const KItem &item = Item[r->nIndex];
        int nStack = item.m_nMaxStack < 2 ? 1 : item.m_nStackNum;
        // At least one piece must stay behind: a stack of 10 can give up 1 to 9. An item that does
        // not stack counts as 1, so no value passes.
        if (nParam >= 1 && nParam < nStack)
            g_pNetClient->SendClientCmdSeparate(item.GetID(), static_cast<int>(nParam));
        return 1;
    }
    case CORE_OP_SELL: {
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (!r || r->nKind != UI_OBJ_ITEM)
            return 1;
        // A record of another kind was let go with 1 above; an item with an unusable index reports
        // 0 instead.
        if (!Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
            return 0;
        g_pNetClient->SendClientCmdSell(static_cast<int>(Item[r->nIndex].GetID()));
        return 1;
    }
    case CORE_OP_REPAIR: {
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        if (!r || r->nKind != UI_OBJ_ITEM)
            return 1;
        KPlayer *me = Me();
        if (!me || !Item || r->nIndex < 1 || r->nIndex >= MAX_ITEM)
            return 0;
        const KItem &item = Item[r->nIndex];
        int nDur = item.GetDurability();
        // Repair needs genre 0, a durability other than -1 and some wear: 29 of 30 passes, 30 of
        // 30 does not.
        if (item.GetGenre() != 0 || nDur == -1 || nDur >= item.GetMaxDurability())
            return 0;
        // The price is compared with the player's money here, so a shortage is reported at once
        // and no request is sent. Money equal to the price is enough.
        if (me->m_ItemList.GetEquipmentMoney() < item.GetRepairPrice()) {
            SystemMessage("Bạn không có đủ ngân lượng", nullptr, 0, 0, 0, 0);
            return 0;
        }
        g_pNetClient->SendClientCmdRepair(item.GetID());
        return 1;
    }
    case CORE_OP_PLAY_SOUND:
        // Null text selects the sound by number, while an empty text plays nothing and does not
        // fall back to the number.
        if (!pText)
            callee::InstantSpecial_PlayUISound(static_cast<int>(nParam));
        else if (pText[0])
            callee::g_PlayEffect(pText, 0, 0);
        return 1;
    case CORE_OP_FRIEND_REQUEST:
        // The confirmation depends on the send result, so a name of 32 or more characters shows
        // none.
        if (pText && SendFriendMessage(pText, FRIEND_MSG_REQUEST, 0))
            SystemMessage("Bạn đến %s xin phép được kết giao", pText, 0, 0, 0, 0);
        return 1;
    case CORE_OP_FRIEND_REPLY:
        // Any nonzero nParam becomes 1 for accept, and 0 becomes 2 for refuse.
        if (pText)
            SendFriendMessage(pText, FRIEND_MSG_ANSWER, nParam ? FRIEND_ACCEPT : FRIEND_REFUSE);
        return 1;
    case CORE_OP_TRAIN_OFF:
        return g_UploadTrainOff();
    case CORE_OP_EXCHANGE_ITEMS: {
        // The message buffer holds 52 values; other counts send nothing.
        if (!uParam || nParam < 1 || nParam > EXCHANGE_MAX_COUNT)
            return 1;
        // Two values give a length field of 14 and a total of 15, with the values starting at byte
        // 7. The largest count, 52, takes 215 of the 216 bytes.
        int c = static_cast<int>(nParam);
        uint8_t b[216] = {};
        b[0] = C2S_EXCHANGE_ITEMS;
        PutU16(b + 1, static_cast<unsigned>(4 * c + 6));
        PutI32(b + 3, c);
        // The caller's array must hold nParam values of 4 bytes each. They are copied as they lie
        // in memory, without going through PutI32.
        std::memcpy(b + 7, reinterpret_cast<const void *>(uParam), static_cast<size_t>(4 * c));
        g_pNetClient->SendPackToServer(b, static_cast<unsigned long>(7 + 4 * c));
        return 1;
    }
    case CORE_OP_ADD_SKILL_LEVEL:
        callee::Player_ApplyAddSkillLevel(static_cast<int>(uParam), static_cast<int>(nParam));
        return 1;
    case CORE_OP_ADD_BASE_ATTRIBUTE:
        // An increase of 0 is dropped here and not passed on.
        if (nParam)
            callee::Player_ApplyAddBaseAttribute(static_cast<int>(uParam), static_cast<int>(nParam));
        return 1;
    case CORE_OP_TRADE_INVITE_REPLY: // trade or wager-game invitation answered
    case CORE_OP_GAME_INVITE_REPLY:
        // Both invitations share this path, and the last argument tells them apart: 0 for a trade,
        // 1 for a game.
        if (uParam)
            callee::Trade_ReplyInvite(reinterpret_cast<const KUiPlayerItem *>(uParam)->nIndex, static_cast<int>(nParam),
                                      uOper == CORE_OP_TRADE_INVITE_REPLY ? 0 : 1);
        return 1;
    case CORE_OP_TRADE_MOVE_MONEY: { // money offered in the trade: {kind, amount}
        // Only kind 1 is passed on; the amount is the second integer, at byte 4.
        if (uParam && GetI32(reinterpret_cast<const void *>(uParam), 0) == 1)
            callee::Player_TradeMoveMoney(GetI32(reinterpret_cast<const void *>(uParam), 1));
        return 1;
    }
    case CORE_OP_TRADE_LOCK:
        if (Trading())
            callee::Player_TradeApplyLock();
        return 1;
    case CORE_OP_TRADE_DECIDE:
        // The decision passes only while trade states 1 and 3 are set and state 2 is not; at
        // another stage it is dropped.
        if (Trading() && callee::Trade_GetState(1) && callee::Trade_GetState(3) && !callee::Trade_GetState(2))
            callee::Player_TradeDecision(1, static_cast<int>(nParam));
        return 1;
    case CORE_OP_TRADE_CANCEL:
        // Cancelling needs a running trade but none of the state tests of the decision above.
        if (Trading())
            callee::Player_TradeDecision(0, -1);
        return 1;
    case CORE_OP_BUY: { // buy from the NPC shop
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        KPlayer *me = Me();
        // The index names an entry of the shop m_nBuySellShop, not an item of the pool, so the
        // MAX_ITEM range of the other cases does not apply.
        if (me && r && r->nKind == UI_OBJ_SHOP_GOODS && nParam > 0)
            g_pNetClient->SendClientCmdBuy(me->m_nBuySellShop, r->nIndex, static_cast<int>(nParam));
        return 1;
    }
    case CORE_OP_FOLLOW: {
        int n = MyNpc();
        if (n && ValidNpc(static_cast<int>(nParam))) {
            // Lock and follow get the same target. Index 0 fails the check above, so this
            // operation cannot clear them.
            Npc[n].m_LockedNpc = static_cast<int>(nParam);
            Npc[n].m_FollowNpc = static_cast<int>(nParam);
        }
        return 1;
    }
    case CORE_OP_QUERY_LADDER:
        g_pNetClient->SendClientCmdQueryLadder(static_cast<unsigned int>(uParam));
        return 1;
    case CORE_OP_VIEW_EQUIP:
        if (pText)
            callee::EquipItem_ApplyViewEquip(pText);
        return 1;
    case CORE_OP_GIVE_ITEM:
        // The notify carries the item's id, since the record itself only has the pool index.
        if (const KItem *it = PoolItem(uParam))
            g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_GIVE_ITEM, static_cast<int>(it->GetID()));
        return 1;
    case CORE_OP_TEXT_REPLY:
        if (pText)
            callee::Player_SendTextCmdToServer(TEXT_CMD_STRING_BOX_REPLY, pText);
        return 1;
    case CORE_OP_SET_STALL_PRICE:
        if (const KItem *it = PoolItem(uParam))
            g_pNetClient->SendClientCmdSetPrice(it->GetID(), static_cast<int>(nParam));
        return 1;
    case CORE_OP_STALL_SWITCH:
        if (pText)
            callee::Player_SendTextCmdToServer(TEXT_CMD_STALL_SWITCH, pText);
        return 1;
    case CORE_OP_VIEW_STALL:
        callee::StoreItem_ApplyViewStore(static_cast<int>(nParam));
        return 1;
    case CORE_OP_CLEAR_STALL_VIEW:
        callee::StoreItem_DeleteAll();
        return 1;
    case CORE_OP_BUY_FROM_STALL:
        return BuyFromStall(reinterpret_cast<const KUiObjAtRegion *>(uParam), static_cast<int>(nParam));
    case CORE_OP_ATTACH_ITEM: { // attach or detach; any kind of record
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        // The record kind is not tested here, so the index range is the only guard for the pool
        // access.
        if (r && Item && r->nIndex >= 1 && r->nIndex < MAX_ITEM)
            g_pNetClient->SendClientCmdBind(Item[r->nIndex].GetID(), static_cast<int>(nParam));
        return 1;
    }
    case CORE_OP_GM_COMMAND:
        if (pText)
            callee::Player_SendTextCmdToServer(TEXT_CMD_GM, pText);
        return 1;
    case CORE_OP_CLEAR_TEXT_ITEMS:
        callee::TextItem_Clear();
        return 1;
    case CORE_OP_OPEN_ACUPOINT:
        // This operation is not in the notify table because uParam picks the code instead of being
        // sent; nParam is the value.
        g_pNetClient->SendClientCmdNotify(uParam == 0 ? CLIENT_NOTIFY_OPEN_ACUPOINT : CLIENT_NOTIFY_OPEN_ACUPOINT_SAFE,
                                          static_cast<int>(nParam));
        return 1;
    case CORE_OP_SET_TASK_VALUE:
        // The task number travels in 16 bits, so it must not exceed 65535.
        g_pNetClient->SendClientCmdSetTask(static_cast<uint16_t>(uParam), static_cast<int>(nParam));
        return 1;
    case CORE_OP_CLEAR_MARKET:
        callee::AuctionItem_Clear();
        return 1;
    case CORE_OP_BUY_TEXT_ITEM: { // buy a text item; the count shares a 32-bit value with the position
        auto *r = reinterpret_cast<const KUiObjAtRegion *>(uParam);
        // The upper bound keeps the combined value within a signed int: 32767 * 65536 + 65535 is
        // exactly 2147483647. Nothing is sent unless the shop mode is -1 and the text item list
        // has entries.
        if (!r || r->nKind != UI_OBJ_ITEM || nParam < 1 || nParam > 32767 || callee::Player_GetShopMode() != -1 ||
            callee::TextItem_GetCount() <= 0)
            return 1;
        // The message needs the position in the text item list, not the record's index; a negative
        // result sends nothing. A count of 3 at position 5 is sent as 3 * 65536 + 5 = 196613.
        int i = callee::TextItem_FindItem(r->nIndex);
        if (i >= 0)
            g_pNetClient->SendClientCmdNotify(
                CLIENT_NOTIFY_BUY_TEXT_ITEM,
                static_cast<int>(static_cast<uint32_t>(nParam) * 65536u + (static_cast<uint32_t>(i) & 0xFFFFu)));
        return 1;
    }
    case CORE_OP_SORT_INVENTORY:
        // The result of the sort call goes back to the caller unchanged, unlike the fixed 1 of
        // most cases here.
        return callee::ItemList_StartInventorySort(static_cast<int>(nParam), 0);
    case CORE_OP_SET_STALL_NAME:
        if (pText)
            callee::Player_SendTextCmdToServer(TEXT_CMD_STALL_NAME, pText);
        return 1;
    default:
        // An unknown operation counts as handled, whereas the guild and team operations answer 0.
        return 1;
    }
}
