/*
 * Lets the player pick a hue with a slider while a preview of the character is redrawn in it. init
 * builds the panel; addDialogData then reads style, kind and hue from the opening parameter and
 * adds the preview node, the slider and the buttons. update passes those three values to
 * DrawCustom, and the parts arrive in DrawPrimitives, which keeps one child sprite per tag. Moving
 * the slider only changes m_nHue, so the next update shows it; the hue is sent when the change
 * button is released.
 */
#include "ui/base/sel_color.h"

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/ru_image.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/slider.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/spr_frames.h"
#include "ui/base/sprite_viewer.h"

namespace {

const char *const kBoldFont = "fonts/SanFranciscoText-BoldG2.otf";
const eng::Color3B kLabelColour(169, 211, 190);
const eng::Color3B kReleased(255, 255, 255);

enum { KIND_DRAW_MODE_LAYER = 7, KIND_WEAPON_LAYER = 6 };

// The three hue digits of the opening parameter can hold up to 999, which becomes 360 here.
int ClampHue(int n) {
    return n < 0 ? 0 : (n > KuiSelColor::HUE_MAX ? KuiSelColor::HUE_MAX : n);
}

eng::Vec2 At(const char *pSection) {
    return eng::Vec2(static_cast<float>(KuiLayout::Float(KuiSelColor::kLayoutFile, pSection, "A")),
                     static_cast<float>(KuiLayout::Float(KuiSelColor::kLayoutFile, pSection, "B")));
}

} // namespace

KuiSelColor *KuiSelColor::create(int nParam, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiSelColor>(pTarget, pCallback, false, [&](KuiSelColor *q) { q->addDialogData(nParam); });
}

