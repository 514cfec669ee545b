// The chat bar's input: routing a typed line to a channel or a player, recent partners, item
// links, and the private messages with the automatic reply.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "core/npc/npc.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/spr_frames.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/emoji.h"
#include "ui/chat/player_fun.h"
#include "ui/chat/voice_clip_store.h"

namespace {

// Routes a line from the chat bar: "/name text" goes to a player, "&name text" to a named channel,
// and anything else to the current channel. Channels and recent partners share one index space,
// channels first, so the lookups here and the channel switch must agree on that split. Linking an
// item or a voice clip leaves a visible mark in the box and its data in m_strAttachment, and
// onsendCallback drops the data if the mark is gone when the line is sent. Arriving private
// messages are filtered, shown and perhaps answered by the automatic reply, whose on/off state
// lives in the text of m_szAutoReply.
constexpr char kAutoReplyMark[] = "[/AutoReply]";
constexpr char kAutoReplyWord[] = "AutoReply";
// As an attachment value this marks a voice message: sending privately drops it, and on arrival it
// means that the text holds an encoded clip.
constexpr char kVoiceAttachment[] = "audiomessage";

// The longest prefix of at most nMax bytes that does not end inside a UTF-8 character.
size_t Utf8Cut(const char *p, size_t nLen, size_t nMax) {
    // This return also keeps the loop in bounds: past it nLen is greater than nMax, so p[nMax]
    // exists.
    if (nLen <= nMax)
        return nLen;
    size_t n = nMax;
    // Step back over continuation bytes to the lead byte of the character at n.
    while (n > 0 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80)
        --n;
    // For the bytes 61 C3 A9 and nMax 2, p[2] is a continuation byte, so n steps to 1 and only the
    // 61 is kept.
    return n;
}

// Copies as much of s as fits and always terminates the result. nSize must be at least 1, because
// nSize - 1 is unsigned and would wrap at zero.
void CopyCut(char *pDest, size_t nSize, const std::string &s) {
    const size_t n = Utf8Cut(s.data(), s.size(), nSize - 1);
    std::memcpy(pDest, s.data(), n);
    pDest[n] = 0;
}

// The channel button's look by the channel: the first name the resource name contains wins.
struct SelectorPicture {
    // Searched for anywhere inside the resource name, so an entry whose name is part of another's
    // would have to come after it.
    const char *pName;
    const char *pPath;
};
const SelectorPicture kSelectorPictures[] = {
    {"CH_NEARBY", "\\Spr\\Ui3\\主界面\\主界面按钮-附近频道选择.spr"},
    {"CH_TEAM", "\\Spr\\Ui3\\主界面\\主界面按钮-队伍频道选择.spr"},
    {"CH_WORLD", "\\Spr\\Ui3\\主界面\\主界面按钮-世界频道选择.spr"},
    {"CH_CITY", "\\Spr\\Ui3\\主界面\\主界面按钮-城市频道选择.spr"},
    {"CH_TONG", "\\Spr\\Ui3\\主界面\\帮会聊天频道选择.spr"},
    {"CH_FACTION", "\\Spr\\Ui3\\主界面\\主界面按钮-门派频道选择.spr"},
    {"CH_JABBER", "\\Spr\\Ui3\\主界面\\聊天频道选择按键.spr"},
    {"CH_MISSION", "\\Spr\\Ui3\\主界面\\主界面按钮-任务频道选择.spr"},
    {"CH_SYSTEM", "\\Spr\\Ui3\\主界面\\主界面按钮-GM频道选择.spr"},
};

// Swaps the button's two images together. If the button is of another type, no entry matches or a
// frame is missing, it keeps its present look.
void ShowChannelSelector(eng::MenuItem *pButton, const char *pResourceName) {
    auto *pItem = dynamic_cast<eng::MenuItemSprite *>(pButton);
    if (!pItem || !pResourceName)
        return;
    for (const SelectorPicture &s : kSelectorPictures) {
        if (!std::strstr(pResourceName, s.pName))
            continue;
        const std::vector<eng::Texture *> frames = g_LoadSprFrames(s.pPath);
        // Frame 0 is the normal look and frame 1 the pressed one, so a shorter sprite cannot be
        // used.
        if (frames.size() < 2)
            return;
        eng::Sprite *pNormal = eng::Sprite::createWithTexture(frames[0]);
        eng::Sprite *pPressed = eng::Sprite::createWithTexture(frames[1]);
        if (!pNormal || !pPressed)
            return;
        pItem->setNormalImage(pNormal);
        pItem->setSelectedImage(pPressed);
        return;
    }
}

// True for "?gm" in either case followed by at least one more byte; a bare "?gm" has size 3 and
// does not count.
bool StartsWithGm(const std::string &s) {
    return s.size() > 3 && s[0] == '?' && (s[1] == 'g' || s[1] == 'G') && (s[2] == 'm' || s[2] == 'M');
}

} // namespace

