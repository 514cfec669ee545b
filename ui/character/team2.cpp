/*
 * Draws a side panel with three faces: task lines, team rows and the battle score box. Text comes
 * in through UpdateTask and UpdateTextGuage, while the team is polled by update, which hands the
 * records to UpdateTeam. The member-view and battle flags decide what is drawn: update works in
 * the member view, UpdateTask outside it and outside battle mode. Task lines and team rows share
 * one list, so a change of view empties it, and setting m_nShownMembers to 0 makes update build
 * the rows again. The widgets are built in addDialogData, which create runs, and later methods
 * test them for null.
 */
#include "ui/character/team2.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/image_view.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/loading_bar.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/character/skill.h"
#include "ui/chat/emoji.h"

// Indexed by a record's nFaction, 0 to 13, so the order is part of the data: moving an entry would
// give a faction another one's icon. UpdateTeam checks the range before it reads here.
const char *const KuiTeam2::kFactionIconUtf8[FACTION_COUNT] = {
    "\\spr\\Ui\\技能图标\\icon_sk_sl_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_tw_120.spr",
    "\\spr\\Ui\\技能图标\\icon_sk_tm_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_wd_120.spr",
    "\\spr\\Ui\\技能图标\\icon_sk_em_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_cy_120.spr",
    "\\spr\\Ui\\技能图标\\icon_sk_gb_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_tr_120.spr",
    "\\spr\\Ui\\技能图标\\icon_sk_wa_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_kl_120.spr",
    "\\spr\\Ui\\技能图标\\150\\紫霞剑气.spr",       "\\spr\\Ui\\技能图标\\shenghuolingfa.spr",
    "\\spr\\Ui\\技能图标\\wuhuntang\\忠武流风.spr", "\\spr\\Ui\\技能图标\\xiaoyao\\啖炙持觞.spr",
};

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;

constexpr auto kTaskTitle = g_MakeTcvn("Nhiệm vụ");
constexpr auto kMemberTitle = g_MakeTcvn("Tổ đội");
constexpr auto kScoreTemplate = g_MakeTcvn("Điểm tích lũy: 0\nGiết người: 0\nTử vong: 0\nGiết NPC: 0\n"
                                           "Liên trảm hiện tại: 0\nLiên trảm cao nhất: 0\nQuân hàm: 0\nXếp hạng: 0");
// A text whose conversion is not exact stops the build here instead of showing up wrong on the
// panel.
static_assert(kTaskTitle.exact() && kMemberTitle.exact() && kScoreTemplate.exact(), "TCVN3 texts");

constexpr auto F = &KuiPanelLayout::G;
int I(const char *pSection, const char *pKey) {
    return KuiLayout::ToInt(F(pSection, pKey));
}
constexpr auto P = &KuiPanelLayout::Point;
// Sizes are kept in the layout as points, x for the width and y for the height.
eng::Size S(const char *pSection, const char *pKey = "Size") {
    const eng::Vec2 p = P(pSection, pKey);
    return eng::Size(p.x, p.y);
}
using KuiPanelLayout::Anchor;

bool Live() {
    return g_pCoreShell && g_pGameWorld;
}

} // namespace

const char *KuiTeam2::ScoreTemplate() {
    return kScoreTemplate.c_str();
}

// Works on the raw TCVN3 bytes, where one byte is one character, so the cut cannot split a letter;
// the conversion to UTF-8 has to come afterwards. A null name gives an empty string. An 8-byte
// name passes whole, and a 12-byte name becomes its first 9 bytes plus "...".
std::string KuiTeam2::CutMemberName(const char *pName, size_t nSize) {
    if (!pName)
        return std::string();
    // The name field may be filled to its last byte without a terminator, so the length is bounded
    // by the field's size.
    std::string s(pName, strnlen(pName, nSize));
    if (s.size() >= MEMBER_NAME_CUT)
        s = s.substr(0, MEMBER_NAME_CUT) + "...";
    return s;
}

KuiTeam2 *KuiTeam2::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiTeam2>(pTarget, pCallback, false, [&](KuiTeam2 *q) { q->addDialogData(); });
}

