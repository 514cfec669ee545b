/*
 * Builds the description popup and holds what its item, skill and state variants share. The create
 * method copies the tapped record and container code into the popup, lets the kind pick which
 * lines are added, and then opens it with the caller's callback. The root frame from init carries
 * the lines made by MakeLine and the button column, which needs CreateButtonGroup before
 * addButtonDesc. PlaceRoot belongs after the buttons, since it reads their count and size to keep
 * frame and column on screen. The static helpers turn amounts, currencies and times into text and
 * look up table rows.
 */
#include "ui/items/desc.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "base/sprintf.h"
#include "base/tab_file.h"
#include "core/world/core_shell.h"
#include "core/world/game_world.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_frame.h"
#include "ui/base/popup_layer.h"
#include "ui/items/desc_layout.h"

namespace {

// Built on first use, so it does not depend on the start-up order of other statics. The reference
// lets ScriptText fill the same map that ClearScriptCache empties.
std::map<std::pair<std::string, int>, std::string> &ScriptCache() {
    static std::map<std::pair<std::string, int>, std::string> s;
    return s;
}

} // namespace

KuiDesc *KuiDesc::create(int nKind, const KUiItemdObject &obj, int nContainer, eng::Ref *pTarget,
                         DialogCallback pCallback) {
    KuiDesc *p = eng::createObject<KuiDesc>();
    if (!p)
        return nullptr;
    // Record and container must be stored before the kind is handled, because the line and button
    // code reads them from the members.
    p->m_Obj = obj;
    p->m_nContainer = nContainer;
    p->m_nButtonCount = 0;
    switch (nKind) {
    case DESC_KIND_ITEM:
        p->addItemDesc();
        break;
    case DESC_KIND_SKILL:
        p->addSkillDesc();
        break;
    case DESC_KIND_STATE:
        p->addStateDesc();
        break;
    default:
        break;
    }
    // Runs for an unknown kind too, so such a popup still opens, with an empty frame.
    p->Opened(pTarget, pCallback);
    return p;
}

