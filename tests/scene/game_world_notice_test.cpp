/*
 * Raises core notifications through the real client callback and checks what the built game world
 * shows for them: popup, chat row, queued request or scrolling news strip. Each test fills a
 * message on the stack, hands its address to `CoreDataChanged`, then reads the scene's nodes back.
 * Queue and chat changes are read straight after the call, while the notice button's count and the
 * news strips need frames stepped first. The news tests reuse the same fixture and differ only in
 * the notification sent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/world/client_callback.h"
#include "platform/engine/button.h"
#include "platform/engine/clipping_node.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "scene/game_world.h"
#include "scene/system_message_node.h"
#include "scene/system_message_route.h"
#include "support/chat_strip.h"
#include "support/scene_harness.h"
#include "ui/base/panel_tags.h"
#include "ui/character/information.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/news_message.h"

namespace {

using testsupport::SceneHarness;

// The record starts zeroed and at most size - 1 bytes are copied, so the text is always
// terminated, however long. A test that needs an unterminated or dirty buffer has to overwrite
// `szMessage` afterwards.
KSystemMessage Msg(int nType, int nKind, const std::string &text, int nParamSize = 0) {
    KSystemMessage m{};
    std::memcpy(m.szMessage, text.data(), std::min(text.size(), sizeof(m.szMessage) - 1));
    m.eType = static_cast<uint8_t>(nType);
    m.byConfirmType = static_cast<uint8_t>(nKind);
    m.byPriority = 3;
    m.byParamSize = static_cast<uint8_t>(nParamSize);
    return m;
}

KUiPlayerItem Who(const char *pName, uint32_t uId) {
    KUiPlayerItem p{};
    std::strncpy(p.Name, pName, sizeof(p.Name) - 1);
    p.uId = uId;
    return p;
}

// The chat strip's row of a system message (an ASCII text).
std::string Line(const std::string &text) {
    return "ui/chat/ch_default.png|Hệ thống: |" + text;
}

class GameWorldNoticeTest : public ::testing::Test {
protected:
    // The fatal asserts come first because the later lines dereference `w` and its chat list. The
    // player has to be in the world before any count is read from the notice button.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->m_pChatList, nullptr);
        // The HUD (and with it the notice button) refreshes for a player in the world.
        h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
        // The core's own dispatcher hands the notifications on.
        g_pCoreShell->SetCallDataChangedNofify(&g_ClientCallback);
        // Rows already in the list would show up in `Lines()`, and the tests compare that with
        // exact contents.
        w->m_pChatList->list()->removeAllItems();
    }

    void TearDown() override {
        // `Player` is global and outlives the fixture, so the index goes back to 0 before the next
        // test builds its scene.
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }

    // Both pointers travel as integers, and a missing player arrives as 0. Callers pass locals
    // that die soon after, so whatever the scene shows later has to come from its own copy.
    void Raise(KSystemMessage *pMsg, KUiPlayerItem *pParam = nullptr) {
        g_ClientCallback.CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(pMsg),
                                         reinterpret_cast<intptr_t>(pParam));
    }
    std::vector<std::string> Lines() const { return testsupport::StripRows(w->m_pChatList); }
    KuiInformation *Popup() const { return dynamic_cast<KuiInformation *>(w->childByTag(GW_TAG_INFORMATION)); }
    // `childByTag` yields a single node and would hide a second popup, hence the walk over all the
    // children.
    int PopupCount() const {
        int n = 0;
        for (eng::Node *c : w->children())
            n += c->tag() == GW_TAG_INFORMATION;
        return n;
    }
    // Moves the scene forward, so call it only where extra frames do no harm. An empty result
    // stands for a hidden button as well as for a missing label.
    std::string NoticeCount() {
        h.StepThroughStatusRefresh();
        auto *p = dynamic_cast<eng::Label *>(w->m_pNoticeButton->childByName("noticenum"));
        return p && w->m_pNoticeButton->isVisible() ? p->string() : "";
    }

    SceneHarness h;
    GameWorld *w = nullptr;
};

TEST_F(GameWorldNoticeTest, DeathAndServerNoticeOpenThePopupOnly) {
    KSystemMessage death = Msg(SMT_PLAYER, SMCT_DEATH, "You died");
    Raise(&death);
    KuiInformation *p = Popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind(), INFORMATION_KIND_REVIVE_HOME);
    EXPECT_EQ(p->text(), "You died");
    EXPECT_EQ(p->zOrder(), GameWorld::HUD_Z);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_INFORMATION));
    EXPECT_TRUE(Lines().empty());

    // Raised while the death popup is still open: the new text has to take its place, leaving one
    // popup and not two.
    KSystemMessage notice = Msg(SMT_PLAYER, SMCT_SERVER_NOTICE, "Maintenance");
    Raise(&notice);
    h.step();
    EXPECT_EQ(PopupCount(), 1);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->kind(), INFORMATION_KIND_NOTICE);
    EXPECT_EQ(Popup()->text(), "Maintenance");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(GameWorldNoticeTest, OtherMessagesBecomeChatLinesOrNothing) {
    KSystemMessage level = Msg(SMT_PLAYER, SMCT_LEVEL_UP, "Level 10");
    Raise(&level);
    EXPECT_EQ(Lines(), std::vector<std::string>{Line("Level 10")});
    EXPECT_EQ(Popup(), nullptr);

    w->m_pChatList->list()->removeAllItems();
    KUiPlayerItem who = Who("Lan", 1);
    // These carry a valid player and a parameter size, so it is the type and kind alone that keep
    // them out of the chat, the queue and the popup.
    for (auto tk : {std::pair<int, int>{SMT_NONE_5, 0}, {SMT_DROPPED_FROM, 0}, {9, 1}}) {
        KSystemMessage m = Msg(tk.first, tk.second, "dropped", 48);
        Raise(&m, &who);
    }
    // The message announces 48 parameter bytes but comes with a null player. It has to be dropped
    // whole, without even a chat row.
    KSystemMessage orphan = Msg(SMT_TEAM, SMCT_TEAM_INVITE, "no player", 48);
    Raise(&orphan);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(w->SystemMessageCount(), 0);
    EXPECT_EQ(Popup(), nullptr);

    // The same kind of request with its player present does two things at once: it joins the queue
    // and writes a row.
    KSystemMessage trade = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Lan invites you to trade", 48);
    Raise(&trade, &who);
    EXPECT_EQ(w->SystemMessageCount(), 1);
    EXPECT_EQ(Lines(), std::vector<std::string>{Line("Lan invites you to trade")});
}

TEST_F(GameWorldNoticeTest, TheChatLineIsFilteredFromACopy) {
    // A colour unit around a word and a line break, then stale bytes after the terminator.
    std::string text = std::string("Gold ") + "\x02\xFF\x10\x10" + "red" + "\x03" + "\n" + "done";
    KSystemMessage m = Msg(SMT_SYSTEM, 0, text);
    // The text is 18 bytes long, so its terminator sits at index 18 and the stale bytes start at
    // 19. None of them may reach the row.
    std::memcpy(m.szMessage + text.size() + 1, "STALE", 5);
    // Taken just before the call, so that filtering done in place would show up as a difference in
    // the bytes.
    const KSystemMessage before = m;
    Raise(&m);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], Line("Gold reddone"));
    EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
}

TEST_F(GameWorldNoticeTest, ALongTextIsReadWithinItsRecord) {
    KSystemMessage m = Msg(SMT_SYSTEM, 0, "");
    // No terminator is left anywhere in the array, so only a bound on its size can end the read.
    // The row stops at 259 characters.
    std::memset(m.szMessage, 'a', sizeof(m.szMessage));
    Raise(&m);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], Line(std::string(259, 'a')));
}

TEST_F(GameWorldNoticeTest, TheQueueKeepsOneOfEqualRequestsAndAtMostThirtyTwo) {
    KUiPlayerItem lan = Who("Lan", 1), hoa = Who("Hoa", 2);
    KSystemMessage fromLan = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Lan invites you", 48);
    KSystemMessage fromHoa = Msg(SMT_NORMAL, SMCT_TRADE_INVITE, "Hoa invites you", 48);
    Raise(&fromLan, &lan);
    // Same message and same player as the line before: the count stays at 1.
    Raise(&fromLan, &lan);
    EXPECT_EQ(w->SystemMessageCount(), 1);
    EXPECT_EQ(NoticeCount(), "1");
    Raise(&fromHoa, &hoa);
    EXPECT_EQ(w->SystemMessageCount(), 2);
    EXPECT_EQ(NoticeCount(), "2");

    // With Lan and Hoa already queued this makes 42 requests for 32 places. The ten oldest go,
    // namely Lan, Hoa and P0 to P7, which leaves P8 at the head.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "P" + std::to_string(i);
        KUiPlayerItem who = Who(name.c_str(), static_cast<uint32_t>(100 + i));
        KSystemMessage m = Msg(SMT_TEAM, SMCT_TEAM_APPLY, name + " applies", 48);
        Raise(&m, &who);
    }
    ASSERT_EQ(w->SystemMessageCount(), 32);
    EXPECT_EQ(NoticeCount(), "32");
    const auto *pHead = static_cast<const KSystemMessageNode *>(w->SystemMessages().GetHead());
    EXPECT_STREQ(pHead->m_Message.szMessage, "P8 applies");

    w->NotifyToCloseIfVisible();
    EXPECT_EQ(w->SystemMessageCount(), 0);
    EXPECT_EQ(NoticeCount(), "");
}

TEST_F(GameWorldNoticeTest, TheNoticeButtonOpensTheNewestRequest) {
    const char *const names[] = {"An", "Binh", "Chi"};
    const int kinds[] = {SMCT_TRADE_INVITE, SMCT_GAME_INVITE, SMCT_TEAM_INVITE};
    const int types[] = {SMT_NORMAL, SMT_SYSTEM, SMT_TEAM};
    for (int i = 0; i < 3; ++i) {
        KUiPlayerItem who = Who(names[i], static_cast<uint32_t>(i + 1));
        KSystemMessage m = Msg(types[i], kinds[i], std::string(names[i]) + " asks", 48);
        Raise(&m, &who);
    }
    ASSERT_EQ(w->SystemMessageCount(), 3);
    // Takes the request from the tail, Chi's, and removes it from the queue as the popup opens, so
    // 3 becomes 2.
    w->noticeCallback(w->m_pNoticeButton);
    KuiInformation *p = Popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text(), "Chi asks");
    EXPECT_EQ(p->kind(), INFORMATION_KIND_TEAM_INVITE);
    EXPECT_STREQ(p->player().Name, "Chi");
    EXPECT_EQ(p->player().uId, 3u);
    EXPECT_EQ(w->SystemMessageCount(), 2);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_INFORMATION));

    // The answer carries the popup's copy of the player.
    h.shell.calls.clear();
    // Read before the touch, because accepting closes the popup. The recorded call prints its
    // argument as a decimal number, so the expected string needs this address.
    const uintptr_t uPlayer = reinterpret_cast<uintptr_t>(&p->player());
    p->touchEvent(p->button(KuiInformation::kAccept), static_cast<int>(eng::TouchEventType::Ended));
    EXPECT_EQ(h.shell.Named("TeamOperation"),
              std::vector<std::string>{"TeamOperation " + std::to_string(CORE_TEAM_ANSWER_INVITE) + " " +
                                       std::to_string(static_cast<long long>(uPlayer)) + " 1"});
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_INFORMATION));
}

class NewsTickerTest : public GameWorldNoticeTest {
protected:
    KuiNewsMessage *Ticker(int nTag) const { return dynamic_cast<KuiNewsMessage *>(w->childByTag(nTag)); }
    // `uId` picks the strip: `CORE_NOTIFY_NEWS_MESSAGE` feeds the first and
    // `CORE_NOTIFY_NEWS_MESSAGE2` the second. A null `pTime` is passed on as 0.
    void News(unsigned int uId, int nType, const char *pText, const _SYSTEMTIME *pTime) {
        KNewsMessage m{};
        m.nType = nType;
        std::strncpy(m.sMsg, pText, sizeof(m.sMsg) - 1);
        m.nMsgLen = static_cast<int>(std::strlen(pText));
        g_ClientCallback.CoreDataChanged(uId, reinterpret_cast<uintptr_t>(&m), reinterpret_cast<intptr_t>(pTime));
    }
    // A hidden strip is parked one full screen width to the right; a shown one sits at (0, 0).
    static eng::Vec2 Hidden() { return eng::Vec2(static_cast<float>(SceneHarness::kWidth), 0); }
};

TEST_F(NewsTickerTest, TheStripShowsWhileAMessageScrollsAndHidesAfter) {
    KuiNewsMessage *p = Ticker(GW_TAG_NEWS_1);
    KuiNewsMessage *p2 = Ticker(GW_TAG_NEWS_2);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p2, nullptr);
    ASSERT_NE(p->strip(), nullptr);
    EXPECT_FALSE(p->isTouchEnabled());
    // Shown from its creation, it hides at its first frame with nothing to show.
    h.step();
    EXPECT_FALSE(p->isShown());
    EXPECT_EQ(p->strip()->position(), Hidden());
    EXPECT_EQ(p->strip()->contentSize(), eng::Size(640, 24));
    ASSERT_NE(p->strip()->childByTag(KuiNewsMessage::CLIP_TAG), nullptr);

    _SYSTEMTIME once{};
    // For a `NEWS_MESSAGE_COUNT` message this is the number of passes: after one crossing the
    // message leaves the list and the strip hides.
    once.wSecond = 1;
    News(CORE_NOTIFY_NEWS_MESSAGE, NEWS_MESSAGE_COUNT, "Server news", &once);
    EXPECT_EQ(p->messages().count(), 1);
    EXPECT_EQ(p2->messages().count(), 0);
    h.step();
    EXPECT_TRUE(p->isShown());
    EXPECT_EQ(p->strip()->position(), eng::Vec2(0, 0));
    EXPECT_EQ(p->label()->string(), "Server news");
    EXPECT_FALSE(p2->isShown());

    // Quarter-second frames: 3.75 units each, until the text has left the strip.
    const float fLabelWidth = p->label()->contentSize().width;
    // The text travels the strip's 640 units plus its own width. A label 100 wide gives 740 / 3.75
    // = 197 after truncation, and the 4 extra frames cover the lost fraction and the hiding.
    const int nFrames = static_cast<int>((640 + fLabelWidth) / 3.75f) + 4;
    h.step(nFrames, 250000);
    EXPECT_FALSE(p->isShown()) << p->messages().textX() << " " << p->messages().end() << " " << fLabelWidth << " "
                               << nFrames << " " << p->messages().count();
    EXPECT_EQ(p->strip()->position(), Hidden());
    EXPECT_EQ(p->messages().count(), 0);

    News(CORE_NOTIFY_NEWS_MESSAGE2, NEWS_MESSAGE_TIME, "Second", nullptr);
    EXPECT_EQ(p2->messages().count(), 1);
    EXPECT_EQ(p->messages().count(), 0);
}

TEST_F(NewsTickerTest, OnlyThePartInsideTheClipIsDrawn) {
    KuiNewsMessage *p = Ticker(GW_TAG_NEWS_1);
    ASSERT_NE(p, nullptr);
    // A pixel just left of where the strip shows, on the label's row.
    const eng::Vec2 origin = p->convertToWorldSpace(eng::Vec2(0, 0));
    const int nX = static_cast<int>(origin.x) - 3;
    const int nY = static_cast<int>(origin.y) + 12;
    h.step();
    // The reference colour is read while the strip is still hidden, so it is the plain background
    // at that spot.
    const testsupport::Pixel before = h.engine.pixel(nX, nY);

    _SYSTEMTIME many{};
    // Enough passes that the message cannot run out while the loop below scrolls it.
    many.wSecond = 100;
    News(CORE_NOTIFY_NEWS_MESSAGE, NEWS_MESSAGE_COUNT, "WWWWWWWWWWWWWWWWWWWW", &many);
    h.step();
    const float fLabelWidth = p->label()->contentSize().width;
    // Half of a label wider than 40 is at least 20 units, which leaves more than 10 inside the
    // strip when the loop stops.
    ASSERT_GT(fLabelWidth, 40.0f);
    // Scroll until the label straddles the strip's left edge.
    for (int i = 0; i < 400 && p->messages().textX() > -static_cast<int>(fLabelWidth / 2); ++i)
        h.step(1, 250000);
    // The loop may also end at its 400-frame limit, so these two asserts confirm that the text
    // really crosses the edge. Otherwise the unchanged pixel would prove nothing.
    ASSERT_LT(p->messages().textX(), 0);
    ASSERT_GT(p->messages().textX() + fLabelWidth, 10.0f);
    const testsupport::Pixel after = h.engine.pixel(nX, nY);
    EXPECT_EQ(after.r, before.r);
    EXPECT_EQ(after.g, before.g);
    EXPECT_EQ(after.b, before.b);
    // Inside the strip the yellow text is drawn.
    bool bYellow = false;
    // Without this half the test would also pass with no text drawn at all. One matching pixel in
    // the 10 by 16 area is enough, since others may fall between the strokes.
    for (int x = static_cast<int>(origin.x); x < static_cast<int>(origin.x) + 10; ++x)
        for (int y = static_cast<int>(origin.y) + 4; y < static_cast<int>(origin.y) + 20; ++y) {
            const testsupport::Pixel px = h.engine.pixel(x, y);
            bYellow = bYellow || (px.r > 120 && px.g > 120 && px.b < 80);
        }
    EXPECT_TRUE(bYellow);
}

} // namespace
