/*
 * Runs a prize draw on a ring of 22 slots around a centre cell. UpdateData() fills the ring with
 * the core shell's text items and pairs them by order with the rates parsed from the opening text.
 * A draw button starts a countdown state that update() advances: the lights speed up, run at full
 * speed, and a result is requested. SetSlidePos() takes that result, marks the winning slot, shows
 * the prize in the centre and lets update() go on with the next draw. Child nodes are found again
 * by name, so the name formats tie these methods together.
 */
#include "ui/items/treasure_chest.h"

#include <cstring>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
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
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_colours.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/spr_frames.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"

namespace {

const char *const kFile = kPanelsLayoutFile;
using namespace KuiColour;
const eng::Color3B kTint(0, 93, 57);
// Runner A lights slots A and A + 11, runner B lights B + 6 and B + 17. Together they cover 0-5,
// 11-16, 6-10 and 17-21, which is each of the 22 slots exactly once.
constexpr int kStepsA = 6; // A runs 0..5
constexpr int kStepsB = 5; // B runs 0..4

// The ring, clockwise from the top-left corner.
const int kRing[KuiTreasureChest::SLOTS][2] = {
    {35, 41},   {94, 41},   {153, 41},  {212, 41},  {271, 41},  {330, 41},  {389, 41},  {389, 100},
    {389, 159}, {389, 218}, {389, 277}, {389, 336}, {330, 336}, {271, 336}, {212, 336}, {153, 336},
    {94, 336},  {35, 336},  {35, 277},  {35, 218},  {35, 159},  {35, 100},
};

// Reads one layout number; the letter picks the section, so 'A' reads from
// "KuiTreasureChest.Generated.A".
double Gen(char cSection, const char *pKey) {
    char section[64];
    t_snprintf(section, sizeof(section), "KuiTreasureChest.Generated.%c", cSection);
    return KuiLayout::Float(kFile, section, pKey);
}

using KuiPanelLayout::Anchor;

// Loads one frame of a picture by its GBK path, lower-cased before the lookup. The size and frame
// count that come back are not needed here.
eng::Texture *Frame(const std::string &gbkPath, int nFrame) {
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(g_LowerAscii(gbkPath).c_str(), nFrame, &w, &h, &frames, nullptr, 1, 0);
}

// For paths written in this source as UTF-8; item records go to Frame() directly.
eng::Texture *UtfFrame(const char *pUtf8Path, int nFrame) {
    return Frame(utf2gbk(pUtf8Path), nFrame);
}

// Both the comma and the point count as part of a number, so "12,5%" and "12.5%" are each read
// whole.
bool IsRateChar(char c) {
    return (c >= '0' && c <= '9') || c == ',' || c == '.';
}

// Builds the name of a child node. The formats used here need at most 22 characters even with a
// ten-digit number, well within the buffer.
std::string Key(const char *pFormat, unsigned u) {
    char key[48];
    t_snprintf(key, sizeof(key), pFormat, u);
    return key;
}

} // namespace

// Collects up to 22 percentages from the text in reading order, each with its '%' sign, and
// returns how many were found. pRates must point to SLOTS strings; all are cleared first, even for
// a null text. From "Prizes 50%\n\nA 5% B 12,5%" it yields "5%" and "12,5%" and returns 2.
int KuiTreasureChest::ParseRewardRates(const char *pText, size_t nLen, std::string *pRates) {
    for (int i = 0; i < SLOTS; ++i)
        pRates[i].clear();
    if (!pText)
        return 0;
    // The rates begin after the first empty line, so percentages in the introduction are not
    // counted. Without an empty line the whole text is searched.
    size_t start = 0;
    // Written as i + 1 < nLen because nLen - 1 would wrap around for an empty text.
    for (size_t i = 0; i + 1 < nLen; ++i)
        if (pText[i] == '\n' && pText[i + 1] == '\n') {
            start = i + 2;
            break;
        }
    int n = 0;
    for (size_t i = start; i < nLen && n < SLOTS; ++i) {
        // A '%' counts only with a digit, comma or point right before it, so "5 %" is skipped. The
        // test for i == start keeps the look back from reaching in front of the searched part.
        if (pText[i] != '%' || i == start || !IsRateChar(pText[i - 1]))
            continue;
        // Walks back to the first character of the number, never past start.
        size_t j = i;
        while (j > start && IsRateChar(pText[j - 1]))
            --j;
        pRates[n++].assign(pText + j, i + 1 - j);
    }
    return n;
}

