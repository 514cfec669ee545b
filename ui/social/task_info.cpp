/*
 * Runs a task journal with two lists: an index of headers and entries on one side and the text of
 * the chosen task on the other. Index records reach AddMsgIndex, which stores them as nodes in
 * arrival order and gives rows to those that are not hidden inside a collapsed group. Rows hold
 * raw pointers to these nodes, so nodes and rows have to be dropped together, as ReloadTaskIndex
 * does. A tap runs through SelectRow to _updateTaskInfo, which asks the core for a text through
 * RequestText; AddMsgInfo then appends the text it is given.
 */
#include "ui/social/task_info.h"

#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/layout.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"
#include "ui/chat/emoji.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kFont = "fonts/SanFranciscoText-BoldG2.otf";
const eng::Color3B kSelected(0, 255, 0);
const eng::Color3B kEntry(166, 166, 166);
const eng::Color3B kHeader(255, 255, 255);
// Marks a header whose group is open, as told by the button's custom flag.
const eng::Color3B kExpanded(218, 255, 165);
const eng::Color3B kText(0, 255, 0);
constexpr float kTextSize = 14;

using KuiPanelLayout::Anchor;
using KuiPanelLayout::SizeOf;

// HEADER_ID takes the place of a task id, so a header says the rest through nValue: 3 means that
// the next three nodes are its collapsed children, -7 means that the header itself stands for task
// 7.
bool IsHeader(const KTaskIndexNode *p) {
    return p->nId == KuiTaskInfo::HEADER_ID;
}

} // namespace

KuiTaskInfo *KuiTaskInfo::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiTaskInfo>(pTarget, pCallback, true, [&](KuiTaskInfo *q) { q->addDialogData(); });
}

KuiTaskInfo::~KuiTaskInfo() {
    m_Nodes.Clear();
    m_bOpen = false;
}

bool KuiTaskInfo::init() {
    // A missing background makes init fail. addDialogData relies on this, as it uses m_pBackground
    // without testing it.
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    ApplyLayoutToNode(m_pBackground, kFile, "TaskInfo.Root");
    return true;
}

void KuiTaskInfo::addDialogData() {
    eng::Sprite *pCalendar = eng::Sprite::create("ui/calendarpage.png");
    if (pCalendar) {
        pCalendar->setAnchorPoint(Anchor("KuiTaskInfo.AutoLayout.Anchor.75.0"));
        ApplyLayoutToNode(pCalendar, kFile, "TaskInfo.Calendar");
        m_pBackground->addChild(pCalendar);
        if (eng::Sprite *pLogo = eng::Sprite::create("ui/gameicon.png")) {
            pLogo->setAnchorPoint(Anchor("KuiTaskInfo.AutoLayout.Anchor.80.0"));
            const eng::Vec2 off = KuiLayout::Point(kFile, "TaskInfo.Logo", "Offset");
            const eng::Size c = pCalendar->contentSize(), l = pLogo->contentSize();
            // The offset's x counts in logo widths, its y in plain units from the level where both
            // tops meet. With a calendar 100 high, a logo 30 high and a y offset of 5, the logo
            // sits 75 above the calendar's position.
            pLogo->setPosition(eng::Vec2(pCalendar->position().x + l.width * off.x,
                                         pCalendar->position().y + c.height - l.height + off.y));
            m_pBackground->addChild(pLogo);
        }
    }
    eng::Sprite *pNormal = g_CreateSprFrameSprite(kCloseSprite, 0);
    // Returning early below leaves both list pointers unset, which is why the later methods test
    // them before use.
    eng::Sprite *pSelected = pNormal ? g_CreateSprFrameSprite(kCloseSprite, 2) : nullptr;
    // Without the close button the journal could never be put away: no widgets then.
    if (!pNormal || !pSelected)
        return;
    pNormal->setAnchorPoint(Anchor("KuiTaskInfo.AutoLayout.Anchor.101.0"));
    pSelected->setAnchorPoint(Anchor("KuiTaskInfo.AutoLayout.Anchor.106.0"));
    eng::MenuItemSprite *pClose =
        eng::MenuItemSprite::create(pNormal, pSelected, nullptr, [this](eng::Ref *s) { buttonCallBackFunc(s); });
    pClose->setScale(static_cast<float>(KuiLayout::Float(kFile, "TaskInfo.Close", "Scale")));
    pClose->setTag(CLOSE_TAG);
    ApplyLayoutInParent(pClose, m_pBackground, kFile, "TaskInfo.Close");
    eng::Menu *pMenu = eng::Menu::create({pClose});
    pMenu->setAnchorPoint(Anchor("KuiTaskInfo.AutoLayout.Anchor.114.0"));
    ApplyLayoutToNode(pMenu, kFile, "TaskInfo.Menu");
    m_pBackground->addChild(pMenu);

    m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    m_pIndexList = KuiPanelLayout::CentredList("TaskInfo.IndexList");
    m_pIndexList->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { selectedMainListItemEvent(s, t); });
    m_pWidgets->addWidget(m_pIndexList);
    m_pTextList = KuiPanelLayout::CentredList("TaskInfo.MsgList");
    m_pWidgets->addWidget(m_pTextList);
    // The row sizes are read once and kept: the first two shape the index rows, while AddMsgInfo
    // takes its wrapping width from the third.
    m_HeaderSize = SizeOf("TaskInfo.ParentButton");
    m_EntrySize = SizeOf("TaskInfo.ChildButton");
    m_TextSize = SizeOf("TaskInfo.MsgButton");
    m_pIndexList->refreshView();
    m_pIndexList->jumpToBottom();
}

