/*
 * Builds the auto-play settings panel from tables of widget rows and carries each change between
 * its widgets and the settings held in g_PlayerAIBrain. create runs init and then addDialogData,
 * which builds five pages and the model; LoadPrivateSetting must succeed before SavePrivateSetting
 * will write anything. The widget tag is the link between both sides: check and edit boxes go
 * through the model by tag, while pickers, lists and the quest order write straight into the
 * settings and redraw themselves. Pickers, the value pad and the quest list answer later, so the
 * button, filter row or quest row they belong to is remembered in members between the two events.
 */
#include "autoplay/auto_play_panel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "autoplay/auto_settings.h"
#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/spr_texture_cache.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/button.h"
#include "platform/engine/check_box.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/message_box.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/game_globals.h"
#include "ui/base/get_string.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_frame.h"
#include "ui/base/panel_layout.h"
#include "ui/base/panel_maker.h"
#include "ui/base/popup_menu.h"
#include "ui/base/spr_frames.h"
#include "ui/base/ui_base.h"
#include "ui/character/sort_skill.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
const eng::Color3B kCyan(0, 255, 255);

// Words with a capital at each start; the engine keeps the flag as given.
constexpr int kEditBoxFlagInitialCapsWord = 3;

// First and last widget tag of a page, both included. pageOfTag uses it to find the page of a tag,
// and setBtnTouchEnble walks it to switch each widget of a page on or off.
struct PageRange {
    int nFirst, nLast;
};
// Indexed by page, in the order of kTabTitles and kPages. The ranges must not overlap, because
// pageOfTag returns the first match, and a new row needs a tag inside the range of its page or no
// lookup will find it. Gaps do no harm: 15 and 211 have no row, and a lookup for them simply gives
// null.
const PageRange kRanges[KuiAutoPlay::PAGES] = {{1, 35}, {101, 121}, {201, 217}, {301, 314}, {401, 425}};
const char *const kTabTitles[KuiAutoPlay::PAGES] = {"Cơ bản", "Chiến đấu", "Nhặt đồ", "Khác", "Kịch bản"};
// Where the lists of hidden pages wait, by list.
struct HiddenList {
    // Tag of the list; it must also be one of the three that buildPage and setBtnTouchEnble tell
    // apart when they keep and restore list places.
    int nTag;
    // Layout section whose N0 and N1 are taken directly as x and y, unlike a GENERATED section,
    // where N0 divides the page width.
    const char *pSection;
};
const HiddenList kHiddenLists[] = {
    {215, "AutoPlay.Generated.DZ"}, {313, "AutoPlay.Generated.EA"}, {424, "AutoPlay.Generated.EB"}};

// The label kinds differ in colour alone, and HEADING shares yellow with LABEL_YELLOW. PICKER and
// BUTTON differ in their textures; which handler a button gets depends on its tag, not on its
// kind. A CHECK row also creates its own text label, so it needs no separate LABEL row.
enum Kind { HEADING, LABEL, LABEL_WHITE, LABEL_CYAN, LABEL_YELLOW, CHECK, CHECK_YELLOW, EDIT, PICKER, BUTTON, LIST, BACKDROP };
// Where a widget goes: its section; right of the label before it (inline, at a gap key); after
// the label before it (edit boxes); right of the edit box before it (labels); or computed from a
// generated section (x = page width / N0 + N1, y = page height - N2, lists also minus their height).
enum Place { SECTION, INLINE, AFTER, NEXT, GENERATED };

// One widget of a page. Rows are read from top to bottom and most places are relative to widgets
// made earlier, so the position of a row in its table is part of the layout.
struct W {
    // 0 marks a widget that is not looked up again, which here means labels, headings and the
    // backdrop. A positive tag is set on the widget and reported to the model as built.
    int nTag;
    Kind eKind;
    // UTF-8 text for labels, checks and buttons. Edit boxes, lists and the backdrop leave it null,
    // since buildPage does not read it for them.
    const char *pText;
    Place ePlace;
    const char *pSection; // the section, the gap key of INLINE and AFTER, or the generated section
    // Longest input of an edit box. Every EDIT row fills it in, because buildPage hands it to
    // setMaxLength as it stands.
    int nMax = 0;
    const char *pHolder = nullptr; // null: no placeholder
    // Size of an edit box. Among the buttons it is applied to picker 34 alone; the others keep the
    // size they were created with.
    float w = 50, h = 26;
    bool bCaps = false;
};

// Reading one line of the page shows how the places chain: check 2 stands at its own section, box
// 3 goes right of the check's text, the following label goes right of box 3, and box 28 goes right
// of that label. Moving or removing one of these rows therefore shifts those after it. The row
// index also selects the anchor section of a text, so a row inserted in the middle renumbers the
// sections of all later rows on the page.
const W kPage0[] = {
    {0, HEADING, "Thiết lập hồi phục(Dưới mức 1 dùng 1 bình, dưới mức 2 dùng [Số lượng dùng] bình)", SECTION,
     "AutoPlay.pUsePotionLabel"},
    {2, CHECK, "Sinh lực(%)", SECTION, "AutoPlay.pLifeCheck"},
    {3, EDIT, nullptr, AFTER, "EditGapX", 6, "%", 50, 26, true},
    {0, LABEL, "Mức 2 (%)", NEXT, "InlineGapX"},
    {28, EDIT, nullptr, AFTER, "EditGapX", 6, "%"},
    {0, LABEL, "Số lượng dùng", NEXT, "InlineGapX"},
    {29, EDIT, nullptr, AFTER, "EditGapX", 6, nullptr},
    {0, LABEL, "Thời gian(ms)", GENERATED, "AutoPlay.Generated.H"},
    {4, EDIT, nullptr, AFTER, "EditGapX", 6, "ms"},
    {5, CHECK, "Nội lực (%)", SECTION, "AutoPlay.pManaCheck"},
    {6, EDIT, nullptr, AFTER, "EditGapX", 6, "%"},
    {0, LABEL, "Mức 2 (%)", NEXT, "InlineGapX"},
    {30, EDIT, nullptr, AFTER, "EditGapX", 6, "%"},
    {0, LABEL, "Số lượng dùng", NEXT, "InlineGapX"},
    {31, EDIT, nullptr, AFTER, "EditGapX", 6, nullptr},
    {0, LABEL, "Thời gian(ms)", GENERATED, "AutoPlay.Generated.P"},
    {7, EDIT, nullptr, AFTER, "EditGapX", 6, "ms"},
    {0, HEADING, "Thiết lập thổ địa phù", SECTION, "AutoPlay.pTDPLabel"},
    {8, CHECK, "Sinh lực < (%)", SECTION, "AutoPlay.pTDPLifeCheck"},
    {9, EDIT, nullptr, AFTER, "EditGapX", 6, "%", 50, 26, true},
    {10, CHECK, "Hết bình sinh lực", INLINE, "InlineGapX"},
    {11, CHECK, "Hết bình nội lực", INLINE, "InlineGapX"},
    {12, CHECK, "Độ bền trang bị <", INLINE, "InlineGapX"},
    {13, EDIT, nullptr, AFTER, "EditGapX", 6, "", 50, 24, true},
    {0, HEADING, "Thiết lập dùng vật phẩm hỗ trợ", SECTION, "AutoPlay.pUseOther"},
    {26, CHECK, "Tự dùng nhân đôi kinh nghiệm", SECTION, "AutoPlay.pUseExpDoubleCheck"},
    {27, CHECK, "Tự dùng nhân đôi kỹ năng", SECTION, "AutoPlay.pUseSkillDoubleCheck"},
    {14, CHECK_YELLOW,
     "Thiết lập sử dụng Thần Hành Phù (Yêu cầu hành trang có Thần Hành Phù để sử dụng các chức năng bên dưới)",
     SECTION, "AutoPlay.pUseTPSpecialCheck"},
    {16, CHECK, "Mua thuốc", SECTION, "AutoPlay.pBuyPotionCheck"},
    {17, EDIT, nullptr, AFTER, "EditGapX", 6, ""},
    {18, PICKER, "Chọn thuốc", NEXT, "InlineGapX"},
    {32, CHECK, "Mua Mana", SECTION, "AutoPlay.pBuyManaPotionCheck"},
    {33, EDIT, nullptr, AFTER, "EditGapX", 2, ""},
    {34, PICKER, "Ô Đầu Hoàn Thần Đan", NEXT, "InlineGapX", 0, nullptr, 170, 26},
    {21, CHECK, "Bán rác", SECTION, "AutoPlay.pSellItemCheck"},
    {22, CHECK, "Sửa đồ", SECTION, "AutoPlay.pRepairEquipCheck"},
    {25, CHECK, "TDP khi hành trang đầy", SECTION, "AutoPlay.pTDPNotEnoughEquipmentCheck"},
    {19, CHECK, "Mua thổ địa phù", SECTION, "AutoPlay.pBuyTownPortalCheck"},
    {20, EDIT, nullptr, AFTER, "EditGapX", 6, ""},
    {23, CHECK, "Đi đến", SECTION, "AutoPlay.pGotoMapCheck"},
    {24, PICKER, "Chọn bản đồ", NEXT, "InlineGapX"},
};

// The five skill buttons 111 to 115 need consecutive tags, two for attack and then three for
// support, because the handlers work out the skill slot by subtracting the first tag.
const W kPage1[] = {
    {0, HEADING, "Thiết lập tự đánh", SECTION, "AutoPlay.pFightLabel"},
    {0, LABEL, "Phạm vi", SECTION, "AutoPlay.pRadiusText"},
    {101, EDIT, nullptr, AFTER, "EditGapX", 6, ""},
    {102, CHECK, "Tiếp cận", SECTION, "AutoPlay.pFightNearCheck"},
    {103, EDIT, nullptr, AFTER, "EditGapX", 6, ""},
    {104, CHECK, "Bỏ qua Boss Vàng", SECTION, "AutoPlay.pEvadeBossCheck"},
    {105, CHECK, "Đuổi theo", SECTION, "AutoPlay.pAttackFollowCheck"},
    {106, CHECK, "Đánh người", SECTION, "AutoPlay.pAttackPeopleCheck"},
    {107, CHECK, "Đánh quái", SECTION, "AutoPlay.pAttackNpcCheck"},
    {116, CHECK, "Tự xuống ngựa", SECTION, "AutoPlay.pAutoHorseCheck"},
    {0, HEADING, "Thiết lập ưu tiên", SECTION, "AutoPlay.pPrioLabel"},
    {108, CHECK, "Khoảng cách gần nhất", SECTION, "AutoPlay.pPrioRangeCheck"},
    {109, CHECK, "Mục tiêu hiện tại", INLINE, "InlineGapX"},
    {110, CHECK, "Người chơi gần nhất", INLINE, "InlineGapX"},
    {0, HEADING, "Thiết lập kỹ năng", SECTION, "AutoPlay.pSkillSettingLabel"},
    {0, LABEL_WHITE, "Tấn công", SECTION, "AutoPlay.pAttackSkillLabel"},
    {111, BUTTON, "Chọn kỹ năng", GENERATED, "AutoPlay.Generated.BA"},
    {112, BUTTON, "Chọn kỹ năng", GENERATED, "AutoPlay.Generated.BA1"},
    {0, LABEL_WHITE, "Hỗ trợ", SECTION, "AutoPlay.pSubSkillLabel"},
    {113, BUTTON, "Chọn kỹ năng", GENERATED, "AutoPlay.Generated.BB"},
    {114, BUTTON, "Chọn kỹ năng", GENERATED, "AutoPlay.Generated.BB1"},
    {115, BUTTON, "Chọn kỹ năng", GENERATED, "AutoPlay.Generated.BB2"},
    {0, HEADING, "Buff Từ Hàng Phổ Độ", GENERATED, "AutoPlay.Generated.BC"},
    {117, CHECK, "Bản thân: sinh lực <", GENERATED, "AutoPlay.Generated.BD"},
    {118, EDIT, nullptr, AFTER, "EditGapX", 3, "%"},
    {0, LABEL, "%", NEXT, "InlineGapX"},
    {119, CHECK, "Đồng đội: sinh lực <", GENERATED, "AutoPlay.Generated.BE"},
    {120, EDIT, nullptr, AFTER, "EditGapX", 3, "%"},
    {0, LABEL, "%", NEXT, "InlineGapX"},
};

