// The guild panel's member actions, the notice change, the recruiting switch and the results.
#include <algorithm>
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/player/tong_set.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/message_box.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/popup_layer.h"
#include "ui/social/tong_get_string.h"
#include "ui/social/tong_info.h"
#include "ui/social/tong_sheet.h"

namespace {

const eng::Color3B kReleased(255, 255, 255);
const char *const kFile = "ui_panels.ini";

// Reads a fixed-size record field that need not hold a zero byte: copying stops at the first zero
// or at nSize, so a 32-byte name that fills its array gives 32 characters and no read beyond it.
std::string FieldText(const char *p, size_t nSize) {
    size_t n = 0;
    while (n < nSize && p[n])
        ++n;
    return std::string(p, n);
}

// Cuts to nSize - 1 bytes and ends the field with a zero. nSize must be at least 1, or the
// subtraction wraps. Bytes after the zero keep their old content, so callers clear the record
// first.
void CopyField(char *pOut, size_t nSize, const std::string &s) {
    const size_t n = std::min(s.size(), nSize - 1);
    std::memcpy(pOut, s.data(), n);
    pOut[n] = 0;
}

} // namespace

std::string KuiTongInfo::CutNotice(const std::string &utf8) {
    if (utf8.size() <= NOTICE_MAX_BYTES)
        return utf8;
    // The loop tests the first byte that would be left out. With 254 ASCII bytes and a two-byte
    // character after them, byte 255 is the character's second byte, so n steps back to 254 and
    // the whole character goes.
    size_t n = NOTICE_MAX_BYTES;
    // Back to the first byte of the character that would be split.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    return utf8.substr(0, n);
}

// Shows one confirmation at a time, replacing one still open. The popup keeps only the two tags,
// and onButtonTouched decides from the tag of the button pressed. bStopList must match that
// method: the answers to member actions switch the list on again, the notice answers do not.
void KuiTongInfo::OpenPopup(const std::string &titleUtf8, const std::string &textUtf8, int nYesTag, int nNoTag,
                            bool bStopList) {
    if (childByTag(CHILD_POPUP))
        removeChildByTag(CHILD_POPUP, true);
    PopupLayer *p = PopupLayer::create("ui/attribute_btn_1.png", 0);
    p->setTitle(titleUtf8.c_str(), 20);
    const eng::Vec2 size = KuiLayout::Point(kFile, "TongInfo.Popup", "Size");
    p->setContentSize(eng::Size(size.x, size.y));
    p->setContentText(textUtf8.c_str(), 14, 50, 100);
    static const std::string s_Yes = "Xác nhận", s_No = "Hủy bỏ";
    p->addButton("ui/textbg2_1.png", "ui/textbg2_2.png", s_Yes.c_str(), nYesTag, 20, 0);
    p->addButton("ui/textbg2_1.png", "ui/textbg2_2.png", s_No.c_str(), nNoTag, 20, 0);
    p->setCallbackFunc(this, static_cast<DialogCallback>(&KuiTongInfo::onButtonTouched));
    ApplyLayoutToNode(p, kFile, "TongInfo.ChildPopup");
    addChild(p, 0, CHILD_POPUP);
    m_bPopupOpen = true;
    if (bStopList && m_pList)
        m_pList->setTouchEnabled(false);
}

