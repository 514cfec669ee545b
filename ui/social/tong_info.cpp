/*
 * Runs the guild panel: it finds the own player through the core shell, asks for the guild's data
 * and shows what comes back. create builds the widgets and then starts the lookup; the answer
 * enters through TongInfoArrive, which fills the header and asks for the first member page. Each
 * page enters through NewDataArrive, which extends the list of its kind, appends rows, mirrors the
 * page in the cache and asks for the next one. The lists, their next positions, the shown kind and
 * the selection are shared state, so whoever empties a list also resets its position and removes
 * its rows.
 */
#include "ui/social/tong_info.h"

#include <algorithm>
#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "base/wall_clock.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/ui_records.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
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

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kFont = "fonts/SanFranciscoText-BoldG2.otf";
const eng::Color3B kHeaderColour(255, 90, 15);
const eng::Color3B kCaptionColour(255, 255, 0);
const eng::Color3B kOnline(255, 251, 107);
const eng::Color3B kOffline(96, 96, 96);
constexpr float kSmallFont = 12;
constexpr float kActionFont = 14;

// TCVN3 texts of the panel, made once from their readable form.
struct KTexts {
    std::string order = g_Utf8ToTcvn("Chính phái");
    std::string chaos = g_Utf8ToTcvn("Tà phái");
    std::string natural = g_Utf8ToTcvn("Trung lập");
    std::string wan = g_Utf8ToTcvn("vạn");
    std::string point = g_Utf8ToTcvn("điểm");
    std::string day = g_Utf8ToTcvn("ngày");
    std::string newMember = g_Utf8ToTcvn("Mới gia nhập");
    std::string noTitle = g_Utf8ToTcvn("Vô hiệu");
};
// Built on the first call and kept from then on, so no conversion runs during static
// initialisation and the c_str() pointers taken from it stay valid.
const KTexts &Texts() {
    static const KTexts s;
    return s;
}

// Reads a fixed-size record field. It stops at the first zero or at nSize, so a field filled to
// its last byte without a terminator is read whole and not beyond: "abc" in 32 bytes gives 3
// characters, 32 non-zero bytes give 32.
std::string FieldText(const char *p, size_t nSize) {
    size_t n = 0;
    while (n < nSize && p[n])
        ++n;
    return std::string(p, n);
}

using KuiPanelLayout::Anchor;

// Null when the frame index is negative, past the loaded frames, or has no texture; a file that
// yields no frames ends here too. Callers have to test the result.
eng::Sprite *SprFrameSprite(const char *pUtf8Path, int nFrame) {
    const std::vector<eng::Texture *> frames = g_LoadSprFrames(pUtf8Path);
    if (nFrame < 0 || static_cast<size_t>(nFrame) >= frames.size() || !frames[nFrame])
        return nullptr;
    return eng::Sprite::createWithTexture(frames[nFrame]);
}

} // namespace

// Builds the widgets first and starts the lookup second, since the lookup may close the panel.
// Null means that the panel did not load or has already closed itself; the caller's callback has
// not run in either case.
KuiTongInfo *KuiTongInfo::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    KuiTongInfo *p = eng::createObject<KuiTongInfo>();
    if (!p)
        return nullptr;
    p->addDialogData();
    // Retained across the start: a player who is not found closes the panel at once.
    p->retain();
    p->ArrangeComposition();
    // Read while the extra reference still holds the object, because release may destroy it.
    const bool bClosed = !p->m_bOpen;
    p->release();
    if (bClosed)
        return nullptr;
    // Set only after a successful start: closePopLayer called from inside ArrangeComposition finds
    // no target and so reports nothing to a caller that never got the panel.
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    PlayDialogOpenSound();
    return p;
}

// The member entries are dropped explicitly for each of the three kinds.
KuiTongInfo::~KuiTongInfo() {
    for (KTongMemberList &l : m_Lists)
        l.Clear();
}

// Fails without the background frame, which the rest relies on: addDialogData hangs its widgets on
// it and ccTouchBegan tests against it. m_bOpen becomes true last, so it marks a completed init
// until closePopLayer clears it.
bool KuiTongInfo::init() {
    if (!eng::Layer::init())
        return false;
    m_pBackground = SprFrameSprite(kBackground, 0);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(static_cast<float>(KuiLayout::Float(kFile, "TongInfo.Root", "Scale")));
    ApplyLayoutToNode(m_pBackground, kFile, "TongInfo.Root");
    addChild(m_pBackground);
    setTouchMode(eng::TouchMode::OneByOne);
    setTouchPriority(TOUCH_PRIORITY);
    setTouchEnabled(true);
    scheduleUpdate();
    m_bOpen = true;
    return true;
}

