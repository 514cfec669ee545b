/*
 * Shows a dimmed layer with a scrolling list of portraits, leaving out those whose sex mark equals
 * the male flag, and sends the picked number to the game core. create opens the panel and has
 * addDialogData fill it; init must have made m_pRoot by then, since the widgets hang from it. Each
 * list cell holds a button whose name and tag carry the portrait's identity to selectedItemEvent.
 * Picking a portrait and releasing the close button both end in closePopLayer. Positions and sizes
 * come from sections of the layout file.
 */
#include "ui/character/portrait.h"

#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/spr_frames.h"
#include "ui/base/ui_base.h"

namespace {

const char *const F = KuiPortrait::kLayoutFile;
using namespace KuiColour;
// Held in TCVN, so it has to pass through tcvn2utf8 before a widget can show it.
constexpr auto kClose = g_MakeTcvn("Đóng");

eng::Size SizeOf(const char *pSection) {
    // The layout stores a size as a point: x is the width and y the height.
    const eng::Vec2 v = KuiLayout::Point(F, pSection, "Size");
    return eng::Size(v.x, v.y);
}

} // namespace

// Has to stay in portrait order with PORTRAIT_COUNT entries, because addDialogData reads entry n -
// 1 for portrait n.
const int KuiPortrait::s_PortraitSexTable[PORTRAIT_COUNT] = {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1,
                                                             1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0};

KuiPortrait *KuiPortrait::create(bool bMale, eng::Ref *pTarget, KuiCallbackN pCallback) {
    // The fill step runs as a callback inside Open, so bMale is captured by reference only for the
    // length of this call.
    return Open<KuiPortrait>(pTarget, pCallback, false, [&](KuiPortrait *q) { q->addDialogData(bMale); });
}

bool KuiPortrait::init() {
    if (!eng::Layer::init())
        return false;
    m_WinSize = visibleSize;
    const eng::Size size = SizeOf("Portrait.Root");
    // Black at alpha 150 of 255, so what lies behind stays visible but darkened.
    m_pRoot = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 150), size.width, size.height);
    if (!m_pRoot)
        return false;
    ApplyLayoutToNode(m_pRoot, F, "Portrait.Root");
    addChild(m_pRoot);
    m_RootPos = m_pRoot->position();
    m_RootSize = m_pRoot->contentSize();
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

bool KuiPortrait::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    return KuiTouchOnBackground(pTouch, m_pRoot);
}

void KuiPortrait::addDialogData(bool bMale) {
    eng::WidgetLayer *pWidgets = eng::WidgetLayer::create();
    if (!pWidgets)
        return;
    m_pRoot->addChild(pWidgets);
    if (eng::Button *pClose = eng::Button::create("ui/attribute_btn_1.png", "ui/attribute_btn_2.png")) {
        pClose->setTouchEnabled(true);
        pClose->setTitleFontSize(14);
        pClose->setTitleText(tcvn2utf8(kClose.c_str(), 1));
        pClose->setAnchorPoint(KuiLayout::Point(F, "KuiRoleState.AutoLayout.Anchor.2327.0", "AnchorPoint"));
        ApplyLayoutInParent(pClose, m_pRoot, F, "Portrait.Close");
        pClose->setTag(TAG_CLOSE);
        pClose->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { oktouchEvent(s, t); });
        pWidgets->addWidget(pClose);
    }
    m_pList = eng::ListView::create();
    if (!m_pList)
        return;
    m_pList->setTouchEnabled(true);
    m_pList->setBounceEnabled(true);
    // The size is set before the layout is applied, so the list already has its extent when it is
    // placed in the root.
    m_pList->setContentSize(SizeOf("Portrait.List"));
    ApplyLayoutInParent(m_pList, m_pRoot, F, "Portrait.List");
    m_pList->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { selectedItemEvent(s, t); });
    m_pList->setGravity(eng::ListViewGravity::CenterHorizontal);
    pWidgets->addWidget(m_pList);

    const eng::Size item = SizeOf("Portrait.Item");
    const char *E = "KuiRoleState.AutoLayout.PointExpr.2371.0";
    const double n0 = KuiLayout::Float(F, E, "N0"), n1 = KuiLayout::Float(F, E, "N1");
    // A male character gives 1 and so skips the entries marked 1; a female one gives 0 and skips
    // those marked 0.
    const int nMale = bMale ? 1 : 0;
    for (int n = 1; n <= PORTRAIT_COUNT; ++n) {
        // Offered when the portrait's sex mark differs from the male flag.
        if (s_PortraitSexTable[n - 1] == nMale)
            continue;
        char path[FACE_PATH_SIZE] = {};
        // A portrait without a path, or without a texture further down, is left out altogether, so
        // the list has no blank cells and a row's index says nothing about its portrait number.
        if (!g_UiBase.GetCurFacePath(n, path, sizeof path))
            continue;
        const std::string lower = g_LowerAscii(path);
        int w = 0, h = 0, frames = 0;
        eng::Texture *t = _getinidata.getinidata_one(lower.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
        if (!t)
            continue;
        const std::string key = "portrait:" + lower;
        // The button refers to its picture by this key instead of a file name, so the texture must
        // be registered before the button is created.
        eng::TextureCache::instance().addTexture(key, t);
        eng::Button *pButton = eng::Button::create(key, key, key, eng::TextureResType::Plist);
        eng::Layout *pCell = pButton ? eng::Layout::create() : nullptr;
        if (!pCell)
            continue;
        // selectedItemEvent finds the button inside its cell by this name, and the tag set below
        // gives it the portrait.
        pButton->setName(kItemName);
        pButton->setTouchEnabled(true);
        // The tag is the zero-based table index; selectedItemEvent adds 1 to get the portrait
        // number back.
        pButton->setTag(n - 1);
        pButton->setContentSize(item);
        pButton->setPosition(static_cast<float>(KuiLayout::Div(item.width, n0)),
                             static_cast<float>(KuiLayout::Div(item.height, n1)));
        pCell->setContentSize(item);
        pCell->addChild(pButton);
        m_pList->pushBackCustomItem(pCell);
    }
    m_pList->refreshView();
    m_pList->jumpToBottom();
}

void KuiPortrait::selectedItemEvent(eng::Ref *, eng::ListViewEventType type) {
    // Only the end of a selection counts, so the start of a touch on a row sends nothing.
    if (type != eng::ListViewEventType::SelectedItemEnd || !m_pList)
        return;
    eng::Widget *pItem = m_pList->itemAt(m_pList->currentSelectedIndex());
    eng::Node *pButton = pItem ? pItem->childByName(kItemName) : nullptr;
    if (!pButton)
        return;
    // The number comes from the tag, not the row index. For a male character with every picture
    // loaded the rows begin 1, 2, 7, so row index 2 has tag 6 and sends 7. The tag is read before
    // the panel closes; without a core shell the panel just closes.
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_SELECT_PORTRAIT, static_cast<uintptr_t>(pButton->tag() + 1), 0);
    closePopLayer(nullptr);
}

void KuiPortrait::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!pButton)
        return;
    // Goes on only once KuiTitleButtonReleased reports a release; the title is then set back to
    // white whatever the tag.
    if (!KuiTitleButtonReleased(pButton, type))
        return;
    pButton->setTitleColor(kWhite);
    if (pButton->tag() == TAG_CLOSE)
        closePopLayer(nullptr);
}

void KuiPortrait::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}
