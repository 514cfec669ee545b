/*
 * Applies the server's other guild message family to the client's guild state and tells the
 * interface about it. s2cNewTong checks a message against its minimum length and hands it to a
 * handler. The own guild is held in three places, the player's guild part, the player's NPC and
 * g_TongInfoCache, and SetOwnTongState and ClearOwnTongState keep them in step. Handlers change
 * that state first and notify afterwards. Member lists arrive in pages: a page with more to follow
 * arms the next request, which RequestNextTongListPage sends.
 */
#include "net/guild_messages.h"

#include <climits>
#include <cstring>

#include "base/file_path.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/msg_bytes.h"
#include "core/player/player.h"
#include "core/player/player_tong.h"
#include "core/player/tong_records.h"
#include "core/player/tong_set.h"
#include "core/world/client_callback.h"
#include "core/world/game_world.h"
#include "core/world/net_client.h"
#include "core/world/ui_records.h"
#include "net/guild_texts.h"
#include "net/protocol_process.h"
#include "platform/host/log.h"

using namespace msgbytes;

// The master name can be filled before bValid is set, because Created and MemberPage store it on
// its own; SetOwnTongState is what fills info and sets bValid.
KTongInfoCache g_TongInfoCache = {};

namespace {

constexpr const char *kLogTag = "QV1_TONG";
constexpr int kGuildChatChannel = 10000;
constexpr int kChatTextMax = 10239;

static_assert(guildtext::kBadNameOrMaster.exact() && guildtext::kExists.exact() &&
                  guildtext::kMemberCannotCreate.exact() && guildtext::kNeedMoney.exact() &&
                  guildtext::kNeedSword.exact() && guildtext::kNoticeUpdated.exact() && guildtext::kApplies.exact() &&
                  guildtext::kMasterTitle.exact(),
              "every guild text has TCVN3 codes");

KPlayer *Me() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

KPlayerTong *MyTong() {
    KPlayer *p = Me();
    return p ? &p->m_cTong : nullptr;
}

int MyNpcIndex() {
    KPlayer *p = Me();
    return p && Npc && p->m_nIndex > 0 && p->m_nIndex < MAX_NPC ? p->m_nIndex : 0;
}

KNpc *MyNpc() {
    int n = MyNpcIndex();
    return n ? &Npc[n] : nullptr;
}

void Raise(unsigned int uId, const void *p1, intptr_t p2) {
    CoreDataChanged(uId, reinterpret_cast<uintptr_t>(p1), p2);
}

void Channels() {
    CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
}

// A text(n) field of the message: at most n - 1 characters up to its first NUL.
void Field(char *pOut, int nOut, const unsigned char *pMsg, int nAt, int nField) {
    CopyField(pOut, nOut, pMsg + nAt, nField);
}

bool Send(const uint8_t *p, unsigned long n) {
    return g_pNetClient && g_pNetClient->SendPackToServer(p, n);
}

bool Connected() {
    return g_pNetClient && g_pNetClient->HasGameConnection();
}

// The minimum totals of the handled sub-kinds of S2C_NEW_TONG; 0 marks a sub-kind received and ignored.
int NewTongMinimum(int nSub) {
    // These minimums cover just the fixed fields; handlers with variable data, such as MemberPage,
    // Notice and GuildChat, check their own lengths. Sub-kind 3 needs 132 bytes because the duty
    // count at 130 is two bytes wide.
    switch (nSub) {
    case 1: return 7;
    case 2: return 85;
    case 3: return 132;
    case 5: return 16;
    case 7: return 6;
    case 8: return 9;
    case 9: return 87;
    case 11: case 14: return 36;
    case 13: case 39: return 40;
    case 12: case 15: case 27: case 18: case 22: case 36: case 43: case 44: return 4;
    case 28: return 42;
    case 31: return 236;
    case 40: return 89;
    default: return 0;
    }
}

// The codes differ from those of the other guild family: 1 is the limit here but a bad name there.
// A code not listed falls back to the text for a bad name or master.
void CreationRefused(int nError) {
    using namespace guildtext;
    switch (nError) {
    case 1: g_TongSystemMessage(kLimitReached.c_str()); break;
    case 4: g_TongSystemMessage(kBadName.c_str()); break;
    case 6: g_TongSystemMessage(kExists.c_str()); break;
    case 34: g_TongSystemMessage(kMemberCannotCreate.c_str()); break;
    case 35: g_TongSystemMessageValue(kNeedLevel.c_str(), g_TongSet.m_nReqLevel); break;
    case 36: g_TongSystemMessageValue(kNeedRepute.c_str(), g_TongSet.m_nReqRepute); break;
    case 37: g_TongSystemMessageValue(kNeedMoney.c_str(), g_TongSet.m_nReqMoney); break;
    case 38: g_TongSystemMessage(kNeedSword.c_str()); break;
    default: g_TongSystemMessage(kBadNameOrMaster.c_str()); break;
    }
}

// Only reply 2 is explained in text; the others listed become a result notification with argument
// 0, where Created and Left pass 1. Replies outside the table are just logged.
void RequestFailed(const unsigned char *pMsg, int nTotal) {
    const int nReply = U8(pMsg, 4);
    const int nError = U16(pMsg, 5);
    host::log(host::LogLevel::Info, kLogTag, "[QV1_TONG] NewTong reqfail rep=%d err=%d packet=%d", nReply, nError,
              nTotal);
    int nKind;
    switch (nReply) {
    case 2: CreationRefused(nError); return;
    case 5: nKind = 0; break;
    case 6: case 47: nKind = 1; break;
    case 30: nKind = 3; break;
    case 31: nKind = 2; break;
    case 52: nKind = 7; break;
    default: return;
    }
    RaiseTongResult(nKind, "", 0);
}

void Created(const unsigned char *pMsg) {
    char szName[32];
    Field(szName, sizeof(szName), pMsg, 21, 32);
    const int nLevel = I32(pMsg, 8);
    const int nCount = I32(pMsg, 12);
    host::log(host::LogLevel::Info, kLogTag, "[QV1_TONG] CreateTong success name=%s level=%d member=%d", szName,
              nLevel, nCount);
    KPlayerTong *pTong = MyTong();
    if (!pTong)
        return;
    // Create takes the same message form that s2cTongCreate passes on, so one is built here with
    // the camp in byte 1 and the name from byte 6. The zeroed buffer ends the name, and a camp
    // outside 1 to 3 becomes 3.
    uint8_t sync[S2C_TONG_CREATE_SIZE] = {};
    sync[0] = 147;
    sync[1] = static_cast<uint8_t>(pTong->m_nCamp >= 1 && pTong->m_nCamp <= 3 ? pTong->m_nCamp : 3);
    std::memcpy(sync + 6, szName, std::strlen(szName));
    KNpc *pNpc = MyNpc();
    // This has to come before SetOwnTongState, which copies the remembered master name into the
    // cached information.
    CopyBoundedText(g_TongInfoCache.szMasterName, sizeof(g_TongInfoCache.szMasterName), pNpc ? pNpc->m_Name : "");
    pTong->Create(sync, sizeof(sync));
    if (szName[0])
        SetOwnTongState(szName, nLevel, nCount, 1, guildtext::kMasterTitle.c_str(), 0);
    RaiseTongResult(6, szName, 1);
    RefreshTongInfo(true);
}

void OwnInformation(const unsigned char *pMsg, int nTotal) {
    char szName[32], szTitle[32] = {};
    Field(szName, sizeof(szName), pMsg, 34, 32);
    // Index 6 lies outside 1 to 5 and so gives figure 0, the result when the message lists no
    // duty.
    int nIndex = 6;
    if (nTotal > 175) {
        const int nDuties = U16(pMsg, 130);
        bool bFound = false;
        int nBest = 0;
        // Record offsets count from 131, the second byte of the duty count, so the fields start at
        // +1. The loop ends at the count or at the last record that fits the total. The lowest
        // rank wins together with its title, the first one on a tie: ranks 4 and 2 give index 2,
        // which is figure 2.
        for (int k = 0; k < nDuties && 131 + 44 * (k + 1) <= nTotal; ++k) {
            const int nAt = 131 + 44 * k;
            const int nRank = I32(pMsg, nAt + 33);
            if (!bFound || nRank < nBest) {
                bFound = true;
                nBest = nRank;
                Field(szTitle, sizeof(szTitle), pMsg, nAt + 1, 32);
            }
        }
        if (bFound)
            nIndex = nBest;
    }
    if (szName[0])
        SetOwnTongState(szName, I32(pMsg, 21), I32(pMsg, 25), nIndex, szTitle, I32(pMsg, 9));
    Channels();
}

// One 91-byte record of a member page.
void MemberItem(KTongMemberItem &item, const unsigned char *pRec, int nListKind) {
    std::memset(&item, 0, sizeof(item));
    CopyField(item.Name, sizeof(item.Name), pRec, 32);
    item.nListKind = nListKind;
    CopyField(item.szTitle, sizeof(item.szTitle), pRec + 32, 32);
    item.nMemberByte = U8(pRec, 66);
    item.nValue1 = I32(pRec, 67);
    item.nValue4 = I32(pRec, 83);
    item.nValue2 = I32(pRec, 71);
    item.nValue3 = I32(pRec, 79);
}

void MemberPage(const unsigned char *pMsg, int nTotal) {
    const int nData = U16(pMsg, 6);
    // The data block starts at byte 8 and holds 8 bytes before the first record at 16, so a block
    // shorter than that, or longer than the message, is dropped.
    if (nData < 8 || nData > nTotal - 8 || U8(pMsg, 9) != 0)
        return;
    const int nKind = U8(pMsg, 4);
    int n = U16(pMsg, 14);
    // The count is cut to the whole records present: 200 data bytes leave 192, enough for two
    // 91-byte records.
    if (n > (nData - 8) / 91)
        n = (nData - 8) / 91;
    // Kind 1 is not a list for the panel: its first record names the master, who is remembered in
    // the cache. If that member is the player and the values changed, the relation data goes out
    // too; otherwise the information is refreshed alone.
    if (nKind == 1) {
        if (n < 1)
            return;
        char szName[32];
        CopyField(szName, sizeof(szName), pMsg + 16, 32);
        CopyBoundedText(g_TongInfoCache.szMasterName, sizeof(g_TongInfoCache.szMasterName), szName);
        if (UpdateOwnTongMemberValues(szName, I32(pMsg, 16 + 67), I32(pMsg, 16 + 83))) {
            RefreshTongInfo(true);
            Channels();
        } else {
            RefreshTongInfo(false);
        }
        return;
    }
    if (nKind < 3 || nKind > 6)
        return;
    if (n > 30)
        n = 30;
    const int nPanelKind = nKind == 3 ? 2 : nKind == 6 ? 0 : 1;
    KUiGameObjectWithName header = {};
    const KPlayerTong *pTong = MyTong();
    CopyBoundedText(header.szName, sizeof(header.szName),
                    pTong && pTong->m_szName[0] ? pTong->m_szName : g_TongInfoCache.info.szName);
    header.szString[1] = 1;
    header.nData = nPanelKind;
    header.nParam = -1;
    header.nValue = n;
    KTongMemberItem items[30];
    bool bChanged = false;
    for (int k = 0; k < n; ++k) {
        const unsigned char *pRec = pMsg + 16 + 91 * k;
        MemberItem(items[k], pRec, nPanelKind);
        // The call runs for each row, even after a change was seen, because it is also what stores
        // the player's values.
        bChanged |= UpdateOwnTongMemberValues(items[k].Name, items[k].nValue1, items[k].nValue4);
    }
    Raise(CORE_NOTIFY_TONG_MEMBERS, &header, reinterpret_cast<intptr_t>(items));
    if (bChanged) {
        RefreshTongInfo(true);
        Channels();
    }
    // Byte 8 at 0 leads to a request for the next page. The position moves on by the rows
    // received, so after two pages of 30 it has advanced by 60; an empty page stops the chain. The
    // request goes out at once when connected and otherwise stays armed.
    if (n > 0 && U8(pMsg, 8) == 0) {
        if (KTongListRefresh *r = g_GetTongListRefresh(nKind)) {
            r->bPending = 1;
            r->nPageSize = 30;
            r->nValue = static_cast<uint16_t>(r->nValue + n);
            RequestNextTongListPage(nKind);
        }
    }
}

void Notice(const unsigned char *pMsg, int nTotal) {
    const int nData = U16(pMsg, 4);
    // The order of the tests matters: a length of at least 11 that is also below nTotal - 5 means
    // at least 17 bytes, so bytes 11 and 16 can be read afterwards.
    if (nData >= nTotal - 5 || nData <= 10 || !U8(pMsg, 11))
        return;
    // The text is limited both by the data left after 11 bytes and by the count at byte 16. That
    // count is at most 255, so the zeroed 256-byte buffer keeps its final NUL.
    int n = nData - 11;
    if (n > U8(pMsg, 16))
        n = U8(pMsg, 16);
    char szText[256] = {};
    std::memcpy(szText, pMsg + 17, static_cast<size_t>(n));
    if (!g_TongInfoCache.bValid)
        return;
    CopyBoundedText(g_TongInfoCache.info.szNotice, sizeof(g_TongInfoCache.info.szNotice), szText);
    RefreshTongInfo(true);
}

// The offsets are parameters because sub-kinds 9 and 40 lay out the same facts differently. A
// title offset of 0 means there is no title. Sub-kind 9 passes index 6, which gives figure 0.
void Joined(const unsigned char *pMsg, int nFigureIndex, int nNameAt, int nLevelAt, int nCountAt, int nTitleAt) {
    char szName[32], szTitle[32] = {};
    Field(szName, sizeof(szName), pMsg, nNameAt, 32);
    if (nTitleAt)
        Field(szTitle, sizeof(szTitle), pMsg, nTitleAt, 32);
    if (szName[0])
        SetOwnTongState(szName, I32(pMsg, nLevelAt), I32(pMsg, nCountAt), nFigureIndex, szTitle, 0);
    RefreshTongInfo(true);
    Channels();
}

// The state is cleared first, so whatever reads it while handling the notifications finds no
// guild. pName must not point into that state; s2cNewTong passes a literal or a local copy.
void Left(const char *pName, int nKind) {
    ClearOwnTongState();
    RaiseTongResult(nKind, pName, 1);
    Channels();
}

void NoticeUpdated() {
    if (Connected() && g_TongInfoCache.bValid) {
        const uint8_t ask[4] = {240, 3, 0, 5};
        Send(ask, sizeof(ask));
    }
    RaiseTongRefresh();
    g_TongSystemMessage(guildtext::kNoticeUpdated.c_str());
}

void GuildChat(const unsigned char *pMsg, int nTotal) {
    const int n = U16(pMsg, 40);
    if (n >= nTotal - 41)
        return;
    char szSender[32];
    Field(szSender, sizeof(szSender), pMsg, 8, 32);
    // The next chat message overwrites this static buffer, so the text pointers passed on keep
    // their content only until then.
    static char s_Text[kChatTextMax + 1];
    const int nCopy = n < kChatTextMax ? n : kChatTextMax;
    std::memcpy(s_Text, pMsg + 42, static_cast<size_t>(nCopy));
    s_Text[nCopy] = 0;
    const int nLen = static_cast<int>(std::strlen(s_Text));
    const char *pExtra = nullptr;
    int nShown = nLen;
    // A 0x11 byte splits the text: what precedes it is shown, and what follows goes along as
    // extra. "hi", 0x11, "ab" gives nShown 2 and pExtra "ab". Without the mark pExtra stays null.
    if (char *pMark = static_cast<char *>(std::memchr(s_Text, 0x11, static_cast<size_t>(nLen)))) {
        *pMark = 0;
        nShown = static_cast<int>(pMark - s_Text);
        pExtra = pMark + 1;
    }
    if (g_pGameWorld)
        g_pGameWorld->ChannelMessageArrival(kGuildChatChannel, szSender, s_Text, nShown, pExtra, 0, true);
}

void Money(const unsigned char *pMsg) {
    const int32_t nLow = I32(pMsg, 8);
    const int32_t nHigh = I32(pMsg, 12);
    // The amount arrives as two 32-bit halves but is kept in an int. A nonzero high half or a
    // negative low half means it does not fit: 3,000,000,000 has the top bit of the low half set
    // and becomes INT_MAX.
    const int nMoney = nHigh != 0 || nLow < 0 ? INT_MAX : nLow;
    const int nValue = I32(pMsg, 224);
    const int nCount = I32(pMsg, 228);
    KPlayerTong *pTong = MyTong();
    // The player's part is updated even while the cache is empty, because SetOwnTongState later
    // takes the money and this value from it.
    if (pTong) {
        pTong->m_nMoney = nMoney;
        pTong->m_nValue[0] = nValue;
    }
    if (!g_TongInfoCache.bValid)
        return;
    KTongInfo &info = g_TongInfoCache.info;
    if (nCount > 0) {
        info.nListSize[0] = nCount - 1;
        info.nListSize[1] = info.nListSize[2] = 0;
    }
    info.nMoney = nMoney;
    info.nValue = nValue;
    if (g_TongInfoCache.szMasterName[0])
        CopyBoundedText(info.szMasterName, sizeof(info.szMasterName), g_TongInfoCache.szMasterName);
    NotifyTongInfoWithRelation();
    if (Connected())
        RequestNewTongListWithCacheRefresh(6, 0, 7);
}

void Application(const unsigned char *pMsg) {
    KUiPlayerItem who = {};
    Field(who.Name, sizeof(who.Name), pMsg, 4, 32);
    who.uId = U32(pMsg, 36);
    char szText[260];
    t_snprintf(szText, sizeof(szText), guildtext::kApplies.c_str(), who.Name);
    g_TongSystemMessage(szText, 6, 15, 3, sizeof(KUiPlayerItem), &who);
}

} // namespace