bool KuiDesc::init() {
    if (!eng::Layer::init())
        return false;
    m_pRoot = eng::ColorLayer::create(eng::Color4B(0, 30, 19, ROOT_OPACITY));
    if (!m_pRoot)
        return false;
    m_pRoot->setAnchorPoint(DescLayout::Point("KuiDesc.AutoLayout.Anchor.282.0", "AnchorPoint"));
    const eng::Vec2 size = DescLayout::Point("Desc.Root", "Size");
    m_pRoot->setContentSize(eng::Size(size.x, size.y));
    ApplyLayoutToNode(m_pRoot, kPanelsLayoutFile, "Desc.Root");
    // Read back from the node, not from the size above, so whatever the layout section applied is
    // included. MakeLine takes its label width from this value.
    m_RootSize = m_pRoot->contentSize();
    m_RootOrigin = m_pRoot->position();
    addChild(m_pRoot);
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

bool KuiDesc::ccTouchBegan(eng::Touch *, eng::TouchEvent *) {
    // Not claimed: the same touch goes on to what lies below.
    closePopLayer(nullptr);
    return false;
}

void KuiDesc::closePopLayer(eng::Node *pSender) {
    CloseModal(pSender);
}

void KuiDesc::CreateButtonGroup() {
    // Repeated calls keep the first group. If creation fails the pointer stays null and
    // addButtonDesc then adds nothing.
    if (m_pButtons)
        return;
    m_pButtons = KuiAddWidgetLayer(m_pRoot, TOUCH_PRIORITY);
    if (!m_pButtons)
        return;
}

void KuiDesc::addButtonDesc(const char *pLabel, int nAction) {
    if (!m_pButtons)
        return;
    eng::Button *pButton = eng::Button::create(kButtonNormal, kButtonPressed);
    if (!pButton)
        return;
    pButton->setTouchEnabled(true);
    pButton->setTitleFontSize(BUTTON_FONT_SIZE);
    pButton->setTitleText(tcvn2utf8(pLabel ? pLabel : "", 1));
    // One size serves the whole column because the buttons share the same pictures; it keeps its
    // default until a first button exists.
    m_ButtonSize = pButton->contentSize();
    // The column grows downwards from the group's origin: with buttons 40 high, the third one
    // (count 2) sits at y = -80.
    pButton->setPosition(static_cast<float>(DescLayout::Float("Desc.Generated.BQ", "N0")),
                         -(static_cast<float>(m_nButtonCount) * m_ButtonSize.height));
    // The tag is the only link from a button to its action; oktouchEvent hands it to
    // PerformAction.
    pButton->setTag(nAction);
    pButton->addTouchEventListener([this](eng::Ref *s, eng::TouchEventType t) { oktouchEvent(s, t); });
    m_pButtons->addWidget(pButton);
    ++m_nButtonCount;
}

eng::Rect KuiDesc::frameRect() const {
    if (!m_pRoot)
        return eng::Rect();
    const eng::Vec2 p = m_pRoot->position();
    const eng::Size s = m_pRoot->contentSize();
    return eng::Rect(p.x, p.y, s.width, s.height);
}

void KuiDesc::setFramePosition(const eng::Vec2 &p) {
    if (m_pRoot)
        m_pRoot->setPosition(p);
}

// Example: cell (300, 50), frame 200 x 250, three buttons of 80 x 40, visible height 320. x is 300
// - 200 - 80 = 20. The column needs 120, so y rises to 120; the top would then be at 370, so y
// drops by 50 to 70. The top limit is applied last and wins when both cannot hold.
eng::Vec2 KuiDesc::PlaceBesideCell(const eng::Vec2 &cell, const eng::Size &frame, int nButtons, const eng::Size &button,
                                   const eng::Size &visible) {
    float x = cell.x - frame.width;
    if (nButtons > 0)
        x -= button.width;
    x = std::max(0.0f, x);
    float y = cell.y;
    const float column = static_cast<float>(nButtons) * button.height;
    if (y - column < 0)
        y += column - y;
    if (y + frame.height > visible.height)
        y -= y + frame.height - visible.height;
    return eng::Vec2(x, y);
}

void KuiDesc::PlaceRoot(float fWidth, float fHeight, const char *pButtonSection) {
    m_pRoot->setContentSize(eng::Size(fWidth, fHeight));
    m_RootSize = m_pRoot->contentSize();
    if (m_pButtons && pButtonSection)
        m_pButtons->setPosition(
            static_cast<float>(fWidth + KuiLayout::Div(m_ButtonSize.width, DescLayout::Float(pButtonSection, "N0"))),
            static_cast<float>(fHeight - KuiLayout::Div(m_ButtonSize.height, DescLayout::Float(pButtonSection, "N1"))));
    eng::Vec2 cell(m_Obj.fRectX, m_Obj.fRectY);
    // The popup must fit under the visible height with a margin.
    if (cell.y + fHeight > visibleSize.height)
        cell.y = visibleSize.height - fHeight - SCREEN_MARGIN;
    // The margin counts only for a cell lowered just above. Raising the frame for the buttons can
    // use it up again, leaving the bare visible height as the limit.
    m_RootOrigin = PlaceBesideCell(cell, eng::Size(fWidth, fHeight), m_nButtonCount, m_ButtonSize, visibleSize);
    m_pRoot->setPosition(m_RootOrigin);
}

std::string KuiDesc::AmountText(int64_t nAmount) {
    // 64-bit throughout: shop prices are products of a rate and a price.
    if (nAmount < 10000)
        return std::to_string(nAmount);
    // 30000 gives "3 vạn", while 1234567 falls through to "123 vạn 4567". Negative amounts have
    // already returned as plain digits.
    if (nAmount % 10000 == 0)
        return std::to_string(nAmount / 10000) + " " + DescText("vạn");
    return std::to_string(nAmount / 10000) + " " + DescText("vạn") + " " + std::to_string(nAmount % 10000);
}

std::string KuiDesc::CurrencySuffix(int nKind) {
    switch (nKind) {
    case CURRENCY_TEXT_ITEM: {
        // A missing shell or name leaves just the leading space.
        const char *p = g_pCoreShell ? g_pCoreShell->GetTextItemCurrency() : nullptr;
        return std::string(" ") + (p ? p : "");
    }
    case CURRENCY_MONEY:
        return DescText(" lượng");
    case CURRENCY_COIN:
        return DescText(" Xu");
    case CURRENCY_BOUND_COIN:
        return DescText(" Xu khóa");
    case CURRENCY_FORTUNE:
        return DescText(" phúc duyên");
    case CURRENCY_REPUTE:
        return DescText(" danh vọng");
    case CURRENCY_ACCUMULATION:
        return DescText(" tích lũy");
    case CURRENCY_HONOUR:
        return DescText(" vinh dự");
    case CURRENCY_PRESTIGE:
        return DescText(" uy danh");
    default:
        return std::string();
    }
}

// Shifts the seconds by seven hours and breaks them down as UTC, so the device's own time zone has
// no influence: 0 becomes 07:00 on 1 January 1970.
bool KuiDesc::FormatUtc7(int64_t nSeconds, const char *pFormat, char *pOut, size_t nSize) {
    if (!pOut || nSize == 0)
        return false;
    pOut[0] = 0;
    constexpr int64_t kUtc7 = 7 * 3600;
    // Tested before the addition, because overflowing a signed 64-bit value is undefined.
    if (!pFormat || nSeconds > INT64_MAX - kUtc7)
        return false;
    const time_t t = static_cast<time_t>(nSeconds + kUtc7);
    // Catches a time_t too narrow for the shifted value.
    if (static_cast<int64_t>(t) != nSeconds + kUtc7)
        return false;
    struct tm tmLocal = {};
    if (!gmtime_r(&t, &tmLocal))
        return false;
    // Zero means the text did not fit, and the buffer is then unspecified, so it is emptied again.
    // A format that yields no characters also counts as failure.
    if (strftime(pOut, nSize, pFormat, &tmLocal) == 0) {
        pOut[0] = 0;
        return false;
    }
    return true;
}

// Compares text, not numbers, so a cell "007" does not match seed 7. The first matching row wins,
// and -1 means none.
int KuiDesc::FindSeedRow(KTabFile &table, int nSeed) {
    char want[16];
    t_snprintf(want, sizeof want, "%d", nSeed);
    char cell[SCRIPT_TEXT_MAX + 1];
    for (int row = 1; row <= table.GetHeight(); ++row) {
        // Cleared for each row so that text from the previous row cannot be taken for this one.
        cell[0] = 0;
        table.GetString(row, 1, "", cell, sizeof cell);
        if (std::strcmp(cell, want) == 0)
            return row;
    }
    return -1;
}

// The label comes back without a parent, so the caller has to add it; null means it could not be
// made.
eng::Label *KuiDesc::MakeLine(const std::string &tcvn, int nSize, int nAnchor, const eng::Color3B &color,
                              float fFontSize, bool bEncoded) {
    std::string text = tcvn;
    if (bEncoded && !text.empty()) {
        std::string buf = text;
        buf.push_back(0);
        // Encodes a terminated copy in place. The returned length is clamped to the original one,
        // and a negative result gives an empty line.
        const int n = TEncodeText(&buf[0], static_cast<int>(text.size()));
        text.assign(buf.data(), static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(text.size())))));
    }
    const float h0 = static_cast<float>(DescLayout::Float(DescLayout::SizeSection(nSize).c_str(), "H0"));
    eng::Label *p = eng::Label::create(tcvn2utf8(text, 1), kFont, fFontSize, eng::Size(m_RootSize.width, h0),
                                       eng::TextHAlignment::Center, eng::TextVAlignment::Top);
    if (!p)
        return nullptr;
    p->setColor(color);
    p->setAnchorPoint(DescLayout::Point(DescLayout::AnchorSection(nAnchor).c_str(), "AnchorPoint"));
    return p;
}

std::string KuiDesc::ScriptText(const KItem &item) {
    return g_DescScriptLine(item, ScriptCache());
}

void KuiDesc::ClearScriptCache() {
    ScriptCache().clear();
}