// Box 213 is the one edit box on the pages that accepts free text; buildPage singles it out by its
// tag, so a new number here needs a change there too.
const W kPage2[] = {
    {0, HEADING, "Thiết lập tương tác vật thể", SECTION, "AutoPlay.pInteracObjLabel"},
    {201, CHECK, "Nhặt trong thành", SECTION, "AutoPlay.pPickNoFightCheck"},
    {202, CHECK, "Di chuyển nhặt", INLINE, "InlineGapX"},
    {0, HEADING, "Thiết lập nhặt trang bị", SECTION, "AutoPlay.pPickEquipLabel"},
    {203, CHECK, "Nhặt trang bị", SECTION, "AutoPlay.pPickEquipCheck"},
    {204, CHECK, "Tất cả", INLINE, "WideGapX"},
    {205, CHECK, "Trang sức", INLINE, "InlineGapX"},
    {206, CHECK, "Có thuộc tính", INLINE, "InlineGapX"},
    {0, HEADING, "Thiết lập nhặt khác", SECTION, "AutoPlay.pPickObjLabel"},
    {207, CHECK, "Dược và đạo cụ", SECTION, "AutoPlay.pPickNotEquipCheck"},
    {208, CHECK, "Ngân lượng", INLINE, "InlineGapX"},
    {216, CHECK, "Ngựa", INLINE, "InlineGapX"},
    {0, HEADING, "Thiết lập lọc", SECTION, "AutoPlay.pFilterLabel"},
    {209, CHECK, "Lọc trang bị(Tự vứt những trang bị không phù hợp những yêu cầu đã chọn bên dưới)", SECTION,
     "AutoPlay.pFilterEquipCheck"},
    {210, CHECK, "Giữ trang bị phù hợp với bất cứ thuộc tính đã chọn", SECTION, "AutoPlay.pFilterMagicCheck"},
    {212, CHECK, "Giữ trang bị giá cao (lượng) >", SECTION, "AutoPlay.pHoldEquipExpCheck"},
    {213, EDIT, nullptr, AFTER, "ExtraWideGapX", 16, nullptr, 120, 26},
    {214, CHECK, "Giữ trang sức", SECTION, "AutoPlay.pHoldEquipFairCheck"},
    {215, LIST, nullptr, GENERATED, "AutoPlay.Generated.BY"},
};

// Tags need not follow the row order: box 303 comes directly after check 301 because AFTER
// attaches it to the last label made. The buttons 311 and 312 are matched as plain numbers in
// touchBtnEvent.
const W kPage3[] = {
    {0, HEADING, "Thiết lập di chuyển tấn công", SECTION, "AutoPlay.pMovePosLabel"},
    {301, CHECK, "Đánh quanh điểm trong phạm vi", SECTION, "AutoPlay.pMoveCheck"},
    {303, EDIT, nullptr, AFTER, "EditGapX", 6, ""},
    {304, BUTTON, "Lấy tọa độ", NEXT, "InlineGapX"},
    {302, CHECK, "Di chuyển và hoạt động trong phạm vi", SECTION, "AutoPlay.pMoveMpsCheck"},
    {310, EDIT, nullptr, AFTER, "EditGapX", 6, ""},
    {0, BACKDROP, nullptr, GENERATED, "AutoPlay.Generated.CE"},
    {313, LIST, nullptr, GENERATED, "AutoPlay.Generated.CF"},
    {311, BUTTON, "Thêm tọa độ", SECTION, "AutoPlay.pMoveMpsAddBtn"},
    {312, BUTTON, "Xoá toàn bộ", SECTION, "AutoPlay.pMoveMpsDelBtn"},
    {0, LABEL_YELLOW, "Nhấn vào danh sách để xoá riêng từng toạ độ", SECTION, "AutoPlay.pMoveMpsDelText"},
    {0, HEADING, "Thiết lập tổ đội", SECTION, "AutoPlay.pTeamLabel"},
    {305, CHECK, "Tự mời nhóm", SECTION, "AutoPlay.pAutoInviteCheck"},
    {306, CHECK, "Tự vào nhóm", SECTION, "AutoPlay.pAutoRecieveCheck"},
    {307, CHECK, "Theo sau đội trưởng trong phạm vi", SECTION, "AutoPlay.pFollowCaptainCheck"},
    {308, EDIT, nullptr, AFTER, "EditGapX", 6, ""},
    {0, HEADING, "Thiết lập tiện ích", SECTION, "AutoPlay.pUtilitiesLabel"},
    {309, CHECK, "Tự khởi động khi đăng nhập", SECTION, "AutoPlay.pLoginCKCheck"},
};

// The six buttons 404 to 409 each select one row of the quest order, and their tags give the index
// into m_QuestOrder. Their section names a generated place instead of a gap key, so they share one
// way of finding x while y comes from the label before them.
const W kPage4[] = {
    {402, CHECK_YELLOW, "Tự động câu cá", SECTION, "AutoPlay.pAutoFishingCheck"},
    {403, CHECK_YELLOW, "Làm nhiệm vụ Dã Tẩu", SECTION, "AutoPlay.pAutoQuestCheck"},
    {0, LABEL_CYAN, "Tìm đồ chí - mật chí", SECTION, "AutoPlay.pQuestOrder1Text"},
    {404, BUTTON, "Thiết lập", NEXT, "AutoPlay.Generated.CN"},
    {0, LABEL_CYAN, "Tìm trang bị, vật phẩm", SECTION, "AutoPlay.pQuestOrder2Text"},
    {405, BUTTON, "Thiết lập", NEXT, "AutoPlay.Generated.CO"},
    {0, LABEL_CYAN, "Nâng cấp kinh nghiệm", SECTION, "AutoPlay.pQuestOrder3Text"},
    {406, BUTTON, "Thiết lập", NEXT, "AutoPlay.Generated.CP"},
    {0, LABEL_CYAN, "Nâng cấp danh vọng", SECTION, "AutoPlay.pQuestOrder4Text"},
    {407, BUTTON, "Thiết lập", NEXT, "AutoPlay.Generated.CQ"},
    {0, LABEL_CYAN, "Nâng cấp phúc duyên", SECTION, "AutoPlay.pQuestOrder5Text"},
    {408, BUTTON, "Thiết lập", NEXT, "AutoPlay.Generated.CR"},
    {0, LABEL_CYAN, "Nâng cấp điểm Devu Dov", SECTION, "AutoPlay.pQuestOrder6Text"},
    {409, BUTTON, "Thiết lập", NEXT, "AutoPlay.Generated.CS"},
    {410, CHECK, "Tự động tổ đội khi đánh quái", SECTION, "AutoPlay.pAutoQInviteCheck"},
    {0, LABEL, "Lấy vật phẩm nhiệm vụ từ:", SECTION, "AutoPlay.pAutoQuestGetItemText"},
    {411, CHECK, "Hành trang", SECTION, "AutoPlay.pAutoQuestGetItem1Check"},
    {412, CHECK, "Rương 1", INLINE, "InlineGapX"},
    {413, CHECK, "Rương 2", INLINE, "InlineGapX"},
    {414, CHECK, "Rương 3", INLINE, "InlineGapX"},
    {415, CHECK, "Rương 4", INLINE, "InlineGapX"},
    {416, CHECK, "Rương 5", INLINE, "InlineGapX"},
    {417, CHECK, "Rương 6", INLINE, "InlineGapX"},
    {0, LABEL, "Kiểu nhận thưởng", SECTION, "AutoPlay.pAutoQuestGetAwardText"},
    {418, CHECK, "Kinh nghiệm", GENERATED, "AutoPlay.Generated.DH"},
    {419, CHECK, "Ngẫu nhiên", INLINE, "InlineGapX"},
    {0, LABEL, "Khi ngưng nhiệm vụ", SECTION, "AutoPlay.pAutoQuestHangText"},
    {421, CHECK, "Đứng im", GENERATED, "AutoPlay.Generated.DN"},
    {422, CHECK, "Thoát trò chơi", INLINE, "InlineGapX"},
    {423, CHECK, "Đi luyện công", INLINE, "InlineGapX"},
    {424, LIST, nullptr, GENERATED, "AutoPlay.Generated.DT"},
};

// A page's rows with their count, since the tables differ in length and decay to plain pointers
// here.
struct PageTable {
    const W *pRows;
    int nRows;
};
// The counts come from sizeof, so adding a row needs no change here. The order must match kRanges
// and kTabTitles, as one page number indexes all three.
const PageTable kPages[KuiAutoPlay::PAGES] = {{kPage0, int(sizeof(kPage0) / sizeof(W))},
                                               {kPage1, int(sizeof(kPage1) / sizeof(W))},
                                               {kPage2, int(sizeof(kPage2) / sizeof(W))},
                                               {kPage3, int(sizeof(kPage3) / sizeof(W))},
                                               {kPage4, int(sizeof(kPage4) / sizeof(W))}};

// Interface texts are held in TCVN3 and drawn through the converter.
std::string Shown(const char *pUtf8) {
    // The input must be UTF-8. Names that come from game data, such as a skill's m_szName, are
    // TCVN3 already and go to tcvn2utf8 directly; sending them through here would convert them
    // twice.
    return tcvn2utf8(g_Utf8ToTcvn(pUtf8).c_str(), 1);
}

using KuiPanelLayout::F;

// Builds the name of the layout section holding a text's anchor point: 1001 gives
// KuiAutoPlay.AutoLayout.Anchor.1001.0, the first row of the first page. Number 1 belongs to the
// chest code label, outside the numbering of the pages.
std::string AnchorSection(int n) {
    return "KuiAutoPlay.AutoLayout.Anchor." + std::to_string(n) + ".0";
}

// Falls back to a button without textures when the images give none, so a missing picture still
// leaves something to press. Null comes back when that fails as well, and the callers then leave
// the button out. A null title leaves the text unset.
eng::Button *MakeButton(const char *pNormal, const char *pPressed, const char *pTitle, int nFont) {
    eng::Button *b = eng::Button::create(pNormal, pPressed);
    if (!b)
        b = eng::Button::create();
    if (!b)
        return nullptr;
    b->setTouchEnabled(true);
    b->setTitleFontSize(static_cast<float>(nFont));
    if (pTitle)
        b->setTitleText(Shown(pTitle));
    return b;
}

} // namespace

KuiAutoPlay::KuiAutoPlay() = default;

KuiAutoPlay::~KuiAutoPlay() {
    m_bCreated = false;
    m_bShown = false;
}

// Makes the panel or returns null. An installed maker replaces the whole construction. Otherwise
// the game world and the player must exist, and a failure in either build step shows a message and
// gives up the panel. The close target and callback are stored at the end, since nothing during
// the build needs them.
KuiAutoPlay *KuiAutoPlay::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    if (KuiPanelMaker<KuiAutoPlay>::IsSet())
        return KuiPanelMaker<KuiAutoPlay>::Make();
    if (!g_pGameWorld || !Player)
        return nullptr;
    KuiAutoPlay *p = new KuiAutoPlay();
    if (!p->init()) {
        // Deleted directly, because the object has not been handed to the autorelease pool yet.
        // After autorelease the pool owns that reference, so the second failure path must not
        // delete.
        delete p;
        eng::messageBox("Khong the khoi tao giao dien Auto. Hay kiem tra tai nguyen game; thiet lap cu duoc giu nguyen.",
                        "Auto");
        return nullptr;
    }
    p->autorelease();
    if (!p->addDialogData()) {
        // init has already scheduled update, so it is taken off again before the unfinished panel
        // is dropped.
        p->unscheduleUpdate();
        eng::messageBox("Khong the khoi tao giao dien Auto. Hay kiem tra tai nguyen game; thiet lap cu duoc giu nguyen.",
                        "Auto");
        return nullptr;
    }
    p->m_pTarget = pTarget;
    p->m_pfnCloseCallback = pCallback;
    // Set last on purpose: update, LoadPrivateSetting and SavePrivateSetting all return at once
    // while it is false, so none of them runs on a half-built panel.
    p->m_bCreated = true;
    return p;
}

