/*
 * Builds a small modal prompt and hands its answer back as the edit field itself. Opening has two
 * stages that must run in this order: init makes the background and claims touches, then
 * addDialogData hangs the title, field and buttons on that background and can still refuse. Either
 * button writes its outcome into the field's tag and goes on to closePopLayer, which passes the
 * field to CloseModal.
 */
#include "ui/social/tong_get_string.h"

#include "base/code_page.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kFont = "fonts/SanFranciscoText-BoldG2.otf";

} // namespace

// The lambda captures the arguments by reference, so it has to run before create returns.
KuiTongGetString *KuiTongGetString::create(bool bEditable, const char *pTitle, const char *pPlaceholder, int nMinLen,
                                           int nMaxLen, int nKind, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiTongGetString>(pTarget, pCallback, true, [&](KuiTongGetString *q) {
        return q->addDialogData(bEditable, pTitle, pPlaceholder, nMinLen, nMaxLen, nKind);
    });
}

bool KuiTongGetString::init() {
    if (!eng::Layer::init())
        return false;
    m_pBackground = g_CreateSprFrameSprite(kBackground, 0);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(static_cast<float>(KuiLayout::Float(kFile, "TongGetString.Root", "Scale")));
    m_pBackground->setAnchorPoint(eng::Vec2(0, 0));
    addChild(m_pBackground);
    setContentSize(m_pBackground->contentSize());
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

bool KuiTongGetString::addDialogData(bool bEditable, const char *pTitle, const char *pPlaceholder, int nMinLen,
                                     int nMaxLen, int nKind) {
    if (!g_pCoreShell)
        return false;
    m_nMinLen = nMinLen;
    m_nMaxLen = nMaxLen;
    m_nKind = nKind;
    eng::Sprite *pOk = g_CreateSprFrameSprite(kOkSprite, 0);
    eng::Sprite *pOkSel = g_CreateSprFrameSprite(kOkSprite, 1);
    eng::Sprite *pNo = g_CreateSprFrameSprite(kCancelSprite, 0);
    eng::Sprite *pNoSel = g_CreateSprFrameSprite(kCancelSprite, 1);
    // Tested before a menu item or label is made, so a refusal leaves nothing but the background
    // behind.
    if (!pOk || !pOkSel || !pNo || !pNoSel)
        return false;
    eng::MenuItemSprite *pOkItem =
        eng::MenuItemSprite::create(pOk, pOkSel, nullptr, [this](eng::Ref *s) { confirmCallBackFunc(s); });
    ApplyLayoutToNode(pOkItem, kFile, "TongGetString.Ok");
    eng::MenuItemSprite *pNoItem =
        eng::MenuItemSprite::create(pNo, pNoSel, nullptr, [this](eng::Ref *s) { cancelCallBackFunc(s); });
    ApplyLayoutToNode(pNoItem, kFile, "TongGetString.Close");
    m_pMenu = eng::Menu::create({pOkItem, pNoItem});
    m_pBackground->addChild(m_pMenu);
    ApplyLayoutInParent(m_pMenu, m_pBackground, kFile, "TongGetString.Menu");
    // The panel's own ccTouchBegan accepts whatever it is offered at -128. The menu takes -129 so
    // that it is asked first; at the same or a later place its buttons could lose their taps to
    // the panel.
    m_pMenu->setTouchPriority(TOUCH_PRIORITY - 1);

    const eng::Size bg = m_pBackground->contentSize();
    m_pTitle = eng::Label::create(tcvn2utf8(pTitle ? pTitle : "", 1), kFont, 12, eng::Size(bg.width, 0),
                                  eng::TextHAlignment::Center);
    m_pTitle->setAnchorPoint(KuiLayout::Point(kFile, "KuiTongGetString.AutoLayout.Anchor.132.0", "AnchorPoint"));
    m_pTitle->setColor(eng::Color3B(255, 255, 0));
    m_pBackground->addChild(m_pTitle, 1);
    ApplyLayoutInParent(m_pTitle, m_pBackground, kFile, "TongGetString.Title");

    const eng::Vec2 size = KuiLayout::Point(kFile, "TongGetString.Edit", "Size");
    m_pEdit = eng::EditBox::create(eng::Size(size.x, size.y));
    m_pEdit->setPlaceHolder(tcvn2utf8(pPlaceholder ? pPlaceholder : "", 1));
    m_pEdit->setFontColor(eng::Color3B(255, 255, 255));
    m_pEdit->setFontSize(24);
    m_pEdit->setMaxLength(nMaxLen);
    m_pEdit->setInputMode(eng::EditBoxInputMode::Any);
    m_pEdit->setReturnType(eng::kEditBoxReturnDone);
    // A field that is not editable still shows its text, and the confirm button works as before.
    m_pEdit->setEnabled(bEditable);
    m_pEdit->setDelegate(this);
    ApplyLayoutToNode(m_pEdit, kFile, "TongGetString.Edit");
    m_pBackground->addChild(m_pEdit);
    return true;
}

void KuiTongGetString::confirmCallBackFunc(eng::Ref *) {
    if (!m_pEdit)
        return;
    // The kind must differ from CANCELLED: a kind of -1 would reach the callback looking like a
    // cancel.
    m_pEdit->setTag(m_nKind);
    closePopLayer(m_pEdit);
}

void KuiTongGetString::cancelCallBackFunc(eng::Ref *) {
    if (!m_pEdit)
        return;
    m_pEdit->setTag(CANCELLED);
    closePopLayer(m_pEdit);
}

void KuiTongGetString::closePopLayer(eng::Node *pSender) {
    if (!m_bOpen)
        return;
    // Cleared before CloseModal, so a second tap or a callback that comes back here stops at the
    // test above and the result is reported once.
    m_bOpen = false;
    CloseModal(pSender);
}