// Creates the widgets with empty texts; the values come later from UpdateTongHead and
// UpdateListView. Without a core shell nothing is created and the member pointers stay null, which
// is why the updating methods test them.
void KuiTongInfo::addDialogData() {
    if (!g_pCoreShell)
        return;
    const int nHeaderSize = KuiLayout::ToInt(KuiLayout::Float(kFile, "TongInfo.HeaderLabel", "FontSize"));
    static const char *const s_HeadSections[HEADER_LABELS] = {"TongInfo.Header.TongName",  "TongInfo.Header.MasterName",
                                                              "TongInfo.Header.Alignment", "TongInfo.Header.TotalEff",
                                                              "TongInfo.Header.Count",     "TongInfo.Header.Level",
                                                              "TongInfo.Header.Money"};
    static const char *const s_HeadAnchors[HEADER_LABELS] = {
        "KuiTongInfo.AutoLayout.Anchor.105.0", "KuiTongInfo.AutoLayout.Anchor.111.0",
        "KuiTongInfo.AutoLayout.Anchor.117.0", "KuiTongInfo.AutoLayout.Anchor.123.0",
        "KuiTongInfo.AutoLayout.Anchor.129.0", "KuiTongInfo.AutoLayout.Anchor.135.0",
        "KuiTongInfo.AutoLayout.Anchor.141.0"};
    // The section order has to match the HEAD_ enum, because UpdateTongHead addresses the labels
    // by it: index 3 is the TotalEff section and HEAD_TOTAL_EFF.
    for (int i = 0; i < HEADER_LABELS; ++i) {
        eng::Label *p = eng::Label::create("", kFont, static_cast<float>(nHeaderSize));
        p->setAnchorPoint(Anchor(s_HeadAnchors[i]));
        p->setColor(kHeaderColour);
        m_pBackground->addChild(p);
        ApplyLayoutInParent(p, m_pBackground, kFile, s_HeadSections[i]);
        m_pHeader[i] = p;
    }

    const eng::Vec2 noticeSize = KuiLayout::Point(kFile, "TongInfo.Message", "Size");
    m_pNotice = eng::Label::create(
        "", kFont, static_cast<float>(KuiLayout::ToInt(KuiLayout::Float(kFile, "TongInfo.Message", "FontSize"))),
        eng::Size(noticeSize.x, noticeSize.y), eng::TextHAlignment::Left);
    m_pNotice->setAnchorPoint(Anchor("KuiTongInfo.AutoLayout.Anchor.148.0"));
    m_pNotice->setColor(kHeaderColour);
    m_pBackground->addChild(m_pNotice);
    ApplyLayoutInParent(m_pNotice, m_pBackground, kFile, "TongInfo.Message");

    const eng::Vec2 editSize = KuiLayout::Point(kFile, "TongInfo.MessageEdit", "Size");
    m_pNoticeEdit = eng::EditBox::create(eng::Size(editSize.x, editSize.y));
    m_pNoticeEdit->setMaxLength(NOTICE_MAX_CHARS);
    m_pNoticeEdit->setAnchorPoint(Anchor("KuiTongInfo.AutoLayout.Anchor.158.0"));
    m_pNoticeEdit->setInputMode(eng::EditBoxInputMode::Any);
    m_pNoticeEdit->setTouchPriority(WIDGET_PRIORITY);
    m_pNoticeEdit->setDelegate(this);
    m_pNoticeEdit->setTouchEnabled(true);
    eng::Vec2 at = KuiLayout::PositionInParent(kFile, "TongInfo.MessageEdit", m_pBackground);
    // The position is passed by address so that the alignment can adjust it; it is applied to the
    // field only afterwards.
    KuiLayout::ApplyContentAlign(m_pNoticeEdit, kFile, "TongInfo.MessageEdit", &at);
    m_pNoticeEdit->setPosition(at);
    m_pBackground->addChild(m_pNoticeEdit);

    struct KLabelRow {
        const char *pSection;
        const char *pAnchor;
        const char *pCaption; // null for a value label
    };
    // Three captions first, then the three value labels in the order of the CUR_ enum. The code
    // below relies on this split.
    static const KLabelRow s_Current[6] = {
        {"TongInfo.Current.PlayerLabel", "KuiTongInfo.AutoLayout.Anchor.166.0", "Hiện tại:"},
        {"TongInfo.Current.JoinDateLabel", "KuiTongInfo.AutoLayout.Anchor.177.0", "Gia nhập:"},
        {"TongInfo.Current.EffLabel", "KuiTongInfo.AutoLayout.Anchor.188.0", "Cống hiến:"},
        {"TongInfo.Current.Player", "KuiTongInfo.AutoLayout.Anchor.172.0", nullptr},
        {"TongInfo.Current.JoinDate", "KuiTongInfo.AutoLayout.Anchor.183.0", nullptr},
        {"TongInfo.Current.Eff", "KuiTongInfo.AutoLayout.Anchor.194.0", nullptr}};
    for (int i = 0; i < 6; ++i) {
        const KLabelRow &s = s_Current[i];
        eng::Label *p = eng::Label::create(s.pCaption ? s.pCaption : "", kFont, kSmallFont);
        p->setAnchorPoint(Anchor(s.pAnchor));
        if (s.pCaption)
            p->setColor(kCaptionColour);
        m_pBackground->addChild(p);
        ApplyLayoutToNode(p, kFile, s.pSection);
        // Only value labels are kept, since captions never change. Row 3 goes to slot 0
        // (CUR_PLAYER), row 5 to slot 2 (CUR_EFF); a caption added to the table would shift this
        // offset.
        if (!s.pCaption)
            m_pCurrent[i - 3] = p;
    }

    m_pWidgets = KuiAddWidgetLayer(m_pBackground, WIDGET_PRIORITY);

    m_pList = eng::ListView::create();
    m_pList->setDirection(1);
    m_pList->setTouchEnabled(true);
    m_pList->setBounceEnabled(true);
    const eng::Vec2 listSize = KuiLayout::Point(kFile, "TongInfo.ListView", "Size");
    m_pList->setContentSize(eng::Size(listSize.x, listSize.y));
    ApplyLayoutToNode(m_pList, kFile, "TongInfo.ListView");
    // The lambda captures the raw panel pointer; the list sits below the panel in the node tree.
    m_pList->addEventListener(
        [this](eng::Ref *pSender, eng::ListViewEventType t) { selectedItemEvent(pSender, static_cast<int>(t)); });
    m_pWidgets->addWidget(m_pList);

    struct KActionRow {
        const char *pSection;
        const char *pTitle;
        int nTag;
    };
    // The tag, not the row position, identifies a button: the fifth row carries ACTION_DEMISE,
    // which is 3. Look buttons up with actionButton instead of indexing m_pActions.
    static const KActionRow s_Actions[ACTION_BUTTONS] = {
        {"TongInfo.ActionButton.Dismiss", "Trục xuất", ACTION_DISMISS},
        {"TongInfo.ActionButton.Assign", "Bổ nhiệm", ACTION_ASSIGN},
        {"TongInfo.ActionButton.Leave", "Phản bội", ACTION_LEAVE},
        {"TongInfo.ActionButton.ChangeTitle", "Đổi hiệu", ACTION_CHANGE_TITLE},
        {"TongInfo.ActionButton.Demise", "Chuyển vị", ACTION_DEMISE},
        {"TongInfo.ActionButton.Other", "Khác", ACTION_OTHER}};
    const float fActionScale = static_cast<float>(KuiLayout::Float(kFile, "TongInfo.ActionButton", "Scale"));
    for (int i = 0; i < ACTION_BUTTONS; ++i) {
        eng::Button *p = eng::Button::create(kActionNormal, kActionPressed);
        p->setScale(fActionScale);
        p->setTitleFontSize(kActionFont);
        p->setTitleText(s_Actions[i].pTitle);
        p->setTag(s_Actions[i].nTag);
        ApplyLayoutToNode(p, kFile, s_Actions[i].pSection);
        p->addTouchEventListener([this](eng::Ref *pSender, eng::TouchEventType t) { actionTouchEvent(pSender, t); });
        m_pWidgets->addWidget(p);
        m_pActions[i] = p;
    }

    struct KMenuRow {
        const char *pSection;
        const char *pSprite;
        int nSelectedFrame;
        const char *pAnchorNormal;
        const char *pAnchorSelected;
        int nTag;
    };
    // Frame 0 is the normal look; the number in each row picks the selected look, frame 1 for the
    // list switches and frame 2 for close and recruiting.
    static const KMenuRow s_Menu[MENU_ITEMS] = {
        {"TongInfo.Menu.ElderList", kElderSprite, 1, "KuiTongInfo.AutoLayout.Anchor.292.0",
         "KuiTongInfo.AutoLayout.Anchor.297.0", MENU_ELDERS},
        {"TongInfo.Menu.CaptainList", kCaptainSprite, 1, "KuiTongInfo.AutoLayout.Anchor.310.0",
         "KuiTongInfo.AutoLayout.Anchor.315.0", MENU_CAPTAINS},
        {"TongInfo.Menu.MemberList", kMemberSprite, 1, "KuiTongInfo.AutoLayout.Anchor.328.0",
         "KuiTongInfo.AutoLayout.Anchor.333.0", MENU_MEMBERS},
        {"TongInfo.Menu.Close", kCloseSprite, 2, "KuiTongInfo.AutoLayout.Anchor.346.0",
         "KuiTongInfo.AutoLayout.Anchor.351.0", MENU_CLOSE},
        {"TongInfo.Menu.Recruit", kRecruitSprite, 2, "KuiTongInfo.AutoLayout.Anchor.364.0",
         "KuiTongInfo.AutoLayout.Anchor.369.0", MENU_RECRUIT}};
    // Items are gathered locally and stored in m_pMenuItems only once all five exist, so menuItem
    // finds either the whole set or nothing.
    eng::MenuItem *items[MENU_ITEMS] = {};
    for (int i = 0; i < MENU_ITEMS; ++i) {
        const KMenuRow &s = s_Menu[i];
        eng::Sprite *pNormal = SprFrameSprite(s.pSprite, 0);
        eng::Sprite *pSelected = pNormal ? SprFrameSprite(s.pSprite, s.nSelectedFrame) : nullptr;
        // A missing frame leaves out this item, the later ones and the menu.
        if (!pNormal || !pSelected)
            return;
        pNormal->setAnchorPoint(Anchor(s.pAnchorNormal));
        pSelected->setAnchorPoint(Anchor(s.pAnchorSelected));
        eng::MenuItemSprite *p =
            eng::MenuItemSprite::create(pNormal, pSelected, nullptr, [this](eng::Ref *r) { buttonCallBackFunc(r); });
        p->setTag(s.nTag);
        ApplyLayoutInParent(p, m_pBackground, kFile, s.pSection);
        items[i] = p;
    }
    m_pMenu = eng::Menu::create();
    for (int i = 0; i < MENU_ITEMS; ++i) {
        m_pMenu->addChild(items[i]);
        m_pMenuItems[i] = items[i];
    }
    m_pMenu->setAnchorPoint(Anchor("KuiTongInfo.AutoLayout.Anchor.375.0"));
    m_pMenu->setPosition(eng::Vec2());
    m_pMenu->setTouchPriority(WIDGET_PRIORITY);
    m_pBackground->addChild(m_pMenu);
}

