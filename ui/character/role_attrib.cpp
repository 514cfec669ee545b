/*
 * Shows the character sheet: a page of attribute values, a page of titles and a page of meridians
 * with their acupuncture points. create builds the widgets once through addDialogData, and the
 * touch handlers then only switch pages, send requests or note which meridian view is selected.
 * update reads the game state and refreshes the visible page, so answers to requests appear
 * without a handler of their own. Attribute rows and the meridian map remember what was last drawn
 * and are rebuilt only on a change. Touching a point opens a popup, whose buttons lead to
 * onAcupProcess.
 */
#include "ui/character/role_attrib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "base/wall_clock.h"
#include "core/npc/npc.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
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
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/touch.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"

namespace {

// Every layout lookup below reads from this one file.
const char *const F = KuiRoleAttrib::kLayoutFile;
const eng::Color3B kTabIdle(169, 211, 190);
const eng::Color3B kTabPressed(209, 251, 230);
using namespace KuiColour;
const eng::Color3B kMeridianSelected(225, 213, 43);
const eng::Color3B kMeridianPressed(124, 255, 125);
const eng::Color3B kAcupUnlit(218, 255, 165);

// SAFE_TEXT_SIZE limits how far ParseSafeText reads; ROW_W and ROW_H size both an attribute cell
// and the text inside it.
enum { TEXT_SIZE = 512, SECONDS_PER_DAY = 86400, SAFE_TEXT_SIZE = 80, DESC_SIZE = 256, ROW_W = 310, ROW_H = 20 };

// These texts are TCVN. Formats among them are filled in first with TCVN arguments and the
// finished line goes through tcvn2utf8, so a UTF-8 string must not be passed in as an argument.
constexpr auto kTabAttributes = g_MakeTcvn("Thuộc tính");
constexpr auto kTabTitles = g_MakeTcvn("Danh hiệu");
constexpr auto kTabMeridians = g_MakeTcvn("Kinh mạch");
constexpr auto kAttribHeader = g_MakeTcvn("Tên thuộc tính                  Giá trị thuộc tính");
constexpr auto kTitleHeader = g_MakeTcvn("Hiện có");
constexpr auto kOverview = g_MakeTcvn("Đan Điền");
constexpr auto kBreath1 = g_MakeTcvn("1 ngày");
constexpr auto kBreath7 = g_MakeTcvn("7 ngày");
constexpr auto kBreath30 = g_MakeTcvn("30 ngày");
constexpr auto kBreathDays = g_MakeTcvn("Khí Doanh Đan Điền duy trì: %d ngày");
constexpr auto kBreathNone = g_MakeTcvn("Khí Doanh Đan Điền duy trì: Không");
constexpr auto kCurZy = g_MakeTcvn("Chân Nguyên hiện tại: %d điểm");
constexpr auto kCurXy = g_MakeTcvn("Huyền Nguyên hiện tại: %d điểm");
constexpr auto kPopupTitle = g_MakeTcvn("Thông tin huyệt vị");
constexpr auto kZy = g_MakeTcvn("Chân Nguyên");
constexpr auto kZyItem = g_MakeTcvn("Hộ Mạch Đơn");
constexpr auto kXy = g_MakeTcvn("Huyền Nguyên");
constexpr auto kXyItem = g_MakeTcvn("Đại Hộ Mạch Đơn");
constexpr auto kBreak = g_MakeTcvn("Xung huyệt");
constexpr auto kSafeBreak = g_MakeTcvn("Xung huyệt an toàn");
constexpr auto kClose = g_MakeTcvn("Đóng");
// Arguments in order: point name, effect, currency, its amount, item, its count, a third cost,
// safe item name, its count, success rate. onAcupTouched must pass them in just this order and
// type, as nothing checks a format held in a constant. The closing %%%% pair, written as two
// signs, prints one.
constexpr auto kPopupSafe =
    g_MakeTcvn("Huyệt vị: %s\nHiệu quả: %s\nXung huyệt này cần tiêu hao %s: %d điểm, %s: %d cái, %d lượng\nXung huyệt "
               "an toàn cần tiêu hao %s: %d cái (Xung huyệt thất bại không bị rớt cấp huyệt đạo)\nTỉ lệ thành công lần "
               "xung huyệt này là: %d%%");
// Takes the same arguments as kPopupSafe without the safe item's name and count.
constexpr auto kPopupNext = g_MakeTcvn("Huyệt vị: %s\nHiệu quả: %s\nXung huyệt này cần tiêu hao %s: %d điểm, %s: %d "
                                       "cái, %d lượng\nTỉ lệ thành công lần xung huyệt này là: %d%%");
constexpr auto kPopupOther = g_MakeTcvn("Huyệt vị: %s\nHiệu quả: %s");

// The names are converted once, on the first call, and live as long as the program, so callers may
// keep the reference.
const std::string &MeridianName(int n) {
    static const std::string names[] = {
        g_Utf8ToTcvn("Đốc Mạch"), g_Utf8ToTcvn("Nhâm Mạch"), g_Utf8ToTcvn("Xung Mạch"), g_Utf8ToTcvn("Đới Mạch"),
        g_Utf8ToTcvn("Âm Duy"),   g_Utf8ToTcvn("Dương Duy"), g_Utf8ToTcvn("Âm Khiêu"),  g_Utf8ToTcvn("Dương Khiêu"),
        g_Utf8ToTcvn("Thủ Âm"),   g_Utf8ToTcvn("Thủ Dương"), g_Utf8ToTcvn("Túc Âm"),    g_Utf8ToTcvn("Túc Dương")};
    // An index out of range falls back to the first name. The check uses MERIDIAN_COUNT and not
    // the array's length, so the array must hold at least that many names.
    return names[n < 0 || n >= KuiRoleAttrib::MERIDIAN_COUNT ? 0 : n];
}

// The attribute rows: TCVN3 format and the value.
struct KAttribRow {
    // Written in UTF-8 and converted by RowFormat. It needs exactly one %d, because
    // UpdateAttribRows passes a single int to every format.
    const char *pUtf8;
    // A plain function pointer: the lambdas in the table capture nothing and get all they need
    // from the two arguments.
    int (*pValue)(const KNpc &npc, const KPlayer &player);
};
// One saved task value packs several counters, and nLen with nField selects one of them. Five rows
// below read task 20 and two read task 60, differing only in these two arguments.
int Task(const KPlayer &p, int nTask, int nLen, int nField) {
    return ZEF_StringGetValue(nLen, p.m_cTask.GetSaveVal(nTask), nField);
}
// The position in this table is the row's identity: RowFormat, the cached values and texts and the
// list item all use the same index. The table must fill all ATTRIB_ROWS entries, since
// UpdateAttribRows calls pValue without testing it.
const KAttribRow kRows[KuiRoleAttrib::ATTRIB_ROWS] = {
    {"May mắn: %d%%", [](const KNpc &n, const KPlayer &) { return n.m_Lucky; }},
    {"Tẩy tủy kinh(5 tiềm năng): %d quyển", [](const KNpc &, const KPlayer &p) { return Task(p, 20, 2, 1); }},
    {"Cống nguyệt quả dung(5 tiềm năng): %d cái", [](const KNpc &, const KPlayer &p) { return Task(p, 20, 1, 6); }},
    {"Trấn phái linh dược(5 tiềm năng): %d cái", [](const KNpc &, const KPlayer &p) { return Task(p, 60, 2, 2); }},
    {"Hòa Diệp mật tịch(1 kỹ năng): %d quyển", [](const KNpc &, const KPlayer &p) { return Task(p, 20, 2, 2); }},
    {"Phụng nguyệt phù dung(1 kỹ năng): %d cái", [](const KNpc &, const KPlayer &p) { return Task(p, 20, 1, 5); }},
    {"Trấn phái linh đơn(1 kỹ năng): %d cái", [](const KNpc &, const KPlayer &p) { return Task(p, 60, 2, 1); }},
    {"Ngũ sắc long châu(10 tiềm năng + 2 kỹ năng): %d cái",
     [](const KNpc &, const KPlayer &p) { return Task(p, 20, 1, 7); }},
    {"Bánh con heo(15 tiềm năng + 3 kỹ năng): %d cái",
     [](const KNpc &, const KPlayer &p) { return p.m_cTask.GetSaveVal(3411) > 0 ? 1 : 0; }},
    {"Phục hồi sinh lực mỗi nửa giây: tăng %d điểm",
     [](const KNpc &n, const KPlayer &) { return n.m_CurrentLifeReplenish; }},
    {"Phục hồi nội lực mỗi nửa giây: tăng %d điểm",
     [](const KNpc &n, const KPlayer &) { return n.m_CurrentManaReplenish; }},
    {"Thời gian phục hồi: giảm %d", [](const KNpc &n, const KPlayer &) { return n.m_CurrentHitRecover; }},
    {"Thời gian trúng độc: giảm %d%%", [](const KNpc &n, const KPlayer &) { return n.m_PoisonTimeReduce; }},
    {"Thời gian làm chậm: giảm %d%%", [](const KNpc &n, const KPlayer &) { return n.m_FreezeTimeReduce; }},
    {"Thời gian choáng: giảm %d%%", [](const KNpc &n, const KPlayer &) { return n.m_StunTimeReduce; }},
    {"Thời gian độc phát: tăng %d%%", [](const KNpc &n, const KPlayer &) { return n.m_PoisonEnhance; }},
    {"Thời gian trì hoãn: tăng %d%%", [](const KNpc &n, const KPlayer &) { return n.m_ColdEnhance; }},
    {"Hiệu suất hồi phục sinh lực: tăng %d%%", [](const KNpc &n, const KPlayer &) { return n.m_LifeReplenishPercent; }},
    {"Hiệu suất hồi phục nội lực: tăng %d%%", [](const KNpc &n, const KPlayer &) { return n.m_ManaReplenishPercent; }},
    {"Sát thương vật lý - ngoại công: tăng %d điểm",
     [](const KNpc &n, const KPlayer &) { return n.m_AddPhysicsDamage; }},
    {"Độc sát - ngoại công: tăng %d điểm",
     [](const KNpc &n, const KPlayer &) { return n.m_AddPoisonDamage.nValue[0]; }},
    {"Băng sát - ngoại công: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_AddColdDamage.nValue[0]; }},
    {"Hỏa sát - ngoại công: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_AddFireDamage.nValue[0]; }},
    {"Lôi sát - ngoại công: tăng %d điểm",
     [](const KNpc &n, const KPlayer &) { return n.m_AddLightingDamage.nValue[0]; }},
    {"Sát thương vật lý - nội công: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_AddPhysicsMagic; }},
    {"Độc sát - nội công: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_AddPoisonMagic.nValue[0]; }},
    {"Băng sát - nội công: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_AddColdMagic.nValue[0]; }},
    {"Hỏa sát - nội công: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_AddFireMagic.nValue[0]; }},
    {"Lôi sát - nội công: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_AddLightingMagic.nValue[0]; }},
    {"Phản đòn cận chiến: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_MeleeDamageReturn; }},
    {"Phản đòn cận chiến: tăng %d%%", [](const KNpc &n, const KPlayer &) { return n.m_MeleeDamageReturnPercent; }},
    {"Phản đòn tầm xa: tăng %d điểm", [](const KNpc &n, const KPlayer &) { return n.m_RangeDamageReturn; }},
    {"Phản đòn tầm xa: tăng %d%%", [](const KNpc &n, const KPlayer &) { return n.m_RangeDamageReturnPercent; }},
    {"Tấn công chí mạng: tăng %d%%", [](const KNpc &n, const KPlayer &) { return n.m_DeadlyStrikeEnhance; }},
};

const std::string &RowFormat(int i) {
    // Converted once, on first use, because UpdateAttribRows needs the formats again whenever a
    // value changes.
    static const std::vector<std::string> s_Formats = [] {
        std::vector<std::string> v;
        for (const KAttribRow &r : kRows)
            v.push_back(g_Utf8ToTcvn(r.pUtf8));
        return v;
    }();
    // The index is not checked; it must lie between 0 and ATTRIB_ROWS - 1, as the loop in
    // UpdateAttribRows guarantees.
    return s_Formats[static_cast<size_t>(i)];
}

eng::Texture *SystemFrame(const char *pUtf8Path, int nFrame) {
    // Sprite paths are looked up in GBK and lower case, while the constants are UTF-8.
    const std::string path = g_LowerAscii(utf2gbk(pUtf8Path));
    int w = 0, h = 0, frames = 0;
    // The size and frame count are required outputs that nobody here needs. The result can be
    // null, and the callers test it.
    return _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
}

// A button from frames of a system sprite (normal, pressed, disabled), or null.
eng::Button *FrameButton(const char *pSprite, int nNormal, int nPressed, int nDisabled) {
    eng::Texture *a = SystemFrame(pSprite, nNormal), *b = SystemFrame(pSprite, nPressed),
                 *c = SystemFrame(pSprite, nDisabled);
    // All three frames are needed; with one missing there is no button, and callers must handle
    // null.
    if (!a || !b || !c)
        return nullptr;
    // The key is the path plus the frame number, so frames 0, 1, 0 give the endings #0, #1, #0 and
    // the normal and disabled looks share one entry. Buttons made from the same sprite reuse the
    // same keys.
    const std::string base = g_LowerAscii(utf2gbk(pSprite));
    const std::string ka = base + "#" + std::to_string(nNormal), kb = base + "#" + std::to_string(nPressed),
                      kc = base + "#" + std::to_string(nDisabled);
    // The textures go into the cache first because the button is created from their keys alone.
    eng::TextureCache::instance().addTexture(ka, a);
    eng::TextureCache::instance().addTexture(kb, b);
    eng::TextureCache::instance().addTexture(kc, c);
    return eng::Button::create(ka, kb, kc, eng::TextureResType::Plist);
}

eng::Vec2 Anchor(const char *pSection) {
    return KuiLayout::Point(F, pSection, "AnchorPoint");
}
eng::Size SizeOf(const char *pSection) {
    const eng::Vec2 v = KuiLayout::Point(F, pSection, "Size");
    return eng::Size(v.x, v.y);
}

// One white TCVN3 text as a rich-text row of the given size.
eng::RichText *RowText(const std::string &utf8, const eng::Size &size, const char *pAnchor) {
    eng::RichText *p = eng::RichText::create();
    if (!p)
        return nullptr;
    // Turned off so that the size set next holds, instead of one measured from the text.
    p->ignoreContentAdaptWithSize(false);
    p->setContentSize(size);
    p->setAnchorPoint(Anchor(pAnchor));
    // The text must already be UTF-8, as both callers convert it beforehand. If the element can't
    // be made, the row is still returned, only without text.
    if (eng::RichElementText *e = eng::RichElementText::create(0, kWhite, 255, utf8, KuiRoleAttrib::kFont, 12))
        p->pushBackElement(e);
    return p;
}

KNpc *OwnNpc() {
    // The tables may not exist yet, so they are tested before being indexed.
    if (!Player || !Npc)
        return nullptr;
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    // Index 0 counts as having no character, as does anything from MAX_NPC up; callers then skip
    // their work.
    return n >= 1 && n < MAX_NPC ? &Npc[n] : nullptr;
}

// "name#a,b,c,d" within its field; the fourth number is the item count. False without one.
bool ParseSafeText(const char *pText, std::string &name, int &nItems) {
    // The field may be filled to its last byte without a terminator, so the length is bounded
    // before a string is made from it.
    const size_t n = strnlen(pText, SAFE_TEXT_SIZE);
    const std::string s(pText, n);
    const size_t hash = s.find('#');
    // Without a '#', or with nothing in front of it, the text names no item.
    if (hash == std::string::npos || hash == 0)
        return false;
    // Set before the numbers are checked, so on failure name may already have changed while nItems
    // has not. Callers should go by the return value.
    name = s.substr(0, hash);
    int v[4] = {};
    size_t at = hash + 1;
    // Reads four numbers parted by commas. For "Abc#1,2,3,40" the '#' is at 3, reading starts at
    // 4, the 1 ends at 5 where a comma must stand, and so on until v[3] is 40. Text after the
    // fourth number is ignored.
    for (int i = 0; i < 4; ++i) {
        if (at >= s.size())
            return false;
        char *end = nullptr;
        const long x = std::strtol(s.c_str() + at, &end, 10);
        // strtol leaves end at the start when it finds no digits, which tells a missing number
        // from a real 0.
        if (end == s.c_str() + at)
            return false;
        v[i] = static_cast<int>(x);
        at = static_cast<size_t>(end - s.c_str());
        // Only the first three numbers need a comma after them; the last may end the string.
        if (i < 3) {
            if (at >= s.size() || s[at] != ',')
                return false;
            ++at;
        }
    }
    nItems = v[3];
    return true;
}

} // namespace

KuiRoleAttrib *KuiRoleAttrib::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    // The sheet reads the running game, so without a game world none is made.
    if (!g_pGameWorld)
        return nullptr;
    KuiRoleAttrib *p = eng::createObject<KuiRoleAttrib>();
    if (!p)
        return nullptr;
    // The widgets are built before Opened runs. addDialogData may stop early without reporting it,
    // which is why later methods test the widget pointers before using them.
    p->addDialogData();
    p->Opened(pTarget, pCallback, false);
    return p;
}

bool KuiRoleAttrib::init() {
    if (!eng::Layer::init())
        return false;
    m_WinSize = visibleSize;
    eng::Texture *t = SystemFrame(kBackground, 0);
    m_pRoot = t ? eng::Sprite::createWithTexture(t) : nullptr;
    // The background sprite is the parent of the whole sheet, so init fails without it.
    if (!m_pRoot)
        return false;
    ApplyLayoutToNode(m_pRoot, F, "RoleAttrib.Root");
    m_pRoot->setScale(static_cast<float>(KuiLayout::Float(F, "RoleAttrib.Root", "Scale")));
    addChild(m_pRoot);
    m_RootPos = m_pRoot->position();
    // addDialogData hangs the tabs from this height, so it must be set before the widgets are
    // built.
    m_RootSize = m_pRoot->contentSize();
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

bool KuiRoleAttrib::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    return KuiTouchOnBackground(pTouch, m_pRoot);
}

void KuiRoleAttrib::addDialogData() {
    if (!g_pCoreShell || !m_pRoot)
        return;
    m_pTabs = eng::WidgetLayer::create();
    if (!m_pTabs)
        return;
    m_pRoot->addChild(m_pTabs);
    // Three tabs: the meridian page has one of its own.
    const char *const tabTitles[PAGE_COUNT] = {kTabAttributes.c_str(), kTabTitles.c_str(), kTabMeridians.c_str()};
    // Offset, gap and divisor are read once and shared by all tabs.
    const eng::Vec2 off = KuiLayout::Point(F, "RoleAttrib.PageTab", "Offset");
    const double gap = KuiLayout::Float(F, "RoleAttrib.PageTab", "Gap");
    const double n0 = KuiLayout::Float(F, "KuiRoleState.AutoLayout.PointExpr.1235.0", "N0");
    for (int i = 0; i < PAGE_COUNT; ++i) {
        eng::Button *b = FrameButton(kTabSprite, 0, 1, 0);
        // Every tab uses the same sprite, so if one can't be made the following ones would fail
        // too.
        if (!b)
            break;
        b->setTitleFontSize(14);
        b->setTitleColor(kTabIdle);
        b->setTitleText(tcvn2utf8(tabTitles[i], 1));
        const float w = b->contentSize().width;
        // Tabs run left to right, each a width plus a gap after the last: at width 100 and gap 5
        // they stand 0, 105 and 210 from the first. The height is counted from the root's top
        // edge.
        b->setPosition(static_cast<float>(off.x + KuiLayout::Div(w, n0) + i * (gap + w)), m_RootSize.height + off.y);
        // The tag is the page number; touchOtherBtnEvent switches on it and setBtnTouchEnble finds
        // the tab by it.
        b->setTag(i);
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchOtherBtnEvent(s, t); });
        m_pTabs->addWidget(b);
    }
    // The close button shares the tabs' layer and handler, so TAG_CLOSE must differ from every
    // page number.
    if (eng::Button *b = FrameButton(kCloseSprite, 0, 2, 1)) {
        ApplyLayoutInParent(b, m_pRoot, F, "RoleAttrib.Close");
        b->setTag(TAG_CLOSE);
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchOtherBtnEvent(s, t); });
        m_pTabs->addWidget(b);
    }

    const eng::Size pageSize = SizeOf("RoleAttrib.Page");
    const eng::Vec2 pagePos = KuiLayout::Point(F, "RoleAttrib.Page", "Position");
    for (int i = 0; i < PAGE_COUNT; ++i) {
        eng::Layer *p = eng::Layer::create();
        // Stops the build, since everything below uses all the pages without testing them again.
        // Pages not made stay null, which ShowPage and update allow for.
        if (!p)
            return;
        p->setContentSize(pageSize);
        p->setPosition(pagePos);
        // One step below the sheet's own value, with the lists and buttons inside the pages one
        // step lower still, so the three levels keep distinct priorities.
        p->setTouchPriority(TOUCH_PRIORITY - 1);
        p->setVisible(i == PAGE_ATTRIBUTES);
        m_pRoot->addChild(p);
        m_pPages[i] = p;
    }
    // Returns null when the sprite is missing; the page is then shown without a picture, but its
    // controls still work.
    auto background = [](const char *pSprite, const char *pAnchor) -> eng::Node * {
        eng::Texture *t = SystemFrame(pSprite, 0);
        eng::Sprite *s = t ? eng::Sprite::createWithTexture(t) : nullptr;
        if (s)
            s->setAnchorPoint(Anchor(pAnchor));
        return s;
    };
    // Writes straight to the page, so it may be called only after the loop above has made all of
    // them.
    auto header = [this](int nPage, const char *pText, const char *pAnchor, const char *pSection) {
        if (eng::Label *l = eng::Label::create(tcvn2utf8(pText, 1), kFont, 14)) {
            l->setColor(kYellow);
            l->setAnchorPoint(Anchor(pAnchor));
            ApplyLayoutInParent(l, m_pPages[nPage], F, pSection);
            m_pPages[nPage]->addChild(l);
        }
    };
    // Attributes page.
    if (eng::Node *bg = background(kPageBackground, "KuiRoleState.AutoLayout.Anchor.1284.0")) {
        ApplyLayoutInParent(bg, m_pPages[PAGE_ATTRIBUTES], F, "RoleAttrib.PageBackground");
        m_pPages[PAGE_ATTRIBUTES]->addChild(bg, 0);
    }
    header(PAGE_ATTRIBUTES, kAttribHeader.c_str(), "KuiRoleState.AutoLayout.Anchor.1289.0", "RoleAttrib.AttribHeader");
    m_pAttribLayer = eng::Layer::create();
    m_pAttribList = eng::ListView::create();
    // The list needs its own layer to carry a touch priority, so the two are attached together or
    // not at all.
    if (m_pAttribLayer && m_pAttribList) {
        m_pAttribLayer->setTouchMode(eng::TouchMode::OneByOne);
        m_pAttribLayer->setTouchPriority(TOUCH_PRIORITY - 2);
        m_pAttribList->setTouchEnabled(true);
        m_pAttribList->setBounceEnabled(true);
        m_pAttribList->setContentSize(SizeOf("RoleAttrib.AttribList"));
        ApplyLayoutInParent(m_pAttribList, m_pPages[PAGE_ATTRIBUTES], F, "RoleAttrib.AttribList");
        m_pAttribLayer->addChild(m_pAttribList);
        m_pPages[PAGE_ATTRIBUTES]->addChild(m_pAttribLayer);
    }
    // Titles page.
    if (eng::Node *bg = background(kPageBackground, "KuiRoleState.AutoLayout.Anchor.1321.0")) {
        ApplyLayoutInParent(bg, m_pPages[PAGE_TITLES], F, "RoleAttrib.PageBackground");
        m_pPages[PAGE_TITLES]->addChild(bg, 0);
    }
    header(PAGE_TITLES, kTitleHeader.c_str(), "KuiRoleState.AutoLayout.Anchor.1326.0", "RoleAttrib.TitleHeader");
    eng::WidgetLayer *pTitleWidgets = eng::WidgetLayer::create();
    m_pTitleList = eng::ListView::create();
    if (pTitleWidgets && m_pTitleList) {
        // Stored only when the list exists too; setBtnTouchEnble switches both together later.
        m_pTitleLayer = pTitleWidgets;
        pTitleWidgets->setTouchPriority(TOUCH_PRIORITY - 2);
        if (eng::Button *b = eng::Button::create("ui/textbg_1.png", "ui/textbg_2.png")) {
            b->setTitleFontSize(14);
            b->setTitleText(tcvn2utf8(kTabTitles.c_str(), 1));
            ApplyLayoutInParent(b, m_pPages[PAGE_TITLES], F, "RoleAttrib.SelectTitleButton");
            b->setTag(TAG_TITLE_BUTTON);
            b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchTitleBtnEvent(s, t); });
            pTitleWidgets->addWidget(b);
        }
        // Off while the page is hidden; setBtnTouchEnble turns it on when the titles page is
        // shown.
        m_pTitleList->setTouchEnabled(false);
        m_pTitleList->setBounceEnabled(true);
        m_pTitleList->setContentSize(SizeOf("RoleAttrib.TitleList"));
        ApplyLayoutInParent(m_pTitleList, m_pPages[PAGE_TITLES], F, "RoleAttrib.TitleList");
        pTitleWidgets->addWidget(m_pTitleList);
        m_pPages[PAGE_TITLES]->addChild(pTitleWidgets);
    }
    // Meridian page.
    eng::Node *pMeridians = m_pPages[PAGE_MERIDIANS];
    if (eng::Node *bg = background(kMeridianBackground, "KuiRoleState.AutoLayout.Anchor.1368.0")) {
        ApplyLayoutInParent(bg, pMeridians, F, "RoleAttrib.PageBackground");
        pMeridians->addChild(bg, 0);
    }
    m_pMeridianButtons = eng::WidgetLayer::create();
    if (m_pMeridianButtons) {
        m_pMeridianButtons->setTouchPriority(TOUCH_PRIORITY - 2);
        pMeridians->addChild(m_pMeridianButtons);
        // These tags share one number range with the meridian indexes used as tags below, and
        // touchMeridianBtnEvent tells the buttons apart by tag alone, so none may lie between 0
        // and MERIDIAN_COUNT - 1.
        struct {
            int nTag;
            const char *pTitle;
            const char *pSection;
        } fixed[] = {{VIEW_OVERVIEW, kOverview.c_str(), "RoleAttrib.FullBreathButton"},
                     {BUTTON_BREATH_1_DAY, kBreath1.c_str(), "RoleAttrib.Breath1DayButton"},
                     {BUTTON_BREATH_7_DAYS, kBreath7.c_str(), "RoleAttrib.Breath7DayButton"},
                     {BUTTON_BREATH_30_DAYS, kBreath30.c_str(), "RoleAttrib.Breath30DayButton"}};
        // Makes and registers a button but leaves its position to the caller: the fixed ones have
        // a layout section each, while the meridian ones are spaced by a step. The title is
        // expected in TCVN.
        auto add = [this, pMeridians](int nTag, const std::string &title) -> eng::Button * {
            eng::Button *b = FrameButton(kMeridianButtons, 0, 1, 0);
            if (!b)
                return nullptr;
            b->setTitleFontSize(12);
            b->setTitleColor(kWhite);
            b->setTitleText(tcvn2utf8(title.c_str(), 1));
            b->setTag(nTag);
            b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchMeridianBtnEvent(s, t); });
            m_pMeridianButtons->addWidget(b);
            (void)pMeridians;
            return b;
        };
        for (const auto &r : fixed)
            if (eng::Button *b = add(r.nTag, r.pTitle))
                ApplyLayoutInParent(b, pMeridians, F, r.pSection);
        const eng::Vec2 start = KuiLayout::Point(F, "RoleAttrib.MeridianButton", "Start");
        const eng::Vec2 step = KuiLayout::Point(F, "RoleAttrib.MeridianButton", "Step");
        // Button m stands m steps from Start: with a Step of (0, -20) the one for m = 3 is 60
        // below the first. The index also becomes the tag and thus the selected view.
        for (int m = 0; m < MERIDIAN_COUNT; ++m)
            if (eng::Button *b = add(m, MeridianName(m)))
                b->setPosition(start.x + m * step.x, start.y + m * step.y);
    }
    // Makes an empty label centred in a fixed box; the update methods write its text later. It can
    // return null, so they test it first.
    auto boxLabel = [pMeridians](const char *pBox, const char *pAnchor, const char *pSection) {
        eng::Label *l =
            eng::Label::create("", kFont, 12, SizeOf(pBox), eng::TextHAlignment::Center, eng::TextVAlignment::Center);
        if (l) {
            l->setColor(kTabIdle);
            l->setAnchorPoint(Anchor(pAnchor));
            ApplyLayoutInParent(l, pMeridians, F, pSection);
            pMeridians->addChild(l);
        }
        return l;
    };
    m_pBreathLabel = boxLabel("RoleAttrib.MeridianFullBreath", "KuiRoleState.AutoLayout.Anchor.1495.0",
                              "RoleAttrib.MeridianFullBreath");
    m_pAcupMenu = eng::Menu::create();
    // Stays empty here; RebuildAcupointMenu fills it and clears it again on each change.
    if (m_pAcupMenu) {
        m_pAcupMenu->setAnchorPoint(Anchor("KuiRoleState.AutoLayout.Anchor.1500.0"));
        ApplyLayoutInParent(m_pAcupMenu, pMeridians, F, "RoleAttrib.MeridianMap");
        pMeridians->addChild(m_pAcupMenu);
    }
    m_pCurZy =
        boxLabel("RoleAttrib.MeridianCurrent", "KuiRoleState.AutoLayout.Anchor.1507.0", "RoleAttrib.MeridianCurZY");
    m_pCurXy =
        boxLabel("RoleAttrib.MeridianCurrent", "KuiRoleState.AutoLayout.Anchor.1513.0", "RoleAttrib.MeridianCurXY");
    // Comes last because it acts on the tabs and lists made above. It brings touch state and tab
    // colours into line with the page that starts visible.
    setBtnTouchEnble(PAGE_ATTRIBUTES, true);
    setBtnTouchEnble(PAGE_TITLES, false);
    setBtnTouchEnble(PAGE_MERIDIANS, false);
}

