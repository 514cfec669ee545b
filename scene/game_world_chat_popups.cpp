// The chat bar's options: quick phrases, recent partners, emotes and the chat list's visibility.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "core/world/core_option.h"
#include "core/world/sound.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/label.h"
#include "scene/game_world.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/popup_menu.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/player_fun.h"

namespace {

// Builds the chat option popup and carries out what is picked in it. A pressed button comes back
// as a node whose tag is the choice: oncustomSend opens the matching menu, and that menu's own
// callback reads the tag as a phrase, slot or emote number. Phrases and emotes go straight to the
// nearby channel without touching the input box, while a recent partner only fills the box. The
// recording popup silences the game on opening, and its callback must run to bring the sound back.
const char *Phrase(int n) {
    // Held in the display code page, short codes included, as the server and the list expect.
    static constexpr auto k0 = g_MakeTcvn("Các hạ ở đâu?:S");
    static constexpr auto k1 = g_MakeTcvn("Theo tại hạ đến đây:K");
    static constexpr auto k2 = g_MakeTcvn("Mọi người hãy cùng lên, thêm người thì thêm sức:F");
    static constexpr auto k3 = g_MakeTcvn("Nguy hiểm, chạy lẹ:$");
    static constexpr auto k4 = g_MakeTcvn("Giúp tôi hồi máu nhanh đi:M");
    static constexpr auto k5 = g_MakeTcvn("Có ai lập tổ đội không? Tại hạ đang cô đơn quá^o^");
    static constexpr auto k6 = g_MakeTcvn("Bà con cô bác ơi, hàng nóng hổi đây:E");
    static constexpr auto k7 = g_MakeTcvn("Các hạ là người ở đâu, cấp bao nhiêu rồi?:o");
    static constexpr auto k8 = g_MakeTcvn("Huhu, các huynh tỷ cho đệ xin ít tiền đi:)");
    static constexpr auto k9 = g_MakeTcvn("Tại hạ là người mới, xin các huynh tỷ chiếu cố:I");
    // The array is rebuilt on each call, but the strings it points to are static, so the returned
    // pointer stays valid.
    const char *kAll[] = {k0.c_str(), k1.c_str(), k2.c_str(), k3.c_str(), k4.c_str(),
                          k5.c_str(), k6.c_str(), k7.c_str(), k8.c_str(), k9.c_str()};
    // CHAT_PHRASE_COUNT must not exceed the ten entries above. Any other tag gives null, which
    // processPhrase takes as nothing to send.
    return n >= 0 && n < GameWorld::CHAT_PHRASE_COUNT ? kAll[n] : nullptr;
}

// Numbered from 1, so tag 1 reads entry 0 and tag 8 would read the last one. The null for other
// numbers doubles as the validity test in processEmote.
const char *EmoteName(int n) {
    static constexpr auto k1 = g_MakeTcvn("Đắc ý");
    static constexpr auto k2 = g_MakeTcvn("Mắc cỡ");
    static constexpr auto k3 = g_MakeTcvn("Khóc thầm");
    static constexpr auto k4 = g_MakeTcvn("Mồ hôi");
    static constexpr auto k5 = g_MakeTcvn("Đa tình");
    static constexpr auto k6 = g_MakeTcvn("Chóng mặt");
    static constexpr auto k7 = g_MakeTcvn("Bốc hỏa");
    static constexpr auto k8 = g_MakeTcvn("Tạm biệt");
    const char *kAll[] = {k1.c_str(), k2.c_str(), k3.c_str(), k4.c_str(),
                          k5.c_str(), k6.c_str(), k7.c_str(), k8.c_str()};
    return n >= 1 && n <= GameWorld::CHAT_EMOTE_COUNT ? kAll[n - 1] : nullptr;
}

// Reads the section's "Size" point from the layout file and takes x as the width and y as the
// height.
eng::Size SizeOf(const char *pSection) {
    const eng::Vec2 p = KuiLayout::Point(GameWorld::kLayoutFile, pSection, "Size");
    return eng::Size(p.x, p.y);
}

const eng::Color3B kMenuText(255, 255, 255);

} // namespace