// Linear search by tag; null for an unknown tag or when the buttons were not built.
eng::Button *KuiTongInfo::actionButton(int nTag) const {
    for (eng::Button *p : m_pActions)
        if (p && p->tag() == nTag)
            return p;
    return nullptr;
}

// Null for an unknown tag and also when the menu was left out, so callers test it before changing
// a highlight.
eng::MenuItem *KuiTongInfo::menuItem(int nTag) const {
    for (eng::MenuItem *p : m_pMenuItems)
        if (p && p->tag() == nTag)
            return p;
    return nullptr;
}

// Claims a touch only when KuiTouchOnBackground accepts it for the background sprite.
bool KuiTongInfo::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    return KuiTouchOnBackground(pTouch, m_pBackground);
}

// The panel holds itself for the duration, because the callback or the removal from the parent may
// drop the last outside reference. m_bOpen is cleared before anything else so that the callback,
// and create after a failed lookup, already see a closed panel.
void KuiTongInfo::closePopLayer(eng::Node *pSender) {
    retain();
    m_bOpen = false;
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(pSender);
    removeFromParent(true);
    release();
}

// Empties rows, entries and positions of all three kinds together. The guild information, the rank
// and the shown kind are left as they are.
void KuiTongInfo::ClearTongData() {
    m_nSelection = -1;
    if (m_pList)
        m_pList->removeAllItems();
    m_nRows = 0;
    m_nEntries = 0;
    for (int k = 0; k < LIST_KIND_COUNT; ++k) {
        m_Lists[k].Clear();
        m_nNextIndex[k] = 0;
    }
}

