#include "ui/chat/player_fun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/chat_entry.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/chat_utf.h"
#include "ui/chat/emoji.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
const eng::Color3B kGrey(166, 166, 166);
const char *const kFuncNormal = "ui/textbg_1.png";
const char *const kFuncPressed = "ui/textbg_2.png";
const char *const kPageNormal = "ui/attribute_btn_1.png";
const char *const kPagePressed = "ui/attribute_btn_2.png";
const char *const kPopupNormal = "ui/textbg2_1.png";
const char *const kPopupPressed = "ui/textbg2_2.png";
// The position in this table is the page number, shared with PageChannel, m_pLists and the nList
// cases of RowColours. Reordering one means reordering them all.
const char *const kPageTitles[KuiPlayerFun::PAGE_COUNT] = {"Tất cả", "Thế giới",  "Môn phái",  "Đội ngũ",
                                                           "Mật",    "Bang phái", "Nghị luận", "Hệ thống"};
const char *const kOpenChannel = "Mở kênh này";
const char *const kCloseChannel = "Đóng kênh này";

using KuiPanelLayout::Anchor;
using KuiPanelLayout::F;
using KuiPanelLayout::G;
using KuiPanelLayout::SizeOf;

// Button i of a stack: (N0, N1 + i * N2).
eng::Vec2 Stacked(const char *pSection, int i) {
    // Computed in the layout's number type and narrowed at the end. With N1 = 300 and N2 = -40,
    // button 2 stands at y = 300 + 2 * -40 = 220.
    return eng::Vec2(F(pSection, "N0"), static_cast<float>(G(pSection, "N1") + i * G(pSection, "N2")));
}

// Name and text colours of a row by its list and kind.
// A line's texts on their way to the page rows, kept between lines (main thread only): a line
// arriving is converted in their room.
struct KRowTexts {
    std::string prefix, text, utf8Prefix, utf8Text;
};
KRowTexts &RowTexts() {
    static KRowTexts s_texts;
    return s_texts;
}

// Name and text colours of a row by its list and kind.
void RowColours(int nList, int nKind, int nValue, eng::Color3B *pName, eng::Color3B *pText) {
    *pName = kWhite;
    *pText = kWhite;
    // Any nonzero value selects the darker orange. NewChannelMessageArrival passes 2 for a guild
    // master's line on page 0, and 0 otherwise.
    const eng::Color3B guild = nValue ? eng::Color3B(222, 117, 0) : eng::Color3B(255, 247, 0);
    // 1 marks a line the player sent, 2 one from a friend, anything else a stranger's;
    // ShowMSNMessage supplies the value.
    const eng::Color3B privateByValue = nValue == 1   ? eng::Color3B(255, 226, 168)
                                        : nValue == 2 ? eng::Color3B(255, 151, 255)
                                                      : eng::Color3B(255, 202, 255);
    switch (nList) {
    // Page 0 mixes all sources, so here the kind tells them apart. The other lists hold a single
    // source and ignore it, except list 4.
    case 0:
        switch (nKind) {
        case 0:
        case 1:
        case 2:
        case 3:
            *pName = kRed;
            *pText = kRed;
            return;
        case 4:
            *pText = eng::Color3B(148, 255, 140);
            return;
        case 5:
            *pText = eng::Color3B(173, 255, 231);
            return;
        case 6:
            *pText = guild;
            return;
        case 7:
            *pText = eng::Color3B(66, 190, 255);
            return;
        case 8:
            *pText = eng::Color3B(231, 221, 165);
            return;
        // Kind 10 keeps the white set at the top for both name and text.
        case 10:
            return;
        case 11:
            *pText = kRed;
            return;
        case 12:
            *pText = privateByValue;
            return;
        case 13:
            *pText = eng::Color3B(0, 255, 255);
            return;
        // Kind 9, the default channel's line on page 0, ends here and gets the same red and yellow
        // as list 7.
        default:
            *pName = kRed;
            *pText = kYellow;
            return;
        }
    case 1:
        *pText = eng::Color3B(148, 255, 140);
        return;
    case 2:
        *pText = eng::Color3B(231, 221, 165);
        return;
    case 3:
        *pText = eng::Color3B(66, 190, 255);
        return;
    // The same three colours as privateByValue, but chosen by nKind: on this page the kind carries
    // own, friend or stranger, and nValue is 0.
    case 4:
        *pText = nKind == 1   ? eng::Color3B(255, 226, 168)
                 : nKind == 2 ? eng::Color3B(255, 151, 255)
                              : eng::Color3B(255, 202, 255);
        return;
    case 5:
        *pText = guild;
        return;
    case 6:
        *pText = eng::Color3B(0, 255, 255);
        return;
    case 7:
        *pName = kRed;
        *pText = kYellow;
        return;
    default:
        return;
    }
}