// Builds the popup from the present state, so its buttons can differ from one opening to the next.
// It stays shut while a modal window is open.
void GameWorld::onchatOptionCallback(eng::Ref *) {
    if (m_nModalCount > 0)
        return;
    PopupLayer *p = PopupLayer::create("ui/attribute_btn_1.png", 0);
    if (!p)
        return;
    p->setTitle("Thiết lập hội thoại", 16);
    p->setContentSize(SizeOf("GameWorld.AutoLayout.Size.2491.0"));
    const char *kNormal = "ui/textbg2_1.png", *kPressed = "ui/textbg2_2.png";
    p->addButton(kNormal, kPressed, "Tin vắn", CHAT_OPTION_PHRASE, 14);
    // With no partners yet there would be nothing to list, so the button is left out.
    if (m_nChatNameCount > 0)
        p->addButton(kNormal, kPressed, "Gần đây", CHAT_OPTION_RECENT, 14);
    p->addButton(kNormal, kPressed, "Biểu cảm", CHAT_OPTION_EMOTE, 14);
    // The label names what a press will do, the opposite of the list's present state.
    if (m_pChatList)
        p->addButton(kNormal, kPressed, m_pChatList->isVisible() ? "Đóng hộp thoại" : "Mở hộp thoại",
                     CHAT_OPTION_CHAT_LIST, 14);
    p->addButton(kNormal, kPressed, "Đóng", CHAT_OPTION_CLOSE, 14);
    // The popup reports through oncustomSend, which tells the buttons apart by the tags given
    // above.
    p->setCallbackFunc(this, static_cast<DialogCallback>(&GameWorld::oncustomSend));
    addChild(p, CHAT_POPUP_Z);
}

// Opens the submenu for the chosen option or toggles the chat list. The tag of the close button
// ends in the default branch, as there is nothing to do for it here.
void GameWorld::oncustomSend(eng::Node *pNode) {
    if (!pNode)
        return;
    switch (pNode->tag()) {
    case CHAT_OPTION_PHRASE: {
        PopupMenu *m = PopupMenu::create(this, static_cast<DialogCallback>(&GameWorld::processPhrase));
        if (!m)
            return;
        // The phrases are stored in the TCVN code page and converted to UTF-8 for display. The tag
        // is the phrase number, so processPhrase can fetch the stored text again.
        for (int i = 0; i < CHAT_PHRASE_COUNT; ++i)
            m->addButton("spr/uigiaodien/chatbar.png", "spr/uigiaodien/chatbar.png", tcvn2utf8(Phrase(i), 1).c_str(), i,
                         kMenuText);
        m->addButton("spr/uigiaodien/chatbar.png", "spr/uigiaodien/chatbar.png", "Đóng", CHAT_MENU_CLOSE, kMenuText);
        addChild(m, CHAT_POPUP_Z);
        return;
    }
    case CHAT_OPTION_RECENT: {
        if (m_nChatNameCount <= 0)
            return;
        PopupMenu *m = PopupMenu::create(this, static_cast<DialogCallback>(&GameWorld::processRecentPlayer));
        if (!m)
            return;
        // The tag is the slot number in m_szChatNames. The names are already UTF-8 and go in
        // unconverted.
        for (int i = 0; i < CHAT_NAME_COUNT; ++i)
            if (m_szChatNames[i][0])
                m->addButton("ui/textbg_1.png", "ui/textbg_2.png", m_szChatNames[i], i, kMenuText);
        m->addButton("ui/textbg_1.png", "ui/textbg_2.png", "Đóng", CHAT_MENU_CLOSE, kMenuText);
        addChild(m, CHAT_POPUP_Z);
        return;
    }
    case CHAT_OPTION_EMOTE: {
        PopupLayer *p = PopupLayer::create("ui/attribute_btn_1.png", 0);
        if (!p)
            return;
        p->setTitle("Biểu cảm", 16);
        p->setContentSize(SizeOf("GameWorld.AutoLayout.Size.2160.0"));
        // Starts at 1 so that the tag, the name and the sprite number agree: i = 3 shows
        // "\Spr\Ui3\emote\03.spr" and comes back as tag 3.
        for (int i = 1; i <= CHAT_EMOTE_COUNT; ++i) {
            char spr[64];
            std::snprintf(spr, sizeof(spr), "\\Spr\\Ui3\\emote\\%02d.spr", i);
            p->addButton(spr, 0.6f, tcvn2utf8(EmoteName(i), 1).c_str(), i, 16);
        }
        p->setCallbackFunc(this, static_cast<DialogCallback>(&GameWorld::processEmote));
        addChild(p, CHAT_POPUP_Z);
        return;
    }
    case CHAT_OPTION_CHAT_LIST:
        switchChatListVisible();
        return;
    default:
        return;
    }
}

namespace {
// Returns the ID of the first nearby channel, not its list position, because sending needs the ID.
// Without the channel list or such a channel the result is -1, and the callers then send nothing.
int NearbyChannelId(KuiPlayerFun *pFun) {
    if (!pFun)
        return -1;
    KChatChannels &ch = pFun->channels();
    for (int i = 0; i < ch.GetChannelCount(); ++i)
        if (ch.IsChannelType(i, SELF_CHANNEL_NEARBY))
            return ch.GetChannelID(i);
    return -1;
}
} // namespace