bool KuiTeam2::init() {
    if (!eng::Layer::init())
        return false;
    m_ScreenSize = visibleSize;
    const eng::Size size = S("Team2.Root");
    m_pRoot = eng::ColorLayer::create(eng::Color4B(0, 0, 0, ROOT_OPACITY), size.width, size.height);
    ApplyLayoutToNode(m_pRoot, kFile, "Team2.Root");
    addChild(m_pRoot);
    // The size and position after the layout is applied are the panel's normal ones.
    // SetTongKimMode computes the battle box from them and puts them back when the mode ends.
    m_RootSize = m_pRoot->contentSize();
    m_RootPos = m_pRoot->position();
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

// Builds the tabs, the list and the gauge label in the task view. Without a core shell or root it
// stops after reading the row size, and the widget pointers stay null, which the other methods
// check for.
void KuiTeam2::addDialogData() {
    m_MemberRowSize = S("Team2.MemberItem");
    if (!g_pCoreShell || !m_pRoot)
        return;
    const eng::Size tab = S("Team2.TabButton");
    m_pWidgets = KuiAddWidgetLayer(m_pRoot, TOUCH_PRIORITY - 1);

    auto makeTab = [&](const std::string &title, const eng::Color3B &colour, const char *pAnchor, const char *pSection,
                       int nTag) {
        eng::Button *p = eng::Button::create(kTabNormal, kTabPressed);
        p->setTouchEnabled(true);
        p->setScale9Enabled(true);
        p->setContentSize(tab);
        p->setTitleFontSize(TAB_FONT_SIZE);
        p->setTitleText(title);
        p->setTitleColor(colour);
        p->setAnchorPoint(Anchor(pAnchor));
        ApplyLayoutInParent(p, m_pRoot, kFile, pSection);
        // Both tabs share one handler, which tells them apart by the tag set below.
        p->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { oktouchEvent(s, static_cast<int>(t)); });
        p->setTag(nTag);
        m_pWidgets->addWidget(p);
        return p;
    };
    m_pTaskTab = makeTab(tcvn2utf8(kTaskTitle.c_str(), 1), kYellow, "KuiTeam.AutoLayout.Anchor.785.0",
                         "Team2.TabButton.First", TAG_TASK_TAB);
    m_pMemberTab = makeTab(tcvn2utf8(kMemberTitle.c_str(), 1), kWhite, "KuiTeam.AutoLayout.Anchor.799.0",
                           "Team2.TabButton.Second", TAG_MEMBER_TAB);

    m_pList = eng::ListView::create();
    m_pList->setDirection(1);
    // The list starts without touch; update turns it on when it builds team rows and off when the
    // team is gone.
    m_pList->setTouchEnabled(false);
    m_pList->setBounceEnabled(true);
    const eng::Vec2 listOff = P("Team2.ListView", "SizeOffset");
    m_pList->setContentSize(eng::Size(m_RootSize.width + listOff.x, m_RootSize.height + listOff.y));
    ApplyLayoutToNode(m_pList, kFile, "Team2.ListView");
    m_pWidgets->addWidget(m_pList);
    m_pList->removeAllItems();

    const eng::Vec2 gaugeOff = P("Team2.TextGauge", "SizeOffset");
    m_pGauge = eng::Label::create("", kFont, static_cast<float>(I("Team2.TextGauge", "FontSize")),
                                  eng::Size(m_RootSize.width + gaugeOff.x, m_RootSize.height + gaugeOff.y),
                                  eng::TextHAlignment::Left);
    m_pGauge->setAnchorPoint(Anchor("KuiTeam.AutoLayout.Anchor.818.0"));
    ApplyLayoutToNode(m_pGauge, kFile, "Team2.TextGauge");
    m_pGauge->setColor(kGreen);
    m_pRoot->addChild(m_pGauge);

    // With both flags still false, a null text clears the list and sends the first request for the
    // task track.
    UpdateTask(nullptr);
}

void KuiTeam2::emptyList() {
    if (!m_pList)
        return;
    m_pList->removeAllItems();
    m_pList->refreshView();
}

// Paints the tab of the current view yellow and the other white, from m_bMemberView, so the flag
// has to be set before the call.
void KuiTeam2::colourTabs() {
    if (m_pTaskTab)
        m_pTaskTab->setTitleColor(m_bMemberView ? kWhite : kYellow);
    if (m_pMemberTab)
        m_pMemberTab->setTitleColor(m_bMemberView ? kYellow : kWhite);
}

