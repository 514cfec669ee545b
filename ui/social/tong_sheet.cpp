/*
 * Shows a modal sheet that either founds a guild from a typed name and a camp, or appoints a named
 * member to a rank. The background is loaded first, then the title, edit box, three choice buttons
 * and the cancel and confirm items are built on it. A tap on a choice button only stores a value
 * in m_nChoice; confirm reads that value together with the edit text and sends the request that
 * fits the mode given at creation. Widgets hold UTF-8 while the core takes TCVN3, so text is
 * converted on the way in and on the way out.
 */
#include "ui/social/tong_sheet.h"

#include <algorithm>
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/player/player.h"
#include "core/player/tong_set.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"
#include "ui/social/tong_member_cache.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kFont = "fonts/SanFranciscoText-BoldG2.otf";
using namespace KuiColour;

using KuiPanelLayout::Anchor;

// One side button in both modes: the create title and camp serve MODE_CREATE, the assign title and
// rank MODE_ASSIGN.
struct KChoice {
    const char *pSection;
    const char *pCreateTitle;
    int nCamp;
    const char *pAssignTitle;
    int nRank;
};
// A button's tag is its row here. The camp values don't follow the row order: the middle button
// founds with camp 3 and the last one with camp 2.
const KChoice kChoices[KuiTongSheet::CHOICE_BUTTONS] = {
    {"TongSheet.BtnOrder", "Chính phái", 1, "Trưởng lão", KuiTongSheet::CHOICE_ELDER},
    {"TongSheet.BtnNatural", "Trung lập", 3, "Đội trưởng", KuiTongSheet::CHOICE_CAPTAIN},
    {"TongSheet.BtnChaos", "Tà phái", 2, "Môn đệ", KuiTongSheet::CHOICE_MEMBER},
};

} // namespace

KuiTongSheet *KuiTongSheet::create(int nMode, const char *pTitle, const char *pText, int nDuty, int nDutyTree,
                                   eng::Ref *pTarget, KuiCallbackN pCallback) {
    // addDialogData hangs its widgets on m_pBackground, so it relies on init having succeeded
    // before it runs.
    return Open<KuiTongSheet>(pTarget, pCallback, true,
                              [&](KuiTongSheet *q) { q->addDialogData(nMode, pTitle, pText, nDuty, nDutyTree); });
}

bool KuiTongSheet::init() {
    m_pBackground = KuiFramePanel(this, TOUCH_PRIORITY, kBackground, KuiMissingPicture::REFUSE);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(static_cast<float>(KuiLayout::Float(kFile, "TongSheet.Root", "Scale")));
    m_pBackground->setAnchorPoint(eng::Vec2(0, 0));
    m_pBackground->setPosition(eng::Vec2(0, 0));
    setContentSize(m_pBackground->contentSize());
    return true;
}

