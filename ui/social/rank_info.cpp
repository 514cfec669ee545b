/*
 * Shows the ladders in one list and the ranking of the picked one in another. The index comes from
 * the ladder file or a description text; a picked row is answered from KLadderCache or by a
 * request to the core shell, whose results enter through NewRankArrive. The data methods only fill
 * the static lists and raise a change flag, and update builds the rows later. The player's own
 * battle card is the exception and is drawn at once from task values. A stamp per ladder row
 * decides between cache and request, so stamps and rows must stay in step.
 */
#include "ui/social/rank_info.h"

#include <cstring>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "platform/engine/button.h"
#include "platform/engine/image_view.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"
#include "ui/base/ui_base.h"
#include "ui/social/ladder_cache.h"

// Class-wide, so the lists and pending flags outlive a panel: the next panel finds what the last
// one left until its Arrange step clears it.
KLinkStruct<KRankIndexNode> KuiRankInfo::m_IndexData;
KLinkStruct<KRankNode> KuiRankInfo::m_RankData;
KIniFile KuiRankInfo::m_IndexIDIni;
int KuiRankInfo::m_bIsIndexDataChange = 0;
int KuiRankInfo::m_bIsRankDataChange = 0;

namespace {

const char *const kFile = kPanelsLayoutFile;
const char *const kFont = "fonts/SanFranciscoText-BoldG2.otf";
using namespace KuiColour;
const eng::Color3B kPlaces[3] = {{255, 218, 52}, {78, 242, 254}, {129, 210, 82}};

using KuiPanelLayout::Anchor;

eng::Size SizeOf(const char *pSection, const char *pKey = "Size") {
    const eng::Vec2 p = KuiLayout::Point(kFile, pSection, pKey);
    return eng::Size(p.x, p.y);
}
using KuiPanelLayout::F;

// (w * SizeAlign.x + Position.x, h * SizeAlign.y + Position.y) of the section.
eng::Vec2 PlaceIn(const eng::Size &s, const char *pSection) {
    const eng::Vec2 a = KuiLayout::Point(kFile, pSection, "SizeAlign");
    const eng::Vec2 p = KuiLayout::Point(kFile, pSection, "Position");
    return eng::Vec2(s.width * a.x + p.x, s.height * a.y + p.y);
}

eng::Texture *FrameTexture(const std::string &gbkPath) {
    const std::vector<eng::Texture *> frames = g_LoadPakSprFrames(gbkPath);
    return frames.empty() ? nullptr : frames[0];
}

eng::Label *MakeLabel(const std::string &utf8, const char *pSection, const char *pAnchor, eng::TextHAlignment h,
                      float fSize = 14) {
    eng::Label *p = eng::Label::create(utf8, kFont, fSize, SizeOf(pSection, "TextSize"), h);
    p->setAnchorPoint(Anchor(pAnchor));
    ApplyLayoutToNode(p, kFile, pSection);
    return p;
}

// The fixed arrays of a record may be full without a terminator, so the length is bounded by the
// array size.
std::string Bounded(const char *p, size_t n) {
    return std::string(p, strnlen(p, n));
}

// The icon picture (GBK pak path) and its scale key for an icon kind.
std::string IconPath(int nKind, const char **ppScaleKey) {
    static const char *const s_Skill[] = {
        "\\spr\\Ui\\技能图标\\icon_sk_sl_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_tw_120.spr",
        "\\spr\\Ui\\技能图标\\icon_sk_tm_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_wd_120.spr",
        "\\spr\\Ui\\技能图标\\icon_sk_em_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_cy_120.spr",
        "\\spr\\Ui\\技能图标\\icon_sk_gb_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_tr_120.spr",
        "\\spr\\Ui\\技能图标\\icon_sk_wa_120.spr",      "\\spr\\Ui\\技能图标\\icon_sk_kl_120.spr",
        "\\spr\\Ui\\技能图标\\150\\紫霞剑气.spr",       "\\spr\\Ui\\技能图标\\shenghuolingfa.spr",
        "\\spr\\Ui\\技能图标\\wuhuntang\\忠武流风.spr", "\\spr\\Ui\\技能图标\\xiaoyao\\啖炙持觞.spr"};
    // 200 lies inside the face range 100..254, so the guild test has to come before the face test.
    // Kinds 0..13 index the table above; a face kind of 105 asks for face 5.
    enum { GUILD_ICON = 200, FACE_FIRST = 100, FACE_LAST = 254 };
    *ppScaleKey = "DefaultScale";
    if (nKind >= 0 && nKind < static_cast<int>(sizeof s_Skill / sizeof s_Skill[0]))
        return utf2gbk(s_Skill[nKind]);
    if (nKind == GUILD_ICON) {
        *ppScaleKey = "GuildScale";
        return utf2gbk("\\spr\\UI3\\主界面\\帮会按钮.spr");
    }
    if (nKind >= FACE_FIRST && nKind <= FACE_LAST) {
        char path[64] = {};
        if (g_UiBase.GetCurFacePath(nKind - FACE_FIRST, path, sizeof path)) {
            *ppScaleKey = "FaceScale";
            return path;
        }
    }
    return utf2gbk("\\spr\\Ui\\技能图标\\icon_sk_ty_ap.spr");
}

} // namespace

