/*
 * Shows the servers as a grid of buttons, keeps the chosen one in the common setting file and
 * opens the login scene; it makes no connection itself. init reads the saved index, then gives
 * each list item its number as tag and its address as string tag. selectedItemEvent moves the
 * selection between items, and a tap on the one already selected goes on to mainLoginCallback.
 * That method finds the item by m_nSelected and saves index, name and address.
 */
#include "app/sel_server.h"

#include <cstring>

#include "app/server_list.h"
#include "ui/base/spr_frames.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/game_client.h"
#include "platform/engine/animation.h"
#include "platform/engine/button.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/ui_base.h"

const eng::Color3B KuiSelServer::kButtonColour(255, 255, 255);
const eng::Color3B KuiSelServer::kTitleColour(0, 255, 0);
const eng::Color3B KuiSelServer::kSelectedColour(255, 255, 0);

namespace {

// Takes a literal to TCVN and back, so it passes through the same tcvn2utf8 step as the server
// titles.
std::string Drawn(const char *utf8) {
    return tcvn2utf8(g_Utf8ToTcvn(utf8).c_str(), 1);
}

float LayoutFloat(const char *pSection, const char *pKey) {
    return static_cast<float>(KuiLayout::Float(KuiSelServer::kLayoutFile, pSection, pKey));
}

// A text button of the two-state picture, its label placed and anchored from the layout.
eng::MenuItemImage *TextButton(const char *pText, const char *pAnchorSection, const char *pLabelSection,
                               eng::MenuItem::Callback callback) {
    // Without the pictures the result is null, and init then leaves that button out of the menu. A
    // missing label only leaves the button without text.
    eng::MenuItemImage *item = eng::MenuItemImage::create("ui/textbg_1.png", "ui/textbg_2.png", std::move(callback));
    if (!item)
        return nullptr;
    eng::Label *label =
        eng::Label::create(Drawn(pText), KuiSelServer::kBoldFont, KuiSelServer::LABEL_FONT_SIZE, item->contentSize(),
                           eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    if (label) {
        label->setAnchorPoint(KuiLayout::Point(KuiSelServer::kLayoutFile, pAnchorSection, "AnchorPoint"));
        ApplyLayoutToNode(label, KuiSelServer::kLayoutFile, pLabelSection);
        item->addChild(label);
    }
    return item;
}

} // namespace

eng::Scene *KuiSelServer::scene() {
    return g_SceneWithLayer([] { return create(); });
}

// A failed init gives up the creation reference at once. On success the object is autoreleased, so
// whoever wants to keep it must attach or retain it.
KuiSelServer *KuiSelServer::create() {
    KuiSelServer *p = new KuiSelServer();
    if (!p->init()) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool KuiSelServer::init() {
    // 1.
    if (!eng::Layer::init())
        return false;
    m_WinSize = eng::Director::instance().winSize();
    // 2.
    m_pRoot = eng::Layer::create();
    // Panel, menu and list hang under this root and scale together; the background and the leaf
    // are added to the layer itself and are not affected.
    m_pRoot->setScale(LayoutFloat("Root", "Scale"));
    // 3.
    if (eng::Sprite *bg = eng::Sprite::create("ui/download/bg.jpg")) {
        ApplyLayoutToNode(bg, kLayoutFile, "Background");
        ApplyLayoutScaleToScreen(bg, kLayoutFile, "Background");
        addChild(bg, 0);
    }
    // 4. the leaf
    const std::vector<eng::Texture *> leaf = g_LoadSprFrames(kLeafSprite, &m_nLeafWidth, &m_nLeafHeight);
    if (!leaf.empty()) {
        if (eng::Sprite *pLeaf = eng::Sprite::createWithTexture(leaf[0])) {
            ApplyLayoutToNode(pLeaf, kLayoutFile, "Leaf_Effect");
            addChild(pLeaf, 2);
            eng::Animation *animation = eng::Animation::create();
            // Each frame is a texture of its own, so its rectangle covers the whole texture.
            for (eng::Texture *t : leaf)
                animation->addSpriteFrameWithTexture(t,
                                                     eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
            animation->setDelayPerUnit(0.1f);
            animation->setLoops(-1);
            animation->setRestoreOriginalFrame(true);
            if (eng::Animate *animate = eng::Animate::create(animation))
                pLeaf->runAction(eng::Sequence::create({animate, eng::CallFunc::create([this] { finish(); })}));
        }
    }
    // 5, 6.
    eng::MenuItemImage *confirm = TextButton("Xác nhận", "KuiSelServer.AutoLayout.Anchor.119.0", "Label_Login",
                                             [this](eng::Ref *s) { mainLoginCallback(s); });
    eng::MenuItemImage *cancel = TextButton("Hủy bỏ", "KuiSelServer.AutoLayout.Anchor.129.0", "Label_Cancel",
                                            [this](eng::Ref *s) { mainCancelCallback(s); });
    // 7.
    m_pPanel = eng::Sprite::create("ui/selserver.png");
    if (m_pPanel) {
        ApplyLayoutToNode(m_pPanel, kLayoutFile, "Panel");
        m_pRoot->addChild(m_pPanel, 0);
    }
    // 8.
    eng::Menu *menu = eng::Menu::create();
    if (confirm) {
        ApplyLayoutToNode(confirm, kLayoutFile, "Btn_Login");
        menu->addChild(confirm);
    }
    if (cancel) {
        ApplyLayoutToNode(cancel, kLayoutFile, "Btn_Cancel");
        menu->addChild(cancel);
    }
    menu->setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiSelServer.AutoLayout.Anchor.144.0", "AnchorPoint"));
    ApplyLayoutToNode(menu, kLayoutFile, "Menu");
    m_pRoot->addChild(menu, 0);
    // 9.
    m_nSelected = 0;
    // The index written by mainLoginCallback comes back here, or 0 if none was saved. It has to be
    // known before the list is built, where it decides which button is drawn as selected.
    if (KIniFile *pIni = g_UiBase.GetCommSettingFile()) {
        pIni->GetInteger("LastSelServer", "ServerIndex", 0, &m_nSelected);
        g_UiBase.CloseCommSettingFile(false);
    }
    // 10.
    eng::WidgetLayer *group = eng::WidgetLayer::create();
    group->setAnchorPoint(KuiLayout::Point(kLayoutFile, "KuiSelServer.AutoLayout.Anchor.159.0", "AnchorPoint"));
    group->setTouchMode(eng::TouchMode::OneByOne);
    // Served before this layer, which claims every touch.
    group->setTouchPriority(touchPriority() - 1);
    group->setTouchEnabled(true);
    m_pRoot->addChild(group, 2);
    m_pList = eng::ListView::create();
    m_pList->setTouchEnabled(true);
    m_pList->setBounceEnabled(true);
    // The list is as wide as the panel picture; without the panel the width is 0.
    m_pList->setContentSize(eng::Size(m_pPanel ? m_pPanel->contentSize().width : 0,
                                      LayoutFloat("KuiSelServer.AutoLayout.Size.167.0", "H0")));
    ApplyLayoutToNode(m_pList, kLayoutFile, "Server_List");
    m_pList->addEventListener(
        [this](eng::Ref *s, eng::ListViewEventType t) { selectedItemEvent(s, static_cast<int>(t)); });
    group->addWidget(m_pList);
    // 11.
    KServerList servers;
    // If the list can't be loaded, the view stays empty, itemOf finds nothing and the confirm
    // button has no effect.
    if (servers.Load()) {
        const eng::Vec2 size = KuiLayout::Point(kLayoutFile, "KuiSelServer.AutoLayout.Size.182.0", "Size");
        const float w = size.x, h = size.y;
        const float rowExtra = LayoutFloat("KuiSelServer.AutoLayout.Size.225.0", "H0");
        const float inRow = LayoutFloat("KuiSelServer.AutoLayout.Size.227.0", "H0");
        const double a = KuiLayout::Float(kPanelsFile, "KuiSelServer.Generated.A", "A");
        const double b = KuiLayout::Float(kPanelsFile, "KuiSelServer.Generated.A", "B");
        const double c = KuiLayout::Float(kPanelsFile, "KuiSelServer.Generated.A", "C");
        const double d = KuiLayout::Float(kPanelsFile, "KuiSelServer.Generated.A", "D");
        const double e = KuiLayout::Float(kPanelsFile, "KuiSelServer.Generated.A", "E");
        const int columns = KuiLayout::ToInt(a);
        int k = 0;
        servers.Walk([&](const KServerEntry &entry) {
            // A server whose picture is missing still gets a plain button, so the numbering has no
            // gaps.
            eng::Button *button = eng::Button::create(entry.szImage);
            if (!button)
                button = eng::Button::create();
            button->setTouchEnabled(true);
            button->setScale9Enabled(true);
            button->setContentSize(eng::Size(w, h));
            button->setTitleFontSize(TITLE_FONT_SIZE);
            button->setTitleText(tcvn2utf8(entry.szTitle, 1));
            eng::Layout *item = eng::Layout::create();
            // Each server has its own list item, but three share one visible row. Only the item
            // that opens a row takes the row's height: number 0 gets h, numbers 3 and 6 get h +
            // rowExtra, and the ones between get inRow. The 3 is fixed here while the column count
            // comes from the layout, so the two must be changed together.
            item->setContentSize(k == 0       ? eng::Size(w, h)
                                 : k % 3 == 0 ? eng::Size(w, h + rowExtra)
                                              : eng::Size(w, inRow));
            // Zero columns would make the remainder undefined, so the running number is used
            // instead. With three columns, number 4 lands in column 1.
            const int column = columns != 0 ? k % columns : k;
            // Shifts the button sideways by whole column steps of w + c. For column 1, a b of 0
            // and widths w = 100, c = 10, it moves by 110 plus the share of w given by d.
            button->setPosition(static_cast<float>((column + b) * (w + c) + KuiLayout::Div(w, d)),
                                static_cast<float>(KuiLayout::Div(h, e)));
            item->addChild(button, 2, TAG_BUTTON);
            // Buttons of a row stand outside their item's rectangle: the item a tap selects is
            // the one whose button was pressed.
            button->addTouchEventListener([this, item](eng::Ref *, eng::TouchEventType type) {
                // The end of a touch is left alone on purpose: selectedItemEvent still needs the
                // pressed item and clears it itself.
                if (type == eng::TouchEventType::Began)
                    m_pPressedItem = item;
                else if (type == eng::TouchEventType::Canceled)
                    m_pPressedItem = nullptr; // the list scrolled instead
            });
            // This number is what itemOf searches for, what selectedItemEvent stores and what is
            // saved as ServerIndex. It follows the order of the server list, so a reordered list
            // changes which server a saved index means.
            item->setTag(k);
            item->setStringTag(entry.szAddress);
            // Must follow the addChild above, because Colour finds the button as a child of the
            // item.
            Colour(item, k == m_nSelected);
            m_pList->pushBackCustomItem(item);
            ++k;
            return true;
        });
        m_nCount = k;
        // A saved index can come from a longer list: with 5 servers a saved 7 becomes 0.
        if (m_nSelected >= m_nCount)
            m_nSelected = 0;
        m_pList->refreshView();
        m_pList->jumpToTop();
    }
    // 12.
    addChild(m_pRoot, 2);
    m_bIsPlayerInGame = 0;
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchEnabled(true);
    scheduleUpdate();
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 1);
    return true;
}

// Paints the button and its title for one state. A null item or one without a button is ignored.
void KuiSelServer::Colour(eng::Widget *pItem, bool bSelected) {
    if (!pItem)
        return;
    auto *button = dynamic_cast<eng::Button *>(pItem->childByTag(TAG_BUTTON));
    if (!button)
        return;
    button->setColor(bSelected ? kSelectedColour : kButtonColour);
    button->setTitleColor(bSelected ? kSelectedColour : kTitleColour);
}

// Searches by tag rather than by position. A negative or unknown number gives null, which
// mainLoginCallback treats as nothing to confirm.
eng::Widget *KuiSelServer::itemOf(int nIndex) const {
    if (!m_pList || nIndex < 0)
        return nullptr;
    for (eng::Widget *item : m_pList->items())
        if (item->tag() == nIndex)
            return item;
    return nullptr;
}

void KuiSelServer::selectedItemEvent(eng::Ref *pSender, int nEventType) {
    if (nEventType != static_cast<int>(eng::ListViewEventType::SelectedItemEnd) || !pSender || !m_pList)
        return;
    // The pressed button's item takes precedence over the list's own index, which serves when no
    // press was recorded. The pointer is cleared right after being read, so it can't influence a
    // later tap.
    eng::Widget *tapped = m_pPressedItem ? m_pPressedItem : m_pList->itemAt(m_pList->currentSelectedIndex());
    m_pPressedItem = nullptr;
    if (!tapped)
        return;
    const int number = tapped->tag();
    // The second tap on a server confirms it. As the saved server starts out selected, a single
    // tap on it goes straight to the login.
    if (number == m_nSelected) {
        mainLoginCallback(nullptr);
        return;
    }
    m_nSelected = number;
    const auto &items = m_pList->items();
    // All items are reset before the tapped one is painted, so no earlier selection has to be
    // remembered.
    for (size_t i = items.size(); i-- > 0;)
        Colour(items[i], false);
    Colour(tapped, true);
}

// Saves the selected server and opens the login. The sender is ignored, which lets
// selectedItemEvent call it with null.
void KuiSelServer::mainLoginCallback(eng::Ref *) {
    eng::Widget *item = itemOf(m_nSelected);
    if (!item)
        return;
    char address[64];
    // strncpy adds no terminator when the source fills the space, hence the explicit zero. At most
    // 63 characters of the address are kept.
    std::strncpy(address, item->stringTag().c_str(), sizeof(address) - 1);
    address[sizeof(address) - 1] = 0;
    KIniFile *pIni = g_UiBase.GetCommSettingFile();
    // Without the setting file the choice can't be saved, and the scene stays open.
    if (!pIni)
        return;
    pIni->WriteInteger("LastSelServer", "ServerIndex", m_nSelected);
    // The saved name is the text shown on the button, already converted for drawing.
    if (auto *button = dynamic_cast<eng::Button *>(item->childByTag(TAG_BUTTON)))
        pIni->WriteString("LastSelServer", "ServerName", button->titleText().c_str());
    pIni->WriteString("LastSelServer", "ServerAddress", address);
    // Closed with true because values were written; init passes false after only reading. This
    // happens before the login scene is opened.
    g_UiBase.CloseCommSettingFile(true);
    g_OpenScene(SceneNames::kLogin);
}

// Marks that no server is chosen, with -1, and returns to the start scene. The connection flags
// are cleared before the account client is cleaned up, and are left untouched if there is no such
// client.
void KuiSelServer::mainCancelCallback(eng::Ref *) {
    m_ClientChoices.nServerIndex = -1;
    if (g_pAcclient) {
        m_bIsClientConnecting = 0;
        m_bIsPlayerInGame = 0;
        g_pAcclient->Cleanup(0);
    }
    g_OpenScene(SceneNames::kStart);
}