bool KuiSelColor::init() {
    if (!eng::Layer::init())
        return false;
    const eng::Vec2 div = At("KuiShowSprite.Generated.D");
    m_pPanel = eng::Sprite::create("ui/selcolor.png");
    // An empty sprite stands in for a missing picture, so the code below can position it and add
    // children without a null check.
    if (!m_pPanel)
        m_pPanel = eng::Sprite::create();
    m_pPanel->setPosition(eng::Vec2(static_cast<float>(KuiLayout::Div(visibleSize.width, div.x)),
                                    static_cast<float>(KuiLayout::Div(visibleSize.height, div.y))));
    addChild(m_pPanel);
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

void KuiSelColor::addDialogData(int nParam) {
    if (!g_pCoreShell)
        return;
    m_pPreview = eng::Node::create();
    m_pPreview->setPosition(At("KuiShowSprite.Generated.E"));
    m_pPreview->setScale(
        static_cast<float>(KuiLayout::Float(kLayoutFile, "KuiShowSprite.GeneratedScale.FinalNode", "A")));
    m_pPanel->addChild(m_pPreview, 1);

    m_nStyle = ZEF_StringGetValue(4, nParam, 1);
    m_nKind = ZEF_StringGetValue(2, nParam, 3);
    m_nHue = ClampHue(ZEF_StringGetValue(3, nParam, 3));

    // Gives -129 against the panel's -128. The lower number is served first, so the slider and
    // buttons get a touch before the panel claims it.
    m_pWidgets = KuiAddWidgetLayer(m_pPanel, TOUCH_PRIORITY - 1);

    int nW = 0, nH = 0, nFrames = 0;
    const std::string gate = g_LowerAscii(utf2gbk(kGateSprite));
    // The preview and the widget layer already exist here. If the sprite does not load, the label,
    // slider and buttons are not made and slider() stays null.
    if (!_getinidata.getinidata_new(gate.c_str(), 0, &nW, &nH, &nFrames))
        return;

    static const std::string s_hueText = tcvn2utf8(g_Utf8ToTcvn("Sắc độ").c_str(), 1);
    if (eng::Label *pLabel = eng::Label::create(s_hueText, kBoldFont, 14)) {
        pLabel->setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiShowSprite.AutoLayout.Anchor.270.0", "AnchorPoint"));
        pLabel->setColor(kLabelColour);
        pLabel->setPosition(At("KuiShowSprite.Generated.F"));
        m_pWidgets->addChild(pLabel);
    }

    m_pSlider = eng::Slider::create();
    m_pSlider->loadBarTexture("ui/slider/slider3.png");
    m_pSlider->loadSlidBallTextures("ui/slider/slider2.png", "ui/slider/slider2.png", "ui/slider/slider2.png");
    m_pSlider->loadProgressBarTexture("ui/slider/slider1.png");
    m_pSlider->setPosition(At("KuiShowSprite.Generated.G"));
    // Whole percents are coarser than hues: 120 * 100 / 360 gives 33, which sliderEvent would turn
    // back into 118. Setting it before the listener is attached leaves m_nHue at 120 until the
    // slider is moved.
    m_pSlider->setPercent(m_nHue == 0 ? 0 : m_nHue * 100 / HUE_MAX);
    m_pSlider->setScale(static_cast<float>(KuiLayout::Float(kLayoutFile, "KuiShowSprite.Generated.AQ", "A")));
    m_pSlider->addEventListener([this](eng::Ref *pSender, eng::SliderEventType) { sliderEvent(pSender); });
    m_pWidgets->addWidget(m_pSlider);

    struct ButtonSpec {
        int tag;
        const char *text;
        const char *section;
    };
    // Static, so the text is converted once and the c_str pointers in the table below stay valid.
    static const std::string s_change = tcvn2utf8(g_Utf8ToTcvn("Thay đổi").c_str(), 1);
    static const std::string s_close = tcvn2utf8(g_Utf8ToTcvn("Đóng lại").c_str(), 1);
    const ButtonSpec buttons[] = {{BUTTON_CHANGE, s_change.c_str(), "KuiShowSprite.Generated.I"},
                                  {BUTTON_CLOSE, s_close.c_str(), "KuiShowSprite.Generated.J"}};
    for (const ButtonSpec &b : buttons) {
        eng::Button *pButton = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png");
        pButton->setTitleText(b.text);
        pButton->setTitleFontSize(14);
        pButton->setTag(b.tag);
        pButton->setPosition(At(b.section));
        pButton->addTouchEventListener(
            [this](eng::Ref *pSender, eng::TouchEventType t) { oktouchEvent(pSender, static_cast<int>(t)); });
        m_pWidgets->addWidget(pButton);
    }
}

void KuiSelColor::update(float) {
    if (m_bOpen && g_pCoreShell)
        g_pCoreShell->DrawCustom(0, m_nKind, m_nStyle, 0, m_nHue);
}

// Gives each kind its own tags, so parts of different kinds never share a sprite: 1 and 1001 for
// kind 1, then 6 to 8, 9 to 10, 13 to 15, 17, 18 to 19 and 20 to 22 for kinds 2 to 7. Within kind
// 5, parts 4 and 16 both use 17, so the later one drawn replaces the earlier.
int KuiSelColor::PartTag(int nKind, int nPart) {
    switch (nKind) {
    case 1:
        return nPart == 0 || nPart == 1 ? nPart * 1000 + 1 : -1;
    case 2:
        return nPart >= 5 && nPart <= 7 ? nPart + 1 : -1;
    case 3:
        return nPart == 8 || nPart == 9 ? nPart + 1 : -1;
    case 4:
        return nPart >= 12 && nPart <= 14 ? nPart + 1 : -1;
    case 5:
        return nPart == 4 || nPart == 16 ? 17 : -1;
    case 6:
        return nPart == 8 || nPart == 9 ? nPart + 10 : -1;
    case 7:
        return nPart >= 12 && nPart <= 14 ? nPart + 8 : -1;
    default:
        return -1;
    }
}

void KuiSelColor::DrawPrimitives(int nIndex, KRUImage *pImages, int nKind, int nPart, int nOrder) {
    if (!g_pGameWorld || !pImages || !m_pPreview || nIndex < 0)
        return;
    const int nTag = PartTag(nKind, nPart);
    if (nTag < 0)
        return;
    m_pPreview->setVisible(true);
    const KRUImage &r = pImages[nIndex];
    eng::Sprite *pSprite = static_cast<eng::Sprite *>(m_pPreview->childByTag(nTag));
    // In this one case nColorVariant is a colour to lay over the sprite, so the texture is asked
    // for with variant 0; otherwise the variant goes into the texture request and the sprite stays
    // white.
    const bool bTint = nKind == KIND_WEAPON_LAYER && r.nColorVariant != 0 && r.nType == KIND_DRAW_MODE_LAYER;
    eng::Texture *pTexture = nullptr;
    int nX = 0, nY = 0;
    if (r.szImage[0]) {
        const float fPanelH = m_pPanel->contentSize().height;
        // The y passed in is moved by three quarters of the panel's height: 300 for a panel 400
        // high.
        pTexture = ccgetTxtData_s(r.szImage, r.nFrame, r.oPosition.nX,
                                  r.oPosition.nY + static_cast<int>(0.75f * fPanelH), r.oPosition.nZ, &nX, &nY, 0, 1,
                                  nullptr, nullptr, 0, bTint ? 0u : static_cast<unsigned>(r.nColorVariant));
    }
    if (!pTexture) {
        // Hidden, not removed, so the sprite under this tag is ready when the part has a picture
        // again.
        if (pSprite)
            pSprite->setVisible(false);
        return;
    }
    const eng::Size size = pTexture->contentSize();
    if (!pSprite) {
        pSprite = eng::Sprite::createWithTexture(pTexture);
        pSprite->setAnchorPoint(KuiLayout::Point(kLayoutFile, "SpritePart.OriginAnchor", "AnchorPoint"));
        m_pPreview->addChild(pSprite, 2, nTag);
    } else {
        pSprite->setTexture(pTexture);
        // The new texture may differ in size, and the old rectangle would cut or overrun it.
        pSprite->setTextureRect(eng::Rect(0, 0, size.width, size.height));
    }
    pSprite->setVisible(true);
    const eng::Vec2 at = m_pPreview->position();
    // Turns a y counted down from the top into one counted up, then makes it relative to the
    // preview node. With a height of 640, nY 200, a texture 100 high and the preview at y 40, the
    // result is 300.
    pSprite->setPosition(eng::Vec2(nX - at.x, visibleSize.height - nY - size.height - at.y));
    // Replaces the order given to addChild, and follows the part's sort position on every draw.
    pSprite->setZOrder(nOrder);
    if (bTint) {
        const uint32_t c = static_cast<uint32_t>(r.nColorVariant);
        // Red is in the high byte: 0xFF8000 gives 255, 128, 0.
        pSprite->setColor(eng::Color3B((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    } else {
        // The sprite is reused, so a tint from an earlier draw has to be cleared.
        pSprite->setColor(eng::Color3B(255, 255, 255));
    }
}

void KuiSelColor::sliderEvent(eng::Ref *pSender) {
    eng::Slider *pSlider = static_cast<eng::Slider *>(pSender);
    // Multiplies before dividing: 50 gives 180 and 100 gives 360.
    m_nHue = ClampHue(pSlider->percent() * 36 / 10);
}

void KuiSelColor::oktouchEvent(eng::Ref *pSender, int nType) {
    if (!g_pCoreShell || !g_pGameWorld)
        return;
    eng::Button *pButton = static_cast<eng::Button *>(pSender);
    if (!KuiTitleButtonReleased(pButton, static_cast<eng::TouchEventType>(nType)))
        return;
    pButton->setTitleColor(kReleased);
    if (pButton->tag() == BUTTON_CHANGE) {
        g_pCoreShell->OperationRequest(CORE_OP_SELECT_COLOR, static_cast<uintptr_t>(m_nHue), 0);
        // The opener gets null here just as with the close button; the chosen hue travels only in
        // the request above.
        closePopLayer(nullptr);
    } else if (pButton->tag() == BUTTON_CLOSE) {
        closePopLayer(nullptr);
    }
}

bool KuiSelColor::ccTouchBegan(eng::Touch *touch, eng::TouchEvent *) {
    const eng::Vec2 p = m_pPanel->convertToNodeSpace(touch->location());
    const eng::Size &s = m_pPanel->contentSize();
    // A touch on the panel or its edge is claimed; one outside it is left for others.
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

void KuiSelColor::closePopLayer(eng::Node *pSender) {
    // Stops update from asking for further previews once closing has begun.
    m_bOpen = false;
    CloseModal(pSender);
}