eng::Button *MakeButton(const char *pNormal, const char *pPressed, const std::string &title, int nTag, float fFont) {
    eng::Button *p = eng::Button::create(pNormal, pPressed);
    p->setTouchEnabled(true);
    p->setTitleFontSize(fFont);
    p->setTitleText(title);
    p->setTitleColor(kWhite);
    // The tag is the sole link from a button back to its page or function; the touch handlers read
    // it instead of comparing pointers.
    p->setTag(nTag);
    return p;
}

} // namespace

// addDialogData runs after the layer is made, because it hangs its widget layer on the background
// that init creates.
KuiPlayerFun *KuiPlayerFun::create(eng::Ref *pTarget, KuiCallbackN pCallback, void *) {
    KuiPlayerFun *p = KuiMakeClosingLayer<KuiPlayerFun>(pTarget, pCallback);
    if (p)
        p->addDialogData();
    return p;
}

bool KuiPlayerFun::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::EMPTY);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(F("KuiPlayerFun.GeneratedScale.A", "A"));
    // Section C is the closed place, the same one _removeDelegate(false) uses, so the panel stays
    // there until it is opened.
    m_pBackground->setPosition(F("KuiPlayerFun.Generated.C", "A"), F("KuiPlayerFun.Generated.C", "B"));
    return true;
}

bool KuiPlayerFun::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    // The visibility test keeps a closed panel from claiming touches that belong to whatever lies
    // beneath it.
    return isVisible() && KuiTouchOnBackground(pTouch, m_pBackground);
}

void KuiPlayerFun::addDialogData() {
    m_Channels.LoadChannelTable();
    m_pWidgets = KuiAddWidgetLayer(m_pBackground, WIDGET_PRIORITY);

    const char *const funcTitles[3] = {"Chọn 1 người", "Dùng kênh này", kCloseChannel};
    // The index becomes both the slot in m_pFunc and the tag that touchFuncBtnEvent switches on,
    // so the titles must keep the order of the FUNC_ values.
    for (int i = 0; i < 3; ++i) {
        m_pFunc[i] = MakeButton(kFuncNormal, kFuncPressed, funcTitles[i], i, 16);
        m_pFunc[i]->setPosition(Stacked("KuiPlayerFun.AutoLayout.PositionExpr.260.0", i));
        m_pFunc[i]->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchFuncBtnEvent(s, t); });
        m_pWidgets->addWidget(m_pFunc[i]);
    }
    // Hidden and untouchable until RetitlePages finds a channel that the current page can open or
    // close.
    m_pFunc[FUNC_SWITCH_CHANNEL]->setVisible(false);
    m_pFunc[FUNC_SWITCH_CHANNEL]->setTouchEnabled(false);
    m_pClose = MakeButton(kFuncNormal, kFuncPressed, "Đóng lại", FUNC_CLOSE, 16);
    m_pClose->setPosition(F("KuiPlayerFun.Generated.A", "A"), F("KuiPlayerFun.Generated.A", "B"));
    m_pClose->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchFuncBtnEvent(s, t); });
    m_pWidgets->addWidget(m_pClose);

    const eng::Size listSize = SizeOf("KuiPlayerFun.AutoLayout.Size.318.0");
    for (int i = 0; i < PAGE_COUNT; ++i) {
        m_pPages[i] = MakeButton(kPageNormal, kPagePressed, kPageTitles[i], i, 14);
        m_pPages[i]->setPosition(Stacked("KuiPlayerFun.AutoLayout.PositionExpr.310.0", i));
        m_pPages[i]->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchPageBtnEvent(s, t); });
        m_pWidgets->addWidget(m_pPages[i]);

        eng::ListView *pList = eng::ListView::create();
        pList->setDirection(1);
        pList->setTag(i);
        pList->setContentSize(listSize);
        pList->setGravity(eng::ListViewGravity::Left);
        pList->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { selectedPlayersListItemEvent(s, t); });
        // Page 0 starts as the live one. The other lists are hidden, deaf to touch and placed
        // elsewhere, the same three-part state that ShowPage maintains later.
        const bool bShown = i == 0;
        pList->setVisible(bShown);
        pList->setTouchEnabled(bShown);
        pList->setBounceEnabled(bShown);
        if (bShown)
            pList->setPosition(F("KuiPlayerFun.AutoLayout.PositionExpr.324.0", "N0"),
                               F("KuiPlayerFun.AutoLayout.PositionExpr.381.0", "N0"));
        else
            pList->setPosition(F("KuiPlayerFun.AutoLayout.PositionExpr.331.0", "N0"),
                               F("KuiPlayerFun.AutoLayout.PositionExpr.390.0", "N0"));
        m_pWidgets->addWidget(pList);
        pList->jumpToBottom();
        m_pLists[i] = pList;
    }
    m_pPages[0]->setTitleColor(kYellow);
}

