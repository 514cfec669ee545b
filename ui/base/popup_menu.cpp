/*
 * Shows a column of buttons over the whole window and reports one choice. create() builds a
 * transparent window-sized layer holding a widget layer and a list, the opener adds its buttons,
 * and onEnter shifts them into their final place. A finished list selection and a touch that
 * reaches the menu itself both go to select(), which calls the opener once and removes the menu.
 * The second passes null, meaning nothing was chosen.
 */
#include "ui/base/popup_menu.h"

#include "platform/engine/button.h"
#include "platform/engine/director.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"

namespace {

const char *const kFile = kPanelsLayoutFile;

constexpr auto F = &KuiPanelLayout::G;

} // namespace

PopupMenu *PopupMenu::create(eng::Ref *pTarget, DialogCallback pCallback) {
    PopupMenu *p = eng::createObject<PopupMenu>();
    if (!p)
        return nullptr;
    // Needs m_pBackground and m_listSize, which init() sets.
    p->addDialogData();
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    PlayDialogOpenSound();
    return p;
}

bool PopupMenu::init() {
    if (!eng::Layer::init())
        return false;
    m_listSize = eng::Director::instance().winSize();
    m_pBackground = eng::ColorLayer::create(eng::Color4B(0, 0, 0, 0), m_listSize.width, m_listSize.height);
    if (!m_pBackground)
        return false;
    m_pBackground->setPosition(0, 0);
    addChild(m_pBackground);
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    setTouchEnabled(true);
    scheduleUpdate();
    return true;
}

void PopupMenu::addDialogData() {
    // One below the menu's own priority, so the entries are asked about a touch before
    // ccTouchBegan can dismiss the menu.
    m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    if (!m_pWidgets)
        return;
    m_pList = eng::ListView::create();
    if (!m_pList)
        return;
    m_pList->setTouchEnabled(false);
    m_pList->setBounceEnabled(true);
    m_pList->setContentSize(m_listSize);
    m_pList->setPosition(0, 0);
    m_pList->setGravity(eng::ListViewGravity::CenterHorizontal);
    m_pList->addEventListener([this](eng::Ref *, eng::ListViewEventType type) {
        if (type != eng::ListViewEventType::SelectedItemEnd)
            return;
        // The button noted when the touch began is preferred. Without one, the button is looked up
        // by name in the list's selected entry; if that fails too, null is passed on and the menu
        // closes with no choice.
        eng::Node *pChosen = m_pPressed;
        if (!pChosen) {
            eng::Widget *pEntry = m_pList->itemAt(m_pList->currentSelectedIndex());
            pChosen = pEntry ? pEntry->childByName(kButtonName) : nullptr;
        }
        select(pChosen);
    });
    m_pWidgets->addWidget(m_pList);
}

bool PopupMenu::addButton(const char *pNormal, const char *pPressed, const char *pTitle, int nTag,
                          const eng::Color3B &color, int nKind, uint8_t nOpacity, bool bScale9) {
    (void)pPressed; // the pressed look is the normal picture
    (void)nKind;
    (void)bScale9;
    // There is no list if addDialogData stopped early; each button is then refused.
    if (!m_pList)
        return false;
    eng::Button *pButton = eng::Button::create();
    eng::Layout *pEntry = eng::Layout::create();
    if (!pButton || !pEntry)
        return false;
    pButton->setName(kButtonName);
    pButton->setTouchEnabled(true);
    pButton->loadTextureNormal(pNormal ? pNormal : "");
    pButton->addTouchEventListener([this](eng::Ref *pSender, eng::TouchEventType type) {
        // Only notes the button; the choice is made by the list's own event. A cancelled touch
        // clears the note so that it cannot be taken for a later choice.
        if (type == eng::TouchEventType::Began)
            m_pPressed = dynamic_cast<eng::Node *>(pSender);
        else if (type == eng::TouchEventType::Canceled)
            m_pPressed = nullptr;
    });
    pButton->setOpacity(nOpacity);
    // Read after the picture is loaded, since the entry takes its width from the button.
    const float entryWidth = pButton->contentSize().width;
    pEntry->setContentSize(eng::Size(entryWidth, ENTRY_HEIGHT));
    const char *s = "PopupLayer.Generated.H";
    pButton->setPosition(static_cast<float>(KuiLayout::Div(entryWidth, F(s, "A"))),
                         static_cast<float>(KuiLayout::Div(ENTRY_HEIGHT, F(s, "B"))));
    pEntry->addChild(pButton);
    m_pList->pushBackCustomItem(pEntry);
    pButton->setTag(nTag);
    pButton->setTitleText(pTitle ? pTitle : "");
    pButton->setTitleColor(color);
    pButton->setTitleFontSize(TITLE_FONT_SIZE);
    m_pList->refreshView();
    m_pList->jumpToBottom();
    return true;
}

// Works out to half the window height less one entry height for each entry after the first. If
// ENTRY_HEIGHT were 80, a window of 640 with 3 entries would give 80 * (4 - 3 + 1) = 160. With 6
// entries the result is -80, which becomes 0.
int PopupMenu::ColumnOffset(float fWindowHeight, int nEntries) {
    const int offset = KuiLayout::ToInt(ENTRY_HEIGHT * (fWindowHeight * 0.5 / ENTRY_HEIGHT - nEntries + 1));
    return offset < 0 ? 0 : offset;
}

void PopupMenu::onEnter() {
    eng::Layer::onEnter();
    if (m_pList) {
        const int n = static_cast<int>(m_pList->items().size());
        // Waits until entry because the offset depends on how many buttons were added.
        const int offset = ColumnOffset(eng::Director::instance().winSize().height, n < 1 ? 1 : n);
        const char *s = "PopupLayer.Generated.I";
        for (eng::Widget *pEntry : m_pList->items()) {
            eng::Node *pButton = pEntry->childByName(kButtonName);
            if (!pButton)
                continue;
            const eng::Size e = pEntry->contentSize();
            // Computed afresh from the entry's size, not from the current position, so entering
            // again does not add the offset twice. The entries stay where the list put them; only
            // the buttons inside move.
            pButton->setPosition(static_cast<float>(KuiLayout::Div(e.width, F(s, "A"))),
                                 static_cast<float>(KuiLayout::Div(e.height, F(s, "B")) - offset));
        }
    }
    setPosition(static_cast<float>(F("PopupLayer.Generated.J", "A")), static_cast<float>(F("PopupLayer.Generated.J", "B")));
}

bool PopupMenu::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    select(nullptr);
    // The menu is dismissed but the touch is not claimed.
    return false;
}

void PopupMenu::select(eng::Node *pChosen) {
    if (m_bClosed)
        return;
    // Set first so that a callback leading back here does nothing; the opener hears of one choice
    // at most.
    m_bClosed = true;
    // Held until the end, as the callback or the removal may drop the last other reference.
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(pChosen);
    removeFromParent(true);
    release();
}