void KuiRoleAttrib::setBtnTouchEnble(int nPage, bool bOn) {
    // Hiding a page and switching its touch are separate steps. The meridian page has no branch
    // here, so for it only the tab's colour changes.
    if (nPage == PAGE_ATTRIBUTES) {
        if (m_pAttribLayer)
            m_pAttribLayer->setTouchEnabled(bOn);
        if (m_pAttribList)
            m_pAttribList->setTouchEnabled(bOn);
    } else if (nPage == PAGE_TITLES) {
        if (m_pTitleLayer)
            m_pTitleLayer->setTouchEnabled(bOn);
        if (m_pTitleList)
            m_pTitleList->setTouchEnabled(bOn);
    }
    // The tab of the active page is yellow and the others have the idle colour.
    if (m_pTabs)
        if (auto *b = dynamic_cast<eng::Button *>(m_pTabs->widgetByTag(nPage)))
            b->setTitleColor(bOn ? kYellow : kTabIdle);
}

void KuiRoleAttrib::ShowPage(int nPage) {
    // Goes through all pages, not just the old and the new one, so exactly one ends up shown
    // whatever the state before.
    for (int i = 0; i < PAGE_COUNT; ++i) {
        if (m_pPages[i])
            m_pPages[i]->setVisible(i == nPage);
        setBtnTouchEnble(i, i == nPage);
    }
}