// Sets up touch, the per-frame update and a background as large as the window. Everything visible
// is later added below that background, which lets _removeDelegate move the whole panel in or out
// by moving one node.
bool KuiAutoPlay::init() {
    if (!eng::Layer::init())
        return false;
    setTouchMode(eng::TouchMode::OneByOne);
    // Three levels belong together: the panel at TOUCH_PRIORITY, the widget layers one below it
    // and the edit boxes two below. A change here has to keep these distances.
    setTouchPriority(TOUCH_PRIORITY);
    setTouchEnabled(true);
    scheduleUpdate();
    m_WinSize = eng::Director::instance().winSize();
    m_pBackground = eng::ColorLayer::create(eng::Color4B(112, 128, 144, 150), m_WinSize.width, m_WinSize.height);
    if (!m_pBackground)
        return false;
    m_pBackground->setPosition(0, 0);
    addChild(m_pBackground);
    m_BackgroundSize = m_pBackground->contentSize();
    m_BackgroundPos = m_pBackground->position();
    return true;
}

// Claims a touch that falls on the background, edges included. The point is converted to the
// background's own space first, so the test follows the background when it is moved aside for
// hiding.
bool KuiAutoPlay::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!pTouch || !m_pBackground)
        return false;
    const eng::Vec2 p = m_pBackground->convertToNodeSpace(pTouch->location());
    const eng::Size s = m_pBackground->contentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

// Builds everything below the background in a fixed order: check box textures, tabs and top
// buttons, chest code, model and pages, and last the choice of the first page. Any false return
// makes create drop the panel, so optional parts are skipped and required ones end the build.
bool KuiAutoPlay::addDialogData() {
    if (!g_pCoreShell || !m_pBackground)
        return false;
    // 2. the check box frames
    const std::string sprite = g_LowerAscii(utf2gbk(kCheckBoxSprite));
    int w = 0, h = 0, frames = 0;
    if (!_getinidata.getinidata_new(sprite.c_str(), 0, &w, &h, &frames))
        return false;
    char key[KGetIniData::KEY_SIZE];
    // The two frames are found in the texture cache under the file id and the frame number: id 123
    // with frame 1 gives the key 123-1. Both are required, because the check boxes of the pages
    // and of the quest list all take their textures from them.
    const uint32_t id = g_FileName2Id(sprite.c_str());
    std::snprintf(key, sizeof(key), "%u-%d", id, 0);
    m_pBoxEmpty = g_GetSprTextureCache()->Find(key);
    std::snprintf(key, sizeof(key), "%u-%d", id, 1);
    m_pBoxTicked = g_GetSprTextureCache()->Find(key);
    if (!m_pBoxEmpty || !m_pBoxTicked)
        return false;

    // 3.-7. the top group: five tabs, close and defaults
    m_pTopGroup = KuiAddWidgetLayer(m_pBackground, TOUCH_PRIORITY - 1);
    if (!m_pTopGroup)
        return false;
    const float fTabAlign = F("AutoPlay.PageTab", "ContentAlignX"), fTabX = F("AutoPlay.PageTab", "StartX"),
                fTabY = F("AutoPlay.PageTab", "Y"), fTopAlign = F("AutoPlay.TopButton", "ContentAlignX");
    // Tabs stand edge to edge, since each moves on by the tab's own width. With StartX 10,
    // ContentAlignX 0.5 and a width of 100 they land at x 60, 160, 260 and so on. The tag gives
    // the page number back in touchOtherBtnEvent, and a tab that could not be made is passed over.
    for (int i = 0; i < PAGES; ++i) {
        eng::Button *b = MakeButton("ui/btn_sel_1.png", "ui/btn_sel_2.png", kTabTitles[i], LABEL_FONT_SIZE);
        if (!b)
            continue;
        const float tw = b->contentSize().width;
        b->setPosition(fTabX + fTabAlign * tw + i * tw, fTabY);
        b->setTag(TAB_FIRST + i);
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchOtherBtnEvent(s, t); });
        m_pTopGroup->addWidget(b);
    }
    eng::Button *pClose = MakeButton("ui/btn_sel_1.png", "ui/btn_sel_2.png", "Đóng lại", LABEL_FONT_SIZE);
    // Declared outside the block because the defaults button uses the same width, which lines both
    // buttons up from the right edge. A background 1000 wide, an alignment of 0.5 and a width of
    // 100 give x 950 before the offset. It stays 0 when the close button could not be made.
    float fCloseWidth = 0;
    if (pClose) {
        fCloseWidth = pClose->contentSize().width;
        const eng::Vec2 o = KuiLayout::Point(kFile, "AutoPlay.CancelButton", "Offset");
        pClose->setPosition(m_BackgroundSize.width - fTopAlign * fCloseWidth + o.x, o.y);
        pClose->setTag(BUTTON_CLOSE);
        pClose->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchOtherBtnEvent(s, t); });
        m_pTopGroup->addWidget(pClose);
    }
    if (eng::Button *b = MakeButton("ui/btn_sel_1.png", "ui/btn_sel_2.png", "Mặc định", LABEL_FONT_SIZE)) {
        const eng::Vec2 o = KuiLayout::Point(kFile, "AutoPlay.DefaultButton", "Offset");
        // The y offset here counts from the full background height, while the close button's
        // counts from 0, so the two stand at opposite ends of the panel.
        b->setPosition(m_BackgroundSize.width - fTopAlign * fCloseWidth + o.x, m_BackgroundSize.height + o.y);
        b->setTag(BUTTON_DEFAULTS);
        b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchOtherBtnEvent(s, t); });
        m_pTopGroup->addWidget(b);
    }

    // 8. the chest lock code, shown on every page
    if (eng::Label *pText = eng::Label::create(Shown("Nhập mã mở rương nếu có"), kLabelFont, LABEL_FONT_SIZE)) {
        pText->setAnchorPoint(KuiLayout::Point(kFile, AnchorSection(1).c_str(), "AnchorPoint"));
        ApplyLayoutInParent(pText, m_pBackground, kFile, "AutoPlay.SavePasswordText");
        m_pBackground->addChild(pText);
        const eng::Vec2 size = KuiLayout::Point(kFile, "AutoPlay.SavePasswordEdit", "Size");
        // Made inside the label's block, since its place is worked out from the label's position
        // and width. The build ends in failure without this box, so the label is required as well.
        m_pChestCodeEdit = eng::EditBox::create(eng::Size(size.x, size.y), "ui/editbg.png");
        if (m_pChestCodeEdit) {
            const eng::Vec2 o = KuiLayout::Point(kFile, "AutoPlay.SavePasswordEdit", "Offset");
            m_pChestCodeEdit->setFontColor(kYellow);
            m_pChestCodeEdit->setFontSize(
                static_cast<float>(KuiLayout::ToInt(KuiLayout::Float(kFile, "AutoPlay.SavePasswordEdit", "FontSize"))));
            m_pChestCodeEdit->setMaxLength(LOCK_CODE_MAX);
            m_pChestCodeEdit->setPosition(pText->position().x + pText->contentSize().width + o.x,
                                          pText->position().y + o.y);
            m_pChestCodeEdit->setInputMode(eng::EditBoxInputMode::Any);
            m_pChestCodeEdit->setInputFlag(eng::kEditBoxFlagPassword);
            m_pChestCodeEdit->setReturnType(eng::kEditBoxReturnDone);
            // The box reports to the same delegate as the page boxes but carries no tag.
            // editBoxEditingDidEnd recognises it by comparing pointers with m_pChestCodeEdit.
            m_pChestCodeEdit->setDelegate(this);
            m_pChestCodeEdit->setTouchPriority(TOUCH_PRIORITY - 2);
            m_pBackground->addChild(m_pChestCodeEdit);
        }
    }

    // 9. the pages
    m_pModel = std::make_unique<KAutoSettings>(g_PlayerAIBrain);
    // Collects the tags that have a row, so the model knows which settings have a widget.
    // bitset::set throws std::out_of_range for a position at or past the size, so a new tag must
    // stay below TAG_LIMIT. The tags come from the tables and not from the created widgets, so a
    // tag can count as built although its widget is null, and users of a lookup must test for
    // that.
    std::bitset<KAutoSettings::TAG_LIMIT> built;
    for (int p = 0; p < PAGES; ++p) {
        m_pPageGroup[p] = eng::WidgetLayer::create();
        if (!m_pPageGroup[p])
            return false;
        eng::WidgetLayer *page = m_pPageGroup[p];
        const eng::Vec2 off = KuiLayout::Point(kFile, "AutoPlay.Page", "SizeOffset");
        // The size has to be set before buildPage runs, because generated places are computed from
        // the page's width and height.
        page->setContentSize(eng::Size(m_BackgroundSize.width + off.x, m_BackgroundSize.height + off.y));
        page->setPosition(KuiLayout::Point(kFile, "AutoPlay.Page", "Position"));
        page->setVisible(p == 0);
        page->setTouchMode(eng::TouchMode::OneByOne);
        page->setTouchPriority(TOUCH_PRIORITY - 1);
        m_pBackground->addChild(page);
        buildPage(p);
        for (int n = 0; n < kPages[p].nRows; ++n)
            if (kPages[p].pRows[n].nTag > 0 && kPages[p].pRows[n].eKind != LABEL)
                built.set(static_cast<size_t>(kPages[p].pRows[n].nTag));
    }
    m_pModel->SetBuiltTags(built);
    // 10.
    setBtnTouchEnble(0, true);
    // Switching pages off comes after all of them are built: it moves their lists aside, and
    // buildPage must have noted the proper list places by then.
    for (int p = 1; p < PAGES; ++p)
        setBtnTouchEnble(p, false);
    return m_pTopGroup && m_pChestCodeEdit;
}

