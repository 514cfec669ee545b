/*
 * Checks the treasure chest: reading the chances out of the server's text, laying out the ring of
 * 22 prizes, and the draw that runs round it. Prizes are put into the global text item list first;
 * a client notification with the text then opens the panel. After that the tests advance it frame
 * by frame, count the requests it sends and hand in answers as slot numbers. Timing is counted in
 * frames from the press of a draw button, so an extra step moves the later checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/client_callback.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "support/core_shell_fake.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/items/treasure_chest.h"

namespace {

using namespace itemtest;

// ParseRewardRates fills an array of the caller's with SLOTS entries and returns how many it
// wrote; just that many are copied here.
std::vector<std::string> Rates(const std::string &text) {
    std::string rates[KuiTreasureChest::SLOTS];
    const int n = KuiTreasureChest::ParseRewardRates(text.data(), text.size(), rates);
    return std::vector<std::string>(rates, rates + n);
}

TEST(TreasureChestRates, ScanAfterTheBlankLineAndKeepAtMost22) {
    std::string many;
    std::vector<std::string> first22;
    // Builds 23 rates but expects 22, so writing past the array's end would show as a wrong count.
    for (int i = 1; i <= 23; ++i) {
        many += "p" + std::to_string(i) + " " + std::to_string(i) + "% ";
        if (i <= 22)
            first22.push_back(std::to_string(i) + "%");
    }
    struct Case {
        std::string text;
        std::vector<std::string> rates;
    };
    // A rate is a number directly followed by a percent sign, and it keeps its comma or point as
    // written. When there is a blank line, what stands before it is skipped, so 7% in the head is
    // dropped; without one the whole text is read. A percent sign with no number before it and a
    // number without a sign are passed over.
    const std::vector<Case> cases = {
        {"a 5%, b 10%", {"5%", "10%"}},
        {"head 7%\n\n1,5% x 0.25% y", {"1,5%", "0.25%"}},
        {"%5% 3", {"5%"}},
        {"a%", {}},
        {"%%%%", {}},
        {"x\n\n%12%", {"12%"}},
        {"ends in 12", {}},
        {"", {}},
        {many, first22},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rates(c.text), c.rates) << c.text;
    // Only the given length is read.
    const char text[] = "1% 2% 3%";
    std::string rates[KuiTreasureChest::SLOTS];
    // Five characters cover "1% 2%" exactly, so the third rate must not be seen.
    EXPECT_EQ(KuiTreasureChest::ParseRewardRates(text, 5, rates), 2);
    EXPECT_EQ(KuiTreasureChest::ParseRewardRates(nullptr, 5, rates), 0);
}

class TreasureChestTest : public ItemWindowTest {
protected:
    KuiTreasureChest *Chest() const { return dynamic_cast<KuiTreasureChest *>(w->childByTag(GW_TAG_TREASURE_CHEST)); }
    // The prizes as the server's script gives them, then the chest opened by the notification.
    KuiTreasureChest *OpenWith(int nPrizes, const char *pText) {
        // The prizes have to be in the list before the notification, since the ring is filled from
        // it at the opening.
        for (int i = 0; i < nPrizes; ++i)
            g_cTextItem.GetData(0, "0,1,2,3,4,5,6,1,20,500");
        // The text travels as a plain number holding its address, the way the core hands data to
        // the interface.
        g_ClientCallback.CoreDataChanged(CORE_NOTIFY_TREASURE_CHEST_OPEN, reinterpret_cast<uintptr_t>(pText), 0);
        return Chest();
    }
    void Press(KuiTreasureChest *chest, int nTag) {
        // Searches the background's menus for the tagged item and calls the panel's handler
        // directly, so touch handling plays no part in a press. A missing button is reported as a
        // failure.
        for (eng::Node *c : chest->background()->children())
            if (auto *menu = dynamic_cast<eng::Menu *>(c))
                if (eng::Node *item = menu->childByTag(nTag)) {
                    chest->buttonCallBackFunc(item);
                    return;
                }
        ADD_FAILURE() << "no button " << nTag;
    }
    // The screen centre of slot s.
    static eng::Vec2 SlotCentre(int s) {
        // Slot points count downwards from the top of a background 440 high, and 30 is half a
        // cell. The y is turned over and the background's corner on the screen, 810 and 140, is
        // added.
        const eng::Vec2 p = KuiTreasureChest::SlotPoint(s);
        return eng::Vec2(810 + p.x + 30, 140 + 440 - (p.y + 30));
    }
    int Requests() const {
        // Counts the recorded result requests since the last ClearSent, not those of one draw.
        int n = 0;
        for (const std::string &c : h.world.rec.calls)
            n += c == "SendClientCmdNotify 9 0";
        return n;
    }
};

TEST_F(TreasureChestTest, OpensBesideTheBagWithItsPrizesAndRates) {
    const char *text = "Chances\n\n1% 2% 3,5% 4% 5% 6%";
    KuiTreasureChest *chest = OpenWith(6, text);
    ASSERT_NE(chest, nullptr);
    EXPECT_NE(Bag(), nullptr);
    EXPECT_EQ(chest->zOrder(), GameWorld::HUD_Z);
    EXPECT_EQ(w->m_nModalCount, 0) << "the chest leaves the touch on";
    EXPECT_TRUE(w->isDisablePickPut());
    eng::Node *bg = chest->background();
    for (int s = 0; s < 6; ++s) {
        const KUiItemdObject &slot = chest->slot(s);
        // An ASSERT because the index is used to read the global Item table further down.
        ASSERT_TRUE(g_IsGridItemIndex(slot.nIndex)) << s;
        EXPECT_EQ(slot.nCellState, s);
        const std::string key = "item_" + std::to_string(slot.nIndex);
        ASSERT_NE(bg->childByName(key), nullptr);
        const eng::Vec2 p = KuiTreasureChest::SlotPoint(s);
        EXPECT_EQ(bg->childByName(key)->position(), eng::Vec2(p.x + 30, 440 - (p.y + 30)));
        EXPECT_EQ(bg->childByName(key + "_color")->contentSize(), eng::Size(58, 58));
        EXPECT_NE(bg->childByName(key + "_border"), nullptr);
        // The stack label is named by the item's ID, while the picture, tint and border use its
        // index in the table.
        EXPECT_NE(bg->childByName("item_" + std::to_string(Item[slot.nIndex].GetID()) + "_stack"), nullptr);
        auto *rate = dynamic_cast<eng::Label *>(bg->childByName("reward_rate_" + std::to_string(s)));
        ASSERT_NE(rate, nullptr);
        EXPECT_EQ(rate->string(), chest->rate(s));
        EXPECT_EQ(rate->position(), eng::Vec2(bg->childByName(key + "_color")->position().x + 55,
                                              bg->childByName(key + "_color")->position().y + 55));
    }
    EXPECT_EQ(chest->rate(2), "3,5%");
    // With six prizes slots 0 to 5 are filled; the next one stays empty, marked by index 0.
    EXPECT_EQ(chest->slot(6).nIndex, 0);
}

TEST_F(TreasureChestTest, TheDrawFrameByFrame) {
    KuiTreasureChest *chest = OpenWith(22, "");
    ASSERT_NE(chest, nullptr);
    // The first frame after the opening takes the panel to idle, shown as -1. It is spent before
    // the press so that frame 1 below is the first of the draw.
    h.step(); // fresh -> idle
    EXPECT_EQ(chest->drawsLeft(), -1);
    ClearSent();
    Press(chest, KuiTreasureChest::BUTTON_START);
    std::vector<int> steps;
    int requestFrame = 0;
    for (int frame = 1; frame <= 95; ++frame) {
        const int a = chest->stepA();
        h.step();
        // Records the frames in which runner A moved. The gaps shrink from 3 to 2 to 1, which is
        // the draw speeding up.
        if (chest->stepA() != a && frame <= 12)
            steps.push_back(frame);
        if (!requestFrame && Requests() == 1)
            requestFrame = frame;
        // Four runners: the frames of slots A, A + 11, B + 6 and B + 17.
        if (frame == 50) {
            int shown = 0;
            for (int s = 0; s < KuiTreasureChest::SLOTS; ++s)
                shown += chest->frame(s)->isVisible();
            EXPECT_EQ(shown, 4);
            EXPECT_TRUE(chest->frame(chest->stepA())->isVisible());
            EXPECT_TRUE(chest->frame(chest->stepB() + 17)->isVisible());
        }
    }
    EXPECT_EQ(steps, (std::vector<int>{4, 7, 9, 10, 11, 12}));
    // The result is asked for in frame 90; the loop runs on to 95 to show that waiting for the
    // answer does not ask again.
    EXPECT_EQ(requestFrame, 90);
    EXPECT_EQ(Requests(), 1) << "no answer: asked once";
    // Both draw buttons are ignored while it runs.
    Press(chest, KuiTreasureChest::BUTTON_TEN);
    // Still one draw left, not ten: the press during the run changed nothing.
    EXPECT_EQ(chest->drawsLeft(), 1);

    // A tap on a prize while running opens its description with code -1 and the draw goes on.
    const eng::Vec2 p = SlotCentre(3);
    const int a = chest->stepA();
    testsupport::Tap(p.x, p.y);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_NONE);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, chest->slot(3).nIndex);
    EXPECT_EQ(g_LastItemDescRequest().record.nCellState, -1);
    // At full speed a runner moves each frame, so one step is enough to show that the draw was not
    // stopped by the tap.
    h.step();
    EXPECT_NE(chest->stepA(), a);

    // Ignored answers; then -1 ends the series.
    chest->SetSlidePos(22);
    // Slots run from 0 to 21, so 22 is one too high, and -2 is not the refusal value either. The
    // panel goes on waiting for its answer after both.
    chest->SetSlidePos(-2);
    EXPECT_TRUE(chest->resultRequested());
    chest->SetSlidePos(-1);
    EXPECT_EQ(chest->drawsLeft(), 0);
    // The refusal sets the draws left to 0; the change to idle, -1, comes with the next frame.
    h.step();
    EXPECT_EQ(chest->drawsLeft(), -1);
}

TEST_F(TreasureChestTest, ASeriesOfTenAndTheWonPrize) {
    KuiTreasureChest *chest = OpenWith(22, "");
    ASSERT_NE(chest, nullptr);
    // A reference to the item in the global table, so a later change to its enhancement is seen by
    // the chest when it draws the prize.
    KItem &prize = Item[chest->slot(3).nIndex];
    prize.m_wGenre = 0;
    prize.m_wEnhanceTimes = 6;
    h.step();
    ClearSent();
    Press(chest, KuiTreasureChest::BUTTON_TEN);
    h.step(90);
    ASSERT_EQ(Requests(), 1);
    // 90 + 9 frames: the answer comes while the runners are still moving.
    h.step(9); // frame 99
    w->SetTreasureChestSlidePos(3);
    EXPECT_TRUE(chest->isLit(3));
    EXPECT_EQ(chest->frame(3)->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(chest->frame(4)->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(chest->drawsLeft(), 9);
    eng::Node *bg = chest->background();
    ASSERT_NE(bg->childByName("treasure"), nullptr);
    EXPECT_EQ(bg->childByName("treasure")->position(), eng::Vec2(171, 440 - 202));
    EXPECT_EQ(bg->childByName("treasure_color")->contentSize(), eng::Size(54, 54));
    auto *centreLabel = dynamic_cast<eng::Label *>(bg->childByName("treasure_stack"));
    ASSERT_NE(centreLabel, nullptr);
    EXPECT_EQ(centreLabel->string(), "+6");
    EXPECT_EQ(centreLabel->color(), eng::Color3B(156, 32, 239));
    // The prize now has a label in the centre and one in the ring. Under a common name, updating
    // one would overwrite the other.
    EXPECT_NE(bg->childByName("item_" + std::to_string(prize.GetID()) + "_stack"), centreLabel)
        << "the ring keeps its own label";
    EXPECT_EQ(chest->centre().nIndex, chest->slot(3).nIndex);

    // Frames 100..119 pause; the next request leaves at frame 199.
    const int a = chest->stepA();
    h.step(20);
    EXPECT_EQ(chest->stepA(), a);
    // 20 + 79 steps bring the count to frame 198, one short of the request; the single step after
    // it is frame 199.
    h.step(79);
    EXPECT_EQ(Requests(), 1);
    h.step();
    EXPECT_EQ(Requests(), 2);
    // The answer number serves as the slot too. One answer was given above, so 2 to 10 complete
    // the ten, and after each but the last another 100 frames lead to the next request.
    for (int answer = 2; answer <= 10; ++answer) {
        chest->SetSlidePos(answer);
        if (answer < 10) {
            h.step(100);
            EXPECT_EQ(Requests(), answer + 1) << answer;
        }
    }
    EXPECT_EQ(chest->drawsLeft(), 0);
    h.step();
    EXPECT_EQ(chest->drawsLeft(), -1) << "idle after the tenth answer";
    EXPECT_EQ(Requests(), 10);

    // +10 in yellow; closing clears the text items and drops later answers.
    prize.m_wEnhanceTimes = 10;
    // The label pointer taken after the first answer is read again below, so the centre label has
    // to be updated in place and not made anew.
    chest->SetSlidePos(3);
    EXPECT_EQ(centreLabel->string(), "+10");
    EXPECT_EQ(centreLabel->color(), eng::Color3B(255, 255, 0));
    chest->retain();
    Press(chest, KuiTreasureChest::BUTTON_CLOSE);
    EXPECT_EQ(chest->parent(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TREASURE_CHEST));
    EXPECT_EQ(g_cTextItem.GetCount(), 0);
    // Sent through the world, which no longer finds a chest; the kept object shows that the answer
    // did not reach it.
    w->SetTreasureChestSlidePos(15);
    EXPECT_FALSE(chest->isLit(15));
    chest->release();
}

// 30 prizes are more than the 22 slots; the surplus must add no pictures and write past no array.
TEST_F(TreasureChestTest, MoreThan22PrizesFillTheRingOnly) {
    KuiTreasureChest *chest = OpenWith(30, "");
    ASSERT_NE(chest, nullptr);
    for (int s = 0; s < KuiTreasureChest::SLOTS; ++s)
        EXPECT_TRUE(g_IsGridItemIndex(chest->slot(s).nIndex)) << s;
    int pictures = 0;
    // Counts names that begin with "item_" and have no further underscore from position 5 on, so
    // item_12 counts while item_12_color and item_12_border do not.
    for (eng::Node *c : chest->background()->children())
        pictures += c->name().rfind("item_", 0) == 0 && c->name().find('_', 5) == std::string::npos;
    EXPECT_EQ(pictures, 22);
}

// Leaves out the draw button's picture. The constructor sets this because SetUp already builds the
// files.
class TreasureChestWithoutButtons : public TreasureChestTest {
protected:
    TreasureChestWithoutButtons() { omit = {utf2gbk(KuiTreasureChest::kDrawButton)}; }
};

// Without its draw buttons the chest would be of no use, so it is not shown at all.
TEST_F(TreasureChestWithoutButtons, OpensNothing) {
    w->OpenTreasureChest("x");
    EXPECT_EQ(w->childByTag(GW_TAG_TREASURE_CHEST), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TREASURE_CHEST));
}

} // namespace