void KuiRoleAttrib::touchOtherBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld)
        return;
    // Dragging keeps the pressed colour and does nothing else; the action waits for the touch to
    // end.
    if (type == eng::TouchEventType::Began || type == eng::TouchEventType::Moved) {
        b->setTitleColor(kTabPressed);
        return;
    }
    if (type != eng::TouchEventType::Ended)
        return;
    // Must come before the switch: ShowPage paints the chosen tab yellow, and resetting the colour
    // afterwards would undo that.
    b->setTitleColor(kTabIdle);
    switch (b->tag()) {
    case PAGE_ATTRIBUTES:
        ShowPage(PAGE_ATTRIBUTES);
        break;
    case PAGE_TITLES:
        // The titles page asks for the list and shows it, rather than closing the sheet.
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_TITLES, 0, 0);
        // The page is shown without waiting for an answer; UpdateTitleRows picks up the titles
        // once the core has them.
        ShowPage(PAGE_TITLES);
        break;
    case PAGE_MERIDIANS:
        ShowPage(PAGE_MERIDIANS);
        break;
    case TAG_CLOSE:
        closePopLayer(nullptr);
        break;
    default:
        break;
    }
}

void KuiRoleAttrib::touchTitleBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld)
        return;
    if (type == eng::TouchEventType::Began || type == eng::TouchEventType::Moved) {
        b->setTitleColor(kTabPressed);
    } else if (type == eng::TouchEventType::Ended) {
        b->setTitleColor(kTabIdle);
        // Asks for the titles again. Nothing is redrawn here, because update rereads them while
        // the page is visible.
        g_pCoreShell->OperationRequest(CORE_OP_QUERY_TITLES, 0, 0);
    }
}