// Creates the widgets of one page row by row, remembering the last check, label and edit box.
// Relative places take x from the last label or edit box and y from the last check, so one check
// sets the line for what follows it. When a widget cannot be created its row is left out and the
// remembered ones stay, so the next relative row attaches to the widget before the gap.
void KuiAutoPlay::buildPage(int nPage) {
    eng::WidgetLayer *page = m_pPageGroup[nPage];
    const eng::Size ps = page->contentSize();
    const float fScale = F("AutoPlay.CheckBox", "Scale");
    const eng::Vec2 textOffset = KuiLayout::Point(kFile, "AutoPlay.CheckBox", "TextOffset");
    eng::Node *pLastCheck = nullptr;
    eng::Node *pLastLabel = nullptr;
    eng::Node *pLastEdit = nullptr;
    const auto rightOf = [](const eng::Node *n) { return n ? n->position().x + n->contentSize().width : 0.0f; };
    const auto rowY = [&]() { return pLastCheck ? pLastCheck->position().y : 0.0f; };
    // The computed place of a generated section.
    const auto generated = [&](const char *pSection, float fOwnHeight) {
        // Example: on a page 1000 wide and 600 high, N0 4, N1 -20 and N2 80 give x 230 and y 520.
        // A list 150 high passes its height as well and gets y 370, so N2 measures the distance
        // from the page's top to the list's upper edge.
        const float n0 = F(pSection, "N0"), n1 = F(pSection, "N1"), n2 = F(pSection, "N2");
        return eng::Vec2(static_cast<float>(KuiLayout::Div(ps.width, n0)) + n1, ps.height - n2 - fOwnHeight);
    };
    for (int n = 0; n < kPages[nPage].nRows; ++n) {
        const W &r = kPages[nPage].pRows[n];
        // Page number and row index make the section number: row 5 of the second page, counted
        // from 0, gives 2005. It depends on the place in the table and not on the tag, so the
        // layout data has to follow any insertion or reordering of rows.
        const int nAnchor = (nPage + 1) * 1000 + n;
        switch (r.eKind) {
        case HEADING:
        case LABEL:
        case LABEL_WHITE:
        case LABEL_CYAN:
        case LABEL_YELLOW: {
            eng::Label *l = eng::Label::create(Shown(r.pText), kLabelFont, LABEL_FONT_SIZE);
            if (!l)
                break;
            l->setAnchorPoint(KuiLayout::Point(kFile, AnchorSection(nAnchor).c_str(), "AnchorPoint"));
            l->setColor(r.eKind == HEADING || r.eKind == LABEL_YELLOW ? kYellow
                        : r.eKind == LABEL_CYAN                       ? kCyan
                                                                      : kWhite);
            // Outside SECTION the label keeps to the line of the last check, shifted by the text
            // offset. A GENERATED label takes only x from its section, which puts the time labels
            // of the first page at a fixed column whatever the width of the boxes before them.
            if (r.ePlace == SECTION)
                ApplyLayoutInParent(l, page, kFile, r.pSection);
            else if (r.ePlace == NEXT)
                l->setPosition(rightOf(pLastEdit) + F("AutoPlay.Form", r.pSection), rowY() + textOffset.y);
            else
                l->setPosition(generated(r.pSection, 0).x, rowY() + textOffset.y);
            page->addChild(l);
            pLastLabel = l;
            break;
        }
        case CHECK:
        case CHECK_YELLOW: {
            eng::CheckBox *b = eng::CheckBox::create();
            if (!b)
                break;
            b->loadTextures(m_pBoxEmpty, m_pBoxTicked, m_pBoxTicked, m_pBoxEmpty, m_pBoxTicked);
            b->setTouchEnabled(true);
            if (r.ePlace == SECTION)
                ApplyLayoutInParent(b, page, kFile, r.pSection);
            else if (r.ePlace == INLINE)
                b->setPosition(rightOf(pLastLabel) + F("AutoPlay.Form", r.pSection), rowY());
            else
                b->setPosition(generated(r.pSection, 0));
            // The scale applies to the box alone. Its text is a separate label added to the page,
            // so the text keeps its normal size.
            b->setScale(fScale);
            b->setTag(r.nTag);
            b->addEventListener([this](eng::Ref *s, eng::CheckBoxEventType t) { checkBoxStateEvent(s, t); });
            page->addWidget(b);
            pLastCheck = b;
            if (eng::Label *l = eng::Label::create(Shown(r.pText), kLabelFont, LABEL_FONT_SIZE)) {
                l->setAnchorPoint(KuiLayout::Point(kFile, AnchorSection(nAnchor).c_str(), "AnchorPoint"));
                l->setColor(r.eKind == CHECK_YELLOW ? kYellow : kWhite);
                l->setPosition(b->position().x + textOffset.x, b->position().y + textOffset.y);
                page->addChild(l);
                // The check's own text becomes the last label, which is what makes an AFTER box or
                // an INLINE check that follows stand right of this text.
                pLastLabel = l;
            }
            break;
        }
        case EDIT: {
            eng::EditBox *e = eng::EditBox::create(eng::Size(r.w, r.h), "ui/editbg.png");
            if (!e)
                break;
            e->setFontColor(kYellow);
            e->setFontSize(EDIT_FONT_SIZE);
            e->setMaxLength(r.nMax);
            // Box 213 takes free text; the others open for numeric input. This covers the input
            // only: the accepted value is decided by the model in editBoxEditingDidEnd.
            e->setInputMode(r.nTag == 213 ? eng::EditBoxInputMode::Any : eng::EditBoxInputMode::Numeric);
            if (r.bCaps)
                e->setInputFlag(kEditBoxFlagInitialCapsWord);
            e->setReturnType(eng::kEditBoxReturnDone);
            e->setDelegate(this);
            if (r.pHolder)
                e->setPlaceHolder(r.pHolder);
            e->setPosition(rightOf(pLastLabel) + F("AutoPlay.Form", r.pSection), rowY());
            e->setTouchPriority(TOUCH_PRIORITY - 2);
            e->setTag(r.nTag);
            page->addChild(e);
            pLastEdit = e;
            break;
        }
        case PICKER:
        case BUTTON: {
            eng::Button *b = r.eKind == PICKER
                                 ? MakeButton("ui/btn_sel.png", "ui/btn_sel.png", r.pText, LABEL_FONT_SIZE)
                                 : MakeButton("ui/textbg_1.png", "ui/textbg_2.png", r.pText, LABEL_FONT_SIZE);
            if (!b)
                break;
            // The size must be set before the placing below, because a button placed NEXT is moved
            // right by half its width: at 170 wide this one stands 85 beyond the end of the box
            // before it.
            if (r.eKind == PICKER && r.nTag == 34) {
                b->setScale9Enabled(true);
                b->setContentSize(eng::Size(r.w, r.h));
            }
            if (r.ePlace == SECTION)
                ApplyLayoutInParent(b, page, kFile, r.pSection);
            else if (r.ePlace == NEXT && r.pSection[0] == 'A')
                b->setPosition(generated(r.pSection, 0).x, pLastLabel ? pLastLabel->position().y : 0.0f);
            else if (r.ePlace == NEXT)
                b->setPosition(rightOf(pLastEdit ? pLastEdit : pLastLabel) + b->contentSize().width / 2, rowY());
            else
                b->setPosition(generated(r.pSection, 0));
            b->setTag(r.nTag);
            // The quest buttons only choose which order the list shows, so they have a handler of
            // their own; all remaining page buttons share touchBtnEvent.
            if (r.nTag >= KAutoSettings::TAG_QUEST_ORDER_FIRST && r.nTag <= KAutoSettings::TAG_QUEST_ORDER_LAST)
                b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchQuestBtnEvent(s, t); });
            else
                b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchBtnEvent(s, t); });
            page->addWidget(b);
            break;
        }
        case BACKDROP: {
            eng::Layout *l = eng::Layout::create();
            if (!l)
                break;
            l->setBackGroundImage("ui/btn_sel.png");
            l->setOpacity(150);
            const eng::Vec2 size = KuiLayout::Point(kFile, "KuiAutoPlay.AutoLayout.Size.3000.0", "Size");
            l->setContentSize(eng::Size(size.x, size.y));
            l->setPosition(generated(r.pSection, size.y));
            page->addChild(l);
            break;
        }
        case LIST: {
            eng::ListView *l = eng::ListView::create();
            if (!l)
                break;
            l->setBounceEnabled(true);
            l->setTouchEnabled(true);
            l->setGravity(eng::ListViewGravity::Left);
            const std::string sizeSection = "KuiAutoPlay.AutoLayout.Size." + std::to_string(r.nTag) + ".0";
            const eng::Vec2 size = KuiLayout::Point(kFile, sizeSection.c_str(), "Size");
            l->setContentSize(eng::Size(size.x, size.y));
            l->setPosition(generated(r.pSection, size.y));
            l->setTag(r.nTag);
            // The quest list gets no listener of its own, because the boxes and buttons inside its
            // items carry their handlers themselves.
            if (r.nTag == KAutoSettings::TAG_MAGIC_FILTERS)
                l->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { selectedMagicItemEvent(s, t); });
            else if (r.nTag == KAutoSettings::TAG_POSITIONS)
                l->addEventListener([this](eng::Ref *s, eng::ListViewEventType t) { selectedMoveMpsItemEvent(s, t); });
            // The place reached here is noted in a member right after, since setBtnTouchEnble
            // moves the list away with its page and needs the original place to bring it back. The
            // tag decides which of the three members is used.
            page->addWidget(l);
            (r.nTag == 215 ? m_FilterListPos : r.nTag == 313 ? m_PositionListPos : m_QuestListPos) = l->position();
            break;
        }
        }
    }
}

// Null for a tag outside all ranges, and also for a page that has not been built, so the two
// lookups below need a single test.
eng::WidgetLayer *KuiAutoPlay::pageOfTag(int nTag) const {
    for (int p = 0; p < PAGES; ++p)
        if (nTag >= kRanges[p].nFirst && nTag <= kRanges[p].nLast)
            return m_pPageGroup[p];
    return nullptr;
}

// Finds what was added with addWidget: checks, buttons and lists. Edit boxes are plain children of
// the page and are found through GetChildByMyTag instead, so a caller has to pick the lookup by
// the kind of widget.
eng::Widget *KuiAutoPlay::GetWidgetByMyTag(int nTag) const {
    eng::WidgetLayer *page = pageOfTag(nTag);
    return page ? page->widgetByTag(nTag) : nullptr;
}

eng::Node *KuiAutoPlay::GetChildByMyTag(int nTag) const {
    eng::WidgetLayer *page = pageOfTag(nTag);
    return page ? page->childByTag(nTag) : nullptr;
}

// Shows or hides one page together with the touch of each widget on it, the colour of its tab and
// the place of its list. It does not touch the other pages, so a change of tab must switch the old
// ones off itself. m_nPage changes only when a page is switched on and so keeps naming the page in
// view.
void KuiAutoPlay::setBtnTouchEnble(int nPage, bool bOn) {
    if (nPage < 0 || nPage >= PAGES || !m_pPageGroup[nPage])
        return;
    eng::WidgetLayer *page = m_pPageGroup[nPage];
    page->setVisible(bOn);
    page->setTouchEnabled(bOn);
    for (int nTag = kRanges[nPage].nFirst; nTag <= kRanges[nPage].nLast; ++nTag)
        if (eng::Widget *w = page->widgetByTag(nTag))
            w->setTouchEnabled(bOn);
    if (bOn)
        m_nPage = nPage;
    // The tab is looked up under the page number itself, whereas addDialogData tags it TAB_FIRST
    // plus the index; the two agree as long as TAB_FIRST is 0.
    if (eng::Button *tab = dynamic_cast<eng::Button *>(m_pTopGroup ? m_pTopGroup->widgetByTag(nPage) : nullptr))
        tab->setTitleColor(bOn ? kYellow : kWhite);
    for (const HiddenList &h : kHiddenLists) {
        eng::Widget *l = page->widgetByTag(h.nTag);
        if (!l)
            continue;
        // The tags must be told apart exactly as in buildPage, or a list would return to the place
        // of another one.
        const eng::Vec2 kept = h.nTag == 215 ? m_FilterListPos : h.nTag == 313 ? m_PositionListPos : m_QuestListPos;
        if (bOn)
            l->setPosition(kept);
        else
            l->setPosition(F(h.pSection, "N0"), F(h.pSection, "N1"));
    }
}

// Closes whichever box is still being edited, on any page or in the chest code. It runs before
// saving, hiding and loading the defaults, so that no open box is left while the settings are
// written or replaced.
void KuiAutoPlay::endEditing() {
    for (int p = 0; p < PAGES; ++p) {
        if (!m_pPageGroup[p])
            continue;
        for (eng::Node *c : m_pPageGroup[p]->children())
            if (eng::EditBox *e = dynamic_cast<eng::EditBox *>(c); e && e->isEditing())
                e->endEditing();
    }
    if (m_pChestCodeEdit && m_pChestCodeEdit->isEditing())
        m_pChestCodeEdit->endEditing();
}

// True brings the panel back, false puts it away. Hiding moves the background aside and turns
// touch off at each level, but the widgets and their contents stay, so showing again needs no
// rebuild. When showing, only the page named by m_nPage gets its touch back.
void KuiAutoPlay::_removeDelegate(bool bOn) {
    if (!bOn)
        endEditing();
    setTouchEnabled(bOn);
    if (m_pTopGroup)
        m_pTopGroup->setTouchEnabled(bOn);
    for (int p = 0; p < PAGES; ++p)
        if (m_pPageGroup[p])
            m_pPageGroup[p]->setTouchEnabled(bOn && p == m_nPage);
    if (m_pChestCodeEdit)
        m_pChestCodeEdit->setTouchEnabled(bOn);
    if (!m_pBackground)
        return;
    if (bOn) {
        m_pBackground->setPosition(0, 0);
        m_bShown = true;
        if (g_pCoreShell)
            g_pCoreShell->OperationRequest(CORE_OP_PLAY_SOUND, 0, 0);
    } else {
        // The two factors work differently: the width is multiplied by N0 and the height divided
        // by N1. A window of 1280 by 720 with N0 2 and N1 2 would put the background at 2560, 360.
        m_pBackground->setPosition(m_WinSize.width * F("AutoPlay.Generated.EC", "N0"),
                                   static_cast<float>(KuiLayout::Div(m_WinSize.height, F("AutoPlay.Generated.EC", "N1"))));
        m_bShown = false;
    }
}