// Shifts the file's ids 26..39 to 25..38 and 41..54 to 40..53; the shifted number is what
// requests, results and ValueText go by. -1, which the callers also get when a section has no ID,
// turns the row into a caption. Other ids pass unchanged.
int KuiRankInfo::MapLadderId(int nId) {
    if ((nId >= 26 && nId <= 39) || (nId >= 41 && nId <= 54))
        return nId - 1;
    if (nId == -1)
        return CAPTION_ID;
    return nId;
}

KuiRankInfo *KuiRankInfo::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiRankInfo>(pTarget, pCallback, true, [](KuiRankInfo *q) {
        q->addDialogData();
        q->ArrangeDefaultData();
    });
}

KuiRankInfo *KuiRankInfo::create(const char *pDescription, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return Open<KuiRankInfo>(pTarget, pCallback, false, [&](KuiRankInfo *q) {
        q->addDialogData();
        q->ArrangeCustomData(pDescription);
    });
}

bool KuiRankInfo::init() {
    if (!eng::Layer::init())
        return false;
    m_pBackground = g_CreateSprFrameSprite(kBackground, 0);
    if (!m_pBackground)
        return false;
    m_pBackground->setScale(F("RankInfo.Root", "Scale"));
    ApplyLayoutToNode(m_pBackground, kFile, "RankInfo.Root");
    addChild(m_pBackground);
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

void KuiRankInfo::addDialogData() {
    eng::Sprite *pNormal = g_CreateSprFrameSprite(kCloseSprite, 0);
    eng::Sprite *pSelected = pNormal ? g_CreateSprFrameSprite(kCloseSprite, 2) : nullptr;
    // Without both close frames neither the menu nor the lists are made, which is why the methods
    // below test the list pointers before use.
    if (pNormal && pSelected) {
        pNormal->setAnchorPoint(Anchor("KuiRankInfo.AutoLayout.Anchor.129.0"));
        pSelected->setAnchorPoint(Anchor("KuiRankInfo.AutoLayout.Anchor.134.0"));
        eng::MenuItemSprite *pClose =
            eng::MenuItemSprite::create(pNormal, pSelected, nullptr, [this](eng::Ref *s) { buttonCallBackFunc(s); });
        pClose->setTag(CLOSE_TAG);
        ApplyLayoutInParent(pClose, m_pBackground, kFile, "RankInfo.Close");
        eng::Menu *pMenu = eng::Menu::create({pClose});
        pMenu->setAnchorPoint(Anchor("KuiRankInfo.AutoLayout.Anchor.141.0"));
        ApplyLayoutToNode(pMenu, kFile, "RankInfo.Menu");
        m_pBackground->addChild(pMenu);

        m_pWidgets = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
        m_pIndexList = KuiPanelLayout::CentredList("RankInfo.IndexList");
        m_pIndexList->addEventListener(
            [this](eng::Ref *s, eng::ListViewEventType t) { selectedMainListItemEvent(s, t); });
        m_pWidgets->addWidget(m_pIndexList);
        m_pRankList = KuiPanelLayout::CentredList("RankInfo.RankList");
        m_pWidgets->addWidget(m_pRankList);
        m_RowSize = SizeOf("RankInfo.ChildButton");
    }
    if (!m_bHasStamps && m_IndexData.GetCount() > 0) {
        m_Stamps.assign(static_cast<size_t>(m_IndexData.GetCount()), 0);
        m_bHasStamps = true;
    }
}

bool KuiRankInfo::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    return KuiTouchOnBackground(pTouch, m_pBackground);
}