void KuiRoleAttrib::touchMeridianBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    auto *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld)
        return;
    if (type == eng::TouchEventType::Began || type == eng::TouchEventType::Moved) {
        b->setTitleColor(kMeridianPressed);
        return;
    }
    if (type != eng::TouchEventType::Ended)
        return;
    b->setTitleColor(kWhite);
    switch (b->tag()) {
    case BUTTON_BREATH_1_DAY:
    case BUTTON_BREATH_7_DAYS:
    case BUTTON_BREATH_30_DAYS:
        // The core receives the distance from VIEW_OVERVIEW, not a number of days, so inserting or
        // reordering values among these tags would change what is sent.
        g_pCoreShell->OperationRequest(CORE_OP_MERIDIAN_BREATH, static_cast<uintptr_t>(b->tag() - VIEW_OVERVIEW), 0);
        break;
    default:
        // Only notes the choice. UpdateMeridianPage sees that it differs from the drawn view and
        // does the recolouring and rebuilding.
        m_nSelectedView = b->tag();
        break;
    }
}

void KuiRoleAttrib::update(float) {
    // The core shell is tested here once for the three page methods, which use it without a test
    // of their own.
    if (!m_bOpen || !g_pCoreShell)
        return;
    // Hidden pages are not refreshed; they catch up on the first update after being shown.
    if (m_pPages[PAGE_ATTRIBUTES] && m_pPages[PAGE_ATTRIBUTES]->isVisible())
        UpdateAttribRows();
    if (m_pPages[PAGE_TITLES] && m_pPages[PAGE_TITLES]->isVisible())
        UpdateTitleRows();
    if (m_pPages[PAGE_MERIDIANS] && m_pPages[PAGE_MERIDIANS]->isVisible())
        UpdateMeridianPage();
}