// Gives a channel its own index and a recent partner the channel count plus the partner's slot:
// with 6 channels, slot 2 is index 8. Such an index is valid only until the channel list or the
// partner list changes. Unknown names give -1.
int GameWorld::GetChannelIndex(const char *pName) {
    if (!pName)
        return -1;
    if (m_pPlayerFun) {
        const int n = m_pPlayerFun->GetChannelIndex(pName);
        if (n >= 0)
            return n;
    }
    const int nCount = m_pPlayerFun ? m_pPlayerFun->GetChannelCount() : 0;
    // Partners fill the slots from the front without gaps, so the first empty slot ends the
    // search.
    for (int k = 0; k < CHAT_NAME_COUNT && m_szChatNames[k][0]; ++k)
        if (std::strncmp(m_szChatNames[k], pName, CHAT_NAME_SIZE) == 0)
            return nCount + k;
    return -1;
}

// Returns the index of the partner in the numbering of GetChannelIndex, adding the name if it is
// new. A known name keeps its slot, so the list is ordered by first use. An empty name or the
// player's own gives -1.
int GameWorld::AddRecentPlayer(const char *pName) {
    if (!pName || !pName[0])
        return -1;
    // The name comes in as UTF-8 while the player's own name is held in the TCVN code page, so it
    // is converted before comparing.
    if (utf2tcvn(pName, 1) == g_ClientPlayerName())
        return -1;
    const int nFound = GetChannelIndex(pName);
    if (nFound >= 0)
        return nFound;
    const int nCount = m_pPlayerFun ? m_pPlayerFun->GetChannelCount() : 0;
    int k = 0;
    while (k < CHAT_NAME_COUNT && m_szChatNames[k][0])
        ++k;
    if (k == CHAT_NAME_COUNT) {
        // With every slot taken, the oldest name in slot 0 is pushed out and the last slot is
        // reused. The count stays as it is because the list is still full.
        std::memmove(m_szChatNames[0], m_szChatNames[1], sizeof(m_szChatNames[0]) * (CHAT_NAME_COUNT - 1));
        k = CHAT_NAME_COUNT - 1;
    } else {
        ++m_nChatNameCount;
    }
    CopyCut(m_szChatNames[k], CHAT_NAME_SIZE, pName);
    return nCount + k;
}

// Makes the named channel current, or sets -1 when it cannot be found. CH_WORLD alone is
// remembered as pending in that case, so onsendCallback can look it up again at the next send. Any
// line held for an earlier pending channel is dropped.
void GameWorld::SetChatCurChannel(const char *pResourceName) {
    const int n = GetChannelIndex(pResourceName);
    if (n == -1 && pResourceName && std::strcmp(pResourceName, "CH_WORLD") == 0)
        CopyCut(m_szPendingChannel, sizeof(m_szPendingChannel), "CH_WORLD");
    else
        m_szPendingChannel[0] = 0;
    m_szPendingText[0] = 0;
    m_nCurChannel = n;
    ShowChannelSelector(m_pChannelButton, pResourceName);
}

