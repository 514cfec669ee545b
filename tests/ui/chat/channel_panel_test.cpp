/*
 * Tests the channel panel, KuiPlayerFun, inside a main scene built by SceneHarness with a
 * recording core shell behind it. Lines go in through GameWorld's channel and private message
 * calls and come out as rows in the panel's page lists, which the fixture's helpers read back by
 * page and row. Taps and button events go the other way, and their effects are looked for in the
 * chosen name, the current send channel, the chat input, the black list and the data sent to the
 * server. SetUp clears the recorded traffic last, so each test counts its own alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/player/player.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/button.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/rich_text.h"
#include "scene/game_world.h"
#include "support/chat_channel_writer.h"
#include "support/friend_kit.h"
#include "support/label_look.h"
#include "support/scene_harness.h"
#include "ui/base/popup_layer.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/player_fun.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::SceneHarness;

// Channel names and texts are passed in as TCVN, while the panel's widgets hold UTF-8. A name sent
// as T("Hoàng") is therefore compared with the plain literal "Hoàng" when it is read from a row.
std::string T(const char *pUtf8) {
    return g_Utf8ToTcvn(pUtf8);
}

class SendShell : public testsupport::FakeCoreShell {
public:
    void SendNewDataToServer(void *pData, int nLength) override {
        // The bytes are copied, so the record stays valid after the sender's buffer is gone.
        sent.emplace_back(static_cast<uint8_t *>(pData), static_cast<uint8_t *>(pData) + nLength);
    }
    std::vector<Bytes> sent;
};

// Ids this test gives the channels in SetUp. Messages must carry the same id to reach their page;
// 0x99, used below, belongs to no channel.
enum { WORLD_ID = 0x21, NEARBY_ID = 0x22, MISSION_ID = 0x24 };

// The main scene with the channel file (the world channel never closes), the own character
// "Minh", the nearby, world and mission channels activated, the channel panel shown and a friends
// panel made by the settings load.
class ChannelPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::FriendLayouts());
        testsupport::AddFriendSprites(h.pak);
        // The channel file, like the layouts and sprites above, has to be in place before Build,
        // which makes the scene from them.
        h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(),
                      testsupport::ChatChannelWriter().Set(2, "NeverClose", "1").Bytes());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        p = w->m_pPlayerFun;
        ASSERT_NE(p, nullptr);
        KNpc &own = h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512, testsupport::NpcWorld::CENTRE_Y * 1024);
        std::snprintf(own.m_Name, sizeof(own.m_Name), "%s", "Minh");
        // The global now points at a member of this fixture, so it must not be used once the
        // fixture is gone.
        g_pCoreShell = &shell;
        w->NotifyChannelID("WORLD", WORLD_ID, 0, 2);
        w->NotifyChannelID("\\S", NEARBY_ID, 0, 0);
        w->NotifyChannelID("MISSION", MISSION_ID, 0, 0);
        // Stops here if the channels were not activated; otherwise later tests would fail with
        // empty pages and no hint of the cause.
        ASSERT_GE(p->channels().FindActivateChannelIndex(static_cast<uint32_t>(MISSION_ID)), 0);
        KIniFile f;
        const std::string ini = "[BlackList]\nCount=0\n";
        ASSERT_TRUE(f.LoadFromBuffer(ini.data(), ini.size()));
        w->LoadPrivateSetting(&f);
        centre = dynamic_cast<KuiChatCentre *>(w->childByTag(GW_TAG_CHAT_CENTRE));
        ASSERT_NE(centre, nullptr);
        p->_removeDelegate(true);
        p->setVisible(true);
        h.step();
        // Building the scene and activating the channels may already have sent data or asked for
        // sounds. Both records start empty for the test itself.
        shell.sent.clear();
        shell.calls.clear();
    }
    void TearDown() override {
        // Runs while shell still exists. Members are destroyed in reverse order, so shell goes
        // before h, and nothing run by h's destructor may still reach it.
        h.UseRecordingFacade();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    // The length is in bytes of the encoded text. nFlags can put a title before the sender: with 2
    // the prefix reads "[Thái thú Thành Đô]Lan: ".
    void World(const std::string &sender, const std::string &text, int nFlags = 0) {
        w->ChannelMessageArrival(WORLD_ID, sender.c_str(), text.c_str(), static_cast<int>(text.size()), "", nFlags,
                                 true);
    }
    // Gives null for a missing row or one without rich text, which Prefix turns into "(none)" and
    // TextColour into the colour (1, 2, 3). Neither is a value a test expects, so a missing row
    // shows up as a failed comparison and not as a crash.
    eng::RichText *Rich(int nPage, int nRow) {
        eng::Widget *pRow = p->pageList(nPage)->itemAt(nRow);
        return pRow ? dynamic_cast<eng::RichText *>(pRow->childByTag(KuiPlayerFun::ROW_TEXT_TAG)) : nullptr;
    }
    std::string Prefix(int nPage, int nRow) {
        eng::RichText *r = Rich(nPage, nRow);
        // Element 1 of a row is the sender's prefix and element 2 the start of the message, as
        // TextColour reads it.
        auto *e = r ? dynamic_cast<eng::RichElementText *>(r->elementAt(1)) : nullptr;
        return e ? e->text() : "(none)";
    }
    // The colour of the first message element after the prefix.
    eng::Color3B TextColour(int nPage, int nRow) {
        eng::RichText *r = Rich(nPage, nRow);
        eng::RichElement *e = r ? r->elementAt(2) : nullptr;
        return e ? e->color() : eng::Color3B(1, 2, 3);
    }
    int Rows(int nPage) { return static_cast<int>(p->pageList(nPage)->items().size()); }
    void Tap(const eng::Vec2 &at) {
        // Positions in the scene count from the bottom and touches from the top, so y is flipped
        // here.
        h.engine.touchBegan(1, at.x, SceneHarness::kHeight - at.y);
        h.engine.touchEnded(1, at.x, SceneHarness::kHeight - at.y);
        h.step();
    }
    // The result is in world space and so follows the list's scroll. A row scrolled out of view
    // gives a point outside the list, and Tap would miss it.
    eng::Vec2 RowCentre(int nPage, int nRow) {
        eng::Widget *pRow = p->pageList(nPage)->itemAt(nRow);
        const eng::Size s = pRow->contentSize();
        return pRow->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
    }
    // Calls the panel's handlers directly, with no hit test, so it also reaches a button that is
    // covered or hidden. Page buttons and function buttons have separate handlers, chosen by
    // bPage.
    void Release(eng::Button *b, bool bPage) {
        if (bPage) {
            p->touchPageBtnEvent(b, eng::TouchEventType::Began);
            p->touchPageBtnEvent(b, eng::TouchEventType::Ended);
        } else {
            p->touchFuncBtnEvent(b, eng::TouchEventType::Began);
            p->touchFuncBtnEvent(b, eng::TouchEventType::Ended);
        }
    }
    // A send channel no page chooses: a page that chooses one replaces it.
    enum { NO_CHOICE = 99 };
    int Sounds(int nSound) {
        int n = 0;
        // The whole recorded text has to match, so a request for another sound or with another
        // first parameter is not counted.
        for (const std::string &op : shell.Named("OperationRequest"))
            n += op == "OperationRequest " + std::to_string(CORE_OP_PLAY_SOUND) + " 0 " + std::to_string(nSound);
        return n;
    }

    SceneHarness h;
    SendShell shell;
    GameWorld *w = nullptr;
    KuiPlayerFun *p = nullptr;
    KuiChatCentre *centre = nullptr;
};

TEST_F(ChannelPanelTest, PagesKeepTheLatestFiftyRows) {
    EXPECT_EQ(p->pageButton(0)->titleText(), "Tất cả");
    EXPECT_EQ(p->pageButton(7)->titleText(), "Hệ thống");
    EXPECT_EQ(p->pageButton(0)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_FALSE(p->funcButton(KuiPlayerFun::FUNC_SWITCH_CHANNEL)->isVisible());
    World("Lan", T("dòng đầu"));
    // A world line goes to two pages at once, page 0 that gathers everything and the world
    // channel's own page 1.
    EXPECT_EQ(Rows(0), 1);
    EXPECT_EQ(Rows(1), 1);
    EXPECT_EQ(Prefix(0, 0), "Lan: ");
    EXPECT_EQ(TextColour(0, 0), eng::Color3B(148, 255, 140));
    EXPECT_EQ(TextColour(1, 0), eng::Color3B(148, 255, 140));
    // At most 50 rows: the fiftieth line keeps the first, the fifty-first drops it.
    for (int i = 1; i <= 49; ++i)
        World("P" + std::to_string(i), "x");
    for (int page : {0, 1}) {
        EXPECT_EQ(Rows(page), 50);
        EXPECT_EQ(Prefix(page, 0), "Lan: ");
    }
    World("P50", "x");
    for (int page : {0, 1}) {
        EXPECT_EQ(Rows(page), 50);
        EXPECT_EQ(Prefix(page, 0), "P1: ");
        EXPECT_EQ(Prefix(page, 49), "P50: ");
    }
    EXPECT_EQ(Rows(2), 0);
    // Lines of channels that are not activated show nothing.
    EXPECT_EQ(p->NewChannelMessageArrival(0x99, "Lan", "x", 1, "", 0), 1);
    EXPECT_EQ(Prefix(0, 49), "P50: ");

    // A full page's oldest row, set again for the newest line, is laid out as a row made for it
    // on an empty page: a text that wraps makes it higher and puts its button lower, a short one
    // after it brings both back.
    struct Look {
        eng::Size row;
        eng::Vec2 button;
        int nRows;
        std::string prefix, text;
        bool operator==(const Look &o) const {
            return row == o.row && button.x == o.button.x && button.y == o.button.y && nRows == o.nRows &&
                   prefix == o.prefix && text == o.text;
        }
    };
    // Reads a row of page 0, which must exist: the row and its button are used without a null
    // check.
    auto look = [&](int nRow) {
        eng::Widget *pRow = p->pageList(0)->itemAt(nRow);
        eng::RichText *r = Rich(0, nRow);
        auto *e = r ? dynamic_cast<eng::RichElementText *>(r->elementAt(2)) : nullptr;
        return Look{pRow->contentSize(), pRow->childByTag(KuiPlayerFun::ROW_BUTTON_TAG)->position(),
                    r ? r->rowCount() : 0, Prefix(0, nRow), e ? e->text() : "(none)"};
    };
    const std::string kLong = T("Ai đi đánh sói ở cổng làng phía bắc thì tổ đội với ta ngay bây giờ nhé, mang theo "
                                "thuốc và giáp tốt nhất mà các bạn có trong túi");
    World("Tuan", kLong);
    // The list is full, so the new line sits in row 49. After the next line it moves up to row 48,
    // which is why the wrapped look is taken before "Hoa" arrives.
    const Look wrapped = look(49);
    World("Hoa", "y");
    const Look plain = look(49);
    // Makes sure the long text really wrapped; if it fitted on one line, the comparisons below
    // would prove nothing.
    EXPECT_GT(wrapped.nRows, 1);
    EXPECT_GT(wrapped.row.height, plain.row.height);
    EXPECT_EQ(Prefix(0, 48), "Tuan: ");
    // Emptying the page makes the next two rows new ones, at 0 and 1, to compare with the looks of
    // the reused rows.
    p->pageList(0)->removeAllItems();
    World("Tuan", kLong);
    EXPECT_TRUE(look(0) == wrapped);
    World("Hoa", "y");
    EXPECT_TRUE(look(1) == plain);
}

TEST_F(ChannelPanelTest, ATouchOnAListHoldsItsScrollForFiveSeconds) {
    // Enough rows to overflow the list, since without a scroll range there would be nothing to
    // hold.
    for (int i = 0; i < 40; ++i)
        World("P" + std::to_string(i), "x");
    eng::ListView *pList = p->pageList(0);
    ASSERT_GT(pList->maxScroll(), 0);
    EXPECT_EQ(pList->scrollOffset(), pList->maxScroll());
    Tap(RowCentre(0, 39));
    EXPECT_NE(p->holdScrollTime(), 0u);
    const float fHeld = pList->scrollOffset();
    // The clock counts microseconds: this is 4 seconds, inside the hold. The 2 seconds added later
    // make 6, past its end.
    h.clock.advance(4000000);
    h.step();
    World("Late", "x");
    h.step();
    EXPECT_EQ(pList->scrollOffset(), fHeld);
    // The new row did make the list longer, so the unchanged offset comes from the hold and not
    // from a lack of new content.
    EXPECT_GT(pList->maxScroll(), fHeld);
    h.clock.advance(2000000);
    h.step();
    // With the hold over, the next line takes the list to its end again.
    World("Later", "x");
    EXPECT_EQ(pList->scrollOffset(), pList->maxScroll());
}

TEST_F(ChannelPanelTest, ARowChoosesItsSenderUnlessItIsTheOwnOrNoName) {
    World("Lan", "x", 2);
    ASSERT_EQ(Prefix(0, 0), "[Thái thú Thành Đô]Lan: ");
    World("Minh", "x");
    // A prefix holding a space gives no name, as the ExtractName cases show, so tapping this row
    // chooses nobody.
    World(T("Lan Anh"), "x");
    Tap(RowCentre(0, 1));
    EXPECT_EQ(p->chosenPlayer(), "");
    Tap(RowCentre(0, 2));
    EXPECT_EQ(p->chosenPlayer(), "");
    Tap(RowCentre(0, 0));
    EXPECT_EQ(p->chosenPlayer(), "Lan");
    EXPECT_EQ(p->funcButton(KuiPlayerFun::FUNC_CHOOSE)->titleText(), "Lan");
    // Tapping the own row leaves the earlier choice in place and does not clear it.
    Tap(RowCentre(0, 1));
    EXPECT_EQ(p->chosenPlayer(), "Lan");
}

TEST_F(ChannelPanelTest, NamesComeFromThePrefixWithinItsLength) {
    // Bracketed titles are skipped, the name ends at the colon, and a name with a space gives an
    // empty result. The length cuts first: "[x]Lan: " with 5 is seen as "[x]La" and gives "La".
    // Where 100 exceeds the text, reading stops at its terminating zero.
    const struct {
        const char *prefix;
        size_t length;
        const char *name;
    } cases[] = {
        {"[Thái thú Thành Đô]Lan: ", 100, "Lan"},
        {"Lan: ", 100, "Lan"},
        {"Lan Anh: ", 100, ""},
        {"[a]", 100, ""},
        {"", 100, ""},
        {"Lan", 100, "Lan"},
        {"[x]Lan: ", 5, "La"},
        {"[x][y]Hoa:Lan", 100, "Hoa"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KuiPlayerFun::ExtractName(c.prefix, c.length), c.name) << c.prefix;
    EXPECT_EQ(KuiPlayerFun::ExtractName(nullptr, 4), "");
}

TEST_F(ChannelPanelTest, PagesSetTheSendChannelAndTheSwitchButton) {
    w->m_nCurChannel = NO_CHOICE;
    Release(p->pageButton(4), true);
    EXPECT_EQ(w->m_nCurChannel, w->GetChannelIndex("CH_JABBER"));
    // Set back to the mark, so that the checks on page 7 can tell "left alone" from "still the
    // private channel".
    w->m_nCurChannel = NO_CHOICE;
    EXPECT_TRUE(p->pageList(4)->isVisible());
    EXPECT_FALSE(p->pageList(0)->isVisible());
    EXPECT_EQ(p->pageButton(4)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(p->pageButton(0)->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    Release(p->pageButton(7), true);
    // Page 7 shows system lines and has no channel to send to, so neither opening it nor pressing
    // its use button changes the current one.
    EXPECT_EQ(w->m_nCurChannel, NO_CHOICE);
    EXPECT_EQ(p->currentPage(), 7);
    Release(p->funcButton(KuiPlayerFun::FUNC_USE_CHANNEL), false);
    EXPECT_EQ(w->m_nCurChannel, NO_CHOICE);

    // The world channel never closes: its switch sends nothing.
    Release(p->pageButton(1), true);
    eng::Button *pSwitch = p->funcButton(KuiPlayerFun::FUNC_SWITCH_CHANNEL);
    ASSERT_TRUE(pSwitch->isVisible());
    EXPECT_EQ(pSwitch->titleText(), "Đóng kênh này");
    // Opening the pages may have sent data, so the record is emptied to leave just what the switch
    // sends.
    shell.sent.clear();
    Release(pSwitch, false);
    EXPECT_TRUE(shell.sent.empty());
    EXPECT_EQ(pSwitch->titleText(), "Đóng kênh này");

    // The mission channel closed: its page is grey while another is shown, and opens again.
    Release(p->pageButton(6), true);
    EXPECT_EQ(pSwitch->titleText(), "Đóng kênh này");
    Release(pSwitch, false);
    // Closing sends exactly one message, and the caption changes from closing the channel to
    // opening it.
    EXPECT_EQ(shell.sent.size(), 1u);
    EXPECT_EQ(pSwitch->titleText(), "Mở kênh này");
    Release(p->pageButton(0), true);
    EXPECT_FALSE(pSwitch->isVisible());
    // An unselected page is grey (166) when its channel is closed and white (255) when it is open,
    // as page 1 shows next.
    EXPECT_EQ(p->pageButton(6)->titleRenderer()->color(), eng::Color3B(166, 166, 166));
    EXPECT_EQ(p->pageButton(1)->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    // The team channel is not activated: no switch on its page.
    Release(p->pageButton(3), true);
    EXPECT_FALSE(pSwitch->isVisible());
}

TEST_F(ChannelPanelTest, ThePlayerPopupWritesToOrBlackListsTheChosenName) {
    const std::string hoang = T("Hoàng");
    World(hoang, "x");
    ASSERT_EQ(Rows(0), 1);
    EXPECT_EQ(Prefix(0, 0), "Hoàng: ");
    Tap(RowCentre(0, 0));
    ASSERT_EQ(p->chosenPlayer(), "Hoàng");
    Release(p->funcButton(KuiPlayerFun::FUNC_CHOOSE), false);
    auto *pPopup = dynamic_cast<PopupLayer *>(p->childByTag(KuiPlayerFun::POPUP_TAG));
    ASSERT_NE(pPopup, nullptr);
    EXPECT_TRUE(p->isPopupOpen());
    EXPECT_EQ(pPopup->getLabelTitle()->string(), "Hoàng");
    // Only one popup at a time.
    Release(p->funcButton(KuiPlayerFun::FUNC_CHOOSE), false);
    // The item is passed to the callback directly. Had the second press opened another popup, one
    // would still be found under the tag after this one closes.
    pPopup->buttonCallback(pPopup->getMenuButton()->childByTag(KuiPlayerFun::POPUP_BLACK_LIST));
    h.step();
    EXPECT_FALSE(p->isPopupOpen());
    EXPECT_EQ(p->childByTag(KuiPlayerFun::POPUP_TAG), nullptr);
    // The black list is asked with the TCVN name, although the panel shows and returns the chosen
    // name in UTF-8.
    EXPECT_TRUE(centre->IsInBlackName(hoang.c_str()));

    // The chosen name outlives the popup and the black listing, so the button opens a popup for it
    // again without another tap.
    Release(p->funcButton(KuiPlayerFun::FUNC_CHOOSE), false);
    pPopup = dynamic_cast<PopupLayer *>(p->childByTag(KuiPlayerFun::POPUP_TAG));
    ASSERT_NE(pPopup, nullptr);
    pPopup->buttonCallback(pPopup->getMenuButton()->childByTag(KuiPlayerFun::POPUP_SEND));
    h.step();
    // Writing to a player fills the input with a slash, the name and a space, ready for the
    // message; nothing has to be sent yet.
    EXPECT_EQ(w->m_pChatInput->text(), "/Hoàng ");
}

TEST_F(ChannelPanelTest, PrivateLinesGetTheirColours) {
    centre->AddFriendInfo(KFriendGroups::GROUP_FRIENDS, "Lan", "");
    const std::string hi = "hi";
    w->MSNMessageArrival("Lan", "Minh", hi.c_str(), 2, "", true);
    ASSERT_EQ(Rows(0), 1);
    ASSERT_EQ(Rows(4), 1);
    EXPECT_EQ(TextColour(0, 0), eng::Color3B(255, 151, 255));
    EXPECT_EQ(TextColour(4, 0), eng::Color3B(255, 151, 255));
    // The line was added to two pages but asks for the sound once.
    EXPECT_EQ(Sounds(KuiPlayerFun::UI_SOUND_PRIVATE), 1);
    // For a line the own character sent, the row names the receiver, not the sender, and has a
    // colour of its own.
    w->MSNMessageArrival("Minh", "Hoa", hi.c_str(), 2, "", true);
    EXPECT_EQ(Prefix(0, 1), "Hoa: ");
    EXPECT_EQ(TextColour(0, 1), eng::Color3B(255, 226, 168));
    EXPECT_EQ(TextColour(4, 1), eng::Color3B(255, 226, 168));
}

TEST_F(ChannelPanelTest, APageTitleIsDrawnFromItsLiteral) {
    EXPECT_TRUE(testsupport::DrawsLikeItsText(h, p->pageButton(1)->titleRenderer(), "Thế giới", "The gioi"));
}

TEST_F(ChannelPanelTest, TheCloseButtonSlidesThePanelOut) {
    EXPECT_EQ(p->background()->position(), eng::Vec2(400, 360));
    // Closing hides the panel and moves its background far to the left, but does not destroy it:
    // the world keeps the same object under its tag, so m_pPlayerFun stays valid.
    Release(p->funcButton(KuiPlayerFun::FUNC_CLOSE), false);
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(p->background()->position(), eng::Vec2(-2000, 360));
    EXPECT_EQ(w->m_pPlayerFun, p);
    EXPECT_EQ(w->childByTag(GW_TAG_PLAYER_FUN), p);
}

} // namespace
