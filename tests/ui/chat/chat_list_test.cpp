/*
 * Drives the chat strip of a built main scene and checks what becomes of the lines given to it:
 * row texts, colours, touches and drawn pixels. The fixture announces channel 0x21 before a test
 * body runs, because lines on a channel that is not activated leave no row. Tests feed lines
 * through World or MessageArrival and read them back through RowText and Element. Rows pile up
 * within a test, so a row index depends on the lines sent before it. The pixel tests step the
 * harness first, then compare two readings of the same rectangle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "platform/engine/layer.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/touch.h"
#include "platform/engine/utf8.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/scene_harness.h"
#include "support/touches.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/player_fun.h"

namespace {

// The literals here are UTF-8, so a text meant to arrive in the TCVN encoding goes through this
// first. Texts with a leading 0x12 skip it and arrive as UTF-8.
std::string Tcvn(const std::string &utf8) {
    return g_Utf8ToTcvn(utf8.c_str());
}

bool Same(const eng::Color3B &a, const eng::Color3B &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The main scene with its chat strip; the world channel (resource position 2) is activated.
class ChatListScene : public ::testing::Test {
public:
    testsupport::SceneHarness h;
    // Both pointers are null until SetUp has run; they are borrowed from the scene and not deleted
    // here.
    GameWorld *w = nullptr;
    KuiChatList *list = nullptr;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        // The channel file goes into the pak before Build, so it is already there while the scene
        // is made.
        h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(), testsupport::ChatChannelWriter().Bytes());
        ASSERT_NE(h.Build(), nullptr);
        w = testsupport::SceneHarness::game();
        ASSERT_NE(w, nullptr);
        w->NotifyChannelID("WORLD", 0x21, 0, 2);
        list = w->m_pChatList;
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->list(), nullptr);
    }
    // The length is in bytes, not letters: an accented letter takes several bytes in UTF-8, and a
    // letter count would cut the line short.
    void World(const std::string &sender, const std::string &text, int flags = 0) {
        list->NewChannelMessageArrival(0x21, sender.c_str(), text.c_str(), static_cast<int>(text.size()), "", flags);
    }
    // Gives null for a row that does not exist or has no children, so a test can assert on the
    // result instead of reading past the end.
    eng::RichText *RowText(size_t i) {
        const auto &items = list->list()->items();
        if (i >= items.size() || items[i]->children().empty())
            return nullptr;
        return dynamic_cast<eng::RichText *>(items[i]->children()[0]);
    }
    // Null also when the element is not a text. In a row with a picture, index 0 is the picture, 1
    // the prefix and 2 the line itself.
    eng::RichElementText *Element(size_t row, int index) {
        eng::RichText *rt = RowText(row);
        return rt ? dynamic_cast<eng::RichElementText *>(rt->elementAt(index)) : nullptr;
    }
};

TEST_F(ChatListScene, KeepsTheNewestThreeRowsAndSkipsChannelsNotActivated) {
    // The third row keeps the first line; the fourth drops it.
    for (int i = 1; i <= 3; ++i)
        World("A", "line " + std::to_string(i));
    ASSERT_EQ(list->list()->items().size(), 3u);
    ASSERT_NE(Element(0, 2), nullptr);
    EXPECT_EQ(Element(0, 2)->text(), "line 1");
    World("A", "line 4");
    ASSERT_EQ(list->list()->items().size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        eng::RichElementText *text = Element(r, 2);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), "line " + std::to_string(r + 2));
    }
    // A new line leaves the strip scrolled to its end, where the newest row is.
    EXPECT_FLOAT_EQ(list->list()->scrollOffset(), list->list()->maxScroll());
    // Channel 0x99 was never announced: the call returns 1, and the rows stay as they were.
    EXPECT_EQ(list->NewChannelMessageArrival(0x99, "A", "x", 1, "", 0), 1);
    EXPECT_EQ(list->list()->items().size(), 3u);
    EXPECT_EQ(Element(2, 2)->text(), "line 4");
}

TEST_F(ChatListScene, PrefixAndKindColours) {
    World("Lan", "x", 0x42);
    eng::RichElementText *prefix = Element(0, 1);
    ASSERT_NE(prefix, nullptr);
    EXPECT_EQ(prefix->text(), "[Đại lý Xu][Thái thú Thành Đô]Lan: ");
    EXPECT_TRUE(Same(Element(0, 2)->color(), eng::Color3B(148, 255, 140)));

    list->MessageArrival(0, Tcvn("Hệ thống: ").c_str(), "y", nullptr, KuiChatList::KIND_SYSTEM, 0);
    EXPECT_TRUE(Same(Element(1, 1)->color(), eng::Color3B(255, 0, 0)));
    EXPECT_TRUE(Same(Element(1, 2)->color(), eng::Color3B(255, 255, 0)));
    // A UTF-8 sender behind the titles.
    World("\x12Lê", "z", 0x42);
    // The 0x12 only marks the encoding: it must not show in the prefix, even with titles standing
    // before the name.
    ASSERT_NE(Element(2, 1), nullptr);
    EXPECT_EQ(Element(2, 1)->text(), "[Đại lý Xu][Thái thú Thành Đô]Lê: ");

    struct Case {
        int kind, value;
        eng::Color3B name, text;
    };
    const eng::Color3B white(255, 255, 255), red(255, 0, 0);
    // The value is read according to the kind: a guild line is orange for 2 and yellow for 0, and
    // private lines have a colour each for 1, 2 and 7. The unknown kind 99 gets the same colours
    // as KIND_DEFAULT.
    const Case cases[] = {
        {2, 0, red, red},
        {KuiChatList::KIND_TONG, 2, white, {222, 117, 0}},
        {KuiChatList::KIND_TONG, 0, white, {255, 247, 0}},
        {KuiChatList::KIND_TEAM, 0, white, {66, 190, 255}},
        {KuiChatList::KIND_NEARBY, 0, white, white},
        {KuiChatList::KIND_OTHER, 0, white, red},
        {KuiChatList::KIND_PRIVATE, 1, white, {255, 226, 168}},
        {KuiChatList::KIND_PRIVATE, 2, white, {255, 151, 255}},
        {KuiChatList::KIND_PRIVATE, 7, white, {255, 202, 255}},
        {KuiChatList::KIND_MISSION, 0, white, {0, 255, 255}},
        {KuiChatList::KIND_DEFAULT, 0, red, {255, 255, 0}},
        {99, 0, red, {255, 255, 0}},
    };
    for (const Case &c : cases) {
        eng::Color3B name, text;
        KuiChatList::KindColours(c.kind, c.value, &name, &text);
        EXPECT_TRUE(Same(name, c.name) && Same(text, c.text)) << c.kind << " " << c.value;
    }
}

TEST_F(ChatListScene, HidingMovesTheBackgroundAndReleasesTouches) {
    // Frame pixels from the top left of the background's centre.
    auto claims = [&] {
        const eng::Size s = list->background()->contentSize();
        const eng::Vec2 c = list->background()->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
        eng::Touch t;
        // World space counts y upwards and touch pixels count it downwards, hence the height minus
        // y.
        t.setPixels(1, c.x, static_cast<float>(testsupport::SceneHarness::kHeight) - c.y);
        eng::Touch outside;
        // A full width from the centre lies half a width beyond the right edge: for a strip from 0
        // to 100 the point is at 150.
        outside.setPixels(2, c.x + s.width, static_cast<float>(testsupport::SceneHarness::kHeight) - c.y);
        EXPECT_FALSE(list->ccTouchBegan(&outside, nullptr));
        return list->ccTouchBegan(&t, nullptr);
    };
    EXPECT_TRUE(claims());
    // A tap on the shown strip stays there; once hidden, a tap at the same place reaches the scene.
    const eng::Size s = list->background()->contentSize();
    // Taken while the strip is shown. Hiding moves the background, so converting afterwards would
    // give another place.
    const eng::Vec2 c = list->background()->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    const eng::Vec2 none(-1, -1);
    // A marker that the scene overwrites when a tap reaches it; an x still at -1 means the strip
    // kept the tap.
    w->m_TouchPoint = none;
    testsupport::Tap(c.x, c.y);
    h.step();
    EXPECT_EQ(w->m_TouchPoint.x, none.x);
    // Hiding shifts the background to y -400 and turns off touch for both the strip and its inner
    // list; passing true undoes this.
    list->_removeDelegate(false);
    EXPECT_FLOAT_EQ(list->background()->position().y, -400);
    EXPECT_FALSE(list->isTouchEnabled());
    EXPECT_FALSE(list->list()->isTouchEnabled());
    EXPECT_FALSE(list->isTouchEnabled() && claims());
    testsupport::Tap(c.x, c.y);
    h.step();
    EXPECT_NE(w->m_TouchPoint.x, none.x);
    list->_removeDelegate(true);
    EXPECT_TRUE(claims());
    EXPECT_FLOAT_EQ(list->background()->position().y, 200);
    EXPECT_TRUE(list->isTouchEnabled());
    EXPECT_TRUE(list->list()->isBounceEnabled());
}

TEST_F(ChatListScene, VietnameseRowDrawsLikeItsReference) {
    World(Tcvn("Lan Anh"), Tcvn("Xin chào cả nhà"));
    eng::RichText *row = RowText(0);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(Element(0, 1), nullptr);
    EXPECT_EQ(Element(0, 1)->text(), "Lan Anh: ");
    EXPECT_EQ(Element(0, 2)->text(), "Xin chào cả nhà");
    for (uint32_t cp : eng::utf8Decode(Element(0, 2)->text()))
        EXPECT_NE(cp, eng::kReplacementChar);
    h.step();
    const eng::Vec2 at = row->convertToWorldSpace(eng::Vec2(0, 0));
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const int rw = static_cast<int>(row->contentSize().width), rh = static_cast<int>(row->contentSize().height);
    // A tiny rectangle would let the pixel comparisons pass without comparing any letters.
    ASSERT_GT(rw, 40);
    ASSERT_GT(rh, 5);
    auto grab = [&] { return h.engine.readPixels(x, y, rw, rh); };
    const std::vector<testsupport::Pixel> got = grab();

    // The reference takes the row's place in the same row container, so the strip behind is equal.
    eng::Node *holder = row->parent();
    const eng::Vec2 pos = row->position();
    const eng::Color3B name(255, 255, 255), text(148, 255, 140);
    auto reference = [&](const std::string &prefix, const std::string &body) {
        // The real row stays hidden from here on, which is why its pixels were read into got
        // beforehand.
        for (eng::Node *c : std::vector<eng::Node *>(holder->children()))
            c->setVisible(false);
        eng::RichText *ref = eng::RichText::create();
        ref->pushBackElement(eng::RichElementImage::create(0, name, 255, "ui/chat/ch_global.png"));
        ref->pushBackElement(eng::RichElementText::create(1, name, 255, prefix, KuiChatList::kFont, 12));
        ref->pushBackElement(eng::RichElementText::create(2, text, 255, body, KuiChatList::kFont, 12));
        ref->setAnchorPoint(row->anchorPoint());
        ref->setPosition(pos);
        holder->addChild(ref);
        h.step();
        std::vector<testsupport::Pixel> px = grab();
        // Taken out again so that the next reference is not drawn on top of this one.
        ref->removeFromParent(true);
        return px;
    };
    auto same = [](const std::vector<testsupport::Pixel> &a, const std::vector<testsupport::Pixel> &b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(testsupport::Pixel)) == 0;
    };
    EXPECT_TRUE(same(got, reference("Lan Anh: ", "Xin chào cả nhà")));
    // The counter-check: the same words without accents must differ, which shows that the
    // comparison notices the marks and is not matching blank areas.
    EXPECT_FALSE(same(got, reference("Lan Anh: ", "Xin chao ca nha")));

    // The same line as 0x12 + UTF-8, alone in the strip as the first was, draws the same.
    list->list()->removeAllItems();
    // A \x escape runs on through every hex digit, so it ends here only because L and X are none.
    // A text starting with a digit or A to F would need its literal split after \x12.
    World("\x12Lan Anh", "\x12Xin chào cả nhà");
    h.step();
    ASSERT_NE(Element(0, 2), nullptr);
    EXPECT_EQ(Element(0, 1)->text(), "Lan Anh: ");
    EXPECT_EQ(Element(0, 2)->text(), "Xin chào cả nhà");
    // grab reads the rectangle of the first row, so the new row must sit at the same height for
    // the comparison to mean anything.
    EXPECT_EQ(RowText(0)->convertToWorldSpace(eng::Vec2(0, 0)).y, at.y);
    EXPECT_TRUE(same(got, grab()));
}

} // namespace

namespace {

// Once the strip is full, the oldest row is set again for the newest line: the strip then draws
// exactly as one that got only its three lines, whether the row had wrapped into more rows or
// had no picture, and each row shows its own line.
TEST_F(ChatListScene, AFullStripDrawsLikeOneMadeForItsLines) {
    const std::string kLong = "Ai đi đánh sói ở cổng làng phía bắc thì tổ đội với ta ngay bây giờ nhé, mang thuốc";
    auto strip = [&] {
        h.step();
        const eng::Vec2 at = list->list()->convertToWorldSpace(eng::Vec2(0, 0));
        const eng::Size size = list->list()->contentSize();
        return h.engine.readPixels(static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.width),
                                   static_cast<int>(size.height));
    };
    // One line without a picture, then two with one, so three rows in all: exactly a full strip.
    auto newest = [&] {
        list->MessageArrival(1, Tcvn("Hệ thống: ").c_str(), Tcvn("Tổ đội ở cổng").c_str(), nullptr,
                             KuiChatList::KIND_SYSTEM, 0);
        World(Tcvn("Hoa"), Tcvn("Bán thuốc"));
        World(Tcvn("Lan"), Tcvn("Xin chào"));
    };
    World(Tcvn("Tuấn"), Tcvn(kLong));
    // The case depends on this line wrapping; if it fitted on one row, reusing a wrapped row would
    // go untested.
    ASSERT_GT(RowText(0)->rowCount(), 1);
    list->MessageArrival(1, Tcvn("Bảo: ").c_str(), "x", nullptr, KuiChatList::KIND_SYSTEM, 0);
    World(Tcvn("Tuấn"), "y");
    // The wrapped row now takes the system line, and the row without a picture takes Hoa's line,
    // which has one.
    newest();
    ASSERT_EQ(list->list()->items().size(), 3u);
    // The system line has no picture, so its text is at index 1 instead of 2.
    ASSERT_TRUE(Element(0, 1) && Element(1, 2) && Element(2, 2));
    const std::vector<std::string> texts{Element(0, 1)->text(), Element(1, 2)->text(), Element(2, 2)->text()};
    EXPECT_EQ(texts, (std::vector<std::string>{"Tổ đội ở cổng", "Bán thuốc", "Xin chào"}));
    const std::vector<testsupport::Pixel> reused = strip();
    list->list()->removeAllItems();
    newest();
    const std::vector<testsupport::Pixel> made = strip();
    // Sizes first, since memcmp reads made.size() pixels from both buffers.
    ASSERT_EQ(reused.size(), made.size());
    EXPECT_EQ(std::memcmp(reused.data(), made.data(), made.size() * sizeof(testsupport::Pixel)), 0);
}

TEST_F(ChatListScene, MadeOpenInTheChatBarAndClosedByItsLayer) {
    EXPECT_TRUE(KuiChatList::IsOpen());
    EXPECT_EQ(list->tag(), GW_CHAT_LIST);
    EXPECT_EQ(list->zOrder(), GameWorld::HUD_Z);
    EXPECT_EQ(list->playerFun(), w->m_pPlayerFun);
    eng::Node *pBar = list->parent();
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->tag(), GW_TAG_CHAT);
    // Closing takes the list out of its parent, which drops the parent's reference; this extra one
    // keeps the list alive for the checks that follow.
    list->retain();
    list->closePopLayer(nullptr);
    EXPECT_EQ(list->parent(), nullptr);
    // Put back with its former order and tag, so the scene is whole again at teardown. The bar
    // then holds its own reference, and the extra one can go.
    pBar->addChild(list, GameWorld::HUD_Z, GW_CHAT_LIST);
    list->release();
}

} // namespace

namespace {

TEST_F(ChatListScene, GuildLinesByTheMasterFlag) {
    KChatChannels &ch = w->m_pPlayerFun->channels();
    // The guild channel has to exist before its index is asked for and before lines are sent on
    // it.
    ch.EnsureTongLocalChannel();
    const int n = ch.GetChannelIndex(CHAT_CHANNEL_TONG_LOCAL);
    ASSERT_GE(n, 0);
    ASSERT_EQ(ch.GetChannelResourceIndex(n), 6);
    // 0x20 must give the colour of KIND_TONG with value 2, and 0 that of value 0.
    for (int nFlags : {0x20, 0}) {
        list->NewChannelMessageArrival(CHAT_CHANNEL_TONG_LOCAL, "A", "x", 1, "", nFlags);
        // With no rows this wraps to the largest size_t; Element then gives null, and the
        // assertion below fails cleanly.
        const size_t last = list->list()->items().size() - 1;
        ASSERT_NE(Element(last, 2), nullptr);
        EXPECT_TRUE(Same(Element(last, 2)->color(), nFlags ? eng::Color3B(222, 117, 0) : eng::Color3B(255, 247, 0)))
            << nFlags;
    }
}

} // namespace