// Starts the panel's data flow. The name from the NPC summary is looked up with FindSpecialNPC,
// the resulting index and name are remembered, and a guild refresh is requested for that player.
// The remembered name later decides whether an arriving relation belongs to the own player.
void KuiTongInfo::ArrangeComposition() {
    if (!g_pCoreShell)
        return;
    ClearTongData();
    m_nNpcIndex = -1;
    KUiNpcSummary summary;
    // Zeroed first, so the name reads as empty if the shell writes nothing into it.
    std::memset(&summary, 0, sizeof summary);
    g_pCoreShell->GetGameData(CORE_DATA_NPC_INFO, reinterpret_cast<uintptr_t>(&summary), 0);
    KUiPlayerItem player;
    std::memset(&player, 0, sizeof player);
    const std::string name = FieldText(summary.Name, sizeof summary.Name);
    int nKind = 0;
    const int nFound = g_pCoreShell->FindSpecialNPC(name.c_str(), &player, nKind);
    // Both conditions are needed for success: a positive result and an index that is not negative.
    // Otherwise the panel closes, and since that may release it, nothing of the object is touched
    // afterwards.
    if (nFound <= 0 || player.nIndex < 0) {
        closePopLayer(nullptr);
        return;
    }
    m_nNpcIndex = player.nIndex;
    std::memset(m_szOwnName, 0, sizeof m_szOwnName);
    // At most 31 of the 32 bytes are copied; the last one stays zero from the memset and ends the
    // string.
    std::memcpy(m_szOwnName, name.data(), std::min(name.size(), sizeof m_szOwnName - 1));
    g_pCoreShell->TongOperation(CORE_TONG_REFRESH, reinterpret_cast<uintptr_t>(&player), 1);
}

// Asks for one page of a list, starting at entry nStart. The guild name comes from m_Info, so the
// guild information has to be there first.
void KuiTongInfo::RequestData(int nKind, int nStart) {
    if (!g_pCoreShell)
        return;
    KUiGameObjectWithName req;
    std::memset(&req, 0, sizeof req);
    const std::string guild = FieldText(m_Info.szName, sizeof m_Info.szName);
    std::memcpy(req.szName, guild.data(), std::min(guild.size(), sizeof req.szName - 1));
    // The kind travels in nData and the start in nParam, the same fields in which NewDataArrive
    // reads them from a page.
    req.nData = nKind;
    req.nParam = nStart;
    g_pCoreShell->TongOperation(CORE_TONG_REQUEST_LIST, reinterpret_cast<uintptr_t>(&req), 0);
}

// Takes two forms of the guild information. Without a relation only the header data is replaced
// and rank, join time and contribution keep their values. With one, the name has to be the own
// player's; then the personal values are taken as well and the member list is loaded again from
// its first entry.
void KuiTongInfo::TongInfoArrive(KUiPlayerRelationWithOther *pRelation, KTongInfo *pInfo) {
    if (!pInfo)
        return;
    if (!pRelation) {
        m_Info = *pInfo;
        UpdateTongHead();
        return;
    }
    if (FieldText(pRelation->Name, sizeof pRelation->Name) != m_szOwnName)
        return;
    m_Info = *pInfo;
    m_Info.szNotice[sizeof m_Info.szNotice - 1] = 0;
    m_nRank = pRelation->nRelation;
    m_nJoinTime = pRelation->nSecondValue;
    m_nContribution = pRelation->nFirstValue;
    UpdateTongHead();
    // A rank outside 0 to 3 still gets its header drawn, but no list is requested.
    if (m_nRank < RANK_MEMBER || m_nRank > RANK_MASTER)
        return;
    // Comes before the clearing, because switching the kind may draw rows from entries still held;
    // those rows are removed again below.
    UpdateListCheckButton(KTongMemberCache::KIND_MEMBER);
    m_Lists[KTongMemberCache::KIND_MEMBER].Clear();
    m_nNextIndex[KTongMemberCache::KIND_MEMBER] = 0;
    // The rows go with the entries they show, so the pages that follow fill the view again.
    m_nSelection = -1;
    if (m_pList)
        m_pList->removeAllItems();
    RequestData(KTongMemberCache::KIND_MEMBER, 0);
}

