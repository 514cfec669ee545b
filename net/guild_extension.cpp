/*
 * Turns one family of guild messages from the server into panel notifications and system messages.
 * s2cExtendTong works out the length, lets LengthFits check it against the sub-kind and then calls
 * at most one handler, so the handlers read fixed offsets without testing lengths again. Each
 * handler that feeds the panel unpacks the message into records on its own stack and raises them
 * through CoreDataChanged. Joined and SelfInfo also update the player's own guild part, and do so
 * before they raise anything.
 */
#include <cstring>

#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/msg_bytes.h"
#include "core/player/player.h"
#include "core/player/player_tong.h"
#include "core/player/tong_records.h"
#include "core/player/tong_set.h"
#include "core/world/client_callback.h"
#include "core/world/ui_records.h"
#include "net/guild_messages.h"
#include "net/guild_texts.h"
#include "net/protocol_process.h"

using namespace msgbytes;

// The second guild family answers the guild operations directly to the panel: it keeps no state
// and leaves the guild information cache and the list paging alone.

namespace {

static_assert(guildtext::kCreateFailed.exact() && guildtext::kJoinFailed.exact() && guildtext::kCampMoney.exact() &&
                  guildtext::kNoticeMoney.exact() && guildtext::kOtherOffline.exact() &&
                  guildtext::kDutiesFull.exact(),
              "every guild text has TCVN3 codes");

KPlayerTong *MyTong() {
    return Player ? &Player[CLIENT_PLAYER_INDEX].m_cTong : nullptr;
}

// Index 0 stands for "no NPC": the result is either a usable index from 1 to MAX_NPC - 1 or 0, so
// callers can test it as a condition.
int MyNpcIndex() {
    return Player && Npc && Player[CLIENT_PLAYER_INDEX].m_nIndex > 0 && Player[CLIENT_PLAYER_INDEX].m_nIndex < MAX_NPC
               ? Player[CLIENT_PLAYER_INDEX].m_nIndex
               : 0;
}

// The first pointer travels as an integer and points at a local of the calling handler, so it is
// valid only until this call returns.
void Raise(unsigned int uId, const void *p1, intptr_t p2) {
    CoreDataChanged(uId, reinterpret_cast<uintptr_t>(p1), p2);
}

void Text(char *pOut, int nOut, const unsigned char *pMsg, int nAt, int nField) {
    CopyField(pOut, nOut, pMsg + nAt, nField);
}

// Whether the total meets the sub-kind's rule; unhandled sub-kinds never pass.
bool LengthFits(const unsigned char *pMsg, int nSub, int nTotal) {
    switch (nSub) {
    case 0: case 1: case 12: case 13: return nTotal >= 5;
    case 2: return nTotal >= 8 && nTotal <= 40;
    case 3: return nTotal >= 101;
    // The count byte is read only once the total proves it is there, and its limit of 4 matches
    // the items array in GuildOfNpc. Two duty records need 400 + 80 * 2 = 560 bytes.
    case 4: return nTotal >= 27 && U8(pMsg, 26) <= 4 && nTotal >= 400 + 80 * U8(pMsg, 26);
    case 5: return nTotal >= TONG_SELF_INFO_SIZE;
    case 6: return nTotal >= 18 && U8(pMsg, 17) <= 7 && nTotal >= 50 + 80 * U8(pMsg, 17);
    case 7: return nTotal >= 18 && U8(pMsg, 17) <= 7 && nTotal >= 146 + 48 * U8(pMsg, 17);
    case 8: return nTotal >= 77;
    case 9: return nTotal >= 43;
    case 10: return nTotal >= 41;
    default: return false;
    }
}

// The general failure line comes first and the reason second, so an unknown reason still tells the
// player that the creation failed. Reasons tied to a requirement put the current value from
// g_TongSet into the text.
void CreationRefused(int nReason) {
    using namespace guildtext;
    g_TongSystemMessage(kCreateFailed.c_str());
    switch (nReason) {
    case 1: g_TongSystemMessage(kBadName.c_str()); break;
    case 2: g_TongSystemMessage(kBadCamp.c_str()); break;
    case 3: g_TongSystemMessage(kMemberCannotCreate.c_str()); break;
    case 4: g_TongSystemMessage(kMustBeKiller.c_str()); break;
    case 5: case 6: g_TongSystemMessageValue(kNeedLevel.c_str(), g_TongSet.m_nReqLevel); break;
    case 7: g_TongSystemMessageValue(kNeedMoney.c_str(), g_TongSet.m_nReqMoney); break;
    case 8: g_TongSystemMessage(kNeedSword.c_str()); break;
    case 9: g_TongSystemMessage(kBusy.c_str()); break;
    case 10: g_TongSystemMessageValue(kNeedRepute.c_str(), g_TongSet.m_nReqRepute); break;
    case 11: g_TongSystemMessageValue(kNeedFuYuan.c_str(), g_TongSet.m_nReqFuYuan); break;
    case 12: g_TongSystemMessage(kLimitReached.c_str()); break;
    case 13: g_TongSystemMessage(kBadNameOrMaster.c_str()); break;
    case 14: g_TongSystemMessage(kExists.c_str()); break;
    default: break;
    }
}

void Application(const unsigned char *pMsg, int nTotal) {
    KUiPlayerItem who = {};
    // The name has no length field; it is whatever follows the first 8 bytes. A total of 20 gives
    // 12 bytes, and the largest accepted total, 40, gives 32, which is cut to 31.
    int nMax = nTotal - 8 < 31 ? nTotal - 8 : 31;
    CopyField(who.Name, sizeof(who.Name), pMsg + 8, nMax);
    who.nIndex = I32(pMsg, 4);
    char szText[260];
    t_snprintf(szText, sizeof(szText), guildtext::kApplies.c_str(), who.Name);
    g_TongSystemMessage(szText, 6, 15, 3, sizeof(KUiPlayerItem), &who);
}

void Joined(const unsigned char *pMsg) {
    char szName[32], szTitle[32], szMaster[32];
    Text(szName, sizeof(szName), pMsg, 5, 32);
    Text(szTitle, sizeof(szTitle), pMsg, 37, 32);
    Text(szMaster, sizeof(szMaster), pMsg, 69, 32);
    // Without a player array the guild part is skipped, but the panel and the channel list are
    // still notified.
    if (KPlayerTong *pTong = MyTong())
        pTong->AddTong(U8(pMsg, 4), szName, szTitle, szMaster);
    KUiGameObjectWithName obj = {};
    CopyBoundedText(obj.szName, sizeof(obj.szName), szName);
    CopyBoundedText(obj.szString, sizeof(obj.szString), szTitle);
    obj.nData = 5;
    Raise(CORE_NOTIFY_TONG_RESULT, &obj, 1);
    CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
}

// An 80-byte duty record (directors, managers).
void DutyItem(KTongMemberItem &item, const unsigned char *pRec, int nListKind) {
    // The record holds the title at 0, the name at 32 and four integers from 64 to 79, which is
    // why callers step by 80 bytes.
    CopyField(item.Name, sizeof(item.Name), pRec + 32, 32);
    item.nListKind = nListKind;
    item.nExtra = I32(pRec, 72);
    CopyField(item.szTitle, sizeof(item.szTitle), pRec, 32);
    item.nMemberByte = I32(pRec, 76);
    item.nValue1 = I32(pRec, 68);
    item.nValue4 = I32(pRec, 64);
}

void Header(KUiGameObjectWithName &h, const unsigned char *pMsg, int nNameAt, int nKind, int nStart, int nCount) {
    std::memset(&h, 0, sizeof(h));
    Text(h.szName, sizeof(h.szName), pMsg, nNameAt, 32);
    h.nData = nKind;
    h.nParam = nStart;
    h.nValue = nCount;
}

void GuildOfNpc(const unsigned char *pMsg) {
    if (!Npc)
        return;
    // The message names the NPC by id, so it has to be found in the local set first; an id that is
    // not found ends the handler with no notification.
    const int nNpc = NpcSet.SearchID(U32(pMsg, 4));
    if (nNpc < 1 || nNpc >= MAX_NPC)
        return;
    const KPlayerTong *pTong = MyTong();
    KUiPlayerRelationWithOther rel = {};
    CopyBoundedText(rel.Name, sizeof(rel.Name), Npc[nNpc].m_Name);
    rel.uId = Npc[nNpc].m_dwID;
    rel.nIndex = nNpc;
    rel.nSecondValue = pTong ? pTong->m_nValue[3] : 0;
    // The player's own figure is given only when the message is about the player's own NPC; for
    // another NPC, or without a guild part, the relation is -1.
    rel.nRelation = nNpc == MyNpcIndex() && pTong ? pTong->m_nFigure : -1;
    rel.nFirstValue = pTong ? pTong->m_nValue[1] : 0;

    KTongInfo info = {};
    Text(info.szName, sizeof(info.szName), pMsg, 288, 32);
    Text(info.szNotice, sizeof(info.szNotice), pMsg, 32, 256);
    info.nCamp = U8(pMsg, 12);
    info.nMoney = I32(pMsg, 8);
    info.btLevel = U8(pMsg, 13);
    info.nValue = I32(pMsg, 14);
    Text(info.szMasterName, sizeof(info.szMasterName), pMsg, 352, 32);
    info.nInfoMark = 2;
    info.nExtra1 = I32(pMsg, 392);
    Text(info.szExtra, sizeof(info.szExtra), pMsg, 320, 32);
    info.nExtra2 = I32(pMsg, 396);
    info.nExtra3 = I32(pMsg, 388);
    info.nExtra4 = I32(pMsg, 384);
    info.nPanelFlag = I32(pMsg, 22);
    info.nListSize[0] = I32(pMsg, 28);
    info.nListSize[1] = U8(pMsg, 27);
    info.nListSize[2] = U8(pMsg, 26);
    Raise(CORE_NOTIFY_TONG_INFO, &rel, reinterpret_cast<intptr_t>(&info));

    KUiGameObjectWithName header;
    // The panel is told of four rows whatever the count byte says; the rows past n stay zeroed by
    // the initialiser.
    Header(header, pMsg, 288, 2, 0, 4);
    KTongMemberItem items[4] = {};
    const int n = U8(pMsg, 26);
    for (int k = 0; k < n; ++k)
        DutyItem(items[k], pMsg + 400 + 80 * k, 2);
    Raise(CORE_NOTIFY_TONG_MEMBERS, &header, reinterpret_cast<intptr_t>(items));
}

void SelfInfo(const unsigned char *pMsg) {
    // The message is const, so it is copied before four of its bytes are set to NUL; text running
    // up to one of those offsets then ends there in the record given to SetSelfInfo.
    uint8_t rec[TONG_SELF_INFO_SIZE];
    std::memcpy(rec, pMsg, sizeof(rec));
    rec[59] = rec[91] = rec[123] = rec[379] = 0;
    KPlayerTong *pTong = MyTong();
    if (!pTong || !MyNpcIndex())
        return;
    pTong->SetSelfInfo(rec, sizeof(rec));
    CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
}

void Managers(const unsigned char *pMsg) {
    const int n = U8(pMsg, 17);
    KUiGameObjectWithName header;
    Header(header, pMsg, 18, 1, U8(pMsg, 16), n);
    KTongMemberItem items[7] = {};
    for (int k = 0; k < n; ++k)
        DutyItem(items[k], pMsg + 50 + 80 * k, 1);
    Raise(CORE_NOTIFY_TONG_MEMBERS, &header, reinterpret_cast<intptr_t>(items));
}

void Members(const unsigned char *pMsg) {
    const int n = U8(pMsg, 17);
    KUiGameObjectWithName header;
    Header(header, pMsg, 50, 0, U8(pMsg, 16), n);
    KTongMemberItem items[7] = {};
    for (int k = 0; k < n; ++k) {
        const unsigned char *pRec = pMsg + 146 + 48 * k;
        KTongMemberItem &item = items[k];
        CopyField(item.Name, sizeof(item.Name), pRec, 32);
        item.nExtra = I32(pRec, 40);
        // A nonzero value at 40 picks the title at 114, and zero picks the one at 82. If the
        // chosen title is empty, the text at 18 stands in, so a row is left blank only when both
        // are.
        Text(item.szTitle, sizeof(item.szTitle), pMsg, item.nExtra ? 114 : 82, 32);
        if (!item.szTitle[0])
            Text(item.szTitle, sizeof(item.szTitle), pMsg, 18, 32);
        item.nMemberByte = I32(pRec, 44);
        item.nValue1 = I32(pRec, 36);
        item.nValue4 = I32(pRec, 32);
    }
    Raise(CORE_NOTIFY_TONG_MEMBERS, &header, reinterpret_cast<intptr_t>(items));
}

void Appointed(const unsigned char *pMsg) {
    KUiGameObjectWithName obj = {};
    Text(obj.szName, sizeof(obj.szName), pMsg, 45, 32);
    Text(obj.szString, sizeof(obj.szString), pMsg, 13, 32);
    obj.nData = 1;
    obj.nParam = U8(pMsg, 11);
    obj.nValue = U8(pMsg, 9);
    const int nResult = U8(pMsg, 8);
    Raise(CORE_NOTIFY_TONG_RESULT, &obj, nResult);
    if (nResult == 0)
        g_TongSystemMessage(guildtext::kDutiesFull.c_str());
}

void Dismissed(const unsigned char *pMsg) {
    KUiGameObjectWithName obj = {};
    Text(obj.szName, sizeof(obj.szName), pMsg, 11, 32);
    obj.nData = 0;
    obj.nParam = U8(pMsg, 9);
    obj.nValue = U8(pMsg, 10);
    Raise(CORE_NOTIFY_TONG_RESULT, &obj, U8(pMsg, 8));
}

// Sub-kind 13 has no test of its own and takes the last two branches, so 10 and 12 must be caught
// before the plain reason tests. The two money refusals return early because their texts need a
// value. A reason not listed leaves pText null and shows nothing.
void Refused(int nSub, int nReason) {
    using namespace guildtext;
    const char *pText = nullptr;
    if (nSub == 10)
        pText = nReason == 0 ? kOtherOffline.c_str() : nReason == 1 ? kOtherTooWeak.c_str()
                : nReason == 2 ? kOtherMissing.c_str() : nullptr;
    else if (nSub == 12 && nReason == 3)
        return g_TongSystemMessageValue(kCampMoney.c_str(), g_TongSet.m_nChangeCamp);
    else if (nSub == 12)
        pText = nReason == 1 ? kNoCampRight.c_str() : nReason == 2 ? kCampUnfit.c_str() : nullptr;
    else if (nReason == 2)
        return g_TongSystemMessageValue(kNoticeMoney.c_str(), g_TongSet.m_nChangeMessage);
    else if (nReason == 1)
        pText = kNoNoticeRight.c_str();
    if (pText)
        g_TongSystemMessage(pText);
}

} // namespace

void KProtocolProcess::s2cExtendTong(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    // The length field leaves out the leading byte, so one is added: a field of 4 means 5 bytes in
    // all. Fewer than 4 bytes would not reach the sub-kind at offset 3.
    const int nTotal = U16(pMsg, 1) + 1;
    if (nTotal <= 3)
        return;
    const int nSub = U8(pMsg, 3);
    if (!LengthFits(pMsg, nSub, nTotal))
        return;
    switch (nSub) {
    case 0: CreationRefused(U8(pMsg, 4)); break;
    case 1: g_TongSystemMessage(guildtext::kJoinFailed.c_str()); break;
    case 2: Application(pMsg, nTotal); break;
    case 3: Joined(pMsg); break;
    case 4: GuildOfNpc(pMsg); break;
    case 5: SelfInfo(pMsg); break;
    case 6: Managers(pMsg); break;
    case 7: Members(pMsg); break;
    case 8: Appointed(pMsg); break;
    case 9: Dismissed(pMsg); break;
    // Sub-kind 10 carries its reason at byte 8, while 12 and 13 have it at byte 4.
    case 10: Refused(10, U8(pMsg, 8)); break;
    case 12: case 13: Refused(nSub, U8(pMsg, 4)); break;
    default: break;
    }
}