void KuiRoleAttrib::UpdateAttribRows() {
    KNpc *pNpc = OwnNpc();
    // Without a character there is nothing to read, and the rows keep their last text.
    if (!m_pAttribList || !pNpc)
        return;
    const KPlayer &player = Player[CLIENT_PLAYER_INDEX];
    const eng::Size rowSize(ROW_W, ROW_H);
    // The empty cells are made once and stay, so list item i belongs to row i for good; later
    // passes only swap the text inside.
    if (!m_bRowsMade) {
        for (int i = 0; i < ATTRIB_ROWS; ++i) {
            eng::Layout *pCell = eng::Layout::create();
            if (!pCell)
                return;
            pCell->setContentSize(rowSize);
            m_pAttribList->pushBackCustomItem(pCell);
        }
        m_bRowsMade = true;
    }
    char s[TEXT_SIZE];
    for (int i = 0; i < ATTRIB_ROWS; ++i) {
        // Polled every frame: a row whose value stayed keeps its text and its node.
        const int nValue = kRows[i].pValue(*pNpc, player);
        // The flag is needed beside the value: a first reading equal to what the cache happens to
        // hold must still draw the row.
        if (m_bRowValueSet[i] && nValue == m_nRowValues[i])
            continue;
        m_bRowValueSet[i] = true;
        m_nRowValues[i] = nValue;
        // Filled in while still TCVN, then converted: a value of 5 in the first row becomes "May
        // mắn: 5%".
        t_snprintf(s, sizeof s, RowFormat(i).c_str(), nValue);
        std::string text = tcvn2utf8(s, 1);
        eng::Widget *pCell = m_pAttribList->itemAt(i);
        if (!pCell)
            continue;
        // A row is made anew only when its text changed: the same pixels as a rebuild.
        if (text == m_RowTexts[i] && pCell->childByTag(ROW_TEXT_TAG))
            continue;
        // The old text goes first, since both carry the same tag and would otherwise lie on top of
        // each other.
        pCell->removeChildByTag(ROW_TEXT_TAG, true);
        if (eng::RichText *r = RowText(text, rowSize, "KuiRoleState.AutoLayout.Anchor.1912.0")) {
            ApplyLayoutInParent(r, pCell, F, "RoleAttrib.AttribRow");
            pCell->addChild(r, 2, ROW_TEXT_TAG);
        }
        // Moves the string out, so text must not be read after this point.
        m_RowTexts[i] = std::move(text);
        // Counts the rows actually redrawn, leaving out those skipped above.
        ++m_nRowBuilds;
    }
}