// Sends the phrase as UTF-8 directly to the nearby channel, whichever channel is current. What the
// player has typed in the box is left alone.
void GameWorld::processPhrase(eng::Node *pNode) {
    const char *pPhrase = pNode ? Phrase(pNode->tag()) : nullptr;
    if (!pPhrase)
        return;
    const std::string text = tcvn2utf8(pPhrase, 1);
    const int nId = NearbyChannelId(m_pPlayerFun);
    if (!text.empty() && nId != -1)
        OnSendChannelMessage(nId, text.c_str(), static_cast<int>(text.size()));
}

// Sends an emote as a short control text rather than as words. A tag without an emote name, such
// as one out of range, is ignored.
void GameWorld::processEmote(eng::Node *pNode) {
    if (!pNode || !EmoteName(pNode->tag()))
        return;
    char text[16];
    // Byte 7 followed by the number in decimal: tag 3 gives the two bytes 07 33.
    std::snprintf(text, sizeof(text), "%c%d", 7, pNode->tag());
    const int nId = NearbyChannelId(m_pPlayerFun);
    if (nId != -1)
        OnSendChannelMessage(nId, text, static_cast<int>(std::strlen(text)));
}

// Addresses the next line to the chosen partner without sending anything; the player still has to
// type the text.
void GameWorld::processRecentPlayer(eng::Node *pNode) {
    if (!pNode || !m_pChatInput)
        return;
    const int n = pNode->tag();
    // The tag is checked against both the array size and the current count before it is used as a
    // slot, and the slot must hold a name.
    if (n < 0 || n >= CHAT_NAME_COUNT || n >= m_nChatNameCount || !m_szChatNames[n][0])
        return;
    SetChatInputText(0, m_szChatNames[n]);
}

// Toggles the chat list and moves the text above it to match. Hiding subtracts the offset and
// showing adds it, so a pair of calls brings the text back to where it was: with an offset of 40,
// y goes from 200 to 160 and back.
void GameWorld::switchChatListVisible() {
    if (!m_pChatList)
        return;
    const float fOffset = static_cast<float>(KuiLayout::Float(kLayoutFile, "Chat_AboveText", "KeyboardOffsetY"));
    // Read before the visibility changes, since the delegate call, the new visibility and the
    // direction of the move all depend on the old state.
    const bool bHide = m_pChatList->isVisible();
    m_pChatList->_removeDelegate(!bHide);
    m_pChatList->setVisible(!bHide);
    if (m_pChatAboveText) {
        eng::Vec2 at = m_pChatAboveText->position();
        at.y += bHide ? -fOffset : fOffset;
        m_pChatAboveText->setPosition(at);
    }
}

// Shows the stop button for a voice recording and mutes the game. If the popup cannot be created,
// it returns before muting, because there would be no callback to restore the sound.
void GameWorld::OpenRecordingPopup() {
    PopupLayer *p = PopupLayer::create("ui/attribute_btn_1.png", 0);
    if (!p)
        return;
    p->setTitle("Đang ghi âm...", 16);
    p->addButton("ui/textbg2_1.png", "ui/textbg2_2.png", "Dừng ghi âm", RECORD_STOP_TAG, 14);
    p->setShowTime(RECORD_POPUP_MS);
    p->setCallbackFunc(this, static_cast<DialogCallback>(&GameWorld::closeRecordingPopup));
    addChild(p, CHAT_POPUP_Z);
    // The recording must not pick up the game's own sound.
    if (g_pSound) {
        g_pSound->setMusicVolume(0.f);
        g_pSound->setEffectsVolume(0.f);
    }
}

// Ends the recording and restores the sound. The node is not used, so it does not matter which
// button led here.
void GameWorld::closeRecordingPopup(eng::Node *) {
    if (g_pSound) {
        // The volumes come back from the saved options, so nothing has to be remembered while
        // muted. An option value of 80 becomes 0.8.
        g_pSound->setMusicVolume(GetCoreOption(CORE_OPTION_MUSIC_VOLUME) * 0.01f);
        g_pSound->setEffectsVolume(GetCoreOption(CORE_OPTION_EFFECT_VOLUME) * 0.01f);
    }
    // Outside the sound check on purpose of order: the recording is stopped even when there is no
    // sound object.
    if (AudioMessage *pAudio = AudioMessage::instance())
        pAudio->stopRecord();
}