eng::ListView *KuiPlayerFun::pageList(int nPage) const {
    // Out of range gives null, which MessageArrival relies on to drop a row for a page that does
    // not exist.
    return nPage >= 0 && nPage < PAGE_COUNT ? m_pLists[nPage] : nullptr;
}

eng::Button *KuiPlayerFun::pageButton(int nPage) const {
    return nPage >= 0 && nPage < PAGE_COUNT ? m_pPages[nPage] : nullptr;
}

eng::Button *KuiPlayerFun::funcButton(int nTag) const {
    // Tested first because the close button is kept outside m_pFunc, whose valid tags are 0 to 2.
    if (nTag == FUNC_CLOSE)
        return m_pClose;
    return nTag >= 0 && nTag < 3 ? m_pFunc[nTag] : nullptr;
}

// Returns a readable string for any index, never null, so callers can test its first character
// before using it as a channel name.
const char *KuiPlayerFun::PageChannel(int nPage) {
    static const char *const s_Channels[PAGE_COUNT] = {"CH_NEARBY", "CH_WORLD", "CH_FACTION", "CH_TEAM",
                                                       "CH_JABBER", "CH_TONG",  "CH_MISSION", ""};
    return nPage >= 0 && nPage < PAGE_COUNT ? s_Channels[nPage] : "";
}

// The pages whose channel the player may open or close. Page 0 takes in several sources and page 4
// gets its rows from ShowMSNMessage, so neither is offered a switch.
const char *KuiPlayerFun::SwitchableChannel(int nPage) {
    switch (nPage) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        return PageChannel(nPage);
    default:
        return "";
    }
}

void KuiPlayerFun::QueryAllChannel() {
    m_Channels.QueryAllChannel();
}

void KuiPlayerFun::_removeDelegate(bool bOn) {
    // Clears a hold left by an earlier touch, so the first row after opening or closing scrolls
    // its list to the bottom again.
    m_uHoldScroll = 0;
    // The widget layer takes touches by itself and has to be switched together with this one.
    // Visibility is not changed here: closeCallBackFunc hides the panel itself, and whoever opens
    // it must show it.
    setTouchEnabled(bOn);
    if (m_pWidgets)
        m_pWidgets->setTouchEnabled(bOn);
    if (!m_pBackground)
        return;
    const char *pPlace = bOn ? "KuiPlayerFun.Generated.B" : "KuiPlayerFun.Generated.C";
    m_pBackground->setPosition(F(pPlace, "A"), F(pPlace, "B"));
    if (bOn && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, UI_SOUND_OPEN);
}

void KuiPlayerFun::closePopLayer(eng::Ref *) {
    // Takes the whole panel out of the scene, whereas closeCallBackFunc parks and hides it,
    // keeping its rows and still accepting new ones.
    removeFromParent(true);
}