eng::Vec2 KuiTreasureChest::SlotPoint(int nSlot) {
    // A slot outside the ring gives the default point instead of reading past the table.
    if (nSlot < 0 || nSlot >= SLOTS)
        return eng::Vec2();
    return eng::Vec2(static_cast<float>(kRing[nSlot][0]), static_cast<float>(kRing[nSlot][1]));
}

KuiTreasureChest *KuiTreasureChest::create(const char *pText, eng::Ref *pTarget, DialogCallback pCallback) {
    // Without its buttons the chest could neither draw nor be closed.
    return Open<KuiTreasureChest>(pTarget, pCallback, g_pCoreShell != nullptr,
                                  [&](KuiTreasureChest *q) { return q->addDialogData(pText); });
}

// Loads and places the background and remembers its size and position, which getRect() and the
// slot layout use later.
bool KuiTreasureChest::init() {
    if (!eng::Layer::init())
        return false;
    m_screen = eng::Director::instance().winSize();
    eng::Texture *pTexture = UtfFrame(kBackground, 0);
    if (!pTexture)
        return false;
    m_pBackground = eng::Sprite::createWithTexture(pTexture);
    if (!m_pBackground)
        return false;
    m_pBackground->setPosition(static_cast<float>(KuiLayout::Div(m_screen.width, Gen('A', "A")) - Gen('A', "B")),
                               static_cast<float>(KuiLayout::Div(m_screen.height, Gen('A', "C"))));
    m_pBackground->setScale(static_cast<float>(KuiLayout::Float(kFile, "KuiTreasureChest.GeneratedScale.A", "A")));
    addChild(m_pBackground);
    m_panelSize = m_pBackground->contentSize();
    m_panelOrigin = m_pBackground->position();
    // Touches are taken only after every step that can fail.
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

bool KuiTreasureChest::addDialogData(const char *pText) {
    if (!g_pCoreShell)
        return true;
    // The rates have to be parsed before UpdateData() at the end of this method, which creates
    // their labels.
    ParseRewardRates(pText, pText ? std::strlen(pText) : 0, m_Rates);
    const float W = m_panelSize.width, H = m_panelSize.height;
    auto callback = [this](eng::Ref *s) { buttonCallBackFunc(s); };

    // What differs between the two draw buttons: tag, title, colour and the layout letters for the
    // button and for its title.
    struct DrawButton {
        int nTag;
        char cPlace, cTitle;
        const char *pTitle;
        const char *pAnchor;
        eng::Color3B colour;
    };
    const DrawButton draws[] = {
        {BUTTON_START, 'B', 'C', "Bắt đầu", "KuiTreasureChest.AutoLayout.Anchor.150.0", eng::Color3B(0, 255, 0)},
        {BUTTON_TEN, 'D', 'E', "Mở 10 lần", "KuiTreasureChest.AutoLayout.Anchor.170.0", kYellow},
    };
    eng::MenuItemSprite *items[3] = {};
    for (int i = 0; i < 2; ++i) {
        const DrawButton &d = draws[i];
        eng::MenuItemSprite *b = g_MakeSprButton(kDrawButton, callback);
        // Any missing button gives up the chest; a missing title only leaves its button blank.
        if (!b)
            return false;
        b->setTag(d.nTag);
        b->setPosition(static_cast<float>(Gen(d.cPlace, "A")),
                       static_cast<float>(KuiLayout::Div(H, Gen(d.cPlace, "B")) + Gen(d.cPlace, "C")));
        if (eng::Label *t = eng::Label::create(d.pTitle, KItemGrid::kLabelFont, LABEL_FONT_SIZE, b->contentSize(),
                                               eng::TextHAlignment::Center, eng::TextVAlignment::Center)) {
            t->setAnchorPoint(Anchor(d.pAnchor));
            t->setPosition(static_cast<float>(Gen(d.cTitle, "A")), static_cast<float>(Gen(d.cTitle, "B")));
            t->setColor(d.colour);
            b->addChild(t);
        }
        items[i] = b;
    }
    eng::MenuItemSprite *pClose = g_MakeSprButton(kCloseButton, callback);
    if (!pClose)
        return false;
    pClose->setTag(BUTTON_CLOSE);
    pClose->setPosition(static_cast<float>(Gen('F', "A")), static_cast<float>(Gen('F', "B")));
    items[2] = pClose;
    eng::Menu *pMenu = eng::Menu::create({items[0], items[1], items[2]});
    if (!pMenu)
        return false;
    pMenu->setPosition(static_cast<float>(KuiLayout::Div(W, Gen('G', "A"))), static_cast<float>(Gen('G', "B")));
    m_pBackground->addChild(pMenu);
    // The ring is filled last, once the rates are parsed and the menu is in place.
    UpdateData();
    return true;
}

// nIndex must be a valid index into Item. If the item's own picture cannot be loaded, the
// unknown-item picture stands in, and failing that an empty sprite.
eng::Node *KuiTreasureChest::MakeItemPicture(int nIndex) {
    const KItem &item = Item[nIndex];
    // The length is limited to the field's size, so a name that fills the array without a closing
    // zero is not read past its end.
    const std::string path(item.m_szImageName, strnlen(item.m_szImageName, sizeof(item.m_szImageName)));
    eng::Texture *t = path.empty() ? nullptr : Frame(path, 0);
    if (!t)
        t = Frame("\\spr\\item\\unknown.spr", 0);
    return t ? eng::Sprite::createWithTexture(t) : eng::Sprite::create();
}

namespace {
// A picture of several cells shrunk into one, as the item grids do; a size of 0 keeps its axis.
void ScalePicture(eng::Node *p, const KItem &item) {
    // Each axis is scaled by itself: with a cell of 40 and a cell width of 30, a picture two cells
    // wide gets 40 / 60, about 0.67. The tests for 0 also prevent a division by zero.
    const int cell = KItemGrid::CellSize(), cw = KItemGrid::CellWidth(), ch = KItemGrid::CellHeight();
    if (item.m_btPicWidth != 1 && item.m_btPicWidth != 0 && cw != 0)
        p->setScaleX(static_cast<float>(cell) / static_cast<float>(item.m_btPicWidth * cw));
    if (item.m_btPicHeight != 1 && item.m_btPicHeight != 0 && ch != 0)
        p->setScaleY(static_cast<float>(cell) / static_cast<float>(item.m_btPicHeight * ch));
}
} // namespace

// Fills the count label of a ring slot or of the centre from the item's record.
void KuiTreasureChest::SetCountLabel(eng::Node *pNode, int nIndex) {
    KuiShowItemCount(dynamic_cast<eng::Label *>(pNode), Item[nIndex]);
}

// Removes all nodes of one slot. Picture, tint and border are named by item index, the count by
// the item's ID and the rate by slot number, so this must run while the slot still holds its
// index.
void KuiTreasureChest::RemoveSlotNodes(int nSlot) {
    const unsigned index = static_cast<unsigned>(m_Slots[nSlot].nIndex);
    m_pBackground->removeChildByName(Key("item_%u", index), true);
    m_pBackground->removeChildByName(Key("item_%u_color", index), true);
    m_pBackground->removeChildByName(Key("item_%u_border", index), true);
    m_pBackground->removeChildByName(Key("item_%u_stack", Item[m_Slots[nSlot].nIndex].GetID()), true);
    m_pBackground->removeChildByName(Key("reward_rate_%u", static_cast<unsigned>(nSlot)), true);
}

// Rebuilds the ring and empties the centre. Old nodes go first, before the shell is asked, so
// without a shell or without items the ring ends up empty.
void KuiTreasureChest::UpdateData() {
    if (!m_pBackground)
        return;
    for (int i = 0; i < SLOTS; ++i) {
        // The nodes are removed before the index is zeroed, because their names are built from it.
        if (g_IsGridItemIndex(m_Slots[i].nIndex))
            RemoveSlotNodes(i);
        m_Slots[i].nIndex = 0;
    }
    for (const char *name : {"treasure", "treasure_color", "treasure_stack"})
        m_pBackground->removeChildByName(name, true);
    m_Centre.nIndex = 0;
    if (!g_pCoreShell)
        return;
    // The first call, without a buffer, asks for the number of records; the second fills them in.
    // The number filled is then cut to the size of the buffer in case the second answer is larger.
    const unsigned count = g_pCoreShell->GetGameData(CORE_DATA_TEXT_ITEMS, 0, 0);
    if (count == 0)
        return;
    std::vector<KUiDraggedObject> records(count);
    unsigned filled = g_pCoreShell->GetGameData(CORE_DATA_TEXT_ITEMS, reinterpret_cast<uintptr_t>(records.data()), 0);
    if (filled > count)
        filled = count;
    const float H = m_panelSize.height;
    // The ring holds 22 prizes; further records are ignored.
    for (unsigned i = 0; i < filled && i < static_cast<unsigned>(SLOTS); ++i) {
        const KUiDraggedObject &r = records[i];
        // An unusable record leaves its slot empty but still uses up its position, so later
        // records keep their own slot and rate.
        if (!g_IsGridItemIndex(r.nIndex))
            continue;
        const KItem &item = Item[r.nIndex];
        const float w = SLOT_SIZE, h = SLOT_SIZE;
        // The table holds top-left corners with y counted downwards; 30 more on each axis gives
        // the middle. Slot 7 at (389, 100) has its middle at (419, 130), which is drawn at (419, H
        // - 130).
        const float cx = static_cast<float>(kRing[i][0] + 30), cy = static_cast<float>(kRing[i][1] + 30);
        const unsigned index = static_cast<unsigned>(r.nIndex);
        // Nodes are reused by name, so two records with the same item index share one picture, and
        // it ends up at the later slot.
        eng::Node *pPicture = m_pBackground->childByName(Key("item_%u", index));
        if (!pPicture) {
            pPicture = MakeItemPicture(r.nIndex);
            if (!pPicture)
                continue;
            ScalePicture(pPicture, item);
            m_pBackground->addChild(pPicture, 1, Key("item_%u", index));
        }
        // The record that touches and draws work with; the third value is the slot's number on the
        // ring.
        m_Slots[i] = KUiItemdObject{
            r.nKind, r.nIndex, static_cast<int>(i), r.nX, r.nY, r.nWidth, r.nHeight, ITEM_UI_CONTAINER_BAG, 0, 0, 0, 0};
        eng::Node *pTint = m_pBackground->childByName(Key("item_%u_color", index));
        if (!pTint) {
            eng::ColorLayer *p = eng::ColorLayer::create(eng::Color4B(kTint.r, kTint.g, kTint.b, TINT_ALPHA), w, h);
            if (p) {
                p->setAnchorPoint(Anchor("KuiTreasureChest.AutoLayout.Anchor.607.0"));
                m_pBackground->addChild(p, 0, Key("item_%u_color", index));
                pTint = p;
            }
        }
        pPicture->setPosition(cx, H - cy);
        const eng::Vec2 tint(static_cast<float>(cx - KuiLayout::Div(w, Gen('J', "A"))),
                             static_cast<float>(H - cy - KuiLayout::Div(h, Gen('J', "B"))));
        if (pTint)
            pTint->setPosition(tint);
        // The border is the slot's light. It starts hidden, and update() and Light() switch it on.
        // Drawing order from the back is tint, picture, border and count, then rate.
        if (!m_pBackground->childByName(Key("item_%u_border", index))) {
            if (eng::Texture *t = UtfFrame(kSlideFrame, 0))
                if (eng::Sprite *s = eng::Sprite::createWithTexture(t)) {
                    s->setPosition(cx, H - cy);
                    s->setVisible(false);
                    m_pBackground->addChild(s, 2, Key("item_%u_border", index));
                }
        }
        const std::string stackKey = Key("item_%u_stack", item.GetID());
        eng::Node *pStack = m_pBackground->childByName(stackKey);
        if (!pStack) {
            if (eng::Label *l = eng::Label::create("", KItemGrid::kLabelFont, LABEL_FONT_SIZE)) {
                l->setAnchorPoint(Anchor("KuiTreasureChest.AutoLayout.Anchor.641.0"));
                m_pBackground->addChild(l, 2, stackKey);
                pStack = l;
            }
        }
        if (pStack) {
            SetCountLabel(pStack, r.nIndex);
            pStack->setPosition(static_cast<float>(tint.x + Gen('L', "A")), static_cast<float>(tint.y + Gen('L', "B")));
        }
        // Rates match slots by position: the first percentage in the text belongs to slot 0. A
        // slot without one gets no label.
        if (!m_Rates[i].empty()) {
            const std::string rateKey = Key("reward_rate_%u", i);
            auto *pRate = dynamic_cast<eng::Label *>(m_pBackground->childByName(rateKey));
            if (!pRate) {
                pRate = eng::Label::create(m_Rates[i], KItemGrid::kLabelFont, RATE_FONT_SIZE);
                if (pRate) {
                    // Anchored at its own top right corner, the label ends 3 units inside the
                    // tint's top right corner and grows to the left with longer text.
                    pRate->setAnchorPoint(eng::Vec2(1, 1));
                    pRate->setColor(kYellow);
                    m_pBackground->addChild(pRate, 3, rateKey);
                }
            }
            if (pRate) {
                pRate->setString(m_Rates[i]);
                pRate->setPosition(tint.x + w - 3, tint.y + h - 3);
            }
        }
    }
}

// The light of a slot, or null for a slot number out of range or a slot without an item. Callers
// rely on the null to skip empty slots.
eng::Node *KuiTreasureChest::frame(int nSlot) const {
    if (nSlot < 0 || nSlot >= SLOTS || !g_IsGridItemIndex(m_Slots[nSlot].nIndex) || !m_pBackground)
        return nullptr;
    return m_pBackground->childByName(Key("item_%u_border", static_cast<unsigned>(m_Slots[nSlot].nIndex)));
}

// Puts out the lights of earlier wins and removes the centre prize before a new run. m_Centre
// keeps its record, but ccTouchBegan() skips it once its tint is gone.
void KuiTreasureChest::Clear() {
    for (int i = 0; i < SLOTS; ++i) {
        m_bLit[i] = false;
        if (eng::Node *f = frame(i))
            f->setColor(kWhite);
    }
    if (m_pBackground)
        for (const char *name : {"treasure", "treasure_color", "treasure_stack"})
            m_pBackground->removeChildByName(name, true);
}

void KuiTreasureChest::buttonCallBackFunc(eng::Ref *pSender) {
    eng::Node *b = dynamic_cast<eng::Node *>(pSender);
    if (!b)
        return;
    switch (b->tag()) {
    case BUTTON_START:
    case BUTTON_TEN:
        // Above 0 means draws are still running, so further presses are ignored until they finish.
        // 0 means just finished and -1 idle; both allow a new start.
        if (m_nDrawsLeft > 0)
            return;
        Clear();
        m_nDrawsLeft = b->tag() == BUTTON_START ? 1 : TEN_DRAWS;
        m_nStepA = m_nStepB = 0;
        // Pace and delay start equal, which puts update() into its run-up phase.
        m_nPace = RUN_UP_PACE;
        m_nDelay = RUN_UP_PACE;
        break;
    case BUTTON_CLOSE:
        closePopLayer(pSender);
        break;
    default:
        break;
    }
}

// Moves both runners on by one step, each wrapping at its own length. Runner A returns to its
// start after 6 steps and runner B after 5.
void KuiTreasureChest::StepRunners() {
    if (++m_nStepA >= kStepsA)
        m_nStepA = 0;
    if (++m_nStepB >= kStepsB)
        m_nStepB = 0;
}

void KuiTreasureChest::Light() {
    // The largest slots are 5 + 11 = 16 and 4 + 17 = 21, so the table of 22 is not overrun. Slots
    // already won are left out, as update() has shown them.
    for (int s : {m_nStepA, m_nStepA + 11, m_nStepB + 6, m_nStepB + 17})
        if (!m_bLit[s])
            if (eng::Node *f = frame(s))
                f->setVisible(true);
}

// Advances the draw by one tick. With draws left, a delay at pace 0 is the pause after a win, a
// delay at a higher pace is the run-up, and no delay means full speed.
void KuiTreasureChest::update(float) {
    if (!m_bOpen || !g_pCoreShell)
        return;
    // Resets each light to its won state first, so a runner's light lasts for one tick unless
    // Light() shows it again.
    for (int i = 0; i < SLOTS; ++i)
        if (eng::Node *f = frame(i))
            f->setVisible(m_bLit[i]);
    if (m_nDrawsLeft > 0) {
        // During the pause after a win the runners stand still and dark; only the slots already
        // won stay lit.
        if (m_nDelay > 0 && m_nPace == 0) {
            --m_nDelay;
            return;
        }
        if (m_nDelay > 0) {
            // The run-up steps ever faster, since each wait is one tick shorter than the last.
            // Starting from a pace of 4, the steps come after 4, 3, 2 and 1 ticks, 10 in all, and
            // then pace and delay are both 0.
            if (--m_nDelay == 0) {
                if (++m_nStepA >= kStepsA)
                    m_nStepA = 0;
                --m_nPace;
                m_nDelay = m_nPace;
                if (++m_nStepB >= kStepsB)
                    m_nStepB = 0;
            }
        } else {
            StepRunners();
            // At full speed the pace counts the steps until the result is requested, once per
            // draw. The runners then keep going until SetSlidePos() answers. Setting the pace back
            // to 0 matters, as that is how the coming delay is recognised as a win pause.
            if (!m_bRequested && ++m_nPace > ASK_AFTER_STEPS) {
                g_pCoreShell->OperationRequest(CORE_OP_TREASURE_CHEST_RESULT, 0, 0);
                m_nPace = 0;
                m_bRequested = true;
            }
        }
        Light();
    } else if (m_nDrawsLeft == 0) {
        m_nPace = 0;
        m_nDrawsLeft = -1;
    }
}

// Takes the result of one draw: a slot number, or -1 to end the run with no further draws. Other
// values change nothing.
void KuiTreasureChest::SetSlidePos(int nPosition) {
    if (nPosition < -1 || nPosition >= SLOTS)
        return;
    // Allows the next request. In a run of ten, the following draw starts at full speed after the
    // pause, without another run-up.
    m_bRequested = false;
    if (nPosition == -1) {
        m_nPace = 0;
        m_nDrawsLeft = 0;
        return;
    }
    // Only the newest win is yellow. Earlier wins of the same run stay lit through m_bLit but turn
    // white.
    for (int i = 0; i < SLOTS; ++i)
        if (eng::Node *f = frame(i))
            f->setColor(i == nPosition ? kYellow : kWhite);
    m_bLit[nPosition] = true;
    m_nDelay = WIN_PAUSE;
    // The win is counted even if the slot holds no item to show in the centre.
    --m_nDrawsLeft;
    const KUiItemdObject &won = m_Slots[nPosition];
    if (!g_IsGridItemIndex(won.nIndex) || !m_pBackground)
        return;
    const float H = m_panelSize.height;
    const KItem &item = Item[won.nIndex];
    auto *pPicture = dynamic_cast<eng::Sprite *>(m_pBackground->childByName("treasure"));
    // A centre picture from an earlier draw is kept and only given the new item's texture.
    if (pPicture) {
        auto *pNew = dynamic_cast<eng::Sprite *>(MakeItemPicture(won.nIndex));
        if (pNew && pNew->texture())
            pPicture->setTexture(pNew->texture());
        // The scale of the previous prize has to go first, because ScalePicture() leaves an axis
        // alone when the item measures 0 or 1 cells there.
        pPicture->setScale(1);
    } else {
        pPicture = dynamic_cast<eng::Sprite *>(MakeItemPicture(won.nIndex));
        if (pPicture)
            m_pBackground->addChild(pPicture, 1, std::string("treasure"));
    }
    if (pPicture) {
        ScalePicture(pPicture, item);
        pPicture->setPosition(CENTRE_X, H - CENTRE_Y);
    }
    // Makes the centre cell answer touches with the same item as the winning slot.
    m_Centre = KUiItemdObject{won.nKind, won.nIndex, 0, won.nX, won.nY, won.nWidth, won.nHeight, ITEM_UI_CONTAINER_BAG,
                              0,         0,          0, 0};
    // The tint is placed once and reused for later wins, as the centre never moves.
    eng::Node *pTint = m_pBackground->childByName("treasure_color");
    if (!pTint) {
        eng::ColorLayer *p =
            eng::ColorLayer::create(eng::Color4B(kTint.r, kTint.g, kTint.b, TINT_ALPHA), CENTRE_SIZE, CENTRE_SIZE);
        if (p) {
            p->setAnchorPoint(Anchor("KuiTreasureChest.AutoLayout.Anchor.762.0"));
            p->setPosition(static_cast<float>(CENTRE_X - KuiLayout::Div(CENTRE_SIZE, Gen('N', "A"))),
                           static_cast<float>(H - CENTRE_Y - KuiLayout::Div(CENTRE_SIZE, Gen('N', "B"))));
            m_pBackground->addChild(p, 0, std::string("treasure_color"));
            pTint = p;
        }
    }
    // The centre has its own count label, so the ring's stays with its slot.
    eng::Node *pStack = m_pBackground->childByName("treasure_stack");
    if (!pStack) {
        if (eng::Label *l = eng::Label::create("", KItemGrid::kLabelFont, LABEL_FONT_SIZE)) {
            l->setAnchorPoint(Anchor("KuiTreasureChest.AutoLayout.Anchor.780.0"));
            m_pBackground->addChild(l, 2, std::string("treasure_stack"));
            pStack = l;
        }
    }
    if (pStack) {
        SetCountLabel(pStack, won.nIndex);
        // The count is placed relative to the tint, so without a tint it keeps its position.
        if (pTint)
            pStack->setPosition(static_cast<float>(pTint->position().x + Gen('O', "A")),
                                static_cast<float>(pTint->position().y + Gen('O', "B")));
    }
}

eng::Rect KuiTreasureChest::getRect(const eng::Node *pNode, int) const {
    // Child positions count from the background's lower left corner while the remembered origin is
    // its middle, hence half the size is taken off. With the origin at (480, 320) and a size of
    // 480 x 400, a child at (10, 20) starts at (250, 140).
    const float dx = m_panelOrigin.x - m_panelSize.width / 2, dy = m_panelOrigin.y - m_panelSize.height / 2;
    return eng::Rect(pNode->position().x + dx, pNode->position().y + dy, pNode->contentSize().width,
                     pNode->contentSize().height);
}

bool KuiTreasureChest::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    const eng::Vec2 location = pTouch->location();
    if (!m_pBackground)
        return false;
    // Tests one cell by its tint's rectangle. A hit turns the picture yellow and asks for the
    // item's description, a miss turns it white again.
    auto test = [&](KUiItemdObject &obj, eng::Node *pTint, eng::Node *pPicture) {
        if (!pTint)
            return;
        const eng::Rect r = getRect(pTint, 0);
        if (r.contains(location) && pPicture) {
            pPicture->setColor(kYellow);
            KuiTouchedCell(obj, r);
            g_RequestItemDesc(DESC_KIND_ITEM, obj, DESC_SOURCE_NONE);
        } else if (pPicture) {
            pPicture->setColor(kWhite);
        }
    };
    // All slots are tested without stopping at a hit, so the highlight of an earlier touch is
    // cleared as well.
    for (KUiItemdObject &obj : m_Slots) {
        if (!g_IsGridItemIndex(obj.nIndex))
            continue;
        const unsigned index = static_cast<unsigned>(obj.nIndex);
        test(obj, m_pBackground->childByName(Key("item_%u_color", index)),
             m_pBackground->childByName(Key("item_%u", index)));
    }
    if (g_IsGridItemIndex(m_Centre.nIndex))
        test(m_Centre, m_pBackground->childByName("treasure_color"), m_pBackground->childByName("treasure"));
    // Touches on the background are claimed whether or not they hit an item; those outside it are
    // not.
    const eng::Vec2 p = m_pBackground->convertToNodeSpace(location);
    const eng::Size s = m_pBackground->contentSize();
    return eng::Rect(0, 0, s.width, s.height).contains(p);
}

void KuiTreasureChest::closePopLayer(eng::Ref *pSender) {
    // The pressed button is handed on as the sender; a sender that is not a node becomes null.
    CloseModal(dynamic_cast<eng::Node *>(pSender));
}