// Splits a value into whole units and a rest. With unit 10000, 25000 gives "2 vạn 5000 điểm" and
// 20000 gives "2 vạn điểm". A value equal to the unit is not split: 10000 stays "10000 điểm".
// Negative values and a unit of zero or less take the same plain form, which also keeps the
// division from meeting zero.
std::string KuiTongInfo::UnitText(int nValue, int nUnit, const char *pBig, const char *pSmall) {
    char buf[96];
    if (nValue <= nUnit || nUnit <= 0) {
        t_snprintf(buf, sizeof buf, "%d %s", nValue, pSmall);
        return buf;
    }
    const int q = nValue / nUnit;
    const int r = nValue - q * nUnit;
    if (r == 0)
        t_snprintf(buf, sizeof buf, "%d %s %s", q, pBig, pSmall);
    else
        t_snprintf(buf, sizeof buf, "%d %s %d %s", q, pBig, r, pSmall);
    return buf;
}

// Lengths are counted in bytes, one per TCVN3 character, so this has to run before the conversion
// to UTF-8. 15 bytes are shown whole; 16 become the first 12 plus three dots, which is 15 again.
// Null gives an empty text.
std::string KuiTongInfo::ShownName(const char *pName, size_t nSize) {
    if (!pName)
        return std::string();
    std::string s = FieldText(pName, nSize < 31 ? nSize : 31);
    if (s.size() > NAME_SHOWN_CHARS)
        s = s.substr(0, NAME_CUT_CHARS) + "...";
    return s;
}

// Counts whole days only: 200000 seconds are 2 days, and anything under 86400 still reads as newly
// joined. So does a join time that is zero, negative or later than now.
std::string KuiTongInfo::MembershipAge(int64_t nJoinTime, int64_t nNow) {
    if (nJoinTime > nNow || nJoinTime <= 0)
        return Texts().newMember;
    const int64_t nDays = (nNow - nJoinTime) / DAY_SECONDS;
    if (nDays <= 0)
        return Texts().newMember;
    // Capped before narrowing, because UnitText takes an int.
    const int nShown = nDays > INT32_MAX ? INT32_MAX : static_cast<int>(nDays);
    return UnitText(nShown, UNIT, Texts().wan.c_str(), Texts().day.c_str());
}

// Leaves a label alone when its text is already right, so repeated updates do not set it again. A
// null label is ignored.
void KuiTongInfo::SetLabel(eng::Label *pLabel, const std::string &utf8) {
    if (pLabel && pLabel->string() != utf8)
        pLabel->setString(utf8);
}

// Serves both the own player and a picked member. ShownName reads at most 31 bytes, so a 32-byte
// record field fits without a terminator being required.
void KuiTongInfo::ShowCurrent(const char *pName, int64_t nJoinTime, int nContribution) {
    const KTexts &t = Texts();
    SetLabel(m_pCurrent[CUR_PLAYER], tcvn2utf8(ShownName(pName, 32), 1));
    SetLabel(m_pCurrent[CUR_JOIN_DATE], tcvn2utf8(MembershipAge(nJoinTime, g_WallClockSeconds()), 1));
    SetLabel(m_pCurrent[CUR_EFF], tcvn2utf8(UnitText(nContribution, UNIT, t.wan.c_str(), t.point.c_str()), 1));
}

