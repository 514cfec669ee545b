#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "support/desc_layouts.h"
#include "tests/ui/items/item_window_fixture.h"
#include "platform/engine/widget.h"
#include "platform/engine/widget_layer.h"
#include "ui/items/desc.h"
#include "ui/items/exchange_item.h"

namespace {

using namespace itemtest;

class ExchangeItemTest : public ItemWindowTest {
protected:
    void BeforeBuild() override { testsupport::MergeLayouts(h.layout, testsupport::DescLayouts()); }

    KuiExchangeItem *Panel() const { return dynamic_cast<KuiExchangeItem *>(w->childByTag(GW_TAG_EXCHANGE_ITEM)); }
    KuiExchangeItem *OpenWith(const char *pUtf8Title, int nCapacity) {
        const std::string title = g_Utf8ToTcvn(pUtf8Title);
        g_ClientCallback.CoreDataChanged(CORE_NOTIFY_EXCHANGE_ITEM_OPEN, reinterpret_cast<uintptr_t>(title.c_str()),
                                         nCapacity);
        h.step();
        return Panel();
    }
    // A potion with server id uId in the bag's cell n (row by row).
    int Give(uint32_t uId, int n) {
        testsupport::ItemSpec s = testsupport::Potion();
        s.uId = uId;
        return Place(s, ITEM_PLACE_BAG, n % 5, n / 5);
    }
    static KUiItemdObject Record(int nIndex, int nContainer) {
        return KUiItemdObject{4, nIndex, 0, 0, 0, 1, 1, nContainer, 0, 0, 0, 0};
    }
    // An action of the description popup for the item from the given source.
    void Act(int nIndex, int nSource, int nAction) {
        KUiItemdObject r = Record(nIndex, nSource);
        w->OpenDesc(DESC_KIND_ITEM, &r, nSource);
        auto *pDesc = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC));
        ASSERT_NE(pDesc, nullptr);
        eng::Widget *b = pDesc->buttonGroup() ? pDesc->buttonGroup()->widgetByTag(nAction) : nullptr;
        ASSERT_NE(b, nullptr) << nAction;
        h.step();
        const eng::Vec2 at = b->convertToWorldSpace(eng::Vec2(b->contentSize().width / 2, b->contentSize().height / 2));
        testsupport::Tap(at.x, at.y);
        h.step();
    }
    void Hand(int nIndex) { Act(nIndex, DESC_SOURCE_BAG, DESC_ACTION_EXCHANGE_ADD); }
    bool ShownInBag(int nIndex) const {
        eng::Node *p = Cell(Bag()->background(), nIndex);
        return p && p->isVisible();
    }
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
    const int n9 = Give(9, 0), n10 = Give(10, 1), n11 = Give(11, 2), n12 = Give(12, 3);
    KuiExchangeItem *p = OpenWith("Giao vật phẩm", 3);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(Bag(), nullptr);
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
    Hand(n12); // the grid is full
    EXPECT_EQ(p->entries().size(), 3u);
    EXPECT_TRUE(ShownInBag(n12));
    EXPECT_EQ(p->countLabel()->string(), "Số lượng 3/3");

    // Taking one out shows it again; the others close up in key order.
    Act(n10, DESC_SOURCE_EXCHANGE, DESC_ACTION_EXCHANGE_REMOVE);
    EXPECT_TRUE(ShownInBag(n10));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"item_11", "item_9"}));
    EXPECT_EQ(Cell(p->background(), n11)->position().x, 20 + 19);
    Hand(n10);

    ClearSent();
    p->retain();
    Press(KuiExchangeItem::BUTTON_CONFIRM);
    EXPECT_EQ(Packets(), (std::vector<std::string>{"80 12 00 03 00 00 00 0A 00 00 00 0B 00 00 00 09 00 00 00"}));
    EXPECT_EQ(p->parent(), nullptr);
    p->release();
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));
    EXPECT_TRUE(w->isTouchEnabled());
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
    testsupport::Tap(at.x, at.y);
    h.step();
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_EXCHANGE);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, n10);
    ClearSent();
    Press(KuiExchangeItem::BUTTON_CONFIRM);
    EXPECT_EQ(Packets(), (std::vector<std::string>{"80 0E 00 02 00 00 00 0A 00 00 00 09 00 00 00"}));
}

TEST_F(ExchangeItemTest, EmptyConfirmAndCancelSendNothingAndClose) {
    for (int tag : {KuiExchangeItem::BUTTON_CONFIRM, KuiExchangeItem::BUTTON_CANCEL}) {
        const int n = Give(static_cast<uint32_t>(30 + tag), tag);
        KuiExchangeItem *p = OpenWith("x", 3);
        ASSERT_NE(p, nullptr);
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
        int capacity, given;
        size_t placed;
    } cases[] = {{20, 20, 20}, {60, 60, 52}};
    uint32_t uId = 100;
    for (const Case &c : cases) {
        KuiExchangeItem *p = OpenWith("x", c.capacity);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < c.given; ++i) {
            testsupport::ItemSpec s = testsupport::Potion();
            s.uId = uId++;
            KUiItemdObject r = Record(testsupport::MakePoolItem(s), DESC_SOURCE_BAG);
            w->AddExchangeItem(&r);
        }
        EXPECT_EQ(p->entries().size(), c.placed) << c.capacity;
        ClearSent();
        Press(KuiExchangeItem::BUTTON_CONFIRM);
        const std::vector<std::string> sent = Packets();
        ASSERT_EQ(sent.size(), 1u) << c.capacity;
        EXPECT_EQ(sent[0].size(), (7 + 4 * c.placed) * 3 - 1) << c.capacity;
    }
}

class ExchangeItemNoButtonTest : public ExchangeItemTest {
protected:
    ExchangeItemNoButtonTest() { omit.insert(utf2gbk(KuiExchangeItem::kCancelButton)); }
};

TEST_F(ExchangeItemNoButtonTest, WithoutItsButtonsThePanelIsNotOpened) {
    EXPECT_EQ(OpenWith("x", 3), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_EXCHANGE_ITEM));
    EXPECT_TRUE(w->isTouchEnabled());
    // The weapon swap builds its own frame.
    EXPECT_NE(OpenWith("Đổi Hoán Binh Vũ Khí nào", 2), nullptr);
}

} // namespace