// Saves, tells the owner and hides the panel, in that order. When saving fails it returns before
// the callback, so the panel stays open with the settings still on view. The sender may be null,
// as it is from the close button, and the callback then receives a null node.
void KuiAutoPlay::closePopLayer(eng::Ref *pSender) {
    endEditing();
    if (!g_UiBase.SavePrivateSetting())
        return;
    // The callback may remove the panel from its parent, which could drop the last reference. The
    // extra one keeps the object alive for the two calls after it, and no member may be used once
    // it is released.
    retain();
    if (m_pTarget && m_pfnCloseCallback)
        (m_pTarget->*m_pfnCloseCallback)(dynamic_cast<eng::Node *>(pSender));
    _removeDelegate(false);
    setVisible(false);
    release();
}

// True once the panel is built and a settings file has been loaded into it; being created alone is
// not enough.
bool KuiAutoPlay::IsReady() const {
    if (!m_bCreated || !m_bSettingsLoaded || !m_pTopGroup || !m_pChestCodeEdit)
        return false;
    for (eng::WidgetLayer *p : m_pPageGroup)
        if (!p)
            return false;
    return true;
}

// Runs each frame while the panel is shown and copies three switches from the model to their
// boxes, so a change made elsewhere becomes visible without reopening. Other widgets are refreshed
// by ShowSettings and by their own handlers.
void KuiAutoPlay::update(float) {
    if (!m_bCreated || !m_bShown || !g_pCoreShell || !m_pModel)
        return;
    for (int nTag : {int(KAutoSettings::TAG_TRAVEL_CHARM), int(KAutoSettings::TAG_FISHING), int(KAutoSettings::TAG_QUEST)})
        if (eng::CheckBox *b = dynamic_cast<eng::CheckBox *>(GetWidgetByMyTag(nTag)))
            b->setSelected(m_pModel->Value(nTag) != 0);
}

// Brings all widgets in line with the current settings. The tag loop fills checks and edit boxes;
// buttons match neither cast and are given their titles one by one below, and the three lists are
// rebuilt at the end. Missing widgets are passed over.
void KuiAutoPlay::ShowSettings() {
    if (!m_pModel)
        return;
    for (int nTag = 1; nTag <= KAutoSettings::TAG_LAST; ++nTag) {
        if (!m_pModel->IsBuilt(nTag))
            continue;
        if (eng::CheckBox *b = dynamic_cast<eng::CheckBox *>(GetWidgetByMyTag(nTag)))
            b->setSelected(m_pModel->Value(nTag) != 0);
        else if (eng::EditBox *e = dynamic_cast<eng::EditBox *>(GetChildByMyTag(nTag)))
            e->setIntValue(m_pModel->Value(nTag));
    }
    const KAutoPlaySettings &s = g_PlayerAIBrain.m_Set;
    positionTitle(dynamic_cast<eng::Button *>(GetWidgetByMyTag(KAutoSettings::TAG_FIGHT_POINT)), s.m_nFightPointMap,
                  s.m_nFightPointX, s.m_nFightPointY);
    if (m_pChestCodeEdit)
        m_pChestCodeEdit->setText(g_PlayerAIBrain.m_szSavePw);
    // PotionName gives null for a stored kind outside its table, and the button then shows the
    // prompt to choose.
    if (eng::Button *b = dynamic_cast<eng::Button *>(GetWidgetByMyTag(KAutoSettings::TAG_LIFE_KIND)))
        b->setTitleText(Shown(PotionName(false, s.m_byLifePotionKind) ? PotionName(false, s.m_byLifePotionKind)
                                                                       : "Chọn thuốc"));
    if (eng::Button *b = dynamic_cast<eng::Button *>(GetWidgetByMyTag(KAutoSettings::TAG_MANA_KIND)))
        b->setTitleText(Shown(PotionName(true, s.m_byManaPotionKind) ? PotionName(true, s.m_byManaPotionKind)
                                                                      : "Chọn thuốc"));
    // The stored number is an index into the places of the character's current level band, so it
    // is checked against that band's count before use.
    if (eng::Button *b = dynamic_cast<eng::Button *>(GetWidgetByMyTag(KAutoSettings::TAG_TRAIN_PLACE))) {
        int nCount = 0;
        const char *const *names = GetReturnPlaceNames(&nCount);
        b->setTitleText(Shown(s.m_byTrainPlace < nCount ? names[s.m_byTrainPlace] : "Chọn bản đồ"));
    }
    for (int i = 0; i < 5; ++i) {
        eng::Button *b = dynamic_cast<eng::Button *>(GetWidgetByMyTag(KAutoSettings::TAG_ATTACK_SKILL_1 + i));
        if (!b)
            continue;
        // i 0 and 1 are the attack slots, i 2 to 4 the support slots 0 to 2. An id of 0 or less
        // means an empty slot and shows the prompt, as does an id for which no skill is found.
        const int nId = i < 2 ? s.m_nAttackSkill[i] : s.m_nSupportSkill[i - 2];
        KSkill *pSkill = nId > 0 ? g_SkillManager.InstanceSkill(nId, 1) : nullptr;
        // strnlen limits the copy to the name field, so a name that fills it without a terminating
        // zero is not read past its end.
        b->setTitleText(pSkill ? tcvn2utf8(std::string(pSkill->m_szName,
                                                       strnlen(pSkill->m_szName, sizeof(pSkill->m_szName)))
                                               .c_str(),
                                           1)
                               : Shown("Chọn kỹ năng"));
    }
    LoadMagicTable();
    LoadMapPosTable();
    showQuestOrder();
}

// Lets the model adjust the two potion counts and writes both back into their boxes, since either
// may have changed. bManaYields is passed on to the model, which decides the outcome.
void KuiAutoPlay::normalizePotionBuyCounts(bool bManaYields) {
    if (!m_pModel)
        return;
    m_pModel->NormalizePotionCounts(bManaYields);
    for (int nTag : {int(KAutoSettings::TAG_LIFE_COUNT), int(KAutoSettings::TAG_MANA_COUNT)})
        if (eng::EditBox *e = dynamic_cast<eng::EditBox *>(GetChildByMyTag(nTag)))
            e->setIntValue(m_pModel->Value(nTag));
}

// The loaded flag is cleared first and set only after the model has read the file and the widgets
// show it. SavePrivateSetting checks that flag, so a failed load cannot lead to settings that were
// never read being written over the stored ones.
void KuiAutoPlay::LoadPrivateSetting(KIniFile *pFile) {
    m_bSettingsLoaded = false;
    if (!pFile || !m_bCreated || !Player || !m_pModel)
        return;
    if (!m_pModel->Load(pFile))
        return;
    ShowSettings();
    m_bSettingsLoaded = true;
}

// Writes the settings, but only after a successful load. The order matters: an open box is closed
// first, then the potion counts are adjusted, and the file gets the result of both.
void KuiAutoPlay::SavePrivateSetting(KIniFile *pFile) {
    if (!pFile || !Player || !m_bCreated || !m_bSettingsLoaded || !m_pModel)
        return;
    endEditing();
    normalizePotionBuyCounts(true);
    m_pModel->Save(pFile);
}

// Passes the new state to the model and then redraws the whole panel instead of this box alone, so
// any other value the model changed in response shows as well.
void KuiAutoPlay::checkBoxStateEvent(eng::Ref *pSender, eng::CheckBoxEventType type) {
    eng::CheckBox *b = dynamic_cast<eng::CheckBox *>(pSender);
    if (!b || !m_pModel || !g_pCoreShell || !g_pGameWorld)
        return;
    const bool bOn = type == eng::CheckBoxEventType::Selected;
    b->setSelected(bOn);
    m_pModel->CheckBox(b->tag(), bOn ? 1 : 0);
    ShowSettings();
}

void KuiAutoPlay::editBoxEditingDidEnd(eng::EditBox *pBox) {
    if (!pBox || !m_pModel || !g_pCoreShell || !g_pGameWorld)
        return;
    if (pBox == m_pChestCodeEdit) {
        m_pModel->SetLockCode(pBox->text().c_str());
        return;
    }
    // The model returns the value it holds after the input, and the box is set to that, so what is
    // shown agrees with the setting even if the typed number was not taken as it was.
    pBox->setIntValue(m_pModel->EditBox(pBox->tag(), pBox->intValue()));
}

// Handles the tabs, the close button and the defaults button, and acts only once
// KuiTitleButtonReleased reports the release.
void KuiAutoPlay::touchOtherBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld)
        return;
    if (!KuiTitleButtonReleased(b, type))
        return;
    b->setTitleColor(kWhite);
    const int nTag = b->tag();
    if (nTag >= TAB_FIRST && nTag < TAB_FIRST + PAGES) {
        // An open menu or value pad belongs to the page being left, so both are removed and their
        // flags reset before the pages change.
        for (int nChild : {int(TAG_MENU_PICKER), int(TAG_VALUE_PAD)})
            if (eng::Node *c = childByTag(nChild))
                c->removeFromParent(true);
        m_bMenuPickerOpen = m_bValuePadOpen = false;
        for (int p = 0; p < PAGES; ++p)
            if (p != nTag - TAB_FIRST)
                setBtnTouchEnble(p, false);
        setBtnTouchEnble(nTag - TAB_FIRST, true);
    } else if (nTag == BUTTON_CLOSE) {
        closePopLayer(nullptr);
    } else if (nTag == BUTTON_DEFAULTS && m_pModel) {
        endEditing();
        // An empty file has no key to find, so the load leaves each setting at the model's
        // default. The change applies to the running settings at once and reaches the stored file
        // with the next save.
        KIniFile empty;
        m_pModel->Load(&empty);
        ShowSettings();
    }
}

// ---- pickers, lists and the quest order