// Changes the view when a tab is released. Other touch phases are filtered out by
// KuiTitleButtonReleased, and nothing happens unless both the core shell and the game world exist.
void KuiTeam2::oktouchEvent(eng::Ref *pSender, int nEvent) {
    if (!Live() || !pSender)
        return;
    eng::Button *pTab = dynamic_cast<eng::Button *>(pSender);
    if (!pTab)
        return;
    if (!KuiTitleButtonReleased(pTab, static_cast<eng::TouchEventType>(nEvent)))
        return;
    pTab->setTitleColor(kWhite);
    if (pTab->tag() != TAG_TASK_TAB && pTab->tag() != TAG_MEMBER_TAB)
        return;
    const bool bTeam = pTab->tag() == TAG_MEMBER_TAB;
    if (m_pTaskTab)
        m_pTaskTab->setTitleColor(bTeam ? kWhite : kYellow);
    if (m_pMemberTab)
        m_pMemberTab->setTitleColor(bTeam ? kYellow : kWhite);
    // A tap on the tab already in use ends here, so it neither empties the list nor sends another
    // request.
    if (m_bMemberView == bTeam)
        return;
    emptyList();
    // The flag changes before the task request below, because UpdateTask drops its text while the
    // member view is on.
    m_bMemberView = bTeam;
    if (bTeam) {
        // Zero differs from the count of a real team, so the next read in update builds the rows
        // even though the team itself has not changed.
        m_nShownMembers = 0;
        if (m_pGauge)
            m_pGauge->setVisible(false);
    } else {
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_TRACK, 0, 0);
        if (m_pGauge)
            m_pGauge->setVisible(true);
    }
}

// A non-empty text becomes one row appended below those already in the list; clearing is left to
// the null and empty calls. Calls in the member view or in battle mode are dropped, and the panel
// asks for the track again when it returns to the task view.
void KuiTeam2::UpdateTask(const char *pText) {
    if (m_bTongKimMode || m_bMemberView || !m_pList)
        return;
    if (!pText) {
        emptyList();
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_TRACK, 0, 0);
        return;
    }
    if (!*pText) {
        emptyList();
        return;
    }
    const char *const kItem = "Team2.TaskItem";
    const int nFont = I(kItem, "FontSize");
    const eng::Vec2 textOff = P(kItem, "RichTextOffset");
    const float fButtonY = static_cast<float>(F(kItem, "ButtonYOffset"));

    eng::RichText *pRich = eng::RichText::create();
    pRich->ignoreContentAdaptWithSize(false);
    pRich->setContentSize(eng::Size(m_pList->contentSize().width + static_cast<float>(F(kItem, "WidthOffset")),
                                    static_cast<float>(F(kItem, "InitialHeight"))));
    pRich->setAnchorPoint(Anchor("KuiTeam.AutoLayout.Anchor.939.0"));
    // Task lines carry the scripts' colour and link markup.
    Emoji::genRichElement(true, pRich, tcvn2utf8(pText, 1), nullptr, kWhite, kFont, static_cast<float>(nFont));
    // The text is laid out first and measured afterwards: the rendered size then sets the rich
    // text, the button behind it and the row.
    const eng::Size size = pRich->renderedSize();
    pRich->setContentSize(size);

    eng::Button *pButton = eng::Button::create();
    pButton->setName("TextButton");
    pButton->setAnchorPoint(Anchor("KuiTeam.AutoLayout.Anchor.946.0"));
    pButton->setScale9Enabled(true);
    pButton->setContentSize(eng::Size(size.width + static_cast<float>(F(kItem, "ButtonWidthOffset")), size.height));
    pButton->setTitleFontSize(static_cast<float>(nFont));

    eng::Layout *pRow = eng::Layout::create();
    pRow->setContentSize(size);
    pRich->setPosition(textOff.x, size.height + textOff.y);
    pRow->addChild(pRich, 2, TAG_TASK_TEXT);

    const int nRows = pRich->rowCount();
    const float fTextY = pRich->position().y;
    // Text of one row, or none, takes the plain offset, which also keeps the division below away
    // from a zero row count.
    if (nRows < 2) {
        pButton->setPosition(static_cast<float>(F("KuiTeam.Generated.E", "A")), fTextY + fButtonY);
    } else {
        // size.height / nRows is the height of one text row, so the button moves down by nRows
        // minus the layout's B rows. With 4 rows in a height of 80, one row is 20 and the shift is
        // (4 - B) * 20.
        const double dShift = (nRows - F("KuiTeam.Generated.D", "B")) * size.height / nRows;
        pButton->setPosition(static_cast<float>(F("KuiTeam.Generated.D", "A")),
                             static_cast<float>(fTextY + fButtonY - dShift));
    }
    pRow->addChild(pButton, 1, TAG_TASK_BUTTON);
    m_pList->pushBackCustomItem(pRow);
    m_pList->refreshView();
}

