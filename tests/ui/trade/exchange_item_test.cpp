/*
 * Drives the panel in which bag items are handed over, both as a plain grid and as the weapon swap
 * frame that a certain title selects. A test puts items in the bag, opens the panel through the
 * core's notification, hands items in from the description popup, then checks entries, bag
 * visibility and the recorded packets. Closing the panel shows the bag cells again and gives touch
 * back to the main window. The grid closes on confirm, while the swap frame stays until a timed
 * effect, counted in world loops, has run out. Layouts and weapon tables have to be added in
 * BeforeBuild, ahead of the window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/touch.h"
#include "platform/engine/widget.h"
#include "platform/engine/widget_layer.h"
#include "support/desc_layouts.h"
#include "support/files.h"
#include "support/solid_sprite.h"
#include "support/tab_writer.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/items/desc.h"
#include "ui/items/exchange_item.h"
#include <algorithm>

namespace {

using namespace itemtest;

class ExchangeItemTest : public ItemWindowTest {
protected:
    // Act works through the description popup, so its layouts must be in place before the window
    // is built.
    void BeforeBuild() override { testsupport::MergeLayouts(h.layout, testsupport::DescLayouts()); }

    // Null when no panel is open, which tests of a refused opening rely on.
    KuiExchangeItem *Panel() const { return dynamic_cast<KuiExchangeItem *>(w->childByTag(GW_TAG_EXCHANGE_ITEM)); }
    KuiExchangeItem *OpenWith(const char *pUtf8Title, int nCapacity) {
        const std::string title = g_Utf8ToTcvn(pUtf8Title);
        // The title travels as a raw address in TCVN encoding. The local string lives until this
        // function returns, which covers the notification and the frame after it.
        g_ClientCallback.CoreDataChanged(CORE_NOTIFY_EXCHANGE_ITEM_OPEN, reinterpret_cast<uintptr_t>(title.c_str()),
                                         nCapacity);
        h.step();
        return Panel();
    }
    // A potion with server id uId in the bag's cell n (row by row).
    int Give(uint32_t uId, int n) {
        testsupport::ItemSpec s = testsupport::Potion();
        s.uId = uId;
        // Bag rows are five cells wide: n = 7 is column 2, row 1. The returned index, not uId, is
        // what the helpers take to name the item; uId shows up in the keys and packets.
        return Place(s, ITEM_PLACE_BAG, n % 5, n / 5);
    }
    // The initialiser is positional; only the item index and the container vary.
    static KUiItemdObject Record(int nIndex, int nContainer) {
        return KUiItemdObject{4, nIndex, 0, 0, 0, 1, 1, nContainer, 0, 0, 0, 0};
    }
    // An action of the description popup for the item from the given source.
    void Act(int nIndex, int nSource, int nAction) {
        KUiItemdObject r = Record(nIndex, nSource);
        w->OpenDesc(DESC_KIND_ITEM, &r, nSource);
        auto *pDesc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
        ASSERT_NE(pDesc, nullptr);
        // A popup without buttons, or without this one, is reported below. The ASSERTs leave this
        // helper and not the calling test.
        eng::Widget *b = pDesc->buttonGroup() ? pDesc->buttonGroup()->widgetByTag(nAction) : nullptr;
        ASSERT_NE(b, nullptr) << nAction;
        h.step();
        // Taps the button's centre in world coordinates, so the press takes the real touch path.
        // The frame after it lets the action take effect.
        const eng::Vec2 at = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(at.x, at.y);
        h.step();
    }
    void Hand(int nIndex) { Act(nIndex, DESC_SOURCE_BAG, DESC_ACTION_EXCHANGE_ADD); }
    // False for a hidden cell as well as for one that doesn't exist.
    bool ShownInBag(int nIndex) const {
        eng::Node *p = Cell(Bag()->background(), nIndex);
        return p && p->isVisible();
    }
    // Keys come out in the container's text order, so "item_10" stands before "item_9".
    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        for (const auto &e : Panel()->entries())
            out.push_back(e.first);
        return out;
    }
    void Press(int nTag) {
        KuiExchangeItem *p = Panel();
        for (eng::Node *c : p->background()->children())
            if (auto *menu = dynamic_cast<eng::Menu *>(c))
                if (eng::Node *item = menu->childByTag(nTag)) {
                    // Calls the handler directly with the menu item as sender. The handler may
                    // detach the panel whose children are being walked, hence the return straight
                    // after the step.
                    p->buttonCallBackFunc(item);
                    h.step();
                    return;
                }
        ADD_FAILURE() << "no button " << nTag;
    }
    std::vector<std::string> Packets() const {
        std::vector<std::string> out;
        for (const std::string &s : Sent())
            if (s.rfind("SendClientCmd", 0) != 0)
                out.push_back(s);
        return out;
    }
};

TEST_F(ExchangeItemTest, HandInOrdersByKeyHidesBagCellsAndSendsTheIds) {
    // Ids 9 and 10 sort differently as text and as numbers, which makes the key order visible.
    const int n9 = Give(9, 0), n10 = Give(10, 1), n11 = Give(11, 2), n12 = Give(12, 3);
    KuiExchangeItem *p = OpenWith("Giao vật phẩm", 3);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(Bag(), nullptr);
    // While the panel is open the main window takes no touches and items can't be picked up or put
    // down.
    EXPECT_FALSE(w->isTouchEnabled());
    EXPECT_TRUE(w->isDisablePickPut());
    EXPECT_EQ(p->countLabel()->string(), "Số lượng 0/3");

    Hand(n9);
    Hand(n10);
    Hand(n10); // the same item twice: one cell
    EXPECT_EQ(Keys(), (std::vector<std::string>{"item_10", "item_9"}));
    EXPECT_FALSE(ShownInBag(n9));
    EXPECT_FALSE(ShownInBag(n10));
    EXPECT_EQ(p->countLabel()->string(), "Số lượng 2/3");
    // Cells follow the key order: id 10 in the first cell, id 9 in the second.
    EXPECT_LT(Cell(p->background(), n10)->position().x, Cell(p->background(), n9)->position().x);

    Hand(n11);
    // A refused item must stay visible in the bag, otherwise the player would lose sight of it
    // without having handed it in.
    Hand(n12); // the grid is full
    EXPECT_EQ(p->entries().size(), 3u);
    EXPECT_TRUE(ShownInBag(n12));
    EXPECT_EQ(p->countLabel()->string(), "Số lượng 3/3");

    // Taking one out shows it again; the others close up in key order.
    Act(n10, DESC_SOURCE_EXCHANGE, DESC_ACTION_EXCHANGE_REMOVE);
    EXPECT_TRUE(ShownInBag(n10));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"item_11", "item_9"}));
    // The order was 10, 11, 9, so id 11 moves from the second cell into the first, at x = 39.
    EXPECT_EQ(Cell(p->background(), n11)->position().x, 20 + 19);
    Hand(n10);

    ClearSent();
    // Confirm detaches the panel; the extra reference keeps p valid for the parent check.
    p->retain();
    Press(KuiExchangeItem::BUTTON_CONFIRM);
    // After the leading 80 comes a little-endian length, then the count and the ids in key order,
    // four bytes apiece. 0x12 is 18: the length's own 2 bytes, 4 for the count and 3 * 4 for the
    // ids; the leading byte is not counted.
    EXPECT_EQ(Packets(), (std::vector<std::string>{"80 12 00 03 00 00 00 0A 00 00 00 0B 00 00 00 09 00 00 00"}));
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));
    EXPECT_TRUE(w->isTouchEnabled());
    // Confirming takes nothing out of the bag here; it sends the ids and closing shows the cells
    // again.
    for (int n : {n9, n10, n11, n12})
        EXPECT_TRUE(ShownInBag(n)) << n;
}

TEST_F(ExchangeItemTest, TwoIdsAndTapOpensTheRemoval) {
    const int n9 = Give(9, 0), n10 = Give(10, 1);
    KuiExchangeItem *p = OpenWith("x", 3);
    ASSERT_NE(p, nullptr);
    Hand(n9);
    Hand(n10);
    // The first cell (id 10) lies at (20, 50) below the background's top-left corner (890, 460).
    const eng::Vec2 at(890 + 21 + 18, 460 - 50 - 18);
    // World y grows upward, so distances from the top are subtracted: the tap lands at (929, 392).
    testsupport::Tap(at.x, at.y);
    h.step();
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_EXCHANGE);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, n10);
    ClearSent();
    Press(KuiExchangeItem::BUTTON_CONFIRM);
    // Two ids give the length 2 + 4 + 2 * 4 = 14, or 0x0E.
    EXPECT_EQ(Packets(), (std::vector<std::string>{"80 0E 00 02 00 00 00 0A 00 00 00 09 00 00 00"}));
}

TEST_F(ExchangeItemTest, EmptyConfirmAndCancelSendNothingAndClose) {
    for (int tag : {KuiExchangeItem::BUTTON_CONFIRM, KuiExchangeItem::BUTTON_CANCEL}) {
        // The button's tag also picks the id and bag cell, so the two rounds don't collide.
        const int n = Give(static_cast<uint32_t>(30 + tag), tag);
        KuiExchangeItem *p = OpenWith("x", 3);
        ASSERT_NE(p, nullptr);
        // The confirm round leaves the panel empty, while the cancel round has one item to give
        // back.
        if (tag == KuiExchangeItem::BUTTON_CANCEL) {
            Hand(n);
            EXPECT_FALSE(ShownInBag(n));
        }
        ClearSent();
        Press(tag);
        EXPECT_TRUE(Packets().empty()) << tag;
        EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM)) << tag;
        EXPECT_TRUE(ShownInBag(n)) << tag;
        EXPECT_TRUE(w->isTouchEnabled()) << tag;
    }
}

TEST_F(ExchangeItemTest, CapacityIsCutToOneMessage) {
    struct Case {
        // placed is the number of items the panel accepts; a capacity of 60 is cut to 52, while 20
        // is kept.
        int capacity, given;
        size_t placed;
    } cases[] = {{20, 20, 20}, {60, 60, 52}};
    // Runs on across both cases, so no id repeats and no item is dropped as already present.
    uint32_t uId = 100;
    for (const Case &c : cases) {
        KuiExchangeItem *p = OpenWith("x", c.capacity);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < c.given; ++i) {
            testsupport::ItemSpec s = testsupport::Potion();
            s.uId = uId++;
            // Pool items without a bag cell are enough here, so the record goes straight to
            // AddExchangeItem and skips the popup.
            KUiItemdObject r = Record(testsupport::MakePoolItem(s), DESC_SOURCE_BAG);
            w->AddExchangeItem(&r);
        }
        EXPECT_EQ(p->entries().size(), c.placed) << c.capacity;
        ClearSent();
        Press(KuiExchangeItem::BUTTON_CONFIRM);
        const std::vector<std::string> sent = Packets();
        ASSERT_EQ(sent.size(), 1u) << c.capacity;
        // A packet has 7 bytes before the ids and prints as two digits per byte with spaces
        // between. For 52 items that is 215 bytes, or 215 * 3 - 1 = 644 characters.
        EXPECT_EQ(sent[0].size(), (7 + 4 * c.placed) * 3 - 1) << c.capacity;
    }
}

class ExchangeItemNoButtonTest : public ExchangeItemTest {
protected:
    // Done in the constructor because it runs before SetUp, where the window is built. The
    // button's name is converted to GBK to match the layout's names.
    ExchangeItemNoButtonTest() { omit.insert(utf2gbk(KuiExchangeItem::kCancelButton)); }
};

// An opening that fails must leave the main window usable, so touch is checked as well as the
// missing panel. The swap title still works, since that frame doesn't depend on the omitted
// button.
TEST_F(ExchangeItemNoButtonTest, WithoutItsButtonsThePanelIsNotOpened) {
    EXPECT_EQ(OpenWith("x", 3), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));
    EXPECT_TRUE(w->isTouchEnabled());
    // The weapon swap builds its own frame.
    EXPECT_NE(OpenWith("Đổi Hoán Binh Vũ Khí nào", 2), nullptr);
}

// The weapon swap: a melee table listing genre 0, detail 0, particular 3 at level 5 (row 2)
// and a range table listing particular 1 at level 2.
class WeaponSwapTest : public ExchangeItemTest {
protected:
    void BeforeBuild() override {
        // The base call keeps the popup layouts, which Hand and Act need in this fixture too.
        ExchangeItemTest::BeforeBuild();
        // The first row is a different weapon, so a match has to come from searching past it.
        AddTables(h.pak, {{0, 0, 7, 1}, {0, 0, 3, 5}});
        // Every material shows the fallback picture, 40 x 80.
        h.pak.AddWhole(KItemGrid::kUnknownPicture,
                       testsupport::SolidFrameSprite(40, 80, 0, 0, {{{90, 90, 200}, 40, 80}}));
    }
    // Rows of genre, detail, particular and level; the range table lists particular 1 at level 2.
    static void AddTables(testsupport::SpritePak &pak, const std::vector<std::vector<int>> &meleeRows) {
        // Builds the tab text with a header and 12 columns. Genre, detail and particular go to
        // columns 1 to 3 and the level to column 11; those between stay empty.
        auto table = [](const std::vector<std::vector<int>> &rows) {
            std::vector<std::vector<std::string>> out = {
                {"Name", "Genre", "Detail", "Particular", "e", "f", "g", "h", "i", "j", "k", "Level"}};
            for (const std::vector<int> &r : rows) {
                std::vector<std::string> line(12);
                line[0] = "w";
                line[1] = std::to_string(r[0]);
                line[2] = std::to_string(r[1]);
                line[3] = std::to_string(r[2]);
                line[11] = std::to_string(r[3]);
                out.push_back(line);
            }
            return testsupport::TabText(out);
        };
        auto add = [&pak](const char *pPath, const std::string &text) {
            pak.AddFile(pPath, std::vector<uint8_t>(text.begin(), text.end()));
        };
        add("\\settings\\item\\meleeweapon.txt", table(meleeRows));
        add("\\settings\\item\\rangeweapon.txt", table({{0, 1, 1, 2}}));
    }
    // The defaults describe the weapon listed in the melee table. Changing one argument gives a
    // near miss, such as level 6, which is not listed, or class 2, which the panel refuses
    // although the listing fits.
    int Weapon(uint32_t uId, int n, int nDetail = 0, int nParticular = 3, int nLevel = 5, int nClass = 0) {
        testsupport::ItemSpec s = testsupport::Equipment(nDetail);
        s.uId = uId;
        s.nParticular = nParticular;
        s.nLevel = nLevel;
        s.nClass = nClass;
        return Place(s, ITEM_PLACE_BAG, n % 5, n / 5);
    }
    int Stone(uint32_t uId, int n) {
        testsupport::ItemSpec s = testsupport::Potion();
        s.nGenre = KuiExchangeItem::SWAP_STONE_GENRE;
        s.nDetail = KuiExchangeItem::SWAP_STONE_DETAIL;
        s.uId = uId;
        return Place(s, ITEM_PLACE_BAG, n % 5, n / 5);
    }
    // Text and colour are checked together because the same prompt appears in brown as a hint and
    // in red as a refusal.
    void Status(const char *pText, const eng::Color3B &colour) {
        ASSERT_NE(Panel(), nullptr);
        EXPECT_EQ(Panel()->status()->string(), pText);
        EXPECT_EQ(Panel()->status()->color(), colour);
    }
    // The swap frame has no background() for Press to search, so its buttons are fetched by tag.
    void PressSwap(int nTag) {
        Panel()->buttonCallBackFunc(Panel()->swapButton(nTag));
        h.step();
    }
    // The words that select the swap frame stand in the middle, with text on both sides, so the
    // match can't be on the whole title.
    static constexpr const char *kTitle = "Thợ rèn: Hoán Binh Vũ Khí (mới)";
    const eng::Color3B kRefused{168, 50, 35}, kBrown{101, 62, 32}, kGreen{39, 108, 62};
};

TEST_F(WeaponSwapTest, TheTitleChoosesTheWorkshopFrame) {
    KuiExchangeItem *p = OpenWith(kTitle, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsWeaponSwapMode());
    ASSERT_NE(p->frame(), nullptr);
    EXPECT_EQ(p->background(), nullptr);
    EXPECT_EQ(p->frame()->contentSize(), eng::Size(600, 500));
    // 1280 x 720: scale 1, the lower-left corner at (8, 110).
    EXPECT_FLOAT_EQ(p->frame()->scaleX(), 1.0f);
    EXPECT_EQ(p->frame()->convertToWorldSpace(eng::Vec2(0, 0)), eng::Vec2(8, 110));
    Status("Chọn 1 Vũ Khí Xanh và 1 Hoán Binh Thạch", kBrown);
    EXPECT_FALSE(p->progressBar()->isVisible());
    EXPECT_FALSE(p->ring(0)->isVisible());
    // Touches inside the frame are the panel's; those on the dimmed screen beside it are not.
    for (const auto &c : std::vector<std::pair<eng::Vec2, bool>>{
             {{300, 360}, true}, {{1000, 360}, false}, {{300, 100}, false}, {{607, 609}, true}}) {
        // The frame covers x 8 to 608 and y 110 to 610. (607, 609) is just inside its top right
        // corner, and (300, 100) lies just below it.
        eng::Touch t;
        // Touch pixels count from the top of the screen, world y from the bottom, hence the flip.
        t.setPixels(0, c.first.x, SceneHarness::kHeight - c.first.y);
        EXPECT_EQ(p->ccTouchBegan(&t, nullptr), c.second) << c.first.x << "," << c.first.y;
    }
    p->retain();
    PressSwap(KuiExchangeItem::BUTTON_CANCEL);
    EXPECT_EQ(p->parent(), nullptr);
    p->release();

    // Part of the phrase is not enough: this title opens the plain grid.
    KuiExchangeItem *q = OpenWith("Hoán Binh", 2);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->IsWeaponSwapMode());
    EXPECT_NE(q->background(), nullptr);
    EXPECT_EQ(q->frame(), nullptr);
}

TEST_F(WeaponSwapTest, FrameScaleFollowsTheWindow) {
    EXPECT_FLOAT_EQ(KuiExchangeItem::HoanBinhScale(1280, 720), 1.0f);
    // The frame is 600 x 500 at scale 1. A 960-wide window leaves it 598 of its width and a
    // 640-wide one 308, which is 0.5133. At 640 x 200 the height becomes the tighter limit with
    // 188 of 500, and the smaller ratio wins.
    EXPECT_NEAR(KuiExchangeItem::HoanBinhScale(960, 540), 598.0f / 600, 1e-6);
    EXPECT_NEAR(KuiExchangeItem::HoanBinhScale(640, 360), 0.5133333f, 1e-6);
    EXPECT_NEAR(KuiExchangeItem::HoanBinhScale(640, 200), 188.0f / 500, 1e-6);
}

TEST_F(WeaponSwapTest, MaterialRulesAndSlots) {
    // gold matches the listed sword except for class 2, and unlisted except for level 6. The bow
    // is listed in the range table alone.
    const int sword = Weapon(9, 0), sword2 = Weapon(10, 1), gold = Weapon(11, 2, 0, 3, 5, 2),
              unlisted = Weapon(12, 3, 0, 3, 6), potion = Give(13, 4), stone = Stone(14, 5), stone2 = Stone(15, 6),
              bow = Weapon(16, 7, 1, 1, 2);
    KuiExchangeItem *p = OpenWith(kTitle, 2);
    ASSERT_NE(p, nullptr);

    Hand(sword);
    Status("Đã chọn 1/2 nguyên liệu", kBrown);
    EXPECT_FALSE(ShownInBag(sword));
    Hand(sword2);
    Status("Mỗi ô chỉ nhận 1 nguyên liệu", kRefused);
    EXPECT_TRUE(ShownInBag(sword2));
    // Unlike the grid, which ignores a repeated item, the swap frame answers with the message for
    // an occupied slot.
    Hand(sword); // the same item again
    Status("Mỗi ô chỉ nhận 1 nguyên liệu", kRefused);
    // The weapon slot is already taken, yet these get the message about the wrong kind, so the
    // kind is checked before the slot.
    for (int n : {potion, gold, unlisted}) {
        Hand(n);
        Status("Chỉ nhận Vũ Khí Xanh hoặc Hoán Binh Thạch", kRefused);
        EXPECT_TRUE(ShownInBag(n)) << n;
    }
    Hand(bow); // listed in the range table: a second weapon
    Status("Mỗi ô chỉ nhận 1 nguyên liệu", kRefused);
    Hand(stone);
    Status("Đã chọn 2/2 nguyên liệu", kGreen);
    Hand(stone2);
    Status("Mỗi ô chỉ nhận 1 nguyên liệu", kRefused);
    // Text order again: the stone's key comes first although the sword was handed in first.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"item_14", "item_9"}));

    eng::Node *frame = p->frame();
    // Pictures sit at the centre of their plates: 57 + 214 / 2 = 164 and 208 + 190 / 2 = 303. The
    // stone's plate is 142 square, so 390 + 71 = 461 and 246 + 71 = 317.
    EXPECT_EQ(Cell(frame, sword)->position(), eng::Vec2(164, 303));
    EXPECT_EQ(Cell(frame, sword, "_color")->position(), eng::Vec2(57, 208));
    EXPECT_EQ(Cell(frame, sword, "_color")->contentSize(), eng::Size(214, 190));
    EXPECT_EQ(Cell(frame, stone)->position(), eng::Vec2(461, 317));
    EXPECT_EQ(Cell(frame, stone, "_color")->position(), eng::Vec2(390, 246));
    EXPECT_EQ(Cell(frame, stone, "_stack")->position(), eng::Vec2(390 + 142 - 8, 246 + 7));
    // Pictures are scaled uniformly into their boxes.
    EXPECT_EQ(Cell(frame, stone)->contentSize(), eng::Size(40, 80));
    // The 40 x 80 picture is limited by its height. In the stone's box of 90 the scale is 1.125,
    // giving 45 x 90; in the weapon's box of 152 it is 1.9, giving 76 x 152.
    EXPECT_FLOAT_EQ(Cell(frame, stone)->scaleX(), 90.0f / 80);
    EXPECT_FLOAT_EQ(Cell(frame, stone)->scaleY(), 90.0f / 80);
    EXPECT_FLOAT_EQ(Cell(frame, sword)->scaleX(), 152.0f / 80);
    EXPECT_FLOAT_EQ(Cell(frame, sword)->scaleY(), 152.0f / 80);

    // A tap on the stone's plate asks its description for the take-out.
    const eng::Vec2 at = frame->convertToWorldSpace(eng::Vec2(390 + 71, 246 + 71));
    testsupport::Tap(at.x, at.y);
    h.step();
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_EXCHANGE);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, stone);
    Act(stone, DESC_SOURCE_EXCHANGE, DESC_ACTION_EXCHANGE_REMOVE);
    EXPECT_TRUE(ShownInBag(stone));
    EXPECT_EQ(Cell(frame, stone), nullptr);
    // Taking the stone out frees its slot and brings back the brown count.
    Status("Đã chọn 1/2 nguyên liệu", kBrown);
}

TEST_F(WeaponSwapTest, TheWeaponTablesAreReadOnceAWindow) {
    const int sword = Weapon(9, 0), sword2 = Weapon(10, 1), unlisted = Weapon(12, 3, 0, 3, 6),
              bow = Weapon(16, 7, 1, 1, 2);
    ASSERT_NE(OpenWith(kTitle, 2), nullptr);
    // Handing in the sword and then the bow makes the window consult both tables while the first
    // files are still open.
    Hand(sword);
    Status("Đã chọn 1/2 nguyên liệu", kBrown);
    Hand(bow);
    Status("Mỗi ô chỉ nhận 1 nguyên liệu", kRefused);
    // Files that no longer list the sword's kind do not change what the window read.
    h.pak.Close();
    testsupport::SpritePak relisted;
    // The new melee table lacks particular 3. Were it read again, sword2 would be refused as the
    // wrong kind and not for the occupied slot.
    AddTables(relisted, {{0, 0, 7, 1}});
    ASSERT_TRUE(relisted.Open());
    for (int n : {sword2, bow}) {
        Hand(n);
        Status("Mỗi ô chỉ nhận 1 nguyên liệu", kRefused);
    }
    // A weapon missing from the first tables is still refused, so the kept data is really being
    // searched.
    Hand(unlisted);
    Status("Chỉ nhận Vũ Khí Xanh hoặc Hoán Binh Thạch", kRefused);
}

TEST_F(WeaponSwapTest, ConfirmThenTheTimedEffectClosesThePanel) {
    const int sword = Weapon(9, 0), stone = Stone(10, 1);
    KuiExchangeItem *p = OpenWith(kTitle, 2);
    ASSERT_NE(p, nullptr);
    Hand(sword);
    // With just one material, confirm sends nothing and repeats the opening prompt in the refusal
    // colour.
    ClearSent();
    PressSwap(KuiExchangeItem::BUTTON_CONFIRM);
    Status("Chọn 1 Vũ Khí Xanh và 1 Hoán Binh Thạch", kRefused);
    EXPECT_TRUE(Packets().empty());
    Hand(stone);
    PressSwap(KuiExchangeItem::BUTTON_CONFIRM);
    EXPECT_EQ(Packets(), (std::vector<std::string>{"80 0E 00 02 00 00 00 0A 00 00 00 09 00 00 00"}));
    Status("Đang kiểm tra nguyên liệu...", eng::Color3B(50, 102, 139));
    // Sending doesn't close the swap frame; it waits for the progress notice that follows.
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));

    const std::string text = g_Utf8ToTcvn("Hoán binh");
    // With the swap panel open, this request starts the panel's own effect in place of the
    // ordinary progress bar. The 90 is its length in world loops, shown as 5 seconds at 18 loops
    // each.
    w->OpenProgressBar(text.c_str(), 90);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PROGRESS_BAR));
    ASSERT_TRUE(p->effectRunning());
    // Taken before the first step, so that the loops counted below cover the whole effect.
    const int start = g_SubWorldSet.m_nLoopRate;
    h.step();
    EXPECT_EQ(p->progressText()->string(), "Đang hoán binh... 5 giây");
    EXPECT_TRUE(p->progressBar()->isVisible());
    EXPECT_TRUE(p->ring(0)->isVisible());
    EXPECT_TRUE(p->ring(1)->isVisible());
    Status("", eng::Color3B(255, 255, 255));

    // Neither button reacts while it runs.
    p->retain();
    ClearSent();
    // Cancel is tried first: if it worked, the panel would be detached and the parent check below
    // would fail.
    PressSwap(KuiExchangeItem::BUTTON_CANCEL);
    PressSwap(KuiExchangeItem::BUTTON_CONFIRM);
    EXPECT_EQ(p->parent(), w);
    EXPECT_TRUE(Packets().empty());
    EXPECT_FALSE(p->swapButton(KuiExchangeItem::BUTTON_CONFIRM)->isEnabled());

    // The world's logic frames drive it: the last 18 loops show one second.
    float lastWidth = 0;
    // Without this flag the test would pass even if the loop count jumped over the range checked
    // below.
    bool sawOne = false;
    // The limit of 2000 steps ends the test if the effect fails to close the panel.
    for (int i = 0; i < 2000 && p->parent(); ++i) {
        const int done = g_SubWorldSet.m_nLoopRate - start;
        // The seconds left are rounded up: at 72 done, 18 loops remain and show 1 second, and it
        // stays at 1 down to the last loop.
        if (done >= 72 && done < 90) {
            EXPECT_EQ(p->progressText()->string(), "Đang hoán binh... 1 giây") << done;
            sawOne = true;
        }
        const float width = p->progressBar()->contentSize().width;
        // The bar may stand still between frames but must not shrink, and it starts at a width of
        // at least 1.
        EXPECT_GE(width, lastWidth);
        EXPECT_GE(width, 1.0f);
        lastWidth = width;
        h.step();
    }
    EXPECT_TRUE(sawOne);
    EXPECT_EQ(p->parent(), nullptr);
    // The panel closes on the very loop that completes the effect, not a frame later.
    EXPECT_EQ(g_SubWorldSet.m_nLoopRate - start, 90);
    // Still readable through the reference taken above; the bar has reached its full width of 444
    // before the panel goes.
    EXPECT_FLOAT_EQ(p->progressBar()->contentSize().width, 444.0f);
    p->release();
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));
    // The materials are visible in the bag again once the effect ends, just as after a grid
    // confirm.
    EXPECT_TRUE(ShownInBag(sword));
    EXPECT_TRUE(ShownInBag(stone));
    EXPECT_TRUE(w->isTouchEnabled());
}

} // namespace
