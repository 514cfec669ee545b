/*
 * Turns the server's chat, friend and client-notice messages into calls on the scene, changes to
 * the own player and CoreDataChanged events. Notices are a fixed six-byte record; chat and friend
 * messages carry a 16-bit length after the id and, at byte 3, a sub-id that selects the layout.
 * The chat branches check lengths themselves, while the friend branches lean on one check made
 * before any of them runs. Names and texts are copied into bounded, terminated storage before they
 * are passed on. The spouse's name kept in the player links the friend list to later relation
 * changes.
 */
#include "net/chat_messages.h"

#include <cstring>
#include <ctime>
#include <string>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/game_world.h"
#include "core/world/net_client.h"
#include "net/message_check.h"
#include "net/protocol_process.h"

// Server time minus local time in seconds, to be added to the local clock: server 1000 at local
// 990 gives 10. It stays 0 until NOTIFY_SERVER_TIME arrives.
int64_t g_nServerTimeOffset = 0;

namespace {

constexpr int kChatNameMax = 32;
constexpr int kNameMax = 31;

#pragma pack(push, 1)
// Packed because nValue follows two single bytes: with normal alignment it would move to offset 4
// and the struct would grow to 8 bytes.
struct S2C_NOTIFY_CLIENT_MSG {
    uint8_t ProtocolType;
    uint8_t bySubId;
    int32_t nValue;
};
#pragma pack(pop)
static_assert(sizeof(S2C_NOTIFY_CLIENT_MSG) == 6, "id, sub-id, value");

// These numbers arrive in bySubId, so they cannot be changed on this side alone. 4 has no name
// here and falls to the default branch.
enum {
    NOTIFY_QUIT_GAME = 0,
    NOTIFY_EQUIP_EXPAND = 1,
    NOTIFY_EXPAND_BOX = 2,
    NOTIFY_LOCK_STATE = 3,
    NOTIFY_PLAYER_VALUE_5 = 5,
    NOTIFY_SKILL_POINTS = 6,
    NOTIFY_OPEN_ENCHASE = 7,
    NOTIFY_ENCHASE_MODE = 8,
    NOTIFY_TREASURE_CHEST_POS = 9,
    NOTIFY_OPEN_MOUSE_GET = 10,
    NOTIFY_OPEN_SELECT_COLOR = 11,
    NOTIFY_NPC_VALUE_12 = 12,
    NOTIFY_CAPTCHA = 13,
    NOTIFY_SET_A_ADD = 14,
    NOTIFY_SET_A_REMOVE = 15,
    NOTIFY_SET_B_ADD = 16,
    NOTIFY_SET_B_REMOVE = 17,
    NOTIFY_PROBE = 18,
    NOTIFY_SERVER_TIME = 19,
    NOTIFY_SORT_ACK = 20,
};

// Copies instead of casting, since the fields lie at unaligned offsets such as 5 and 9.
int32_t ReadInt32(const unsigned char *p) {
    int32_t n;
    std::memcpy(&n, p, sizeof(n));
    return n;
}

// Low byte first, counting the bytes after the id. The value is therefore also the last valid
// index: 0x2C 0x01 gives 300 for a message of 301 bytes.
int LengthField(const unsigned char *pMsg) {
    return pMsg[1] | (pMsg[2] << 8);
}

// The own player's NPC, or null while it is not known.
KNpc *OwnNpc() {
    if (!Player || !Npc)
        return nullptr;
    const int nIndex = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return nIndex > 0 && nIndex < MAX_NPC ? &Npc[nIndex] : nullptr;
}

// TCVN3 texts, made once from their UTF-8 wording.
const std::string &Tcvn(const char *pUtf8, std::string &cache) {
    // An empty cache means not converted yet. Each cache must serve a single wording, because
    // pUtf8 is ignored once the cache is filled.
    if (cache.empty())
        cache = utf2tcvn(pUtf8, 1);
    return cache;
}

const std::string &GroupFriends() {
    static std::string s;
    return Tcvn("Hảo hữu", s);
}
const std::string &GroupRelatives() {
    static std::string s;
    return Tcvn("Thân nhân", s);
}
const std::string &GroupSpouse() {
    static std::string s;
    return Tcvn("Phối ngẫu", s);
}
const std::string &GroupEnemies() {
    static std::string s;
    return Tcvn("Cừu nhân", s);
}

// "Phối" in TCVN3: a friend-list group whose name begins with it is the spouse group.
const unsigned char kSpousePrefix[4] = {0x50, 0x68, 0xE8, 0x69};

// msg lives in this stack frame and only its address is passed on, so a receiver that needs it
// later must copy it during the call. Zeroing it first and copying one byte less than the field
// holds keeps a cut text terminated.
void RaiseSystemMessage(const char *pText, uint8_t eType, uint8_t byConfirm, uint8_t byPriority, uint8_t byParamSize,
                        const void *pParam) {
    KSystemMessage msg;
    std::memset(&msg, 0, sizeof(msg));
    g_StrCpyLen(msg.szMessage, pText, sizeof(msg.szMessage) - 1);
    msg.eType = eType;
    msg.byConfirmType = byConfirm;
    msg.byPriority = byPriority;
    msg.byParamSize = byParamSize;
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), reinterpret_cast<intptr_t>(pParam));
}

