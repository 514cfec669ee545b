/*
 * Drives the player stall window in the item-window harness, both as the player's own stall and as
 * a view of another player's. Own-stall tests place bag items, open the window, call its drop and
 * button handlers directly, then check the commands sent, the cells shown and the advertisement
 * kept. Server answers are imitated by writing the item's stall price or the NPC's stall name into
 * the global pools. Browsing tests feed raw messages to the global store object instead. Those
 * globals outlive a test, so the fixtures reset the ones the stall reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "core/player/store_item.h"
#include "support/desc_layouts.h"
#include "support/holder_msg_writer.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "support/stall_layouts.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/base/popup_layer.h"
#include "ui/character/information.h"
#include "ui/trade/player_shop.h"
#include "ui/trade/trade_confirm.h"

namespace {

using namespace itemtest;
using testsupport::ItemSpec;

// The stall window's background: 320 x 400 centred at (940, 360).
constexpr float kShopLeft = 780, kShopTop = 560;
// The window covers x 780 to 1100 and y 160 to 560 with y growing upwards, so this point lies well
// inside it.
const eng::Vec2 kOnShop(940, 300);

// Searches depth first and returns the first menu item with the tag. A node that has the tag but
// is no menu item is not returned, though its children are still searched. Returns null when
// nothing matches.
eng::Node *FindTagged(eng::Node *p, int nTag) {
    for (eng::Node *c : p->children()) {
        if (c->tag() == nTag && dynamic_cast<eng::MenuItem *>(c))
            return c;
        if (eng::Node *f = FindTagged(c, nTag))
            return f;
    }
    return nullptr;
}

// Adds the stall's layouts and pictures to the item-window harness, with helpers that call the
// window's callbacks the way its controls would. Lookups such as Shop() and Pad() query the node
// tree afresh on each call, so a null result shows that the window or pad is closed.
class PlayerShopTest : public ItemWindowTest {
protected:
    void SetUp() override {
        testsupport::MergeLayouts(h.layout, testsupport::DescLayouts());
        testsupport::MergeLayouts(h.layout, testsupport::StallLayouts());
        for (const char *pPath : {KuiTradeConfirm::kRoot, KuiTradeConfirm::kBackBuy, KuiTradeConfirm::kOk,
                                  KuiTradeConfirm::kCancel}) {
            if (bWithoutPad)
                break;
            // The archive entry is stored under the GBK form of the path with A to Z lowered. The
            // loop works byte by byte, so a trail byte of a double-byte character that falls in
            // that range is lowered as well.
            std::string path = utf2gbk(pPath);
            for (char &c : path)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            // The pad's root picture is 300 wide and the others 60; each gets two frames of
            // different grey, 30 high.
            const uint16_t w = std::string(pPath) == KuiTradeConfirm::kRoot ? 300 : 60;
            h.pak.AddWhole(path, testsupport::SolidFrameSprite(w, 30, 0, 0, {{{40, 40, 40}, w, 30}, {{80, 80, 80}, w, 30}}));
        }
        ItemWindowTest::SetUp();
        testsupport::Picture pic;
        pic.width = 320, pic.height = 400;
        // Four bytes a pixel, all 90, so the alpha is 90 too and the picture is translucent.
        pic.rgba.assign(320 * 400 * 4, 90);
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(KuiPlayerShop::kBackground), testsupport::EncodePng(pic)));
        pic.width = 80, pic.height = 30;
        pic.rgba.assign(80 * 30 * 4, 200);
        for (const char *pFile : {KuiPlayerShop::kAdvBox, KuiPlayerShop::kButton, KuiPlayerShop::kButtonPressed,
                                  "ui/attribute_btn_1.png", "ui/textbg2_1.png", "ui/textbg2_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(pFile), testsupport::EncodePng(pic)));
        // An empty stall name means that no stall is open, which is the state the tests start
        // from. It sits in the global NPC pool, so TearDown clears it again for whichever test
        // runs next.
        MyNpc().m_StallName[0] = 0;
        std::memset(w->m_szAdvStr, 0, sizeof w->m_szAdvStr);
    }
    void TearDown() override {
        MyNpc().m_StallName[0] = 0;
        ItemWindowTest::TearDown();
    }
    // Set before SetUp: the price pad's pictures are left out, so it cannot be made.
    bool bWithoutPad = false;
    static KNpc &MyNpc() { return Npc[Player[CLIENT_PLAYER_INDEX].m_nIndex]; }
    KuiPlayerShop *Shop() const { return dynamic_cast<KuiPlayerShop *>(w->childByTag(GW_TAG_PLAYER_SHOP)); }
    // Opens the own stall with the advertisement held by the world and runs one frame. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value; the result
    // may therefore be null and callers test it.
    KuiPlayerShop *OpenOwn() {
        EXPECT_TRUE(w->OpenSelfPlayerShop(w->m_szAdvStr));
        h.step();
        return Shop();
    }
    // Builds the drag record of a one-by-one bag item. Kind 4 is the one the stall accepts; the
    // pricing test changes it to 3 to see the drop refused.
    static KUiItemdObject BagObj(int nIndex, int x = 0, int y = 0) {
        return KUiItemdObject{4, nIndex, 0, x, y, 1, 1, ITEM_UI_CONTAINER_BAG, 0, 0, 0, 0};
    }
    // Presses a button of the unit chooser as its menu does.
    static void Choose(KuiPlayerShop *p, int nTag) {
        // A failed ASSERT in this helper returns from the helper alone, so the calling test goes
        // on and its own checks then fail too.
        PopupLayer *pChooser = dynamic_cast<PopupLayer *>(p->childByTag(KuiPlayerShop::CHILD_UNIT_CHOOSER));
        ASSERT_NE(pChooser, nullptr);
        eng::Node *pButton = FindTagged(pChooser, nTag);
        ASSERT_NE(pButton, nullptr) << nTag;
        pChooser->buttonCallback(pButton);
    }
    static KuiTradeConfirm *Pad(KuiPlayerShop *p) {
        return dynamic_cast<KuiTradeConfirm *>(p->childByTag(KuiPlayerShop::CHILD_PRICE_PAD));
    }
    // Setting the text from code is followed by the change callback by hand, so the pad handles
    // the text as typed input. The sender is a bare node, held by a retain until the confirm
    // callback has returned.
    static void TypeAndConfirm(KuiTradeConfirm *pad, const std::string &text) {
        pad->editBox()->setText(text);
        pad->editBoxTextChanged(pad->editBox(), text);
        eng::Node *pSender = eng::Node::create();
        pSender->retain();
        pad->confirmCallBackFunc(pSender);
        pSender->release();
    }
    // The press may close the window, so the extra reference keeps it alive until its own callback
    // has returned.
    static void Press(KuiPlayerShop *p) {
        p->retain();
        p->confirmStoreCallBackFunc(p->stallButton());
        p->release();
    }
    static std::string Hex(const std::string &bytes) {
        std::string s;
        for (unsigned char b : bytes) {
            // Two digits, the space and the terminator fill the four bytes exactly. The last space
            // is cut off at the end, so the bytes 78 and 04 give "78 04".
            char x[4];
            std::snprintf(x, sizeof x, "%02X ", b);
            s += x;
        }
        return s.empty() ? s : s.substr(0, s.size() - 1);
    }
    // The 34-byte text command: id, kind, the text zero-filled.
    static std::string TextCmd(int nKind, const std::string &tcvn) {
        // At most 31 text bytes go to positions 2 to 32, so position 33 stays zero and the text is
        // terminated even at full length.
        std::string b(34, '\0');
        b[0] = 0x78;
        b[1] = static_cast<char>(nKind);
        std::memcpy(&b[2], tcvn.data(), std::min<size_t>(tcvn.size(), 31));
        return Hex(b);
    }
    // Takes a whole string because a letter such as "ư" is more than one byte in UTF-8, which the
    // fill constructor of std::string cannot repeat.
    static std::string Repeat(const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    }
};

// Follows one item through every state of pricing: refused drops, a price in coins, a cancelled
// pad, and removal of the price. At most one chooser or pad may be up at a time, so each accepted
// drop is finished by a choice, a confirm or a cancel before the next one is expected to work.
TEST_F(PlayerShopTest, PricingAnItemThroughTheChooserAndThePad) {
    ItemSpec potion = testsupport::Potion();
    potion.uId = 0x2A;
    const int n = Place(potion, ITEM_PLACE_BAG, 0, 0);
    // Fills all but the last byte, which SetUp left zero, so the box has to show the longest
    // advertisement of 31 letters.
    std::memset(w->m_szAdvStr, 'a', sizeof w->m_szAdvStr - 1);
    KuiPlayerShop *p = OpenOwn();
    ASSERT_NE(p, nullptr);
    p->retain();
    EXPECT_TRUE(p->isSelfStore());
    EXPECT_NE(Bag(), nullptr);
    EXPECT_EQ(p->zOrder(), GameWorld::HUD_Z);
    EXPECT_EQ(p->advBox()->text(), std::string(31, 'a'));
    EXPECT_FALSE(w->isDisablePickPut()) << "the own stall takes items";
    EXPECT_TRUE(p->cells().empty()) << "the potion has no price yet";

    // Dragging the potion from the bag onto the window opens the chooser; the bag moves nothing.
    ClearSent();
    h.step();
    testsupport::Drag(BagCell(0, 0).x, BagCell(0, 0).y, kOnShop.x, kOnShop.y);
    h.step();
    ASSERT_NE(p->childByTag(KuiPlayerShop::CHILD_UNIT_CHOOSER), nullptr);
    EXPECT_EQ(p->childByTag(KuiPlayerShop::CHILD_UNIT_CHOOSER)->zOrder(), KuiPlayerShop::CHILD_Z);
    EXPECT_TRUE(Sent().empty());
    // A second drop while the chooser is up is refused.
    KUiItemdObject obj = BagObj(n);
    EXPECT_FALSE(w->TryDropItemToPlayerShop(&obj, kOnShop));
    // Off the window, of another kind, or out of the pool: refused as well.
    p->removeChildByTag(KuiPlayerShop::CHILD_UNIT_CHOOSER, true);
    // The chooser node was removed by hand, without its own callback. Calling it with null ends
    // the pricing step, so the refusals below come from the drops themselves and not from a
    // chooser still counted as open.
    p->priceUnitCallBack(nullptr);
    EXPECT_FALSE(w->TryDropItemToPlayerShop(&obj, eng::Vec2(100, 100)));
    KUiItemdObject other = obj;
    other.nKind = 3;
    EXPECT_FALSE(w->TryDropItemToPlayerShop(&other, kOnShop));
    other = obj;
    other.nIndex = 512;
    EXPECT_FALSE(w->TryDropItemToPlayerShop(&other, kOnShop));

    // "Xu" and 500: the price in coins goes out and the potion joins the grid.
    ASSERT_TRUE(w->TryDropItemToPlayerShop(&obj, kOnShop));
    Choose(p, KuiPlayerShop::UNIT_COINS);
    KuiTradeConfirm *pad = Pad(p);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->editBox(), nullptr);
    EXPECT_EQ(pad->action(), TRADE_CONFIRM_PRICE_COINS);
    // The starting price of an unpriced item comes from the window and is not fixed here; the test
    // asks only that it is at least 1 and that the box shows the same number.
    const int nSellStart = pad->info().nActionPrice;
    EXPECT_GE(nSellStart, 1);
    EXPECT_EQ(pad->editBox()->text(), std::to_string(nSellStart));
    EXPECT_FALSE(w->TryDropItemToPlayerShop(&obj, kOnShop)) << "the pad is up";
    ClearSent();
    TypeAndConfirm(pad, "500");
    // The unit travels in the sign: 500 coins are sent as -500. The 42 is the item's id 0x2A, not
    // its pool index n.
    EXPECT_EQ(Sent(), std::vector<std::string>{"SendClientCmdSetPrice 42 -500"});
    EXPECT_EQ(Pad(p), nullptr);
    // The two containers use different keys: cells go by the key built from the pool index, priced
    // items by the item's id.
    EXPECT_EQ(p->cells().count(Key(n)), 1u);
    EXPECT_TRUE(p->pricedItems().count(0x2A));

    // The server's answer: stall price -500; the next pad starts at 500.
    Item[n].m_nServerValue = -500;
    ASSERT_TRUE(w->TryDropItemToPlayerShop(&obj, kOnShop));
    Choose(p, KuiPlayerShop::UNIT_TAELS);
    ASSERT_NE(Pad(p), nullptr);
    EXPECT_EQ(Pad(p)->info().nActionPrice, 500);
    EXPECT_EQ(Pad(p)->action(), TRADE_CONFIRM_PRICE_TAELS);
    Pad(p)->cancelCallBackFunc(nullptr);
    EXPECT_EQ(Pad(p), nullptr);

    // "Không định giá": price 0 at once; the potion stays while the core still holds its price.
    ASSERT_TRUE(w->TryDropItemToPlayerShop(&obj, kOnShop));
    ClearSent();
    Choose(p, KuiPlayerShop::UNIT_NONE);
    EXPECT_EQ(Sent(), std::vector<std::string>{"SendClientCmdSetPrice 42 0"});
    // Choosing no price forgets the id at once, but the cell also depends on the core's value,
    // which is still -500. Only after that value is 0 does the same choice empty the grid.
    EXPECT_FALSE(p->pricedItems().count(0x2A));
    EXPECT_EQ(p->cells().count(Key(n)), 1u);
    Item[n].m_nServerValue = 0;
    ASSERT_TRUE(w->TryDropItemToPlayerShop(&obj, kOnShop));
    Choose(p, KuiPlayerShop::UNIT_NONE);
    EXPECT_TRUE(p->cells().empty());
    p->release();
}

// The flag has to be set before the base SetUp, which reads it while it adds the pad's pictures.
class PlayerShopWithoutPadTest : public PlayerShopTest {
protected:
    void SetUp() override {
        bWithoutPad = true;
        PlayerShopTest::SetUp();
    }
};

// When the pad cannot be made, the window must leave its pricing state again. Otherwise the drop
// in the next round, and the last one after the loop, would be refused as if a pad were still up.
TEST_F(PlayerShopWithoutPadTest, APadThatCannotBeMadeLeavesDropsWorking) {
    const int n = Place(testsupport::Potion(), ITEM_PLACE_BAG, 0, 0);
    KuiPlayerShop *p = OpenOwn();
    ASSERT_NE(p, nullptr);
    KUiItemdObject obj = BagObj(n);
    for (int nUnit : {KuiPlayerShop::UNIT_TAELS, KuiPlayerShop::UNIT_COINS}) {
        ASSERT_TRUE(w->TryDropItemToPlayerShop(&obj, kOnShop)) << nUnit;
        Choose(p, nUnit);
        EXPECT_EQ(Pad(p), nullptr);
        EXPECT_FALSE(p->isPricing()) << nUnit;
    }
    EXPECT_TRUE(w->TryDropItemToPlayerShop(&obj, kOnShop));
}

// The button does not change state on its own press: it waits for the stall name in the NPC pool.
// The same kind 4 command both opens and closes the stall, so the window has to hold back a second
// press until the answer arrives, or it would switch the stall back.
TEST_F(PlayerShopTest, StallButtonFollowsTheServersStallState) {
    ItemSpec potion = testsupport::Potion();
    potion.uId = 0x2A;
    const int n = Place(potion, ITEM_PLACE_BAG, 0, 0);
    KuiPlayerShop *p = OpenOwn();
    ASSERT_NE(p, nullptr);
    p->retain();
    EXPECT_EQ(p->stallButtonLabel()->string(), "Bày bán");

    // A blank advertisement: one notice however often pressed, nothing sent.
    ClearSent();
    // Spaces and a tab count as blank, so not only an empty box is turned down.
    p->advBox()->setText("  \t ");
    Press(p);
    Press(p);
    KuiInformation *pNotice = dynamic_cast<KuiInformation *>(p->childByTag(KuiPlayerShop::CHILD_NOTICE));
    ASSERT_NE(pNotice, nullptr);
    EXPECT_EQ(pNotice->text(), utf2tcvn("Phải nhập lời rao", 1));
    EXPECT_EQ(pNotice->kind(), -2);
    EXPECT_EQ(pNotice->zOrder(), KuiPlayerShop::NOTICE_Z);
    // Looking up by tag would find one notice even if there were two, hence the count over all
    // children.
    int nNotices = 0;
    for (eng::Node *c : p->children())
        nNotices += dynamic_cast<KuiInformation *>(c) != nullptr;
    EXPECT_EQ(nNotices, 1);
    EXPECT_TRUE(Sent().empty());

    // With a priced item the stall opens and the window stays; a second press before the
    // server's answer sends nothing.
    Item[n].m_nServerValue = 300;
    p->advBox()->setText("Bán rẻ");
    ClearSent();
    Press(p);
    EXPECT_EQ(Sent(), std::vector<std::string>{TextCmd(4, utf2tcvn("Bán rẻ", 1))});
    EXPECT_EQ(Shop(), p);
    ClearSent();
    Press(p);
    EXPECT_TRUE(Sent().empty());

    // The server's answer: the button reads "Hủy bày bán"; pressing it switches and closes.
    std::strcpy(MyNpc().m_StallName, "x");
    h.step();
    EXPECT_EQ(p->stallButtonLabel()->string(), "Hủy bày bán");
    ClearSent();
    Press(p);
    EXPECT_EQ(Sent(), std::vector<std::string>{TextCmd(4, utf2tcvn("Bán rẻ", 1))});
    EXPECT_EQ(Shop(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PLAYER_SHOP));
    EXPECT_NE(Bag(), nullptr) << "the bag stays";
    EXPECT_EQ(std::string(w->m_szAdvStr), utf2tcvn("Bán rẻ", 1));
    p->release();
}

// With nothing priced, the stall button sends kind 9, which only stores the text, and closes the
// window. Each window sends its text at most once, however it is closed, and not at all after it
// has switched the stall.
TEST_F(PlayerShopTest, WithoutPricedItemsTheAdvertisementIsKeptAndSentOnce) {
    KuiPlayerShop *p = OpenOwn();
    ASSERT_NE(p, nullptr);
    p->retain();
    p->advBox()->setText("Ăn mày");
    ClearSent();
    Press(p);
    EXPECT_EQ(Shop(), nullptr);
    const std::string tcvn = utf2tcvn("Ăn mày", 1);
    // TCVN uses one byte a letter, so the six characters make six bytes, where UTF-8 needs eight.
    EXPECT_EQ(tcvn.size(), 6u);
    EXPECT_EQ(Sent(), std::vector<std::string>{TextCmd(9, tcvn)});
    EXPECT_EQ(std::string(w->m_szAdvStr), tcvn);
    p->release();

    // "Đóng" of a second window sends it once as well; one that switched the stall sends none.
    p = OpenOwn();
    ASSERT_NE(p, nullptr);
    p->retain();
    EXPECT_EQ(p->advBox()->text(), "Ăn mày");
    ClearSent();
    p->cancelStoreCallBackFunc(nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>{TextCmd(9, tcvn)});
    // The window is already closed here and lives only through the test's retain; the repeated
    // close must not send the text again.
    p->cancelStoreCallBackFunc(nullptr);
    EXPECT_EQ(Sent().size(), 1u);
    p->release();

    ItemSpec potion = testsupport::Potion();
    const int n = Place(potion, ITEM_PLACE_BAG, 0, 0);
    Item[n].m_nServerValue = 10;
    p = OpenOwn();
    p->retain();
    // The box still holds the kept "Ăn mày", so this press passes the blank check and, with the
    // item priced at 10, opens the stall and leaves the window up.
    Press(p);
    ClearSent();
    p->cancelStoreCallBackFunc(nullptr);
    EXPECT_TRUE(Sent().empty());
    p->release();
}

TEST_F(PlayerShopTest, AdvertisementsAreCutAtThirtyOneTcvnBytes) {
    // The limit counts converted bytes, not typed ones: forty "ư" are 80 bytes in UTF-8 but 40 in
    // TCVN, and 31 remain. The lengths 30, 31 and 32 check both sides of the limit.
    struct {
        std::string typed;
        size_t nBytes;
    } const cases[] = {{"Ăn mày", 6}, {Repeat("ư", 40), 31}, {std::string(40, 'b'), 31}, {"", 0},
                       {std::string(30, 'b'), 30}, {std::string(31, 'b'), 31}, {std::string(32, 'b'), 31}};
    for (const auto &c : cases) {
        char adv[KuiPlayerShop::ADV_SIZE];
        // Filled with a letter so that a missing terminator shows up as a wrong length; with a
        // zeroed buffer it would go unnoticed.
        std::memset(adv, 'z', sizeof adv);
        KuiPlayerShop::TypedToAdv(c.typed, adv);
        EXPECT_EQ(std::strlen(adv), c.nBytes) << c.typed;
        EXPECT_EQ(std::string(adv), utf2tcvn(c.typed, 1).substr(0, 31)) << c.typed;
    }
    // Forty letters typed: the box then shows the 31 that were kept.
    KuiPlayerShop *p = OpenOwn();
    ASSERT_NE(p, nullptr);
    p->retain();
    p->advBox()->setText(Repeat("ư", 40));
    p->cancelStoreCallBackFunc(nullptr);
    EXPECT_EQ(std::strlen(w->m_szAdvStr), 31u);
    EXPECT_EQ(tcvn2utf8(w->m_szAdvStr, 1), Repeat("ư", 31));
    p->release();
    p = OpenOwn();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->advBox()->text(), Repeat("ư", 31));
}

// Cells fill the grid from the top left without gaps, whatever places the items have in the bag.
// Positions are compared first after opening and again after one item leaves and another arrives.
TEST_F(PlayerShopTest, CellsArePlacedByOrderFiveToARow) {
    std::vector<int> items;
    for (int i = 0; i < 7; ++i) {
        const int n = Place(testsupport::Potion(), ITEM_PLACE_BAG, i % 5, i / 5);
        Item[n].m_nServerValue = 100 + i;
        items.push_back(n);
    }
    KuiPlayerShop *p = OpenOwn();
    ASSERT_NE(p, nullptr);
    eng::Node *bg = p->background();
    ASSERT_EQ(p->cells().size(), 7u);
    std::vector<eng::Vec2> corners;
    for (int n : items) {
        eng::Node *tint = Cell(bg, n, "_color");
        ASSERT_NE(tint, nullptr);
        corners.push_back(tint->position());
    }
    // Pitch 38 + 6 from (32, 95) below the top-left corner; 400 high.
    std::vector<eng::Vec2> expected;
    for (int k = 0; k < 7; ++k)
        expected.push_back(eng::Vec2(33.0f + 44 * (k % 5), 400.0f - (95 + 44 * (k / 5) + 38 - 1)));
    std::vector<eng::Vec2> sorted = corners;
    // Sorts into reading order: y grows upwards, so the larger y comes first, then the smaller x.
    // The comparison then covers the set of places, not which item sits on which.
    auto less = [](const eng::Vec2 &a, const eng::Vec2 &b) { return a.y != b.y ? a.y > b.y : a.x < b.x; };
    std::sort(sorted.begin(), sorted.end(), less);
    EXPECT_EQ(sorted, expected);
    // Each picture is centred on its cell, in the order the core lists the bag.
    for (int n : items)
        EXPECT_EQ(Cell(bg, n)->position(), eng::Vec2(Cell(bg, n, "_color")->position().x + 18, Cell(bg, n, "_color")->position().y + 18));
    EXPECT_EQ(Cell(bg, items[0], "_color")->contentSize(), eng::Size(36, 36));

    // Five items; the second taken away and one added: five cells on five places.
    for (int k = 5; k < 7; ++k)
        List().Remove(items[static_cast<size_t>(k)]);
    w->UpdateItem(nullptr, 0);
    KUiObjAtContRegion removed{};
    removed.nKind = UI_OBJ_ITEM;
    removed.nIndex = items[1];
    removed.nX = 1;
    removed.nWidth = removed.nHeight = 1;
    removed.nContainer = ITEM_UI_CONTAINER_BAG;
    // The core's list changes first and the window is told afterwards; the second argument is 0
    // for an item taken away and 1 for one placed.
    List().Remove(items[1]);
    w->UpdateItem(&removed, 0);
    // The new item lies in the fourth bag row, yet its stall cell must land among the first five
    // places, which shows that bag coordinates are not carried over.
    const int added = Place(testsupport::Potion(), ITEM_PLACE_BAG, 4, 3);
    Item[added].m_nServerValue = 5;
    KUiObjAtContRegion placed = removed;
    placed.nIndex = added;
    placed.nX = 4;
    placed.nY = 3;
    w->UpdateItem(&placed, 1);
    ASSERT_EQ(p->cells().size(), 5u);
    std::vector<eng::Vec2> places;
    for (const auto &e : p->cells()) {
        eng::Node *tint = bg->childByName(e.first + "_color");
        ASSERT_NE(tint, nullptr);
        places.push_back(tint->position());
    }
    std::sort(places.begin(), places.end(), less);
    EXPECT_EQ(places, std::vector<eng::Vec2>(expected.begin(), expected.begin() + 5));
}

} // namespace

namespace {

using namespace itemtest;

// The viewed stall lives in a global, so it is cleared before the base fixture is taken down.
class PlayerShopBrowseTest : public PlayerShopTest {
protected:
    void TearDown() override {
        g_cStoreItem.Clear();
        PlayerShopTest::TearDown();
    }
    // Hands a raw message to any of the store's handlers that take a buffer and a length, chosen
    // by member pointer.
    static void Feed(void (KStoreItem::*fn)(const uint8_t *, int), const testsupport::Bytes &m) {
        (g_cStoreItem.*fn)(m.data(), static_cast<int>(m.size()));
    }
    static testsupport::StoreRecord Record(uint32_t uId, int nPage, int nCell) {
        testsupport::StoreRecord r;
        r.dwID = uId;
        r.nPage = nPage;
        r.nCell = nCell;
        r.nServerValue = 700;
        return r;
    }
};

// Items arrive first and the view message then opens the window on the next frame. A viewed stall
// counts as modal, refuses drops and has neither advertisement box nor stall button.
TEST_F(PlayerShopBrowseTest, BrowsingAStallFromTheServersMessages) {
    Feed(&KStoreItem::GetItem, testsupport::StoreItemMsg(Record(0x51, 0, 0)));
    // This record is on another page than the first, and both must appear in the one grid.
    Feed(&KStoreItem::GetItem, testsupport::StoreItemMsg(Record(0x52, 1, 2)));
    ASSERT_NE(g_cStoreItem.GetCell(0), 0) << "the core made the stall's items";
    Feed(&KStoreItem::GetData, testsupport::ViewStoreItemMsg(0x1234));
    h.step();
    KuiPlayerShop *p = Shop();
    ASSERT_NE(p, nullptr);
    p->retain();
    EXPECT_FALSE(p->isSelfStore());
    EXPECT_NE(Bag(), nullptr);
    EXPECT_EQ(w->m_nModalCount, 1);
    EXPECT_TRUE(w->isDisablePickPut()) << "another player's stall takes no items";
    EXPECT_EQ(p->cells().size(), 2u);
    EXPECT_EQ(p->advBox(), nullptr);
    EXPECT_EQ(p->stallButton(), nullptr);

    // A tap on the first cell (five to a row from (32, 95)) asks for its description with the
    // stall's code and never for the chooser.
    g_LastItemDescRequest() = KItemDescRequest{};
    // Half of the 38-wide cell is 19, so the tap lands at (831, 446), the middle of the first
    // cell.
    testsupport::Tap(kShopLeft + 32 + 19, kShopTop - 95 - 19);
    h.step();
    EXPECT_EQ(g_LastItemDescRequest().nCount, 1);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_STALL);
    EXPECT_EQ(g_LastItemDescRequest().record.nContainer, KuiPlayerShop::PRICE_CONTAINER);
    EXPECT_EQ(p->childByTag(KuiPlayerShop::CHILD_UNIT_CHOOSER), nullptr);
    KUiItemdObject obj = g_LastItemDescRequest().record;
    EXPECT_FALSE(w->TryDropItemToPlayerShop(&obj, kOnShop));
    p->release();

    // A cell sold: the core's notice rebuilds the window with the one left.
    Feed(&KStoreItem::FinishBuy, testsupport::BuyStoreItemMsg(0x1234, 0, 0));
    h.step();
    // The window is looked up again because the rebuild may have put a new one in place of p. The
    // modal count must stay 1 and not grow with the rebuild.
    ASSERT_NE(Shop(), nullptr);
    EXPECT_EQ(Shop()->cells().size(), 1u);
    EXPECT_EQ(w->m_nModalCount, 1);

    // The stall closed: the window goes, the viewed stall is dropped and the touch comes back.
    Feed(&KStoreItem::FinishBuy, testsupport::BuyStoreItemMsg(0, 0, 0));
    h.step();
    EXPECT_EQ(Shop(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_PLAYER_SHOP));
    EXPECT_EQ(w->m_nModalCount, 0);
}

// Closing differs by owner: a browsed stall takes the bag with it and clears the store, while the
// own stall leaves the bag open.
TEST_F(PlayerShopBrowseTest, ClosingABrowsedStallClosesTheBagAndDropsTheView) {
    Feed(&KStoreItem::GetItem, testsupport::StoreItemMsg(Record(0x51, 0, 0)));
    KUiPlayerItem owner = {};
    std::strcpy(owner.Name, "Bob");
    owner.uId = 0x1234;
    w->OpenPlayerShop(&owner);
    h.step();
    KuiPlayerShop *p = Shop();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nameLabel()->string(), "Bob");
    p->buttonCallBackFunc(nullptr);
    EXPECT_EQ(Shop(), nullptr);
    EXPECT_EQ(Bag(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_ITEM));
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_EQ(g_cStoreItem.GetCell(0), 0) << "the viewed stall is dropped";

    // The own stall replaces nothing modal: its opening lifts the level that is not there.
    ASSERT_TRUE(w->OpenSelfPlayerShop(""));
    EXPECT_EQ(w->m_nModalCount, 0);
    ASSERT_NE(Shop(), nullptr);
    Shop()->cancelStoreCallBackFunc(nullptr);
    EXPECT_NE(Bag(), nullptr) << "the own stall leaves the bag open";
}

} // namespace
