/*
 * Shows a message or question popup and turns the pressed button into a request to the core or the
 * game world. The kind given at creation decides both which buttons appear and, carried as each
 * button's tag, which action runs. A string key on the button tells acceptance from refusal.
 * init() builds the background first, since the text and buttons added afterwards are placed
 * inside it. A completed press runs the action and then closes the popup, in that order.
 */
#include "ui/character/information.h"

#include <cstring>

#include "base/code_page.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/popup_layer.h"
#include "ui/base/reconnect_answer.h"
#include "ui/base/spr_frames.h"
#include "ui/base/sprite_viewer.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kBoldFont = "fonts/SanFranciscoText-BoldG2.otf";
using namespace KuiColour;

// The captions are the system's TCVN3 texts; labels show them in UTF-8.
constexpr auto kReviveHome = g_MakeTcvn("Về thành dưỡng sức");
constexpr auto kAgree = g_MakeTcvn("Đồng ý");
constexpr auto kRefuseText = g_MakeTcvn("Từ chối");
constexpr auto kAtOnce = g_MakeTcvn("Lập tức");
constexpr auto kQuit = g_MakeTcvn("Thoát");

const char *const kCentre = "Information.ButtonCenter";
const char *const kLeft = "Information.ButtonLeft";
const char *const kRight = "Information.ButtonRight";

} // namespace

KuiInformation *KuiInformation::create(const char *pText, int nKind, const KUiPlayerItem *pPlayer, eng::Ref *pTarget,
                                       KuiCallbackN pCallback) {
    return Open<KuiInformation>(pTarget, pCallback, true,
                                [&](KuiInformation *q) { q->addDialogData(pText, nKind, pPlayer); });
}

bool KuiInformation::init() {
    if (!eng::Layer::init())
        return false;
    const std::string path = g_LowerAscii(utf2gbk(kBackground));
    // Flags of 2 leave out the frame offset and screen flag 1 skips the map conversion; only the
    // texture is wanted, so the position outputs are null.
    eng::Texture *pTexture = ccgetTxtData_s(path.c_str(), 0, 0, 0, 0, nullptr, nullptr, 2, 1, nullptr, nullptr);
    // The text and the buttons hang on the background, so the popup cannot be initialised without
    // it.
    if (!pTexture)
        return false;
    m_pBackground = eng::Sprite::createWithTexture(pTexture);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(static_cast<float>(KuiLayout::Float(kFile, "Information.Root", "Scale")));
    ApplyLayoutToNode(m_pBackground, kFile, "Information.Root");
    addChild(m_pBackground);
    // Kept for addDialogData(), which derives the width of the text box from it.
    m_BackgroundSize = m_pBackground->contentSize();
    m_BackgroundAt = m_pBackground->position();
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

void KuiInformation::addDialogData(const char *pText, int nKind, const KUiPlayerItem *pPlayer) {
    m_Text = pText ? pText : "";
    m_nKind = nKind;
    // The record is copied because the answer is sent only when a button is pressed, by which time
    // the caller's own may be gone. With no player, m_Player keeps its initial state.
    if (pPlayer)
        m_Player = *pPlayer;

    const double dFont = KuiLayout::Float(kFile, "Information.Text", "FontSize");
    const double dPadding = KuiLayout::Float(kFile, "Information.Text", "WidthPadding");
    const double dHeight = KuiLayout::Float(kFile, "Information.Text", "Height");
    const double dW0 = KuiLayout::Float(kFile, "KuiInformation.AutoLayout.Size.83.0", "W0");
    // The text box is the background's width less the padding times W0: a width of 400, padding of
    // 10 and W0 of 2 leave 380. The height comes straight from the layout.
    const eng::Size box(static_cast<float>(m_BackgroundSize.width - dPadding * dW0), static_cast<float>(dHeight));
    m_pLabel = eng::Label::create(tcvn2utf8(m_Text, 1), kBoldFont, static_cast<float>(KuiLayout::ToInt(dFont)), box,
                                  eng::TextHAlignment::Left);
    if (m_pLabel) {
        m_pLabel->setColor(kYellow);
        m_pLabel->setAnchorPoint(KuiLayout::Point(kFile, "KuiInformation.AutoLayout.Anchor.85.0", "AnchorPoint"));
        ApplyLayoutInParent(m_pLabel, m_pBackground, kFile, "Information.Text");
        m_pBackground->addChild(m_pLabel);
    }

    // The button layer gets a priority one below the popup's own, so the two do not share a value.
    // It must exist before the switch, as addButton() puts its buttons into it.
    m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);

    // Kinds with nothing to refuse get one centred button. In the pairs, both buttons carry the
    // same tag and differ only in their key.
    switch (nKind) {
    case INFORMATION_KIND_REVIVE_HOME:
        addButton(kReviveHome.c_str(), kCentre, nKind, kAccept);
        break;
    case INFORMATION_KIND_FATAL:
    case INFORMATION_KIND_NOTICE:
        addButton(kAgree.c_str(), kCentre, nKind, kAccept);
        break;
    case INFORMATION_KIND_COUNTDOWN:
        addButton(kAtOnce.c_str(), kLeft, nKind, kAccept);
        addButton(kQuit.c_str(), kRight, nKind, kRefuse);
        break;
    // Invitations, requests and any kind not listed above are shown as a question with agree and
    // refuse.
    default:
        addButton(kAgree.c_str(), kLeft, nKind, kAccept);
        addButton(kRefuseText.c_str(), kRight, nKind, kRefuse);
        break;
    }
}