void KuiPlayerFun::closeCallBackFunc(eng::Ref *) {
    _removeDelegate(false);
    setVisible(false);
}

void KuiPlayerFun::RetitlePages() {
    for (int i = 0; i < PAGE_COUNT; ++i) {
        if (!m_pPages[i])
            continue;
        // Yellow is the current page, grey a channel the player has closed, white the rest. The
        // current page stays yellow even when its channel is closed.
        eng::Color3B colour = i == m_nCurPage ? kYellow : kWhite;
        const char *pSwitch = SwitchableChannel(i);
        if (i != m_nCurPage && pSwitch[0]) {
            // A negative index means the channel is not among the active ones; its page then stays
            // white, since there is no subscription to show.
            const int n = m_Channels.FindActivateChannelIndex(pSwitch);
            if (n >= 0 && !m_Channels.GetChannelSubscribe(n))
                colour = kGrey;
        }
        m_pPages[i]->setTitleColor(colour);
    }
    eng::Button *pSwitchButton = m_pFunc[FUNC_SWITCH_CHANNEL];
    if (!pSwitchButton)
        return;
    // The second half sets up the switch button for the current page. Its title names what a tap
    // will do, not the present state: a subscribed channel offers to close.
    const char *pSwitch = SwitchableChannel(m_nCurPage);
    const int n = pSwitch[0] ? m_Channels.FindActivateChannelIndex(pSwitch) : -1;
    pSwitchButton->setVisible(n >= 0);
    pSwitchButton->setTouchEnabled(n >= 0);
    if (n >= 0)
        pSwitchButton->setTitleText(m_Channels.GetChannelSubscribe(n) ? kCloseChannel : kOpenChannel);
}

void KuiPlayerFun::ShowPage(int nPage) {
    if (nPage < 0 || nPage >= PAGE_COUNT)
        return;
    for (int i = 0; i < PAGE_COUNT; ++i) {
        eng::ListView *pList = m_pLists[i];
        if (!pList)
            continue;
        const bool bShown = i == nPage;
        pList->setVisible(bShown);
        pList->setTouchEnabled(bShown);
        pList->setBounceEnabled(bShown);
        if (bShown)
            pList->setPosition(F("KuiPlayerFun.AutoLayout.PositionExpr.324.0", "N0"),
                               F("KuiPlayerFun.AutoLayout.PositionExpr.381.0", "N0"));
        else
            pList->setPosition(F("KuiPlayerFun.AutoLayout.PositionExpr.331.0", "N0"),
                               F("KuiPlayerFun.AutoLayout.PositionExpr.390.0", "N0"));
    }
    // Set before RetitlePages, which reads it for the yellow title and for the switch button.
    m_nCurPage = nPage;
    // Turning to a page also makes its channel the one the chat entry uses, provided the page has
    // a channel and an entry is registered.
    if (PageChannel(nPage)[0])
        if (iChatEntry *w = KChatEntryLink::Get())
            w->SetChatCurChannel(PageChannel(nPage));
    RetitlePages();
}

void KuiPlayerFun::touchPageBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!pButton)
        return;
    if (type == eng::TouchEventType::Began) {
        pButton->setTitleColor(kYellow);
        return;
    }
    if (type == eng::TouchEventType::Canceled) {
        // A cancelled touch cannot simply go back to white, because the page may be the current
        // one or a closed one; all colours are worked out again.
        RetitlePages();
        return;
    }
    if (type == eng::TouchEventType::Ended)
        ShowPage(pButton->tag());
}