namespace {

// The index is what m_byLifePotionKind holds, so reordering the names changes the meaning of
// choices already made. The length 6 is repeated as a number in PotionName, openMenu and
// potionCallBack, which must change with the table; the mana table has its 5 in the matching
// places.
const char *const kLifePotions[] = {"Thừa tiên mật (tiểu)",    "Thừa tiên mật (trung)", "Thừa tiên mật (đại)",
                                    "Cửu chuyển hoàn hồn đan", "Ô đầu hoàn thần đan",  "Ngũ hoa ngọc lộ hoàn"};
const char *const kManaPotions[] = {"Ô Đầu Hoàn Thần Đan", "Đại Bổ Tán", "Ngưng Thần Đan (đại)",
                                    "Ngưng Thần Đan (trung)", "Ngưng Thần Đan (tiểu)"};

// Each place table begins with the same entry, so index 0 means the same at any level. The other
// indexes depend on the band: 1 is one place below level 20 and a different one from level 20 on.
const char *const kPlaces0[] = {"Quay lại nơi cũ", "Hoa Sơn Cảnh Kỹ Trường", "Dược Vương Cốc", "Nhạn Đãng Sơn",
                                "Đạt Ma Đường", "Thiên Nhẫn Giáo"};
const char *const kPlaces20[] = {"Quay lại nơi cũ", "Tần Lăng", "Kiếm Các Trung Nguyên", "Kiếm Các Tây Nam",
                                 "Vũ Lăng Sơn"};
const char *const kPlaces30[] = {"Quay lại nơi cũ", "Dược Vương Động T1", "Thổ Phỉ Động", "Kim Quang Động",
                                 "Thục Cương Sơn", "Phục Ngưu Sơn Đông"};
const char *const kPlaces40[] = {"Quay lại nơi cũ",     "Thanh Thành Sơn",     "Điểm Thương Sơn",
                                 "Điểm Thương Động T1", "Điểm Thương Động T2", "Điểm Thương Động T3",
                                 "Thần Tiên Động",      "Kinh Hoàng Động",     "Phục Ngưu sơn Tây",
                                 "Hoàng Hà Nguyên Đầu"};
const char *const kPlaces50[] = {"Quay lại nơi cũ",      "Lưu Tiên Động Tầng 1", "ác Bá Địa Đạo",
                                 "Thiết tháp tầng 1",    "Thiết tháp tầng 2",    "Thiết tháp tầng 3",
                                 "Thiên Tầm tháp tầng 1", "Thiên Tầm tháp tầng 2", "Thiên Tầm tháp tầng 3",
                                 "Thiên Tâm động",       "Hưởng Thủy động"};
const char *const kPlaces60[] = {"Quay lại nơi cũ",       "Tương Dương Nha Môn Mật Đạo", "Hoành Sơn Phái",
                                 "Thiên Tầm Tháp tầng 3", "Dương Giác Động",             "108 La Hán Trận",
                                 "Tuyết Báo Động T4",     "Tường Vân Động T2"};
const char *const kPlaces70[] = {"Quay lại nơi cũ",   "Lâm Du Quan",       "Lão Hổ Động",      "Tần Lăng tầng 2",
                                 "Linh Cốc Động",     "Đại Tù Động",       "Long Nhãn Động",   "Đào Hoa Nguyên",
                                 "Lưu Tiên Động T6",  "Dược Vương Động T2", "Tuyết Báo Động T5", "Trường Giang Nguyên Đầu"};
const char *const kPlaces80[] = {"Quay lại nơi cũ", "Trường Bạch sơn Nam", "Trường Bạch sơn Bắc", "Khỏa Lang động",
                                 "Sa Mạc 1",        "Sa Mạc 2",            "Sa Mạc 3",            "Tiến Cúc động",
                                 "Cán Viên động",   "Phong Lăng độ",       "Mạc Cao Quật",        "Tầng 4 Dược Vương động"};
// The places offered to characters below a given level, down to the bound of the band before it.
struct PlaceBand {
    int nLevelBelow;
    const char *const *pNames;
    int nCount;
};
// Takes the count from the array itself, so it works only with the name of a table and not with a
// pointer to one.
#define K_BAND(below, t) {below, t, int(sizeof(t) / sizeof(t[0]))}
// The bounds must rise, because the first one above the level wins: level 25 fails the test
// against 20, passes against 30 and gets kPlaces20. The last bound is the largest int and so takes
// all levels from 80 up.
const PlaceBand kPlaceBands[] = {K_BAND(20, kPlaces0),  K_BAND(30, kPlaces20), K_BAND(40, kPlaces30),
                                 K_BAND(50, kPlaces40), K_BAND(60, kPlaces50), K_BAND(70, kPlaces60),
                                 K_BAND(80, kPlaces70), K_BAND(0x7FFFFFFF, kPlaces80)};
#undef K_BAND

// One line of the filter list: the name and unit shown and the attribute number under which the
// least value is stored.
struct MagicRow {
    const char *pName, *pUnit;
    int nAttrib;
};
// Values are stored by nAttrib and not by row, so rows can be reordered without losing a filter.
// Each number must appear once and must not be 0, since 0 marks a free pair in the settings. Two
// rows share a name and differ in unit, 121 in points and 126 in percent, so the name cannot serve
// as a key.
const MagicRow kMagicRows[KuiAutoPlay::MAGIC_ROWS] = {
    {"Sinh lực", " điểm", 85},       {"Nội lực", " điểm", 89},        {"Thể lực", " điểm", 93},
    {"Phục hồi SL", " điểm", 88},    {"Phục hồi NL", " điểm", 92},    {"Phục hồi TL", " điểm", 96},
    {"Hút sinh lực", "%", 136},      {"Hút nội lực", "%", 137},       {"Sức mạnh", " điểm", 97},
    {"Thân pháp", " điểm", 98},      {"Sinh khí", " điểm", 99},       {"Nội công", " điểm", 100},
    {"Phòng thủ", "%", 104},         {"Kháng độc", "%", 101},         {"Kháng băng", "%", 105},
    {"Kháng hỏa", "%", 102},         {"Kháng lôi", "%", 103},         {"Kháng tất cả", "%", 114},
    {"Tốc độ chạy", "%", 111},       {"Tốc độ đánh", "%", 115},       {"Phản đòn cận", " điểm", 117},
    {"STVL ngoại", " điểm", 121},    {"Băng sát ngoại", " điểm", 123}, {"Độc sát ngoại", " điểm", 125},
    {"STVL ngoại", "%", 126},        {"Chuyển hóa", "%", 134},        {"May mắn", "%", 135},
    {"Bỏ qua né tránh", "%", 58},    {"Độ chính xác", " điểm", 56},   {"STVL nội", " điểm", 168},
    {"Băng sát nội", " điểm", 169},  {"Hỏa sát nội", " điểm", 170},   {"Lôi sát nội", " điểm", 171},
    {"Độc sát nội", " điểm", 172},   {"Giảm chậm", "%", 106},         {"Giảm trúng độc", "%", 108},
    {"Giảm choáng", "%", 110},       {"Giảm thương", " điểm", 113},   {"Cộng kỹ năng", " điểm", 139},
};

// Text of one quest step. Code 3 is read differently by quest row: 404 and 406 show hunting on the
// map, the others buying. showQuestOrder makes the same distinction for its price button, so both
// tests must change together. Code 1 has no text because it ends the list.
const char *StepLabel(int nCode, int nRow) {
    switch (nCode) {
    case 2:
        return "Lấy từ hành trang và rương";
    case 3:
        return nRow == 404 || nRow == 406 ? "Đi đánh quái trên bản đồ" : "Đi mua vật phẩm";
    case 4:
        return "Sử dụng vật phẩm";
    case 5:
        return "Hoàn thành bằng tiền vạn";
    case 6:
        return "Hoàn thành bằng tiền xu";
    case 7:
        return "Hủy bỏ bằng mảnh VEDO";
    case 8:
        return "Hủy bỏ thường";
    case 9:
        return "Đợi chủ làm";
    default:
        return "";
    }
}

// The nine step positions are also the limit checked for tags in the quest list. The price runs
// from 1 to 99.
enum { QUEST_STEPS = 9, PRICE_LIMIT = 99 };

// The touch feedback of the panel's buttons: true on touch end, after the title went white.
bool Pressed(eng::Button *b, eng::TouchEventType type) {
    if (!KuiTitleButtonReleased(b, type))
        return false;
    b->setTitleColor(kWhite);
    return true;
}

} // namespace

const char *KuiAutoPlay::PotionName(bool bMana, int nKind) {
    if (bMana)
        return nKind >= 0 && nKind < 5 ? kManaPotions[nKind] : nullptr;
    return nKind >= 0 && nKind < 6 ? kLifePotions[nKind] : nullptr;
}

// Finds the place names for the character's level. Without a character it falls back to the first
// band, so the result is never null. The answer can change as the level rises, so callers ask
// again each time instead of keeping it.
const char *const *KuiAutoPlay::GetReturnPlaceNames(int *pCount) {
    const PlaceBand *b = &kPlaceBands[0];
    if (KNpc *n = g_PlayerAIBrain.GetNpc())
        for (const PlaceBand &band : kPlaceBands)
            if (n->m_Level < band.nLevelBelow) {
                b = &band;
                break;
            }
    if (pCount)
        *pCount = b->nCount;
    return b->pNames;
}

// The unit and attribute pointers may be null when not wanted. For a row outside the table it
// returns null and leaves both outputs untouched.
const char *KuiAutoPlay::MagicRowName(int nRow, const char **ppUnit, int *pAttrib) {
    if (nRow < 0 || nRow >= MAGIC_ROWS)
        return nullptr;
    if (ppUnit)
        *ppUnit = kMagicRows[nRow].pUnit;
    if (pAttrib)
        *pAttrib = kMagicRows[nRow].nAttrib;
    return kMagicRows[nRow].pName;
}

// Opens the list of choices for one of the three pickers, replacing a menu that is still open. The
// callbacks receive just the chosen item, so the button whose title has to change is kept in
// m_pPickerButton until one of them clears it.
void KuiAutoPlay::openMenu(eng::Button *pButton, int nTag) {
    if (m_bMenuPickerOpen)
        if (eng::Node *c = childByTag(TAG_MENU_PICKER))
            c->removeFromParent(true);
    m_bMenuPickerOpen = false;
    m_pPickerButton = pButton;
    DialogCallback cb = nTag == KAutoSettings::TAG_LIFE_KIND   ? static_cast<DialogCallback>(&KuiAutoPlay::potionCallBack)
                        : nTag == KAutoSettings::TAG_MANA_KIND ? static_cast<DialogCallback>(&KuiAutoPlay::manaPotionCallBack)
                                                               : static_cast<DialogCallback>(&KuiAutoPlay::mapCallBack);
    PopupMenu *m = PopupMenu::create(this, cb);
    if (!m)
        return;
    int nCount = 0;
    const char *const *names = nullptr;
    if (nTag == KAutoSettings::TAG_LIFE_KIND)
        names = kLifePotions, nCount = 6;
    else if (nTag == KAutoSettings::TAG_MANA_KIND)
        names = kManaPotions, nCount = 5;
    else
        names = GetReturnPlaceNames(&nCount);
    // The index becomes the item's tag, and the callbacks store that tag as the setting; the names
    // must therefore be listed in table order with none left out.
    for (int i = 0; i < nCount; ++i)
        m->addButton("ui/btn_sel.png", "ui/btn_sel.png", Shown(names[i]).c_str(), i, eng::Color3B(0, 255, 0));
    addChild(m, 2, TAG_MENU_PICKER);
    m_bMenuPickerOpen = true;
}

// Takes the skill chosen in the picker. The record may be null and the id may be out of range or
// without a skill; the slot then stays empty, because touchBtnEvent cleared it before opening the
// picker. The remembered button and the open flag are reset in each case.
void KuiAutoPlay::sortSkillCallBack(const KUiSkillData *pRecord) {
    enum { SKILL_ID_LAST = 2500 };
    eng::Button *b = dynamic_cast<eng::Button *>(m_pPickerButton);
    if (pRecord && b && pRecord->nId >= 1 && pRecord->nId <= SKILL_ID_LAST) {
        if (KSkill *pSkill = g_SkillManager.InstanceSkill(pRecord->nId, 1)) {
            const int nTag = b->tag();
            KAutoPlaySettings &s = g_PlayerAIBrain.m_Set;
            // Slots follow from the distance to the first skill tag: 0 and 1 are the attack slots,
            // and 3, for example, is support slot 3 - 2 = 1.
            if (nTag >= KAutoSettings::TAG_ATTACK_SKILL_1 && nTag < KAutoSettings::TAG_ATTACK_SKILL_1 + 2)
                s.m_nAttackSkill[nTag - KAutoSettings::TAG_ATTACK_SKILL_1] = pRecord->nId;
            else if (nTag >= KAutoSettings::TAG_ATTACK_SKILL_1 + 2 && nTag <= KAutoSettings::TAG_SUPPORT_SKILL_3)
                s.m_nSupportSkill[nTag - KAutoSettings::TAG_ATTACK_SKILL_1 - 2] = pRecord->nId;
            b->setTitleText(
                tcvn2utf8(std::string(pSkill->m_szName, strnlen(pSkill->m_szName, sizeof(pSkill->m_szName))).c_str(),
                          1));
        }
    }
    m_pPickerButton = nullptr;
    m_bSkillPickerOpen = false;
}

// The tag of the item is the potion's index. A null item or a tag outside the table changes no
// setting and only ends the picking; the setting is stored even if the remembered button is not
// there to show it.
void KuiAutoPlay::potionCallBack(eng::Node *pItem) {
    if (pItem && pItem->tag() >= 0 && pItem->tag() < 6) {
        g_PlayerAIBrain.m_Set.m_byLifePotionKind = static_cast<uint8_t>(pItem->tag());
        if (eng::Button *b = dynamic_cast<eng::Button *>(m_pPickerButton))
            b->setTitleText(Shown(kLifePotions[pItem->tag()]));
    }
    m_pPickerButton = nullptr;
    m_bMenuPickerOpen = false;
}