// A chat text of n bytes: the line ends before its first 0x11, and what follows is the attachment.
struct ChatText {
    char szLine[256];
    char szAttach[256];
    int nLineLen = 0;
    bool bAttach = false;
    ChatText(const unsigned char *p, int n) {
        // The count is a byte of the message, but the buffers keep their own bound.
        if (n < 0)
            n = 0;
        if (n > static_cast<int>(sizeof(szLine)) - 1)
            n = static_cast<int>(sizeof(szLine)) - 1;
        // The four bytes 'h', 'i', 0x11, 'x' give the line "hi" with length 2 and an attachment of
        // 4 - 2 - 1 = 1 byte, "x".
        const void *pMark = std::memchr(p, 0x11, static_cast<size_t>(n));
        nLineLen = pMark ? static_cast<int>(static_cast<const unsigned char *>(pMark) - p) : n;
        std::memcpy(szLine, p, static_cast<size_t>(nLineLen));
        szLine[nLineLen] = 0;
        bAttach = pMark != nullptr;
        const int nAttach = bAttach ? n - nLineLen - 1 : 0;
        std::memcpy(szAttach, p + nLineLen + (bAttach ? 1 : 0), static_cast<size_t>(nAttach));
        szAttach[nAttach] = 0;
    }
    const char *Attachment() const { return bAttach ? szAttach : nullptr; }
};

// The own NPC's name as chat uses it; false without a valid player NPC.
bool OwnChatName(char (&szName)[kChatNameMax + 1]) {
    KNpc *pNpc = OwnNpc();
    if (!pNpc)
        return false;
    CopyChatName(szName, reinterpret_cast<const unsigned char *>(pNpc->m_Name), sizeof(pNpc->m_Name));
    return true;
}

// A name the friend check bounded: copied as at most 31 characters.
void CopyFriendName(char (&szName)[kNameMax + 1], const unsigned char *p, int nAvail) {
    int i = 0;
    while (i < kNameMax && i < nAvail && p[i]) {
        szName[i] = static_cast<char>(p[i]);
        ++i;
    }
    szName[i] = 0;
}

// Walks the friend list of sub 4 (the friend check passed). Stops at the first violation.
void RecvFriendList(const unsigned char *pMsg, int nSize) {
    // Byte 5 announces the first group with the same value 1 that announces a further group after
    // the members of the one before.
    if (nSize <= 5 || pMsg[5] != 1)
        return;
    int nPos = 6;
    for (;;) {
        // A group line.
        const int nLine = nPos;
        if (!NextBoundedString(pMsg, nSize, nPos, nSize))
            return;
        const char *pLine = reinterpret_cast<const char *>(pMsg + nLine);
        // A line holds the group name, a line feed and the group's data. Without a line feed the
        // whole line is data and the name is empty.
        const char *pFeed = std::strchr(pLine, '\n');
        const std::string sGroup = pFeed ? std::string(pLine, pFeed) : std::string();
        const std::string sData = pFeed ? std::string(pFeed + 1) : std::string(pLine);
        const bool bSpouse = sGroup.size() >= sizeof(kSpousePrefix) &&
                             std::memcmp(sGroup.data(), kSpousePrefix, sizeof(kSpousePrefix)) == 0;
        if (nPos >= nSize)
            return;
        // Marker 2 introduces a member and 1 another group; anything else ends the list.
        int nMarker = pMsg[nPos++];
        while (nMarker == 2) {
            if (nPos >= nSize)
                return;
            const int nStatus = pMsg[nPos++];
            const int nName = nPos;
            // The name test must come first because it moves nPos past the name; only then does
            // nSize - nPos tell whether the 4 value bytes are there.
            if (!NextBoundedString(pMsg, nSize, nPos, kNameMax) || nSize - nPos < 4)
                return;
            char szName[kNameMax + 1];
            CopyFriendName(szName, pMsg + nName, nSize - nName);
            const uint32_t uValue = static_cast<uint32_t>(ReadInt32(pMsg + nPos));
            nPos += 4;
            // Keeps the spouse's name for RelationChange, which chooses its wording by it.
            if (bSpouse)
                g_StrCpyLen(Player[CLIENT_PLAYER_INDEX].m_szFriendName, szName,
                            sizeof(Player[CLIENT_PLAYER_INDEX].m_szFriendName) - 1);
            if (g_pGameWorld)
                g_pGameWorld->FriendInfo(szName, sGroup.c_str(), sData.c_str(), nStatus, uValue);
            if (nPos >= nSize)
                return;
            nMarker = pMsg[nPos++];
        }
        if (nMarker != 1)
            return;
    }
}

