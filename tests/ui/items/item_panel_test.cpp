/*
 * Drives the bag panel on a built scene and compares what it shows and what it sends. A test
 * places pool items in the player's list, opens the bag and steps frames, then looks up the cell
 * nodes by names made from the item's id, or feeds touches and reads the recorded commands and
 * packets. Items and their fields are set before the bag is opened or reopened. Recorded sends
 * pile up until cleared, so a test clears them before the action it measures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "platform/engine/button.h"
#include "platform/engine/label.h"
#include "platform/engine/texture.h"
#include "platform/engine/widget_layer.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/items/money_text.h"

namespace {

using namespace itemtest;
using testsupport::ItemSpec;

class ItemPanelTest : public ItemWindowTest {};

TEST_F(ItemPanelTest, OpensUnderItsTagWithPageZeroAndRoutesItemChanges) {
    const int a = Place(testsupport::Potion(3, 5), ITEM_PLACE_BAG, 0, 0);
    // Rows count over all pages, six to a page, so row 7 is row 1 of page 1.
    const int b = Place(testsupport::Potion(1, 5), ITEM_PLACE_BAG, 1, 7); // page 1
    w->OpenInventory();
    h.step();
    KuiItem *bag = Bag();
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->zOrder(), GameWorld::HUD_Z);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_ITEM));
    EXPECT_EQ(w->GetInventoryPanel(), static_cast<iInventoryPanel *>(bag));
    eng::Node *bg = bag->background();
    ASSERT_NE(Cell(bg, a), nullptr);
    EXPECT_EQ(Cell(bg, b), nullptr) << "page 1 is not shown";
    // An item's nodes share one name stem, its key, and differ by suffix; the picture itself has
    // none.
    for (const char *suffix : {"_color", "_border", "_stack"})
        EXPECT_NE(Cell(bg, a, suffix), nullptr) << suffix;
    EXPECT_EQ(Cell(bg, a)->zOrder(), 1);
    EXPECT_EQ(Cell(bg, a, "_color")->zOrder(), 0);
    EXPECT_EQ(Cell(bg, a, "_border")->zOrder(), 2);
    // Picture centre and tint corner of cell (0, 0).
    EXPECT_EQ(Cell(bg, a)->position(), eng::Vec2(51, 325));
    // The background is 300 x 400 and a 38-wide cell starts at (32, 56) from its top left. The
    // 36-wide tint sits one unit inside: x = 32 + 1 = 33, y = 400 - 56 - 38 + 1 = 307. The
    // picture's centre is 18 further on both axes, (51, 325).
    EXPECT_EQ(Cell(bg, a, "_color")->position(), eng::Vec2(33, 307));
    EXPECT_EQ(Cell(bg, a, "_color")->contentSize(), eng::Size(36, 36));

    // A placed push for another page shows that page; the bag ignores a removal there.
    KUiObjAtContRegion placed{};
    placed.nKind = UI_OBJ_ITEM;
    placed.nIndex = b;
    placed.nX = 1;
    placed.nY = 7;
    placed.nWidth = placed.nHeight = 1;
    placed.nContainer = ITEM_UI_CONTAINER_BAG;
    // The removal record names A in cell (0, 0), which lies on page 0, while page 1 is being
    // shown.
    KUiObjAtContRegion removed = placed;
    removed.nIndex = a;
    removed.nY = 0;
    removed.nX = 0;
    bag->grid().UpdateData(1);
    w->UpdateItem(&removed, 0);
    EXPECT_EQ(bag->grid().ShownPage(), 1);
    // Back to page 0 first, so that the page seen after the placed push can only come from that
    // push.
    bag->grid().UpdateData(0);
    w->UpdateItem(&placed, 1);
    EXPECT_EQ(bag->grid().ShownPage(), 1);
    EXPECT_NE(Cell(bg, b), nullptr);
    EXPECT_EQ(Cell(bg, a), nullptr);

    // Records from outside the room change nothing.
    for (int y : {36, -1}) {
        // Six pages of six rows give rows 0 to 35, so 36 is the first row past the end and -1 the
        // last before the start.
        KUiObjAtContRegion bad = placed;
        bad.nY = y;
        w->UpdateItem(&bad, 1);
        EXPECT_EQ(bag->grid().ShownPage(), 1) << y;
    }
    KUiObjAtContRegion badIndex = placed;
    badIndex.nIndex = 512;
    // Row 0 would turn to page 0 if the record were accepted, so staying on page 1 shows that the
    // bad index stopped it.
    badIndex.nY = 0;
    w->UpdateItem(&badIndex, 1);
    EXPECT_EQ(bag->grid().ShownPage(), 1);

    // The server's removal notice reaches the bag by its id.
    const uint32_t idB = Item[b].GetID();
    // The item leaves the player's list first. The notice then carries the item's id, not its pool
    // index, so the id was read beforehand.
    ASSERT_TRUE(List().Remove(b));
    g_ClientCallback.CoreDataChanged(CORE_NOTIFY_ITEM_REMOVED, 5, static_cast<intptr_t>(idB));
    EXPECT_EQ(Cell(bg, b), nullptr);
}

TEST_F(ItemPanelTest, CellLabelsTintsAndPictureScales) {
    struct Case {
        const char *name;
        ItemSpec spec;
        const char *text;
        eng::Color3B label;
        eng::Color3B tint;
    };
    // The same equipment with a different enhancement, so a difference in label or colour comes
    // from that number alone.
    auto equip = [](int n) {
        ItemSpec s = testsupport::Equipment(2);
        s.nEnhance = n;
        return s;
    };
    const eng::Color3B white(255, 255, 255), green(0, 93, 57);
    // Equipment is labelled with its enhancement unless that is 0, and a stackable item with its
    // count, even a count of 1. An item whose stack limit is 1 gets no label, whatever its count.
    // The enhancements 5, 6 and 10 each meet a different label colour.
    std::vector<Case> cases = {
        {"+10", equip(10), "+10", eng::Color3B(255, 255, 0), green},
        {"+6", equip(6), "+6", eng::Color3B(156, 32, 239), green},
        {"+5", equip(5), "+5", white, green},
        {"+0", equip(0), "", white, green},
        {"stack 1 of 5", testsupport::Potion(1, 5), "1", white, green},
        {"stack 3 of 1", testsupport::Potion(3, 1), "", white, green},
    };
    ItemSpec broken = testsupport::Equipment(2);
    broken.nDur = 0; // a broken item cannot be worn
    cases.push_back({"cannot wear", broken, "", white, eng::Color3B(128, 0, 0)});
    std::vector<int> items;
    // Fills the rows of five columns from the left: case 6, the broken item, lands in (1, 1).
    for (size_t i = 0; i < cases.size(); ++i)
        items.push_back(Place(cases[i].spec, ITEM_PLACE_BAG, static_cast<int>(i % 5), static_cast<int>(i / 5)));
    // A picture of 2 x 4 cells is shrunk into one.
    Item[items[0]].m_btPicWidth = 2;
    Item[items[0]].m_btPicHeight = 4;
    Item[items[1]].m_btPicWidth = 0; // a width of 0 keeps its size
    // Cell (4, 5) is on page 0 too but clear of the cases above. The tint expected below is for an
    // item with a price while the player's stall has a name.
    const int priced = Place(testsupport::Potion(), ITEM_PLACE_BAG, 4, 5);
    Item[priced].m_nServerValue = 500;
    std::strcpy(Npc[Me().m_nIndex].m_StallName, "stall");

    w->OpenInventory();
    h.step(2);
    eng::Node *bg = Bag()->background();
    for (size_t i = 0; i < cases.size(); ++i) {
        auto *label = dynamic_cast<eng::Label *>(Cell(bg, items[i], "_stack"));
        ASSERT_NE(label, nullptr) << cases[i].name;
        EXPECT_EQ(label->string(), cases[i].text) << cases[i].name;
        EXPECT_EQ(label->color(), cases[i].label) << cases[i].name;
        EXPECT_EQ(Cell(bg, items[i], "_color")->color(), cases[i].tint) << cases[i].name;
        EXPECT_EQ(Cell(bg, items[i], "_color")->opacity(), 150) << cases[i].name;
    }
    // Each axis is scaled by its own cell count: 1 / 2 = 0.5 across and 1 / 4 = 0.25 down.
    EXPECT_FLOAT_EQ(Cell(bg, items[0])->scaleX(), 0.5f);
    EXPECT_FLOAT_EQ(Cell(bg, items[0])->scaleY(), 0.25f);
    EXPECT_FLOAT_EQ(Cell(bg, items[1])->scaleX(), 1);
    EXPECT_FLOAT_EQ(Cell(bg, items[2])->scaleX(), 1);
    EXPECT_EQ(Cell(bg, priced, "_color")->color(), eng::Color3B(101, 73, 21)) << "priced in the own stall";
    // The fixture's teardown does not reset the stall name in the global Npc array, so it is
    // emptied here.
    Npc[Me().m_nIndex].m_StallName[0] = 0;

    // Picture fallbacks: an item picture that cannot be read falls back to the bag's picture
    // when it lies under "\spr\item\" (upper case is lowered first), else to the unknown
    // picture (absent here: an empty sprite).
    const int under = Place(testsupport::Potion(), ITEM_PLACE_BAG, 0, 2);
    std::snprintf(Item[under].m_szImageName, sizeof(Item[under].m_szImageName), "\\Spr\\Item\\gone.spr");
    const int other = Place(testsupport::Potion(), ITEM_PLACE_BAG, 1, 2);
    std::snprintf(Item[other].m_szImageName, sizeof(Item[other].m_szImageName), "\\spr\\other\\gone.spr");
    // The picture names changed while the bag was open; opening it anew builds the cells from
    // them. The background must be fetched again, since the old one went with the closed panel.
    ReopenBag();
    bg = Bag()->background();
    EXPECT_EQ(Cell(bg, under)->contentSize(), eng::Size(48, 40));
    EXPECT_EQ(Cell(bg, other)->contentSize(), eng::Size(0, 0));
}

TEST_F(ItemPanelTest, TouchEndsAsTapOrDrop) {
    const int a = Place(testsupport::Potion(2, 5), ITEM_PLACE_BAG, 0, 0);
    const int b = Place(testsupport::Potion(1, 5), ITEM_PLACE_BAG, 1, 0);
    w->OpenInventory();
    h.step();
    const uint32_t id = Item[a].GetID();
    // The id as it appears in a packet dump, lowest byte first: 0x12345678 gives "78 56 34 12".
    char idBytes[16];
    std::snprintf(idBytes, sizeof(idBytes), "%02X %02X %02X %02X", id & 0xFF, (id >> 8) & 0xFF, (id >> 16) & 0xFF,
                  id >> 24);

    // A touch that wandered over B and ended inside A's tint is a tap.
    const eng::Vec2 pa = BagCell(0, 0), pb = BagCell(1, 0);
    testsupport::TouchAt(eng::TouchPhase::Began, pa.x, pa.y);
    EXPECT_EQ(Bag()->zOrder(), 27) << "raised while dragging";
    testsupport::TouchAt(eng::TouchPhase::Moved, pb.x, pb.y);
    // Five units off the centre is well inside the tint, which reaches 18 to either side.
    testsupport::TouchAt(eng::TouchPhase::Moved, pa.x + 5, pa.y - 5);
    // Cleared just before the release, so the empty list below speaks for the release alone.
    ClearSent();
    testsupport::TouchAt(eng::TouchPhase::Ended, pa.x + 5, pa.y - 5);
    EXPECT_EQ(Bag()->zOrder(), GameWorld::HUD_Z);
    ASSERT_EQ(g_LastItemDescRequest().nCount, 1);
    const KUiItemdObject &r = g_LastItemDescRequest().record;
    EXPECT_EQ(g_LastItemDescRequest().nKind, DESC_KIND_ITEM);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_BAG);
    EXPECT_EQ(std::vector<int>({r.nKind, r.nIndex, r.nCellState, r.nX, r.nY, r.nWidth, r.nHeight, r.nContainer}),
              std::vector<int>({4, a, -1, 0, 0, 1, 1, 5}));
    EXPECT_EQ(r.fRectX + r.fRectY + r.fRectWidth + r.fRectHeight, 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Cell(Bag()->background(), a)->position(), eng::Vec2(51, 325)) << "back in its cell";

    struct Case {
        const char *name;
        std::function<void()> before;
        std::vector<eng::Vec2> path; // moves after the begin on A; the last point is the end
        std::vector<std::string> sent;
    };
    // A cell ends 19 from its centre and the next begins at 44 - 19 = 25, so 22 is the middle of
    // the gap.
    const eng::Vec2 gap(BagCell(0, 0).x + 22, BagCell(0, 0).y);
    // Dropping an item outside the bag sends this packet: the byte 5F and the item's id.
    const std::string throwAway = std::string("5F ") + idBytes;
    // A move names the source place and cell, then the target column and row over all pages: row 1
    // of page 3 is 3 * 6 + 1 = 19. An empty list means the drop sends nothing, as over a gap, over
    // the storage box or during a trade.
    std::vector<Case> cases = {
        {"the gap beside A", nullptr, {gap}, {}},
        {"cell (2, 3)", nullptr, {BagCell(2, 3)}, {"SendClientCmdMoveItem 11 0 0 2 3"}},
        {"over page 3, then (1, 1)", nullptr, {BagPageButton(3), BagCell(1, 1)}, {"SendClientCmdMoveItem 11 0 0 1 19"}},
        {"outside the bag", nullptr, {eng::Vec2(100, 100)}, {throwAway}},
        {"on the open storage box", [this] { w->OpenStoreBox(); }, {BoxCell(1, 1)}, {}},
        {"a trade window open", [this] { w->SetPanelOpen(GW_TAG_PLAYER_TRADE, true); }, {BagCell(2, 3)}, {}},
    };
    // A drop merely asks the server for the move, and no answer comes here, so A is still in (0,
    // 0) for the next case. Reopening brings back page 0.
    for (const Case &c : cases) {
        ReopenBag();
        if (c.before) {
            c.before();
            h.step();
        }
        ClearSent();
        testsupport::TouchAt(eng::TouchPhase::Began, pa.x, pa.y);
        for (const eng::Vec2 &p : c.path)
            testsupport::TouchAt(eng::TouchPhase::Moved, p.x, p.y);
        testsupport::TouchAt(eng::TouchPhase::Ended, c.path.back().x, c.path.back().y);
        EXPECT_EQ(Sent(), c.sent) << c.name;
        // The count is still the one from the tap above: no drop in the table asks for a
        // description.
        EXPECT_EQ(g_LastItemDescRequest().nCount, 1) << c.name;
        if (std::string(c.name) == "over page 3, then (1, 1)") {
            EXPECT_EQ(Bag()->grid().ShownPage(), 3);
            EXPECT_EQ(Cell(Bag()->background(), a), nullptr) << "A's old nodes are gone";
            EXPECT_EQ(Bag()->pageButton(3)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
        }
        // Undone after every case, whether or not it opened these windows, so that none leaks into
        // the next.
        w->SetPanelOpen(GW_TAG_PLAYER_TRADE, false);
        w->ClosePanel(GW_TAG_STORE_BOX);
    }
    // Each call takes one level off the modal count, so the loop runs until windows opened by the
    // cases no longer hold the touch.
    while (w->m_nModalCount > 0)
        w->EnableTouch(true);

    // Give-item mode: the first tap only.
    w->OpenMouseGet();
    h.step();
    ASSERT_TRUE(Bag()->isGiveMode());
    testsupport::Tap(pa.x, pa.y);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_GIVE);
    testsupport::Tap(pb.x, pb.y);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_BAG);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, b);

    // The server removes the dragged item: the drag ends and the bag is lowered.
    ReopenBag();
    ClearSent();
    testsupport::TouchAt(eng::TouchPhase::Began, pa.x, pa.y);
    testsupport::TouchAt(eng::TouchPhase::Moved, 100, 100);
    ASSERT_EQ(Bag()->zOrder(), 27);
    // Called on the panel directly, with the finger still down outside the bag.
    Bag()->RemoveConfirmedItem(id);
    EXPECT_EQ(Bag()->zOrder(), GameWorld::HUD_Z);
    EXPECT_FALSE(Bag()->grid().IsDragging());
    // The table above shows that a release at this point throws the item away. With the drag
    // already ended it must send nothing.
    testsupport::TouchAt(eng::TouchPhase::Ended, 100, 100);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ItemPanelTest, BagSizeMarksAndMoneyLabels) {
    Me().m_btEquipExpand = 3;
    Place(testsupport::Potion(), ITEM_PLACE_BAG, 0, 0);
    w->OpenInventory();
    h.step();
    KuiItem *bag = Bag();
    ASSERT_NE(bag, nullptr);
    std::vector<int> marked;
    for (int page = 0; page < 6; ++page) {
        bag->grid().UpdateData(page);
        for (int row = 0; row < 6; ++row) {
            // The marks are tagged column + 6 * row although a row has five columns: column 4 of
            // row 5 is tag 34, and tag 5 belongs to no mark. A row is marked as a whole or not at
            // all.
            int shown = 0;
            for (int c = 0; c < 5; ++c)
                shown += bag->background()->childByTag(c + 6 * row)->isVisible();
            EXPECT_TRUE(shown == 0 || shown == 5);
            if (shown)
                marked.push_back(6 * page + row);
        }
    }
    std::vector<int> want;
    // With the expansion at 3 the first nine rows are open, all of page 0 and rows 0 to 2 of page
    // 1. Marks run from row 9 to the last row, 35.
    for (int r = 9; r <= 35; ++r)
        want.push_back(r);
    EXPECT_EQ(marked, want);

    // A drop on a marked cell still sends the move.
    bag->grid().UpdateData(0);
    h.step();
    ClearSent();
    const eng::Vec2 from = BagCell(0, 0);
    testsupport::TouchAt(eng::TouchPhase::Began, from.x, from.y);
    // Passing over a page button during the drag turns the page. Row 5 of page 2 is row 2 * 6 + 5
    // = 17, which is among the marked ones.
    const eng::Vec2 page2 = BagPageButton(2);
    testsupport::TouchAt(eng::TouchPhase::Moved, page2.x, page2.y);
    const eng::Vec2 to = BagCell(0, 5);
    testsupport::TouchAt(eng::TouchPhase::Moved, to.x, to.y);
    testsupport::TouchAt(eng::TouchPhase::Ended, to.x, to.y);
    EXPECT_EQ(Sent(), std::vector<std::string>{"SendClientCmdMoveItem 11 0 0 0 17"});

    struct Money {
        int nValue;
        const char *text;
    };
    // Exactly 10000 is still written in the small unit. Above it the amount is split, and a
    // remainder of 0 is left out, as for 20000.
    for (const Money &m : {Money{10000, "10000 lượng"}, Money{10001, "1 vạn 1 lượng"}, Money{20000, "2 vạn lượng"}}) {
        List().SetMoney(m.nValue, 0, 0);
        h.step();
        EXPECT_EQ(bag->moneyLabel()->string(), m.text);
        // MoneyText gives TCVN bytes while the label holds UTF-8, so the expected text is
        // converted for this comparison.
        EXPECT_EQ(MoneyText(m.nValue, MoneyUnitSilver()), g_Utf8ToTcvn(m.text));
    }
    // Held here, a label's texture is replaced, not refilled, when its text is drawn again.
    const eng::Label *labels[] = {bag->moneyLabel(), bag->coinLabel(), bag->boundCoinLabel(), bag->potionLabel()};
    std::vector<eng::Texture *> drawn;
    for (const eng::Label *l : labels) {
        // A label may have no texture, so null is kept too. Holding a reference also keeps the
        // address from being reused, so equal pointers mean the same texture.
        drawn.push_back(l->texture());
        if (drawn.back())
            drawn.back()->retain();
    }
    h.step(3);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(labels[i]->texture(), drawn[i]) << "an unchanged text is not drawn again: label " << i;
        if (drawn[i])
            drawn[i]->release();
    }
    EXPECT_EQ(bag->coinLabel()->string(), "0 Xu");
    EXPECT_EQ(bag->boundCoinLabel()->string(), "0 Xu khóa");
    EXPECT_EQ(bag->potionLabel()->string(), "Giới hạn mang dược phẩm 0/0");
}

TEST_F(ItemPanelTest, ButtonsSendTheirOperations) {
    w->OpenInventory();
    h.step();
    KuiItem *bag = Bag();
    ASSERT_NE(bag, nullptr);
    std::vector<unsigned> ops;
    testsupport::FakeCoreShell &shell = h.shell;
    // Switched after the bag is open, so that the buttons' requests are recorded by the fake shell
    // instead of going through the real facade.
    h.UseRecordingFacade();
    shell.calls.clear(); // the side panel's task-track query at construction
    for (int tag : {KuiItem::BUTTON_SORT, KuiItem::BUTTON_LOCK, KuiItem::BUTTON_UNLOCK, KuiItem::BUTTON_STALL}) {
        eng::Node *b = bag->widgetLayer()->widgetByTag(tag);
        ASSERT_NE(b, nullptr);
        const eng::Vec2 p = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(p.x, p.y);
    }
    // Three requests for four taps: the stall button sends none and, as checked next, opens no
    // player shop either.
    EXPECT_EQ(
        shell.Named("OperationRequest"),
        (std::vector<std::string>{"OperationRequest 64 0 3", "OperationRequest 65 0 0", "OperationRequest 66 0 0"}));
    EXPECT_EQ(w->childByTag(GW_TAG_PLAYER_SHOP), nullptr);
}

class ItemPanelWithoutCloseSprite : public ItemWindowTest {
protected:
    // Set in the constructor because SetUp hands the set to the harness before it builds the
    // scene; a change in the test body would come too late.
    ItemPanelWithoutCloseSprite() { omit = {CloseSpritePath()}; }
};

TEST_F(ItemPanelWithoutCloseSprite, OpensNothingAndLeavesTheTouch) {
    w->OpenInventory();
    EXPECT_EQ(w->childByTag(GW_TAG_ITEM), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_ITEM));
    w->OpenStoreBox();
    EXPECT_EQ(w->childByTag(GW_TAG_STORE_BOX), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_STORE_BOX));
    // A window that failed to open must not leave its modal level behind, or the scene would stay
    // deaf to touches with nothing to close.
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_TRUE(w->isTouchEnabled());
}

} // namespace
