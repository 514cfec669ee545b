#include "ui/items/exchange_item.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/sprintf.h"
#include "core/player/item.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/items/border_light.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"

bool KuiExchangeItem::s_bRefuseCreate = false;

namespace {

const char *const kFile = kPanelsLayoutFile;
const eng::Color3B kYellow(255, 255, 0);
const eng::Color3B kWhite(255, 255, 255);
const eng::Color3B kGreen(0, 255, 0);
const eng::Color3B kEnhanceMid(156, 32, 239);
const eng::Color3B kTint(0, 93, 57);
const char *const kGrid = "ExchangeItem.Grid";

eng::Vec2 Anchor(const char *pSection) {
    return KuiLayout::Point(kFile, pSection, "AnchorPoint");
}

std::string EntryKey(uint32_t uId) {
    return KItemGrid::Key(uId);
}

std::string CountText(size_t nEntries, int nCapacity) {
    char text[64];
    t_snprintf(text, sizeof(text), "Số lượng %d/%d", static_cast<int>(nEntries), nCapacity);
    return text;
}

} // namespace

KuiExchangeItem *KuiExchangeItem::create(const char *pTitle, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback) {
    if (s_bRefuseCreate)
        return nullptr;
    const std::string title = pTitle ? pTitle : "";
    auto *p = new KuiExchangeItem();
    p->m_bWeaponSwapMode = title.find(kWeaponSwapTitle) != std::string::npos;
    if (!p->init()) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    p->m_Title = title;
    p->m_nCount = nCount;
    p->addDialogData(title.c_str(), nCount);
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    p->m_bOpen = true;
    if (g_pCoreShell)
        PlayDialogOpenSound();
    return p;
}

KuiExchangeItem::~KuiExchangeItem() {
    m_bOpen = false;
}

bool KuiExchangeItem::init() {
    if (!eng::Layer::init())
        return false;
    if (!m_bWeaponSwapMode) {
        m_pBackground = eng::Sprite::create(kBackground);
        if (!m_pBackground)
            return false;
        eng::Vec2 at = KuiLayout::Position(kFile, "ExchangeItem.Root");
        KuiLayout::ApplyContentAlign(m_pBackground, kFile, "ExchangeItem.Root", &at);
        m_pBackground->setPosition(at);
        KuiLayout::RegisterSafeAreaPosition(m_pBackground, kFile, "ExchangeItem.Root");
        addChild(m_pBackground);
        m_BgSize = m_pBackground->contentSize();
        m_BgOrigin = m_pBackground->position();

        auto callback = [this](eng::Ref *s) { buttonCallBackFunc(s); };
        const float scale = static_cast<float>(KuiLayout::Float(kFile, "ExchangeItem.Button", "Scale"));
        eng::MenuItemSprite *pOk = g_MakeSprButton(kConfirmButton, callback);
        eng::MenuItemSprite *pCancel = pOk ? g_MakeSprButton(kCancelButton, callback) : nullptr;
        // Without both buttons the modal panel could not be closed.
        if (!pOk || !pCancel)
            return false;
        pOk->setTag(BUTTON_CONFIRM);
        pOk->setPosition(KuiLayout::Position(kFile, "ExchangeItem.Ok"));
        pOk->setScale(scale);
        pCancel->setTag(BUTTON_CANCEL);
        pCancel->setPosition(KuiLayout::Position(kFile, "ExchangeItem.Close"));
        pCancel->setScale(scale);
        eng::Menu *pMenu = eng::Menu::create({pOk, pCancel});
        if (!pMenu)
            return false;
        pMenu->setPosition(KuiLayout::PositionInParent(kFile, "ExchangeItem.Menu", m_pBackground));
        m_pBackground->addChild(pMenu, 3);
    }
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    setTouchEnabled(true);
    scheduleUpdate();
    return true;
}

void KuiExchangeItem::registerWithTouchDispatcher() {
    eng::TouchDispatcher::instance().addTargetedDelegate(this, touchPriority(), true);
}

void KuiExchangeItem::addDialogData(const char *pTitle, int nCapacity) {
    // The grid and the id list never hold more than one hand-in message carries.
    m_nCapacity = std::min(std::max(nCapacity, 0), static_cast<int>(MAX_IDS));
    if (m_bWeaponSwapMode || !m_pBackground)
        return;
    const eng::Vec2 start = KuiLayout::Point(kFile, kGrid, "Start");
    m_GridOrigin = eng::Vec2(static_cast<float>(static_cast<int>(start.x)), static_cast<float>(static_cast<int>(start.y)));
    const eng::Vec2 box = KuiLayout::Point(kFile, "ExchangeItem.Content", "Size");
    if (eng::Label *p = eng::Label::create(pTitle ? pTitle : "", kFont, LABEL_FONT_SIZE, eng::Size(box.x, box.y),
                                           eng::TextHAlignment::Left)) {
        p->setColor(kYellow);
        p->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.134.0"));
        p->setPosition(KuiLayout::PositionInParent(kFile, "ExchangeItem.Content", m_pBackground));
        m_pBackground->addChild(p, 2);
    }
    m_pCount = eng::Label::create(CountText(0, m_nCapacity), kFont, LABEL_FONT_SIZE);
    if (m_pCount) {
        m_pCount->setColor(kGreen);
        m_pCount->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.144.0"));
        m_pCount->setPosition(KuiLayout::PositionInParent(kFile, "ExchangeItem.ItemInfo", m_pBackground));
        m_pBackground->addChild(m_pCount, 2);
    }
}