// Sub 10 and 12: names one after another until an empty one (the friend check bounded them).
template <typename F> void EachName(const unsigned char *pMsg, int nSize, int nPos, F f) {
    while (nPos < nSize && pMsg[nPos]) {
        const int nName = nPos;
        if (!NextBoundedString(pMsg, nSize, nPos, kNameMax))
            return;
        char szName[kNameMax + 1];
        CopyFriendName(szName, pMsg + nName, nSize - nName);
        f(szName);
    }
}

// The kind is byte 4, the value bytes 5 to 8, and the name starts at byte 10. g_pGameWorld and
// Player are used without a test, so call it only after the tests in s2cExtendFriend.
void RelationChange(const unsigned char *pMsg, int nSize) {
    const int nKind = pMsg[4];
    const int nValue = ReadInt32(pMsg + 5);
    char szName[kNameMax + 1];
    CopyFriendName(szName, pMsg + 10, nSize - 10);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    char szText[260];
    switch (nKind) {
    case 0: {
        // A negative value turns the removal into AddFriend with 2: no message is raised and
        // nobody is removed.
        if (nValue < 0) {
            g_pGameWorld->AddFriend(szName, 2);
            return;
        }
        static std::string sSpouse, sFriend;
        // Without the szName[0] test an empty name would match a player whose m_szFriendName is
        // empty too, and the spouse wording would be chosen.
        const bool bSpouse = szName[0] && g_StrCmp(szName, me.m_szFriendName);
        const std::string &t = bSpouse ? Tcvn("%s đã hủy quan hệ phu thê với bạn!", sSpouse)
                                       : Tcvn("%s đã cắt quan hệ hảo hữu với bạn!", sFriend);
        t_snprintf(szText, sizeof(szText), t.c_str(), szName);
        RaiseSystemMessage(szText, 4, 1, 1, 0, nullptr);
        g_pGameWorld->RemovePeople(szName);
        return;
    }
    case 1:
    case 2:
        if (nValue == 1) {
            static std::string sAdded;
            t_snprintf(szText, sizeof(szText), Tcvn("Thêm %s vào danh sách bằng hữu thành công", sAdded).c_str(),
                       szName);
            KUiPlayerItem item;
            std::memset(&item, 0, sizeof(item));
            g_StrCpyLen(item.Name, szName, sizeof(item.Name) - 1);
            item.uId = 0;
            item.nIndex = -1;
            RaiseSystemMessage(szText, 4, 11, 2, sizeof(KUiPlayerItem), &item);
            g_pGameWorld->AddFriend(szName, 1);
        } else {
            g_pGameWorld->AddPeople((nKind == 1 ? GroupFriends() : GroupRelatives()).c_str(), szName, nValue);
        }
        return;
    case 3:
        g_StrCpyLen(me.m_szFriendName, szName, sizeof(me.m_szFriendName) - 1);
        g_pGameWorld->FriendInfo(szName, GroupSpouse().c_str(), "", 1, static_cast<uint32_t>(nValue));
        return;
    case 4:
        g_pGameWorld->AddPeople(GroupEnemies().c_str(), szName, nValue);
        return;
    default:
        return;
    }
}

} // namespace

// pDest needs 33 bytes: 32 characters and the terminator. Copying ends at a zero byte, at nAvail
// or at 32, so the source field need not be terminated.
void CopyChatName(char *pDest, const unsigned char *pSrc, int nAvail) {
    int i = 0;
    while (i < kChatNameMax && i < nAvail && pSrc[i]) {
        pDest[i] = static_cast<char>(pSrc[i]);
        ++i;
    }
    pDest[i] = 0;
}