// Turns a released action button into a popup, a child layer or a direct request. The popups do
// not store the member: OnAction reads the selection again when the answer comes, which is why the
// list takes no touches in the meantime.
void KuiTongInfo::actionTouchEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *pButton = dynamic_cast<eng::Button *>(pSender);
    if (!pButton || !g_pCoreShell || !g_pGameWorld)
        return;
    if (!KuiTitleButtonReleased(pButton, type))
        return;
    pButton->setTitleColor(kReleased);
    char text[512];
    // Dismissal, appointment and hand-over name a member: only a picked row does.
    KPilgarlicItem *pMember = m_nSelection >= 0 ? GetSelectedPlayer() : nullptr;
    // Member names are held in TCVN3 while the popup texts are UTF-8, so the name is converted
    // before it is put into the message.
    const std::string memberName = pMember ? tcvn2utf8(FieldText(pMember->Name, sizeof pMember->Name), 1) : "";
    switch (pButton->tag()) {
    case ACTION_DISMISS:
        if (!pMember)
            return;
        t_snprintf(text, sizeof text, "Bạn xác nhận trục xuất %s phải không?", memberName.c_str());
        OpenPopup("Trục xuất thành viên", text, POPUP_DISMISS, POPUP_CANCEL, true);
        break;
    case ACTION_ASSIGN: {
        if (!pMember)
            return;
        if (childByTag(CHILD_SHEET))
            removeChildByTag(CHILD_SHEET, true);
        static const std::string s_Title = g_Utf8ToTcvn("Bổ nhiệm");
        // The sheet gets its name and title in TCVN3, unlike the popups, so the member's name is
        // passed on unconverted.
        const std::string name = FieldText(pMember->Name, sizeof pMember->Name);
        KuiTongSheet *pSheet =
            KuiTongSheet::create(KuiTongSheet::MODE_ASSIGN, s_Title.c_str(), name.c_str(), pMember->nValue2,
                                 pMember->nValue3, this, KuiCallback(&KuiTongInfo::closeTongSheetCallBack));
        if (!pSheet)
            return;
        ApplyLayoutToNode(pSheet, kFile, "TongInfo.ChildPopup");
        addChild(pSheet, 0, CHILD_SHEET);
        // Both the notice field and the list are blocked while the sheet is open.
        // closeTongSheetCallBack undoes both, so a control added here has to be restored there
        // too.
        if (m_pNoticeEdit)
            m_pNoticeEdit->setTouchEnabled(false);
        if (m_pList)
            m_pList->setTouchEnabled(false);
        m_bSheetOpen = true;
        break;
    }
    case ACTION_DEMISE:
        if (!pMember)
            return;
        // Duty numbers of a record are not the rank numbers of the panel: an elder has nValue2 3
        // (DUTY_ELDER) but RANK_ELDER is 2. Hand-over needs the own rank 3 and a picked elder;
        // with other values the message box appears and nothing is sent.
        if (m_nRank == RANK_MASTER && pMember->nValue2 == DUTY_ELDER) {
            t_snprintf(text, sizeof text, "Bạn xác nhận muốn thoái ẩn và nhường chức Bang chủ cho %s phải không?",
                       memberName.c_str());
            OpenPopup("Chuyển vị Bang chủ", text, POPUP_DEMISE, POPUP_CANCEL, true);
        } else {
            eng::messageBox("Chỉ có thể chuyển vị Bang chủ cho Trưởng Lão.", "Thông báo");
        }
        break;
    // Leaving needs no picked row. The costs come from g_TongSet, and the waiting time is divided
    // down to whole hours, so 9000 is shown as 2.
    case ACTION_LEAVE:
        t_snprintf(text, sizeof text,
                   "Phản bội phải nộp %d lượng, tổn thất %d điểm danh vọng, đồng thời điểm cống hiến hiện có sẽ bị "
                   "xóa bỏ và bị ước thúc %d giờ không thể gia nhập bang hội, có đồng ý hay không?",
                   g_TongSet.m_nLeaveMoney, g_TongSet.m_nLeaveRepute, g_TongSet.m_nLeaveTime / 3600);
        OpenPopup("Phản bội Bang hội", text, POPUP_LEAVE, POPUP_CANCEL, true);
        break;
    case ACTION_CHANGE_TITLE: {
        if (childByTag(CHILD_TEXT_INPUT))
            removeChildByTag(CHILD_TEXT_INPUT, true);
        static const std::string s_Title = g_Utf8ToTcvn("Đổi hiệu");
        KuiTongGetString *pInput =
            KuiTongGetString::create(true, s_Title.c_str(), "", 1, NAME_INPUT_MAX, ACTION_CHANGE_TITLE, this,
                                     KuiCallback(&KuiTongInfo::getStringPadCallBack));
        // Without its buttons nothing could close it: the list stays touchable.
        if (!pInput)
            return;
        ApplyLayoutToNode(pInput, kFile, "TongInfo.ChildPopup");
        addChild(pInput, 0, CHILD_TEXT_INPUT);
        if (m_pList)
            m_pList->setTouchEnabled(false);
        // Set only once the input has been created and added; getStringPadCallBack clears it and
        // gives the list its touches back.
        m_bInputOpen = true;
        break;
    }
    // Sent at once, with no confirmation.
    case ACTION_OTHER:
        OnAction(CORE_TONG_ACTION_13);
        break;
    default:
        break;
    }
}