bool KuiTaskInfo::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    return KuiTouchOnBackground(pTouch, m_pBackground);
}

eng::Button *KuiTaskInfo::RowButton(int nRow) const {
    eng::Widget *pRow = m_pIndexList ? m_pIndexList->itemAt(nRow) : nullptr;
    return pRow ? dynamic_cast<eng::Button *>(pRow->childByName("TextButton")) : nullptr;
}

// The node is borrowed from m_Nodes through the button's user data, so the result must not be used
// once that list has been cleared.
KTaskIndexNode *KuiTaskInfo::RowNode(const eng::Button *pButton) {
    return pButton ? static_cast<KTaskIndexNode *>(pButton->userData()) : nullptr;
}

eng::Layout *KuiTaskInfo::MakeRow(KTaskIndexNode *pNode, const eng::Size &size, const char *pAlignSection,
                                  const eng::Color3B &colour, eng::Button **ppButton) {
    eng::Layout *pRow = eng::Layout::create();
    pRow->setContentSize(size);
    eng::Button *pButton = eng::Button::create(kRowNormal, kRowPressed);
    // RowButton finds the button by this name; with another one the row could be neither selected
    // nor recoloured.
    pButton->setName("TextButton");
    pButton->setTouchEnabled(true);
    pButton->setScale9Enabled(true);
    pButton->setContentSize(size);
    const double a = KuiLayout::Float(kFile, pAlignSection, "A");
    const double b = KuiLayout::Float(kFile, pAlignSection, "B");
    pButton->setPosition(eng::Vec2(static_cast<float>(KuiLayout::Div(size.width, a)),
                                   static_cast<float>(KuiLayout::Div(size.height, b))));
    pButton->setUserData(pNode);
    pButton->setTitleText(tcvn2utf8(pNode->szTitle, 1));
    pButton->setTitleColor(colour);
    pRow->addChild(pButton);
    if (ppButton)
        *ppButton = pButton;
    return pRow;
}

// AddMsgInfo only appends, so the old text is removed before the request. The task id is recorded
// at once, which keeps a second tap on the same row from asking again.
void KuiTaskInfo::RequestText(int nTaskId) {
    if (m_pTextList)
        m_pTextList->removeAllItems();
    m_nCurrentTask = nTaskId;
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_INFO, static_cast<uintptr_t>(nTaskId), 0);
}