// Takes an index in the shared numbering. Below the channel count it selects that channel; the
// next m_nChatNameCount values are partners, who all share the CH_JABBER look. Other values change
// nothing.
void GameWorld::InputCurrentChannel(int nIndex) {
    if (nIndex < 0 || !m_pPlayerFun)
        return;
    KChatChannels &ch = m_pPlayerFun->channels();
    if (nIndex < ch.GetChannelCount()) {
        if (const KChannelResource *r = ch.GetChannelResource(ch.GetChannelResourceIndex(nIndex)))
            SetChatCurChannel(r->cName);
    } else if (nIndex < ch.GetChannelCount() + m_nChatNameCount) {
        SetChatCurChannel("CH_JABBER");
    }
}

// Sends the line in the box. The early returns for unusable lines leave the text in place so the
// player can correct it; the box is cleared or refilled only once the line has been acted on.
void GameWorld::onsendCallback(eng::Ref *) {
    if (!g_pCoreShell || !m_pChatInput)
        return;
    const std::string &box = m_pChatInput->text();
    if (box.empty())
        return;
    // The copy is cut to CHAT_INPUT_MAX bytes on a character boundary, which guarantees that it
    // fits the encoding buffer below.
    std::string line = box.substr(0, Utf8Cut(box.data(), box.size(), CHAT_INPUT_MAX));
    // The player may have deleted the mark by hand; the hidden data must then not go out with the
    // line.
    if (m_nAttachMarkLen > 0 &&
        line.find(std::string(m_szAttachMark, static_cast<size_t>(m_nAttachMarkLen))) == std::string::npos)
        ClearAttachment();

    char szWord[CHAT_WORD_SIZE] = {};
    std::string part = line;
    const bool bPrefixed = line[0] == '&' || line[0] == '/';
    if (bPrefixed) {
        // "/Lan hi" finds the blank at 4, giving the word "Lan" and the part "hi". Without a blank
        // the whole rest is the word and the part is empty.
        const size_t blank = line.find(' ', 1);
        const std::string word = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
        CopyCut(szWord, sizeof(szWord), word);
        part = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    std::vector<char> buf(part.begin(), part.end());
    // TEncodeText works in this buffer, so it gets the full input size plus a terminator rather
    // than just the length of the text.
    buf.resize(CHAT_INPUT_MAX + 1, 0);

    // A slash followed directly by a blank leaves szWord empty; such a line is treated below as
    // one for the current channel, without its prefix.
    if (line[0] == '/' && szWord[0]) {
        const bool bAutoReply = std::strcmp(szWord, kAutoReplyWord) == 0;
        // The counterpart of the line that switches the reply on; nothing else switches it off.
        if (bAutoReply && part.empty()) {
            ClearAutoReply();
            m_pChatInput->setText("");
            return;
        }
        const int nEncoded = TEncodeText(buf.data(), static_cast<int>(part.size()));
        // Nothing is sent for an empty text or to oneself. The name is converted because the
        // player's own name is in the TCVN code page.
        if (nEncoded <= 0 || utf2tcvn(szWord, 1) == g_ClientPlayerName())
            return;
        if (bAutoReply) {
            SetAutoReply(buf.data(), nEncoded);
            m_pChatInput->setText("");
            return;
        }
        OnSendSomeoneMessage(szWord, buf.data(), nEncoded);
        const int nIndex = AddRecentPlayer(szWord);
        if (nIndex >= 0) {
            // The box is refilled with the address, so the next line typed goes to the same
            // partner.
            m_pChatInput->setText(std::string("/") + szWord + " ");
            InputCurrentChannel(nIndex);
        }
        return;
    }
    if (!m_pPlayerFun)
        return;
    KChatChannels &ch = m_pPlayerFun->channels();
    int nTarget = -1;
    if (line[0] == '&' && szWord[0]) {
        // The typed word first passes through ReplaceSpecialName, and the lookup uses its result,
        // not the word itself.
        char szName[CHAT_WORD_SIZE] = {};
        ReplaceSpecialName(szName, sizeof(szName), szWord);
        nTarget = GetChannelIndex(szName);
    } else if (!bPrefixed || !szWord[0]) {
        // The choice runs in order: the current channel if the index is a real channel, then a
        // pending one, then the first channel of the nearby type.
        if (m_nCurChannel >= 0 && m_nCurChannel < ch.GetChannelCount()) {
            nTarget = m_nCurChannel;
        } else if (m_szPendingChannel[0]) {
            // The channel may have appeared in the list since it was chosen, so the name is looked
            // up anew. If it is still unknown, the line is kept, the list is requested and nothing
            // is sent.
            const int n = m_pPlayerFun->GetChannelIndex(m_szPendingChannel);
            if (n < 0) {
                CopyCut(m_szPendingText, sizeof(m_szPendingText), line);
                QueryAllChannel();
                return;
            }
            // Once found, the pending channel becomes current and later lines take the first
            // branch.
            m_nCurChannel = nTarget = n;
            m_szPendingChannel[0] = 0;
            m_szPendingText[0] = 0;
        } else {
            for (int i = 0; i < ch.GetChannelCount() && nTarget < 0; ++i)
                if (ch.IsChannelType(i, SELF_CHANNEL_NEARBY))
                    nTarget = i;
        }
        // The last resort is a lookup by name. Without a nearby channel the list is requested and
        // the typed text stays in the box.
        if (nTarget < 0) {
            nTarget = m_pPlayerFun->GetChannelIndex("CH_NEARBY");
            if (nTarget < 0) {
                QueryAllChannel();
                return;
            }
        }
    }
    if (nTarget < 0)
        return;
    // A line starting like a GM command is held back from all but GM channels, so it does not show
    // up in ordinary chat.
    if (!ch.IsChannelType(nTarget, SELF_CHANNEL_GM) && StartsWithGm(part))
        return;
    const int nEncoded = TEncodeText(buf.data(), static_cast<int>(part.size()));
    // The list position and the channel ID are different numbers: subscribing and selecting use
    // the position, sending uses the ID.
    const int nId = ch.GetChannelID(nTarget);
    if (nEncoded <= 0 || nId < 0)
        return;
    m_pPlayerFun->SwitchChannelSubscribe(nTarget, true);
    OnSendChannelMessage(nId, buf.data(), nEncoded);
    m_pChatInput->setText("");
    InputCurrentChannel(nTarget);
}

// Replaces the box content with "/name ", the form that onsendCallback reads as a private message.
// An overlong result is cut to CHAT_INPUT_MAX bytes.
void GameWorld::SetChatInputText(int nKind, const char *pName) {
    if (!m_pChatInput || !pName || !pName[0])
        return;
    char line[CHAT_INPUT_MAX + 1];
    std::snprintf(line, sizeof(line), "%s%s%s", "/", pName, " ");
    m_pChatInput->setText(line);
}

// Works through the chat centre panel, so nothing is added while that panel is not a child of the
// scene.
void GameWorld::SetChatBlackList(const char *pName) {
    if (auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE)))
        pCentre->AddBlackList(pName, "");
}