// Answers of the popups opened by OpenPopup. Cases that break reach the end, where the list
// becomes touchable again; the notice cases return earlier because their popup never blocked it.
void KuiTongInfo::onButtonTouched(eng::Node *pButton) {
    m_bPopupOpen = false;
    if (!pButton)
        return;
    switch (pButton->tag()) {
    case POPUP_DISMISS:
        OnAction(CORE_TONG_ACTION_KICK);
        break;
    case POPUP_DEMISE:
        OnAction(CORE_TONG_ACTION_CHANGE_MASTER);
        break;
    case POPUP_LEAVE:
        OnAction(CORE_TONG_ACTION_LEAVE);
        break;
    case POPUP_CANCEL:
        break;
    case POPUP_NOTICE:
        // editBoxEditingDidEnd has already put the typed text into the label, so the label is the
        // source of what is sent, passed as the address of its own string.
        if (g_pCoreShell && m_pNotice)
            g_pCoreShell->TongOperation(CORE_TONG_CHANGE_MESSAGE,
                                        reinterpret_cast<uintptr_t>(m_pNotice->string().c_str()), 0);
        return;
    case POPUP_NOTICE_CANCEL:
        // The label shows the unsent text by now, so a refusal has to refresh the panel and not
        // just close the popup.
        OnRefresh();
        return;
    default:
        return;
    }
    if (m_pList)
        m_pList->setTouchEnabled(true);
}

// Runs when the title input closes. Only an edit box tagged ACTION_CHANGE_TITLE sends a request;
// with another node, or none, the input just ends. Either way the list and the open flag are
// restored.
void KuiTongInfo::getStringPadCallBack(eng::Node *pNode) {
    // OnAction copies this buffer by length and not up to its zero byte, so remains of a longer
    // earlier text must be wiped first.
    std::memset(m_szActionText, 0, sizeof m_szActionText);
    eng::EditBox *pEdit = dynamic_cast<eng::EditBox *>(pNode);
    if (pEdit && pEdit->tag() == ACTION_CHANGE_TITLE) {
        CopyField(m_szActionText, sizeof m_szActionText, utf2tcvn(pEdit->text(), 1));
        OnAction(CORE_TONG_ACTION_CHANGE_AGNAME);
    }
    if (m_pList)
        m_pList->setTouchEnabled(true);
    m_bInputOpen = false;
}

void KuiTongInfo::closeTongSheetCallBack(eng::Node *) {
    if (m_pList)
        m_pList->setTouchEnabled(true);
    m_bSheetOpen = false;
    // The notice field comes back only for elders and the master; for ranks 0 and 1 it stays off.
    if (m_pNoticeEdit)
        m_pNoticeEdit->setTouchEnabled(m_nRank == RANK_ELDER || m_nRank == RANK_MASTER);
}