void KuiRoleAttrib::UpdateTitleRows() {
    if (!m_pTitleList)
        return;
    // The list is emptied and refilled on each call, so it needs no record of what was shown
    // before.
    m_pTitleList->removeAllItems();
    const eng::Size rowSize = SizeOf("RoleAttrib.TitleRow");
    for (int i = 0; i < TITLE_ROWS; ++i) {
        const int nId =
            static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_TITLE_INDEX, static_cast<uintptr_t>(i), 0));
        // An id of 0 marks an empty slot. It is skipped, so the titles close up with no gap
        // between them.
        if (!nId)
            continue;
        char name[UI_TITLE_NAME_SIZE] = {};
        // The core writes the name into the buffer whose address is passed as a number; the id
        // goes in the last argument.
        g_pCoreShell->GetGameData(CORE_DATA_TITLE_NAME, reinterpret_cast<uintptr_t>(name), nId);
        // Ends the string even if the name filled the whole buffer, as the conversion below reads
        // up to a terminator.
        name[sizeof name - 1] = 0;
        eng::Layout *pCell = eng::Layout::create();
        eng::RichText *r =
            pCell ? RowText(tcvn2utf8(name, 1), rowSize, "KuiRoleState.AutoLayout.Anchor.1942.0") : nullptr;
        // One test covers both failures, because r is also null when the cell could not be made.
        if (!r)
            continue;
        pCell->setContentSize(rowSize);
        ApplyLayoutInParent(r, pCell, F, "RoleAttrib.TitleRow");
        pCell->addChild(r, 2, nId);
        m_pTitleList->pushBackCustomItem(pCell);
    }
}