void KuiTongSheet::addDialogData(int nMode, const char *pTitle, const char *pText, int nDuty, int nDutyTree) {
    if (!g_pCoreShell)
        return;
    m_nMode = nMode;
    m_nDuty = nDuty;
    m_nDutyTree = nDutyTree;
    const eng::Size bg = m_pBackground->contentSize();

    m_pTitle = eng::Label::create(tcvn2utf8(pTitle ? pTitle : "", 1), kFont, 12, eng::Size(bg.width, 0),
                                  eng::TextHAlignment::Center);
    m_pTitle->setAnchorPoint(Anchor("KuiTongSheet.AutoLayout.Anchor.79.0"));
    m_pTitle->setColor(kYellow);
    m_pBackground->addChild(m_pTitle, 1);
    ApplyLayoutInParent(m_pTitle, m_pBackground, kFile, "TongSheet.Title");

    const eng::Vec2 size = KuiLayout::Point(kFile, "TongSheet.Edit", "Size");
    m_pEdit = eng::EditBox::create(eng::Size(size.x, size.y));
    m_pEdit->setText(tcvn2utf8(pText ? pText : "", 1));
    m_pEdit->setFontColor(kWhite);
    m_pEdit->setFontSize(24);
    m_pEdit->setInputMode(eng::EditBoxInputMode::Any);
    m_pEdit->setReturnType(eng::kEditBoxReturnDone);
    // When appointing, the box only displays the member's name. Confirm still reads the target
    // from it, so pText has to be that name.
    m_pEdit->setEnabled(nMode == MODE_CREATE);
    m_pEdit->setTouchEnabled(nMode == MODE_CREATE);
    m_pEdit->setDelegate(this);
    // Served before the sheet, which claims every touch: otherwise no name could be typed.
    m_pEdit->setTouchPriority(TOUCH_PRIORITY - 1);
    ApplyLayoutToNode(m_pEdit, kFile, "TongSheet.Edit");
    m_pBackground->addChild(m_pEdit);

    m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    const float fScale = static_cast<float>(KuiLayout::Float(kFile, "TongSheet.SideButton", "Scale"));
    for (int i = 0; i < CHOICE_BUTTONS; ++i) {
        eng::Button *p = eng::Button::create("ui/btn_sel_1.png", "ui/btn_sel_2.png");
        p->setScale(fScale);
        p->setTitleFontSize(14);
        if (nMode == MODE_CREATE)
            p->setTitleText(kChoices[i].pCreateTitle);
        else if (nMode == MODE_ASSIGN)
            p->setTitleText(kChoices[i].pAssignTitle);
        // The tag leads oktouchEvent back to the same kChoices row.
        p->setTag(i);
        ApplyLayoutToNode(p, kFile, kChoices[i].pSection);
        p->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { oktouchEvent(s, t); });
        m_pWidgets->addWidget(p);
        m_pChoices[i] = p;
    }

    struct KItemRow {
        const char *pSprite;
        const char *pAnchorNormal;
        const char *pAnchorSelected;
        int nTag;
    };
    const KItemRow rows[2] = {
        {kCancelSprite, "KuiTongSheet.AutoLayout.Anchor.155.0", "KuiTongSheet.AutoLayout.Anchor.160.0", BUTTON_CANCEL},
        {kConfirmSprite, "KuiTongSheet.AutoLayout.Anchor.173.0", "KuiTongSheet.AutoLayout.Anchor.178.0",
         BUTTON_CONFIRM}};
    for (int i = 0; i < 2; ++i) {
        // Frame 0 is the normal look and frame 2 the selected one.
        eng::Sprite *pNormal = g_CreateSprFrameSprite(rows[i].pSprite, 0);
        eng::Sprite *pSelected = pNormal ? g_CreateSprFrameSprite(rows[i].pSprite, 2) : nullptr;
        if (!pNormal || !pSelected)
            return;
        pNormal->setAnchorPoint(Anchor(rows[i].pAnchorNormal));
        pSelected->setAnchorPoint(Anchor(rows[i].pAnchorSelected));
        eng::MenuItemSprite *p =
            eng::MenuItemSprite::create(pNormal, pSelected, nullptr, [this](eng::Ref *s) { buttonCallBackFunc(s); });
        p->setTag(rows[i].nTag);
        if (rows[i].nTag == BUTTON_CANCEL) {
            ApplyLayoutInParent(p, m_pBackground, kFile, "TongSheet.Leave");
        } else {
            eng::Vec2 at = KuiLayout::PositionInParent(kFile, "TongSheet.Confirm", m_pBackground);
            // The alignment step receives the position by pointer and can change it, so the item
            // is placed only afterwards.
            KuiLayout::ApplyContentAlign(p, kFile, "TongSheet.Confirm", &at);
            p->setPosition(at);
        }
        m_pItems[i] = p;
    }
    m_pMenu = eng::Menu::create({m_pItems[0], m_pItems[1]});
    m_pMenu->setAnchorPoint(Anchor("KuiTongSheet.AutoLayout.Anchor.185.0"));
    ApplyLayoutToNode(m_pMenu, kFile, "TongSheet.Menu");
    m_pMenu->setTouchPriority(TOUCH_PRIORITY - 1);
    m_pBackground->addChild(m_pMenu);
}

eng::MenuItem *KuiTongSheet::menuItem(int nTag) const {
    for (eng::MenuItem *p : m_pItems)
        if (p && p->tag() == nTag)
            return p;
    return nullptr;
}

// Makes the three buttons a radio group. The choice stays -1 until a first release is accepted,
// which is how confirm knows that nothing was picked.
void KuiTongSheet::oktouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!pButton || !g_pCoreShell || !g_pGameWorld)
        return;
    if (!KuiTitleButtonReleased(pButton, type))
        return;
    // All titles go back to white before the tapped one turns yellow, so one button at most is
    // highlighted.
    for (eng::Button *p : m_pChoices)
        if (p)
            p->setTitleColor(kWhite);
    pButton->setTitleColor(kYellow);
    const int nTag = pButton->tag();
    if (nTag < 0 || nTag >= CHOICE_BUTTONS)
        return;
    // The same button stores different values by mode: tag 1 gives camp 3 when founding and
    // CHOICE_CAPTAIN when appointing.
    if (m_nMode == MODE_CREATE)
        m_nChoice = kChoices[nTag].nCamp;
    else if (m_nMode == MODE_ASSIGN)
        m_nChoice = kChoices[nTag].nRank;
}