// Redraws the header from m_Info and the current section from the own player's values, so a member
// shown there after a pick is replaced. The first header label stands for all of them: if it is
// missing, the widgets were not built.
void KuiTongInfo::UpdateTongHead() {
    if (!m_pHeader[HEAD_NAME])
        return;
    const KTexts &t = Texts();
    SetLabel(m_pHeader[HEAD_NAME], tcvn2utf8(FieldText(m_Info.szName, sizeof m_Info.szName), 1));
    SetLabel(m_pHeader[HEAD_MASTER], tcvn2utf8(ShownName(m_Info.szMasterName, sizeof m_Info.szMasterName), 1));
    switch (m_Info.nCamp) {
    case CAMP_ORDER:
        SetLabel(m_pHeader[HEAD_CAMP], tcvn2utf8(t.order, 1));
        break;
    case CAMP_CHAOS:
        SetLabel(m_pHeader[HEAD_CAMP], tcvn2utf8(t.chaos, 1));
        break;
    case CAMP_NATURAL:
        SetLabel(m_pHeader[HEAD_CAMP], tcvn2utf8(t.natural, 1));
        break;
    // An unknown camp leaves the label with the text it had.
    default:
        break;
    }
    char buf[64];
    // Sums the three list sizes plus one, so lists of 40, 5 and 3 show 49. The first operand is
    // widened, which makes the whole addition 64-bit.
    const int64_t nCount = static_cast<int64_t>(m_Info.nListSize[0]) + m_Info.nListSize[1] + m_Info.nListSize[2] + 1;
    t_snprintf(buf, sizeof buf, "%d", static_cast<int>(nCount));
    SetLabel(m_pHeader[HEAD_COUNT], buf);
    t_snprintf(buf, sizeof buf, "%d", static_cast<int>(m_Info.btLevel));
    SetLabel(m_pHeader[HEAD_LEVEL], buf);
    // Shown in whole units, the rest dropped: 25999 reads as 2.
    t_snprintf(buf, sizeof buf, "%d %s", m_Info.nMoney / UNIT, t.wan.c_str());
    SetLabel(m_pHeader[HEAD_MONEY], tcvn2utf8(buf, 1));
    SetLabel(m_pHeader[HEAD_TOTAL_EFF], tcvn2utf8(UnitText(m_Info.nValue, UNIT, t.wan.c_str(), t.point.c_str()), 1));
    // The notice is set without conversion, unlike the name fields, which pass through tcvn2utf8.
    SetLabel(m_pNotice, FieldText(m_Info.szNotice, sizeof m_Info.szNotice - 1));
    // Only elders and the master can touch the notice field. The rank starts at -1, so it stays
    // disabled until a relation has arrived with one of those ranks.
    if (m_pNoticeEdit)
        m_pNoticeEdit->setTouchEnabled(m_nRank == RANK_ELDER || m_nRank == RANK_MASTER);
    // The selected look serves as the recruiting indicator here and follows the flag in the guild
    // information.
    if (eng::MenuItem *p = menuItem(MENU_RECRUIT)) {
        if (m_Info.nPanelFlag)
            p->selected();
        else
            p->unselected();
    }
    ShowCurrent(m_szOwnName, m_nJoinTime, m_nContribution);
}

// Null outside 0 to 2. The shown kind starts at -1, so before the first list switch there is no
// current list.
KTongMemberList *KuiTongInfo::GetList(int nKind) {
    return nKind >= 0 && nKind < LIST_KIND_COUNT ? &m_Lists[nKind] : nullptr;
}

KTongMemberList *KuiTongInfo::GetCurrentSelectedData() {
    return GetList(m_nShownKind);
}

// Accepts a page only if it continues its list exactly where the last one ended. Accepted records
// are added, drawn and cached, and the next page is requested until the list is complete. The
// whole list is thus pulled by one page answering the other.
void KuiTongInfo::NewDataArrive(KUiGameObjectWithName *pPage, KTongMemberItem *pRecords) {
    if (!pPage)
        return;
    const int nKind = pPage->nData;
    if (nKind < 0 || nKind >= LIST_KIND_COUNT)
        return;
    const int nTotal = m_Info.nListSize[nKind];
    const bool bStartUnknown = pPage->nParam < 0;
    // Written back into the page and not just kept locally, because SaveNewData reads the start
    // from there.
    if (bStartUnknown)
        pPage->nParam = m_nNextIndex[nKind];
    const int nStart = pPage->nParam;
    const int nCount = pPage->nValue;
    // A late or repeated page with an explicit start is dropped here: after entries 0 to 19 the
    // next start has to be 20. An empty page also ends the chain, as it would never advance the
    // position.
    if (nStart != m_nNextIndex[nKind] || nCount <= 0)
        return;
    // A page carries no start: when the guild's information came twice, two asks were in flight
    // and the same page comes twice; listed again, every member would show twice.
    if (bStartUnknown && pRecords && AllListed(m_Lists[nKind], pRecords, nCount))
        return;
    // Advances by the page's full count, even if some records are skipped below, since this is a
    // position in the server's list and not the number of entries held.
    m_nNextIndex[nKind] = nStart + nCount;
    const std::string guild = FieldText(m_Info.szName, sizeof m_Info.szName);
    // The empty-name test matters: before any guild information both names could be empty and
    // would compare equal.
    const bool bOwnGuild = !guild.empty() && FieldText(pPage->szName, sizeof pPage->szName) == guild;
    if (bOwnGuild && pRecords) {
        for (int j = 0; j < nCount; ++j) {
            const KTongMemberItem &r = pRecords[j];
            const std::string name = FieldText(r.Name, sizeof r.Name);
            // Nameless records and names already listed are skipped, so a member appears once per
            // list.
            if (name.empty() || HandleFind(&m_Lists[nKind], r.Name))
                continue;
            KPilgarlicItem e;
            std::memset(&e, 0, sizeof e);
            // Copies just the record part; the fields the entry adds stay zero until the hash is
            // set.
            static_cast<KTongMemberItem &>(e) = r;
            // The last byte of both texts is forced to zero, so the stored entry is terminated
            // even if the record was full.
            e.Name[sizeof e.Name - 1] = 0;
            e.szTitle[sizeof e.szTitle - 1] = 0;
            // Has to use the same input and arguments as HandleFind, or stored members would no
            // longer be found.
            e.nHash = KTongMemberCache::StringToHash(name.data(), name.size(), 1);
            m_Lists[nKind].AddItem(e);
        }
        UpdateListView();
        SaveNewData(pPage, pRecords);
    }
    const bool bByFlag = pPage->szString[PAGE_BY_FLAG] != 0;
    // Without the flag the announced size decides. For 45 members in pages of 20 the position goes
    // to 20 and 40, each asking for more, and stops at 45.
    if (bByFlag ? pPage->szString[PAGE_MORE] != 0 : nTotal > m_nNextIndex[nKind])
        RequestData(nKind, m_nNextIndex[nKind]);
}