void KuiTaskInfo::AddMsgIndex(KTaskIndex *pIndex) {
    if (!pIndex)
        return;
    KTaskIndexNode n;
    std::memset(&n, 0, sizeof n);
    // The title field may lack its terminator: read within it.
    const size_t nLen = strnlen(pIndex->szTitle, sizeof pIndex->szTitle);
    std::memcpy(n.szTitle, pIndex->szTitle, nLen);
    n.nTitleLen = static_cast<int>(nLen);
    n.nId = pIndex->nTaskId;
    n.nValue = pIndex->nValue;
    // The arrival number equals the node's position in m_Nodes, counted from 0. SelectRow walks
    // the list by it and also uses it as the tag of a group's child rows.
    n.nOrder = m_nReceived;
    m_Nodes.AddItem(n);
    // The button keeps this pointer after the method returns, so it must be the node in the list
    // and not the local copy.
    KTaskIndexNode *pNode = m_Nodes.Last();
    const bool bHeader = IsHeader(pNode);
    if (bHeader) {
        // Any header restarts the countdown, even if the previous group was not complete. After a
        // header with value 2, the next two entries become nodes without rows and the third gets a
        // row again.
        m_nHide = pNode->nValue > 0 ? pNode->nValue : 0;
    } else if (m_nHide > 0) {
        --m_nHide;
        // Hidden entries are counted too; otherwise later order numbers would no longer match list
        // positions.
        ++m_nReceived;
        return;
    }
    if (m_pIndexList) {
        eng::Button *pButton = nullptr;
        eng::Layout *pRow = MakeRow(pNode, bHeader ? m_HeaderSize : m_EntrySize, "KuiTaskInfo.Generated.C",
                                    bHeader ? kHeader : kEntry, &pButton);
        m_pIndexList->pushBackCustomItem(pRow);
        // Only while no task is current does an arriving header select itself, and only if it
        // stands for a task: value -7 requests task 7. Later headers then leave the choice alone.
        if (m_nCurrentTask == 0 && bHeader && pNode->nValue < 0) {
            m_nSelected = static_cast<int>(m_pIndexList->items().size()) - 1;
            pButton->setTitleColor(kSelected);
            RequestText(-pNode->nValue);
        }
        m_pIndexList->refreshView();
    }
    ++m_nReceived;
}

void KuiTaskInfo::removeitems(int nTag) {
    if (!m_pIndexList)
        return;
    // Removing a row shifts the ones after it and makes nRows stale, so the scan starts over after
    // each removal and ends with a pass that finds nothing.
    for (bool bRemoved = true; bRemoved;) {
        bRemoved = false;
        const int nRows = static_cast<int>(m_pIndexList->items().size());
        for (int i = 0; i < nRows; ++i) {
            eng::Button *b = RowButton(i);
            if (b && RowNode(b) && b->tag() == nTag) {
                m_pIndexList->removeItem(i);
                bRemoved = true;
                break;
            }
        }
    }
    m_pIndexList->refreshView();
}

void KuiTaskInfo::SelectRow(int nRow) {
    eng::Button *pButton = RowButton(nRow);
    KTaskIndexNode *pNode = RowNode(pButton);
    if (!pNode)
        return;
    // Child rows are inserted or removed below the tapped header, so this index still points at it
    // when _updateTaskInfo runs.
    m_nSelected = nRow;
    if (IsHeader(pNode) && pNode->nValue > 0) {
        if (pButton->customFlag()) {
            removeitems(pNode->nOrder);
            pButton->setCustomFlag(false);
        } else {
            // One walk to the header's successor, then along the list: the count is the server's
            // and may reach far past the last node.
            KTaskIndexNode *p = m_Nodes.Reset();
            // The bound is inclusive because the walk must end one past the header. For a header
            // of order 3 with value 2, four steps from node 0 lead to node 4, and nodes 4 and 5 go
            // in at nRow + 1 and nRow + 2.
            for (int i = 0; p && i <= pNode->nOrder; ++i)
                p = m_Nodes.Next();
            for (int i = 0; p && i < pNode->nValue; ++i, p = m_Nodes.Next()) {
                eng::Button *pChild = nullptr;
                eng::Layout *pRow = MakeRow(p, m_EntrySize, "KuiTaskInfo.Generated.H", kEntry, &pChild);
                // The header's order number marks its children, so that removeitems can collapse
                // this group and leave other open ones alone.
                pChild->setTag(pNode->nOrder);
                m_pIndexList->insertCustomItem(pRow, nRow + 1 + i);
            }
            m_pIndexList->refreshView();
            pButton->setCustomFlag(true);
        }
    }
    _updateTaskInfo(false);
}

void KuiTaskInfo::selectedMainListItemEvent(eng::Ref *, eng::ListViewEventType type) {
    if (type != eng::ListViewEventType::SelectedItemEnd || !m_pIndexList)
        return;
    SelectRow(m_pIndexList->currentSelectedIndex());
}

// Recolours the rows and requests the selected task's text if it is not the current one; bForce
// requests it regardless. Selecting a header with a positive value changes colours only, and the
// text shown stays.
void KuiTaskInfo::_updateTaskInfo(bool bForce) {
    if (!m_pIndexList)
        return;
    const int nRows = static_cast<int>(m_pIndexList->items().size());
    for (int i = 0; i < nRows; ++i) {
        eng::Button *b = RowButton(i);
        KTaskIndexNode *p = RowNode(b);
        if (!p)
            continue;
        if (IsHeader(p)) {
            // The sign is turned before comparing, since m_nCurrentTask holds the positive task
            // id.
            if (i == m_nSelected && p->nValue < 0 && (bForce || m_nCurrentTask != -p->nValue))
                RequestText(-p->nValue);
            b->setTitleColor(b->customFlag() ? kExpanded : kHeader);
        } else if (i == m_nSelected) {
            b->setTitleColor(kSelected);
            if (bForce || p->nId != m_nCurrentTask)
                RequestText(p->nId);
        } else {
            b->setTitleColor(kEntry);
        }
    }
}