void KuiInformation::addButton(const char *pCaption, const char *pSection, int nTag, const char *pKey) {
    eng::Button *pButton = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png");
    // If the button cannot be created it is left out and the rest of the popup still appears.
    if (!pButton)
        return;
    pButton->setTouchEnabled(true);
    pButton->setTitleText(tcvn2utf8(pCaption, 1));
    pButton->setScale(static_cast<float>(KuiLayout::Float(kFile, "Information.Button", "Scale")));
    ApplyLayoutInParent(pButton, m_pBackground, kFile, pSection);
    pButton->setTag(nTag);
    // The key is how button() finds the button and how touchEvent() tells an acceptance from a
    // refusal.
    pButton->setStringTag(pKey);
    // The listener captures the popup itself, so the button must not outlive it.
    pButton->addTouchEventListener(
        [this](eng::Ref *pSender, eng::TouchEventType t) { touchEvent(pSender, static_cast<int>(t)); });
    m_pWidgets->addWidget(pButton);
}

eng::Button *KuiInformation::button(const char *pKey) const {
    // Null until addDialogData() has built the layer, and also for a key this kind of popup does
    // not use, such as kRefuse on a notice.
    if (!m_pWidgets || !pKey)
        return nullptr;
    for (eng::Node *p : m_pWidgets->children()) {
        auto *pButton = dynamic_cast<eng::Button *>(p);
        if (pButton && pButton->stringTag() == pKey)
            return pButton;
    }
    return nullptr;
}

void KuiInformation::touchEvent(eng::Ref *pSender, int nType) {
    // Without the core shell or the game world a press is ignored altogether, and the popup stays
    // open.
    if (!g_pCoreShell || !g_pGameWorld)
        return;
    auto *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!pButton)
        return;
    // Other touch stages stop here, so one press runs the action once.
    if (!KuiTitleButtonReleased(pButton, static_cast<eng::TouchEventType>(nType)))
        return;
    pButton->setTitleColor(kWhite);
    // The action has to come before the close: it passes the address of m_Player, which belongs to
    // this popup.
    runAction(pButton->tag(), pButton->stringTag() == kAccept);
    buttonCallBackFunc(pButton);
}

// Maps the kind to its request. For invitations and applications a refusal is sent too, as 0, so
// the other side gets an answer either way. A notice or an unknown kind sends nothing, and its
// buttons merely close the popup.
void KuiInformation::runAction(int nTag, bool bAccept) {
    // The facade copies what it sends: the player record may be the popup's own.
    const uintptr_t uPlayer = reinterpret_cast<uintptr_t>(&m_Player);
    const int nAccept = bAccept ? 1 : 0;
    switch (nTag) {
    case INFORMATION_KIND_REVIVE_HOME:
        // The popup for this kind has a single button, so bAccept is not consulted.
        g_pCoreShell->OperationRequest(CORE_OP_REVIVE, 0, 1);
        break;
    case INFORMATION_KIND_TEAM_INVITE:
        g_pCoreShell->TeamOperation(CORE_TEAM_ANSWER_INVITE, uPlayer, nAccept);
        break;
    case INFORMATION_KIND_TEAM_APPLY:
        g_pCoreShell->TeamOperation(CORE_TEAM_ANSWER_APPLY, uPlayer, nAccept);
        break;
    case INFORMATION_KIND_FRIEND_REQUEST:
        // Only the answer: the server's result reaches the friend list through its own message.
        g_pCoreShell->OperationRequest(CORE_OP_FRIEND_REPLY, uPlayer, nAccept);
        break;
    case INFORMATION_KIND_TRADE_INVITE:
        g_pCoreShell->OperationRequest(CORE_OP_TRADE_INVITE_REPLY, uPlayer, nAccept);
        break;
    case INFORMATION_KIND_GAME_INVITE:
        g_pCoreShell->OperationRequest(CORE_OP_GAME_INVITE_REPLY, uPlayer, nAccept);
        break;
    case INFORMATION_KIND_TONG_APPLY:
        g_pCoreShell->TongOperation(CORE_TONG_ACCEPT_MEMBER, uPlayer, nAccept);
        break;
    case INFORMATION_KIND_FATAL:
        // Quits whatever the key, as this kind offers only the one button.
        g_pGameWorld->NotifyToQuitGame();
        break;
    case INFORMATION_KIND_COUNTDOWN:
        if (bAccept) {
            // If no object is registered to take the answer, accepting does nothing beyond closing
            // the popup.
            if (iReconnectAnswer *pScene = KReconnectAnswerLink::Get())
                pScene->NotifyToReconnect();
        } else {
            g_pGameWorld->NotifyToQuitGame();
        }
        break;
    default:
        break;
    }
}

void KuiInformation::buttonCallBackFunc(eng::Ref *pSender) {
    // The pressed button is passed along as the sender, unlike in KuiShowPic, which closes with
    // none.
    closePopLayer(dynamic_cast<eng::Node *>(pSender));
}

void KuiInformation::closePopLayer(eng::Node *pSender) {
    // Cleared first, so the popup already counts as closed while CloseModal() runs.
    m_bOpen = false;
    CloseModal(pSender);
}
