/*
 * Builds a message box in two stages. Before it enters the scene, create(), the setters and
 * addButton only prepare parts, which the box holds by reference. onEnter then measures the box,
 * places those parts and adds them as children, so a title or text set later is not shown until
 * the next entry. After that draw() runs the countdown, and both a pressed button and an expired
 * time end in buttonCallback, which calls the opener and removes the box.
 */
#include "ui/base/popup_layer.h"

#include <cctype>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"
#include "platform/host/log.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_layout.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kFont = "Arial";

// Bound to G, the double reader, not to KuiPanelLayout::F, so the layout sums below stay in double
// until the final cast.
constexpr auto F = &KuiPanelLayout::G;

} // namespace

void PlayDialogOpenSound() {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 0);
}

PopupLayer::PopupLayer() = default;

// Setting each slot to null makes hold() drop the reference it took.
PopupLayer::~PopupLayer() {
    setMenuButton(nullptr);
    setSpriteBackGround(nullptr);
    setSprite9BackGround(nullptr);
    setLabelTitle(nullptr);
    setLabelContentText(nullptr);
    setLabelShowTimeText(nullptr);
}

// Puts p in the slot with one reference of its own. The new object is retained before the old one
// is released, because that release could otherwise free something p depends on. Setting the same
// pointer again leaves the count alone.
template <class T> void PopupLayer::hold(T *&slot, T *p) {
    if (slot == p)
        return;
    if (p)
        p->retain();
    if (slot)
        slot->release();
    slot = p;
}

void PopupLayer::setMenuButton(eng::Menu *p) { hold(m_pMenu, p); }
void PopupLayer::setSpriteBackGround(eng::Sprite *p) { hold(m_pBackground, p); }
void PopupLayer::setSprite9BackGround(eng::Scale9Sprite *p) { hold(m_pBackground9, p); }
void PopupLayer::setLabelTitle(eng::Label *p) { hold(m_pTitle, p); }
void PopupLayer::setLabelContentText(eng::Label *p) { hold(m_pContent, p); }
void PopupLayer::setLabelShowTimeText(eng::Label *p) { hold(m_pCountdown, p); }