void g_TongSystemMessage(const char *pText, int nType, int nConfirm, int nPriority, int nParamSize,
                         const void *pParam) {
    // msg lives only for this call, and pParam is passed on as given. The numeric arguments are
    // cut to one byte each, so they must stay within 0 to 255, the size of the parameter record
    // included.
    KSystemMessage msg = {};
    CopyBoundedText(msg.szMessage, sizeof(msg.szMessage), pText);
    msg.eType = static_cast<uint8_t>(nType);
    msg.byConfirmType = static_cast<uint8_t>(nConfirm);
    msg.byPriority = static_cast<uint8_t>(nPriority);
    msg.byParamSize = static_cast<uint8_t>(nParamSize);
    Raise(CORE_NOTIFY_SYSTEM_MESSAGE, &msg, reinterpret_cast<intptr_t>(pParam));
}

void g_TongSystemMessageValue(const char *pTemplate, int nValue) {
    char szText[260];
    t_snprintf(szText, sizeof(szText), pTemplate, nValue);
    g_TongSystemMessage(szText);
}

void g_ResetTongMessageState() {
    std::memset(&g_TongInfoCache, 0, sizeof(g_TongInfoCache));
    for (int k = 0; k < TONG_LIST_KINDS; ++k)
        if (KTongListRefresh *r = g_GetTongListRefresh(k))
            *r = KTongListRefresh{};
}