// Until the panel is open and the core shell exists the flags stay raised, so data that came
// earlier is drawn on the first update that gets through. Several arrivals between two updates
// cost one rebuild.
void KuiRankInfo::update(float) {
    if (!m_bOpen || !g_pCoreShell)
        return;
    if (m_bIsIndexDataChange) {
        ConstructIndexView();
        m_bIsIndexDataChange = 0;
        if ((m_nSelected < 0 || m_nSelected >= m_IndexData.GetCount()) && m_pIndexList) {
            m_pIndexList->refreshView();
            m_pIndexList->jumpToTop();
        }
    }
    if (m_bIsRankDataChange) {
        ConstructRankView();
        m_bIsRankDataChange = 0;
    }
}

// Resets the stamps to one 0 per entry; 0 differs from a running clock, so the first pick of a row
// asks the server. Row i and stamp i must belong together, and ArrangeDefaultData clears the list
// before calling this.
void KuiRankInfo::NewIndexArrive(int nCount, const KRankIndex *pIndex, bool bFromServer) {
    m_Stamps.assign(nCount > 0 ? static_cast<size_t>(nCount) : 0, 0);
    m_bHasStamps = nCount > 0;
    AddIndex(nCount, pIndex, bFromServer);
}

void KuiRankInfo::AddIndex(int nCount, const KRankIndex *pIndex, bool bFromServer) {
    // The ladder file is kept in a static member for later calls; its Main section tells whether
    // it is already in.
    if (!m_IndexIDIni.IsSectionExist("Main"))
        m_IndexIDIni.Load(kLadderFile, 0);
    for (int i = 0; pIndex && i < nCount; ++i) {
        KRankIndexNode n;
        std::memset(&n, 0, sizeof n);
        n.bValueAppened = pIndex[i].bValueAppened;
        n.bSortFlag = pIndex[i].bSortFlag;
        n.usIndexId = pIndex[i].usIndexId;
        char section[16];
        // A server list finds the section by ladder id, the file list by position: entry 3 reads
        // section "3" whatever its id is.
        t_snprintf(section, sizeof section, "%d", bFromServer ? static_cast<int>(pIndex[i].usIndexId) : i);
        m_IndexIDIni.GetString(section, "Name", "", n.szName, sizeof n.szName);
        n.nNameLen = static_cast<int>(std::strlen(n.szName));
        m_IndexIDIni.GetString(section, "Unit", "", n.szUnit, sizeof n.szUnit);
        int nId = -1;
        m_IndexIDIni.GetInteger(section, "ID", -1, &nId);
        // The id passed in is at most a way to find the section; the mapped ID of that section is
        // what the node keeps.
        n.usIndexId = static_cast<uint16_t>(MapLadderId(nId));
        int nNode = 0;
        m_IndexIDIni.GetInteger(section, "Node", 0, &nNode);
        n.nNode = bFromServer ? 1 : nNode;
        m_IndexData.AddItem(n);
    }
    m_bIsIndexDataChange = 1;
}

void KuiRankInfo::ArrangeDefaultData() {
    KIniFile f;
    if (!f.Load(kLadderFile, 0))
        return;
    m_IndexData.Clear();
    m_RankData.Clear();
    m_pCurrent = nullptr;
    int nList = 0;
    f.GetInteger("Main", "List", 0, &nList);
    std::vector<KRankIndex> entries;
    for (int i = 0; i < nList && i < CAPTION_ID; ++i) {
        char section[16];
        t_snprintf(section, sizeof section, "%d", i);
        int nId = -1;
        f.GetInteger(section, "ID", -1, &nId);
        entries.push_back({1, 1, static_cast<uint16_t>(MapLadderId(nId))});
    }
    NewIndexArrive(static_cast<int>(entries.size()), entries.data(), false);
    m_pCurrent = m_IndexData.First();
}

