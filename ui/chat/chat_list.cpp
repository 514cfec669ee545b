/*
 * Shows incoming chat lines as rows of rich text in a scrolling list over a translucent
 * background. The two MessageArrival forms take a ready prefix, while NewChannelMessageArrival
 * builds one from the sender and flags and picks the picture and kind from the channel's resource;
 * all three end in AddRow. AddRow fills a new row or the recycled oldest one, colours it through
 * KindColours and scrolls to the bottom. The texts pass through one shared set of buffers, so a
 * line must be finished before the next one starts. Channel messages need SetPlayerFun first,
 * because the channel table is reached through that panel.
 */
#include "ui/chat/chat_list.h"

#include <algorithm>
#include <cstring>

#include "base/code_page.h"
#include "platform/engine/layer.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/touch.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/layout.h"
#include "ui/base/panel_layout.h"
#include "ui/chat/chat_utf.h"
#include "ui/chat/emoji.h"
#include "ui/chat/player_fun.h"

// Set after a successful create and cleared in the destructor, so it follows the object's lifetime
// and not its visibility.
bool KuiChatList::s_bOpen = false;

namespace {

const char *const kFile = kPanelsLayoutFile;

using KuiPanelLayout::SizeOf;

// Bounded copy of a text that may be null, into out's room.
void TextInto(std::string &out, const char *p, size_t nMax) {
    // strnlen stops at nMax, so a text without a terminator is not read beyond that many bytes.
    if (p)
        out.assign(p, strnlen(p, nMax));
    else
        out.clear();
}

enum { LINE_TEXT_MAX = 10239 };

// A line's texts on their way to a row, kept between lines (main thread only): a line arriving
// is converted and laid out in their room.
struct KLineTexts {
    // AddRow receives utf8Prefix and text by reference from its callers, so while it runs it may
    // overwrite utf8Text but not those two.
    std::string prefix, titles, utf8Prefix, part, text, utf8Text;
};
KLineTexts &LineTexts() {
    static KLineTexts s_texts;
    return s_texts;
}

} // namespace

KuiChatList *KuiChatList::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiChatList *p = KuiMakeClosingLayer<KuiChatList>(pTarget, pCallback);
    if (p)
        s_bOpen = true;
    return p;
}

KuiChatList::~KuiChatList() {
    s_bOpen = false;
}

void KuiChatList::closePopLayer(eng::Ref *) {
    closeSelf();
}

bool KuiChatList::init() {
    if (!KuiClosingLayer::init())
        return false;
    const eng::Size size = SizeOf("KuiChatList.AutoLayout.Size.53.0");
    m_pBackground = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 255), size.width, size.height);
    m_pBackground->setOpacity(BACKGROUND_OPACITY);
    ApplyLayoutToNode(m_pBackground, kFile, "KuiChatList.Generated.A");
    addChild(m_pBackground);

    m_pFrame = eng::Layout::create();
    m_pFrame->setBackGroundImageScale9Enabled(true);
    m_pFrame->setBackGroundImage(kFrameImage);
    m_pFrame->setOpacity(FRAME_OPACITY);
    m_pFrame->setContentSize(size);
    ApplyLayoutToNode(m_pFrame, kFile, "KuiChatList.Generated.C");
    m_pBackground->addChild(m_pFrame);

    const char *kInset = "KuiChatList.AutoLayout.Size.312.0";
    // The list is the panel size less the W0 and H0 insets of the layout file: a 400 wide panel
    // with W0 = 10 would give a 390 wide list.
    m_pList = eng::ListView::create();
    m_pList->setDirection(1);
    m_pList->setContentSize(eng::Size(size.width - static_cast<float>(KuiLayout::Float(kFile, kInset, "W0")),
                                      size.height - static_cast<float>(KuiLayout::Float(kFile, kInset, "H0"))));
    ApplyLayoutToNode(m_pList, kFile, "KuiChatList.Generated.D");
    m_pList->setTouchEnabled(true);
    m_pList->setBounceEnabled(true);
    m_pList->setGravity(eng::ListViewGravity::Left);
    m_pBackground->addChild(m_pList);

    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    setTouchEnabled(true);
    return true;
}