void KuiPlayerFun::touchFuncBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!pButton)
        return;
    if (type == eng::TouchEventType::Began) {
        pButton->setTitleColor(kYellow);
        return;
    }
    if (type != eng::TouchEventType::Ended && type != eng::TouchEventType::Canceled)
        return;
    // The title loses its pressed colour on release and on cancel alike, but only a release inside
    // the button goes on to act.
    pButton->setTitleColor(kWhite);
    if (type != eng::TouchEventType::Ended)
        return;
    switch (pButton->tag()) {
    case FUNC_CHOOSE: {
        // One popup at a time, and none before a player was chosen from a row. popupCallback
        // clears the flag again.
        if (m_bPopupOpen || m_strChosen.empty())
            return;
        PopupLayer *p = PopupLayer::create("ui/attribute_btn_1.png", 0);
        p->setTitle(m_strChosen.c_str(), 16);
        p->setContentSize(SizeOf("KuiPlayerFun.AutoLayout.Size.520.0"));
        p->addButton(kPopupNormal, kPopupPressed, "Gửi tin", POPUP_SEND, 14, 0);
        p->addButton(kPopupNormal, kPopupPressed, "Sổ đen", POPUP_BLACK_LIST, 14, 0);
        p->addButton(kPopupNormal, kPopupPressed, "Đóng", POPUP_CLOSE, 14, 0);
        p->setCallbackFunc(this, static_cast<DialogCallback>(&KuiPlayerFun::popupCallback));
        addChild(p, 10, POPUP_TAG);
        m_bPopupOpen = true;
        return;
    }
    case FUNC_USE_CHANNEL:
        if (PageChannel(m_nCurPage)[0])
            if (iChatEntry *w = KChatEntryLink::Get())
                w->SetChatCurChannel(PageChannel(m_nCurPage));
        return;
    case FUNC_SWITCH_CHANNEL: {
        const char *pSwitch = SwitchableChannel(m_nCurPage);
        // Looked up at the moment of the tap, not remembered from RetitlePages, as the set of
        // active channels may have changed since.
        const int n = pSwitch[0] ? m_Channels.FindActivateChannelIndex(pSwitch) : -1;
        if (n < 0)
            return;
        m_Channels.SwitchChannelSubscribe(n, !m_Channels.GetChannelSubscribe(n));
        // Refreshes the button's own title, which has to name the opposite action after the
        // switch.
        RetitlePages();
        return;
    }
    case FUNC_CLOSE:
        closeCallBackFunc(pSender);
        return;
    default:
        return;
    }
}

void KuiPlayerFun::popupCallback(eng::Node *pButton) {
    // Cleared before any early return; otherwise an ignored choice would leave the flag set and
    // FUNC_CHOOSE could never open the popup again.
    m_bPopupOpen = false;
    // m_strChosen is UTF-8, so the player's own name is converted before comparing. The player can
    // neither message nor blacklist himself.
    if (!pButton || m_strChosen.empty() || m_strChosen == tcvn2utf8(g_ClientPlayerName(), 1))
        return;
    iChatEntry *w = KChatEntryLink::Get();
    if (!w)
        return;
    switch (pButton->tag()) {
    case POPUP_SEND:
        w->SetChatInputText(0, m_strChosen.c_str());
        return;
    case POPUP_BLACK_LIST:
        // The blacklist gets the name converted back to TCVN, while the input line above takes it
        // as UTF-8.
        w->SetChatBlackList(utf2tcvn(m_strChosen, 1).c_str());
        return;
    default:
        return;
    }
}

// Takes the name between the last ']' and the next ':'. In "[A]Abc: " the bracket is at 2, so
// start = 3; the colon is at 6, so the result is "Abc". Without a bracket the name starts at 0,
// and without a colon it runs to the end.
std::string KuiPlayerFun::ExtractName(const char *pPrefix, size_t nLength) {
    if (!pPrefix)
        return "";
    const size_t n = strnlen(pPrefix, nLength);
    size_t start = 0;
    for (size_t i = n; i > 0; --i)
        if (pPrefix[i - 1] == ']') {
            start = i;
            break;
        }
    // Nothing follows the bracket, or the text was empty from the start.
    if (start >= n)
        return "";
    size_t end = start;
    while (end < n && pPrefix[end] != ':')
        ++end;
    // Names hold no blank: one before the ":" marks a text that is not a player's.
    for (size_t i = start; i < end; ++i)
        if (pPrefix[i] == ' ')
            return "";
    return std::string(pPrefix + start, end - start);
}