void KProtocolProcess::s2cQueryChannel(const unsigned char *pMsg) {
    if (pMsg)
        CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
}

// Copies six bytes without a length test, so the caller must have checked the size. The own NPC
// may be unknown even when Player is set; the branches that need it then drop the value.
void KProtocolProcess::s2cNotifyClient(const unsigned char *pMsg) {
    if (!pMsg || !Player)
        return;
    S2C_NOTIFY_CLIENT_MSG m;
    std::memcpy(&m, pMsg, sizeof(m));
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    KNpc *pNpc = OwnNpc();
    const int nValue = m.nValue;
    switch (m.bySubId) {
    case NOTIFY_QUIT_GAME:
        CoreDataChanged(CORE_NOTIFY_GAME_QUIT, 0, 0);
        break;
    case NOTIFY_EQUIP_EXPAND:
        me.SetEquipExpand(nValue);
        break;
    case NOTIFY_EXPAND_BOX:
        me.SetExpandBox(nValue);
        break;
    case NOTIFY_LOCK_STATE:
        me.m_nLockState = nValue; // what KPlayer::SetLockState does
        break;
    case NOTIFY_PLAYER_VALUE_5:
        me.m_nAttributePoint = nValue;
        break;
    case NOTIFY_SKILL_POINTS:
        me.m_nSkillPoint = nValue;
        CoreDataChanged(CORE_NOTIFY_SKILL_POINTS, 0, nValue);
        break;
    case NOTIFY_OPEN_ENCHASE:
        CoreDataChanged(CORE_NOTIFY_ENCHASE_OPEN, 0, 0);
        break;
    case NOTIFY_ENCHASE_MODE:
        me.SetEnchaseMode(nValue);
        break;
    case NOTIFY_TREASURE_CHEST_POS:
        CoreDataChanged(CORE_NOTIFY_TREASURE_CHEST_POS, 0, nValue);
        break;
    case NOTIFY_OPEN_MOUSE_GET:
        CoreDataChanged(CORE_NOTIFY_MOUSE_GET_OPEN, 0, 0);
        break;
    case NOTIFY_OPEN_SELECT_COLOR:
        CoreDataChanged(CORE_NOTIFY_SELECT_COLOR_OPEN, 0, nValue);
        break;
    case NOTIFY_NPC_VALUE_12:
        if (pNpc)
            pNpc->m_BattleGroup = nValue;
        break;
    case NOTIFY_CAPTCHA:
        // The last of nine digits 0 asks for the captcha, its first four digits select it.
        if (ZEF_StringGetValue(1, nValue, 9) < 1)
            CoreDataChanged(CORE_NOTIFY_CAPTCHA, 0, ZEF_StringGetValue(4, nValue, 1));
        else if (g_pNetClient)
            g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_CAPTCHA_RESULT, 1);
        break;
    case NOTIFY_SET_A_ADD:
        if (pNpc)
            pNpc->m_ForbiddenSkills.insert(nValue);
        break;
    case NOTIFY_SET_A_REMOVE:
        if (pNpc)
            pNpc->m_ForbiddenSkills.erase(nValue);
        break;
    case NOTIFY_SET_B_ADD:
        if (pNpc)
            pNpc->m_AllowedSkills.insert(nValue);
        break;
    case NOTIFY_SET_B_REMOVE:
        if (pNpc)
            pNpc->m_AllowedSkills.erase(nValue);
        break;
    case NOTIFY_PROBE:
        if (g_pNetClient)
            g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_PROBE_REPLY, 0);
        break;
    case NOTIFY_SERVER_TIME:
        g_nServerTimeOffset = static_cast<int64_t>(nValue) - static_cast<int64_t>(std::time(nullptr));
        break;
    case NOTIFY_SORT_ACK:
        me.m_ItemList.OnInventorySortAck();
        break;
    default:
        break;
    }
}

