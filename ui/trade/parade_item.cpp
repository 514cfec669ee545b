/*
 * Shows a player's record in a modal panel: portrait, text labels and a grid of equipment slots
 * whose items can be tapped for a description. create copies the record, builds the fixed parts in
 * addDialogData and then fills them through UpdateData. The texts come from the record, but the
 * equipment is asked from the core shell and passes through UpdateEquip to AddEquipBox. Slot nodes
 * are children of the background found again by name, and m_nSlotItems keeps the item index that
 * ccTouchBegan hands to the description opener.
 */
#include "ui/trade/parade_item.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "base/tab_file.h"
#include "core/player/item.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/touch_dispatcher.h"
#include "ui/base/desc_opener.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/panel_layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/ui_base.h"
#include "ui/items/border_light.h"
#include "ui/items/item_grid.h"
#include "ui/items/item_window.h"

namespace {

const char *const kFile = kPanelsLayoutFile;

// Indexed by slot row, the number a region record carries in nY. Each name is also the slot's
// child node name and the end of its layout section: row 6 gives "Ring1", "Ring1_color" and
// "ParadeItem.Equip.Ring1". Renaming an entry therefore needs the same change in the layout file.
const char *const kSlotNames[KuiParadeItem::SLOT_COUNT] = {
    "Cap",   "Weapon", "Necklace", "Bangle", "Cloth",  "Sash",   "Ring1", "Ring2", "Pendant",
    "Shoes", "Horse",  "Mask",     "Mantle", "Signet", "Shipin", "Hoods", "Coat",  "Book",
};

enum { MARK_CANNOT_EQUIP = 1, REGION_KIND_ITEM = 4 };

using KuiPanelLayout::G;

// Joins four bytes with the lowest first, so the offset need not be aligned and the host's byte
// order does not matter. Bytes 44, 1, 0, 0 give 300, and four bytes of 255 give -1. The casts to
// unsigned come before the shifts, because shifting a high byte by 24 in a signed int could
// overflow. The caller must leave four bytes of Data from nOffset on.
int32_t ReadInt(const KUiPlayerParade &r, int nOffset) {
    const uint8_t *p = r.Data + nOffset;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A text field read within its room only; the server may leave it unterminated.
std::string ReadText(const KUiPlayerParade &r, int nOffset, size_t nSize) {
    const char *p = reinterpret_cast<const char *>(r.Data + nOffset);
    const void *pEnd = std::memchr(p, 0, nSize);
    return std::string(p, pEnd ? static_cast<const char *>(pEnd) - p : nSize);
}

std::string Number(int n) {
    return std::to_string(n);
}

} // namespace

KuiParadeItem *KuiParadeItem::create(const KUiPlayerParade *pRecord, eng::Ref *pTarget, DialogCallback pCallback) {
    if (!pRecord)
        return nullptr;
    KuiParadeItem *p = Open<KuiParadeItem>(pTarget, pCallback, true, [&](KuiParadeItem *q) {
        // The copy has to come first, since addDialogData reads the body and portrait numbers from
        // m_Record.
        q->m_Record = *pRecord;
        return q->addDialogData();
    });
    // Runs after the setup because it writes into labels and a background that addDialogData
    // creates.
    if (p)
        p->UpdateData(&p->m_Record);
    return p;
}

bool KuiParadeItem::init() {
    if (!eng::Layer::init())
        return false;
    TakeTouches(TOUCH_PRIORITY);
    return true;
}

// Builds the parts that do not change with later updates. A missing background, close button or
// menu fails the setup, while a missing portrait, frame or single label is tolerated. Without a
// core shell it succeeds with nothing built, which is why the other methods test m_pBackground and
// the label pointers before using them.
bool KuiParadeItem::addDialogData() {
    if (!g_pCoreShell)
        return true;
    const eng::Size win = eng::Director::instance().winSize();
    // Any body number other than 0 selects the male picture.
    m_BackgroundFile = ReadInt(m_Record, PARADE_BODY) ? kMale : kFemale;
    m_pBackground = eng::Sprite::create(m_BackgroundFile);
    if (!m_pBackground)
        return false;
    m_pBackground->setPosition(static_cast<float>(KuiLayout::Div(win.width, G("KuiParadeItem.Generated.A", "A"))),
                               static_cast<float>(KuiLayout::Div(win.height, G("KuiParadeItem.Generated.A", "B"))));
    addChild(m_pBackground);
    // Cached after setPosition, because getRect computes screen positions from these two values.
    // Moving or resizing the background later would need them refreshed.
    m_BgSize = m_pBackground->contentSize();
    m_BgOrigin = m_pBackground->position();

    eng::MenuItemSprite *pClose = g_MakeSprButton(kClose, [this](eng::Ref *s) { closePopLayer(s); });
    // In this class only the button's callback reaches closePopLayer, so the panel is not built
    // without it.
    if (!pClose)
        return false;
    pClose->setPosition(static_cast<float>(G("KuiParadeItem.Generated.B", "A")),
                        static_cast<float>(G("KuiParadeItem.Generated.B", "B")));
    pClose->setScale(static_cast<float>(G("KuiParadeItem.GeneratedScale.A", "A")));
    eng::Menu *pMenu = eng::Menu::create({pClose});
    if (!pMenu)
        return false;
    pMenu->setPosition(static_cast<float>(KuiLayout::Div(m_BgSize.width, G("KuiParadeItem.Generated.C", "A"))),
                       static_cast<float>(G("KuiParadeItem.Generated.C", "B")));
    m_pBackground->addChild(pMenu);

    char face[FACE_PATH_SIZE] = {};
    if (g_UiBase.GetCurFacePath(ReadInt(m_Record, PARADE_PORTRAIT), face, sizeof face))
        if (eng::Node *pFace = g_MakeSprFrame(face, 0)) {
            pFace->setAnchorPoint(KuiLayout::Point(kFile, "KuiParadeItem.AutoLayout.Anchor.155.0", "AnchorPoint"));
            // The layout counts this distance from the top edge while node positions count from
            // the bottom, hence the subtraction from the background's height.
            pFace->setPosition(static_cast<float>(G("KuiParadeItem.Generated.D", "A")),
                               static_cast<float>(m_BgSize.height - G("KuiParadeItem.Generated.D", "B")));
            pFace->setScale(static_cast<float>(G("KuiParadeItem.Generated.U", "A")));
            m_pBackground->addChild(pFace);
        }

    m_pFrame = dynamic_cast<eng::Sprite *>(g_MakeSprFrame(kFrame, 0));
    // The labels are created below this point, so without the frame they stay null and
    // UpdateBaseData skips them. Equipment slots still work, as they hang on the background.
    if (!m_pFrame)
        return true;
    m_pFrame->setAnchorPoint(KuiLayout::Point(kFile, "KuiParadeItem.AutoLayout.Anchor.168.0", "AnchorPoint"));
    m_pFrame->setPosition(static_cast<float>(G("KuiParadeItem.Generated.E", "A")),
                          static_cast<float>(G("KuiParadeItem.Generated.E", "B")));
    m_pBackground->addChild(m_pFrame);

    // Row i creates m_pLabels[i], which UpdateBaseData addresses by the LABEL_ constants, so the
    // rows must keep that order. nAnchor is part of a layout key: 175 leads to
    // "KuiParadeItem.AutoLayout.Anchor.175.0".
    struct {
        int nAnchor;
        const char *pSection;
        eng::Color3B colour;
    } const rows[LABEL_COUNT] = {
        {175, "KuiParadeItem.Generated.F", {0, 255, 0}},    {181, "KuiParadeItem.Generated.G", {255, 217, 78}},
        {187, "KuiParadeItem.Generated.H", {255, 217, 78}}, {193, "KuiParadeItem.Generated.I", {0, 255, 0}},
        {199, "KuiParadeItem.Generated.J", {0, 255, 0}},    {205, "KuiParadeItem.Generated.K", {0, 255, 0}},
        {217, "KuiParadeItem.Generated.M", {0, 255, 0}},    {223, "KuiParadeItem.Generated.N", {0, 255, 0}},
        {230, "KuiParadeItem.Generated.O", {0, 255, 0}},
    };
    for (int i = 0; i < LABEL_COUNT; ++i) {
        eng::Label *p = eng::Label::create("", kFont, FONT_SIZE);
        if (!p)
            continue;
        char anchor[64];
        t_snprintf(anchor, sizeof anchor, "KuiParadeItem.AutoLayout.Anchor.%d.0", rows[i].nAnchor);
        p->setAnchorPoint(KuiLayout::Point(kFile, anchor, "AnchorPoint"));
        p->setColor(rows[i].colour);
        const char *s = rows[i].pSection;
        // The last label takes its position straight from the layout; the others derive y from the
        // background's height and add the offset C.
        if (i == LABEL_COUNT - 1)
            p->setPosition(static_cast<float>(G(s, "A")), static_cast<float>(G(s, "B")));
        else
            p->setPosition(static_cast<float>(G(s, "A")),
                           static_cast<float>(KuiLayout::Div(m_BgSize.height, G(s, "B")) + G(s, "C")));
        m_pBackground->addChild(p);
        m_pLabels[i] = p;
    }
    return true;
}

// Can be called again to refresh the panel: labels are overwritten in place and slots are found by
// name. The record supplies only the texts, so m_Record is not replaced here.
void KuiParadeItem::UpdateData(const KUiPlayerParade *pRecord) {
    if (!pRecord)
        return;
    UpdateBaseData(pRecord);
    UpdateAllEquips();
}

void KuiParadeItem::UpdateBaseData(const KUiPlayerParade *pRecord) {
    if (!pRecord)
        return;
    const KUiPlayerParade &r = *pRecord;
    // A label that could not be created is passed over, so one failure does not stop the remaining
    // texts.
    auto set = [this](int n, const std::string &utf8) {
        if (m_pLabels[n])
            m_pLabels[n]->setString(utf8);
    };
    set(LABEL_NAME, tcvn2utf8(ReadText(r, PARADE_NAME, PARADE_NAME_SIZE), 1));
    char rank[RANK_TEXT_SIZE] = {};
    char key[16];
    // The rank number in decimal is the row key of the rank table, so rank 12 looks up "12".
    // Sixteen bytes hold any 32-bit number with its sign and terminator.
    t_snprintf(key, sizeof key, "%d", ReadInt(r, PARADE_RANK));
    g_RankTabSetting.GetString(key, "RANKSTR", "", rank, sizeof rank);
    set(LABEL_RANK, tcvn2utf8(std::string(rank, strnlen(rank, sizeof rank)), 1));
    const std::string guild = ReadText(r, PARADE_GUILD, PARADE_GUILD_SIZE);
    set(LABEL_GUILD, guild.empty() ? std::string("Chưa vào bang") : tcvn2utf8(guild, 1));
    // Zero is shown as a question mark for this value, while the numbers below are printed even
    // when they are 0.
    const int n108 = ReadInt(r, PARADE_VALUE_108);
    set(LABEL_108, n108 ? Number(n108) : "?");
    set(LABEL_112, Number(r.Data[PARADE_VALUE_112]));
    set(LABEL_116, Number(ReadInt(r, PARADE_VALUE_116)));
    set(LABEL_120, Number(ReadInt(r, PARADE_VALUE_120)));
    set(LABEL_132, Number(ReadInt(r, PARADE_VALUE_132)));
    set(LABEL_REBIRTH, "Trùng sinh " + Number(r.Data[PARADE_REBIRTH]));
}

void KuiParadeItem::UpdateAllEquips() {
    if (!g_pCoreShell || !KDescOpenerLink::Get())
        return;
    // The shell fills this array through the address passed as an integer, so SLOT_COUNT must
    // state its real capacity.
    KUiObjAtRegion records[SLOT_COUNT] = {};
    const int n = static_cast<int>(
        g_pCoreShell->GetGameData(CORE_DATA_VIEW_EQUIPMENT, reinterpret_cast<uintptr_t>(records), SLOT_COUNT));
    // The loop is bounded by both the returned count and the array, and a count of 0 or less
    // updates nothing. Slots without a returned record keep what they show; a record whose nKind
    // is 0 clears its slot.
    for (int i = 0; i < n && i < SLOT_COUNT; ++i)
        UpdateEquip(&records[i], records[i].nKind != 0);
}

void KuiParadeItem::UpdateEquip(const KUiObjAtRegion *pRecord, int bShown) {
    if (!pRecord || !Item)
        return;
    // The slot is chosen by the record's nY, not by its place in the array, and a record with an
    // nY outside the table is ignored.
    for (int row = 0; row < SLOT_COUNT; ++row)
        if (row == pRecord->nY) {
            AddEquipBox(row, pRecord->nIndex, bShown != 0);
            return;
        }
}

const char *KuiParadeItem::SlotName(int nRow) {
    return nRow >= 0 && nRow < SLOT_COUNT ? kSlotNames[nRow] : "";
}

std::string KuiParadeItem::ParadeEquipLayoutKey(int nRow) {
    return std::string("ParadeItem.Equip.") + SlotName(nRow);
}

// Clears a slot or shows an item in it. A slot consists of up to four background children: the
// picture under the plain slot name, plus tint, border and stack label under suffixed names. They
// are created together when the picture is missing, and clearing removes them all so that the next
// item builds them anew.
void KuiParadeItem::AddEquipBox(int nRow, int nIndex, bool bShown) {
    if (nRow < 0 || nRow >= SLOT_COUNT || !m_pBackground)
        return;
    const std::string name = SlotName(nRow);
    if (!bShown) {
        m_nSlotItems[nRow] = 0;
        for (const char *pSuffix : {"", "_color", "_border", "_stack"})
            if (eng::Node *p = m_pBackground->childByName(name + pSuffix))
                p->removeFromParent(true);
        return;
    }
    // Item indexes run from 1 to MAX_ITEM - 1; 0 is the value a cleared slot stores.
    if (nIndex < 1 || nIndex >= MAX_ITEM)
        return;
    m_nSlotItems[nRow] = nIndex;
    const KItem &item = Item[nIndex];
    const std::string path = KuiItemPicturePath(item);
    int tw = 0, th = 0, frames = 0;
    eng::Texture *pTexture =
        path.empty() ? nullptr : _getinidata.getinidata_one(path.c_str(), 0, &tw, &th, &frames, nullptr, 0, 0);
    if (!pTexture)
        return;
    const std::string section = ParadeEquipLayoutKey(nRow);
    const eng::Vec2 offset = KuiLayout::Point(kFile, section.c_str(), "Offset");
    const eng::Vec2 size = KuiLayout::Point(kFile, section.c_str(), "Size");
    const float H = m_BgSize.height;
    // The slot's lower left corner, turned from the layout's distance from the top: with a height
    // of 500, an offset of 100 and a size of 60, y is 340 less SLOT_BASE. Tint, border and stack
    // label are all placed from it.
    const eng::Vec2 corner(offset.x, H - offset.y - size.y - SLOT_BASE);

    eng::Sprite *pPicture = dynamic_cast<eng::Sprite *>(m_pBackground->childByName(name));
    if (!pPicture) {
        pPicture = eng::Sprite::createWithTexture(pTexture);
        if (!pPicture)
            return;
        pPicture->setAnchorPoint(KuiLayout::Point(kFile, "KuiParadeItem.AutoLayout.Anchor.334.0", "AnchorPoint"));
        pPicture->setName(name);
        m_pBackground->addChild(pPicture, 2);
        // Sized like the slot, not the picture, because ccTouchBegan uses the tint as the tap
        // area. Its z-order of 1 keeps it behind the picture at 2.
        eng::ColorLayer *pTint = eng::ColorLayer::create(eng::Color4B(0, 93, 57, 150), size.x, size.y);
        if (pTint && !m_pBackground->childByName(name + "_color")) {
            pTint->setAnchorPoint(KuiLayout::Point(kFile, "KuiParadeItem.AutoLayout.Anchor.343.0", "AnchorPoint"));
            pTint->setPosition(corner);
            pTint->setName(name + "_color");
            m_pBackground->addChild(pTint, 1);
            KUiObjAtContRegion mark = {};
            mark.nKind = REGION_KIND_ITEM;
            mark.nIndex = nIndex;
            mark.nContainer = ITEM_UI_CONTAINER_EQUIP;
            // The shell judges the item by its index and container, and a cannot-equip answer
            // turns the tint from green to dark red.
            if (g_pCoreShell->GetGameData(CORE_DATA_ITEM_MARK, reinterpret_cast<uintptr_t>(&mark), 0) ==
                MARK_CANNOT_EQUIP)
                pTint->setColor(eng::Color3B(128, 0, 0));
        }
        if (!m_pBackground->childByName(name + "_border"))
            if (BorderLight *pBorder =
                    BorderLight::create(item.m_btClass, item.m_wEnhanceTimes, eng::Size(size.x, size.y))) {
                pBorder->setContentSize(eng::Size(size.x, size.y));
                pBorder->setPosition(corner);
                pBorder->setName(name + "_border");
                m_pBackground->addChild(pBorder, 2);
            }
        if (!m_pBackground->childByName(name + "_stack"))
            if (eng::Label *pStack = eng::Label::create("", kFont, FONT_SIZE)) {
                pStack->setAnchorPoint(KuiLayout::Point(kFile, "KuiParadeItem.AutoLayout.Anchor.364.0", "AnchorPoint"));
                pStack->setName(name + "_stack");
                KuiShowItemCount(pStack, item);
                pStack->setPosition(corner.x + static_cast<float>(G("KuiParadeItem.Generated.S", "A")),
                                    corner.y + static_cast<float>(G("KuiParadeItem.Generated.S", "B")));
                m_pBackground->addChild(pStack, 2);
            }
    }
    pPicture->setTexture(pTexture);
    // The rectangle has to follow the new texture, or a reused sprite would keep showing an area
    // of the previous picture's size.
    pPicture->setTextureRect(eng::Rect(0, 0, pTexture->contentSize().width, pTexture->contentSize().height));
    const char *t = "KuiParadeItem.Generated.T";
    // Placed on every call, because x and y depend on the texture's size. With offset.x 10, A 0
    // and the two Div results 30 and 20, x becomes 10 + 30 - 20 = 20.
    pPicture->setPosition(static_cast<float>(G(t, "A") + offset.x + KuiLayout::Div(size.x, G(t, "B")) -
                                             KuiLayout::Div(pTexture->contentSize().width, G(t, "C"))),
                          static_cast<float>(H - offset.y -
                                             KuiLayout::Div(size.y + pTexture->contentSize().height, G(t, "D")) -
                                             SLOT_BASE));
}

// Gives a background child's rectangle on screen, reading the child's position as its lower left
// corner and the cached origin as the background's centre. With the origin at (400, 300) and a
// size of 300 by 400, the corner is (250, 100), so a child at (20, 340) starts at (270, 440). It
// allows for no scaling, and pNode must not be null.
eng::Rect KuiParadeItem::getRect(const eng::Node *pNode) const {
    const eng::Vec2 p = pNode->position();
    const eng::Vec2 corner(m_BgOrigin.x - m_BgSize.width / 2, m_BgOrigin.y - m_BgSize.height / 2);
    return eng::Rect(corner.x + p.x, corner.y + p.y, pNode->contentSize().width, pNode->contentSize().height);
}

bool KuiParadeItem::ccTouchBegan(eng::Touch *pTouch, eng::TouchEvent *) {
    if (!m_pBackground || !pTouch)
        return false;
    const eng::Vec2 at = pTouch->location();
    iDescOpener *pWorld = KDescOpenerLink::Get();
    // Visits all slots without stopping at a hit, since the slots not touched must be set back to
    // white to drop an earlier highlight. Cleared slots lack a picture or tint and are skipped.
    for (int row = 0; row < SLOT_COUNT; ++row) {
        const std::string name = SlotName(row);
        eng::Sprite *pPicture = dynamic_cast<eng::Sprite *>(m_pBackground->childByName(name));
        eng::Node *pTint = m_pBackground->childByName(name + "_color");
        if (!pPicture || !pTint)
            continue;
        const eng::Rect r = getRect(pTint);
        if (r.contains(at)) {
            pPicture->setColor(eng::Color3B(255, 255, 0));
            if (pWorld) {
                // Passes the item index stored by AddEquipBox together with the slot's screen
                // rectangle. Without an opener the tap still highlights the picture.
                KUiItemdObject obj = {
                    VIEWED_KIND,  m_nSlotItems[row], 0, 0, 0, 0, 0, VIEWED_CONTAINER, r.origin.x, r.origin.y,
                    r.size.width, r.size.height};
                pWorld->OpenDesc(DESC_KIND_ITEM, &obj, DESC_SOURCE_VIEWED_EQUIPMENT);
            }
        } else {
            pPicture->setColor(eng::Color3B(255, 255, 255));
        }
    }
    const eng::Vec2 inBg = m_pBackground->convertToNodeSpace(at);
    bool bClaim = eng::Rect(0, 0, m_BgSize.width, m_BgSize.height).contains(inBg);
    // The frame is tested separately in its own coordinates, so a touch on a part of it outside
    // the background is claimed as well.
    if (!bClaim && m_pFrame) {
        const eng::Vec2 inFrame = m_pFrame->convertToNodeSpace(at);
        bClaim = eng::Rect(0, 0, m_pFrame->contentSize().width, m_pFrame->contentSize().height).contains(inFrame);
    }
    return bClaim;
}

void KuiParadeItem::closePopLayer(eng::Ref *) {
    CloseModal(this);
}