// Only appends: existing rows are taken to match the first entries and are neither changed nor
// removed. After entries were cleared or replaced, the rows have to be removed before this call.
// It draws the shown kind, so pages for another kind add no rows.
void KuiTongInfo::UpdateListView() {
    KTongMemberList *pList = GetCurrentSelectedData();
    if (!pList || !m_pList)
        return;
    m_nRows = static_cast<int>(m_pList->items().size());
    m_nEntries = pList->GetCount();
    if (m_nRows >= m_nEntries)
        return;
    const eng::Vec2 size = KuiLayout::Point(kFile, "TongInfo.ListItem", "Size");
    const eng::Vec2 align = KuiLayout::Point(kFile, "TongInfo.ListItem", "ButtonAlign");
    const float fTitleSize =
        static_cast<float>(KuiLayout::ToInt(KuiLayout::Float(kFile, "TongInfo.ListItem", "TitleFontSize")));
    int i = 0;
    for (KPilgarlicItem *e = pList->Reset(); e; e = pList->Next(), ++i) {
        // Skips the entries that have a row already; i keeps counting, so numbering and tags
        // continue across pages.
        if (i < m_nRows)
            continue;
        const std::string title = FieldText(e->szTitle, sizeof e->szTitle);
        char text[128];
        // Gives for example "1.Name[Title]", with the no-title text in the brackets when the field
        // is empty. Numbers start at 1, row tags at 0.
        t_snprintf(text, sizeof text, "%d.%s[%s]", i + 1, FieldText(e->Name, sizeof e->Name).c_str(),
                   title.empty() ? Texts().noTitle.c_str() : title.c_str());
        eng::Button *pButton = eng::Button::create();
        pButton->setName("TextButton");
        pButton->setTouchEnabled(true);
        pButton->setScale9Enabled(true);
        pButton->setContentSize(eng::Size(size.x, size.y));
        pButton->setTitleFontSize(fTitleSize);
        pButton->setTitleText(tcvn2utf8(text, 1));
        // The colour reflects nMemberByte at the moment the row is made; a later change needs the
        // row built anew.
        pButton->setTitleColor(e->nMemberByte ? kOnline : kOffline);
        eng::Layout *pRow = eng::Layout::create();
        pRow->setContentSize(eng::Size(size.x, size.y));
        pButton->setPosition(eng::Vec2(size.x * align.x, size.y * align.y));
        pRow->addChild(pButton, 2, ROW_BUTTON_TAG);
        pRow->setTag(i);
        pRow->setTag64(ROW_TAG64);
        m_pList->pushBackCustomItem(pRow);
    }
    // Counted again from the view, so that m_nRows is what the view really holds.
    m_nRows = static_cast<int>(m_pList->items().size());
    m_pList->refreshView();
    m_pList->jumpToTop();
}

// Makes the three list switches behave as one choice: all are unselected, then the one for nKind
// is selected. An unknown kind leaves them all unselected and the shown list unchanged.
void KuiTongInfo::UpdateListCheckButton(int nKind) {
    for (int tag : {MENU_ELDERS, MENU_CAPTAINS, MENU_MEMBERS})
        if (eng::MenuItem *p = menuItem(tag))
            p->unselected();
    int nTag = 0;
    switch (nKind) {
    case KTongMemberCache::KIND_MEMBER:
        nTag = MENU_MEMBERS;
        break;
    case KTongMemberCache::KIND_MANAGER:
        nTag = MENU_CAPTAINS;
        break;
    case KTongMemberCache::KIND_DIRECTOR:
        nTag = MENU_ELDERS;
        break;
    default:
        return;
    }
    if (eng::MenuItem *p = menuItem(nTag))
        p->selected();
    // For the kind already shown only the highlight is restored; rows and selection stay.
    if (nKind == m_nShownKind)
        return;
    // Set before UpdateListView, which takes its list from it. The old rows go first, otherwise
    // they would count as rows of the new list.
    m_nShownKind = nKind;
    m_nSelection = -1;
    if (m_pList)
        m_pList->removeAllItems();
    UpdateListView();
}

// Loads the shown list from scratch. Entries, position, cached section, selection and rows are all
// dropped before LoadData. The cache has to be erased first, because LoadData asks the server only
// when nothing is loaded from there.
void KuiTongInfo::OnRefresh() {
    if (!m_Info.szName[0])
        return;
    KTongMemberList *pList = GetCurrentSelectedData();
    if (!pList)
        return;
    pList->Clear();
    m_nNextIndex[m_nShownKind] = 0;
    KTongMemberCache::EraseSection(m_Info.szName, m_nShownKind);
    m_nSelection = -1;
    if (m_pList)
        m_pList->removeAllItems();
    LoadData(m_nShownKind);
}