// Ids from a description are taken as written, without MapLadderId and without the ladder file.
// The old index is dropped before the text is looked at, so a null or unreadable text leaves no
// ladders and no stamps.
void KuiRankInfo::ArrangeCustomData(const char *pText) {
    m_IndexData.Clear();
    m_RankData.Clear();
    m_pCurrent = nullptr;
    m_Stamps.clear();
    m_bHasStamps = false;
    if (!pText)
        return;
    const std::vector<KLadderDescEntry> entries = g_ParseLadderDescription(pText, std::strlen(pText));
    if (entries.empty())
        return;
    m_Stamps.assign(entries.size(), 0);
    m_bHasStamps = true;
    for (const KLadderDescEntry &e : entries) {
        KRankIndexNode n;
        std::memset(&n, 0, sizeof n);
        n.bValueAppened = 1;
        n.bSortFlag = 1;
        n.usIndexId = static_cast<uint16_t>(e.nId);
        std::memcpy(n.szName, e.name.data(), std::min(e.name.size(), sizeof n.szName - 1));
        n.nNameLen = static_cast<int>(std::strlen(n.szName));
        std::memcpy(n.szUnit, e.unit.data(), std::min(e.unit.size(), sizeof n.szUnit - 1));
        n.nNode = 1;
        m_IndexData.AddItem(n);
    }
    m_bIsIndexDataChange = 1;
    m_pCurrent = m_IndexData.First();
}

eng::Button *KuiRankInfo::IndexButton(int nRow) const {
    eng::Widget *pRow = m_pIndexList ? m_pIndexList->itemAt(nRow) : nullptr;
    return pRow ? dynamic_cast<eng::Button *>(pRow->childByTag(ROW_BUTTON_TAG)) : nullptr;
}

void KuiRankInfo::ConstructIndexView() {
    if (!m_pIndexList)
        return;
    m_pIndexList->removeAllItems();
    for (KRankIndexNode *n = m_IndexData.Reset(); n; n = m_IndexData.Next()) {
        eng::Layout *pRow = eng::Layout::create();
        pRow->setContentSize(m_RowSize);
        eng::Button *b = eng::Button::create("ui/textbg2_1.png", "ui/textbg2_2.png");
        b->setTouchEnabled(true);
        b->setScale9Enabled(true);
        b->setContentSize(m_RowSize);
        b->setPosition(PlaceIn(m_RowSize, "RankInfo.IndexChildButton"));
        // The button holds a pointer into m_IndexData, not a copy. SelectIndexRow reads it back,
        // so the rows have to be rebuilt whenever that list is replaced.
        b->setUserData(n);
        b->setTitleText(tcvn2utf8(Bounded(n->szName, sizeof n->szName), 1));
        // A caption is no ladder to pick: its button takes no touches, and its green is left alone
        // when SelectIndexRow resets the colours.
        if (n->usIndexId == CAPTION_ID) {
            b->setTitleColor(kGreen);
            b->setTouchEnabled(false);
        } else {
            b->setTitleColor(kWhite);
        }
        pRow->addChild(b, 2, ROW_BUTTON_TAG);
        m_pIndexList->pushBackCustomItem(pRow);
    }
    m_pIndexList->refreshView();
    m_pIndexList->jumpToTop();
}

void KuiRankInfo::selectedMainListItemEvent(eng::Ref *pSender, eng::ListViewEventType type) {
    // The null test is needed beside the comparison: with no list made, a null sender would
    // compare equal.
    if (type != eng::ListViewEventType::SelectedItemEnd || pSender != m_pIndexList || !m_pIndexList)
        return;
    SelectIndexRow(m_pIndexList->currentSelectedIndex());
}