void KuiExchangeItem::RemoveCellNodes() {
    if (!m_pBackground)
        return;
    for (const auto &e : m_Entries)
        for (const char *suffix : {"_stack", "_border", "_color", ""})
            m_pBackground->removeChildByName(e.first + suffix, true);
}

bool KuiExchangeItem::addItem(const KUiItemdObject *pRecord) {
    if (!pRecord || !g_IsGridItemIndex(pRecord->nIndex))
        return false;
    const std::string key = EntryKey(Item[pRecord->nIndex].GetID());
    // A full grid refuses silently; an item already placed is only written again.
    if (m_Entries.count(key) == 0 && static_cast<int>(m_Entries.size()) >= m_nCapacity)
        return false;
    RemoveCellNodes();
    KUiItemdObject &e = m_Entries[key];
    e = KUiItemdObject{pRecord->nKind,  pRecord->nIndex,      -1, pRecord->nX, pRecord->nY, pRecord->nWidth,
                       pRecord->nHeight, ITEM_UI_CONTAINER_BAG, 0,  0,           0,           0};
    updateItem();
    return true;
}

void KuiExchangeItem::removeItem(const KUiItemdObject *pRecord) {
    RemoveCellNodes();
    if (pRecord && g_IsGridItemIndex(pRecord->nIndex))
        m_Entries.erase(EntryKey(Item[pRecord->nIndex].GetID()));
    updateItem();
}

eng::Node *KuiExchangeItem::MakePicture(int nIndex) const {
    const KItem &item = Item[nIndex];
    const std::string path(item.m_szImageName, strnlen(item.m_szImageName, sizeof(item.m_szImageName)));
    eng::Node *p = path.empty() ? nullptr : g_MakeSprFrame(path.c_str(), 0);
    if (!p)
        p = g_MakeSprFrame(KItemGrid::kUnknownPicture, 0);
    if (!p)
        p = eng::Sprite::create();
    if (!p)
        return nullptr;
    const int cell = KItemGrid::CellSize(), cw = KItemGrid::CellWidth(), ch = KItemGrid::CellHeight();
    if (item.m_btPicWidth != 1 && item.m_btPicWidth != 0 && cw != 0)
        p->setScaleX(static_cast<float>(cell) / static_cast<float>(item.m_btPicWidth * cw));
    if (item.m_btPicHeight != 1 && item.m_btPicHeight != 0 && ch != 0)
        p->setScaleY(static_cast<float>(cell) / static_cast<float>(item.m_btPicHeight * ch));
    return p;
}