// Dispatches by the tag of the sender. The list switches also refresh when their list is already
// shown, so tapping one again fetches it anew.
void KuiTongInfo::buttonCallBackFunc(eng::Ref *pSender) {
    eng::Node *pNode = dynamic_cast<eng::Node *>(pSender);
    if (!pNode || !g_pCoreShell || !g_pGameWorld)
        return;
    switch (pNode->tag()) {
    case MENU_ELDERS:
        UpdateListCheckButton(KTongMemberCache::KIND_DIRECTOR);
        OnRefresh();
        break;
    case MENU_CAPTAINS:
        UpdateListCheckButton(KTongMemberCache::KIND_MANAGER);
        OnRefresh();
        break;
    case MENU_MEMBERS:
        UpdateListCheckButton(KTongMemberCache::KIND_MEMBER);
        OnRefresh();
        break;
    case MENU_CLOSE:
        closePopLayer(nullptr);
        break;
    case MENU_RECRUIT:
        OnRecruit();
        break;
    default:
        break;
    }
}

// Reacts to the end of a selection only, so one tap updates the current section once.
void KuiTongInfo::selectedItemEvent(eng::Ref *, int nEvent) {
    if (nEvent != static_cast<int>(eng::ListViewEventType::SelectedItemEnd) || !m_pList)
        return;
    // The row index doubles as the entry index, because rows are appended in list order.
    m_nSelection = m_pList->currentSelectedIndex();
    if (KPilgarlicItem *e = GetSelectedPlayer())
        ShowCurrent(e->Name, e->nValue4, e->nValue1);
}

// Walks the list to the selected position. With no selection, a negative index, it returns the
// first entry, so a result does not prove that the user picked someone. Null for an empty list or
// an index past its end.
KPilgarlicItem *KuiTongInfo::GetSelectedPlayer() {
    KTongMemberList *pList = GetCurrentSelectedData();
    if (!pList || pList->GetCount() == 0 || m_nSelection >= pList->GetCount())
        return nullptr;
    int i = 0;
    // The walk moves the list's own cursor, so do not call this from within another Reset and Next
    // loop over the same list.
    for (KPilgarlicItem *e = pList->Reset(); e; e = pList->Next(), ++i)
        if (m_nSelection < 0 || i == m_nSelection)
            return e;
    return nullptr;
}

bool KuiTongInfo::AllListed(KTongMemberList &list, const KTongMemberItem *pRecords, int nCount) {
    int nNamed = 0;
    for (int j = 0; j < nCount; ++j) {
        if (FieldText(pRecords[j].Name, sizeof pRecords[j].Name).empty())
            continue;
        ++nNamed;
        if (!HandleFind(&list, pRecords[j].Name))
            return false;
    }
    // A page without a single name does not count as repeated; NewDataArrive then goes on and
    // advances its position.
    return nNamed > 0;
}

// Returns the list itself as a yes, not the entry found. The hash is compared first as a cheap
// filter, and the name after it because different names may share a hash. It moves the list's
// cursor, so it must not be used inside a walk over the same list.
KTongMemberList *KuiTongInfo::HandleFind(KTongMemberList *pList, const char *pName) {
    if (!pList || !pName)
        return nullptr;
    const std::string name = FieldText(pName, 32);
    const int nHash = KTongMemberCache::StringToHash(name.data(), name.size(), 1);
    for (KPilgarlicItem *e = pList->Reset(); e; e = pList->Next())
        if (e->nHash == nHash && FieldText(e->Name, sizeof e->Name) == name)
            return pList;
    return nullptr;
}

// Tells which list holds a member, searching members, captains and elders in that order; the first
// hit wins. Null for an empty name or one in none of them.
KTongMemberList *KuiTongInfo::FindPlayer(const char *pName) {
    if (!pName || !pName[0])
        return nullptr;
    for (int k : {KTongMemberCache::KIND_MEMBER, KTongMemberCache::KIND_MANAGER, KTongMemberCache::KIND_DIRECTOR})
        if (KTongMemberList *p = HandleFind(&m_Lists[k], pName))
            return p;
    return nullptr;
}

// Stores one page under its guild, kind and start. The start in nParam has to be resolved already,
// which NewDataArrive does before calling.
void KuiTongInfo::SaveNewData(KUiGameObjectWithName *pPage, KTongMemberItem *pRecords) {
    if (!pPage || !pRecords)
        return;
    KTongMemberCache::SavePage(pPage->szName, pPage->nData, pPage->nParam, pRecords, pPage->nValue);
}

// Stores the complete list of one kind instead of a single page; an invalid kind is ignored.
void KuiTongInfo::SaveWholeData(int nKind) {
    if (KTongMemberList *pList = GetList(nKind))
        KTongMemberCache::SaveList(m_Info.szName, nKind, *pList);
}

// Fills a list from the cache and draws it if something was found. The next position becomes the
// number loaded: with 20 cached entries a page is expected to start at 20. Only an empty result
// asks the server, from the first entry.
void KuiTongInfo::LoadData(int nKind) {
    KTongMemberList *pList = GetList(nKind);
    if (!m_Info.szName[0] || !pList)
        return;
    const int n = KTongMemberCache::LoadList(m_Info.szName, nKind, *pList);
    if (n > 0)
        UpdateListView();
    m_nNextIndex[nKind] = n;
    if (n == 0)
        RequestData(nKind, 0);
}

void KuiTongInfo::RemoveTempFile() {
    KTongMemberCache::RemoveFile();
}