void KuiPlayerFun::selectedPlayersListItemEvent(eng::Ref *pSender, eng::ListViewEventType type) {
    auto *pList = dynamic_cast<eng::ListView *>(pSender);
    if (!pList)
        return;
    // The finger has just come down: arriving rows must not pull the list away for HOLD_SCROLL_MS.
    // The name is taken on the event that follows.
    if (type == eng::ListViewEventType::SelectedItemStart) {
        m_uHoldScroll = IR_GetCurrentTime() + HOLD_SCROLL_MS;
        return;
    }
    eng::Widget *pRow = pList->itemAt(pList->currentSelectedIndex());
    auto *pRich = pRow ? dynamic_cast<eng::RichText *>(pRow->childByTag(ROW_TEXT_TAG)) : nullptr;
    // Element 1 is the name prefix, because MessageArrival pushes the picture first and the prefix
    // second. Changing that order would break the choice of a player.
    auto *pPrefix = pRich ? dynamic_cast<eng::RichElementText *>(pRich->elementAt(1)) : nullptr;
    if (!pPrefix)
        return;
    const std::string &text = pPrefix->text();
    const std::string name = ExtractName(text.data(), text.size());
    // A row without a player's name, or one of the player's own, leaves the previous choice in
    // place.
    if (name.empty() || name == tcvn2utf8(g_ClientPlayerName(), 1))
        return;
    m_strChosen = name;
    if (m_pFunc[FUNC_CHOOSE])
        m_pFunc[FUNC_CHOOSE]->setTitleText(name);
}

int KuiPlayerFun::GetChannelData(int &nChannelId, unsigned char &cOption1, unsigned char &cOption2, char *pText,
                                 int &nLength) {
    uint32_t uId = 0;
    const char *p = nullptr;
    int n = 0;
    // On 0 the channel id, text and length are left untouched, so the caller must check the result
    // before reading them.
    if (!m_Channels.GetChannelData(uId, cOption1, cOption2, p, n))
        return 0;
    nChannelId = static_cast<int>(uId);
    // The draw step's buffer holds a typed line and more.
    n = std::min<int>(n, CHANNEL_TEXT_COPY_MAX);
    // The buffer needs CHANNEL_TEXT_COPY_MAX + 1 bytes, as the terminator goes behind the last
    // copied one. With a null pText the caller still gets the id and the length.
    if (pText) {
        std::memcpy(pText, p, static_cast<size_t>(n));
        pText[n] = 0;
    }
    // The length after the cut, so it matches what was copied and not what is queued.
    nLength = n;
    return 1;
}

void KuiPlayerFun::PopChannelData(int nChannelId) {
    m_Channels.PopChannelData(static_cast<uint32_t>(nChannelId));
}

int KuiPlayerFun::NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                           const char *pAttachment, int nFlags) {
    if (m_Channels.GetChannelCount() <= 0)
        return 0;
    const int n = m_Channels.GetChannelIndex(nChannelId);
    if (n < 0)
        return 1;
    KRowTexts &t = RowTexts();
    KuiChatList::NamePrefixInto(t.prefix, pSender, nFlags);
    if (pText && nLength > 0)
        t.text.assign(pText, strnlen(pText, static_cast<size_t>(nLength)));
    else
        t.text.clear();
    const std::string &prefix = t.prefix, &text = t.text;
    struct KRow {
        int nList, nKind;
    };
    struct KPosition {
        const char *pPicture;
        KRow rows[2];
        int nRows;
    };
    static const KPosition kPositions[PAGE_COUNT] = {
        {"ui/chat/ch_nearby.png", {{0, 10}, {0, 0}}, 1}, {"ui/chat/ch_team.png", {{0, 7}, {3, -1}}, 2},
        {"ui/chat/ch_global.png", {{0, 4}, {1, -1}}, 2}, {"ui/chat/ch_faction.png", {{0, 8}, {2, -1}}, 2},
        {"ui/chat/ch_default.png", {{0, 9}, {7, 0}}, 2}, {"ui/chat/ch_local.png", {{0, 5}, {0, 0}}, 1},
        {"ui/chat/ch_tong.png", {{0, 6}, {5, -1}}, 2},   {"ui/chat/ch_mission.png", {{0, 13}, {6, -1}}, 2},
    };
    const int r = m_Channels.GetChannelResourceIndex(n);
    if (r < 0 || r >= PAGE_COUNT) {
        MessageArrival("ui/chat/ch_default.png", prefix.c_str(), text.c_str(), pAttachment, 0, 11, 0);
        return 1;
    }
    const KPosition &pos = kPositions[r];
    for (int i = 0; i < pos.nRows; ++i) {
        const KRow &row = pos.rows[i];
        const int nValue = row.nList == 0 && row.nKind == 6 && (nFlags & KuiChatList::FLAG_GUILD_MASTER) ? 2 : 0;
        MessageArrival(pos.pPicture, prefix.c_str(), text.c_str(), pAttachment, row.nList, row.nKind, nValue);
    }
    return 1;
}