void KuiTaskInfo::AddMsgInfo(KTaskInfo *pInfo) {
    if (!pInfo || !m_pTextList)
        return;
    const std::string text(pInfo->szText, strnlen(pInfo->szText, sizeof pInfo->szText));
    const float fWidth =
        m_TextSize.width - static_cast<float>(KuiLayout::Float(kFile, "TaskInfo.RichText", "WidthPadding"));
    const float fHeight = static_cast<float>(KuiLayout::Float(kFile, "TaskInfo.RichText", "InitialHeight"));
    eng::RichText *pRich = eng::RichText::create();
    // The width has to stay fixed for the text to wrap within it; the height set here is only a
    // starting value.
    pRich->ignoreContentAdaptWithSize(false);
    pRich->setContentSize(eng::Size(fWidth, fHeight));
    pRich->setAnchorPoint(Anchor("KuiTaskInfo.AutoLayout.Anchor.281.0"));
    // Task texts carry the chat markup (colours, links) and emoji.
    Emoji::genRichElement(true, pRich, tcvn2utf8(text, 1), nullptr, kText, kFont, kTextSize);
    // Formatting must come before renderedSize is read, because the row takes its height from the
    // laid out text. At a height of 60 and an OffsetY of 5 the text is placed at y 55.
    pRich->formatText();
    const eng::Size size = pRich->renderedSize();
    pRich->setContentSize(size);
    eng::Layout *pRow = eng::Layout::create();
    pRow->setContentSize(size);
    pRich->setPosition(
        eng::Vec2(static_cast<float>(KuiLayout::Float(kFile, "TaskInfo.RichText", "PositionX")),
                  size.height - static_cast<float>(KuiLayout::Float(kFile, "TaskInfo.RichText", "OffsetY"))));
    pRow->addChild(pRich, TEXT_ROW_Z, TEXT_ROW_TAG);
    m_pTextList->pushBackCustomItem(pRow);
    m_pTextList->refreshView();
}

void KuiTaskInfo::ReloadCurTask() {
    if (m_nCurrentTask <= 0)
        return;
    RequestText(m_nCurrentTask);
}

// Rows go before the nodes they point to. The counters restart with the empty list so that order
// numbers match positions again, and a current task of 0 lets the first header that stands for a
// task select itself.
void KuiTaskInfo::ReloadTaskIndex() {
    if (m_pIndexList)
        m_pIndexList->removeAllItems();
    m_Nodes.Clear();
    m_nReceived = 0;
    m_nSelected = -1;
    m_nCurrentTask = 0;
    m_nHide = 0;
    if (m_pTextList)
        m_pTextList->removeAllItems();
    if (m_pIndexList) {
        m_pIndexList->refreshView();
        m_pIndexList->jumpToBottom();
    }
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_INDEX, 0, 0);
}

// Switches touch for the panel and the layers directly on its background, and moves the background
// to its shown or hidden layout. Visibility is not changed here, so showing the panel again also
// needs setVisible(true).
void KuiTaskInfo::_removeDelegate(bool bShow) {
    setTouchEnabled(bShow);
    if (m_pBackground) {
        for (eng::Node *c : m_pBackground->children())
            if (eng::Layer *l = dynamic_cast<eng::Layer *>(c))
                l->setTouchEnabled(bShow);
        ApplyLayoutToNode(m_pBackground, kFile, bShow ? "TaskInfo.Root" : "TaskInfo.RootHide");
    }
}

// Hides the panel but leaves nodes, rows and selection in place. Touch is turned off as well, so
// that the hidden panel does not go on taking input.
void KuiTaskInfo::closePopLayer(eng::Node *pSender) {
    NotifyOpener(pSender);
    _removeDelegate(false);
    setVisible(false);
}

void KuiTaskInfo::buttonCallBackFunc(eng::Ref *pSender) {
    eng::Node *p = dynamic_cast<eng::Node *>(pSender);
    if (p && p->tag() == CLOSE_TAG)
        closePopLayer(nullptr);
}