void KuiRoleAttrib::UpdateMeridianPage() {
    // The overview stands for no single meridian, so its level is held at 0 and the core is not
    // asked with an index that names none.
    const int nLevel = m_nSelectedView == VIEW_OVERVIEW
                           ? 0
                           : static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_LEVEL, 0, m_nSelectedView));
    const int nBreathEnd = g_pCoreShell->GetTaskValue(BREATH_END_TASK);
    // View, level and breath end time together describe the drawn map; if all three are unchanged,
    // the costly rebuild is skipped.
    if (m_nSelectedView != m_nDrawnView || nLevel != m_nDrawnLevel || nBreathEnd != m_nDrawnBreathEnd) {
        const bool bOverview = m_nSelectedView == VIEW_OVERVIEW;
        if (m_pMeridianButtons) {
            for (int m = 0; m < MERIDIAN_COUNT; ++m)
                if (auto *b = dynamic_cast<eng::Button *>(m_pMeridianButtons->widgetByTag(m)))
                    b->setTitleColor(m == m_nSelectedView ? kMeridianSelected : kWhite);
            if (auto *b = dynamic_cast<eng::Button *>(m_pMeridianButtons->widgetByTag(VIEW_OVERVIEW)))
                b->setTitleColor(bOverview ? kMeridianSelected : kWhite);
            // Walks the tags from the first breath button to the last, so these values must be
            // consecutive. The buttons belong to the overview only, and touch is switched along
            // with visibility.
            for (int t = BUTTON_BREATH_1_DAY; t <= BUTTON_BREATH_30_DAYS; ++t)
                if (eng::Widget *b = m_pMeridianButtons->widgetByTag(t)) {
                    b->setVisible(bOverview);
                    b->setTouchEnabled(bOverview);
                }
        }
        if (m_pBreathLabel)
            m_pBreathLabel->setVisible(bOverview);
        // The drawn state is recorded before the rebuild because RebuildAcupointMenu takes the
        // view and the breath end from these members; called earlier, it would draw the previous
        // view.
        m_nDrawnView = m_nSelectedView;
        m_nDrawnLevel = nLevel;
        m_nDrawnBreathEnd = nBreathEnd;
        RebuildAcupointMenu(nLevel);
    }
    char s[TEXT_SIZE];
    // The two amounts can change without the map changing, so they are refreshed outside the test
    // above.
    if (m_pCurZy) {
        t_snprintf(s, sizeof s, kCurZy.c_str(),
                   static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_212, 0, 0)));
        m_pCurZy->setString(tcvn2utf8(s, 1));
    }
    if (m_pCurXy) {
        t_snprintf(s, sizeof s, kCurXy.c_str(),
                   static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_225, 0, 0)));
        m_pCurXy->setString(tcvn2utf8(s, 1));
    }
}

void KuiRoleAttrib::RebuildAcupointMenu(int nLevel) {
    if (!m_pAcupMenu)
        return;
    // Clears the points of the previous view, whose tags and callbacks would otherwise mix with
    // the new ones.
    m_pAcupMenu->removeAllChildren();
    eng::Texture *pUnlit = SystemFrame(kAcupointSprite, 0);
    eng::Texture *pLit = SystemFrame(kAcupointSprite, 1);
    char s[TEXT_SIZE];
    const eng::Size box = SizeOf("RoleAttrib.AcupLabel");
    // Adds one point as a label that may be touched and a sprite drawn behind it. Only the label
    // gets the tag, which onAcupTouched reads as the point's index. The text is expected in TCVN.
    auto addPoint = [&](int nTag, const std::string &tcvnText, bool bLit, const eng::Vec2 &spriteAt,
                        const eng::Vec2 &labelAt, bool bTouchable) {
        eng::Label *l = eng::Label::create(tcvn2utf8(tcvnText.c_str(), 1), kFont, 12, box, eng::TextHAlignment::Center,
                                           eng::TextVAlignment::Center);
        if (!l)
            return;
        l->setColor(bLit ? kYellow : kAcupUnlit);
        // Without a callback the label is for display only, as in the overview, where the tags are
        // meridians and not points.
        eng::MenuItemLabel *item = eng::MenuItemLabel::create(
            l, bTouchable ? eng::MenuItem::Callback([this](eng::Ref *r) { onAcupTouched(r); }) : nullptr);
        if (!item)
            return;
        item->setPosition(labelAt);
        m_pAcupMenu->addChild(item, 0, nTag);
        if (eng::Sprite *sp = eng::Sprite::createWithTexture(bLit ? pLit : pUnlit)) {
            sp->setPosition(spriteAt);
            m_pAcupMenu->addChild(sp, -1);
        }
    };
    // Tested after the menu was cleared, so without the sprites it stays empty instead of showing
    // an old view.
    if (!pUnlit || !pLit)
        return;
    if (m_nDrawnView == VIEW_OVERVIEW) {
        const double fx = KuiLayout::Float(F, "RoleAttrib.MeridianBaseAcup", "LabelContentXFactor");
        const double fy = KuiLayout::Float(F, "RoleAttrib.MeridianBaseAcup", "LabelYOffset");
        // In the overview each point stands for a whole meridian, with its level in brackets:
        // level 3 of the first reads "Đốc Mạch(3)". It is lit from level 1 on.
        for (int i = 0; i < BASE_ACUPOINTS; ++i) {
            const int t = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_LEVEL, 0, i));
            t_snprintf(s, sizeof s, "%s(%d)", MeridianName(i).c_str(), t);
            char section[64];
            // Each point has a layout section of its own, ending in its index, such as
            // RoleAttrib.MeridianBaseAcup_0.
            t_snprintf(section, sizeof section, "RoleAttrib.MeridianBaseAcup_%d", i);
            const eng::Vec2 p = KuiLayout::Point(F, section, "Position");
            // Used as a signed factor on the label's x shift. With the point at 100, a factor of
            // 0.5 and a box 80 wide, a side of 1 gives 140 and a side of -1 gives 60.
            const double side = KuiLayout::Float(F, section, "LabelSide");
            addPoint(i, s, t >= 1, p,
                     eng::Vec2(static_cast<float>(p.x + fx * side * box.width), static_cast<float>(p.y + fy)), false);
        }
        const int64_t now = g_WallClockSeconds();
        const int64_t end = m_nDrawnBreathEnd;
        // A started day counts as a whole one: 1 second left shows 1 day, 90000 seconds give 90000
        // / 86400 + 1 = 2. An end time equal to now or earlier shows the "none" text.
        if (end > now)
            t_snprintf(s, sizeof s, kBreathDays.c_str(), static_cast<int>((end - now) / SECONDS_PER_DAY + 1));
        else
            t_snprintf(s, sizeof s, "%s", kBreathNone.c_str());
        if (m_pBreathLabel)
            m_pBreathLabel->setString(tcvn2utf8(s, 1));
        return;
    }
    // Past the overview only a real meridian index may reach the core.
    if (m_nDrawnView < 0 || m_nDrawnView >= MERIDIAN_COUNT)
        return;
    // Zeroed first, so any point the core leaves unfilled has an empty name.
    KMERIDIANMAP map = {};
    g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_MAP, reinterpret_cast<uintptr_t>(&map), m_nDrawnView);
    const eng::Vec2 start = KuiLayout::Point(F, "RoleAttrib.MeridianDetailAcup", "Start");
    const eng::Vec2 step = KuiLayout::Point(F, "RoleAttrib.MeridianDetailAcup", "Step");
    const eng::Vec2 labelOff = KuiLayout::Point(F, "RoleAttrib.MeridianDetailAcup", "LabelOffset");
    for (int i = 0; i < MERIDIAN_POINTS; ++i) {
        const KMERIDIANPOINT &pt = map.Point[i];
        // The name may fill its field without a terminator, hence the bounded copy. That temporary
        // string lives until the call returns, so its pointer is valid here. Numbering starts at 1
        // for the reader, while the tag starts at 0.
        t_snprintf(s, sizeof s, "%d.%s", i + 1, std::string(pt.szName, strnlen(pt.szName, sizeof pt.szName)).c_str());
        const eng::Vec2 spriteAt(start.x + i * step.x, start.y + i * step.y);
        // LabelOffset holds two x positions, not a point: odd indexes use its x and even ones its
        // y. With (20, 200), points 0 and 2 have their labels at 200 and points 1 and 3 at 20.
        const eng::Vec2 labelAt(i % 2 ? labelOff.x : labelOff.y, start.y + i * step.y);
        // The level counts opened points in order, so level 3 lights indexes 0, 1 and 2, and index
        // 3 is the next to open.
        addPoint(i, s, i < nLevel, spriteAt, labelAt, true);
    }
}