int KuiPlayerFun::FilterTextColor(char *pText, int nLength) {
    if (!pText || nLength <= 0)
        return 0;
    // Each pass works in place on the length the previous one returned, so the text can shrink
    // from kind to kind.
    for (unsigned char cKind : {10, 2, 3, 4, 5, 6, 7})
        nLength = TClearSpecialCtrlInEncodedText(pText, nLength, cKind);
    // Brought to 0 before it is used as an index. When nothing was removed the terminator lands at
    // the original length, so the buffer needs one byte more than nLength.
    if (nLength < 0)
        nLength = 0;
    pText[nLength] = 0;
    return nLength;
}

void KuiPlayerFun::MessageArrival(const char *pPicture, const char *pPrefix, const char *pText, const char *pAttachment,
                                  int nPage, int nKind, int nValue) {
    eng::ListView *pList = pageList(nPage);
    if (!pList)
        return;
    while (pList->items().size() > PAGE_ROWS_MAX)
        pList->removeItem(0);
    // A full page's oldest row comes back as the newest, its text and button set again.
    eng::Widget *pRow = nullptr;
    eng::RichText *pRich = nullptr;
    eng::Button *pButton = nullptr;
    if (pList->items().size() == PAGE_ROWS_MAX) {
        pRow = pList->itemAt(0);
        pRich = dynamic_cast<eng::RichText *>(pRow->childByTag(ROW_TEXT_TAG));
        pButton = dynamic_cast<eng::Button *>(pRow->childByTag(ROW_BUTTON_TAG));
        if (pRich && pButton) {
            pList->moveItemToEnd(0);
        } else {
            pList->removeItem(0);
            pRow = nullptr;
            pRich = nullptr;
            pButton = nullptr;
        }
    }
    const bool bNew = !pRow;
    eng::Color3B nameColour, textColour;
    RowColours(nPage, nKind, nValue, &nameColour, &textColour);
    const float fWidth = pList->contentSize().width - 10;
    if (bNew) {
        pRich = eng::RichText::create();
        pRich->ignoreContentAdaptWithSize(false);
    }
    pRich->setContentSize(eng::Size(fWidth, ROW_TEXT_HEIGHT));
    KRowTexts &t = RowTexts();
    pRich->setImageElement(0, 0, kWhite, 255, pPicture ? pPicture : "");
    tcvn2utf8Into(t.utf8Prefix, pPrefix, pPrefix ? std::strlen(pPrefix) : 0);
    pRich->setTextElement(1, 1, nameColour, 255, t.utf8Prefix, kRowFont, ROW_FONT);
    const bool bMarkup = (nPage == 0 && nKind == 9) || nPage == PAGE_SYSTEM;
    tcvn2utf8Into(t.utf8Text, pText, pText ? std::strlen(pText) : 0);
    static const std::string s_font(kRowFont); // made once, not for every line
    Emoji::setRichElements(bMarkup, pRich, 2, t.utf8Text, pAttachment, textColour, s_font, ROW_FONT);
    pRich->formatText();
    const eng::Size rendered = pRich->renderedSize();
    const int nRows = std::max(1, pRich->rowCount());
    const eng::Size rowSize(fWidth, std::max<float>(rendered.height, ROW_TEXT_HEIGHT));
    pRich->setContentSize(rowSize);
    pRich->setAnchorPoint(Anchor("KuiPlayerFun.AutoLayout.Anchor.1006.0"));
    pRich->setPosition(F("KuiPlayerFun.Generated.D", "A"), F("KuiPlayerFun.Generated.D", "B"));

    if (bNew) {
        pRow = eng::Layout::create();
        pButton = eng::Button::create();
        pButton->setName("TextButton");
        pButton->setScale9Enabled(true);
        pButton->setTouchEnabled(true);
        pButton->setTitleFontSize(ROW_FONT);
        pButton->setAnchorPoint(Anchor("KuiPlayerFun.AutoLayout.Anchor.1024.0"));
    }
    pRow->setContentSize(rowSize);
    pButton->setContentSize(eng::Size(rowSize.width - 50, ROW_TEXT_HEIGHT));
    // On the single line, or lower by the rows the text wrapped into.
    const float fLine = static_cast<float>(KuiLayout::Div(ROW_TEXT_HEIGHT, G("KuiPlayerFun.Generated.F", "B")));
    pButton->setPosition(static_cast<float>(KuiLayout::Div(rowSize.width, G("KuiPlayerFun.Generated.F", "A")) +
                                            G("KuiPlayerFun.Generated.E", "A")),
                         static_cast<float>(rowSize.height - fLine - (nRows - 1) * ROW_TEXT_HEIGHT +
                                            G("KuiPlayerFun.Generated.E", "B")));
    if (bNew) {
        pRow->addChild(pRich, 2, ROW_TEXT_TAG);
        pRow->addChild(pButton, 1, ROW_BUTTON_TAG);
        pList->pushBackCustomItem(pRow);
    }
    // 0: no touch holds the list.
    if (m_uHoldScroll == 0 || !IsDeadlineAhead(m_uHoldScroll, IR_GetCurrentTime())) {
        pList->refreshView();
        pList->jumpToBottom();
    }
}