void CopyBoundedText(char *pDest, int nSize, const char *pSrc) {
    if (!pDest || nSize <= 0)
        return;
    // strnlen looks at no more than nSize - 1 bytes, so a source without a NUL is not read
    // further, and memmove allows the two buffers to overlap. Copying 40 characters into 32 bytes
    // leaves 31 and the NUL.
    size_t n = pSrc ? strnlen(pSrc, static_cast<size_t>(nSize - 1)) : 0;
    std::memmove(pDest, pSrc ? pSrc : "", n);
    pDest[n] = 0;
}

int g_TongFigureOfIndex(int nIndex) {
    static const int kFigures[5] = {3, 2, 2, 1, 1};
    return nIndex >= 1 && nIndex <= 5 ? kFigures[nIndex - 1] : 0;
}

// Unlike g_ResetTongMessageState, this leaves the list paging table alone. Wiping the whole cache
// also forgets the remembered master name, so a later guild does not inherit it.
void ClearOwnTongState() {
    if (KPlayerTong *pTong = MyTong())
        pTong->Clear();
    if (KNpc *pNpc = MyNpc()) {
        pNpc->m_TongId = 0;
        pNpc->m_TongFigure = 0;
        pNpc->m_TongName[0] = 0;
    }
    std::memset(&g_TongInfoCache, 0, sizeof(g_TongInfoCache));
}

