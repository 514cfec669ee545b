/*
 * Builds the notice in two stages and takes it down again. init loads and places the background,
 * then addDialogData hangs the back button and the label on it, using the size init stored. The
 * button leads through mainCancelCallback to closePopLayer, which shows the hidden layer and hands
 * over to CloseModal.
 */
#include "ui/base/connect_info.h"

#include <cstring>
#include <vector>

#include "base/code_page.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/layout.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"

namespace {

const char *const kFile = kPanelsLayoutFile;

constexpr auto F = &KuiPanelLayout::G;

} // namespace

KuiConnectInfo *KuiConnectInfo::create(const char *pText, eng::Node *pHidden, eng::Ref *pTarget,
                                       DialogCallback pCallback) {
    KuiConnectInfo *p = eng::createObject<KuiConnectInfo>();
    if (!p)
        return nullptr;
    // Needs the background from init, which is the parent of both the button and the label.
    p->addDialogData(pText);
    p->m_pHidden = pHidden;
    if (pHidden)
        pHidden->setVisible(false);
    p->Opened(pTarget, pCallback);
    return p;
}

bool KuiConnectInfo::ShowIn(eng::Node *pCaller, const char *pText, eng::Node *pHidden, eng::Ref *pTarget,
                            DialogCallback pCallback) {
    // Removing the old notice by its tag does not pass through closePopLayer, so its layer is
    // shown here and its callback is not called. pHidden should therefore be the layer the old
    // notice hid.
    if (pHidden)
        pHidden->setVisible(true);
    pCaller->removeChildByTag(CALLER_TAG, true);
    KuiConnectInfo *p = create(pText, pHidden, pTarget, pCallback);
    if (!p)
        return false;
    pCaller->addChild(p, CALLER_Z, CALLER_TAG);
    return true;
}

bool KuiConnectInfo::init() {
    if (!eng::Layer::init())
        return false;
    TakeTouches(TOUCH_PRIORITY);
    const eng::Size win = eng::Director::instance().winSize();
    const std::vector<eng::Texture *> frames = g_LoadSprFrames(kBackgroundSprite);
    if (frames.empty())
        return false;
    // Only the first frame of the sprite file is used.
    m_pBackground = eng::Sprite::createWithTexture(frames[0]);
    if (!m_pBackground)
        return false;
    const char *s = "KuiConnectInfo.Generated.A";
    const float texH = m_pBackground->contentSize().height;
    // For example, a window height of 640, a picture height of 200, B = 2, C = 2 and D = 10 give y
    // = 320 - 100 + 10 = 230.
    m_pBackground->setPosition(
        static_cast<float>(KuiLayout::Div(win.width, F(s, "A"))),
        static_cast<float>(KuiLayout::Div(win.height, F(s, "B")) - KuiLayout::Div(texH, F(s, "C")) + F(s, "D")));
    m_pBackground->setScale(static_cast<float>(F("KuiConnectInfo.GeneratedScale.A", "A")));
    addChild(m_pBackground);
    m_bgSize = m_pBackground->contentSize();
    m_bgOrigin = m_pBackground->position();
    return true;
}

void KuiConnectInfo::addDialogData(const char *pText) {
    if (eng::MenuItemSprite *pBack = g_CreateSprMenuItem(kBackSprite, 0, 1, 2)) {
        pBack->setCallback([this](eng::Ref *s) { mainCancelCallback(s); });
        const char *s = "KuiConnectInfo.CancelButton";
        eng::Vec2 offset;
        char text[KuiLayout::VALUE_TEXT_MAX + 1] = {};
        // The offset is optional: a missing or unreadable one counts as zero.
        if (!KuiLayout::OptionalString(kFile, s, "Offset", text, sizeof(text)) ||
            !KuiLayout::ParsePair(text, std::strlen(text), &offset))
            offset = eng::Vec2();
        const eng::Vec2 align = KuiLayout::Point(kFile, s, "ContentAlign");
        const eng::Vec2 vo = eng::Director::instance().visibleOrigin();
        const eng::Size bs = pBack->contentSize();
        // The alignment is a share of the button's own size: a width of 80 and 0.5 move it 40 to
        // the right of the visible origin, before the offset.
        pBack->setPosition(bs.width * align.x + vo.x + offset.x, bs.height * align.y + vo.y + offset.y);
        m_pMenu = eng::Menu::create({pBack});
        if (m_pMenu) {
            m_pMenu->setPosition(0, 0);
            m_pBackground->addChild(m_pMenu, Z_CONTENT);
        }
    }
    m_pLabel = eng::Label::create("", kFont, TEXT_FONT_SIZE);
    if (!m_pLabel)
        return;
    const char *s = "KuiConnectInfo.Generated.B";
    m_pLabel->setPosition(static_cast<float>(KuiLayout::Div(m_bgSize.width, F(s, "A"))),
                          static_cast<float>(KuiLayout::Div(m_bgSize.height, F(s, "B"))));
    m_pBackground->addChild(m_pLabel, Z_CONTENT);
    // A null text shows as an empty line.
    m_pLabel->setString(tcvn2utf8(pText ? pText : "", 1));
}

bool KuiConnectInfo::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    return true;
}

// The callback gets a null node, not the button.
void KuiConnectInfo::mainCancelCallback(eng::Ref *) {
    closePopLayer(nullptr);
}

// Once the notice is closed, a further press must not show the layer or call back again. The layer
// is made visible before CloseModal, so the callback already finds it shown.
void KuiConnectInfo::closePopLayer(eng::Node *pNode) {
    if (m_bClosed)
        return;
    if (m_pHidden)
        m_pHidden->setVisible(true);
    CloseModal(pNode);
}