// Name and text start white and each case changes only what differs. nValue matters for KIND_TONG
// (zero or not) and KIND_PRIVATE (1, 2 or anything else). Both output pointers must be valid.
void KuiChatList::KindColours(int nKind, int nValue, eng::Color3B *pName, eng::Color3B *pText) {
    const eng::Color3B kWhite(255, 255, 255), kRed(255, 0, 0);
    eng::Color3B name = kWhite, text = kWhite;
    switch (nKind) {
    case 0:
    case 1:
    case 2:
    case 3:
        name = text = kRed;
        break;
    case KIND_WORLD:
        text = eng::Color3B(148, 255, 140);
        break;
    case KIND_LOCAL:
        text = eng::Color3B(173, 255, 231);
        break;
    case KIND_TONG:
        text = nValue != 0 ? eng::Color3B(222, 117, 0) : eng::Color3B(255, 247, 0);
        break;
    case KIND_TEAM:
        text = eng::Color3B(66, 190, 255);
        break;
    case KIND_FACTION:
        text = eng::Color3B(231, 221, 165);
        break;
    case KIND_NEARBY:
        // Keeps white for both the name and the text.
        break;
    case KIND_OTHER:
        text = kRed;
        break;
    case KIND_PRIVATE:
        if (nValue == 1)
            text = eng::Color3B(255, 226, 168);
        else if (nValue == 2)
            text = eng::Color3B(255, 151, 255);
        else
            text = eng::Color3B(255, 202, 255);
        break;
    case KIND_MISSION:
        text = eng::Color3B(0, 255, 255);
        break;
    // A kind without a case of its own still gets a visible line: red name, yellow text.
    default:
        name = kRed;
        text = eng::Color3B(255, 255, 0);
        break;
    }
    *pName = name;
    *pText = text;
}

void KuiChatList::MessageArrival(int nIcon, const char *pSender, const char *pText, const char *pLink, int nChannel,
                                 int nFlag) {
    // The sender field is the whole prefix here, the channel the row kind and the flag its value.
    KLineTexts &t = LineTexts();
    // The limit counts bytes before the conversion; the UTF-8 result may be longer.
    TextInto(t.prefix, pSender, NAME_PREFIX_MAX);
    tcvn2utf8Into(t.utf8Prefix, t.prefix.data(), t.prefix.size());
    TextInto(t.text, pText, LINE_TEXT_MAX);
    // Only icon 0 brings a picture; for any other value null is passed and AddRow leaves the
    // picture element out.
    AddRow(nIcon == 0 ? "ui/chat/ch_default.png" : nullptr, t.utf8Prefix, t.text, pLink, nChannel, nFlag);
}