void KuiRankInfo::SelectIndexRow(int nRow) {
    eng::Button *pButton = IndexButton(nRow);
    auto *pNode = pButton ? static_cast<KRankIndexNode *>(pButton->userData()) : nullptr;
    // Entry rows and empty places carry no ladder: nothing changes.
    if (!pNode)
        return;
    const int nRows = static_cast<int>(m_pIndexList->items().size());
    for (int i = 0; i < nRows; ++i) {
        eng::Button *b = IndexButton(i);
        auto *n = b ? static_cast<KRankIndexNode *>(b->userData()) : nullptr;
        if (n && n->usIndexId != CAPTION_ID)
            b->setTitleColor(kWhite);
    }
    pButton->setTitleColor(kYellow);
    m_pCurrent = pNode;
    // Picking the same row again only renews its colour and m_pCurrent; no data is asked for.
    // Otherwise m_nSelected has to change before the calls below, since UpdateRankData and
    // SendGetRankToCore find the stamp through it.
    if (nRow == m_nSelected)
        return;
    m_nSelected = nRow;
    if (pNode->usIndexId == BATTLE_CARD_ID)
        UpdateSelfBattleData();
    else
        UpdateRankData(pNode->usIndexId);
}

// Empties the rank list, then chooses the source. A row stamped with the present time has just
// been asked for and is answered from the cache; at another time it is asked for again. With stamp
// 500 a pick at 500 reads the cache and one at 501 sends a request. A cache miss leads to a
// request as well.
void KuiRankInfo::UpdateRankData(int nLadderId) {
    m_RankData.Clear();
    if (m_pRankList)
        m_pRankList->removeAllItems();
    const bool bStamp = m_bHasStamps && m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_Stamps.size();
    if (bStamp && IR_GetCurrentTime() != m_Stamps[static_cast<size_t>(m_nSelected)]) {
        SendGetRankToCore(nLadderId);
        return;
    }
    std::vector<KRankMessage> records;
    if (KLadderCache::Load(nLadderId, records)) {
        // Same packing as a server result: id in the high half, count in the low half. Ladder 5
        // with 10 records gives 0x5000A. The id is made unsigned first because shifting one of
        // 32768 or more would not fit an int.
        AddRank(static_cast<unsigned>(nLadderId) << 16 | static_cast<unsigned>(records.size()), records.data());
        m_bIsRankDataChange = 1;
        return;
    }
    SendGetRankToCore(nLadderId);
}

void KuiRankInfo::SendGetRankToCore(int nLadderId) {
    // A row without a stamp slot sends nothing; it can only show what the cache holds.
    if (!m_bHasStamps || m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_Stamps.size())
        return;
    m_Stamps[static_cast<size_t>(m_nSelected)] = IR_GetCurrentTime();
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_LADDER, static_cast<uintptr_t>(nLadderId), 0);
}

void KuiRankInfo::AddRank(unsigned int uParam, const KRankMessage *pRecords) {
    const int nId = static_cast<int>(uParam >> 16);
    const int nCount = static_cast<int>(uParam & 0xFFFF);
    // An answer that comes after the player has moved on to another ladder is dropped here.
    // ConstructRankView formats values by m_pCurrent, so rows of another ladder would get the
    // wrong unit.
    if (!m_pCurrent || m_pCurrent->usIndexId != nId)
        return;
    for (int i = 0; pRecords && i < nCount; ++i) {
        // Records without a name are skipped; KLadderCache::Read returns zeroed ones for entries
        // it cannot decode. The rest is appended to m_RankData, which UpdateRankData empties when
        // a ladder is picked.
        if (!pRecords[i].szMsg[0])
            continue;
        KRankNode r = pRecords[i];
        r.szMsg[sizeof r.szMsg - 1] = 0;
        m_RankData.AddItem(r);
    }
    m_bIsRankDataChange = 1;
}

// The result goes into the cache even when AddRank drops it for not being the current ladder. A
// null record pointer stores nothing, so a result cached earlier stays.
void KuiRankInfo::NewRankArrive(unsigned int uParam, KRankMessage *pRecords) {
    AddRank(uParam, pRecords);
    if (pRecords)
        KLadderCache::Store(static_cast<int>(uParam >> 16), pRecords, static_cast<int>(uParam & 0xFFFF));
}

// Works on TCVN bytes before the conversion to UTF-8, one byte per character, so the cut cannot
// split a letter.
std::string KuiRankInfo::ShownName(const char *pName, size_t nSize) {
    if (!pName)
        return std::string();
    std::string s = Bounded(pName, nSize);
    if (s.size() >= NAME_SHOWN_BYTES)
        s = s.substr(0, NAME_SHOWN_BYTES) + "...";
    return s;
}

