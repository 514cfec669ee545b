// The item description: the lines of one item in their groups, its picture and its place.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/ini_file.h"
#include "base/random.h"
#include "base/sprintf.h"
#include "base/tab_file.h"
#include "core/npc/magic_desc.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/buy_sell.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/game_world.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/game_globals.h"
#include "ui/base/item_scene.h"
#include "ui/base/layout.h"
#include "ui/base/panel_tags.h"
#include "ui/base/spr_frames.h"
#include "ui/items/desc.h"
#include "ui/items/desc_layout.h"
#include "ui/items/desc_tables.h"

namespace {

using eng::Color3B;

const Color3B kWhite(255, 255, 255);
const Color3B kYellow(255, 255, 0);
const Color3B kGreen(0, 255, 0);
const Color3B kDarkGreen(0, 128, 0);
const Color3B kRed(255, 0, 0);
const Color3B kGrey(166, 166, 166);
const Color3B kHorseGrey(120, 120, 120);
const Color3B kHorseLine(255, 207, 181);
const Color3B kBlue(100, 100, 255);
const Color3B kOrange(255, 90, 0);

constexpr const char *kMagicLevelTable = "\\settings\\item\\magicattriblevel_index.txt";

enum {
    ITEM_INDEX_MIN = 1,
    ITEM_INDEX_MAX = 511,
    GENRE_EQUIPMENT = 0,
    GENRE_MEDICINE = 1,
    GENRE_QUEST = 4,
    GENRE_MINE = 5,
    GENRE_MAGIC_STONE = 6,
    DETAIL_MANTLE = 2,
    DETAIL_RING = 3,
    DETAIL_HORSE = 10,
    DETAIL_PREVIEW = 11,
    DETAIL_BOOK = 17,
    // Exclusive upper bound: it is compared with "<", so detail types 0 to 9 carry a level in the
    // name and can show the hidden-attribute hint. Its value equals DETAIL_HORSE, which therefore
    // falls just outside.
    DETAIL_LEVELLED_MAX = 10,
    MAGIC_ATTRIB_DURABILITY = 31,
    // Magic slots from 6 up are drawn as the bracketed enhancement or set lines. Slots 0 to 5
    // alternate between plain (even) and hidden (odd) attributes, so this and MAGIC_SLOT_EMPTY_MAX
    // must stay adjacent numbers.
    MAGIC_SLOT_GOLD_FIRST = 6,
    MAGIC_SLOT_EMPTY_MAX = 5,
    APPEARANCE_NONE = -1,
    APPEARANCE_MANTLE_FIRST = 39,
    APPEARANCE_MANTLE_LAST = 41,
    // Subtracted from the appearance value to get the printed grade, so 39, 40 and 41 print as 1,
    // 2 and 3.
    APPEARANCE_MANTLE_BASE = 38,
    LOCK_UNLOCKING = 1,
    LOCK_FREE = 0,
    LOCK_INSURED = -1,
    LOCK_INSURED_FOR_EVER = -2,
    LOCK_BOUND = -3,
    HORSE_MODE_RIDING_PAIR = 1,
    HORSE_MODE_ALL_BUT_PAIR = 2,
    HORSE_MODE_ALL = 100,
    PREVIEW_ACTIONS = 12,
    CELL_TEXT_MAX = 256,
};

// The attribute types the horse-attribute modes treat apart.
constexpr int kHorseMode1Grey[] = {279, 111};
// Used the opposite way round from the list above: while the player is not riding, these types
// keep their colour and the others turn grey.
constexpr int kHorseMode2Kept[] = {241, 114};

bool Among(int n, const int *pBegin, const int *pEnd) {
    return std::find(pBegin, pEnd, n) != pEnd;
}

// A text field of a record, read only within its size.
std::string Field(const char *p, size_t nSize) {
    // A field filled to its last byte has no terminating zero. memchr then finds nothing and the
    // whole nSize bytes are taken, where a plain string constructor would read on into the next
    // member.
    const void *pEnd = std::memchr(p, 0, nSize);
    return std::string(p, pEnd ? static_cast<const char *>(pEnd) - p : nSize);
}

// Only the format goes through DescText. String arguments are inserted as they stand, so a caller
// passing a literal in Vietnamese must convert it with DescText first, as the shop, trade and drop
// line does. The c_str() of such a temporary stays valid until the call returns.
std::string Format(const char *pUtf8Format, ...) K_PRINTF_FORMAT(1, 2);
std::string Format(const char *pUtf8Format, ...) {
    char s[KuiDesc::LINE_TEXT_SIZE];
    va_list vl;
    va_start(vl, pUtf8Format);
    t_vsnprintf(s, sizeof s, DescText(pUtf8Format).c_str(), vl);
    va_end(vl);
    return s;
}

// Qualities 4 and 5 share yellow, and anything outside 1 to 5 is white. The result colours the
// name line and the active magic attributes.
Color3B QualityColour(int nQuality) {
    switch (nQuality) {
    case 1:
        return Color3B(100, 100, 255);
    case 2:
        return Color3B(255, 0, 66);
    case 3:
        return Color3B(189, 65, 255);
    case 4:
    case 5:
        return kYellow;
    default:
        return kWhite;
    }
}

// Indexed by the item's own series, in the order of kSeries, and returns the element that feeds
// it. For example, series 0 is Kim in kSeries and gives "Thổ" here, and series 1, Mộc, gives
// "Thủy". Reordering one table without the other breaks the hint. Out of range gives null, which
// drops the hint line.
const char *FeedSeriesName(int nSeries) {
    static const char *const k[] = {"Thổ", "Thủy", "Kim", "Mộc", "Hỏa"};
    return nSeries >= 0 && nSeries < 5 ? k[nSeries] : nullptr;
}

struct KSeriesLine {
    const char *pText;
    Color3B colour;
};
// Indexed directly by m_btSeries, so the order is part of the data format and the caller must
// check that the value is below 5.
const KSeriesLine kSeries[] = {
    {"Thuộc tính ngũ hành: Kim", Color3B(246, 255, 117)}, {"Thuộc tính ngũ hành: Mộc", Color3B(0, 255, 120)},
    {"Thuộc tính ngũ hành: Thủy", Color3B(78, 124, 255)}, {"Thuộc tính ngũ hành: Hỏa", Color3B(255, 90, 0)},
    {"Thuộc tính ngũ hành: Thổ", Color3B(254, 207, 179)},
};

// The slots whose items activate the hidden attributes of an item of that detail type.
const char *ActivatingSlots(int nDetail, const KItem &item) {
    // A null result means the type has no hint, and the caller then leaves the line out.
    switch (nDetail) {
    case 0:
    case 1:
    case 7:
        return "Dây chuyền và Y phục";
    case 2:
    case 4:
        return "Nhẫn trái (dưới) và Thắt lưng";
    case DETAIL_RING:
        // Rings are the one type that can be worn in two slots, so the answer depends on where
        // this one sits and not on the detail type alone.
        return item.m_nEquippedSlot == EQUIP_SLOT_RING2 ? "Ngọc bội và Hộ uyển" : "Vũ khí và Nón";
    case 5:
        return "Nón và Vũ khí";
    case 6:
        return "Ngọc bội và Hộ uyển";
    case 8:
    case 9:
        return "Nhẫn phải (trên) và Giày";
    default:
        return nullptr;
    }
}

// One group of lines: each with its x; stacked downwards from 0.
struct KDescLine {
    // Gets its position only when the groups are stacked, since its y depends on the heights of
    // the lines before it.
    eng::Label *pLabel;
    float fX;
};
using KDescGroup = std::vector<KDescLine>;

KPlayer *ClientPlayer() {
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// Index 0 counts as no NPC, so the accepted range is 1 to MAX_NPC - 1. Callers must handle null:
// without an NPC there is no preview picture, and the player counts as not riding.
KNpc *PlayerNpc() {
    KPlayer *p = ClientPlayer();
    return p && Npc && p->m_nIndex > 0 && p->m_nIndex < MAX_NPC ? &Npc[p->m_nIndex] : nullptr;
}

// Frame 0 of a sprite path (lower-cased) as a texture; its size in pWidth, pHeight.
eng::Texture *PictureTexture(const char *pPath, int *pWidth, int *pHeight) {
    // A null path becomes an empty string here, because constructing a std::string from null is
    // undefined.
    std::string path = pPath ? pPath : "";
    path = g_LowerAscii(std::move(path));
    int frames = 0;
    return _getinidata.getinidata_one(path.c_str(), 0, pWidth, pHeight, &frames, nullptr, 0, 0);
}

const char *CellScaleSection(const KItem &item) {
    // Orientation does not matter: 1x2 and 2x1 cells share one section. A size that is not listed
    // returns null, and the picture then keeps its natural scale.
    const int w = item.m_btPicWidth, h = item.m_btPicHeight;
    if (w == 1 && h == 1)
        return "B";
    if ((w == 1 && h == 2) || (w == 2 && h == 1))
        return "C";
    if (w == 2 && h == 2)
        return "D";
    if ((w == 2 && h == 3) || (w == 3 && h == 2))
        return "E";
    if ((w == 1 && h == 3) || (w == 3 && h == 1))
        return "F";
    return nullptr;
}

} // namespace

// Resolves the item, builds the picture to learn where the text column starts, collects the lines
// into five groups, and only then stacks them, because positions depend on measured label heights.
// The stack grows upwards from y = 0: group 1 is at the bottom and the name on top. The final
// height is known last, so the picture and the root are placed at the end.
void KuiDesc::addItemDesc() {
    // Nothing without the world and the scene whose panels the price line asks about.
    iItemScene *pWorld = KItemSceneLink::Get();
    if (!g_pCoreShell || !g_pGameWorld || !pWorld)
        return;

    // 1. The item.
    KItem *pItem = nullptr;
    // Shop goods are looked up through BuySell by cell state and index, and a negative result
    // means there is no such item. For the other sources the index points straight into Item,
    // where 0 is not a valid entry.
    if (m_nContainer == DESC_SOURCE_NPC_SHOP) {
        const int nGoods = BuySell.GetItemIndex(m_Obj.nCellState, m_Obj.nIndex);
        pItem = nGoods >= 0 ? BuySell.GetItem(nGoods) : nullptr;
    } else if (Item && m_Obj.nIndex >= ITEM_INDEX_MIN && m_Obj.nIndex <= ITEM_INDEX_MAX) {
        pItem = &Item[m_Obj.nIndex];
    }
    if (!pItem)
        return;
    const KItem &item = *pItem;
    KPlayer *pPlayer = ClientPlayer();
    KNpc *pNpc = PlayerNpc();
    const int nGenre = item.GetGenre();
    const int nDetail = item.GetDetailType();
    const bool bEquipment = nGenre == GENRE_EQUIPMENT;

    // 2. Colours and the counts of active attributes (worn items only).
    const Color3B quality = QualityColour(item.GetQuality());
    // Both counts stay 0 for an item that is not worn, so its hidden and bonus attributes are all
    // drawn grey.
    int nActiveHidden = 0, nActiveGold = 0;
    if (m_nContainer == DESC_SOURCE_EQUIPMENT && pPlayer) {
        nActiveHidden = pPlayer->m_ItemList.GetActiveAttribNum(m_Obj.nIndex);
        nActiveGold = pPlayer->m_ItemList.GetGoldActiveAttribNum(m_Obj.nIndex);
    }

    // 3. The picture column.
    float t = 0;
    // Holds the size after scaling; it stays zero without a picture. Together with t, the x at
    // which the text column starts, it decides the final width and height.
    eng::Size pictureSize;
    {
        eng::Texture *pTexture = nullptr;
        std::vector<eng::Texture *> frames;
        // Records that this source calls for a picture even if loading fails, so that the fallback
        // image is tried and, failing that, the margin is still reserved.
        bool bWanted = false;
        bool bPreview = false;
        if (bEquipment && nDetail == DETAIL_PREVIEW && item.m_shPreviewNpc >= 0 && pNpc) {
            char path[256] = {};
            const int n = pNpc->GetNormalNpcActionSpr(
                item.m_shPreviewNpc, 1 + static_cast<int>(g_Random(PREVIEW_ACTIONS)), path, sizeof path);
            bWanted = true;
            bPreview = true;
            // All frames are loaded only for a sprite with more than one. If that yields nothing,
            // or there is a single frame, the code below falls back to frame 0 of the same path.
            if (n > 1 && path[0])
                frames = g_LoadPakSprFrames(path);
            if (!frames.empty())
                pTexture = frames[0];
            else if (path[0]) {
                int w = 0, h = 0;
                pTexture = PictureTexture(path, &w, &h);
            }
        } else if (m_nContainer == DESC_SOURCE_COMPARE || m_nContainer == DESC_SOURCE_CHAT_LINK) {
            bWanted = true;
            int w = 0, h = 0;
            pTexture = PictureTexture(Field(item.m_szImageName, sizeof item.m_szImageName).c_str(), &w, &h);
        }
        if (bWanted && !pTexture) {
            int w = 0, h = 0;
            pTexture = PictureTexture(kUnknownItem, &w, &h);
        }
        if (bWanted && !pTexture)
            t = PICTURE_MARGIN;
        if (pTexture && (m_pPicture = eng::Sprite::createWithTexture(pTexture)) != nullptr) {
            // A single frame is left as a still picture; the animation needs at least two.
            if (frames.size() > 1) {
                std::vector<eng::SpriteFrame *> sf;
                for (eng::Texture *p : frames)
                    sf.push_back(eng::SpriteFrame::create(p));
                if (eng::Animation *pAnim = eng::Animation::create(sf, 0.1f, -1)) {
                    pAnim->setRestoreOriginalFrame(true);
                    eng::Animate *pAnimate = eng::Animate::create(pAnim);
                    eng::CallFunc *pEnd = eng::CallFunc::create([this] { finish(); });
                    if (pAnimate && pEnd)
                        m_pPicture->runAction(eng::Sequence::create({pAnimate, pEnd}));
                }
            }
            // The scale must be set before the size is read below, since t, the panel height and
            // the picture's own position are all worked out from the scaled size.
            if (m_nContainer == DESC_SOURCE_CHAT_LINK) {
                const char *pScale = bPreview ? "A" : CellScaleSection(item);
                if (pScale)
                    m_pPicture->setScale(static_cast<float>(DescLayout::Generated(pScale)));
            }
            // contentSize does not include the node's scale, so the scale factors are multiplied
            // in by hand.
            pictureSize = m_pPicture->contentSize();
            pictureSize.width *= m_pPicture->scaleX();
            pictureSize.height *= m_pPicture->scaleY();
            t = pictureSize.width + PICTURE_MARGIN;
            // Added without a position: its y depends on the panel height, which is not known
            // until the lines are stacked.
            m_pRoot->addChild(m_pPicture);
        }
    }

    // 4. The lines, by group.
    KDescGroup groups[5];
    // nGroup counts from 1. Empty text adds nothing, so callers can pass an optional text without
    // testing it first. Within a group, the order of the calls is the order on screen from top to
    // bottom.
    auto add = [&](int nGroup, const std::string &text, int nSize, int nAnchor, const char *pX, const Color3B &colour) {
        if (text.empty())
            return;
        if (eng::Label *p = MakeLine(text, nSize, nAnchor, colour))
            groups[nGroup - 1].push_back(KDescLine{p, static_cast<float>(DescLayout::Generated(pX))});
    };

    // Group 1: notes.
    if (bEquipment && nDetail == DETAIL_BOOK)
        add(1,
            Format("Điểm lĩnh hội: %d/%d", ZEF_StringGetValue(4, item.m_nExtraValue, 1),
                   ZEF_StringGetValue(4, item.m_nExtraValue, 2)),
            441, 442, "H", kBlue);
    if (item.m_nWealth > 0)
        add(1, Format("Trị số tài phú binh giáp: %d", item.m_nWealth), 453, 454, "I", kGreen);
    add(1, ScriptText(item), 479, 480, "J", kGreen);
    if (m_nContainer == DESC_SOURCE_CURRENCY_SHOP || m_nContainer == DESC_SOURCE_NPC_SHOP) {
        // Goods not yet bought show a length in days, since their term starts at purchase. Items
        // from other sources show a fixed end time from m_nTimeStamp instead.
        if (item.m_wLifeDays != 0)
            add(1, Format("Thời hạn vật phẩm %d ngày sau khi mua", item.m_wLifeDays), 496, 497, "K", kOrange);
    } else if (item.m_nTimeStamp > 0) {
        char s[TIME_TEXT_SIZE];
        // The line is left out when the time cannot be formatted, so s is read only after success.
        if (FormatUtc7(item.m_nTimeStamp, DescText("Hạn sử dụng: %Y-%m-%d %H:%M:%S").c_str(), s, sizeof s))
            add(1, s, 510, 511, "L", kOrange);
    }
    // The hint needs a worn piece of equipment of detail type 0 to 9 whose first magic slot is
    // filled.
    if (m_nContainer == DESC_SOURCE_EQUIPMENT && item.m_aryMagicAttrib[0].nAttribType > 0 && bEquipment &&
        nDetail < DETAIL_LEVELLED_MAX) {
        const char *pSeries = FeedSeriesName(item.m_btSeries);
        const char *pSlots = ActivatingSlots(nDetail, item);
        if (pSeries && pSlots)
            add(1,
                Format("Cần hệ %s của %s để kích hoạt thuộc tính ẩn", DescText(pSeries).c_str(),
                       DescText(pSlots).c_str()),
                581, 582, "M", Color3B(246, 255, 117));
    }
    if (nGenre == GENRE_MAGIC_STONE && item.m_nRandSeed != 0) {
        KTabFile table;
        if (table.Load(kMagicLevelTable)) {
            const int nRow = FindSeedRow(table, item.m_nRandSeed);
            // Row 0 or below counts as not found, and both table lines are then left out.
            if (nRow > 0) {
                char desc[CELL_TEXT_MAX] = {}, fit[CELL_TEXT_MAX] = {};
                table.GetString(nRow, "DESC", "", desc, sizeof desc);
                table.GetString(nRow, "FIT_EQUIP", "", fit, sizeof fit);
                add(1, Format("Thuộc tính: %s", desc), 602, 603, "N", kBlue);
                add(1, Format("Loại trang bị có thể khảm nạm: %s", fit), 612, 613, "O", Color3B(255, 219, 74));
            }
        }
    }
    if (nGenre == GENRE_MAGIC_STONE && item.m_btLevel > 0)
        add(1, Format("Phẩm chất thuộc tính: %d", item.m_btLevel), 625, 626, "P", kBlue);
    if ((m_nContainer == DESC_SOURCE_BAG || m_nContainer == DESC_SOURCE_STALL) && item.m_nServerValue != 0) {
        const int64_t nPrice = item.m_nServerValue;
        // Coins are negative: every coin price prints as its plain value.
        const std::string amount = nPrice < 10000 ? std::to_string(std::llabs(nPrice)) : AmountText(nPrice);
        // Zero was excluded above, so "below 1" means negative here. A value of -250 prints as 250
        // Xu, 5000 prints as plain 5000 lượng, and from 10000 up AmountText does the formatting.
        add(1, DescText("Định giá: ") + amount + DescText(nPrice < 1 ? " Xu" : " lượng"), 652, 653, "Q", kYellow);
    }
    if (bEquipment && item.m_shChangeAppearance != APPEARANCE_NONE) {
        const int v = item.m_shChangeAppearance;
        std::string s;
        if (nDetail == DETAIL_MANTLE)
            s = v >= APPEARANCE_MANTLE_FIRST && v <= APPEARANCE_MANTLE_LAST
                    ? Format("Đã đính phi phong vải cấp %d", v - APPEARANCE_MANTLE_BASE)
                    : Format("Đã đính phi phong(%d)", v);
        else
            s = Format("Đã hoán hình(%d)", v);
        if (nDetail == 0 || nDetail == 1) {
            size_t nRows = 0;
            const KDescKeyText *pRows = g_DescAppearanceRows(&nRows);
            // There is no break on a match, so two rows with the same key would both be appended.
            for (size_t i = 0; i < nRows; ++i)
                if (pRows[i].nKey == v)
                    s += ": " + DescText(pRows[i].pText);
        }
        add(1, s, 683, 684, "R", Color3B(252, 171, 58));
    }
    // Lists the pieces of the item's set by scanning the gold records until the lookup returns
    // null. Records of other sets are skipped without being counted.
    if (item.m_btClass > 1) {
        int nCounter = 0;
        bool bFirst = true;
        for (int i = 0;; ++i) {
            const KBASICPROP_EQUIPMENT_GOLD *pRec = ItemGen.GetGoldEquipRecord(i);
            if (!pRec)
                break;
            if (pRec->nSet != item.m_shSetNum)
                continue;
            if (bFirst) {
                // Numbering starts from the first record's own piece number, and later records of
                // the set just count up from it.
                nCounter = pRec->nSetPiece;
                bFirst = false;
            } else {
                // A second piece 1 means that the set starts over in the table, so the list ends
                // there. Records with pieces 1, 2, 3, 1, 2 give three lines.
                if (pRec->nSetPiece == 1)
                    break;
                ++nCounter;
            }
            bool bWorn = false;
            // Stops at the first worn match. Without a player or item array the loop does not run,
            // and the piece shows as not worn.
            for (int slot = 0; pPlayer && Item && slot < EQUIP_SLOT_COUNT && !bWorn; ++slot) {
                const int n = pPlayer->m_ItemList.GetEquip(slot);
                // The range test must come first, because an equipment slot may hold an index that
                // is not valid in Item. The piece is matched against the running counter and not
                // against the record's own piece number.
                bWorn = n >= ITEM_INDEX_MIN && n <= ITEM_INDEX_MAX && Item[n].m_shSetNum == item.m_shSetNum &&
                        Item[n].m_shSetPiece == nCounter;
            }
            add(1, Field(pRec->szName, sizeof pRec->szName), 707, 708, "S", bWorn ? kGreen : kDarkGreen);
        }
    }

    // Group 2: magic attributes.
    for (int i = 0; i < ITEM_MAGIC_COUNT; ++i) {
        const KMagicAttrib &a = item.m_aryMagicAttrib[i];
        if (a.nAttribType <= 0) {
            // An empty slot of a class 1 item shows a placeholder while its number is below
            // m_nGenerateValue, up to slot 5. With a value of 3, slots 0 to 2 can show it; with 8,
            // slots 0 to 5.
            if (item.m_btClass == 1 && i < item.m_nGenerateValue && i <= MAGIC_SLOT_EMPTY_MAX)
                add(2, DescText("Chưa khảm nạm"), 757, 758, "V", kYellow);
            continue;
        }
        const char *pDesc = g_MagicDesc.GetDesc(&a, 0);
        const std::string text = pDesc ? Field(pDesc, KMagicDesc::DESC_MAX) : std::string();
        if (text.empty())
            continue;
        if (bEquipment && nDetail == DETAIL_BOOK) {
            add(2, text, 776, 777, "W", kYellow);
        } else if (i >= MAGIC_SLOT_GOLD_FIRST) {
            const char *pFormat = item.m_btClass <= 1 ? "[Thuộc tính cường hóa] %s" : "[Thuộc tính bộ trang bị] %s";
            // nActiveGold is used up as a budget: with 2 active, the first two filled slots from 6
            // up take the quality colour and the rest are grey. Empty slots were skipped earlier
            // and do not use it up.
            const bool bActive = nActiveGold > 0;
            if (bActive)
                --nActiveGold;
            add(2, Format(pFormat, text.c_str()), 838, 839, "AA", bActive ? quality : kGrey);
        } else if (i % 2 == 0) {
            // Even slots hold the open attributes and take the quality colour whether or not the
            // item is worn.
            add(2, text, 790, 791, "X", quality);
        } else if (nActiveHidden > i / 2) {
            // Odd slots are the hidden attributes, numbered by i / 2, so slots 1, 3 and 5 are
            // hidden 0, 1 and 2. With two active, slots 1 and 3 are coloured and slot 5 is grey.
            add(2, text, 803, 804, "Y", quality);
        } else {
            add(2, text, 814, 815, "Z", kGrey);
        }
    }

    // Group 3: requirements.
    for (int i = 0; i < ITEM_REQ_COUNT; ++i) {
        const KMagicAttrib &r = item.m_aryRequireAttrib[i];
        if (r.nAttribType == 0)
            continue;
        const char *pDesc = g_MagicDesc.GetDesc(&r, 0);
        const std::string text = pDesc ? Field(pDesc, KMagicDesc::DESC_MAX) : std::string();
        // Without a player there is nothing to check against, so the requirement is shown as met.
        const bool bMet = !pPlayer || pPlayer->m_ItemList.EnoughAttrib(&r);
        add(3, text, 880, 881, "AD", bMet ? kWhite : kRed);
    }

    // Group 4: base attributes.
    const int nHorseMode = NpcSet.m_nItemDescMode;
    const bool bRiding = pNpc && pNpc->m_RideHorse;
    for (int i = 0; i < ITEM_BASE_COUNT; ++i) {
        const KMagicAttrib &b = item.m_aryBaseAttrib[i];
        if (b.nAttribType == 0)
            continue;
        // Durability is printed from the item's live state and not through the attribute
        // describer. The value -1 means indestructible and 0 means broken; anything else shows
        // current and maximum.
        if (b.nAttribType == MAGIC_ATTRIB_DURABILITY) {
            const int nDur = item.GetDurability();
            if (nDur == -1)
                add(4, DescText("Không thể phá hủy"), 974, 975, "AG", kYellow);
            else if (nDur == 0)
                add(4, DescText("Trang bị hư hỏng hoàn toàn"), 974, 975, "AG", kRed);
            else
                add(4, Format("Độ bền: %3d / %3d", nDur, item.GetMaxDurability()), 974, 975, "AG", kWhite);
            continue;
        }
        const char *pDesc = g_MagicDesc.GetDesc(&b, 0);
        const std::string text = pDesc ? Field(pDesc, KMagicDesc::DESC_MAX) : std::string();
        Color3B colour = kWhite;
        // Grey marks an attribute while the player is not riding. Mode 1 greys types 279 and 111,
        // and mode 2 greys all but 241 and 114. When riding, both modes use the horse colour
        // throughout. Mode 100 uses it regardless of riding, and any other mode leaves the lines
        // white.
        if (bEquipment && nDetail == DETAIL_HORSE) {
            if (nHorseMode == HORSE_MODE_RIDING_PAIR)
                colour = !bRiding && Among(b.nAttribType, std::begin(kHorseMode1Grey), std::end(kHorseMode1Grey))
                             ? kHorseGrey
                             : kHorseLine;
            else if (nHorseMode == HORSE_MODE_ALL_BUT_PAIR)
                colour = !bRiding && !Among(b.nAttribType, std::begin(kHorseMode2Kept), std::end(kHorseMode2Kept))
                             ? kHorseGrey
                             : kHorseLine;
            else if (nHorseMode == HORSE_MODE_ALL)
                colour = kHorseLine;
        }
        add(4, text, 974, 975, "AG", colour);
    }

    // Group 5: state and permissions.
    switch (item.m_shExpireMode) {
    case LOCK_UNLOCKING: {
        char s[TIME_TEXT_SIZE];
        if (FormatUtc7(item.m_nExpireTime, DescText("Thời gian mở khóa: %Y-%m-%d %H:%M:%S").c_str(), s, sizeof s))
            add(5, s, 1020, 1021, "AJ", kGreen);
        break;
    }
    case LOCK_BOUND:
        add(5, DescText("Vật phẩm đã đính vào nhân vật"), 1020, 1021, "AJ", kGreen);
        break;
    case LOCK_INSURED_FOR_EVER:
        add(5, DescText("Vật phẩm đã khóa bảo hiểm vĩnh viễn"), 1020, 1021, "AJ", kGreen);
        break;
    case LOCK_INSURED:
        add(5, DescText("Vật phẩm đã khóa bảo hiểm"), 1020, 1021, "AJ", kGreen);
        break;
    // A free item, or a mode not listed, gets no lock line.
    default:
        break;
    }
    add(5, Field(item.m_szIntro, sizeof item.m_szIntro), 1031, 1032, "AK", kWhite);
    // The test also keeps the index inside kSeries; a series of 5 or more simply shows no element
    // line.
    if (item.m_btSeries < 5)
        add(5, DescText(kSeries[item.m_btSeries].pText), 1066, 1067, "AL", kSeries[item.m_btSeries].colour);
    if (m_nContainer != DESC_SOURCE_STALL && m_nContainer != DESC_SOURCE_VIEWED_EQUIPMENT) {
        // The defaults refuse everything, so any lock mode other than LOCK_FREE denies all three.
        // Only the first word is capitalised, because the three parts are joined into one
        // sentence.
        const char *pShop = "Không thể", *pTrade = "không thể", *pDrop = "không thể";
        if (item.m_shExpireMode == LOCK_FREE) {
            pShop = nGenre == GENRE_QUEST || item.m_btShopLock ? "Không thể" : "Có thể";
            pTrade = item.m_btTradeLock ? "không thể" : "có thể";
            // Medicine of class 0 can be dropped whatever its two locks say, so it may show "no
            // trade" and "can drop" together. Other genres need both locks clear, and quest items
            // or items above class 0 are refused.
            const bool bDrop = item.m_btClass == 0 && nGenre != GENRE_QUEST &&
                               (nGenre == GENRE_MEDICINE || (!item.m_btTradeLock && !item.m_btDropLock));
            pDrop = bDrop ? "có thể" : "không thể";
        }
        add(5,
            Format("%s bán tiệm, %s giao dịch, %s vứt bỏ", DescText(pShop).c_str(), DescText(pTrade).c_str(),
                   DescText(pDrop).c_str()),
            1078, 1079, "AM", kWhite);
    }

    // The price line, only while the NPC shop is open.
    std::string price;
    // m_Obj.nContainer is the place of the cell, unlike m_nContainer, the source of the
    // description. A cell outside the bag and the shop leaves the price empty.
    if (pWorld->IsPanelOpen(GW_TAG_NPC_SHOP) && pPlayer) {
        if (m_Obj.nContainer == DESC_CELL_PLACE_BAG) {
            // The sell price depends on how many matching mine items the player has in the bag, so
            // it can change while the item itself does not.
            const int n = pPlayer->m_ItemList.CountCommonItem(0, GENRE_MINE, 2, -1, -1, -1, ITEM_PLACE_BAG);
            price = DescText("Giá: ") + AmountText(item.GetSellPrice(n)) + DescText(" lượng");
        } else if (m_Obj.nContainer == DESC_CELL_PLACE_SHOP) {
            // A non-zero shop price replaces the item's regular price.
            const int64_t nBase = item.m_nShopPrice ? item.m_nShopPrice : item.m_nPrice;
            // The rate is a percentage. It is widened to 64 bits before multiplying so that a
            // large price does not overflow, and the division drops the fraction: rate 85 on a
            // base of 33 gives 2805 / 100 = 28.
            const int64_t nValue = static_cast<int64_t>(pPlayer->m_btPriceRate) * nBase / 100;
            price = DescText("Giá: ") + AmountText(nValue) + CurrencySuffix(pPlayer->m_nBuySellWord);
        }
    }

    // The name line.
    std::string name = Field(item.m_szName, sizeof item.m_szName);
    if (m_nContainer == DESC_SOURCE_COMPARE)
        name = DescText("[Đã trang bị]") + name;
    if (bEquipment && nDetail < DETAIL_LEVELLED_MAX) {
        name += Format(" [cấp %d]", item.m_btLevel);
        if (item.m_wEnhanceTimes != 0)
            name += Format(" +%d", item.m_wEnhanceTimes);
    } else if (bEquipment && nDetail == DETAIL_BOOK) {
        name += Format(" [cấp %d/100]", item.m_btLevel);
    }

    // Stacking: groups 1..5 upwards from the bottom, then the price and the name lines.
    static const char *const kGroupX[5] = {"G", "U", "AC", "AF", "AI"};
    static const int kGroupAnchor[5] = {429, 735, 867, 907, 997};
    float fStack = 0;
    for (int g = 0; g < 5; ++g) {
        // Only the requirement and base attribute groups vanish when empty. The other three still
        // get a node and add their one unit of spacing.
        if ((g == 2 || g == 3) && groups[g].empty())
            continue;
        eng::Node *pGroup = eng::Node::create();
        if (!pGroup)
            continue;
        pGroup->setAnchorPoint(DescLayout::Point(DescLayout::AnchorSection(kGroupAnchor[g]).c_str(), "AnchorPoint"));
        pGroup->setPosition(t, static_cast<float>(DescLayout::Generated(kGroupX[g])));
        float fOffset = 0;
        for (const KDescLine &l : groups[g]) {
            const float h = l.pLabel->contentSize().height;
            // Lines run downwards from the group's origin with one unit between them. Two lines of
            // height 14 land at -15 and -30, so the group is 30 high.
            fOffset = fOffset - h - 1;
            l.pLabel->setPosition(l.fX, fOffset);
            pGroup->addChild(l.pLabel);
        }
        const float fHeight = -fOffset;
        // The origin is the top of the group, so it is raised by the full height and the last line
        // lands exactly on fStack. For the example above at fStack 0, the node sits at 30, its
        // lines at 15 and 0, and the next group starts at 31.
        pGroup->setPosition(t, fStack + fHeight);
        m_pRoot->addChild(pGroup);
        fStack += fHeight + 1;
    }
    if (eng::Label *p = MakeLine(price, 1157, 1158, kWhite)) {
        p->setPosition(t, fStack);
        m_pRoot->addChild(p);
        fStack += p->contentSize().height + 1;
    }
    if (eng::Label *p = MakeLine(name, 1189, 1191, quality, NAME_FONT_SIZE)) {
        p->setPosition(t, fStack);
        m_pRoot->addChild(p);
        fStack += p->contentSize().height;
    }

    // 5. Buttons.
    CreateButtonGroup();
    addItemButtons(item);

    // 6. Size and place.
    const float fWidth = m_RootSize.width + t;
    float fHeight = fStack + 1;
    if (m_pPicture) {
        // A picture taller than the text stretches the panel. This must come before the picture is
        // placed, because its y is derived from the final height.
        fHeight = std::max(fHeight, pictureSize.height + PICTURE_MARGIN);
        m_pPicture->setPosition(static_cast<float>(DescLayout::Generated("AQ", 0) +
                                                   KuiLayout::Div(pictureSize.width, DescLayout::Generated("AQ", 1))),
                                static_cast<float>(KuiLayout::Div(fHeight, DescLayout::Generated("AQ", 2))));
    }
    PlaceRoot(fWidth, fHeight, "Desc.Generated.AR");
    // A chat link description is placed relative to the visible area instead. This follows
    // PlaceRoot so that its position is the one that remains, and m_RootOrigin is updated with it
    // to keep the stored origin and the node in agreement.
    if (m_nContainer == DESC_SOURCE_CHAT_LINK) {
        m_RootOrigin = eng::Vec2(static_cast<float>(KuiLayout::Div(visibleSize.width, DescLayout::Generated("AT", 0)) -
                                                    KuiLayout::Div(fWidth, DescLayout::Generated("AT", 1))),
                                 static_cast<float>(KuiLayout::Div(visibleSize.height, DescLayout::Generated("AT", 2)) -
                                                    KuiLayout::Div(fHeight, DescLayout::Generated("AT", 3))));
        m_pRoot->setPosition(m_RootOrigin);
    }
}