namespace {
void AppendMarker(eng::EditBox *pBox, const char *pMark) {
    const std::string &cur = pBox->text();
    pBox->setText(cur.empty() ? std::string(pMark) : cur + pMark);
}
} // namespace

// Links an item by storing its property text as the attachment and appending "<name>" to the box.
// There is one attachment at a time, so a second link replaces the first one's data. Index 0 means
// no item.
void GameWorld::SetChatItemMsg(int nItemIndex) {
    if (!g_pCoreShell || !m_pChatInput || !Item || nItemIndex <= 0 || nItemIndex >= MAX_ITEM)
        return;
    const KItem &item = Item[nItemIndex];
    // The property text appends to what the buffer holds.
    char szProp[ITEM_PROP_TEXT_SIZE] = {};
    item.GetPropString(szProp, sizeof(szProp));
    m_strAttachment = szProp;
    // The name field may fill its array without a terminator, hence the bounded length; the box
    // needs UTF-8.
    const std::string name = tcvn2utf8(std::string(item.m_szName, strnlen(item.m_szName, sizeof(item.m_szName))), 1);
    CopyCut(m_szAttachMark, sizeof(m_szAttachMark), "<" + name + ">");
    // Measured after the cut, so the check in onsendCallback looks for exactly the text that was
    // put in the box.
    m_nAttachMarkLen = static_cast<int>(std::strlen(m_szAttachMark));
    AppendMarker(m_pChatInput, m_szAttachMark);
}