void KuiExchangeItem::updateItem() {
    if (m_bWeaponSwapMode || !m_pBackground)
        return;
    if (m_pCount)
        m_pCount->setString(CountText(m_Entries.size(), m_nCapacity));
    // A missing column count would divide by zero.
    const int cols = std::max(1, static_cast<int>(KuiLayout::Float(kFile, kGrid, "Columns")));
    const float gap = static_cast<float>(KuiLayout::Float(kFile, kGrid, "Gap"));
    const float inset = static_cast<float>(KuiLayout::Float(kFile, kGrid, "CellInset"));
    const float offset = static_cast<float>(KuiLayout::Float(kFile, kGrid, "CellOffset"));
    const eng::Vec2 labelOffset = KuiLayout::Point(kFile, "ExchangeItem.CountLabel", "Offset");
    const int cell = KItemGrid::CellSize();
    const float P = static_cast<float>(cell) + gap;
    const float H = m_BgSize.height;
    int i = -1;
    for (const auto &e : m_Entries) {
        ++i;
        const KUiItemdObject &obj = e.second;
        if (!g_IsGridItemIndex(obj.nIndex))
            continue;
        const KItem &item = Item[obj.nIndex];
        const int row = i / cols, col = i % cols;
        eng::Node *pPicture = m_pBackground->childByName(e.first);
        if (!pPicture) {
            pPicture = MakePicture(obj.nIndex);
            if (!pPicture)
                continue;
            m_pBackground->addChild(pPicture, 1, e.first);
        }
        pPicture->setPosition(m_GridOrigin.x + col * P + cell * obj.nWidth / 2.0f,
                              H - (m_GridOrigin.y + row * P + cell * obj.nHeight / 2.0f));
        const eng::Size tintSize(cell * obj.nWidth - inset, cell * obj.nHeight - inset);
        const eng::Vec2 corner(m_GridOrigin.x + col * P + offset, H - (m_GridOrigin.y + row * P + cell * obj.nHeight - offset));
        eng::Node *pTint = m_pBackground->childByName(e.first + "_color");
        if (!pTint) {
            if (eng::ColorLayer *p = eng::ColorLayer::create(eng::Color4B(kTint.r, kTint.g, kTint.b, TINT_ALPHA),
                                                             tintSize.width, tintSize.height)) {
                p->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.405.0"));
                m_pBackground->addChild(p, 0, e.first + "_color");
                pTint = p;
            }
        }
        if (pTint)
            pTint->setPosition(corner);
        if (!m_pBackground->childByName(e.first + "_border"))
            if (BorderLight *pLight = BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, tintSize)) {
                pLight->setContentSize(tintSize);
                pLight->setPosition(corner);
                m_pBackground->addChild(pLight, 2, e.first + "_border");
            }
        auto *pLabel = dynamic_cast<eng::Label *>(m_pBackground->childByName(e.first + "_stack"));
        if (!pLabel) {
            pLabel = eng::Label::create("", kFont, LABEL_FONT_SIZE);
            if (pLabel) {
                pLabel->setAnchorPoint(Anchor("KuiExchangeItem.AutoLayout.Anchor.444.0"));
                m_pBackground->addChild(pLabel, 2, e.first + "_stack");
            }
        }
        if (!pLabel)
            continue;
        char text[16] = "";
        eng::Color3B colour = kWhite;
        if (item.GetGenre() == 0 && item.m_wEnhanceTimes > 0) {
            const int n = item.m_wEnhanceTimes;
            t_snprintf(text, sizeof(text), "+%d", n);
            colour = n > 9 ? kYellow : (n > 5 ? kEnhanceMid : kWhite);
        } else if (item.GetGenre() != 0 && item.m_nMaxStack > 1) {
            t_snprintf(text, sizeof(text), "%d", item.m_nStackNum);
        }
        pLabel->setString(text);
        pLabel->setColor(colour);
        if (pTint)
            pLabel->setPosition(pTint->position().x + labelOffset.x, pTint->position().y + labelOffset.y);
    }
}

eng::Rect KuiExchangeItem::getRect(const eng::Node *pNode) const {
    const float dx = m_BgOrigin.x - m_BgSize.width / 2, dy = m_BgOrigin.y - m_BgSize.height / 2;
    return eng::Rect(pNode->position().x + dx, pNode->position().y + dy, pNode->contentSize().width,
                     pNode->contentSize().height);
}

bool KuiExchangeItem::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_pBackground)
        return false;
    const eng::Vec2 location = pTouch->location();
    for (auto &e : m_Entries) {
        if (!g_IsGridItemIndex(e.second.nIndex))
            continue;
        eng::Node *pTint = m_pBackground->childByName(e.first + "_color");
        eng::Node *pPicture = m_pBackground->childByName(e.first);
        if (!pTint || !pPicture)
            continue;
        const eng::Rect r = getRect(pTint);
        if (r.contains(location)) {
            pPicture->setColor(kYellow);
            e.second.fRectX = r.origin.x;
            e.second.fRectY = r.origin.y;
            e.second.fRectWidth = r.size.width;
            e.second.fRectHeight = r.size.height;
            e.second.nCellState = -1;
            g_RequestItemDesc(DESC_KIND_ITEM, e.second, DESC_SOURCE_EXCHANGE);
        } else {
            pPicture->setColor(kWhite);
        }
    }
    const eng::Vec2 p = m_pBackground->convertToNodeSpace(location);
    return eng::Rect(0, 0, m_BgSize.width, m_BgSize.height).contains(p);
}

void KuiExchangeItem::buttonCallBackFunc(eng::Ref *pSender) {
    auto *pNode = dynamic_cast<eng::Node *>(pSender);
    if (pNode && pNode->tag() == BUTTON_CONFIRM) {
        int ids[MAX_IDS] = {};
        int n = 0;
        for (const auto &e : m_Entries) {
            if (n >= m_nCapacity || n >= MAX_IDS)
                break;
            if (g_IsGridItemIndex(e.second.nIndex))
                ids[n++] = static_cast<int>(Item[e.second.nIndex].GetID());
        }
        // The core sends nothing for an empty list.
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_EXCHANGE_ITEMS, reinterpret_cast<uintptr_t>(ids), n);
        if (m_bWeaponSwapMode)
            return;
    }
    closePopLayer(pNode);
}

bool KuiExchangeItem::startHoanBinhEffect(const std::string &text, int nDuration) {
    m_Calls.push_back("startHoanBinhEffect " + text + " " + std::to_string(nDuration));
    return m_bWeaponSwapMode && m_bEffectAccepts;
}

void KuiExchangeItem::update(float) {}

void KuiExchangeItem::closePopLayer(eng::Node *pNode) {
    if (m_bClosed)
        return;
    m_bClosed = true;
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(pNode);
    removeFromParent(true);
    release();
}