std::string KuiRankInfo::ValueText(const KRankIndexNode *pLadder, int nValue) {
    char buf[96];
    const std::string unit = pLadder ? Bounded(pLadder->szUnit, sizeof pLadder->szUnit) : std::string();
    // The unit also works as a switch: without one, without a ladder or with both flags at 0 the
    // bare number is shown. For the ladders tested by id below its text is not used, as fixed
    // words replace it.
    if (!pLadder || (!pLadder->bValueAppened && !pLadder->bSortFlag) || unit.empty()) {
        t_snprintf(buf, sizeof buf, "%d", nValue);
        return buf;
    }
    static const std::string s_Level = g_Utf8ToTcvn("Cấp"), s_Liang = g_Utf8ToTcvn("lượng"),
                             s_Wan = g_Utf8ToTcvn("vạn"), s_Hour = g_Utf8ToTcvn("giờ"), s_Minute = g_Utf8ToTcvn("phút"),
                             s_Second = g_Utf8ToTcvn("giây");
    const int id = pLadder->usIndexId;
    if (id == 1 || (id >= 25 && id <= 39)) {
        // A value above 0 wraps into 1..200: 200 stays 200, 201 shows 1 and 400 shows 200.
        const int n = nValue % 200;
        t_snprintf(buf, sizeof buf, "%s %d", s_Level.c_str(), n == 0 ? 200 : n);
    } else if (id == 2 || (id >= 40 && id <= 54)) {
        // Above 10000 the amount is shown in whole ten-thousands, rounded down: 10000 stays as it
        // is and 25000 becomes 2 with the larger unit.
        if (nValue <= 10000)
            t_snprintf(buf, sizeof buf, "%d %s", nValue, s_Liang.c_str());
        else
            t_snprintf(buf, sizeof buf, "%d %s", nValue / 10000, s_Wan.c_str());
    } else if (unit == s_Second) {
        // 3725 seconds give h = 1, then 62 - 60 = 2 minutes and 5 seconds. The comparison with
        // s_Second works because both sides are TCVN text.
        const int h = nValue / 3600;
        t_snprintf(buf, sizeof buf, "%d %s %d %s %d %s", h, s_Hour.c_str(), nValue / 60 - h * 60, s_Minute.c_str(),
                   nValue % 60, s_Second.c_str());
    } else {
        t_snprintf(buf, sizeof buf, "%d %s", nValue, unit.c_str());
    }
    return buf;
}