// Builds and sends one member request. The picked member is the target, with duty and duty tree
// copied into the action; without a picked row the target is the own name and the duties stay 0.
// Both records live on the stack and are passed by address, so they are valid only during the
// call.
void KuiTongInfo::OnAction(int nSubKind) {
    if (!g_pCoreShell)
        return;
    KTongActionRecord action;
    std::memset(&action, 0, sizeof action);
    action.nSubKind = nSubKind;
    KPilgarlicItem target;
    std::memset(&target, 0, sizeof target);
    KPilgarlicItem *pMember = m_nSelection >= 0 ? GetSelectedPlayer() : nullptr;
    // Copies one byte less than the field holds, so the last byte stays zero from the memset and
    // ends the text.
    std::memcpy(action.szTitle, m_szActionText, sizeof action.szTitle - 1);
    if (pMember) {
        action.nDuty = pMember->nValue2;
        action.nDutyTree = pMember->nValue3;
        CopyField(target.Name, sizeof target.Name, FieldText(pMember->Name, sizeof pMember->Name));
        CopyField(target.szTitle, sizeof target.szTitle, FieldText(pMember->szTitle, sizeof pMember->szTitle));
        target.nValue2 = pMember->nValue2;
        target.nValue3 = pMember->nValue3;
    } else {
        CopyField(target.Name, sizeof target.Name, m_szOwnName);
    }
    g_pCoreShell->TongOperation(CORE_TONG_ACTION, reinterpret_cast<uintptr_t>(&action),
                                reinterpret_cast<intptr_t>(&target));
    // The text serves a single request. Left in place, it would travel with the next dismissal or
    // hand-over.
    std::memset(m_szActionText, 0, sizeof m_szActionText);
}

// Takes over a typed notice. The label is changed before the question is asked, and an unchanged
// text opens no popup, so there is nothing to confirm or pay.
void KuiTongInfo::editBoxEditingDidEnd(eng::EditBox *pBox) {
    if (!pBox || pBox != m_pNoticeEdit)
        return;
    const std::string typed = CutNotice(pBox->text());
    if (m_pNotice && m_pNotice->string() != typed) {
        m_pNotice->setString(typed);
        char text[512];
        t_snprintf(text, sizeof text,
                   "Bảo lưu ký lục bang hội, phải trừ tiền quỹ bang hội %d tiền, ngươi xác nhận muốn bảo lưu không?",
                   g_TongSet.m_nChangeMessage);
        OpenPopup("Thay đổi công cáo Bang hội", text, POPUP_NOTICE, POPUP_NOTICE_CANCEL, false);
    }
    // The field serves only for typing and is emptied in both cases; the label is what shows the
    // notice.
    pBox->setText("");
}

// The master sends the state wanted next, the opposite of nPanelFlag: 0 sends 1, any other value
// sends 0. The flag itself is not changed here. For other ranks nothing is sent and the menu item
// is set back to match the flag.
void KuiTongInfo::OnRecruit() {
    if (!g_pCoreShell || !g_pGameWorld)
        return;
    if (m_nRank == RANK_MASTER) {
        g_pCoreShell->TongOperation(CORE_TONG_RECRUIT, m_Info.nPanelFlag == 0 ? 1 : 0, 0);
        return;
    }
    if (eng::MenuItem *p = menuItem(MENU_RECRUIT)) {
        if (m_Info.nPanelFlag)
            p->selected();
        else
            p->unselected();
    }
}

void KuiTongInfo::RefillRows() {
    // The selection is a row number of the old list, so it is dropped before the rows go; kept, it
    // could point at another member.
    m_nSelection = -1;
    if (m_pList)
        m_pList->removeAllItems();
    UpdateListView();
}

// For changes that touch the own player or the guild as a whole, where moving one entry is not
// enough: the cache goes first, then the panel is set up again.
void KuiTongInfo::StartOver() {
    RemoveTempFile();
    ArrangeComposition();
}