// Sorts gauge text into battle scores, marked by kScorePrefix, and plain text. A score is shown in
// either mode, while plain text is dropped in battle mode so that it cannot overwrite the score
// box.
void KuiTeam2::UpdateTextGuage(const char *pText) {
    if (!pText || !m_pList)
        return;
    // One leading '=' is skipped for the prefix test: "=//TONGKIM//abc" is a score and shows
    // "abc". Plain text is shown from pText, with its '=' still in place.
    const char *p = pText[0] == '=' ? pText + 1 : pText;
    const size_t nPrefix = std::strlen(kScorePrefix);
    if (std::strncmp(p, kScorePrefix, nPrefix) == 0) {
        m_bScoreReceived = true;
        const char *pRest = p + nPrefix;
        // A bare prefix counts as a received score but has nothing to show: in battle mode the box
        // keeps its text, elsewhere the gauge is cleared.
        if (*pRest)
            showGauge(pRest);
        else if (!m_bTongKimMode)
            resetGauge();
        return;
    }
    if (m_bTongKimMode)
        return;
    // An empty plain text clears the gauge unless a score has arrived since battle mode last
    // ended; then the score stays on view.
    if (*pText)
        showGauge(pText);
    else if (!m_bScoreReceived)
        resetGauge();
}

void KuiTeam2::showGauge(const char *pText) {
    // Encoded on a copy of the panel's own: the caller's text may be a server buffer or a constant.
    std::string copy(pText);
    // The text is encoded in place and the returned length replaces the old one. Zero or a
    // negative result leaves an empty string. Both callers pass at least one character, so there
    // is a first byte to point at.
    const int nLen = TEncodeText(&copy[0], static_cast<int>(copy.size()));
    copy.resize(nLen > 0 ? static_cast<size_t>(nLen) : 0);
    if (m_pGauge)
        m_pGauge->setString(tcvn2utf8(copy, 1));
    // The member rows are rebuilt only when the team changes, so they stay.
    if (!m_bMemberView)
        emptyList();
}

// Clears the gauge and asks for the task track, since showGauge may have emptied the task lines to
// make way for its text.
void KuiTeam2::resetGauge() {
    if (m_pGauge)
        m_pGauge->setString("");
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_TRACK, 0, 0);
}

// Polls the team while the panel is open in the member view. The count is asked for with no
// buffer, and the records are read once that count has held steady, so a team in the middle of
// changing does not rebuild the rows again and again.
void KuiTeam2::update(float) {
    if (!m_bOpen || !m_bMemberView || !g_pCoreShell || !m_pList)
        return;
    const int n = g_pCoreShell->TeamOperation(CORE_TEAM_GET_MEMBERS2, 0, 0);
    if (n <= 0) {
        // The clearing is done once: with m_nShownMembers at 0, later frames without a team leave
        // the list alone.
        if (m_nShownMembers != 0) {
            m_nShownMembers = m_nLastMembers = m_nStableFrames = m_nShownCaptainKey = 0;
            emptyList();
            m_pList->setTouchEnabled(false);
        }
        return;
    }
    ++m_nStableFrames;
    if (n != m_nLastMembers) {
        m_nLastMembers = n;
        // A new count starts the wait over. If it then holds, the records are read on frames 100,
        // 120, 140 and so on after this one.
        m_nStableFrames = 0;
        return;
    }
    if (m_nStableFrames < REFRESH_SETTLE || m_nStableFrames % REFRESH_EVERY != 0)
        return;
    std::vector<KUiPlayerTeamInfo> records;
    // If memory runs out, the vector stays empty and this read is skipped; the rows on screen stay
    // until a later read.
    try {
        records.assign(static_cast<size_t>(n), KUiPlayerTeamInfo{});
    } catch (const std::bad_alloc &) {
        records.clear();
    }
    if (!records.empty()) {
        const int nKey =
            g_pCoreShell->TeamOperation(CORE_TEAM_GET_MEMBERS2, reinterpret_cast<uintptr_t>(records.data()), n);
        // The key returned with the records is compared as well as the count, so a changed key
        // rebuilds the rows of a team whose size is the same.
        if (n != m_nShownMembers || nKey != m_nShownCaptainKey) {
            // UpdateTeam appends, so the old rows have to go first or the team would be listed
            // twice.
            emptyList();
            m_pList->setTouchEnabled(true);
            m_nShownMembers = n;
            m_nShownCaptainKey = nKey;
            UpdateTeam(records.data(), n);
        }
        const auto &rows = m_pList->items();
        // Rows were added in record order, so row i belongs to record i. The bars are refreshed on
        // each read without a rebuild, and the double bound keeps the index inside both the list
        // and the records.
        for (size_t i = 0; i < rows.size() && i < records.size(); ++i) {
            if (eng::Node *pName = rows[i]->childByTag(TAG_MEMBER_NAME))
                pName->setColor(i == 0 ? kYellow : kGreen);
            if (auto *pLife = dynamic_cast<eng::LoadingBar *>(rows[i]->childByTag(TAG_MEMBER_LIFE)))
                pLife->setPercent(records[i].byPercent1);
            if (auto *pMana = dynamic_cast<eng::LoadingBar *>(rows[i]->childByTag(TAG_MEMBER_MANA)))
                pMana->setPercent(records[i].byPercent2);
        }
    }
    // Restarts the counter long before a 32-bit int would overflow. The test is reached on read
    // frames, so it first holds at 2000000000, and the settling wait then begins again.
    if (m_nStableFrames > STABLE_WRAP)
        m_nStableFrames = 0;
}