// Each branch tests the length before it reads its fields. nLen is the last valid index, so a
// field at byte 40 needs nLen to be at least 40. A message that is too short is dropped silently.
void KProtocolProcess::s2cExtendChat(const unsigned char *pMsg) {
    if (!pMsg || !g_pGameWorld)
        return;
    const int nLen = LengthField(pMsg);
    if (nLen <= 2)
        return;
    char szOwn[kChatNameMax + 1];
    char szName[kChatNameMax + 1];
    switch (pMsg[3]) {
    case 3: { // channel id
        if (nLen < 41)
            return;
        CopyChatName(szName, pMsg + 4, 32);
        g_pGameWorld->NotifyChannelID(szName, ReadInt32(pMsg + 36), pMsg[40], pMsg[41]);
        return;
    }
    case 7: { // private line
        // The count at byte 40 must fit what follows it: with nLen 50, at most 10 text bytes can
        // lie at 41 to 50. The first test has to precede it, as it proves that byte 40 exists.
        if (nLen < 40 || pMsg[40] > nLen - 40 || !OwnChatName(szOwn))
            return;
        CopyChatName(szName, pMsg + 8, 32);
        const ChatText text(pMsg + 41, pMsg[40]);
        g_pGameWorld->MSNMessageArrival(szName, szOwn, text.szLine, text.nLineLen, text.Attachment(), true);
        return;
    }
    case 8: { // channel line
        // The channel number at bytes 40 to 43 pushes the count to byte 44 and the text to byte
        // 45.
        if (nLen < 44 || pMsg[44] > nLen - 44 || !OwnChatName(szOwn))
            return;
        CopyChatName(szName, pMsg + 8, 32);
        const ChatText text(pMsg + 45, pMsg[44]);
        g_pGameWorld->ChannelMessageArrival(ReadInt32(pMsg + 40), szName, text.szLine, text.nLineLen, text.Attachment(),
                                            0, true);
        return;
    }
    case 11: { // echo of the player's own line
        if (nLen < 13)
            return;
        const int nMode = pMsg[8];
        const int nChannel = ReadInt32(pMsg + 9);
        // Channel -1 marks a private line, with the other person's name from byte 13. The two
        // names go out in the reverse order of case 7, because here the player is the speaker.
        if (nChannel == -1) {
            if (nLen < 45 || pMsg[45] > nLen - 45 || !OwnChatName(szOwn))
                return;
            CopyChatName(szName, pMsg + 13, 32);
            const ChatText text(pMsg + 46, pMsg[45]);
            g_pGameWorld->MSNMessageArrival(szOwn, szName, text.szLine, text.nLineLen, text.Attachment(),
                                            nMode == 0 || nMode == 2);
        } else {
            if (pMsg[13] > nLen - 13 || !OwnChatName(szOwn))
                return;
            const ChatText text(pMsg + 14, pMsg[13]);
            g_pGameWorld->ChannelMessageArrival(nChannel, szOwn, text.szLine, text.nLineLen, text.Attachment(), 0,
                                                nMode != 1);
        }
        return;
    }
    default:
        return;
    }
}

// IsFriendExtensionWellFormed must pass first: the branches read fixed offsets such as 9 or 10
// without length tests of their own. The pointer tests here likewise serve the helpers they call.
void KProtocolProcess::s2cExtendFriend(const unsigned char *pMsg) {
    if (!pMsg || !g_pGameWorld || !Player || !IsFriendExtensionWellFormed(pMsg))
        return;
    // The whole message including the id byte, so the walks below use it as an exclusive end.
    const int nSize = LengthField(pMsg) + 1;
    char szName[kNameMax + 1];
    switch (pMsg[3]) {
    case 0:
        CopyFriendName(szName, pMsg + 9, nSize - 9);
        g_pGameWorld->FriendInvite(szName);
        return;
    case 1:
        CopyFriendName(szName, pMsg + 9, nSize - 9);
        g_pGameWorld->AddFriend(szName, pMsg[4]);
        return;
    case 4:
        RecvFriendList(pMsg, nSize);
        if (g_pGameWorld)
            g_pGameWorld->FinishFriendList();
        return;
    case 9:
        RelationChange(pMsg, nSize);
        return;
    case 10: {
        const int nStatus = pMsg[4];
        // One status byte applies to all names in the message; they start right after it.
        EachName(pMsg, nSize, 5, [&](const char *p) { g_pGameWorld->FriendStatus(p, nStatus); });
        return;
    }
    case 12: {
        int nPos = 4;
        if (!NextBoundedString(pMsg, nSize, nPos, nSize))
            return;
        // The preceding test has shown that the group name ends inside the message, so it can be
        // read as a string, and has moved nPos to the first member's name.
        const std::string sGroup(reinterpret_cast<const char *>(pMsg + 4));
        EachName(pMsg, nSize, nPos, [&](const char *p) { g_pGameWorld->AddPeople(sGroup.c_str(), p, -1); });
        return;
    }
    default:
        return;
    }
}