void KuiPlayerFun::ShowMSNMessage(const char *pSender, const char *pReceiver, const char *pText, int nLength,
                                  const char *pAttachment) {
    if (!pSender || !pReceiver || !pText)
        return;
    char text[MSN_TEXT_SIZE] = {};
    // Limited to one byte less than the buffer, whose zero fill then ends the text. A length of 0
    // or less copies nothing, and the row shows just the name.
    const size_t n = nLength > 0 ? strnlen(pText, std::min<size_t>(static_cast<size_t>(nLength), sizeof(text) - 1)) : 0;
    std::memcpy(text, pText, n);
    FilterTextColor(text, static_cast<int>(n));
    const std::string own = g_ClientPlayerName();
    char prefix[64];
    // For a message the player sent, the prefix is the receiver, so a tap on the row chooses the
    // other side of the talk and not the player.
    if (own == pSender) {
        std::snprintf(prefix, sizeof(prefix), "%s: ", pReceiver);
        // Page 0 takes kind 12 with the variant as value, the private page takes the variant as
        // kind; both lead RowColours to the same colour, here (255, 226, 168).
        MessageArrival("ui/chat/ch_self.png", prefix, text, pAttachment, PAGE_ALL, 12, 1);
        MessageArrival("ui/chat/ch_self.png", prefix, text, pAttachment, PAGE_PRIVATE, 1, 0);
        return;
    }
    std::snprintf(prefix, sizeof(prefix), "%s: ", pSender);
    iChatEntry *pWorld = KChatEntryLink::Get();
    // Without a chat entry friendship cannot be asked, and the sender is shown as a stranger.
    if (pWorld && pWorld->IsMyFriend(pSender)) {
        MessageArrival("ui/chat/ch_friend.png", prefix, text, pAttachment, PAGE_ALL, 12, 2);
        MessageArrival("ui/chat/ch_friend.png", prefix, text, pAttachment, PAGE_PRIVATE, 2, 0);
        // The private-message sound is played for friends; a stranger's message arrives silently.
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, UI_SOUND_PRIVATE);
    } else {
        MessageArrival("ui/chat/ch_stranger.png", prefix, text, pAttachment, PAGE_ALL, 12, 0);
        MessageArrival("ui/chat/ch_stranger.png", prefix, text, pAttachment, PAGE_PRIVATE, 0, 0);
    }
}
