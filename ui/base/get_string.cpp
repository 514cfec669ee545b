/*
 * Builds and runs a modal dialog that takes one line of input, in either of two looks. The title
 * decides: one that parses as a captcha title gives a timed picture with letters, anything else a
 * plain input bar. Both looks end with the edit box in m_pEdit and two buttons leading to the
 * confirm and cancel handlers. These put the outcome in the edit box's tag and then close the
 * dialog with that box, so the opener gets result and text from one node. For a captcha, update()
 * counts down and marks the expiry that confirming then respects.
 */
#include "ui/base/get_string.h"

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/world/core_time.h"
#include "platform/engine/clipping_node.h"
#include "platform/engine/draw_node.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"
#include "platform/engine/time_of_day.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/captcha_title.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
constexpr float kEditFontSize = 24;
constexpr float kTitleFontSize = 12;
constexpr float kTimeFontSize = 14;
constexpr uint8_t kNoiseOpacity = 150;

// Frame of a .spr picture under its GBK path, lower-cased; null when it does not load.
eng::Sprite *SprFrame(const char *pUtf8Path, int nFrame) {
    const std::string path = g_SprPakPath(pUtf8Path);
    int w = 0, h = 0, frames = 0;
    eng::Texture *pTex = _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
    return pTex ? eng::Sprite::createWithTexture(pTex) : nullptr;
}

// Frame 0 is the normal look and frame 1 the pressed one. Either missing gives null, on which both
// builders return false.
eng::MenuItemSprite *SprButton(const char *pPath, eng::MenuItem::Callback callback) {
    eng::Sprite *pNormal = SprFrame(pPath, 0);
    eng::Sprite *pSelected = pNormal ? SprFrame(pPath, 1) : nullptr;
    if (!pNormal || !pSelected)
        return nullptr;
    return eng::MenuItemSprite::create(pNormal, pSelected, nullptr, std::move(callback));
}

using KuiPanelLayout::Anchor;

} // namespace

KuiGetString *KuiGetString::create(const char *pTitle, const char *pHint, const char *pInitial, int nMinLen,
                                   int nMaxLen, int nLimit, bool bHide, eng::Ref *pTarget, DialogCallback pCallback) {
    // The builders leave m_pEdit null or m_nButtons at 0 when they stop early, so this check
    // accepts only a dialog that can be answered and closed.
    return Open<KuiGetString>(pTarget, pCallback, true, [&](KuiGetString *q) {
        return q->addDialogData(pTitle, pHint, pInitial, nMinLen, nMaxLen, nLimit, bHide) && q->m_pEdit &&
               q->m_nButtons >= 2;
    });
}