// Expects an empty list widget, as it only appends; UpdateRankData clears it when a ladder is
// picked. Each record becomes one row with child tags 0 to 4 for button, icon, name, place and
// value.
void KuiRankInfo::ConstructRankView() {
    if (!m_pRankList)
        return;
    const eng::Size item = SizeOf("RankInfo.RankItem");
    const float fExtra = F("RankInfo.RankItem", "NonFirstHeightOffset");
    const float fIndexFont = F("RankInfo.RankIndex", "FontSize");
    int i = 0;
    for (KRankNode *r = m_RankData.Reset(); r; r = m_RankData.Next(), ++i) {
        eng::Layout *pRow = eng::Layout::create();
        pRow->setContentSize(i == 0 ? item : eng::Size(item.width, item.height + fExtra));
        pRow->setTag(i);
        eng::Button *b = eng::Button::create("ui/objtab_r.png", "ui/objtab_r.png");
        b->setTouchEnabled(true);
        b->setContentSize(item);
        b->setPosition(PlaceIn(item, "RankInfo.RankItemButton"));
        pRow->addChild(b, 2, 0);

        const char *pScaleKey = "DefaultScale";
        const std::string icon = IconPath(r->cSortFlag, &pScaleKey);
        eng::Texture *t = FrameTexture(icon);
        if (!t) {
            // The scale key belonged to the picture that failed to load, so it goes back to the
            // default along with the replacement.
            pScaleKey = "DefaultScale";
            t = FrameTexture(kUnknownIcon);
        }
        eng::ImageView *pIcon = eng::ImageView::create();
        if (t)
            pIcon->loadTexture(t);
        pIcon->setScale(F("RankInfo.RankIcon", pScaleKey) + F("RankInfo.RankIcon", "ScaleOffset"));
        pIcon->setAnchorPoint(Anchor("KuiRankInfo.AutoLayout.Anchor.889.0"));
        ApplyLayoutToNode(pIcon, kFile, "RankInfo.RankIcon");
        pRow->addChild(pIcon, 2, 1);

        eng::Label *pName = MakeLabel(tcvn2utf8(ShownName(r->szMsg, sizeof r->szMsg), 1), "RankInfo.RankName",
                                      "KuiRankInfo.AutoLayout.Anchor.904.0", eng::TextHAlignment::Left);
        pName->setColor(kYellow);
        pRow->addChild(pName, 2, 2);
        char place[16];
        t_snprintf(place, sizeof place, "%02d", i + 1);
        eng::Label *pPlace = MakeLabel(place, "RankInfo.RankIndex", "KuiRankInfo.AutoLayout.Anchor.914.0",
                                       eng::TextHAlignment::Center, fIndexFont > 0 ? fIndexFont : 14);
        if (i < 3)
            pPlace->setColor(kPlaces[i]);
        pRow->addChild(pPlace, 2, 3);
        eng::Label *pValue = MakeLabel(tcvn2utf8(ValueText(m_pCurrent, r->nValueAppend), 1), "RankInfo.RankValue",
                                       "KuiRankInfo.AutoLayout.Anchor.929.0", eng::TextHAlignment::Center);
        pValue->setColor(kWhite);
        pRow->addChild(pValue, 2, 4);
        m_pRankList->pushBackCustomItem(pRow);
    }
    m_pRankList->refreshView();
    m_pRankList->jumpToTop();
}

// The sign of the value picks the side and its size the title: 3 gives "Tống Phó Tướng", -1 gives
// "Kim Hiệu úy", and beyond 5 the side stands alone. 0 gives the common soldier's name without a
// side.
std::string KuiRankInfo::BattleNameLine(int nValue) {
    static const char *const s_Titles[] = {" Hiệu úy", " Thống Lĩnh", " Phó Tướng", " Đại Tướng", " Nguyên Soái"};
    if (nValue == 0)
        return g_Utf8ToTcvn("Binh sĩ");
    const int64_t v = nValue;
    // Negated in 64 bits, as the lowest int has no positive counterpart in an int.
    const int64_t m = v < 0 ? -v : v;
    std::string s = g_Utf8ToTcvn(v > 0 ? "Tống" : "Kim");
    if (m >= 1 && m <= 5)
        s += g_Utf8ToTcvn(s_Titles[m - 1]);
    return s;
}

std::string KuiRankInfo::BattlePlaceText(int nValue) {
    static const std::string s_Place = g_Utf8ToTcvn("Hạng:");
    char buf[64];
    // 12 gives "Hạng: 12", while 0 shows a question mark in place of the number.
    if (nValue != 0)
        t_snprintf(buf, sizeof buf, "%s %d", s_Place.c_str(), nValue);
    else
        t_snprintf(buf, sizeof buf, "%s ?", s_Place.c_str());
    std::string s = buf;
    if (s.size() >= PLACE_SHOWN_BYTES)
        s = s.substr(0, PLACE_SHOWN_BYTES) + "...";
    return s;
}