void KuiRoleAttrib::onAcupTouched(eng::Ref *pSender) {
    auto *pLabel = dynamic_cast<eng::Node *>(pSender);
    // The overview is turned away here too, as its tags do not name points of one meridian.
    if (!pLabel || !g_pCoreShell || m_nDrawnView < 0 || m_nDrawnView >= MERIDIAN_COUNT)
        return;
    const int nTag = pLabel->tag();
    if (nTag < 0 || nTag >= MERIDIAN_POINTS)
        return;
    // Map and level are read again at the touch, so the popup shows the costs of this moment and
    // not those from the last rebuild.
    KMERIDIANMAP map = {};
    g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_MAP, reinterpret_cast<uintptr_t>(&map), m_nDrawnView);
    const KMERIDIANPOINT &pt = map.Point[nTag];
    char desc[UI_MERIDIAN_DESC_SIZE] = {};
    // Passes two addresses: the point's attribute to describe, and the buffer that receives the
    // text.
    g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_DESC, reinterpret_cast<uintptr_t>(&pt.sAttrib),
                              reinterpret_cast<intptr_t>(desc));
    desc[sizeof desc - 1] = 0;
    const int nLevel = static_cast<int>(g_pCoreShell->GetGameData(CORE_DATA_MERIDIAN_LEVEL, 0, m_nDrawnView));
    // Removes a popup still standing under this tag, so at most one is shown.
    removeChildByTag(TAG_POPUP, true);
    PopupLayer *pPopup = PopupLayer::create("ui/attribute_btn_1.png");
    if (!pPopup)
        return;
    pPopup->setTitle(tcvn2utf8(kPopupTitle.c_str(), 1).c_str(), 16);
    // The first eight meridians, 0 to 7, are paid with one currency and item, the rest with the
    // other pair.
    const bool bOuter = m_nDrawnView < 8;
    const char *pCurrency = bOuter ? kZy.c_str() : kXy.c_str();
    const char *pItem = bOuter ? kZyItem.c_str() : kXyItem.c_str();
    const std::string name(pt.szName, strnlen(pt.szName, sizeof pt.szName));
    std::string safeName;
    int nSafeItems = 0;
    // Whether a safe attempt is offered depends on the point's description naming an item;
    // otherwise that line and its button are left out.
    const bool bSafe = ParseSafeText(pt.szDesc, safeName, nSafeItems);
    // Twice the usual size, as this text holds the name, the effect and all the costs.
    char s[TEXT_SIZE * 2];
    const char *pSize = "KuiRoleState.AutoLayout.Size.2235.0";
    // The tag equals the level only for the next point to open: at level 3 that is index 3, the
    // fourth point. Points already open or further ahead fall to the last branch and show just
    // name and effect.
    if (nTag == nLevel && bSafe) {
        pSize = "KuiRoleState.AutoLayout.Size.2191.0";
        t_snprintf(s, sizeof s, kPopupSafe.c_str(), name.c_str(), desc, pCurrency, pt.nValue2[0], pItem, pt.nValue2[1],
                   pt.nValue2[2], safeName.c_str(), nSafeItems, pt.nValue);
    } else if (nTag == nLevel) {
        pSize = "KuiRoleState.AutoLayout.Size.2220.0";
        t_snprintf(s, sizeof s, kPopupNext.c_str(), name.c_str(), desc, pCurrency, pt.nValue2[0], pItem, pt.nValue2[1],
                   pt.nValue2[2], pt.nValue);
    } else {
        t_snprintf(s, sizeof s, kPopupOther.c_str(), name.c_str(), desc);
    }
    pPopup->setContentSize(SizeOf(pSize));
    pPopup->setContentText(tcvn2utf8(s, 1).c_str(), 14, 50, 100);
    const std::string bNormal = "ui/textbg2_1.png", bPressed = "ui/textbg2_2.png";
    // Only the next point can be attempted, so the others get no button but the closing one.
    if (nTag == nLevel) {
        pPopup->addButton(bNormal.c_str(), bPressed.c_str(), tcvn2utf8(kBreak.c_str(), 1).c_str(), POPUP_BREAK, 14);
        if (bSafe)
            pPopup->addButton(bNormal.c_str(), bPressed.c_str(), tcvn2utf8(kSafeBreak.c_str(), 1).c_str(),
                              POPUP_SAFE_BREAK, 14);
    }
    // Tag 0 means closing without an attempt; onAcupProcess relies on it, so the attempt buttons
    // must have other tags.
    pPopup->addButton(bNormal.c_str(), bPressed.c_str(), tcvn2utf8(kClose.c_str(), 1).c_str(), 0, 14);
    pPopup->setCallbackFunc(this, static_cast<DialogCallback>(&KuiRoleAttrib::onAcupProcess));
    addChild(pPopup, 2, TAG_POPUP);
    m_bPopupOpen = true;
}

void KuiRoleAttrib::onAcupProcess(eng::Node *pSender) {
    // Sends 1 for a safe attempt or 0 for an ordinary one, together with the meridian. The point
    // is not sent, as only the next one offers these buttons. A new level shows up through
    // UpdateMeridianPage.
    if (pSender && pSender->tag() != 0 && g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_OPEN_ACUPOINT, pSender->tag() == POPUP_SAFE_BREAK ? 1 : 0, m_nDrawnView);
    // Cleared for every button, the closing one included.
    m_bPopupOpen = false;
}

void KuiRoleAttrib::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}