bool KuiGetString::init() {
    if (!eng::Layer::init())
        return false;
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

// The limits are stored before a builder runs, because both builders pass m_nMaxLen to the edit
// box. nLimit has two meanings: the seconds allowed for a captcha, otherwise the highest number
// accepted or one of the negative LIMIT_ codes for text.
bool KuiGetString::addDialogData(const char *pTitle, const char *pHint, const char *pInitial, int nMinLen, int nMaxLen,
                                 int nLimit, bool bHide) {
    m_nMinLen = nMinLen;
    m_nMaxLen = nMaxLen;
    const std::string title = pTitle ? pTitle : "";
    std::string str;
    if (ParseCaptchaTitle(title.data(), title.size(), &str)) {
        // The clock counts milliseconds: a limit of 60 puts the deadline 60000 ms ahead.
        m_uDeadline = IR_GetCurrentTime() + static_cast<uint32_t>(nLimit) * 1000u;
        m_nLimit = nLimit;
        m_bTimed = true;
        m_bExpired = false;
        return buildCaptcha(str);
    }
    m_nLimit = nLimit;
    m_bTimed = false;
    return buildInputBar(pTitle, pHint, pInitial, bHide);
}

// Adds the background to the dialog first and the rest beneath it, returning false at the first
// part it cannot do without. Only the title label may be missing.
bool KuiGetString::buildInputBar(const char *pTitle, const char *pHint, const char *pInitial, bool bHide) {
    eng::Sprite *pBg = SprFrame(kInputBar, 0);
    if (!pBg)
        return false;
    ApplyLayoutToNode(pBg, kFile, "GetString.Dialog.Root");
    pBg->setScale(static_cast<float>(KuiLayout::Float(kFile, "GetString.Dialog.Root", "Scale")));
    addChild(pBg);
    m_pBackground = pBg;

    eng::MenuItemSprite *pOk = SprButton(kInputOk, [this](eng::Ref *s) { confirmCallBackFunc(s); });
    if (!pOk)
        return false;
    ApplyLayoutToNode(pOk, kFile, "GetString.Dialog.Ok");
    eng::MenuItemSprite *pCancel = SprButton(kInputCancel, [this](eng::Ref *s) { cancelCallBackFunc(s); });
    if (!pCancel)
        return false;
    ApplyLayoutToNode(pCancel, kFile, "GetString.Dialog.Close");
    eng::Menu *pMenu = eng::Menu::create({pOk, pCancel});
    if (!pMenu)
        return false;
    m_nButtons = 2;
    // Placed only once pBg has its picture, since the section may shift the menu by a fraction of
    // the parent's content size.
    ApplyLayoutInParent(pMenu, pBg, kFile, "GetString.Dialog.Menu");
    pBg->addChild(pMenu);

    const eng::Size bg = pBg->contentSize();
    eng::Label *pTitleLabel = eng::Label::create(tcvn2utf8(pTitle ? pTitle : "", 1), kFont, kTitleFontSize,
                                                 eng::Size(bg.width, 0), eng::TextHAlignment::Center);
    if (pTitleLabel) {
        pTitleLabel->setAnchorPoint(Anchor("KuiGetString.AutoLayout.Anchor.249.0"));
        ApplyLayoutInParent(pTitleLabel, pBg, kFile, "GetString.Dialog.Title");
        pTitleLabel->setColor(kYellow);
        pBg->addChild(pTitleLabel, 1);
    }

    const eng::Vec2 size = KuiLayout::Point(kFile, "GetString.Dialog.Edit", "Size");
    eng::EditBox *pEdit = eng::EditBox::create(eng::Size(size.x, size.y));
    if (!pEdit)
        return false;
    pEdit->setPlaceHolder(tcvn2utf8(pHint ? pHint : "", 1));
    pEdit->setMaxLength(m_nMaxLen);
    pEdit->setText(tcvn2utf8(pInitial ? pInitial : "", 1));
    pEdit->setFontColor(kWhite);
    pEdit->setFontSize(kEditFontSize);
    ApplyLayoutToNode(pEdit, kFile, "GetString.Dialog.Edit");
    // A limit other than the two text codes means a number is wanted, so the numeric input mode is
    // chosen. Hiding the text depends on bHide alone, not on LIMIT_HIDDEN_TEXT.
    if (m_nLimit != LIMIT_TEXT && m_nLimit != LIMIT_HIDDEN_TEXT)
        pEdit->setInputMode(eng::EditBoxInputMode::Numeric);
    else
        pEdit->setInputMode(eng::EditBoxInputMode::Any);
    if (bHide)
        pEdit->setInputFlag(eng::kEditBoxFlagPassword);
    pEdit->setReturnType(eng::kEditBoxReturnDone);
    pEdit->setDelegate(this);
    pBg->addChild(pEdit);
    m_pEdit = pEdit;
    return true;
}

bool KuiGetString::buildCaptcha(const std::string &str) {
    eng::Sprite *pBox = eng::Sprite::create(kCaptchaBox);
    if (!pBox)
        return false;
    ApplyLayoutToNode(pBox, kFile, "GetString.Captcha.Root");
    addChild(pBox);
    m_pBackground = pBox;

    eng::MenuItemSprite *pOk = SprButton(kCaptchaOk, [this](eng::Ref *s) { confirmCallBackFunc(s); });
    if (!pOk)
        return false;
    ApplyLayoutToNode(pOk, kFile, "GetString.Captcha.Ok");
    eng::MenuItemSprite *pClose = SprButton(kCaptchaClose, [this](eng::Ref *s) { cancelCallBackFunc(s); });
    if (!pClose)
        return false;
    ApplyLayoutToNode(pClose, kFile, "GetString.Captcha.Close");
    eng::Menu *pMenu = eng::Menu::create({pOk, pClose});
    if (!pMenu)
        return false;
    m_nButtons = 2;
    ApplyLayoutInParent(pMenu, pBox, kFile, "GetString.Captcha.Menu");
    pBox->addChild(pMenu);

    const eng::Vec2 clipSize = KuiLayout::Point(kFile, "GetString.Captcha.Clipper", "Size");
    eng::DrawNode *pStencil = eng::DrawNode::create();
    eng::ClippingNode *pClipper = eng::ClippingNode::create(pStencil);
    if (pStencil && pClipper) {
        // The stencil is a filled rectangle from (0, 0) to the layout's Size; whatever part of the
        // letters or noise falls outside it is cut off.
        const eng::Vec2 rect[4] = {eng::Vec2(0, 0), eng::Vec2(clipSize.x, 0), eng::Vec2(clipSize.x, clipSize.y),
                                   eng::Vec2(0, clipSize.y)};
        pStencil->drawPolygon(rect, 4, eng::Color4F(1, 1, 1, 1), 1, eng::Color4F(1, 1, 1, 1));
        pClipper->setAnchorPoint(Anchor("KuiGetString.AutoLayout.Anchor.126.0"));
        pClipper->setContentSize(eng::Size(clipSize.x, clipSize.y));
        ApplyLayoutToNode(pClipper, kFile, "GetString.Captcha.Clipper");
        pBox->addChild(pClipper);

        CaptchaTextLayout layout;
        const char *t = "GetString.Captcha.Text";
        layout.nFontSize = KuiLayout::ToInt(KuiLayout::Float(kFile, t, "FontSize"));
        layout.dCharGap = KuiLayout::Float(kFile, t, "CharGap");
        layout.dStartX = KuiLayout::Float(kFile, t, "StartX");
        layout.nMinChars = KuiLayout::ToInt(KuiLayout::Float(kFile, t, "MinChars"));
        layout.nRandomY = KuiLayout::ToInt(KuiLayout::Float(kFile, t, "RandomY"));
        layout.dA = KuiLayout::Float(kFile, "KuiGetString.Generated.A", "A");
        layout.dB = KuiLayout::Float(kFile, "KuiGetString.Generated.A", "B");
        layout.dC = KuiLayout::Float(kFile, "KuiGetString.Generated.A", "C");
        layout.dClipperHeight = clipSize.y;
        // Each letter becomes a label of its own, so that it can have its own angle, place and
        // colour; one that cannot be created is skipped.
        for (const CaptchaLetter &l : LayoutCaptchaLetters(str, layout)) {
            eng::Label *pLetter = eng::Label::create(l.text, kFont, static_cast<float>(layout.nFontSize));
            if (!pLetter)
                continue;
            pLetter->setRotation(static_cast<float>(l.nRotation));
            pLetter->setPosition(static_cast<float>(l.x), static_cast<float>(l.y));
            pLetter->setColor(eng::Color3B(l.r, l.g, l.b));
            pClipper->addChild(pLetter);
        }
        char noise[40];
        // Picks one of three pictures by the current second: at 10500 ms, 10 % 3 + 1 gives
        // layer2.png.
        t_snprintf(noise, sizeof(noise), "ui/captcha/layer%d.png",
                   static_cast<int>((eng::timeOfDayMs() / 1000) % 3) + 1);
        m_noise = noise;
        if (eng::Sprite *pNoise = eng::Sprite::create(m_noise)) {
            pNoise->setAnchorPoint(Anchor("KuiGetString.AutoLayout.Anchor.163.0"));
            pNoise->setOpacity(kNoiseOpacity);
            pClipper->addChild(pNoise);
        }
    }

    const eng::Vec2 size = KuiLayout::Point(kFile, "GetString.Captcha.Edit", "Size");
    eng::EditBox *pEdit = eng::EditBox::create(eng::Size(size.x, size.y));
    if (!pEdit)
        return false;
    pEdit->setAnchorPoint(Anchor("KuiGetString.AutoLayout.Anchor.168.0"));
    pEdit->setPlaceHolder(tcvn2utf8("Nhập chuỗi hiển thị", 1));
    pEdit->setText("");
    pEdit->setFontColor(kWhite);
    pEdit->setFontSize(kEditFontSize);
    pEdit->setMaxLength(m_nMaxLen);
    ApplyLayoutToNode(pEdit, kFile, "GetString.Captcha.Edit");
    pEdit->setReturnType(eng::kEditBoxReturnDone);
    pEdit->setDelegate(this);
    pBox->addChild(pEdit);
    m_pEdit = pEdit;

    // Starts empty; update() fills it in.
    m_pTimeLabel = eng::Label::create("", kFont, kTimeFontSize);
    if (m_pTimeLabel) {
        m_pTimeLabel->setAnchorPoint(Anchor("KuiGetString.AutoLayout.Anchor.180.0"));
        ApplyLayoutToNode(m_pTimeLabel, kFile, "GetString.Captcha.TimeText");
        m_pTimeLabel->setColor(kYellow);
        pBox->addChild(m_pTimeLabel);
    }
    return true;
}

// The only place where m_bExpired becomes true. It needs an open, timed dialog, the core facade
// and the time label, and otherwise leaves everything as it is.
void KuiGetString::update(float) {
    if (!m_bOpen || !g_pCoreShell || !m_bTimed || !m_pTimeLabel)
        return;
    const uint32_t now = IR_GetCurrentTime();
    char text[TEXT_MAX];
    // Whole seconds, cut down: 2500 ms left shows 2, and the last 999 ms show 0 before the expiry
    // text takes over.
    if (IsDeadlineAhead(m_uDeadline, now)) {
        t_snprintf(text, sizeof(text), "Thời gian còn lại %d giây", static_cast<int>((m_uDeadline - now) / 1000));
    } else {
        t_snprintf(text, sizeof(text), "Đã vượt quá thời gian");
        m_bExpired = true;
    }
    m_pTimeLabel->setString(tcvn2utf8(text, 1));
}

// Closes the dialog as confirmed only if the length is within the limits; otherwise it stays open
// for the input to be corrected. Each path that closes sets the tag first, because the opener is
// handed the edit box on closing and reads the tag from it.
void KuiGetString::confirmCallBackFunc(eng::Ref *) {
    if (!m_pEdit)
        return;
    // A captcha confirmed too late counts as cancelled, whatever was typed.
    if (m_bTimed && m_bExpired) {
        m_pEdit->setTag(TAG_CANCELLED);
        closePopLayer(m_pEdit);
        return;
    }
    const size_t len = m_pEdit->text().size();
    // The comparison is unsigned, so a negative minimum is taken as 0 and a negative maximum as no
    // maximum; cast directly, -1 would become a huge number. With limits 4 and 16, a length of 3
    // is refused and 4 accepted.
    if (len < static_cast<size_t>(m_nMinLen < 0 ? 0 : m_nMinLen) ||
        (m_nMaxLen >= 0 && len > static_cast<size_t>(m_nMaxLen)))
        return;
    m_pEdit->setTag(TAG_CONFIRMED);
    closePopLayer(m_pEdit);
}

void KuiGetString::cancelCallBackFunc(eng::Ref *) {
    if (!m_pEdit)
        return;
    m_pEdit->setTag(TAG_CANCELLED);
    closePopLayer(m_pEdit);
}

// Rewrites the text as a number no larger than the limit: with a limit of 100, 250 becomes 100 and
// 30 stays 30. Captchas are left out because m_nLimit holds seconds there, and texts because they
// are not numbers.
void KuiGetString::editBoxEditingDidEnd(eng::EditBox *pBox) {
    if (!pBox || m_bTimed || m_nLimit == LIMIT_TEXT || m_nLimit == LIMIT_HIDDEN_TEXT)
        return;
    const int typed = pBox->intValue();
    pBox->setIntValue(typed < m_nLimit ? typed : m_nLimit);
}

void KuiGetString::closePopLayer(eng::Node *pNode) {
    CloseModal(pNode);
}