// Uses the same mark and attachment pair as an item link, with a fixed word in place of the
// property text.
void GameWorld::SetChatAudioMsg() {
    if (!g_pCoreShell || !m_pChatInput)
        return;
    CopyCut(m_szAttachMark, sizeof(m_szAttachMark), "<Tin nhắn thoại>");
    m_nAttachMarkLen = static_cast<int>(std::strlen(m_szAttachMark));
    m_strAttachment = kVoiceAttachment;
    AppendMarker(m_pChatInput, m_szAttachMark);
}

// Sends one private message, typed or automatic. pText needs no terminator because nLength bounds
// the read. The attachment is cleared afterwards so that it does not ride along with the next
// message.
void GameWorld::OnSendSomeoneMessage(const char *pReceiver, const char *pText, int nLength) {
    if (!pReceiver || !pReceiver[0] || !g_pCoreShell || !pText || nLength <= 0)
        return;
    // A private voice clip would only be shown to the sender: nothing travels, as on channels.
    if (m_strAttachment == kVoiceAttachment) {
        ClearAttachment();
        return;
    }
    const std::string text =
        Emoji::replaceEmojToShortCode(std::string(pText, strnlen(pText, static_cast<size_t>(nLength))));
    std::vector<uint8_t> msg = g_ChatPrivateMsg(pReceiver, text, m_strAttachment);
    g_pCoreShell->SendNewDataToServer(msg.data(), static_cast<int>(msg.size()));
    ClearAttachment();
}

// Answers false while the chat centre is not open, since the friend list is reached through it.
bool GameWorld::IsMyFriend(const char *pName) {
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    return pCentre && pCentre->IsMyFriend(pName);
}

