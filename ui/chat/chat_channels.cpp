/*
 * Keeps the chat channel table, the list of channels open for this player, and the chat messages
 * sent to the server. LoadChannelTable must run first, because open channels refer to table
 * entries by position. SendQueryChannelID asks the server for a channel by name, and OpenChannel
 * turns a name and id into an open entry and subscribes to it. Outgoing text passes through a
 * timed queue per channel: PushChannelData stores it with a due time, GetChannelData shows an
 * entry that is due, and PopChannelData removes it and restarts the interval.
 */
#include "ui/chat/chat_channels.h"

#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "base/ini_file.h"
#include "base/wall_clock.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/message_box.h"
#include "ui/base/game_globals.h"

namespace {

// Seconds between two sends, by position in the table, whatever the file says.
const int kSendIntervals[CHAT_RESOURCE_MAX] = {2, 1, 60, 10, 0, 20, 10, 2, 2};
// Messages a channel may hold in its queue. At 1, a second push is refused until PopChannelData
// has taken the first.
constexpr int kSendLimit = 1;

// Positions here are the SELF_CHANNEL_ values: IsChannelType indexes this array with them, and
// ReplaceSpecialField uses the matching position to pick a field. Reorder both together.
const char *const kSelfChannelKeys[] = {"Team#", "Faction#", "Tong#", "\\S", "GM"};

// Seconds cut to 32 bits, so times are compared by subtraction rather than directly.
uint32_t Now() {
    return static_cast<uint32_t>(g_WallClockSeconds());
}

// Copies at most nSize - 1 bytes and always terminates; null text gives an empty string. The cut
// counts bytes, so it can fall inside a multi-byte character.
void Copy(char *pDest, size_t nSize, const char *pText) {
    if (!pDest || nSize == 0)
        return;
    const size_t n = pText ? strnlen(pText, nSize - 1) : 0;
    std::memcpy(pDest, pText, n);
    pDest[n] = 0;
}

// Without a core shell the message is dropped and the caller is not told. The cast is there
// because the shell call takes a non-const pointer; its length comes from the vector.
void Send(const std::vector<uint8_t> &msg) {
    if (g_pCoreShell && !msg.empty())
        g_pCoreShell->SendNewDataToServer(const_cast<uint8_t *>(msg.data()), static_cast<int>(msg.size()));
}

// Low byte first whatever the host's byte order: 0x0102 is written as 02 01. The caller must have
// sized the buffer.
void PutU16(std::vector<uint8_t> &m, size_t at, uint32_t v) {
    m[at] = static_cast<uint8_t>(v);
    m[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(std::vector<uint8_t> &m, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The frame around a body: id, length = total - 1, sub.
std::vector<uint8_t> Frame(size_t nTotal, uint8_t sub) {
    // The zero fill matters: names are copied in without a terminator and rely on the zeros behind
    // them. A frame of 20 bytes carries length 19, as the id byte is not counted.
    std::vector<uint8_t> m(nTotal, 0);
    m[0] = C2S_EXTEND_CHAT;
    PutU16(m, 1, static_cast<uint32_t>(nTotal - 1));
    m[3] = sub;
    return m;
}

// Writes text, then the mark and the attachment only when there is one. No bounds are checked
// here: the buffer needs text + 1 + attachment bytes after the offset, which callers reserve as
// nTA.
void AppendTextAndAttachment(std::vector<uint8_t> &m, size_t at, const std::string &text, const std::string &att) {
    std::memcpy(m.data() + at, text.data(), text.size());
    if (!att.empty()) {
        m[at + text.size()] = static_cast<uint8_t>(kChatAttachMark);
        std::memcpy(m.data() + at + text.size() + 1, att.data(), att.size());
    }
}

// Largest cut not above nMax that does not split a character. Bytes of the form 10xxxxxx continue
// a character, so the cut moves back until it stands on a first byte: for 61 C3 A9 and nMax 2,
// s[2] is A9, so the result is 1 and only 61 stays.
size_t Utf8Cut(const std::string &s, size_t nMax) {
    if (s.size() <= nMax)
        return s.size();
    size_t n = nMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

// Afterwards text, mark and attachment together take at most nMax bytes. Text has priority; the
// attachment gets what is left and is cut only behind a comma, so no item is sent in part.
void g_FitChatText(std::string &text, std::string &attachment, size_t nMax) {
    if (text.size() > nMax)
        text.resize(Utf8Cut(text, nMax));
    if (attachment.empty())
        return;
    if (text.size() + 1 + attachment.size() <= nMax)
        return;
    // What is left for the attachment, after its mark.
    const size_t nRoom = nMax > text.size() + 1 ? nMax - text.size() - 1 : 0;
    // With nMax 10, a text of 4 bytes and "ab,cd,ef", the room is 5; the last comma within the
    // first 5 bytes is at 2, so "ab," remains. Starting at nRoom - 1 keeps the comma itself inside
    // the room. With no comma there, the whole attachment goes.
    const size_t nComma = nRoom ? attachment.rfind(',', nRoom - 1) : std::string::npos;
    if (nComma == std::string::npos)
        attachment.clear();
    else
        attachment.resize(nComma + 1);
}

// A null name gives a query with an empty name; a long one is cut so that a zero still follows it.
std::vector<uint8_t> g_ChatQueryChannelMsg(const char *pName) {
    std::vector<uint8_t> m = Frame(CHAT_QUERY_SIZE, CHAT_EXT_QUERY_CHANNEL);
    const size_t n = pName ? strnlen(pName, CHAT_NAME_SIZE - 1) : 0;
    if (n)
        std::memcpy(m.data() + 4, pName, n);
    return m;
}

std::vector<uint8_t> g_ChatSubscribeMsg(uint32_t uChannelId, bool bOn) {
    std::vector<uint8_t> m = Frame(CHAT_SUBSCRIBE_SIZE, CHAT_EXT_SUBSCRIBE);
    PutU32(m, 4, uChannelId);
    PutU32(m, 8, bOn ? 1 : 0);
    return m;
}

std::vector<uint8_t> g_ChatChannelMsg(uint32_t uChannelId, uint8_t cost, uint8_t kind, const std::string &textIn,
                                      const std::string &attachmentIn) {
    std::string text = textIn, att = attachmentIn;
    // Fitting must come before nTA is computed, since the frame size and the count byte both
    // depend on the shortened strings.
    g_FitChatText(text, att, CHAT_TEXT_ATTACH_MAX);
    const size_t nTA = text.size() + (att.empty() ? 0 : att.size() + 1);
    std::vector<uint8_t> m = Frame(CHAT_CHANNEL_HEAD + nTA, CHAT_EXT_CHANNEL);
    PutU32(m, 4, 0xFFFFFFFFu);
    m[8] = 1;
    PutU32(m, 9, uChannelId);
    m[13] = cost;
    // The count has a single byte, so CHAT_TEXT_ATTACH_MAX must not exceed 255. It covers text,
    // mark and attachment.
    m[14] = static_cast<uint8_t>(nTA);
    m[15] = kind;
    AppendTextAndAttachment(m, CHAT_CHANNEL_HEAD, text, att);
    return m;
}

std::vector<uint8_t> g_ChatPrivateMsg(const std::string &receiverUtf8, const std::string &textIn,
                                      const std::string &attachmentIn) {
    std::string text = textIn, att = attachmentIn;
    g_FitChatText(text, att, CHAT_TEXT_ATTACH_MAX);
    const size_t nTA = text.size() + (att.empty() ? 0 : att.size() + 1);
    std::vector<uint8_t> m = Frame(CHAT_PRIVATE_HEAD + nTA, CHAT_EXT_PRIVATE);
    PutU32(m, 4, 0xFFFFFFFFu);
    // The receiver goes out in TCVN, so the length limit below applies to the converted bytes, not
    // to the UTF-8 ones. The name must also end before byte 40, where the count is stored.
    const std::string name = utf2tcvn(receiverUtf8, 1);
    std::memcpy(m.data() + 8, name.data(), std::min<size_t>(name.size(), CHAT_NAME_SIZE - 1));
    m[40] = static_cast<uint8_t>(nTA);
    AppendTextAndAttachment(m, CHAT_PRIVATE_HEAD, text, att);
    return m;
}

// Everything is reset before the file is opened, so a failed load leaves no channels, default
// index -1 and the built-in sender name.
void KChatChannels::LoadChannelTable() {
    std::memset(m_ChannelResources, 0, sizeof(m_ChannelResources));
    m_nChannelResourceCount = 0;
    m_nDefaultChannelResource = -1;
    static constexpr auto kDefaultSender = g_MakeTcvn("Hệ thống");
    Copy(m_szDefaultChannelSendName, sizeof(m_szDefaultChannelSendName), kDefaultSender.c_str());
    KIniFile ini;
    if (!ini.Load(kChannelFile)) {
        eng::messageBox("Không thể thiết lập hệ thống tán gẫu", "Nhac nho");
        return;
    }
    int n = 0;
    for (; n < CHAT_RESOURCE_MAX; ++n) {
        KChannelResource &r = m_ChannelResources[n];
        char key[32];
        std::snprintf(key, sizeof(key), "%s%d", "Channel", n);
        // The first missing or empty ChannelN ends the table: with Channel0, Channel1 and Channel3
        // in the file, only two entries are loaded.
        if (!ini.GetString("Channels", key, "", r.cName, sizeof(r.cName)) || !r.cName[0]) {
            r.cName[0] = 0;
            for (auto &s : r.cShortNames)
                s[0] = 0;
            break;
        }
        const char *sec = r.cName;
        char colour[CHAT_COLOUR_TEXT_SIZE];
        ini.GetString(sec, "TextColor", "0,0,0", colour, sizeof(colour));
        // The colour keeps its low 24 bits; the top byte is set to 2 for text and 4 for the
        // border, replacing whatever the parser put there.
        r.uTextColor = (static_cast<uint32_t>(TEncodeColor(colour)) & 0xFFFFFF) | (2u << 24);
        ini.GetString(sec, "TextBorderColor", "0,0,0", colour, sizeof(colour));
        r.uTextBorderColor = (static_cast<uint32_t>(TEncodeColor(colour)) & 0xFFFFFF) | (4u << 24);
        for (int i = 0; i < CHAT_RESOURCE_MAX; ++i) {
            std::snprintf(key, sizeof(key), "ShortName%d", i);
            ini.GetString(sec, key, "", r.cShortNames[i], sizeof(r.cShortNames[i]));
        }
        ini.GetString(sec, "FormatName", "", r.cFormatName, sizeof(r.cFormatName));
        ini.GetString(sec, "MenuText", "", r.cMenuText, sizeof(r.cMenuText));
        // Falls back to the menu text just read, so MenuText has to be loaded before this.
        ini.GetString(sec, "DeactivateMenuText", r.cMenuText, r.cMenuDeactivateText, sizeof(r.cMenuDeactivateText));
        ini.GetString(sec, "MenuBkColor", "0,0,0", colour, sizeof(colour));
        r.uMenuBkColor = static_cast<uint32_t>(TEncodeColor(colour)) & 0xFFFFFF;
        ini.GetInteger(sec, "NeverClose", 0, &r.nNeverClose);
        ini.GetString(sec, "Sound", "", r.szSoundFileName, sizeof(r.szSoundFileName));
        ini.GetInteger(sec, "SendMsgInterval", 0, &r.nSendMsgInterval);
        ini.GetInteger(sec, "SendMsgNum", 0, &r.nSendMsgNum);
        // Overrides the two values just read: the interval goes by the entry's position, so
        // reordering channels in the file changes their pace.
        r.nSendMsgInterval = kSendIntervals[n];
        r.nSendMsgNum = kSendLimit;
    }
    // Must be set before the default channel is looked up, because FindChannelResourceIndex
    // searches only the counted entries.
    m_nChannelResourceCount = n;
    char name[CHAT_NAME_SIZE] = {};
    if (ini.GetString("Channels", "DefaultChannel", "", name, sizeof(name)) && name[0])
        m_nDefaultChannelResource = FindChannelResourceIndex(name);
    ini.GetString("Channels", "DefaultChannelSendName", kDefaultSender.c_str(), m_szDefaultChannelSendName,
                  sizeof(m_szDefaultChannelSendName));
}

const KChannelResource *KChatChannels::GetChannelResource(int nIndex) const {
    return ValidResource(nIndex) ? &m_ChannelResources[nIndex] : nullptr;
}

// An index stays good until ReleaseActivateChannelAll, since channels are only ever appended. Here
// -1 means no such channel.
int KChatChannels::GetChannelID(int n) const {
    return ValidIndex(n) ? static_cast<int>(m_pActivateChannel[n].nChannelID) : -1;
}

int KChatChannels::GetChannelResourceIndex(int n) const {
    return ValidIndex(n) ? m_pActivateChannel[n].ResourceIndex : -1;
}

const char *KChatChannels::GetChannelTitle(int n) const {
    const int r = GetChannelResourceIndex(n);
    return ValidResource(r) ? m_ChannelResources[r].cName : nullptr;
}

int KChatChannels::GetChannelSubscribe(int n) const {
    return ValidIndex(n) ? m_pActivateChannel[n].bSubscribe : 0;
}

// Returns 255 for a channel that is not open.
int KChatChannels::FindActivateChannelCost(uint32_t uId) const {
    const int n = FindActivateChannelIndex(uId);
    return n >= 0 ? m_pActivateChannel[n].cost : 255;
}

int KChatChannels::FindActivateChannelIndex(uint32_t uId) const {
    for (int i = 0; i < m_nActivateChannels && m_pActivateChannel; ++i)
        if (m_pActivateChannel[i].nChannelID == uId)
            return i;
    return -1;
}

int KChatChannels::FindActivateChannelIndexById(uint32_t uId) const {
    return m_pActivateChannel ? FindActivateChannelIndex(uId) : -1;
}

int KChatChannels::FindActivateChannelIndex(const char *pName) const {
    if (!pName || !pName[0])
        return -1;
    for (int i = 0; i < m_nActivateChannels && m_pActivateChannel; ++i) {
        const char *t = GetChannelTitle(i);
        if (t && std::strcmp(t, pName) == 0)
            return i;
    }
    return -1;
}

int KChatChannels::FindActivateChannelResourceIndex(const char *pName) const {
    const int n = FindActivateChannelIndex(pName);
    return n >= 0 ? m_pActivateChannel[n].ResourceIndex : -1;
}

// Finds the first open channel whose format name contains the key anywhere, so "Team#" matches a
// format such as "<Team#>".
int KChatChannels::FindActivateChannelIndexByKey(const char *pKey) const {
    if (!pKey || !pKey[0])
        return -1;
    for (int i = 0; i < m_nActivateChannels && m_pActivateChannel; ++i) {
        const int r = m_pActivateChannel[i].ResourceIndex;
        if (ValidResource(r) && std::strstr(m_ChannelResources[r].cFormatName, pKey))
            return i;
    }
    return -1;
}

int KChatChannels::FindChannelResourceIndex(const char *pName) const {
    if (!pName || !pName[0])
        return -1;
    for (int i = 0; i < m_nChannelResourceCount; ++i)
        if (std::strcmp(m_ChannelResources[i].cName, pName) == 0)
            return i;
    return -1;
}

// Not a plain lookup: asking for CH_TONG may create the local channel, and asking for CH_WORLD
// while it is closed sends a query and still returns -1, so the caller has to ask again later.
int KChatChannels::GetChannelIndex(const char *pName) {
    if (pName && std::strcmp(pName, "CH_TONG") == 0)
        EnsureTongLocalChannel();
    const int n = FindActivateChannelIndex(pName);
    if (n < 0 && pName && std::strcmp(pName, "CH_WORLD") == 0)
        SendQueryChannelID(FindChannelResourceIndex("CH_WORLD"));
    return n;
}

int KChatChannels::GetChannelIndex(int nChannelId) {
    if (nChannelId == CHAT_CHANNEL_TONG_LOCAL)
        EnsureTongLocalChannel();
    return FindActivateChannelIndexById(static_cast<uint32_t>(nChannelId));
}

// Nearby also matches by table position 0 or by kind 1. For the rest, only the first open channel
// carrying the key counts; a second one with the same key gives false.
bool KChatChannels::IsChannelType(int n, int nSelfChannel) const {
    if (!ValidIndex(n) || nSelfChannel < 0 || nSelfChannel > SELF_CHANNEL_GM)
        return false;
    if (nSelfChannel == SELF_CHANNEL_NEARBY &&
        (m_pActivateChannel[n].ResourceIndex == 0 || m_pActivateChannel[n].kind == 1))
        return true;
    return FindActivateChannelIndexByKey(kSelfChannelKeys[nSelfChannel]) == n;
}

bool KChatChannels::IsNeverCloseActivateChannel(int n) const {
    const int r = GetChannelResourceIndex(n);
    return ValidResource(r) && m_ChannelResources[r].nNeverClose != 0;
}

// Returns 0 for a bad index or a channel that may not be closed, and 1 otherwise, including when
// nothing changes; in that case no message is sent or shown.
int KChatChannels::SwitchChannelSubscribe(int n, bool bOn) {
    if (!ValidIndex(n) || IsNeverCloseActivateChannel(n))
        return 0;
    KChannelActivateInfo &c = m_pActivateChannel[n];
    if (c.bSubscribe == (bOn ? 1 : 0))
        return 1;
    // The flag changes at once, without waiting for an answer from the server.
    c.bSubscribe = bOn ? 1 : 0;
    SendChannelSubscribe(n, bOn);
    const int r = c.ResourceIndex;
    if (ValidResource(r) && g_pGameWorld) {
        static constexpr auto kOpened = g_MakeTcvn("đã mở");
        static constexpr auto kClosed = g_MakeTcvn("đã đóng");
        KSystemMessage msg{};
        std::snprintf(msg.szMessage, sizeof(msg.szMessage), "%s %s",
                      bOn ? m_ChannelResources[r].cMenuText : m_ChannelResources[r].cMenuDeactivateText,
                      bOn ? kOpened.c_str() : kClosed.c_str());
        g_pGameWorld->AMessageArrival(&msg, nullptr);
    }
    return 1;
}

// Turns a full or short channel name into the full one; unknown text is copied as it is. Entries
// are tried in table order, so an earlier entry's short name wins over a later entry's full name.
void KChatChannels::ReplaceChannelName(char *pDest, size_t nSize, const char *pText) const {
    if (!pDest || nSize == 0)
        return;
    if (pText && pText[0])
        for (int i = 0; i < m_nChannelResourceCount; ++i) {
            const KChannelResource &r = m_ChannelResources[i];
            bool bMatch = std::strcmp(r.cName, pText) == 0;
            for (int k = 0; !bMatch && k < CHAT_RESOURCE_MAX; ++k)
                bMatch = r.cShortNames[k][0] && std::strcmp(r.cShortNames[k], pText) == 0;
            if (bMatch) {
                Copy(pDest, nSize, r.cName);
                return;
            }
        }
    Copy(pDest, nSize, pText);
}

// Expands <key> fields: with team value 7, "T<Team#>" becomes "T7". On false the output may hold a
// partial result and must not be used as a name. pOut needs room for CHAT_NAME_SIZE bytes.
bool KChatChannels::ReplaceSpecialField(char *pOut, const char *pPattern) const {
    if (!pOut)
        return false;
    pOut[0] = 0;
    if (!pPattern)
        return false;
    // Only team and faction are filled in below, so a pattern with one of the other three keys
    // returns false.
    char fields[5][CHAT_NAME_SIZE] = {};
    if (g_pCoreShell) {
        KUiPlayerTeam team{};
        // Preset to -1 so that a record the call leaves untouched is not taken for team 0; the
        // faction below works the same way.
        team.nTeamValue = -1;
        if (g_pCoreShell->TeamOperation(CORE_TEAM_GET_INFO, reinterpret_cast<uintptr_t>(&team), 0) &&
            team.nTeamValue >= 0)
            std::snprintf(fields[SELF_CHANNEL_TEAM], CHAT_NAME_SIZE, "%d", team.nTeamValue);
        KUiNpcSummary me{};
        me.nFaction = -1;
        if (g_pCoreShell->GetGameData(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&me), 0) && me.nFaction >= 0)
            std::snprintf(fields[SELF_CHANNEL_FACTION], CHAT_NAME_SIZE, "%d", me.nFaction);
    }
    std::string out;
    bool bOk = true;
    for (const char *p = pPattern; *p;) {
        if (*p != '<') {
            out.push_back(*p++);
            continue;
        }
        const char *end = std::strchr(p, '>');
        // A '<' that is never closed is plain text: the rest is copied, bracket included, and the
        // result can still be true.
        if (!end) {
            out.append(p);
            break;
        }
        const std::string field(p + 1, end);
        p = end + 1;
        int k = -1;
        for (int i = 0; i < 5; ++i)
            if (field == kSelfChannelKeys[i])
                k = i;
        if (k < 0) {
            out += field;
            bOk = false;
            break;
        }
        if (!fields[k][0]) {
            bOk = false;
            break;
        }
        out += fields[k];
    }
    Copy(pOut, CHAT_NAME_SIZE, out.c_str());
    return bOk;
}

// Returns the index of the new channel, or of the one already open with this id, whose cost, kind
// and queue are then left as they were. Growing moves all entries to a new array, so references
// into the old one, and text pointers from GetChannelData, die here.
int KChatChannels::AddActivateChannel(const KChannelActivateInfo &info) {
    const int nOld = FindActivateChannelIndexById(info.nChannelID);
    if (nOld >= 0)
        return nOld;
    std::unique_ptr<KChannelActivateInfo[]> grown(new KChannelActivateInfo[m_nActivateChannels + 1]);
    for (int i = 0; i < m_nActivateChannels; ++i)
        grown[i] = m_pActivateChannel[i];
    KChannelActivateInfo &c = grown[m_nActivateChannels];
    c = info;
    const int r = info.ResourceIndex;
    // Dated one interval back so that the first message need not wait: at interval 60 the elapsed
    // time is already 60.
    c.uLastSendMsgTime = static_cast<int32_t>(Now() - static_cast<uint32_t>(ValidResource(r) ? m_ChannelResources[r].nSendMsgInterval : 0));
    c.nCurrentSendMsgNum = 0;
    c.uBufferOffset = 0;
    std::memset(c.Buffer, 0, sizeof(c.Buffer));
    m_pActivateChannel = std::move(grown);
    return m_nActivateChannels++;
}

// Adds the guild channel under its fixed id, without asking the server or sending a subscription.
// Repeated calls do nothing, and neither does a call before CH_TONG is in the table.
void KChatChannels::EnsureTongLocalChannel() {
    const int r = FindChannelResourceIndex("CH_TONG");
    if (r < 0 || FindActivateChannelIndexById(CHAT_CHANNEL_TONG_LOCAL) >= 0)
        return;
    std::unique_ptr<KChannelActivateInfo> info(new KChannelActivateInfo());
    info->nChannelID = CHAT_CHANNEL_TONG_LOCAL;
    info->bSubscribe = 1;
    info->ResourceIndex = r;
    AddActivateChannel(*info);
}

// Drops queued messages along with the channels and returns how many channels there were. Nothing
// is sent to the server.
int KChatChannels::ReleaseActivateChannelAll() {
    const int n = m_nActivateChannels;
    m_pActivateChannel.reset();
    m_nActivateChannels = 0;
    return n;
}

// Picks the table entry by kind or by name, and ignores the call if none fits. For an id already
// open the old entry stays, but the subscription is sent again.
void KChatChannels::OpenChannel(const char *pName, uint32_t uId, uint8_t cost, uint8_t kind) {
    if (uId == static_cast<uint32_t>(CHAT_CHANNEL_COMMAND) || !pName)
        return;
    int r = -1;
    if (kind == 1) {
        r = FindChannelResourceIndex("CH_NEARBY");
    } else if (std::strcmp(pName, "\\S") == 0) {
        r = FindChannelResourceIndex("CH_NEARBY");
        if (kind == 0)
            kind = 1;
    } else if (kind == 2) {
        r = FindChannelResourceIndex("CH_WORLD");
    } else {
        // Each format is expanded with the player's current team and faction and compared with the
        // given name, so those values must be known by now. The scan ends at the first entry
        // without a format name.
        for (int i = 0; i < m_nChannelResourceCount && m_ChannelResources[i].cFormatName[0]; ++i) {
            char name[CHAT_NAME_SIZE];
            if (ReplaceSpecialField(name, m_ChannelResources[i].cFormatName) && utf2gbk(name) == pName) {
                r = i;
                break;
            }
        }
    }
    if (r < 0)
        return;
    std::unique_ptr<KChannelActivateInfo> info(new KChannelActivateInfo());
    info->nChannelID = uId;
    info->cost = cost;
    info->kind = kind;
    info->bSubscribe = 1;
    info->ResourceIndex = r;
    SendChannelSubscribe(AddActivateChannel(*info), true);
}

// Returns the seconds until the message is due, or -1 if it was not queued: bad input, unknown
// channel, full count or too little buffer space.
int KChatChannels::PushChannelData(uint32_t uChannelId, const char *pText, int nLength) {
    if (m_nActivateChannels <= 0 || !pText || nLength <= 0)
        return -1;
    // The lookup may append the local guild channel and move the array, so the reference to the
    // entry is taken only afterwards.
    const int n = GetChannelIndex(static_cast<int>(uChannelId));
    if (n < 0)
        return -1;
    KChannelActivateInfo &c = m_pActivateChannel[n];
    const int r = c.ResourceIndex;
    if (!ValidResource(r))
        return -1;
    const KChannelResource &res = m_ChannelResources[r];
    if (static_cast<uint32_t>(c.nCurrentSendMsgNum) >= static_cast<uint32_t>(res.nSendMsgNum))
        return -1;
    // The entry must fit what is left of the queue area.
    const size_t nEntry = static_cast<size_t>(nLength) + CHAT_QUEUE_ENTRY_EXTRA;
    if (nEntry > static_cast<size_t>(CHAT_QUEUE_SIZE - c.uBufferOffset))
        return -1;
    const uint32_t now = Now();
    const uint32_t elapsed = now - static_cast<uint32_t>(c.uLastSendMsgTime);
    const uint32_t interval = static_cast<uint32_t>(res.nSendMsgInterval);
    // With interval 60 and the last send 20 seconds ago, the wait is 40; after 60 seconds or more
    // it is 0. If the clock was set back, the unsigned difference is huge and the wait is also 0.
    const uint32_t wait = elapsed <= interval ? interval - elapsed : 0;
    const uint32_t delay = wait + interval * static_cast<uint32_t>(c.nCurrentSendMsgNum);
    char *p = c.Buffer + c.uBufferOffset;
    const uint32_t due = now + delay;
    // Entry layout: due time in 4 bytes, length in 4, the text, then a zero. That is nLength + 9
    // bytes, which CHAT_QUEUE_ENTRY_EXTRA has to cover. memcpy is used because entries can start
    // at any offset.
    std::memcpy(p, &due, 4);
    std::memcpy(p + 4, &nLength, 4);
    std::memcpy(p + 8, pText, static_cast<size_t>(nLength));
    p[8 + nLength] = 0;
    c.nCurrentSendMsgNum += 1;
    c.uBufferOffset += static_cast<int32_t>(nEntry);
    return static_cast<int>(delay);
}

// Only looks, removes nothing: the same entry comes back until PopChannelData is called with its
// channel id. The first channel in list order with a due message wins. pText points into the
// queue, so use it before popping or adding a channel.
int KChatChannels::GetChannelData(uint32_t &uChannelId, uint8_t &cost, uint8_t &kind, const char *&pText,
                                  int &nLength) {
    if (m_nActivateChannels <= 0 || !m_pActivateChannel)
        return 0;
    const uint32_t now = Now();
    for (int i = 0; i < m_nActivateChannels; ++i) {
        const KChannelActivateInfo &c = m_pActivateChannel[i];
        if (c.nCurrentSendMsgNum <= 0)
            continue;
        uint32_t due = 0;
        std::memcpy(&due, c.Buffer, 4);
        // The signed difference keeps the order right when the 32-bit time wraps; a message due
        // exactly now passes.
        if (static_cast<int32_t>(now - due) < 0)
            continue;
        uChannelId = c.nChannelID;
        cost = c.cost;
        kind = c.kind;
        std::memcpy(&nLength, c.Buffer + 4, 4);
        pText = c.Buffer + 8;
        return 1;
    }
    return 0;
}

// Removes the oldest entry whether or not it is due, so call it after GetChannelData has returned
// that channel. Returns 0 if nothing was queued.
int KChatChannels::PopChannelData(uint32_t uChannelId) {
    for (int i = 0; i < m_nActivateChannels && m_pActivateChannel; ++i) {
        KChannelActivateInfo &c = m_pActivateChannel[i];
        if (c.nChannelID != uChannelId || c.nCurrentSendMsgNum <= 0)
            continue;
        int32_t nLength = 0;
        std::memcpy(&nLength, c.Buffer + 4, 4);
        const int nEntry = nLength + CHAT_QUEUE_ENTRY_EXTRA;
        // The remaining entries slide to the front, where GetChannelData expects the oldest;
        // source and target can overlap, hence memmove.
        std::memmove(c.Buffer, c.Buffer + nEntry, static_cast<size_t>(c.uBufferOffset - nEntry));
        c.uBufferOffset -= nEntry;
        c.nCurrentSendMsgNum -= 1;
        // The next push counts its interval from this moment, not from when the message was
        // queued.
        c.uLastSendMsgTime = static_cast<int32_t>(Now());
        return 1;
    }
    return 0;
}

int KChatChannels::QueuedBytes(int n) const {
    return ValidIndex(n) ? m_pActivateChannel[n].uBufferOffset : 0;
}

// Skips channels already open, so it can be called repeatedly. Positions 0 and 2 are queried by
// fixed names, so the nearby and world channels must keep those places in the file.
void KChatChannels::SendQueryChannelID(int nResourceIndex) {
    if (!ValidResource(nResourceIndex) || FindActivateChannelIndex(m_ChannelResources[nResourceIndex].cName) >= 0)
        return;
    char name[CHAT_NAME_SIZE] = {};
    if (nResourceIndex == 0) {
        Copy(name, sizeof(name), "\\S");
    } else if (nResourceIndex == 2) {
        Copy(name, sizeof(name), "WORLD");
    } else {
        const char *pFormat = m_ChannelResources[nResourceIndex].cFormatName;
        // No query goes out while a field is unknown, for example the team channel of a player
        // without a team.
        if (!pFormat[0] || !ReplaceSpecialField(name, pFormat) || !name[0])
            return;
    }
    Send(g_ChatQueryChannelMsg(name));
}

// Needs the table loaded; the local guild channel is added here because its id is fixed.
void KChatChannels::QueryAllChannel() {
    for (int i = 0; i < m_nChannelResourceCount; ++i)
        SendQueryChannelID(i);
    EnsureTongLocalChannel();
}

void KChatChannels::SendChannelSubscribe(int n, bool bOn) {
    if (ValidIndex(n))
        Send(g_ChatSubscribeMsg(m_pActivateChannel[n].nChannelID, bOn));
}