std::string KuiTongSheet::CreateResultText(int nResult) {
    static const char *const s_Texts[CREATE_RESULT_LAST] = {
        "Bạn nhập vào tên bang hội không hợp lệ",
        "Phe phái trong bang hội không hợp lệ",
        // Kept word for word, the doubled words too.
        "Thành viên bang hội không thể không thể lập một bang hội khác!",
        "Bạn không phải là sát thủ không thể lập bang!",
        "Bạn không đủ %d cấp không thể lập bang!",
        "Bạn không đủ %d ngân lượng bạc để lập bang!",
        "Bạn đang trong đội ngũ, không thể lập bang!",
        "Bạn không có Nhạc vương kiếm!",
        "Bạn đang bận hoặc đang giao dịch không thể lập bang",
        "Bạn không đủ %d danh vọng",
        "Bạn không đủ %d phúc duyên",
    };
    if (nResult < CREATE_RESULT_FIRST || nResult > CREATE_RESULT_LAST)
        return std::string();
    // Results count from 1 and the table from 0, so result 5 takes entry 4, the level message. The
    // switch below has to name exactly the results whose text holds "%d": 5, 6, 10 and 11.
    const std::string format = g_Utf8ToTcvn(s_Texts[nResult - 1]);
    int nValue = 0;
    switch (nResult) {
    case 5:
        nValue = g_TongSet.m_nReqLevel;
        break;
    case 6:
        nValue = g_TongSet.m_nReqMoney;
        break;
    case 10:
        nValue = g_TongSet.m_nReqRepute;
        break;
    case 11:
        nValue = g_TongSet.m_nReqFuYuan;
        break;
    default:
        return format;
    }
    // The format is the system's own constant, never typed text.
    char out[256];
    // The text is split around "%d" and both halves are passed as plain arguments. With a required
    // level of 60, result 5 becomes the part before the mark, "60", and the part after it. The
    // search always finds the mark, because results without one have already returned.
    const size_t at = format.find("%d");
    t_snprintf(out, sizeof out, "%s%d%s", format.substr(0, at).c_str(), nValue, format.substr(at + 2).c_str());
    return out;
}

void KuiTongSheet::SystemMessage(const std::string &tcvn) {
    KSystemMessage msg;
    // The zeroed record supplies the terminator: at most one byte less than the field is copied,
    // and a longer message is cut.
    std::memset(&msg, 0, sizeof msg);
    const size_t n = std::min(tcvn.size(), sizeof msg.szMessage - 1);
    std::memcpy(msg.szMessage, tcvn.data(), n);
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

void KuiTongSheet::buttonCallBackFunc(eng::Ref *pSender) {
    eng::Node *pNode = dynamic_cast<eng::Node *>(pSender);
    if (!pNode || !g_pCoreShell || !g_pGameWorld)
        return;
    if (pNode->tag() == BUTTON_CANCEL) {
        closePopLayer(nullptr);
        return;
    }
    if (pNode->tag() != BUTTON_CONFIRM || !m_pEdit)
        return;
    // The cut comes after the conversion, so NAME_MAX counts TCVN3 bytes. That encoding uses one
    // byte per letter, so no letter is split.
    std::string name = utf2tcvn(m_pEdit->text(), 1);
    if (name.size() > NAME_MAX)
        name.resize(NAME_MAX);
    if (m_nMode == MODE_CREATE) {
        static const std::string s_NoCamp = g_Utf8ToTcvn("Xin mời chọn phe phái");
        static const std::string s_NoName = g_Utf8ToTcvn("Xin mời nhập tên bang");
        // The camp is checked before the name, so a player who gave neither is told about the camp
        // first. Both checks leave the sheet open for another try.
        if (m_nChoice < 0) {
            SystemMessage(s_NoCamp);
            return;
        }
        if (name.empty()) {
            SystemMessage(s_NoName);
            return;
        }
        const int r = Player[CLIENT_PLAYER_INDEX].m_cTong.ApplyCreateTong(m_nChoice, name.c_str());
        // Results 1 to 11 are refusals with a message and keep the sheet open, with the typed name
        // still in the box. Any other value closes it.
        if (r >= CREATE_RESULT_FIRST && r <= CREATE_RESULT_LAST) {
            SystemMessage(CreateResultText(r));
            return;
        }
        closePopLayer(nullptr);
        return;
    }
    if (m_nMode != MODE_ASSIGN || m_nChoice < 0 || name.empty())
        return;
    KTongActionRecord action;
    // Zeroing matters for the fields not set below: szTitle stays empty, and nNewDutyValue stays 0
    // unless the new rank is elder.
    std::memset(&action, 0, sizeof action);
    action.nSubKind = CORE_TONG_ACTION_APPOINT;
    action.nDuty = m_nDuty;
    action.nDutyTree = m_nDutyTree;
    switch (m_nChoice) {
    case CHOICE_ELDER:
        action.nNewDuty = DUTY_ELDER;
        action.nNewDutyValue = ELDER_DUTY_VALUE;
        break;
    case CHOICE_CAPTAIN:
        action.nNewDuty = DUTY_CAPTAIN;
        break;
    // Only CHOICE_MEMBER arrives here, since oktouchEvent stores nothing but the three ranks in
    // this mode and -1 was turned away above.
    default:
        action.nNewDuty = DUTY_MEMBER;
        break;
    }
    KPilgarlicItem target;
    // The member is identified by name alone; the hash and the other fields go out as zero. The
    // copy below writes no terminator, so the name's end also comes from this zeroing.
    std::memset(&target, 0, sizeof target);
    std::memcpy(target.Name, name.data(), name.size());
    g_pCoreShell->TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&action),
                                reinterpret_cast<intptr_t>(&target));
    closePopLayer(nullptr);
}

// The callers in this file do nothing after this call, so the sheet isn't touched once CloseModal
// has run.
void KuiTongSheet::closePopLayer(eng::Node *pSender) {
    m_bOpen = false;
    CloseModal(pSender);
}
