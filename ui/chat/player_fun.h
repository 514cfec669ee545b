#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/fwd.h"
#include "ui/base/closing_layer.h"
#include "ui/chat/chat_channels.h"

// The channel panel, a permanent child of the main scene under tag 32: eight pages of the latest
// lines, the send channel by page, a channel opened or closed, and a player picked from a row to
// write to or black-list. It slides in and out and is never closed. Main thread only.
class KuiPlayerFun : public KuiClosingLayer {
public:
    enum { TOUCH_PRIORITY = -127, WIDGET_PRIORITY = TOUCH_PRIORITY - 1 };
    enum { PAGE_COUNT = 8, PAGE_ROWS_MAX = 50, HOLD_SCROLL_MS = 5000, UI_SOUND_OPEN = 0 };
    enum { FUNC_CHOOSE = 0, FUNC_USE_CHANNEL = 1, FUNC_SWITCH_CHANNEL = 2, FUNC_CLOSE = 1000 };
    enum { POPUP_SEND = 0, POPUP_BLACK_LIST = 1, POPUP_CLOSE = 2, POPUP_TAG = 100 };
    enum { ROW_BUTTON_TAG = 1, ROW_TEXT_TAG = 2, ROW_FONT = 14, ROW_TEXT_HEIGHT = 16, PAGE_SYSTEM = 7 };
    static constexpr const char *kBackground = "ui/playerfun.png";
    static constexpr const char *kRowFont = "fonts/SanFranciscoText-BoldG2.otf";

    // The third argument is unused by the main scene (null).
    static KuiPlayerFun *create(eng::Ref *pTarget, KuiCallbackN pCallback, void *pUnused);
    bool init() override;
    bool ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *pEvent) override;
    void closePopLayer(eng::Ref *pSender);
    void closeCallBackFunc(eng::Ref *pSender);
    void touchPageBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void touchFuncBtnEvent(eng::Ref *pSender, eng::TouchEventType type);
    void popupCallback(eng::Node *pButton);
    void selectedPlayersListItemEvent(eng::Ref *pSender, eng::ListViewEventType type);
    // A page shown as its button's release does.
    void ShowPage(int nPage);
    // The player name of a row's prefix: after the last "]" up to the first ":"; "" when there is
    // none or a blank stands before the ":" in it. Reads at most nLength bytes.
    static std::string ExtractName(const char *pPrefix, size_t nLength);
    // The send channel of a page ("" for none) and the channel a page opens or closes ("" none).
    static const char *PageChannel(int nPage);
    static const char *SwitchableChannel(int nPage);

    eng::ListView *pageList(int nPage) const;
    eng::Button *pageButton(int nPage) const;
    eng::Button *funcButton(int nTag) const;
    eng::Sprite *background() const { return m_pBackground; }
    int currentPage() const { return m_nCurPage; }
    const std::string &chosenPlayer() const { return m_strChosen; }
    bool isPopupOpen() const { return m_bPopupOpen; }
    uint32_t holdScrollTime() const { return m_uHoldScroll; }
    // Asks the server for the id of every channel of the table, then adds the local guild channel.
    void QueryAllChannel();
    // True shows it with its touch on; false slides it out, without sound.
    void _removeDelegate(bool bOn);
    // Non-zero with the first queued outgoing channel message that is due; at most
    // CHANNEL_TEXT_COPY_MAX bytes and a terminator are written to pText.
    enum { CHANNEL_TEXT_COPY_MAX = 1023 };
    int GetChannelData(int &nChannelId, unsigned char &cOption1, unsigned char &cOption2, char *pText, int &nLength);
    void PopChannelData(int nChannelId);
    // A channel line for the pages by the channel's place in the table: 0 without activated
    // channels, 1 otherwise (nothing shown for a channel that is not activated).
    int NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                 const char *pAttachment, int nFlags);
    // A private line for the panel's pages "Tất cả" and "Mật", with its friend or stranger colour.
    void ShowMSNMessage(const char *pSender, const char *pReceiver, const char *pText, int nLength,
                        const char *pAttachment);
    // One row of one page list: at most PAGE_ROWS_MAX, the oldest goes first.
    void MessageArrival(const char *pPicture, const char *pPrefix, const char *pText, const char *pAttachment,
                        int nPage, int nKind, int nValue);
    enum { PAGE_ALL = 0, PAGE_PRIVATE = 4, MSN_TEXT_SIZE = 560, UI_SOUND_PRIVATE = 6 };
    // Removes the control units of kinds 10 and 2..7 in place; the new length.
    static int FilterTextColor(char *pText, int nLength);
    // The channel table, the activated channels and their queues (read once at creation).
    KChatChannels &channels() { return m_Channels; }
    int PushChannelData(int nChannelId, const char *pText, int nLength) {
        return m_Channels.PushChannelData(static_cast<uint32_t>(nChannelId), pText, nLength);
    }
    int GetChannelIndex(const char *pName) { return m_Channels.GetChannelIndex(pName); }
    int GetChannelIndex(int nChannelId) { return m_Channels.GetChannelIndex(nChannelId); }
    int GetChannelCount() const { return m_Channels.GetChannelCount(); }
    int GetChannelID(int nChannelIndex) const { return m_Channels.GetChannelID(nChannelIndex); }
    bool IsChannelType(int nChannelIndex, int nSelfChannel) const {
        return m_Channels.IsChannelType(nChannelIndex, nSelfChannel);
    }
    int SwitchChannelSubscribe(int nChannelIndex, bool bOn) {
        return m_Channels.SwitchChannelSubscribe(nChannelIndex, bOn);
    }

private:
    void addDialogData();
    void RetitlePages();

    KChatChannels m_Channels;
    eng::Sprite *m_pBackground = nullptr;
    eng::WidgetLayer *m_pWidgets = nullptr;
    eng::Button *m_pFunc[3] = {};
    eng::Button *m_pClose = nullptr;
    eng::Button *m_pPages[PAGE_COUNT] = {};
    eng::ListView *m_pLists[PAGE_COUNT] = {};
    int m_nCurPage = 0;
    uint32_t m_uHoldScroll = 0;
    bool m_bPopupOpen = false;
    std::string m_strChosen;
};