void SetOwnTongState(const char *pName, int nLevel, int nMemberCount, int nFigureIndex, const char *pTitle,
                     int nValue) {
    KPlayerTong *pTong = MyTong();
    if (!pTong)
        return;
    pTong->m_nFlag = 1;
    pTong->m_nFigure = g_TongFigureOfIndex(nFigureIndex);
    if (pTong->m_nCamp < 1 || pTong->m_nCamp > 3)
        pTong->m_nCamp = 3;
    // The cache keeps the level in one byte, so it is limited here: 300 becomes 255 instead of
    // wrapping to 44.
    pTong->m_nFurther = nLevel < 0 ? 0 : nLevel > 255 ? 255 : nLevel;
    // Zero means the caller has no value to give, as in Created and Joined, and the stored one
    // stays.
    if (nValue != 0)
        pTong->m_nValue[3] = nValue;
    CopyBoundedText(pTong->m_szName, sizeof(pTong->m_szName), pName);
    CopyBoundedText(pTong->m_szTitle, sizeof(pTong->m_szTitle), pTitle);
    // The id is computed from the stored, possibly shortened name, so this must follow the copy.
    pTong->m_dwTongNameID = g_FileName2Id(pTong->m_szName);
    if (KNpc *pNpc = MyNpc()) {
        pNpc->m_TongId = static_cast<int>(pTong->m_dwTongNameID);
        pNpc->m_TongFigure = pTong->m_nFigure;
        CopyBoundedText(pNpc->m_TongName, sizeof(pNpc->m_TongName), pTong->m_szName);
    }
    KTongInfo &info = g_TongInfoCache.info;
    // The notice is set aside before info is zeroed, and only when the guild name is unchanged, so
    // a new guild does not show the old one's notice. The comparison needs the name that info held
    // before the memset.
    char szNotice[sizeof(info.szNotice)] = {};
    if (g_TongInfoCache.bValid && std::strcmp(info.szName, pTong->m_szName) == 0)
        CopyBoundedText(szNotice, sizeof(szNotice), info.szNotice);
    std::memset(&info, 0, sizeof(info));
    CopyBoundedText(info.szName, sizeof(info.szName), pTong->m_szName);
    CopyBoundedText(info.szNotice, sizeof(info.szNotice), szNotice);
    CopyBoundedText(info.szMasterName, sizeof(info.szMasterName), g_TongInfoCache.szMasterName);
    info.nCamp = pTong->m_nCamp;
    info.nMoney = pTong->m_nMoney;
    info.btLevel = static_cast<uint8_t>(pTong->m_nFurther);
    info.nValue = pTong->m_nValue[0];
    info.nPanelFlag = 1;
    info.nListSize[0] = nMemberCount > 0 ? nMemberCount - 1 : 0;
    g_TongInfoCache.bValid = 1;
}