// The prefix must already be UTF-8, while the text is still unconverted and is turned into UTF-8
// here. Without a list the line is dropped.
void KuiChatList::AddRow(const char *pPicture, const std::string &prefix, const std::string &text, const char *pLink,
                         int nKind, int nValue) {
    if (!m_pList)
        return;
    // Brings the list down to ROWS_KEPT at most, so that the test below for exactly that count can
    // hold. If ROWS_KEPT were 3, the fourth line would reuse row 0, move it to the end and leave
    // three rows.
    while (m_pList->items().size() > static_cast<size_t>(ROWS_KEPT))
        m_pList->removeItem(0);
    eng::Layout *pRow = nullptr;
    eng::RichText *pRich = nullptr;
    if (m_pList->items().size() == static_cast<size_t>(ROWS_KEPT)) {
        pRow = dynamic_cast<eng::Layout *>(m_pList->itemAt(0));
        pRich = pRow ? dynamic_cast<eng::RichText *>(pRow->childByTag(ROW_TEXT_TAG)) : nullptr;
        if (pRich) {
            m_pList->moveItemToEnd(0);
        } else {
            m_pList->removeItem(0);
            // The removed row must not be filled again; null also makes bNew true below, so a
            // fresh row is created and added.
            pRow = nullptr;
        }
    }
    if (!pRich) {
        pRich = eng::RichText::create();
        // Keeps the size set below in force, so the text wraps at the row's width instead of
        // growing with its content.
        pRich->ignoreContentAdaptWithSize(false);
    }
    eng::Color3B name, colour;
    KindColours(nKind, nValue, &name, &colour);
    const float fWidth = m_pList->contentSize().width - 10;
    pRich->setContentSize(eng::Size(fWidth, ROW_HEIGHT));
    pRich->setAnchorPoint(KuiLayout::Point(kFile, "KuiChatList.AutoLayout.Anchor.95.0", "AnchorPoint"));
    // Counts the element slots used so far. With a picture and a prefix the message starts at slot
    // 2, with only one of them at 1, with neither at 0.
    int nElement = 0;
    if (pPicture && pPicture[0])
        pRich->setImageElement(nElement++, 0, eng::Color3B(255, 255, 255), 255, pPicture);
    if (!prefix.empty())
        pRich->setTextElement(nElement++, 1, name, 255, prefix, kFont, FONT_SIZE);
    std::string &utf8 = LineTexts().utf8Text;
    tcvn2utf8Into(utf8, text.data(), text.size());
    static const std::string s_font(kFont); // made once, not for every line
    Emoji::setRichElements(nKind == KIND_DEFAULT, pRich, nElement, utf8, pLink && pLink[0] ? pLink : nullptr, colour,
                           s_font, FONT_SIZE);
    // The first pass wraps the text at the fixed width, only to learn the height it needs.
    pRich->formatText();
    const eng::Size rendered = pRich->renderedSize();
    // Laid out again in its own size, so its rows start at its top.
    pRich->setContentSize(rendered);
    pRich->formatText();
    const bool bNew = !pRow;
    if (bNew)
        pRow = eng::Layout::create();
    // ROW_HEIGHT is the minimum: if it were 20, a text rendered 50 high would get a row of 50 and
    // one rendered 12 high a row of 20.
    pRow->setContentSize(eng::Size(
        fWidth, rendered.height > static_cast<float>(ROW_HEIGHT) ? rendered.height : static_cast<float>(ROW_HEIGHT)));
    ApplyLayoutToNode(pRich, kFile, "KuiChatList.Generated.B");
    // A recycled row is still in the list and already holds its rich text, so only a new one is
    // attached. The tag is what lets a later call find the text for reuse.
    if (bNew) {
        pRow->addChild(pRich, pRich->zOrder(), ROW_TEXT_TAG);
        m_pList->pushBackCustomItem(pRow);
    }
    // The rows are laid out first, so that the jump goes to the bottom including the new row's
    // height. The jump also happens when the player had scrolled up.
    m_pList->refreshView();
    m_pList->jumpToBottom();
}

// True turns touch and bouncing on and false turns them off, each with its own background layout.
// Visibility is not changed here, and lines still arrive while touch is off.
void KuiChatList::_removeDelegate(bool bShow) {
    if (m_pList) {
        m_pList->setTouchEnabled(bShow);
        m_pList->setBounceEnabled(bShow);
    }
    setTouchEnabled(bShow);
    if (m_pBackground)
        ApplyLayoutToNode(m_pBackground, kFile, bShow ? "KuiChatList.Generated.F" : "KuiChatList.Generated.E");
}

bool KuiChatList::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pBackground || !isVisible())
        return false;
    // Tested in the background's own coordinates, so it follows the layout that _removeDelegate
    // applied. The left and bottom edges count as inside, the right and top ones do not: with a
    // width of 300, x = 0 hits and x = 300 misses.
    const eng::Vec2 p = pTouch->locationInNode(m_pBackground);
    const eng::Size s = m_pBackground->contentSize();
    return p.x >= 0 && p.y >= 0 && p.x < s.width && p.y < s.height;
}

void KuiChatList::MessageArrival(const char *pPicture, const char *pPrefix, const char *pText, const char *pLink,
                                 int nKind, int nValue) {
    KLineTexts &t = LineTexts();
    TextInto(t.prefix, pPrefix, NAME_PREFIX_MAX);
    tcvn2utf8Into(t.utf8Prefix, t.prefix.data(), t.prefix.size());
    TextInto(t.text, pText, LINE_TEXT_MAX);
    AddRow(pPicture, t.utf8Prefix, t.text, pLink, nKind, nValue);
}

void KuiChatList::SetPlayerFun(KuiPlayerFun *pPanel) {
    m_pPlayerFun = pPanel;
}

std::string KuiChatList::NamePrefix(const char *pSender, int nFlags) {
    std::string prefix;
    NamePrefixInto(prefix, pSender, nFlags);
    return prefix;
}