// Handles a failed delivery, the player's own message coming back, and a message from somebody
// else. Only the last can trigger the automatic reply.
void GameWorld::MSNMessageArrival(const char *pSender, const char *pReceiver, const char *pText, int nLength,
                                  const char *pAttachment, bool bOk) {
    if (!pReceiver || !pText || !pSender)
        return;
    if (!bOk) {
        char line[256];
        std::snprintf(line, sizeof(line), "Xin thông cảm, %s hiện không trực tuyến, tin tức không thể gửi đến!",
                      tcvn2utf8(pReceiver, 1).c_str());
        ChatSystemLine(line);
        return;
    }
    auto *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    // Leaving here keeps a blocked sender out of both displays and also from getting an automatic
    // reply.
    if (pCentre && pCentre->IsInBlackName(pSender))
        return;
    std::string attachment = pAttachment ? std::string(pAttachment, strnlen(pAttachment, CHAT_ATTACH_MAX)) : "";
    std::string text;
    // For a voice message the text is the encoded clip. It is decoded and written to a file, then
    // the text becomes a readable tag and the attachment "#" plus the path. If either step fails,
    // the message is not shown.
    if (attachment == kVoiceAttachment) {
        std::string clip;
        const size_t nIn = nLength > 0 ? strnlen(pText, static_cast<size_t>(nLength)) : 0;
        if (!BinaryStringDecode(reinterpret_cast<const unsigned char *>(pText), nIn, clip))
            return;
        std::string path;
        if (!KVoiceClipStore::instance().WritePrivateClip(clip.data(), clip.size(), &path))
            return;
        static constexpr auto kVoice = g_MakeTcvn("<Tin nhắn thoại>");
        text = std::string(kVoice.c_str()) + "(phone)";
        attachment = "#" + path;
    } else {
        // The length is clamped to 0..CHAT_TEXT_MAX before the cast, as a negative value would
        // turn into a huge unsigned one.
        text.assign(pText, strnlen(pText, static_cast<size_t>(std::max(0, std::min(nLength, int(CHAT_TEXT_MAX))))));
    }
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    // The filter needs a writable, terminated buffer and returns the new length, which is used
    // from here on instead of the old one.
    const int nFiltered = FilterTextColor(buf.data(), static_cast<int>(text.size()));
    const std::string filtered(buf.data(), static_cast<size_t>(nFiltered));
    if (m_pPlayerFun)
        m_pPlayerFun->ShowMSNMessage(pSender, pReceiver, filtered.c_str(), nFiltered, attachment.c_str());
    const bool bOwn = g_ClientPlayerName() == pSender;
    if (m_pChatList) {
        char prefix[64];
        const char *pPicture = "ui/chat/ch_self.png";
        // The row value goes with the picture: 1 for the player's own message, 2 for a friend, 0
        // for a stranger.
        int nValue = 1;
        if (bOwn) {
            std::snprintf(prefix, sizeof(prefix), "%s: ", pReceiver);
        } else {
            std::snprintf(prefix, sizeof(prefix), "%s: ", pSender);
            const bool bFriend = IsMyFriend(pSender);
            pPicture = bFriend ? "ui/chat/ch_friend.png" : "ui/chat/ch_stranger.png";
            nValue = bFriend ? 2 : 0;
        }
        m_pChatList->MessageArrival(pPicture, prefix, filtered.c_str(),
                                    attachment.empty() ? nullptr : attachment.c_str(), KuiChatList::ROW_KIND_PRIVATE,
                                    nValue);
    }
    // A text carrying the mark is itself an automatic reply. Answering it would make two players
    // with the reply on answer each other without end.
    if (!bOwn && filtered.find(kAutoReplyMark) == std::string::npos && IsAutoReplyOn())
        OnSendSomeoneMessage(pSender, m_szAutoReply, static_cast<int>(std::strlen(m_szAutoReply)));
}

// The reply is on when the buffer contains the mark. The length test comes first so that strstr
// cannot run past a buffer without a terminator.
bool GameWorld::IsAutoReplyOn() const {
    return strnlen(m_szAutoReply, sizeof(m_szAutoReply)) < sizeof(m_szAutoReply) &&
           std::strstr(m_szAutoReply, kAutoReplyMark) != nullptr;
}

// Stores the text with the mark behind it, which is what switches the reply on. An empty or null
// text still does so, with the mark alone.
void GameWorld::SetAutoReply(const char *pText, int nLength) {
    m_szAutoReply[0] = 0;
    if (!pText || nLength < 0)
        nLength = 0;
    const size_t nIn = pText ? strnlen(pText, static_cast<size_t>(nLength)) : 0;
    // A cut inside a letter would travel and be saved as a replacement character.
    const size_t n = Utf8Cut(pText, nIn, AUTO_REPLY_TEXT_MAX);
    // A null pText gives n of 0, so the copy is skipped.
    if (n)
        std::memcpy(m_szAutoReply, pText, n);
    // The size includes the terminator: 13 bytes for the 12 characters. The buffer must hold
    // AUTO_REPLY_TEXT_MAX plus these 13.
    std::memcpy(m_szAutoReply + n, kAutoReplyMark, sizeof(kAutoReplyMark));
    ChatSystemLine("Bật chế độ tự động hồi âm");
}

// An empty buffer has no mark, so IsAutoReplyOn turns false at once.
void GameWorld::ClearAutoReply() {
    m_szAutoReply[0] = 0;
    ChatSystemLine("Hủy chế độ tự động hồi âm");
}