// A negative first value counts as 0, while a second value of 0 or less is ignored and the stored
// one kept. The result lets MemberPage send the relation data only when something changed.
bool UpdateOwnTongMemberValues(const char *pName, int nFirst, int nSecond) {
    KNpc *pNpc = MyNpc();
    KPlayerTong *pTong = MyTong();
    if (!pNpc || !pTong || !pName || !pNpc->m_Name[0] ||
        strncmp(pName, pNpc->m_Name, sizeof(pNpc->m_Name)) != 0)
        return false;
    bool bChanged = false;
    const int nNewFirst = nFirst < 0 ? 0 : nFirst;
    if (pTong->m_nValue[1] != nNewFirst) {
        pTong->m_nValue[1] = nNewFirst;
        bChanged = true;
    }
    if (nSecond > 0 && nSecond != pTong->m_nValue[3]) {
        pTong->m_nValue[3] = nSecond;
        bChanged = true;
    }
    return bChanged;
}

void RefreshTongInfo(bool bWithRelation) {
    if (!g_TongInfoCache.bValid)
        return;
    if (g_TongInfoCache.szMasterName[0])
        CopyBoundedText(g_TongInfoCache.info.szMasterName, sizeof(g_TongInfoCache.info.szMasterName),
                        g_TongInfoCache.szMasterName);
    if (bWithRelation)
        NotifyTongInfoWithRelation();
    else
        Raise(CORE_NOTIFY_TONG_INFO, nullptr, reinterpret_cast<intptr_t>(&g_TongInfoCache.info));
}