// Appends one row per record and expects an already emptied list. The children carry the
// TAG_MEMBER_ tags by which update finds the name and the bars later; percentages and name colours
// are set there, not here.
void KuiTeam2::UpdateTeam(const KUiPlayerTeamInfo *pRecords, int nCount) {
    if (!m_pList || !pRecords)
        return;
    const eng::Size row = m_MemberRowSize;
    const eng::Vec2 bgAlign = P("Team2.MemberBg", "ButtonAlign");
    const eng::Vec2 iconAt = P("Team2.MemberFaction", "BgLeftOffset");
    const eng::Vec2 iconScale = P("Team2.MemberFaction", "Scale");
    const eng::Vec2 nameAt = P("Team2.MemberName", "BgLeftOffset");
    const eng::Vec2 lifeAt = P("Team2.MemberLife", "BgLeftOffset");
    const eng::Vec2 manaAt = P("Team2.MemberMana", "BgLeftOffset");
    const float fNameSize = static_cast<float>(I("Team2.MemberName", "FontSize"));
    for (int i = 0; i < nCount; ++i) {
        const KUiPlayerTeamInfo &r = pRecords[i];
        eng::ImageView *pBg = eng::ImageView::create(kMemberBackground);
        pBg->setPosition(row.width * bgAlign.x, row.height * bgAlign.y);
        // The reference x for the icon, name and bars, taken from the background's centre and
        // width. With a centre at 100, a width of 180 and a ContentAlignX of 0.5 it is 100 - 90 =
        // 10, the picture's left edge.
        const float fLeft =
            pBg->position().x - pBg->contentSize().width * static_cast<float>(F("Team2.MemberBg", "ContentAlignX"));

        eng::ImageView *pIcon = eng::ImageView::create();
        pIcon->setPosition(fLeft + iconAt.x, iconAt.y);
        pIcon->setScaleX(iconScale.x);
        pIcon->setScaleY(iconScale.y);
        const char *pIconUtf8 =
            (r.nFaction >= 0 && r.nFaction < FACTION_COUNT) ? kFactionIconUtf8[r.nFaction] : kDefaultFactionIconUtf8;
        // When the picture yields no texture, the row is still built, with its icon left unloaded.
        if (eng::Texture *pTex = KuiSkill::GetiniData(utf2gbk(pIconUtf8).c_str(), 0))
            pIcon->loadTexture(pTex);

        eng::Label *pName = eng::Label::create(tcvn2utf8(CutMemberName(r.Name, sizeof r.Name), 1), kFont, fNameSize,
                                               eng::Size(), eng::TextHAlignment::Left);
        pName->setPosition(fLeft + nameAt.x, nameAt.y);

        eng::LoadingBar *pLife = eng::LoadingBar::create(kLifeBar);
        pLife->setDirection(eng::LoadingBar::Direction::Left);
        pLife->setPosition(fLeft + lifeAt.x, lifeAt.y);
        eng::LoadingBar *pMana = eng::LoadingBar::create(kManaBar);
        pMana->setDirection(eng::LoadingBar::Direction::Left);
        pMana->setPosition(fLeft + manaAt.x, manaAt.y);

        eng::Layout *pRow = eng::Layout::create();
        pRow->setContentSize(row);
        pRow->addChild(pBg);
        pRow->addChild(pIcon);
        pRow->addChild(pName, 0, TAG_MEMBER_NAME);
        pRow->addChild(pLife, 0, TAG_MEMBER_LIFE);
        pRow->addChild(pMana, 0, TAG_MEMBER_MANA);
        m_pList->pushBackCustomItem(pRow);
    }
    m_pList->refreshView();
    m_pList->jumpToTop();
}