// Builds the card directly from the player's task values, with no request, cache or change flag,
// and replaces the rank rows. When called from SelectIndexRow, m_pCurrent is already the card's
// own entry, so AddRank drops late results of the ladder picked before.
void KuiRankInfo::UpdateSelfBattleData() {
    if (!g_pCoreShell || !m_pRankList)
        return;
    m_pRankList->removeAllItems();
    const int nFace = g_pCoreShell->GetTaskValue(TASK_PORTRAIT);
    const int nMerit = g_pCoreShell->GetTaskValue(TASK_MERIT);
    const int nTitle = g_pCoreShell->GetTaskValue(TASK_TITLE);
    const int nPoints = g_pCoreShell->GetTaskValue(TASK_POINTS);
    const int nPlace = g_pCoreShell->GetTaskValue(TASK_PLACE);

    const eng::Size card = SizeOf("RankInfo.SelfBattleItem");
    eng::Layout *pCard = eng::Layout::create();
    pCard->setContentSize(card);
    pCard->setScale(F("RankInfo.SelfBattleItem", "Scale"));
    eng::Button *b = eng::Button::create("ui/objtab.png", "ui/objtab.png");
    b->setTouchEnabled(true);
    b->setContentSize(card);
    b->setPosition(PlaceIn(card, "RankInfo.SelfBattleButton"));
    pCard->addChild(b, 2, 0);

    char face[64] = {};
    eng::Texture *t = g_UiBase.GetCurFacePath(nFace, face, sizeof face) ? FrameTexture(face) : nullptr;
    const char *pScale = "FaceScale";
    // Picture and scale key change together, since the unknown icon has its own scale. If that
    // picture is missing too, the view is left without a texture.
    if (!t) {
        t = FrameTexture(kUnknownIcon);
        pScale = "UnknownScale";
    }
    eng::ImageView *pIcon = eng::ImageView::create();
    if (t)
        pIcon->loadTexture(t);
    pIcon->setScale(F("RankInfo.SelfBattleIcon", pScale));
    pIcon->setAnchorPoint(Anchor("KuiRankInfo.AutoLayout.Anchor.546.0"));
    pIcon->setPosition(PlaceIn(card, "RankInfo.SelfBattleIcon"));
    pCard->addChild(pIcon, 2, 1);

    struct KText {
        std::string tcvn;
        const char *pSection;
        const char *pAnchor;
        eng::TextHAlignment h;
        int nTag;
    };
    char points[64], merit[64];
    static const std::string s_Points = g_Utf8ToTcvn("tích lũy"), s_Merit = g_Utf8ToTcvn("công trạng");
    t_snprintf(points, sizeof points, "%d %s", nPoints, s_Points.c_str());
    // Merit is shown without its sign and capped: INT32_MIN becomes 2147483648 in 64 bits and is
    // shown as 2147483647.
    const int64_t m = nMerit < 0 ? -static_cast<int64_t>(nMerit) : nMerit;
    t_snprintf(merit, sizeof merit, "%d %s", static_cast<int>(m > INT32_MAX ? INT32_MAX : m), s_Merit.c_str());
    const KText texts[] = {
        {BattleNameLine(nTitle), "RankInfo.SelfBattleName", "KuiRankInfo.AutoLayout.Anchor.574.0",
         eng::TextHAlignment::Left, 2},
        {BattlePlaceText(nPlace), "RankInfo.SelfBattleSort", "KuiRankInfo.AutoLayout.Anchor.593.0",
         eng::TextHAlignment::Left, 3},
        {points, "RankInfo.SelfBattleIndex", "KuiRankInfo.AutoLayout.Anchor.609.0", eng::TextHAlignment::Left, 4},
        {merit, "RankInfo.SelfBattleValue", "KuiRankInfo.AutoLayout.Anchor.619.0", eng::TextHAlignment::Center, 5},
    };
    for (const KText &x : texts) {
        eng::Label *p = eng::Label::create(tcvn2utf8(x.tcvn, 1), kFont, 14, SizeOf(x.pSection, "TextSize"), x.h);
        p->setAnchorPoint(Anchor(x.pAnchor));
        p->setPosition(PlaceIn(card, x.pSection));
        if (x.nTag == 2)
            p->setColor(eng::Color3B(0, 0, 0));
        else if (x.nTag == 5)
            p->setColor(kWhite);
        pCard->addChild(p, 2, x.nTag);
    }
    m_pRankList->pushBackCustomItem(pCard);
    m_pRankList->refreshView();
    m_pRankList->jumpToTop();
}

void KuiRankInfo::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}

void KuiRankInfo::buttonCallBackFunc(eng::Ref *pSender) {
    eng::Node *p = dynamic_cast<eng::Node *>(pSender);
    // Only the close item is acted on; a null sender fails the cast and is ignored.
    if (p && p->tag() == CLOSE_TAG)
        closePopLayer(nullptr);
}