// This does not test bValid itself; RefreshTongInfo and Money do so before calling. Without a
// usable NPC the name, id and index stay zero.
void NotifyTongInfoWithRelation() {
    KUiPlayerRelationWithOther rel = {};
    const int nIndex = MyNpcIndex();
    if (nIndex) {
        CopyBoundedText(rel.Name, sizeof(rel.Name), Npc[nIndex].m_Name);
        rel.uId = Npc[nIndex].m_dwID;
        rel.nIndex = nIndex;
    }
    if (const KPlayerTong *pTong = MyTong()) {
        rel.nSecondValue = pTong->m_nValue[3];
        rel.nRelation = pTong->m_nFigure;
        rel.nFirstValue = pTong->m_nValue[1];
    }
    Raise(CORE_NOTIFY_TONG_INFO, &rel, reinterpret_cast<intptr_t>(&g_TongInfoCache.info));
}

void RaiseTongResult(int nKind, const char *pName, int nArgument) {
    KUiGameObjectWithName obj = {};
    CopyBoundedText(obj.szName, sizeof(obj.szName), pName);
    obj.nData = nKind;
    Raise(CORE_NOTIFY_TONG_RESULT, &obj, nArgument);
}

void RaiseTongRefresh() {
    RaiseTongResult(6, "", 1);
}