// A dismissal of the own player removes the cache and closes the panel. For another member the
// entry leaves its list, the section of kind nParam is rewritten and the rows are filled again.
void KuiTongInfo::ResponseDismiss(KUiGameObjectWithName *pResult, int nSuccess) {
    if (!nSuccess)
        return;
    const std::string name = FieldText(pResult->szName, sizeof pResult->szName);
    if (name == m_szOwnName) {
        RemoveTempFile();
        closePopLayer(nullptr);
        return;
    }
    KTongMemberList *pList = FindPlayer(name.c_str());
    if (!pList)
        return;
    // Removes the entry at which FindPlayer stopped, so nothing that walks the list may come
    // between the two calls.
    pList->RemoveCurrent();
    SaveWholeData(pResult->nParam);
    RefillRows();
}

// False covers both a failed result and one about the own player, which StartOver has already
// handled, so callers simply stop. On failure *pName is left untouched.
bool KuiTongInfo::OtherMemberChanged(const KUiGameObjectWithName *pResult, int nSuccess, std::string *pName) {
    if (!nSuccess)
        return false;
    *pName = FieldText(pResult->szName, sizeof pResult->szName);
    if (*pName != m_szOwnName)
        return true;
    StartOver();
    return false;
}

// Moves a member to the list of the new duty. nParam names the receiving list, and the sections of
// nParam and nValue are both rewritten: 2 and 1 save the elders and the captains.
void KuiTongInfo::ResponseAssign(KUiGameObjectWithName *pResult, int nSuccess) {
    std::string name;
    if (!OtherMemberChanged(pResult, nSuccess, &name))
        return;
    KTongMemberList *pList = FindPlayer(name.c_str());
    if (!pList)
        return;
    // Copied by value, because RemoveCurrent takes away the entry that Current points to.
    const KPilgarlicItem entry = *pList->Current();
    pList->RemoveCurrent();
    KTongMemberList *pNew = GetList(pResult->nParam);
    if (!pNew)
        return;
    pNew->AddItem(entry);
    SaveWholeData(pResult->nParam);
    SaveWholeData(pResult->nValue);
    RefillRows();
}

void KuiTongInfo::ResponseApply(KUiGameObjectWithName *pResult, int nSuccess) {
    std::string name;
    if (!OtherMemberChanged(pResult, nSuccess, &name))
        return;
    if (name.empty())
        return;
    // The result brings only a name and a title, so the new entry keeps 0 for join time,
    // contribution and duty.
    KPilgarlicItem e;
    std::memset(&e, 0, sizeof e);
    CopyField(e.Name, sizeof e.Name, name);
    CopyField(e.szTitle, sizeof e.szTitle, FieldText(pResult->szString, sizeof pResult->szString));
    // Hashed with the same case flag as in SavePage, so a member gets the same hash whether added
    // here or from a page.
    e.nHash = KTongMemberCache::StringToHash(name.data(), name.size(), 1);
    m_Lists[KTongMemberCache::KIND_MEMBER].AddItem(e);
    SaveWholeData(KTongMemberCache::KIND_MEMBER);
    RefillRows();
}

void KuiTongInfo::ResponseResult(KUiGameObjectWithName *pResult, int nSuccess) {
    if (!pResult)
        return;
    // A handler may close the panel through closePopLayer, which can drop its last outside
    // reference. The extra reference keeps the object alive until the switch is done.
    retain();
    switch (pResult->nData) {
    case RESULT_DISMISS:
        ResponseDismiss(pResult, nSuccess);
        break;
    case RESULT_ASSIGN:
        ResponseAssign(pResult, nSuccess);
        break;
    case RESULT_DEMISE:
        if (nSuccess)
            StartOver();
        break;
    case RESULT_LEAVE:
        if (nSuccess) {
            RemoveTempFile();
            closePopLayer(nullptr);
        }
        break;
    case RESULT_APPLY:
        ResponseApply(pResult, nSuccess);
        break;
    case RESULT_REFRESH:
        // Starts over whatever nSuccess says, unlike the other results.
        StartOver();
        break;
    default:
        break;
    }
    // May destroy the panel, so no member may be used after it.
    release();
}