// Turns the battle score box on or off. A repeated call with the same value does nothing, which
// protects the saved view: a second "on" would otherwise store false over it.
void KuiTeam2::SetTongKimMode(bool bOn) {
    if (bOn == m_bTongKimMode || !m_pTaskTab || !m_pMemberTab || !m_pRoot)
        return;
    const eng::Vec2 gaugeOff = P("Team2.TextGauge", "SizeOffset");
    if (bOn) {
        m_bSavedMemberView = m_bMemberView;
        // With the member view off, update stops polling for as long as the battle lasts.
        m_bMemberView = false;
        m_bTongKimMode = true;
        m_pRoot->setContentSize(eng::Size(m_RootSize.width, BATTLE_HEIGHT));
        // The y drops by as much as the box grows, so the top edge stays put. A root 150 high
        // grows by 40: y - 40 + 190 is the same top as y + 150.
        m_pRoot->setPosition(m_RootPos.x, m_RootPos.y - (BATTLE_HEIGHT - m_RootSize.height));
        ApplyLayoutInParent(m_pTaskTab, m_pRoot, kFile, "Team2.TabButton.First");
        m_pTaskTab->setTitleText(kBattleTitle);
        m_pTaskTab->setTitleColor(kYellow);
        m_pTaskTab->setContentSize(eng::Size(m_RootSize.width, m_pTaskTab->contentSize().height));
        m_pTaskTab->setTouchEnabled(false);
        m_pMemberTab->setVisible(false);
        m_pMemberTab->setTouchEnabled(false);
        if (m_pList)
            m_pList->setVisible(false);
        if (m_pGauge) {
            m_pGauge->setDimensions(m_RootSize.width + gaugeOff.x, BATTLE_HEIGHT + gaugeOff.y);
            ApplyLayoutToNode(m_pGauge, kFile, "Team2.TextGauge");
            // The template of zeros fills the box until a score comes; a score that arrived before
            // the switch is kept.
            if (!m_bScoreReceived)
                m_pGauge->setString(tcvn2utf8(kScoreTemplate.c_str(), 1));
            m_pGauge->setVisible(true);
        }
        return;
    }
    m_bMemberView = m_bSavedMemberView;
    m_bTongKimMode = false;
    // The next battle starts from the template again, and an empty plain text may clear the gauge
    // once more.
    m_bScoreReceived = false;
    // Scores may have emptied the list meanwhile: the member view builds its rows anew.
    if (m_bMemberView)
        m_nShownMembers = 0;
    // The root gets its normal size back before the tabs are placed in it.
    m_pRoot->setContentSize(m_RootSize);
    m_pRoot->setPosition(m_RootPos);
    m_pTaskTab->setContentSize(S("Team2.TabButton"));
    ApplyLayoutInParent(m_pTaskTab, m_pRoot, kFile, "Team2.TabButton.First");
    ApplyLayoutInParent(m_pMemberTab, m_pRoot, kFile, "Team2.TabButton.Second");
    m_pTaskTab->setTitleText(tcvn2utf8(kTaskTitle.c_str(), 1));
    colourTabs();
    m_pTaskTab->setTouchEnabled(true);
    m_pMemberTab->setTouchEnabled(true);
    m_pMemberTab->setVisible(true);
    if (m_pList)
        m_pList->setVisible(true);
    if (m_pGauge) {
        m_pGauge->setDimensions(m_RootSize.width + gaugeOff.x, m_RootSize.height + gaugeOff.y);
        ApplyLayoutToNode(m_pGauge, kFile, "Team2.TextGauge");
        m_pGauge->setString("");
        // The gauge belongs to the task view, so it stays hidden when the member view returns.
        m_pGauge->setVisible(!m_bMemberView);
    }
    // UpdateTask ignored its calls during the battle, so the task view asks for the track anew.
    // The member view needs no request, as update polls for it.
    if (!m_bMemberView && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_TASK_TRACK, 0, 0);
}