void RequestNextTongListPage(int nKind) {
    KTongListRefresh *r = g_GetTongListRefresh(nKind);
    if (!r || !r->bPending || !Connected())
        return;
    // The length field says 9 for a 10-byte request, the same "total minus one" as in received
    // messages. The list position goes to byte 6 and the page size to byte 8.
    uint8_t ask[10] = {240, 9, 0, 3, static_cast<uint8_t>(nKind), 0};
    PutU16(ask, 6, static_cast<uint16_t>(r->nValue));
    PutU16(ask, 8, static_cast<uint16_t>(r->nPageSize));
    Send(ask, sizeof(ask));
    // Disarming keeps a repeated call from asking for the same page twice; MemberPage arms the
    // request again. Without a connection the function has already returned, so the request stays
    // armed.
    r->bPending = 0;
}

void KProtocolProcess::s2cNewTong(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    const int nTotal = U16(pMsg, 1) + 1;
    if (nTotal <= 3)
        return;
    const int nSub = U8(pMsg, 3);
    const int nMinimum = NewTongMinimum(nSub);
    if (nMinimum == 0 || nTotal < nMinimum)
        return;
    switch (nSub) {
    case 1: RequestFailed(pMsg, nTotal); break;
    case 2: Created(pMsg); break;
    case 3: OwnInformation(pMsg, nTotal); break;
    case 5: MemberPage(pMsg, nTotal); break;
    case 7: Notice(pMsg, nTotal); break;
    case 8: RequestNextTongListPage(U8(pMsg, 4)); break;
    case 9: Joined(pMsg, 6, 21, 8, 12, 0); break;
    case 11: case 13: case 36: case 43: case 44: RaiseTongRefresh(); break;
    case 12: case 15: case 27: Left("", 3); break;
    case 14: {
        char szName[32];
        Field(szName, sizeof(szName), pMsg, 4, 32);
        Left(szName, 2);
        break;
    }
    case 18: Raise(CORE_NOTIFY_TONG_CREATE_SHEET, nullptr, 0); break;
    case 22: NoticeUpdated(); break;
    case 28: GuildChat(pMsg, nTotal); break;
    case 31: Money(pMsg); break;
    case 39: Application(pMsg); break;
    case 40: Joined(pMsg, I32(pMsg, 81), 4, 68, 72, 36); break;
    default: break;
    }
}

void KProtocolProcess::s2cJoinTong(const unsigned char *pMsg) {
    if (pMsg && MyTong())
        MyTong()->s2cJoinTong(pMsg, S2C_JOIN_TONG_SIZE);
}

void KProtocolProcess::s2cJoinTongReply(const unsigned char *pMsg) {
    if (pMsg && MyTong())
        MyTong()->s2cJoinTongReply(pMsg, S2C_JOIN_TONG_REPLY_SIZE);
}

void KProtocolProcess::s2cTongCreate(const unsigned char *pMsg) {
    if (pMsg && MyTong())
        MyTong()->Create(pMsg, S2C_TONG_CREATE_SIZE);
}

void KProtocolProcess::S2C_TongBaseInfoSync(const unsigned char *pMsg) {
    if (!pMsg || !Npc)
        return;
    const int n = NpcSet.SearchID(U32(pMsg, 1));
    if (n <= 0 || n >= MAX_NPC)
        return;
    Field(Npc[n].m_TongText2, sizeof(Npc[n].m_TongText2), pMsg, 46, 32);
    // The text is stored for whichever NPC the id finds; when that is the player's own, the guild
    // part has to carry the same title.
    if (n == MyNpcIndex())
        if (KPlayerTong *pTong = MyTong())
            CopyBoundedText(pTong->m_szTitle, sizeof(pTong->m_szTitle), Npc[n].m_TongText2);
}
