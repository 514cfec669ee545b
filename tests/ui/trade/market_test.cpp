/*
 * Drives the market panel through the main scene and checks what it sends and shows. Opening the
 * panel or choosing a filter sends a search packet; Records then plays the server's answer into
 * the global auction store, and a frame step draws it. The tests compare the recorded packets with
 * the bytes built by Search. The auction store, the core clock l_Time and the player's saved
 * listing time are global, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/auction_item.h"
#include "core/world/core_time.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "support/holder_msg_writer.h"
#include "support/main_scene_layout.h"
#include "support/market_layouts.h"
#include "support/picture_writers.h"
#include "support/solid_sprite.h"
#include "tests/ui/items/item_window_fixture.h"
#include "ui/character/information.h"
#include "ui/items/item_window.h"
#include "ui/trade/market.h"

namespace {

using namespace itemtest;

// The market's background: 600 x 500 centred at (640, 360).
constexpr float kLeft = 340, kBottom = 110;

// Fixture for an openable market with its layout and pictures in place. SetUp reads bWithoutClose
// and rootScale, so a derived fixture must assign them before it calls MarketTest::SetUp; a test
// body would set them too late.
class MarketTest : public ItemWindowTest {
protected:
    void SetUp() override {
        testsupport::MergeLayouts(h.layout, testsupport::MarketLayouts());
        // An empty rootScale leaves the scale of the merged layout untouched.
        if (!rootScale.empty())
            testsupport::SetLayoutKey(h.layout, "ui_panels.ini", "Market.Root", "Scale", rootScale);
        if (!bWithoutClose) {
            // The pack entry is stored under the GBK form of the path with the letters A to Z
            // lowered. Without this sprite the panel does not open, which MarketWithoutCloseTest
            // relies on.
            std::string path = utf2gbk(KuiMarket::kClose);
            for (char &c : path)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            h.pak.AddWhole(path, testsupport::SolidFrameSprite(30, 30, 0, 0, {{{90, 0, 0}, 30, 30}, {{0, 90, 0}, 30, 30}}));
        }
        ItemWindowTest::SetUp();
        testsupport::Picture pic;
        pic.width = 600, pic.height = 500;
        // Four bytes per pixel, so the buffer must hold width * height * 4 bytes; the same picture
        // object is resized below for the three small files.
        pic.rgba.assign(600 * 500 * 4, 70);
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(KuiMarket::kBackground), testsupport::EncodePng(pic)));
        pic.width = 60, pic.height = 30;
        pic.rgba.assign(60 * 30 * 4, 150);
        for (const char *pFile : {KuiMarket::kTab, KuiMarket::kEditBackground, KuiMarket::kPopupButton})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(pFile), testsupport::EncodePng(pic)));
        // Records left by another test would otherwise count as part of this one's page.
        g_cAuctionItem.Clear();
        // A fixed start makes the throttle arithmetic repeatable; tests that run no frame move the
        // clock by hand from here.
        l_Time = 5000;
    }
    void TearDown() override {
        g_cAuctionItem.Clear();
        Me().m_cTask.SetSaveVal(market::LISTING_TIME_TASK, 0);
        ItemWindowTest::TearDown();
    }
    // Null when no child has the tag or when the child is another type, so a null result serves as
    // the check that the panel is closed. It is looked up afresh on each call because reopening
    // may replace the panel.
    KuiMarket *Market() const { return dynamic_cast<KuiMarket *>(w->childByTag(GW_TAG_MARKET)); }
    // The search the server reads: 82, the page, the text, zeros to 133 bytes.
    static std::string Search(int nPage, const std::string &text) {
        // One command byte and four page bytes leave 133 - 5 = 128 bytes for the text. A longer
        // text would make the memcpy below run past the string.
        std::string b(133, '\0');
        b[0] = static_cast<char>(0x82);
        // The page goes in low byte first: page 1 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i)
            b[1 + i] = static_cast<char>((static_cast<uint32_t>(nPage) >> (8 * i)) & 0xFF);
        std::memcpy(&b[5], text.data(), text.size());
        std::string s;
        // The unsigned type matters: a signed char holding 0x82 would be widened to a negative int
        // and print as FFFFFF82. The four-byte buffer fits two digits, the space and the
        // terminator.
        for (unsigned char c : b) {
            char x[4];
            std::snprintf(x, sizeof x, "%02X ", c);
            s += x;
        }
        // Drops the space after the last byte so that the string equals the form in which Sent()
        // lists a packet.
        return s.substr(0, s.size() - 1);
    }
    // Calls the filter callback directly, with a bare node whose tag carries the chosen row, so no
    // popup has to be open. The retain and release pair keeps the node alive for the length of the
    // call.
    static void Choose(KuiMarket *p, int nFilter, int nRow) {
        eng::Node *pRow = eng::Node::create();
        pRow->retain();
        pRow->setTag(nRow);
        p->filterCallback(nFilter, pRow);
        pRow->release();
    }
    // Skips hit testing and hands the button an Ended event. A missing button ends this helper
    // only; the calling test goes on with the failure recorded.
    static void Press(KuiMarket *p, int nTag) {
        eng::Widget *b = p->button(nTag);
        ASSERT_NE(b, nullptr) << nTag;
        p->oktouchEvent(b, eng::TouchEventType::Ended);
    }
    // n records of seller "Sam"; the asking prices cycle through prices (123456 when empty).
    static void Records(int n, const std::vector<int> &prices = {}) {
        for (int i = 0; i < n; ++i) {
            testsupport::AuctionRecord r;
            // Ids count up from 9000, so the record at position 2 is 9002, which the description
            // check depends on.
            r.nAuctionId = 9000 + i;
            r.nServerValue = prices.empty() ? 123456 : prices[static_cast<size_t>(i) % prices.size()];
            // Flags the final record of the batch as the end of the answer.
            r.nLast = i == n - 1;
            r.seller = "Sam";
            const testsupport::Bytes m = testsupport::AuctionItemMsg(r);
            g_cAuctionItem.GetData(m.data(), static_cast<int>(m.size()));
        }
    }
    bool bWithoutClose = false;
    std::string rootScale;
};

TEST_F(MarketTest, OpensBesideTheBagWithTheFirstSearchAndClosesEmpty) {
    w->OpenMarket();
    KuiMarket *p = Market();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(Bag(), nullptr);
    EXPECT_EQ(w->m_nModalCount, 1);
    EXPECT_TRUE(w->isDisablePickPut());
    // Opening sends exactly one packet, for page 0 with no filter set.
    EXPECT_EQ(Sent(), std::vector<std::string>{Search(0, "-1,-1,-1,-1,0,0,0,")});
    for (int f = 0; f < market::FILTER_COUNT; ++f)
        EXPECT_EQ(p->filterLabel(f)->string(), market::FilterText(f, 0));

    // Ten records, the last flagged: ten cells and page "1". Each plate shows its seller and its
    // asking price: silver above 0, coins at 0 and below, ten-thousands from 10000 on.
    const std::vector<std::pair<int, std::string>> prices = {
        {9999, "Giá: 9999 lượng"},    {10000, "Giá: 1 vạn lượng"}, {10001, "Giá: 1 vạn 1 lượng"},
        {123456, "Giá: 12 vạn 3456 lượng"}, {1, "Giá: 1 lượng"},   {0, "Giá: 0 Xu"},
        {-1, "Giá: 1 Xu"},             {-9999, "Giá: 9999 Xu"},   {-10000, "Giá: 1 vạn Xu"},
        {-50000, "Giá: 5 vạn Xu"}};
    std::vector<int> asked;
    // A multiset ignores the order in which the plates are stored but still notices a missing or
    // doubled one.
    std::multiset<std::string> want;
    for (const auto &[nPrice, text] : prices) {
        asked.push_back(nPrice);
        want.insert("Người bán: Sam|" + text);
    }
    Records(10, asked);
    h.step();
    EXPECT_EQ(p->pageLabel()->string(), "1");
    int nPlates = 0;
    std::multiset<std::string> shown;
    for (eng::Node *c : p->itemNode()->children()) {
        // Matches names that start with "color_"; a child without that prefix is not a plate.
        if (c->name().rfind("color_", 0) != 0)
            continue;
        ++nPlates;
        std::vector<std::string> texts;
        for (eng::Node *l : c->children())
            if (auto *label = dynamic_cast<eng::Label *>(l))
                texts.push_back(label->string());
        // Must hold before the indexing below: text 1 is the seller and text 2 the price.
        ASSERT_EQ(texts.size(), 3u) << c->name();
        shown.insert(texts[1] + "|" + texts[2]);
    }
    EXPECT_EQ(nPlates, 10);
    EXPECT_EQ(shown, want);

    // The third good (column 0, row 1): its plate opens the description with the sale's id.
    g_LastItemDescRequest() = KItemDescRequest{};
    const KAuctionEntry *e = g_cAuctionItem.GetEntry(2);
    ASSERT_NE(e, nullptr);
    // The point is (379, 479): 39 right of the background's left edge and 131 below its top edge
    // at 610.
    testsupport::Tap(kLeft + 20 + 19, kBottom + 500 - 40 - 80 - 30 + 19);
    h.step();
    EXPECT_EQ(g_LastItemDescRequest().nCount, 1);
    EXPECT_EQ(g_LastItemDescRequest().nCode, DESC_SOURCE_MARKET);
    EXPECT_EQ(g_LastItemDescRequest().record.nCellState, 9002);
    EXPECT_EQ(g_LastItemDescRequest().record.nContainer, KuiMarket::DESC_CONTAINER);
    EXPECT_EQ(g_LastItemDescRequest().record.nIndex, e->nIndex);

    // The pushed refresh searches the same page again without the throttle.
    ClearSent();
    w->UpdateMarketGoods();
    EXPECT_EQ(Sent(), std::vector<std::string>{Search(0, "-1,-1,-1,-1,0,0,0,")});

    // Closing takes the panel out of the scene, so the extra reference keeps p valid while its own
    // callback runs.
    p->retain();
    p->closeCallBackFunc(nullptr);
    EXPECT_EQ(Market(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_MARKET));
    EXPECT_EQ(w->m_nModalCount, 0);
    // Closing also empties the global store, so the next opening does not begin with old goods.
    EXPECT_EQ(g_cAuctionItem.GetCount(), 0);
    p->release();
}

TEST_F(MarketTest, TheThrottleAndTheFilterChoices) {
    w->OpenMarket();
    KuiMarket *p = Market();
    ASSERT_NE(p, nullptr);
    ClearSent();
    // Accepted at the clock value of the opening, so the opening search does not hold back the
    // first choice.
    Choose(p, market::FILTER_CLASS, 2); // "Kiếm"
    EXPECT_EQ(Sent(), std::vector<std::string>{Search(0, "0,0,0,-1,0,0,0,")});
    EXPECT_EQ(p->filterLabel(market::FILTER_CLASS)->string(), "Loại: Kiếm");
    // 400 ms later: the notice, nothing sent, nothing changed.
    ClearSent();
    l_Time += 400;
    Choose(p, market::FILTER_SERIES, 5);
    EXPECT_TRUE(Sent().empty());
    // The row is unchanged, so the throttle is asked before the choice is stored.
    EXPECT_EQ(p->filterRow(market::FILTER_SERIES), 0);
    KuiInformation *pNotice = dynamic_cast<KuiInformation *>(p->childByTag(KuiMarket::CHILD_NOTICE));
    ASSERT_NE(pNotice, nullptr);
    EXPECT_EQ(pNotice->text(), utf2tcvn("Xin đừng thao tác quá nhanh", 1));
    // The stored row again: nothing sent, but the second is used up.
    l_Time += 1000;
    Choose(p, market::FILTER_CLASS, 2);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(p->nextAllowed(), l_Time + market::THROTTLE_MS);
    // A row outside the table changes nothing but the popup flag.
    l_Time += 1000;
    Choose(p, market::FILTER_LEVEL, 11);
    EXPECT_TRUE(Sent().empty());
    // The return key right after a search is not throttled.
    l_Time += 100;
    p->nameBox()->setText("Ngọc");
    p->editBoxEditingDidEnd(p->nameBox());
    EXPECT_TRUE(Sent().empty()) << "typing a name sends nothing";
    // The name joins the class filter chosen earlier instead of replacing it.
    p->editBoxReturn(p->nameBox());
    EXPECT_EQ(Sent(), std::vector<std::string>{Search(0, "0,0,0,-1,0,0,0," + utf2tcvn("Ngọc", 1))});
    // The box emptied after a name search: a search without the name.
    ClearSent();
    p->nameBox()->setText("");
    // Leaving the box searches here because a name search was active and its text is now empty.
    // The clock has not moved since the return key, so this search is not throttled either.
    p->editBoxEditingDidEnd(p->nameBox());
    EXPECT_EQ(Sent(), std::vector<std::string>{Search(0, "0,0,0,-1,0,0,0,")});
    EXPECT_FALSE(p->isNameSearch());
}

TEST_F(MarketTest, TheThrottleAcrossTheClocksWrap) {
    // The start lies 256 ms before a 32-bit clock wraps, so both gaps end beyond the wrap. Rows 1
    // and 2 differ because choosing the stored row again would send nothing.
    for (uint32_t uGap : {1200u, 300u}) {
        l_Time = 0xFFFFFF00u;
        w->OpenMarket();
        KuiMarket *p = Market();
        ASSERT_NE(p, nullptr);
        ClearSent();
        Choose(p, market::FILTER_SERIES, 1);
        EXPECT_EQ(Sent().size(), 1u) << "the first choice goes at any clock";
        l_Time += uGap;
        Choose(p, market::FILTER_SERIES, 2);
        EXPECT_EQ(Sent().size(), uGap > 1000 ? 2u : 1u) << uGap;
    }
}

TEST_F(MarketTest, PagesAndTheListingTime) {
    w->OpenMarket();
    KuiMarket *p = Market();
    ASSERT_NE(p, nullptr);
    Records(9);
    h.step();
    ClearSent();
    // The frame moved the core clock: put it where the throttle lets requests through.
    l_Time = p->nextAllowed();
    Press(p, KuiMarket::BUTTON_NEXT);
    Press(p, KuiMarket::BUTTON_PREV);
    EXPECT_TRUE(Sent().empty()) << "nine records are the last page; page 0 has none before it";
    g_cAuctionItem.Clear();
    Records(10);
    // No frame has run since the two presses above, so this one happens at the same clock value;
    // the tenth record is what makes a next page possible.
    Press(p, KuiMarket::BUTTON_NEXT);
    EXPECT_EQ(Sent(), std::vector<std::string>{Search(1, "-1,-1,-1,-1,0,0,0,")});
    // Between the search and its answer the grid is empty and the label keeps its number.
    EXPECT_TRUE(p->itemNode()->children().empty());
    EXPECT_EQ(p->pageLabel()->string(), "1");

    for (auto [nSeconds, pText] : {std::pair{3600, "Còn 2 giờ"}, {1, "Còn 1 giờ"}, {0, "Còn 0 giờ"}, {-5, "Còn 0 giờ"}}) {
        Me().m_cTask.SetSaveVal(market::LISTING_TIME_TASK, nSeconds);
        // The label is refreshed by a frame, not by storing the value.
        h.step();
        EXPECT_EQ(p->timeLabel()->string(), pText) << nSeconds;
    }
}

class MarketWithoutCloseTest : public MarketTest {
protected:
    // The flag comes first because MarketTest::SetUp decides there whether to pack the close
    // sprite.
    void SetUp() override {
        bWithoutClose = true;
        MarketTest::SetUp();
    }
};

// A refused opening must leave nothing behind: a modal count still raised or a panel flag still
// set would outlive a window that does not exist.
TEST_F(MarketWithoutCloseTest, APanelThatCannotBeClosedIsNotOpened) {
    w->OpenMarket();
    EXPECT_EQ(Market(), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_MARKET));
    EXPECT_EQ(w->m_nModalCount, 0);
    EXPECT_TRUE(Sent().empty());
}

} // namespace

namespace {

class MarketScaledTest : public MarketTest {
protected:
    // Set before the base call, which writes the value into the layout.
    void SetUp() override {
        rootScale = "0.5";
        MarketTest::SetUp();
    }
};

// The background takes "Market.Root" "Scale": half of 600 x 500 on screen, still centred.
TEST_F(MarketScaledTest, TheBackgroundFollowsTheRootScale) {
    w->OpenMarket();
    KuiMarket *p = Market();
    ASSERT_NE(p, nullptr);
    eng::Sprite *pBackground = nullptr;
    // Takes the first sprite among the children as the background, so a sprite added ahead of it
    // would be measured instead.
    for (eng::Node *c : p->children())
        if (auto *s = dynamic_cast<eng::Sprite *>(c); s && !pBackground)
            pBackground = s;
    ASSERT_NE(pBackground, nullptr);
    EXPECT_FLOAT_EQ(pBackground->scale(), 0.5f);
    // Local corners become world corners (490, 235) and (790, 485): 300 x 250 around (640, 360).
    const eng::Vec2 a = pBackground->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Vec2 b = pBackground->convertToWorldSpace(eng::Vec2(600, 500));
    EXPECT_FLOAT_EQ(b.x - a.x, 300);
    EXPECT_FLOAT_EQ(b.y - a.y, 250);
    EXPECT_FLOAT_EQ((a.x + b.x) / 2, 640);
    EXPECT_FLOAT_EQ((a.y + b.y) / 2, 360);
}

} // namespace