// The order is coin agent title, governor title, then the sender with ": ". With the coin agent
// flag, governor value 3 and sender "An" the result reads "[Đại lý Xu][Thái thú Đại Lý]An: ".
// pSender must not point into out, which is emptied before the sender is read.
void KuiChatList::NamePrefixInto(std::string &out, const char *pSender, int nFlags) {
    static constexpr auto kCoinAgent = g_MakeTcvn("[Đại lý Xu]");
    static constexpr auto k1 = g_MakeTcvn("[Thái thú Phượng Tường]");
    static constexpr auto k2 = g_MakeTcvn("[Thái thú Thành Đô]");
    static constexpr auto k3 = g_MakeTcvn("[Thái thú Đại Lý]");
    static constexpr auto k4 = g_MakeTcvn("[Thái thú Biện Kinh]");
    static constexpr auto k5 = g_MakeTcvn("[Thái thú Tương Dương]");
    static constexpr auto k6 = g_MakeTcvn("[Thái thú Dương Châu]");
    static constexpr auto k7 = g_MakeTcvn("[Thái thú Lâm An]");
    const char *kGovernors[] = {k1.c_str(), k2.c_str(), k3.c_str(), k4.c_str(), k5.c_str(), k6.c_str(), k7.c_str()};
    out.clear();
    if (nFlags & FLAG_COIN_AGENT)
        out += kCoinAgent.c_str();
    const int nGovernor = nFlags & FLAG_GOVERNOR_MASK;
    // The masked value is a number and not a set of bits, so at most one governor title appears; 0
    // and values above 7 add none.
    if (nGovernor >= 1 && nGovernor <= 7)
        out += kGovernors[nGovernor - 1];
    if (pSender && pSender[0]) {
        out += pSender;
        out += ": ";
    }
    // The cut takes the end, so an overlong sender loses its last bytes and the ": " while the
    // titles in front stay.
    if (out.size() > NAME_PREFIX_MAX)
        out.resize(NAME_PREFIX_MAX);
}

// Returns 0 only when no player panel is set. An unknown channel drops the line and still returns
// 1, as a shown line does.
int KuiChatList::NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                          const char *pAttachment, int nFlags) {
    if (!m_pPlayerFun)
        return 0;
    KChatChannels &ch = m_pPlayerFun->channels();
    const int n = ch.GetChannelIndex(nChannelId);
    if (n < 0)
        return 1;
    struct KRow {
        const char *picture;
        int kind;
    };
    // Indexed by the channel's resource index, so the order must match the order of the resources
    // in the channel table.
    static const KRow kRows[] = {{"ui/chat/ch_nearby.png", 10}, {"ui/chat/ch_team.png", 7},
                                 {"ui/chat/ch_global.png", 4},  {"ui/chat/ch_faction.png", 8},
                                 {"ui/chat/ch_default.png", 9}, {"ui/chat/ch_local.png", 5},
                                 {"ui/chat/ch_tong.png", 6},    {"ui/chat/ch_mission.png", 13}};
    const int r = ch.GetChannelResourceIndex(n);
    // A negative index or one from 8 up falls back to the default picture with kind 11.
    const KRow row = r >= 0 && r < 8 ? kRows[r] : KRow{"ui/chat/ch_default.png", 11};
    const int nValue = row.kind == 6 && (nFlags & FLAG_GUILD_MASTER) ? 2 : 0;
    KLineTexts &t = LineTexts();
    // nLength is an upper limit: the text ends at the first zero byte if that comes sooner.
    if (pText && nLength > 0)
        t.text.assign(pText, strnlen(pText, static_cast<size_t>(nLength)));
    else
        t.text.clear();
    NamePrefixInto(t.prefix, pSender, nFlags);
    // The titles are TCVN3; the sender may be UTF-8 after a 0x12, so each part is converted alone.
    NamePrefixInto(t.titles, nullptr, nFlags);
    tcvn2utf8Into(t.utf8Prefix, t.titles.data(), t.titles.size());
    const size_t nTitles = t.titles.size();
    // The prefix begins with the same titles, so their length is where the sender starts. For
    // "[Đại lý Xu]An: " the titles take 11 bytes in TCVN3 and the remaining 4 are converted on
    // their own. If the length limit left no sender, the part is empty.
    tcvn2utf8Into(t.part, t.prefix.data() + std::min(nTitles, t.prefix.size()),
                  t.prefix.size() > nTitles ? t.prefix.size() - nTitles : 0);
    t.utf8Prefix += t.part;
    AddRow(row.picture, t.utf8Prefix, t.text, pAttachment, row.kind, nValue);
    return 1;
}