void KuiAutoPlay::manaPotionCallBack(eng::Node *pItem) {
    if (pItem && pItem->tag() >= 0 && pItem->tag() < 5) {
        g_PlayerAIBrain.m_Set.m_byManaPotionKind = static_cast<uint8_t>(pItem->tag());
        if (eng::Button *b = dynamic_cast<eng::Button *>(m_pPickerButton))
            b->setTitleText(Shown(kManaPotions[pItem->tag()]));
    }
    m_pPickerButton = nullptr;
    m_bMenuPickerOpen = false;
}

void KuiAutoPlay::mapCallBack(eng::Node *pItem) {
    int nCount = 0;
    const char *const *names = GetReturnPlaceNames(&nCount);
    // The bound is that of the band fetched just above, so the index is valid for the names used
    // for the title.
    if (pItem && pItem->tag() >= 0 && pItem->tag() < nCount) {
        g_PlayerAIBrain.m_Set.m_byTrainPlace = static_cast<uint8_t>(pItem->tag());
        if (eng::Button *b = dynamic_cast<eng::Button *>(m_pPickerButton))
            b->setTitleText(Shown(names[pItem->tag()]));
    }
    m_pPickerButton = nullptr;
    m_bMenuPickerOpen = false;
}

// Writes a point into a button title. Map 0 means the point is unset, and the title is then left
// as it is.
void KuiAutoPlay::positionTitle(eng::Button *pButton, int nMap, int nX, int nY) {
    if (!pButton || nMap == 0)
        return;
    char szName[80] = {};
    g_SubWorldSet.GetWorldNameFromID(static_cast<unsigned>(nMap), szName, sizeof(szName));
    char szTitle[128];
    // Positions are shown in coarser units, x divided by 256 and y by 512: 51200 and 102400 read
    // 200/200. The name is cut at 79 characters, which leaves room in the 128 bytes for both
    // numbers. The map name is treated as TCVN3, hence the conversion of the finished title.
    std::snprintf(szTitle, sizeof(szTitle), "%d/%d[%.79s]", nX / 256, nY / 512, szName);
    pButton->setTitleText(tcvn2utf8(szTitle, 1));
}

// Handles the pickers, skill slots and point buttons. The press test stands last in the condition,
// so the title is not recoloured when an earlier test has already refused the event.
void KuiAutoPlay::touchBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld || !Pressed(b, type))
        return;
    KAutoPlaySettings &s = g_PlayerAIBrain.m_Set;
    const int nTag = b->tag();
    switch (nTag) {
    case KAutoSettings::TAG_LIFE_KIND:
    case KAutoSettings::TAG_MANA_KIND:
    case KAutoSettings::TAG_TRAIN_PLACE:
        openMenu(b, nTag);
        break;
    case KAutoSettings::TAG_ATTACK_SKILL_1:
    case KAutoSettings::TAG_ATTACK_SKILL_1 + 1:
    case KAutoSettings::TAG_ATTACK_SKILL_1 + 2:
    case KAutoSettings::TAG_ATTACK_SKILL_1 + 3:
    case KAutoSettings::TAG_SUPPORT_SKILL_3: {
        if (m_bSkillPickerOpen)
            if (eng::Node *c = childByTag(TAG_SKILL_PICKER))
                c->removeFromParent(true);
        m_bSkillPickerOpen = false;
        // The tapped slot is emptied before the picker opens, and the title goes back to the
        // prompt. Opening the picker and leaving it without a choice is thus the way to remove a
        // skill.
        const bool bAttack = nTag < KAutoSettings::TAG_ATTACK_SKILL_1 + 2;
        (bAttack ? s.m_nAttackSkill[nTag - KAutoSettings::TAG_ATTACK_SKILL_1]
                 : s.m_nSupportSkill[nTag - KAutoSettings::TAG_ATTACK_SKILL_1 - 2]) = 0;
        b->setTitleText(Shown("Chọn kỹ năng"));
        m_pPickerButton = b;
        KuiSortSkill *pPicker =
            KuiSortSkill::create(bAttack ? SORT_SKILL_ATTACK : SORT_SKILL_SUPPORT, this,
                                 KuiSortSkillAnswer(&KuiAutoPlay::sortSkillCallBack));
        if (!pPicker)
            break;
        addChild(pPicker, 2, TAG_SKILL_PICKER);
        m_bSkillPickerOpen = true;
        break;
    }
    case KAutoSettings::TAG_FIGHT_POINT: {
        KNpc *n = g_PlayerAIBrain.GetNpc();
        if (!n || !SubWorld)
            break;
        int x = 0, y = 0;
        n->GetMpsPos(&x, &y);
        // Map and position are stored together, because a position has meaning only on its own map
        // and a map of 0 stands for no point.
        s.m_nFightPointMap = SubWorld[0].m_SubWorldID;
        s.m_nFightPointX = x;
        s.m_nFightPointY = y;
        positionTitle(b, s.m_nFightPointMap, x, y);
        break;
    }
    case 311: { // add the current point
        KNpc *n = g_PlayerAIBrain.GetNpc();
        if (!n || !SubWorld)
            break;
        int x = 0, y = 0;
        n->GetMpsPos(&x, &y);
        const int nMap = SubWorld[0].m_SubWorldID;
        // A point already in the list is not added twice; map, x and y must all match. Otherwise
        // the first slot with map 0 takes it, which may be a gap left by a deleted point. With all
        // slots in use the tap changes nothing.
        for (const auto &pos : s.m_Positions)
            if (pos[0] == nMap && pos[1] == x && pos[2] == y)
                return;
        for (auto &pos : s.m_Positions)
            if (pos[0] == 0) {
                pos[0] = nMap, pos[1] = x, pos[2] = y;
                LoadMapPosTable();
                return;
            }
        break;
    }
    case 312:
        std::memset(s.m_Positions, 0, sizeof(s.m_Positions));
        LoadMapPosTable();
        break;
    default:
        break;
    }
}

// Rebuilds the position list from the used slots and counts them into m_byPositionCount on the
// way. Any change to m_Positions has to be followed by this call, or the list and the count no
// longer agree with the slots.
void KuiAutoPlay::LoadMapPosTable() {
    eng::ListView *l = dynamic_cast<eng::ListView *>(GetWidgetByMyTag(KAutoSettings::TAG_POSITIONS));
    g_PlayerAIBrain.m_byPositionCount = 0;
    if (!l)
        return;
    l->removeAllItems();
    const float fRowH = static_cast<float>(KuiLayout::Float(kFile, "KuiAutoPlay.AutoLayout.Size.4977.0", "H0"));
    const float fGap = static_cast<float>(KuiLayout::Float(kFile, "KuiAutoPlay.AutoLayout.Size.4996.0", "H0"));
    const KAutoPlaySettings &s = g_PlayerAIBrain.m_Set;
    for (int i = 0; i < KAutoPlaySettings::POSITIONS; ++i) {
        if (s.m_Positions[i][0] == 0)
            continue;
        eng::Button *b = eng::Button::create("ui/textbg_1.png");
        eng::Layout *row = eng::Layout::create();
        if (!b || !row)
            continue;
        b->setTouchEnabled(true);
        b->setScale9Enabled(true);
        b->setContentSize(eng::Size(l->contentSize().width, fRowH));
        b->setTitleFontSize(LABEL_FONT_SIZE);
        positionTitle(b, s.m_Positions[i][0], s.m_Positions[i][1], s.m_Positions[i][2]);
        // Every row but the first is higher by the gap, which serves as the space between rows:
        // with a row height of 40 and a gap of 5 the rows measure 40, 45, 45. The count is still 0
        // at the first row shown, even when that comes from a later slot.
        const float h = fRowH + (g_PlayerAIBrain.m_byPositionCount ? fGap : 0);
        row->setContentSize(eng::Size(l->contentSize().width, h));
        b->setPosition(static_cast<float>(KuiLayout::Div(l->contentSize().width, F("AutoPlay.Generated.EE", "N0"))),
                       static_cast<float>(KuiLayout::Div(h, F("AutoPlay.Generated.EE", "N1"))));
        b->setTag(i);
        row->addChild(b);
        // The tag holds the slot and not the place in the list, as the two differ once a slot is
        // free: with slots 0 and 2 in use, the second row carries tag 2. selectedMoveMpsItemEvent
        // relies on this to free the right slot.
        row->setTag(i);
        l->pushBackCustomItem(row);
        ++g_PlayerAIBrain.m_byPositionCount;
    }
    l->refreshView();
    l->jumpToBottom();
}

void KuiAutoPlay::selectedMoveMpsItemEvent(eng::Ref *pSender, eng::ListViewEventType type) {
    eng::ListView *l = dynamic_cast<eng::ListView *>(pSender);
    if (!l || type != eng::ListViewEventType::SelectedItemEnd || !g_pCoreShell || !g_pGameWorld)
        return;
    eng::Widget *row = l->itemAt(l->currentSelectedIndex());
    if (!row || row->tag() < 0 || row->tag() >= KAutoPlaySettings::POSITIONS)
        return;
    // Clearing the map number is enough to free the slot, because every user of the table tests
    // that field first. The old x and y may remain until the slot is filled again.
    g_PlayerAIBrain.m_Set.m_Positions[row->tag()][0] = 0;
    LoadMapPosTable();
}

// Shows one row for each known attribute, with its least value if one is set. The values come from
// the pairs in the settings, found by attribute number; an attribute without a pair counts as 0
// and is shown as not set.
void KuiAutoPlay::LoadMagicTable() {
    eng::ListView *l = dynamic_cast<eng::ListView *>(GetWidgetByMyTag(KAutoSettings::TAG_MAGIC_FILTERS));
    if (!l)
        return;
    l->removeAllItems();
    const float fRowH = static_cast<float>(KuiLayout::Float(kFile, "KuiAutoPlay.AutoLayout.Size.4925.0", "H0"));
    const float fGap = static_cast<float>(KuiLayout::Float(kFile, "KuiAutoPlay.AutoLayout.Size.4958.0", "H0"));
    const KAutoPlaySettings &s = g_PlayerAIBrain.m_Set;
    for (int i = 0; i < MAGIC_ROWS; ++i) {
        const MagicRow &r = kMagicRows[i];
        int nValue = 0;
        for (const auto &pr : s.m_MagicFilter)
            if (pr[0] == r.nAttrib) {
                nValue = pr[1];
                break;
            }
        char sz[192];
        // Name, unit and format are all turned into TCVN3 before they are joined, and the finished
        // text is converted once for display. Leaving one part in UTF-8 would mix two encodings in
        // one string. The unit brings its own leading space where it needs one, so 20 with the
        // percent unit reads 20%.
        const std::string name = g_Utf8ToTcvn(r.pName), unit = g_Utf8ToTcvn(r.pUnit);
        if (nValue > 0)
            std::snprintf(sz, sizeof(sz), g_Utf8ToTcvn("%s lớn hơn hoặc bằng %d%s").c_str(), name.c_str(), nValue,
                          unit.c_str());
        else
            std::snprintf(sz, sizeof(sz), g_Utf8ToTcvn("%s (Chưa thiết lập)").c_str(), name.c_str());
        eng::Button *b = eng::Button::create();
        eng::Layout *row = eng::Layout::create();
        if (!b || !row)
            continue;
        b->setTouchEnabled(true);
        b->setScale9Enabled(true);
        b->setContentSize(eng::Size(l->contentSize().width, fRowH));
        b->setTitleFontSize(LABEL_FONT_SIZE);
        b->setTitleText(tcvn2utf8(sz, 1));
        b->setTitleColor(nValue > 0 ? kYellow : eng::Color3B(0, 255, 0));
        const float h = fRowH + (i ? fGap : 0);
        row->setContentSize(eng::Size(l->contentSize().width, h));
        b->setPosition(static_cast<float>(KuiLayout::Div(l->contentSize().width, F("AutoPlay.Generated.ED", "N0"))),
                       static_cast<float>(KuiLayout::Div(h, F("AutoPlay.Generated.ED", "N1"))));
        b->setTag(i);
        row->addChild(b);
        row->setTag(i);
        l->pushBackCustomItem(row);
    }
    l->refreshView();
    l->jumpToTop();
}