PopupLayer *PopupLayer::create(const char *pBackground, int nKind) {
    (void)nKind; // always a picture file
    PopupLayer *p = new PopupLayer();
    // The order matters: the backgrounds are made only once init() has succeeded. On failure the
    // box is deleted directly, since it has not yet been given to the autorelease pool.
    if (!p->init() || !p->initWithBackground(pBackground)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    PlayDialogOpenSound();
    return p;
}

bool PopupLayer::init() {
    if (!eng::Layer::init())
        return false;
    // A zero size is the mark onEnter looks for: unless the opener sets a size, the box takes that
    // of its plain picture.
    setContentSize(eng::Size());
    eng::Menu *pMenu = eng::Menu::create();
    if (!pMenu)
        return false;
    pMenu->setPosition(0, 0);
    // The menu must exist before the first addButton, as addItem uses it untested. It gets a
    // parent only in onEnter; until then this reference keeps it alive.
    setMenuButton(pMenu);
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    setTouchEnabled(true);
    return true;
}

bool PopupLayer::initWithBackground(const char *pBackground) {
    std::string file = pBackground ? pBackground : "";
    // Both forms of the background are prepared because the opener may set a size after create().
    // The plain sprite also serves as the load test: the stretchable one is tried only when it
    // succeeds. A failure is logged but does not fail the box.
    eng::Sprite *pPlain = file.empty() ? nullptr : eng::Sprite::create(file);
    eng::Scale9Sprite *pNine = pPlain ? eng::Scale9Sprite::create(file) : nullptr;
    if (!pPlain || !pNine)
        host::log(host::LogLevel::Warn, "PopupLayer", "background picture \"%s\" does not load", file.c_str());
    setSpriteBackGround(pPlain);
    setSprite9BackGround(pNine);
    return true;
}

void PopupLayer::setTitle(const char *pTitle, int nFontSize) {
    // An empty title keeps the label already set, if there is one.
    if (!pTitle || !*pTitle)
        return;
    setLabelTitle(eng::Label::create(pTitle, kFont, static_cast<float>(nFontSize)));
}

void PopupLayer::setContentText(const char *pText, int nFontSize, int nMarginX, int nMarginY) {
    if (!pText || !*pText)
        return;
    setLabelContentText(eng::Label::create(pText, kFont, static_cast<float>(nFontSize)));
    m_nMarginX = nMarginX;
    m_nMarginY = nMarginY;
}

void PopupLayer::setCallbackFunc(eng::Ref *pTarget, DialogCallback pCallback) {
    // The target is a plain pointer and is not retained, so it must outlive the box or be cleared
    // here first.
    m_pTarget = pTarget;
    m_pCallback = pCallback;
}

// Shared end of both addButton forms: tags the item, centres an optional yellow title by the
// section's divisors and puts the item in the menu. The callback receives the item, so the tag
// tells it which button was pressed. The position set here is provisional, since onEnter lays out
// the whole row again.
void PopupLayer::addItem(eng::MenuItem *pItem, const char *pTitle, int nTag, int nFontSize, const char *pTitleSection,
                         const char *pFirstSection) {
    const eng::Size win = eng::Director::instance().winSize();
    pItem->setTag(nTag);
    const eng::Size item = pItem->contentSize();
    if (pTitle && *pTitle) {
        eng::Label *pLabel = eng::Label::create(pTitle, kFont, static_cast<float>(nFontSize));
        if (pLabel) {
            pLabel->setColor(eng::Color3B(255, 255, 0));
            pLabel->setPosition(static_cast<float>(KuiLayout::Div(item.width, F(pTitleSection, "A"))),
                                static_cast<float>(KuiLayout::Div(item.height, F(pTitleSection, "B"))));
            pItem->addChild(pLabel);
        }
    }
    pItem->setPosition(static_cast<float>(KuiLayout::Div(win.width, F(pFirstSection, "N0"))),
                       static_cast<float>(KuiLayout::Div(win.height, F(pFirstSection, "N1"))));
    m_pMenu->addChild(pItem);
}

bool PopupLayer::addButton(const char *pNormal, const char *pSelected, const char *pTitle, int nTag, int nFontSize,
                           int nKind) {
    (void)nKind;
    eng::MenuItemImage *pItem = eng::MenuItemImage::create(pNormal ? pNormal : "", pSelected ? pSelected : "", "",
                                                           [this](eng::Ref *s) { buttonCallback(s); });
    if (!pItem)
        return false;
    addItem(pItem, pTitle, nTag, nFontSize, "PopupLayer.Generated.A", "PopupLayer.AutoLayout.PointExpr.122.0");
    return true;
}

bool PopupLayer::addButton(const char *pSprName, float fScale, const char *pTitle, int nTag, int nFontSize,
                           int nKind) {
    (void)nKind;
    if (!pSprName || !*pSprName)
        return false;
    std::string name = pSprName;
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int w = 0, h = 0, frames = 0;
    eng::Texture *pTex = _getinidata.getinidata_one(name.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
    if (!pTex)
        return false;
    // Two sprites share the one texture, as the normal and pressed states each need a node of
    // their own.
    eng::Sprite *pNormal = eng::Sprite::createWithTexture(pTex);
    eng::Sprite *pPressed = eng::Sprite::createWithTexture(pTex);
    if (!pNormal || !pPressed)
        return false;
    eng::MenuItemSprite *pItem =
        eng::MenuItemSprite::create(pNormal, pPressed, nullptr, [this](eng::Ref *s) { buttonCallback(s); });
    if (!pItem)
        return false;
    pItem->setScale(fScale);
    addItem(pItem, pTitle, nTag, nFontSize, "PopupLayer.Generated.B", "PopupLayer.AutoLayout.PointExpr.164.0");
    return true;
}

void PopupLayer::setShowTime(uint32_t uMs) {
    // The sum may wrap past the top of 32 bits; draw() compares in a way that allows for it.
    m_uCloseTime = IR_GetCurrentTime() + uMs;
    setLabelShowTimeText(eng::Label::create("", kFont, COUNTDOWN_FONT_SIZE));
}

void PopupLayer::onEnter() {
    eng::Layer::onEnter();
    m_winSize = eng::Director::instance().winSize();
    const double ww = m_winSize.width, wh = m_winSize.height;
    using L = KuiLayout;
    const eng::Vec2 centre(static_cast<float>(L::Div(ww, F("PopupLayer.AutoLayout.PointExpr.222.0", "N0"))),
                           static_cast<float>(L::Div(wh, F("PopupLayer.AutoLayout.PointExpr.222.0", "N1"))));

    const eng::Size content = contentSize();
    // Without a set size the plain picture is used and gives the box its size. With one, the
    // stretchable picture is resized to fit it. If the picture is missing, the first case leaves 0
    // x 0 and the second keeps the set size.
    if (content.width == 0 && content.height == 0) {
        m_boxSize = eng::Size();
        if (m_pBackground) {
            const char *s = "PopupLayer.AutoLayout.PositionExpr.229.0";
            m_pBackground->setPosition(static_cast<float>(L::Div(ww, F(s, "N0"))),
                                       static_cast<float>(L::Div(wh, F(s, "N1"))));
            // The parent test here and below keeps a second entry from adding the same child
            // twice.
            if (!m_pBackground->parent())
                addChild(m_pBackground, 0, 0);
            m_boxSize = m_pBackground->contentSize();
        }
    } else {
        m_boxSize = content;
        if (m_pBackground9) {
            const char *s = "PopupLayer.Generated.C";
            m_pBackground9->setContentSize(content);
            m_pBackground9->setPosition(static_cast<float>(L::Div(ww, F(s, "A"))),
                                        static_cast<float>(L::Div(wh, F(s, "B"))));
            if (!m_pBackground9->parent())
                addChild(m_pBackground9);
        }
    }
    const double bw = m_boxSize.width, bh = m_boxSize.height;

    if (!m_pMenu->parent())
        addChild(m_pMenu);
    const std::vector<eng::Node *> &items = m_pMenu->children();
    const size_t n = items.size();
    if (n > 0) {
        const char *s = "PopupLayer.Generated.D";
        const double a = F(s, "A"), b = F(s, "B"), c = F(s, "C"), d = F(s, "D"), e = F(s, "E");
        const eng::Vec2 anchor = L::Point(kFile, "PopupLayer.AutoLayout.Anchor.256.0", "AnchorPoint");
        const int w = L::ToInt(items[0]->contentSize().width);
        // Shares the free width equally among n + 1 gaps, taking the first button's width for all
        // of them. With a box 380 wide and two buttons of 100, the gap is (380 - 200) / 3 = 60, so
        // neighbours stand 160 apart.
        const int g = L::ToInt((bw - static_cast<double>(n) * w) / static_cast<double>(n + 1));
        for (size_t i = 0; i < n; ++i) {
            const double di = static_cast<double>(i);
            items[i]->setAnchorPoint(anchor);
            items[i]->setPosition(static_cast<float>(ww * a - bw * b + g * (di + c) + di * w),
                                  static_cast<float>(wh * d - L::Div(bh, e)));
        }
    }

    if (m_pTitle) {
        const char *s = "PopupLayer.AutoLayout.PositionExpr.272.0";
        m_pTitle->setPosition(static_cast<float>(centre.x + F(s, "N0")),
                              static_cast<float>(centre.y + L::Div(bh, F(s, "N1")) - F(s, "N2")));
        if (!m_pTitle->parent())
            addChild(m_pTitle);
    }
    if (m_pContent) {
        const char *s = "PopupLayer.Generated.F";
        m_pContent->setPosition(static_cast<float>(L::Div(ww, F(s, "A"))), static_cast<float>(L::Div(wh, F(s, "B"))));
        const double width = bw - m_nMarginX * F("PopupLayer.AutoLayout.Size.281.0", "W0");
        const double height = bh - m_nMarginY;
        // Margins larger than the box, as with a 0 x 0 one, would give negative dimensions, so
        // these stop at 0.
        m_pContent->setDimensions(static_cast<float>(width > 0 ? width : 0), static_cast<float>(height > 0 ? height : 0));
        m_pContent->setHorizontalAlignment(eng::TextHAlignment::Left);
        if (!m_pContent->parent())
            addChild(m_pContent);
    }
    if (m_pCountdown && !m_pCountdown->parent())
        addChild(m_pCountdown);
    setPosition(static_cast<float>(F("PopupLayer.Generated.G", "A")), static_cast<float>(F("PopupLayer.Generated.G", "B")));
}

void PopupLayer::onExit() { eng::Layer::onExit(); }

void PopupLayer::update(float) {}

void PopupLayer::draw() {
    // A closing time of 0 means no countdown was asked for.
    if (m_uCloseTime == 0 || m_bClosed)
        return;
    const uint32_t now = IR_GetCurrentTime();
    // The signed difference stays right when the clock wraps. With a closing time of 0x10 and now
    // at 0xFFFFFFF0, it is -32, so 32 ms remain.
    if (static_cast<int32_t>(now - m_uCloseTime) > 0) {
        buttonCallback(nullptr);
        return;
    }
    if (!m_pCountdown)
        return;
    char text[TEXT_MAX];
    // Counts started seconds: 2500 ms left gives 2500 / 1000 + 1 = 3, and the last second shows 1,
    // never 0.
    t_snprintf(text, sizeof(text), "%d giây", static_cast<int>((m_uCloseTime - now) / 1000 + 1));
    m_pCountdown->setString(tcvn2utf8(text, 1));
    using L = KuiLayout;
    const double ww = m_winSize.width, wh = m_winSize.height;
    const double bw = m_boxSize.width, bh = m_boxSize.height;
    // Measured after the new text is set, because the label's width changes with its digits and
    // the position depends on it.
    const double lw = m_pCountdown->contentSize().width, lh = m_pCountdown->contentSize().height;
    const char *p = "PopupLayer.AutoLayout.PointExpr.338.0";
    const char *q = "PopupLayer.AutoLayout.PositionExpr.339.0";
    m_pCountdown->setPosition(
        static_cast<float>(L::Div(ww, F(p, "N0")) + L::Div(bw, F(q, "N0")) - L::Div(lw, F(q, "N1")) - F(q, "N2")),
        static_cast<float>(L::Div(wh, F(p, "N1")) + L::Div(bh, F(q, "N3")) - L::Div(lh, F(q, "N4")) - F(q, "N5")));
}

// Claiming every touch is what makes the box modal.
bool PopupLayer::ccTouchBegan(eng::Touch *, eng::TouchEvent *) { return true; }

void PopupLayer::buttonCallback(eng::Ref *pSender) {
    if (m_bClosed)
        return;
    // Set before the callback, so that a second press, or an expiry during the callback, returns
    // at the top.
    m_bClosed = true;
    // Keeps the box alive through the callback and the removal, either of which may drop the last
    // other reference.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(dynamic_cast<eng::Node *>(pSender));
    removeFromParent(true);
    // May delete the box, so no member can be touched after this.
    release();
}
