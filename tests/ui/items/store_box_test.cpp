/*
 * Checks the storage box: how it opens beside the bag, its money dialogs, its rooms and the moves
 * made in it. Items are placed straight into the box and money is set on the item list, then the
 * game world opens the panel. Taps, drags and typed amounts go in, and node positions, tints and
 * the sent commands are compared. The open box holds one modal lock on the world's touch, which
 * its close button gives back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/widget_layer.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/base/get_string.h"

namespace {

using namespace itemtest;

// Opens the box through the game world and works its buttons by tapping. The teardown takes off
// locks left by a test that ends with the box open, before the base fixture runs its own.
class StoreBoxTest : public ItemWindowTest {
protected:
    // Gives null when the box could not be created, so callers check it before use.
    KuiStoreBox *Open() {
        w->OpenStoreBox();
        h.step();
        return Box();
    }
    void TearDown() override {
        while (w->m_nModalCount > 0)
            w->EnableTouch(true);
        ItemWindowTest::TearDown();
    }
    void Press(KuiStoreBox *box, int nTag) {
        // Buttons are found through the box by tag and tapped at their middle in world
        // coordinates, so the press takes the same way as a finger's.
        eng::Node *b = box->actionButton(nTag);
        ASSERT_NE(b, nullptr);
        const eng::Vec2 p = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(p.x, p.y);
    }
    // The open money dialog's number after typing a text and ending the edit.
    static int Typed(KuiGetString *dialog, const char *pText) {
        // Setting the text does not end the edit by itself, so the callback is called by hand. The
        // number returned is the one already cut to the dialog's maximum.
        dialog->editBox()->setText(pText);
        dialog->editBoxEditingDidEnd(dialog->editBox());
        return dialog->editBox()->intValue();
    }
};

TEST_F(StoreBoxTest, OpensModalBesideANewBagWithRoomZero) {
    const int a = Place(testsupport::Potion(2, 5), ITEM_PLACE_BOX, 0, 0);
    w->OpenInventory();
    KuiItem *oldBag = Bag();
    // Keeps the old bag's memory in use. Were it freed, the new bag could get the same address and
    // the comparison below would fail though the bag is new.
    oldBag->retain();
    KuiStoreBox *box = Open();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->zOrder(), GameWorld::HUD_Z);
    EXPECT_NE(Bag(), nullptr);
    EXPECT_NE(Bag(), oldBag) << "the bag is opened anew";
    oldBag->release();
    EXPECT_EQ(w->m_nModalCount, 1);
    EXPECT_FALSE(w->isTouchEnabled());
    eng::Node *bg = box->background();
    ASSERT_NE(Cell(bg, a), nullptr);
    EXPECT_EQ(Cell(bg, a, "_color")->position(), eng::Vec2(33, 307));

    // A second opening replaces it without another lock; the close button unlocks.
    box = Open();
    EXPECT_EQ(w->m_nModalCount, 1);
    // The reference keeps the box alive after the close button takes it out of the world, so that
    // its parent can be read.
    box->retain();
    box->closePopLayer(nullptr);
    EXPECT_EQ(box->parent(), nullptr);
    box->release();
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_STORE_BOX));
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_NE(Bag(), nullptr) << "closing the box leaves the bag";
}

TEST_F(StoreBoxTest, MoneyDialogsAndTheirBounds) {
    struct Case {
        const char *name;
        int nBag, nStored;
        int nButton;
        int nMaximum; // 0: no dialog
    };
    // A deposit is bounded by the purse and by the room left under 1000000000: with 999999900
    // stored the room is 100, so a purse of 300 gives 100. No room, or an empty purse, means no
    // dialog. In the last case the sum is 3000000000, past a signed 32-bit number, and must not
    // wrap round to look like free room.
    const Case cases[] = {
        {"deposit near the cap", 300, 999999900, KuiStoreBox::BUTTON_SAVE_MONEY, 100},
        {"deposit with an empty purse", 0, 5000, KuiStoreBox::BUTTON_SAVE_MONEY, 0},
        {"withdraw", 0, 5000, KuiStoreBox::BUTTON_GET_MONEY, 5000},
        {"deposit over the cap", 10, 1000000500, KuiStoreBox::BUTTON_SAVE_MONEY, 0},
        {"deposit overflowing 32 bits", 2000000000, 1000000000, KuiStoreBox::BUTTON_SAVE_MONEY, 0},
    };
    for (const Case &c : cases) {
        List().SetMoney(c.nBag, c.nStored, 0);
        KuiStoreBox *box = Open();
        ASSERT_NE(box, nullptr) << c.name;
        Press(box, c.nButton);
        // The two dialogs have tags of their own, so a deposit that opened the withdrawal dialog
        // would be noticed.
        const int tag =
            c.nButton == KuiStoreBox::BUTTON_SAVE_MONEY ? KuiStoreBox::TAG_SAVE_DIALOG : KuiStoreBox::TAG_GET_DIALOG;
        auto *dialog = dynamic_cast<KuiGetString *>(box->childByTag(tag));
        if (!c.nMaximum) {
            EXPECT_EQ(dialog, nullptr) << c.name;
            EXPECT_FALSE(box->isMoneyDialogOpen()) << c.name;
            continue;
        }
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->zOrder(), KuiStoreBox::DIALOG_Z);
        // The typed number fits in 32 bits but lies above each maximum in the table, so what comes
        // back is the bound itself.
        EXPECT_EQ(Typed(dialog, "2000000000"), c.nMaximum) << c.name;
    }
    EXPECT_EQ(KuiStoreBox::DepositBound(300, 999999900), 100);

    // Withdraw 5000 typed against a maximum of 1200: confirmed sends 1200, cancelled nothing.
    for (bool bConfirm : {true, false}) {
        // The box is opened anew for each round, because both ways of leaving the dialog remove
        // it.
        List().SetMoney(0, 1200, 0);
        KuiStoreBox *box = Open();
        Press(box, KuiStoreBox::BUTTON_GET_MONEY);
        auto *dialog = dynamic_cast<KuiGetString *>(box->childByTag(KuiStoreBox::TAG_GET_DIALOG));
        ASSERT_NE(dialog, nullptr);
        // A second money button while one dialog is open does nothing.
        Press(box, KuiStoreBox::BUTTON_SAVE_MONEY);
        EXPECT_EQ(box->childByTag(KuiStoreBox::TAG_SAVE_DIALOG), nullptr);
        EXPECT_EQ(Typed(dialog, "5000"), 1200);
        ClearSent();
        if (bConfirm)
            dialog->confirmCallBackFunc(nullptr);
        else
            dialog->cancelCallBackFunc(nullptr);
        EXPECT_FALSE(box->isMoneyDialogOpen());
        EXPECT_EQ(box->childByTag(KuiStoreBox::TAG_GET_DIALOG), nullptr);
        if (bConfirm)
            EXPECT_EQ(Sent(), std::vector<std::string>{"SendClientCmdStoreMoney 1 1200"}) << "from the box, 1200";
        else
            EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(StoreBoxTest, RoomsMarksPushesAndDrops) {
    // Two items in different rooms: row 0 lies on page 0 and row 13 on page 2, which is room 3
    // counted from 1.
    const int a = Place(testsupport::Potion(2, 5), ITEM_PLACE_BOX, 0, 0);
    const int c = Place(testsupport::Potion(2, 5), ITEM_PLACE_BOX, 1, 13); // room 3
    KuiStoreBox *box = Open();
    ASSERT_NE(box, nullptr);
    eng::Node *bg = box->background();
    for (int room = 0; room < 6; ++room) {
        box->grid().UpdateData(room);
        int shown = 0;
        // Tags 0 to 34 are looked through and absent ones skipped. The first room shows no marks,
        // the other five 30 each.
        for (int t = 0; t < 35; ++t)
            if (eng::Node *p = bg->childByTag(t))
                shown += p->isVisible();
        EXPECT_EQ(shown, room == 0 ? 0 : 30) << room;
    }
    // A removal pushed for room 3 while room 1 shows switches to room 3.
    box->grid().UpdateData(0);
    // The record names the item and the cell it was placed in, column 1 and row 13; the grid must
    // work out the room from it.
    KUiObjAtContRegion removed{};
    removed.nKind = UI_OBJ_ITEM;
    removed.nIndex = c;
    removed.nX = 1;
    removed.nY = 13;
    removed.nWidth = removed.nHeight = 1;
    removed.nContainer = ITEM_UI_CONTAINER_BOX;
    w->UpdateItem(&removed, 0);
    EXPECT_EQ(box->grid().ShownPage(), 2);
    EXPECT_EQ(box->roomButton(2)->titleRenderer()->color(), eng::Color3B(255, 255, 0));

    // A drop outside the box sends nothing and puts the item back; inside it moves in the box.
    box->grid().UpdateData(0);
    // Cleared so that the check after the drag sees nothing but what the drag itself sent.
    ClearSent();
    const eng::Vec2 from = BoxCell(0, 0);
    testsupport::Drag(from.x, from.y, 100, 100);
    EXPECT_TRUE(Sent().empty());
    // Back at its first place: the picture lies 18 in from the tint on both axes, and the tint of
    // cell 0, 0 is at 33, 307.
    EXPECT_EQ(Cell(bg, a)->position(), eng::Vec2(51, 325));
    EXPECT_TRUE(Cell(bg, a, "_color")->isVisible());
    const eng::Vec2 to = BoxCell(3, 2);
    testsupport::Drag(from.x, from.y, to.x, to.y);
    // The last four numbers are the cell left, 0 0, and the cell reached, 3 2.
    EXPECT_EQ(Sent(), std::vector<std::string>{"SendClientCmdMoveItem 12 0 0 3 2"});
    EXPECT_EQ(box->zOrder(), GameWorld::HUD_Z) << "the box never rises";

    // A tap opens the description with the box's code.
    testsupport::Tap(from.x, from.y);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_STORE_BOX);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, a);

    // Tints: equipment that cannot be worn is red in the box too; a stall price leaves it.
    testsupport::ItemSpec broken = testsupport::Equipment(2);
    // Durability 0 is what makes the equipment unwearable here.
    broken.nDur = 0;
    const int red = Place(broken, ITEM_PLACE_BOX, 4, 0);
    const int priced = Place(testsupport::Potion(), ITEM_PLACE_BOX, 4, 1);
    // The stall mark needs both a price on the item and a stall name on the player's own Npc
    // entry.
    Item[priced].m_nServerValue = 500;
    std::strcpy(Npc[Me().m_nIndex].m_StallName, "stall");
    box->grid().Redraw();
    // A colour the game does not use for tints. If the step below repainted this cell, the odd
    // colour would be gone.
    Cell(bg, priced, "_color")->setColor(eng::Color3B(1, 2, 3));
    h.step();
    EXPECT_EQ(Cell(bg, red, "_color")->color(), eng::Color3B(128, 0, 0));
    EXPECT_EQ(Cell(bg, priced, "_color")->color(), eng::Color3B(1, 2, 3)) << "mark 2 leaves the box's tint";
    // Npc is a global table, so the stall name is cleared before the rest of the test.
    Npc[Me().m_nIndex].m_StallName[0] = 0;

    // "Sắp xếp" reaches its button through the window.
    testsupport::FakeCoreShell &shell = h.shell;
    // From here on requests are recorded by the fake shell and looked up by name instead of
    // through Sent().
    h.UseRecordingFacade();
    shell.calls.clear(); // the side panel's task-track query at construction
    Press(box, KuiStoreBox::BUTTON_SORT);
    EXPECT_EQ(shell.Named("OperationRequest"), std::vector<std::string>{"OperationRequest 64 0 4"});
}

// The sprite is put on the omitted list in the constructor, ahead of SetUp, where the fixture
// builds its files.
class StoreBoxWithoutCloseSprite : public StoreBoxTest {
protected:
    StoreBoxWithoutCloseSprite() { omit = {CloseSpritePath()}; }
};

// The bag must be absent too: a failed opening leaves neither of the two panels, nor a lock.
TEST_F(StoreBoxWithoutCloseSprite, AddsNothingAndKeepsTheTouchOn) {
    w->OpenStoreBox();
    EXPECT_EQ(w->childByTag(GW_TAG_STORE_BOX), nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_ITEM), nullptr);
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_TRUE(w->isTouchEnabled());
}

} // namespace