// Opens the pad for the least value of the tapped attribute. The row is kept in
// m_nSelectedFilterRow because the pad's answer brings only the edit box, and a pad still open is
// removed first so that its answer cannot be taken for the new row.
void KuiAutoPlay::selectedMagicItemEvent(eng::Ref *pSender, eng::ListViewEventType type) {
    eng::ListView *l = dynamic_cast<eng::ListView *>(pSender);
    if (!l || type != eng::ListViewEventType::SelectedItemEnd || !g_pCoreShell || !g_pGameWorld)
        return;
    eng::Widget *row = l->itemAt(l->currentSelectedIndex());
    if (!row || row->tag() < 0 || row->tag() >= MAGIC_ROWS)
        return;
    m_nSelectedFilterRow = row->tag();
    if (m_bValuePadOpen)
        if (eng::Node *c = childByTag(TAG_VALUE_PAD))
            c->removeFromParent(true);
    m_bValuePadOpen = false;
    KuiGetString *pad = KuiGetString::create(Shown(kMagicRows[m_nSelectedFilterRow].pName).c_str(), "", "", 1, 8,
                                             1000, false, this,
                                             static_cast<DialogCallback>(&KuiAutoPlay::getStringPadCallBack));
    if (!pad)
        return;
    addChild(pad, 2, TAG_VALUE_PAD);
    m_bValuePadOpen = true;
}

// Stores the least value typed for the remembered row. An edit box with a tag other than 0 carries
// an answer; anything else only marks the pad as closed.
void KuiAutoPlay::getStringPadCallBack(eng::Node *pNode) {
    eng::EditBox *e = dynamic_cast<eng::EditBox *>(pNode);
    if (e && e->tag() != 0 && m_nSelectedFilterRow >= 0 && m_nSelectedFilterRow < MAGIC_ROWS) {
        const int nValue = e->intValue();
        if (nValue < 0)
            return;
        const int nAttrib = kMagicRows[m_nSelectedFilterRow].nAttrib;
        auto &pairs = g_PlayerAIBrain.m_Set.m_MagicFilter;
        int *pPair = nullptr;
        // The pair already holding this attribute comes first, and a free one is sought only
        // without it, so an attribute has at most one pair. For attribute 101 and value 20, the
        // pairs 85/50 and 0/0 become 85/50 and 101/20. Entering 0 for 85 later frees its pair
        // again. When no pair is free the value is dropped, and the redrawn list shows the row
        // unchanged.
        for (auto &pr : pairs)
            if (pr[0] == nAttrib) {
                pPair = pr;
                break;
            }
        if (!pPair)
            for (auto &pr : pairs)
                if (pr[0] == 0) {
                    pPair = pr;
                    break;
                }
        if (pPair) {
            // A least value of 0 filters nothing: the pair is freed.
            pPair[0] = nValue > 0 ? nAttrib : 0;
            pPair[1] = nValue > 0 ? nValue : 0;
        }
        LoadMagicTable();
    }
    m_bValuePadOpen = false;
}

void KuiAutoPlay::touchQuestBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld || !Pressed(b, type))
        return;
    m_nQuestOrderRow = b->tag();
    // Pressed has just turned the tapped title white, so the colours are set after it: yellow for
    // the chosen row and white for the other quest buttons.
    for (int nTag = KAutoSettings::TAG_QUEST_ORDER_FIRST; nTag <= KAutoSettings::TAG_QUEST_ORDER_LAST; ++nTag)
        if (eng::Button *o = dynamic_cast<eng::Button *>(GetWidgetByMyTag(nTag)))
            o->setTitleColor(nTag == m_nQuestOrderRow ? kYellow : kWhite);
    showQuestOrder();
}

// Lists the steps of the chosen quest row. Of its three numbers, the first holds the step code for
// each position, the second the tick for each position and the third the price. The list stays
// empty until a quest button has been tapped, and also when either of the first two numbers is 0.
void KuiAutoPlay::showQuestOrder() {
    eng::ListView *l = dynamic_cast<eng::ListView *>(GetWidgetByMyTag(424));
    if (!l)
        return;
    l->removeAllItems();
    if (m_nQuestOrderRow < KAutoSettings::TAG_QUEST_ORDER_FIRST || m_nQuestOrderRow > KAutoSettings::TAG_QUEST_ORDER_LAST)
        return;
    const int *row = g_PlayerAIBrain.m_Set.m_QuestOrder[m_nQuestOrderRow - KAutoSettings::TAG_QUEST_ORDER_FIRST];
    if (row[0] == 0 || row[1] == 0 || !m_pBoxEmpty || !m_pBoxTicked)
        return;
    const float fRowH = static_cast<float>(KuiLayout::Float(kFile, "KuiAutoPlay.AutoLayout.Size.3164.0", "H0"));
    const float fScale = F("AutoPlay.CheckBox", "Scale");
    for (int nPos = 1; nPos <= QUEST_STEPS; ++nPos) {
        const int nCode = ZEF_StringGetValue(1, row[0], nPos);
        // Code 1 ends the order, so positions behind it are not shown even if they hold something.
        if (nCode == 1)
            break;
        eng::Layout *item = eng::Layout::create();
        if (!item)
            break;
        item->setContentSize(eng::Size(l->contentSize().width, fRowH));
        if (eng::CheckBox *c = eng::CheckBox::create()) {
            c->loadTextures(m_pBoxEmpty, m_pBoxTicked, m_pBoxTicked, m_pBoxEmpty, m_pBoxTicked);
            c->setTouchEnabled(true);
            c->setAnchorPoint(KuiLayout::Point(kFile, "KuiAutoPlay.AutoLayout.Anchor.3171.0", "AnchorPoint"));
            c->setPosition(F("AutoPlay.Generated.DU", "N0"), F("AutoPlay.Generated.DU", "N1"));
            c->setScale(fScale);
            c->setTag(nPos - 1);
            // A tick is stored as 2 for on and 1 for off. Positions count from 1 while the tags
            // count from 0, so the handlers add one to a tag to get back to the position.
            c->setSelected(ZEF_StringGetValue(1, row[1], nPos) != 1);
            c->addEventListener([this](eng::Ref *s, eng::CheckBoxEventType t) { checkQuestBoxStateEvent(s, t); });
            item->addChild(c);
        }
        if (eng::Label *t = eng::Label::create(Shown(StepLabel(nCode, m_nQuestOrderRow)), kLabelFont, LABEL_FONT_SIZE)) {
            t->setAnchorPoint(KuiLayout::Point(kFile, "KuiAutoPlay.AutoLayout.Anchor.3181.0", "AnchorPoint"));
            t->setPosition(F("AutoPlay.Generated.DV", "N0"), F("AutoPlay.Generated.DV", "N1"));
            item->addChild(t);
        }
        const auto button = [&](const char *pNormal, const char *pPressed, const std::string &title, const char *pKey,
                                const char *pSection) {
            eng::Button *b = eng::Button::create(pNormal, pPressed);
            if (!b)
                return;
            b->setTouchEnabled(true);
            b->setTitleFontSize(13);
            b->setTitleText(title);
            b->setPosition(F(pSection, "N0"), static_cast<float>(KuiLayout::Div(b->contentSize().height, F(pSection, "N1"))));
            b->setTag(nPos - 1);
            // The buttons of one item share the same number tag, which gives the position, so the
            // string tag is what tells price, up and down apart.
            b->setStringTag(pKey);
            b->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { touchQuestListViewBtnEvent(s, t); });
            item->addChild(b);
        };
        // Only a buying step has a price, so the two rows where code 3 means hunting get no button
        // for it. The price is one per quest row and not per step.
        if (nCode == 3 && m_nQuestOrderRow != 404 && m_nQuestOrderRow != 406) {
            char sz[64];
            std::snprintf(sz, sizeof(sz), g_Utf8ToTcvn("tối đa %d vạn").c_str(), row[2]);
            button("ui/textbg_1.png", "ui/textbg_2.png", tcvn2utf8(sz, 1), "price", "AutoPlay.Generated.DW");
        }
        button("ui/btn_sel3_1.png", "ui/btn_sel3_2.png", Shown("Lên"), "up", "AutoPlay.Generated.DX");
        button("ui/btn_sel3_1.png", "ui/btn_sel3_2.png", Shown("Xuống"), "down", "AutoPlay.Generated.DY");
        item->setTag(nPos - 1);
        l->pushBackCustomItem(item);
    }
    l->refreshView();
    l->jumpToTop();
}

// Moves a step up or down or raises the price, then rebuilds the list from the changed numbers.
void KuiAutoPlay::touchQuestListViewBtnEvent(eng::Ref *pSender, eng::TouchEventType type) {
    eng::Button *b = dynamic_cast<eng::Button *>(pSender);
    if (!b || !g_pCoreShell || !g_pGameWorld || !Pressed(b, type))
        return;
    if (m_nQuestOrderRow < KAutoSettings::TAG_QUEST_ORDER_FIRST || m_nQuestOrderRow > KAutoSettings::TAG_QUEST_ORDER_LAST)
        return;
    int *row = g_PlayerAIBrain.m_Set.m_QuestOrder[m_nQuestOrderRow - KAutoSettings::TAG_QUEST_ORDER_FIRST];
    const int t = b->tag();
    if (t < 0 || t >= QUEST_STEPS)
        return;
    // Swaps positions a and b of both words; a word outside nine digits stays as it is.
    const auto swap = [row](int a, int c) {
        // Both numbers are swapped, so the tick travels with its step. The two digits are read
        // before anything is written. If the first write leaves the number as it was although the
        // digits differ, it was refused, and the second write is skipped so that no digit gets
        // lost or doubled.
        for (int w = 0; w < 2; ++w) {
            const int da = ZEF_StringGetValue(1, row[w], a), dc = ZEF_StringGetValue(1, row[w], c);
            const int v = ZEF_StringSetValue(1, row[w], a, dc);
            if (v == row[w] && da != dc)
                continue;
            row[w] = ZEF_StringSetValue(1, v, c, da);
        }
    };
    // The tag counts from 0 and positions from 1: up on the third item, tag 2, swaps positions 2
    // and 3, and down swaps 3 and 4. Down is refused when the next position holds the end code,
    // which would otherwise move up and hide the step. A price tap adds one and goes from 99 back
    // to 1.
    const std::string &key = b->stringTag();
    if (key == "up" && t > 0)
        swap(t, t + 1);
    else if (key == "down" && t < QUEST_STEPS - 1 && ZEF_StringGetValue(1, row[0], t + 2) != 1)
        swap(t + 1, t + 2);
    else if (key == "price")
        row[2] = row[2] + 1 >= PRICE_LIMIT + 1 ? 1 : row[2] + 1;
    // Comes last, because the rebuild removes the item holding the tapped button; neither the
    // button nor its string tag may be used after it.
    showQuestOrder();
}

// Stores the tick of one step in the second number of the quest row. The step codes stay
// untouched, so a step switched off keeps its place in the order and can be switched on again.
void KuiAutoPlay::checkQuestBoxStateEvent(eng::Ref *pSender, eng::CheckBoxEventType type) {
    eng::CheckBox *c = dynamic_cast<eng::CheckBox *>(pSender);
    if (!c || !g_pCoreShell || !g_pGameWorld)
        return;
    const bool bOn = type == eng::CheckBoxEventType::Selected;
    c->setSelected(bOn);
    if (m_nQuestOrderRow < KAutoSettings::TAG_QUEST_ORDER_FIRST || m_nQuestOrderRow > KAutoSettings::TAG_QUEST_ORDER_LAST)
        return;
    int *row = g_PlayerAIBrain.m_Set.m_QuestOrder[m_nQuestOrderRow - KAutoSettings::TAG_QUEST_ORDER_FIRST];
    const int t = c->tag();
    if (t >= 0 && t < QUEST_STEPS)
        row[1] = ZEF_StringSetValue(1, row[1], t + 1, bOn ? 2 : 1);
    showQuestOrder();
}
