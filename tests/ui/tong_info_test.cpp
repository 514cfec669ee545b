/*
 * Drives the guild panel, its popups, sheet and title input inside a real main scene, with a
 * facade that records requests in place of a server. A test opens the panel, sends a header for
 * the own player and then pages of members, which fill three lists, the visible rows and, under
 * some conditions, a cache file. Presses and answers go to the panel's handlers, and the recorded
 * operations show what would be sent. The header must come before the pages, because it names the
 * guild and the list sizes that paging relies on. Later tests feed server messages through the
 * protocol handlers instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/player/player.h"
#include "core/player/tong_set.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell_ids.h"
#include "core/world/ui_records.h"
#include "net/protocol_process.h"
#include "platform/engine/button.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/label.h"
#include "platform/engine/list_view.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "scene/game_world.h"
#include "support/chat_strip.h"
#include "support/files.h"
#include "support/guild_kit.h"
#include "support/guild_msg_writer.h"
#include "support/ini_writer.h"
#include "support/message_box_recorder.h"
#include "support/scene_harness.h"
#include "support/tab_writer.h"
#include "support/touches.h"
#include "ui/base/popup_layer.h"
#include "ui/social/tong_get_string.h"
#include "ui/social/tong_info.h"
#include "ui/social/tong_sheet.h"

namespace {

using testsupport::SceneHarness;

const char *const kOwn = "Kiem";
// Plain ASCII, so the name has the same bytes in UTF-8 and TCVN3 and can be compared on either
// side.
const char *const kGuild = "Bang A";

// A list request as the panel hands it to the facade.
struct Request {
    // nKind is the list asked for, 0 members, 1 captains and 2 elders, and nStart the index of the
    // first entry wanted.
    int nKind, nStart;
    std::string guild;
};

// The literals here are UTF-8, while member records, chat lines and the panel's static text
// helpers use TCVN3. Label texts are compared as UTF-8 without this step.
std::string Tcvn(const char *utf8) {
    return g_Utf8ToTcvn(utf8);
}

// A text as long as its field fills it and leaves no terminator, so a caller that needs a C string
// must pass a shorter one.
KTongMemberItem Member(const std::string &name, bool bOnline = false, const std::string &title = "") {
    KTongMemberItem r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.Name, name.data(), std::min(name.size(), sizeof r.Name));
    std::memcpy(r.szTitle, title.data(), std::min(title.size(), sizeof r.szTitle));
    r.nMemberByte = bOnline ? 1 : 0;
    return r;
}

class TongInfoTest : public ::testing::Test {
protected:
    // Layouts and pictures must be in place before Build, which makes the scene from them. The
    // facade callbacks follow, still ahead of the first opening of the panel.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::GuildLayouts());
        ASSERT_TRUE(testsupport::WriteGuildAssets(h.pak.dir().path(), h.pak, omit));
        if (!omit.empty()) // the shared HUD pictures carry some of the same sprites
            h.omitAssets.insert(utf2gbk(omit));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The panel learns its own player's name from this answer. Headers and results are matched
        // against that name, so it must be the kOwn used in them.
        h.shell.onGameData = [](unsigned id, uintptr_t p, intptr_t) {
            if (id == CORE_DATA_NPC_INFO && p)
                std::strcpy(reinterpret_cast<KUiNpcSummary *>(p)->Name, kOwn);
        };
        // Writes each operation as text, such as "7 record 1". For an action n is the address of
        // the target's record, so tests compare actions, where the record is unpacked, and not
        // tongOps.
        h.shell.onTong = [this](unsigned op, uintptr_t p, intptr_t n) {
            tongOps.push_back(std::to_string(op) + (p ? " record " : " - ") + std::to_string(n));
            if (op == CORE_TONG_ACTION && p && n) {
                // The record starts with five integers: the sub-kind, the target's duty and duty
                // tree, and two numbers written out just for an appointment. The title follows
                // them. An appointment of e1 thus reads "1 e1 3 7 [] 3 30000". Texts are read up
                // to 32 bytes, since a full field has no terminator.
                const int32_t *a = reinterpret_cast<const int32_t *>(p);
                const auto *t = reinterpret_cast<const KTongMemberItem *>(n);
                actions.push_back(
                    std::to_string(a[0]) + " " + std::string(t->Name, strnlen(t->Name, 32)) + " " +
                    std::to_string(a[1]) + " " + std::to_string(a[2]) + " [" +
                    std::string(reinterpret_cast<const char *>(a + 5),
                                strnlen(reinterpret_cast<const char *>(a + 5), 32)) +
                    "]" +
                    (a[0] == CORE_TONG_ACTION_APPOINT ? " " + std::to_string(a[3]) + " " + std::to_string(a[4]) : ""));
            }
            if (op == CORE_TONG_REQUEST_LIST && p) {
                const auto *r = reinterpret_cast<const KUiGameObjectWithName *>(p);
                requests.push_back({r->nData, r->nParam, std::string(r->szName, strnlen(r->szName, 32))});
            }
        };
        // Makes the lookup of the own player succeed. With 0 the panel does not open.
        h.shell.Set("FindSpecialNPC", 1);
    }
    void TearDown() override {
        // The vectors that onTong fills are declared after h and so are destroyed before it.
        // Unhooked, the callback cannot write to them while the scene is taken down.
        h.shell.onGameData = nullptr;
        h.shell.onTong = nullptr;
        if (panel)
            panel->release();
    }
    // The panel opened by the scene and kept alive for the test.
    KuiTongInfo *Open() {
        // Gives null when the scene refuses to open the panel. The extra reference taken below
        // lets a test ask a closed panel for its state, and TearDown gives it back.
        if (!w->OpenTongInfo())
            return nullptr;
        panel = dynamic_cast<KuiTongInfo *>(w->childByTag(GW_TAG_TONG_INFO));
        if (panel)
            panel->retain();
        return panel;
    }
    // The header of guild "Bang A" with the own relation at rank nRank; the member page asked.
    void Header(int nMembers, int nCaptains = 0, int nElders = 0, int nRank = KuiTongInfo::RANK_MASTER) {
        // Wipes what a test put into info before, so fields such as the notice must be set after
        // this call and sent with a further TongInfoArrive. A header also starts the lists over:
        // the next page is expected at index 0.
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.szName, kGuild);
        std::strcpy(info.szMasterName, kOwn);
        info.nListSize[0] = nMembers;
        info.nListSize[1] = nCaptains;
        info.nListSize[2] = nElders;
        KUiPlayerRelationWithOther rel;
        std::memset(&rel, 0, sizeof rel);
        // A relation with another name is ignored together with its header.
        std::strcpy(rel.Name, kOwn);
        rel.nRelation = nRank;
        w->TongInfoArrive(&rel, &info);
    }
    // A page of n records (names "<prefix>0".., some empty) for the guild.
    void SendPage(int nKind, int nStart, int n, const std::string &prefix = "m", int nEmpty = 0,
                  const char *pGuild = kGuild, int nPaging = -1, bool bMore = false) {
        // With nPaging below 0 the two paging bytes stay 0 and the panel decides by the header's
        // list sizes whether to ask on. With 0 or 1 the bytes are set and bMore tells whether more
        // pages follow.
        KUiGameObjectWithName page;
        std::memset(&page, 0, sizeof page);
        std::strcpy(page.szName, pGuild);
        page.nData = nKind;
        page.nParam = nStart;
        page.nValue = n;
        if (nPaging >= 0) {
            page.szString[KuiTongInfo::PAGE_BY_FLAG] = static_cast<char>(nPaging);
            page.szString[KuiTongInfo::PAGE_MORE] = bMore ? 1 : 0;
        }
        std::vector<KTongMemberItem> recs;
        // The first nEmpty records get no name. The others are numbered from nStart, so pages that
        // follow each other hold different names.
        for (int i = 0; i < n; ++i)
            recs.push_back(Member(i < nEmpty ? "" : prefix + std::to_string(nStart + i)));
        lastStart = page.nParam;
        w->NewDataArrive(&page, recs.data());
        // The panel may replace a start of -1 in the page by the index it really used, so the
        // value is taken after the call.
        lastStart = page.nParam;
    }
    std::string CacheFile() { return h.pak.dir().file(std::string("UserData/Temp/") + KTongMemberCache::kFileName); }
    PopupLayer *Popup() const { return dynamic_cast<PopupLayer *>(panel->childByTag(KuiTongInfo::CHILD_POPUP)); }
    // Presses the popup's button of that tag, as a tap on it does.
    void Answer(int nTag) {
        // An ASSERT in a helper leaves just the helper: the test goes on, with the failure
        // recorded.
        PopupLayer *p = Popup();
        ASSERT_NE(p, nullptr);
        eng::Node *item = p->getMenuButton() ? p->getMenuButton()->childByTag(nTag) : nullptr;
        ASSERT_NE(item, nullptr);
        p->buttonCallback(item);
    }
    // Hands both touch phases straight to the handler, past the engine's hit testing, so the
    // button's position and touch state play no part.
    void Press(int nTag) {
        eng::Button *b = panel->actionButton(nTag);
        panel->actionTouchEvent(b, eng::TouchEventType::Began);
        panel->actionTouchEvent(b, eng::TouchEventType::Ended);
    }
    // Members "m0".. with duty 3 for elders, 4 for captains and duty tree 7.
    void Fill(int nKind, int n, const std::string &prefix) {
        // The page keeps start 0 and no paging flag, so it suits a list that has just been started
        // over.
        KUiGameObjectWithName page;
        std::memset(&page, 0, sizeof page);
        std::strcpy(page.szName, kGuild);
        page.nData = nKind;
        page.nValue = n;
        std::vector<KTongMemberItem> recs;
        for (int i = 0; i < n; ++i) {
            recs.push_back(Member(prefix + std::to_string(i)));
            // The duty and the tree 7 come back in the action texts: dismissing elder e1 gives "0
            // e1 3 7 []". Ordinary members get duty 6.
            recs.back().nValue2 = nKind == 2 ? 3 : nKind == 1 ? 4 : 6;
            recs.back().nValue3 = 7;
        }
        w->NewDataArrive(&page, recs.data());
    }
    // nNew and nOld are list kinds: an assignment with 2 and 0 moves the name from the members to
    // the elders.
    void Result(int nKind, const char *pName, int nNew, int nOld, int nSuccess, const char *pTitle = "") {
        KUiGameObjectWithName r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.szName, pName);
        std::strcpy(r.szString, pTitle);
        r.nData = nKind;
        r.nParam = nNew;
        r.nValue = nOld;
        w->ResponseResult(&r, nSuccess);
    }
    // Reset and Next walk with a cursor kept in the list itself, so this must not run inside
    // another walk over the same list.
    std::vector<std::string> Names(int nKind) {
        std::vector<std::string> v;
        KTongMemberList *l = panel->GetList(nKind);
        for (KPilgarlicItem *e = l->Reset(); e; e = l->Next())
            v.push_back(e->Name);
        return v;
    }
    // Loads the file anew, so the answer is what is on disk and not what the panel holds. The
    // result is -1 when the file, the section or its count is missing.
    int CachedCount(const char *section) {
        KIniFile ini;
        int n = -1;
        if (ini.Load(KTongMemberCache::Path().c_str(), 0))
            ini.GetInteger(section, "Count", -1, &n);
        return n;
    }
    std::string RowTitle(int i) const {
        eng::Widget *row = panel->listView()->itemAt(i);
        auto *b = row ? dynamic_cast<eng::Button *>(row->childByTag(KuiTongInfo::ROW_BUTTON_TAG)) : nullptr;
        // A missing row or button reads as "-", which keeps it apart from a button with an empty
        // title.
        return b ? b->titleText() : "-";
    }

    SceneHarness h;
    // SetUp reads this, so it has to be set in a constructor, as TongInfoWithout does.
    std::string omit; // a sprite left out of the fixtures
    GameWorld *w = nullptr;
    KuiTongInfo *panel = nullptr;
    // Kept between calls so that a test can change one field and send the header again.
    KTongInfo info = {};
    std::vector<Request> requests;
    std::vector<std::string> tongOps; // "op record|- nParam"
    std::vector<std::string> actions; // "sub-kind target duty tree [title]"
    int lastStart = 0;
};

TEST(TongInfoTexts, UnitNamesAndMembershipAge) {
    const std::string wan = Tcvn("vạn"), pt = Tcvn("điểm");
    struct Unit {
        int v;
        const char *expect;
    };
    // Amounts up to 10000 stay plain. Above that the quotient and the rest are written apart,
    // 25300 as 2 and 5300, and a rest of 0 is dropped.
    for (const Unit &u : {Unit{10000, "10000 điểm"}, Unit{20000, "2 vạn điểm"}, Unit{25300, "2 vạn 5300 điểm"},
                          Unit{0, "0 điểm"}, Unit{-5, "-5 điểm"}})
        EXPECT_EQ(KuiTongInfo::UnitText(u.v, 10000, wan.c_str(), pt.c_str()), Tcvn(u.expect)) << u.v;

    const int64_t now = 4102444800; // 2100: past 2038
    // A join time of 0, one in the future and one less than a day ago give the same text for a new
    // member.
    EXPECT_EQ(KuiTongInfo::MembershipAge(0, now), Tcvn("Mới gia nhập"));
    EXPECT_EQ(KuiTongInfo::MembershipAge(now + 5, now), Tcvn("Mới gia nhập"));
    EXPECT_EQ(KuiTongInfo::MembershipAge(now - 3600, now), Tcvn("Mới gia nhập"));
    EXPECT_EQ(KuiTongInfo::MembershipAge(now - 2 * 86400 - 10, now), Tcvn("2 ngày"));
    // 4102444800 is exactly 47482 days, so one second less counts 47481 full days, written with
    // the same 10000 split.
    EXPECT_EQ(KuiTongInfo::MembershipAge(1, now), Tcvn("4 vạn 7481 ngày"));

    // Fifteen characters are shown whole. From sixteen on twelve are kept and "..." added, so a
    // cut name is again fifteen long.
    EXPECT_EQ(KuiTongInfo::ShownName("abcdefghijklmno", 32), "abcdefghijklmno");
    EXPECT_EQ(KuiTongInfo::ShownName("abcdefghijklmnop", 32), "abcdefghijkl...");
    char unterminated[32];
    std::memset(unterminated, 'z', sizeof unterminated);
    EXPECT_EQ(KuiTongInfo::ShownName(unterminated, sizeof unterminated), "zzzzzzzzzzzz...");
}

TEST_F(TongInfoTest, OpensOnceAsksForTheGuildAndClosesByItsItem) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TONG_INFO));
    EXPECT_EQ(panel->zOrder(), GameWorld::HUD_Z);
    EXPECT_EQ(panel->ownName(), std::string(kOwn));
    // The comparison covers the whole vector, so opening sends this one operation. The list
    // request waits for the header.
    EXPECT_EQ(tongOps, std::vector<std::string>{"7 record 1"});
    EXPECT_EQ(h.shell.Named("OperationRequest").back(), "OperationRequest 22 0 0");
    EXPECT_FALSE(w->OpenTongInfo());

    // Every widget of the table is there.
    for (int tag : {1, 2, 3, 4, 8, 11})
        EXPECT_NE(panel->actionButton(tag), nullptr) << tag;
    for (int tag : {1, 2, 3, 4, 5})
        EXPECT_NE(panel->menuItem(tag), nullptr) << tag;
    EXPECT_EQ(panel->noticeEdit()->maxLength(), KuiTongInfo::NOTICE_MAX_CHARS);
    EXPECT_EQ(panel->actionButton(3)->titleText(), "Chuyển vị");

    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_CLOSE));
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TONG_INFO));
    EXPECT_EQ(w->childByTag(GW_TAG_TONG_INFO), nullptr);
    // The node has already left the scene here; the fixture's reference keeps it readable.
    EXPECT_FALSE(panel->isOpen());
}

TEST_F(TongInfoTest, NoOwnPlayerOrNoPicturesMeansNoPanel) {
    // Without the own player the opening stops before a panel is added or the guild is asked for.
    h.shell.Set("FindSpecialNPC", 0);
    EXPECT_FALSE(w->OpenTongInfo());
    EXPECT_EQ(w->childByTag(GW_TAG_TONG_INFO), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TONG_INFO));
    EXPECT_TRUE(tongOps.empty());
}

TEST_F(TongInfoTest, HeaderShowsTheGuildAndTheOwnMember) {
    ASSERT_NE(Open(), nullptr);
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.szName, kGuild);
    std::strcpy(info.szMasterName, "abcdefghijklmnop");
    std::strcpy(info.szNotice, "Thông báo");
    info.nCamp = 2;
    info.nMoney = 19999;
    info.btLevel = 7;
    info.nValue = 25300;
    info.nPanelFlag = 1;
    info.nListSize[0] = 3;
    info.nListSize[1] = 2;
    info.nListSize[2] = 1;
    KUiPlayerRelationWithOther rel;
    std::memset(&rel, 0, sizeof rel);
    // The first header belongs to another player: it must leave the labels empty and ask for no
    // list.
    std::strcpy(rel.Name, "Other");
    rel.nRelation = 2;
    w->TongInfoArrive(&rel, &info);
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_NAME)->string(), "");
    EXPECT_TRUE(requests.empty());

    std::strcpy(rel.Name, kOwn);
    // The second value is the join time in seconds. Two days and 100 seconds ago gives two full
    // days, clear of the day boundary.
    rel.nSecondValue = static_cast<int>(g_WallClockSeconds() - 2 * 86400 - 100);
    rel.nFirstValue = 20000;
    w->TongInfoArrive(&rel, &info);
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_NAME)->string(), kGuild);
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_MASTER)->string(), "abcdefghijkl...");
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_CAMP)->string(), "Tà phái");
    // The count is one more than the three list sizes together: 3 + 2 + 1 + 1 = 7.
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_COUNT)->string(), "7");
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_LEVEL)->string(), "7");
    // Money is shown in whole units of 10000 with the rest dropped: 19999 gives 1. The total below
    // keeps its rest.
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_MONEY)->string(), "1 vạn");
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_TOTAL_EFF)->string(), "2 vạn 5300 điểm");
    EXPECT_EQ(panel->noticeLabel()->string(), "Thông báo");
    // Rank 2, an elder, may already edit the notice. The captain's header at the end takes that
    // away.
    EXPECT_TRUE(panel->noticeEdit()->isTouchEnabled());
    EXPECT_TRUE(panel->menuItem(KuiTongInfo::MENU_RECRUIT)->isSelected());
    EXPECT_EQ(panel->currentLabel(KuiTongInfo::CUR_PLAYER)->string(), kOwn);
    EXPECT_EQ(panel->currentLabel(KuiTongInfo::CUR_JOIN_DATE)->string(), "2 ngày");
    EXPECT_EQ(panel->currentLabel(KuiTongInfo::CUR_EFF)->string(), "2 vạn điểm");
    EXPECT_EQ(panel->shownKind(), 0);
    EXPECT_TRUE(panel->menuItem(KuiTongInfo::MENU_MEMBERS)->isSelected());
    // An accepted header asks for the first member page by itself.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].nKind, 0);
    EXPECT_EQ(requests[0].nStart, 0);
    EXPECT_EQ(requests[0].guild, kGuild);

    // An unknown camp leaves the label; a captain cannot touch the notice.
    info.nCamp = 9;
    rel.nRelation = 1;
    w->TongInfoArrive(&rel, &info);
    EXPECT_EQ(panel->headerLabel(KuiTongInfo::HEAD_CAMP)->string(), "Tà phái");
    EXPECT_FALSE(panel->noticeEdit()->isTouchEnabled());
}

TEST_F(TongInfoTest, PagesFollowThePagingRules) {
    ASSERT_NE(Open(), nullptr);
    struct Step {
        int nKind, nStart, nCount, nEmpty, nPaging;
        bool bMore;
        const char *guild;
        // The next index counts records received, the entries those kept in the list. The two part
        // when names are empty or the page is for another guild.
        int nNextAfter, nEntriesAfter;
        int nAskedAt; // -1: nothing asked
    };
    struct Case {
        const char *name;
        int nMembers;
        std::vector<Step> steps;
    };
    // Without a flag the panel asks on while the next index is below the header's size: with 35
    // members it asks at 10, 20 and 30 and stops at 40. A flag overrules the size, so 5 members
    // with "more" set still lead to an ask at 10. A page is dropped whole when its start does not
    // continue the list, its count is 0 or its kind is 3.
    const Case cases[] = {
        {"start -1 takes the next index", 35, {{0, -1, 10, 0, -1, false, kGuild, 10, 10, 10}}},
        {"empty names count for the index only", 35, {{0, 0, 10, 2, -1, false, kGuild, 10, 8, 10}}},
        {"35 members in pages of 10",
         35,
         {{0, 0, 10, 0, -1, false, kGuild, 10, 10, 10},
          {0, 10, 10, 0, -1, false, kGuild, 20, 20, 20},
          {0, 20, 10, 0, -1, false, kGuild, 30, 30, 30},
          {0, 30, 10, 0, -1, false, kGuild, 40, 40, -1}}},
        {"paging by flag",
         5,
         {{0, 0, 10, 0, 1, true, kGuild, 10, 10, 10}, {0, 10, 10, 0, 1, false, kGuild, 20, 20, -1}}},
        {"another guild", 35, {{0, 0, 10, 0, -1, false, "Bang B", 10, 0, 10}}},
        {"a start that does not continue", 35, {{0, 5, 10, 0, -1, false, kGuild, 0, 0, -1}}},
        {"a count of 0", 35, {{0, 0, 0, 0, -1, false, kGuild, 0, 0, -1}}},
        {"the same page twice, as two asks in flight bring it",
         35,
         {{0, -1, 10, 0, -1, false, kGuild, 10, 10, 10}, {0, -1, 10, 0, -1, false, kGuild, 10, 10, -1}}},
        {"kind 3", 35, {{3, 0, 10, 0, -1, false, kGuild, 0, 0, -1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the lists over, so a case does not depend on the one before it.
        Header(c.nMembers);
        for (const Step &s : c.steps) {
            // Drops the ask sent by the header or by the step before, so what remains was caused
            // by this page.
            requests.clear();
            SendPage(s.nKind, s.nStart, s.nCount, "m", s.nEmpty, s.guild, s.nPaging, s.bMore);
            EXPECT_EQ(panel->nextIndex(0), s.nNextAfter);
            EXPECT_EQ(panel->GetList(0)->GetCount(), s.nEntriesAfter);
            if (s.nAskedAt < 0) {
                EXPECT_TRUE(requests.empty());
            } else {
                ASSERT_EQ(requests.size(), 1u);
                EXPECT_EQ(requests[0].nStart, s.nAskedAt);
                EXPECT_EQ(requests[0].nKind, s.nKind);
            }
        }
        if (c.steps.size() == 1 && c.steps[0].nStart < 0) {
            EXPECT_EQ(lastStart, 0); // written back into the page
        }
        // The visible rows are built from the list, so their number must match it even after
        // dropped pages.
        EXPECT_EQ(static_cast<int>(panel->listView()->items().size()), panel->GetList(0)->GetCount());
    }
}

TEST_F(TongInfoTest, RowsShowNumberNameTitleAndOnlineColour) {
    ASSERT_NE(Open(), nullptr);
    Header(2);
    KUiGameObjectWithName page;
    std::memset(&page, 0, sizeof page);
    std::strcpy(page.szName, kGuild);
    page.nValue = 2;
    KTongMemberItem recs[2] = {Member("An", true, Tcvn("Phó")), Member("Binh")};
    // A name filling its field without a terminator is read bounded.
    std::memset(recs[1].Name, 'b', sizeof recs[1].Name);
    w->NewDataArrive(&page, recs);
    ASSERT_EQ(panel->listView()->items().size(), 2u);
    EXPECT_EQ(RowTitle(0), "1.An[Phó]");
    // A name filling its 32 bytes is shown with 31, and an empty title is replaced by a fixed
    // word.
    EXPECT_EQ(RowTitle(1), "2." + std::string(31, 'b') + "[Vô hiệu]");
    eng::Widget *row = panel->listView()->itemAt(1);
    // The row's tag is its index, counted from 0, while the printed number starts at 1.
    EXPECT_EQ(row->tag(), 1);
    EXPECT_EQ(row->tag64(), KuiTongInfo::ROW_TAG64);
    auto *b0 = dynamic_cast<eng::Button *>(panel->listView()->itemAt(0)->childByTag(KuiTongInfo::ROW_BUTTON_TAG));
    auto *b1 = dynamic_cast<eng::Button *>(row->childByTag(KuiTongInfo::ROW_BUTTON_TAG));
    ASSERT_TRUE(b0 && b1);
    EXPECT_EQ(b0->name(), "TextButton");
    // The first record is online and gets the bright colour; the second is offline and grey.
    EXPECT_EQ(b0->titleRenderer()->color(), eng::Color3B(255, 251, 107));
    EXPECT_EQ(b1->titleRenderer()->color(), eng::Color3B(96, 96, 96));

    // Picking a row shows that member; with none picked the first entry is the selected one.
    EXPECT_STREQ(panel->GetSelectedPlayer()->Name, "An");
    EXPECT_EQ(panel->FindPlayer("An"), panel->GetList(0));
    EXPECT_EQ(panel->FindPlayer("Nobody"), nullptr);
    h.step(2);
    // The row only has its final place after the steps above, so the tap point is worked out here
    // and not earlier.
    const eng::Vec2 at = b1->convertToWorldSpace(eng::Vec2(10, 10));
    testsupport::Tap(at.x, at.y);
    h.step();
    EXPECT_EQ(panel->selection(), 1);
    // The name shown beside the list is shortened by the same rule as ShownName, while the row
    // keeps all 31 characters.
    EXPECT_EQ(panel->currentLabel(KuiTongInfo::CUR_PLAYER)->string(), std::string(12, 'b') + "...");
}

TEST_F(TongInfoTest, ListItemsReloadEvenTheShownList) {
    ASSERT_NE(Open(), nullptr);
    Header(3, 4, 1);
    SendPage(0, 0, 3);
    requests.clear();
    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_CAPTAINS));
    EXPECT_EQ(panel->shownKind(), 1);
    EXPECT_TRUE(panel->menuItem(KuiTongInfo::MENU_CAPTAINS)->isSelected());
    EXPECT_FALSE(panel->menuItem(KuiTongInfo::MENU_MEMBERS)->isSelected());
    // The rows go at once, before the answer arrives, so members are not shown under the captains
    // item.
    EXPECT_TRUE(panel->listView()->items().empty());
    // Four records complete the 4 captains of the header, so this page causes no further ask and
    // the two requests counted below come from the two presses.
    SendPage(1, 0, 4, "c");
    EXPECT_EQ(panel->listView()->items().size(), 4u);
    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_CAPTAINS));
    EXPECT_TRUE(panel->listView()->items().empty());
    EXPECT_EQ(panel->GetList(1)->GetCount(), 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].nKind, 1);
    EXPECT_EQ(requests[1].nKind, 1);
    EXPECT_EQ(requests[1].nStart, 0);
}

TEST_F(TongInfoTest, CacheMirrorsOwnPagesOnlyOnceTheFileExists) {
    ASSERT_NE(Open(), nullptr);
    // With the folder in place, a missing file after the first page means that nothing was
    // written, not that a write failed.
    ASSERT_TRUE(eng::FileUtils::instance().createDirectory(h.pak.dir().file("UserData/Temp")));
    Header(20);
    SendPage(0, 0, 10);
    EXPECT_NE(::access(CacheFile().c_str(), F_OK), 0); // no file: nothing written

    // Writes the ten entries held so far and thereby creates the file. From here on the pages of
    // the own guild are added to it, which gives 20.
    panel->SaveWholeData(0);
    ASSERT_EQ(::access(CacheFile().c_str(), F_OK), 0);
    SendPage(0, 10, 10);
    SendPage(0, 0, 5, "x", 0, "Bang B"); // another guild: not cached
    KIniFile ini;
    ASSERT_TRUE(ini.Load(KTongMemberCache::Path().c_str(), 0));
    int n = 0;
    ini.GetInteger("Bang A_Member", "Count", 0, &n);
    EXPECT_EQ(n, 20);
    EXPECT_FALSE(ini.IsSectionExist("Bang B_Member"));

    // A reload erases the section and reads nothing back, so it asks the server.
    requests.clear();
    // Had the erased section been read back, the next index would be 20 and not 0.
    panel->OnRefresh();
    EXPECT_EQ(panel->nextIndex(0), 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].nStart, 0);
    panel->RemoveTempFile();
    EXPECT_NE(::access(CacheFile().c_str(), F_OK), 0);
}

TEST_F(TongInfoTest, LeavingAsksWithTheGuildRules) {
    ASSERT_NE(Open(), nullptr);
    Header(2);
    Press(KuiTongInfo::ACTION_LEAVE);
    ASSERT_NE(Popup(), nullptr);
    // The amounts in this text are the defaults, as no rules file is written in this test.
    EXPECT_EQ(Popup()->getLabelTitle()->string(), "Phản bội Bang hội");
    EXPECT_EQ(Popup()->getLabelContentText()->string(),
              "Phản bội phải nộp 100000 lượng, tổn thất 100 điểm danh vọng, đồng thời điểm cống hiến hiện có sẽ bị "
              "xóa bỏ và bị ước thúc 24 giờ không thể gia nhập bang hội, có đồng ý hay không?");
    // The list takes no touches while this question is open, so the row behind it cannot change.
    // Either answer gives the touches back.
    EXPECT_FALSE(panel->listView()->isTouchEnabled());
    Answer(KuiTongInfo::POPUP_LEAVE);
    // Leaving names the own player and no list entry, so duty and tree are 0.
    EXPECT_EQ(actions, std::vector<std::string>{"3 Kiem 0 0 []"});
    EXPECT_TRUE(panel->listView()->isTouchEnabled());
    EXPECT_FALSE(panel->popupOpen());
}

TEST_F(TongInfoTest, LeavingAndNoticeTextsFollowTheRulesFile) {
    ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file("settings/tong/Tong_Level.txt"),
                                       testsupport::TabText({{"Level", "Exp"}, {"1", "10"}})));
    // The leave time is in seconds and shown in hours: 7200 gives 2.
    ASSERT_TRUE(testsupport::WriteFile(
        h.pak.dir().file("settings/tong/Tong_Setting.ini"),
        testsupport::IniText(
            {{"Main", {{"LEAVEMoney", "7"}, {"LEAVERepute", "8"}, {"LEAVETime", "7200"}, {"CHANGEMessage", "99"}}}})));
    // The rules are loaded before the panel opens, so that its texts are made from them.
    ASSERT_EQ(g_TongSet.Init(), 1);
    ASSERT_NE(Open(), nullptr);
    Header(1);
    Press(KuiTongInfo::ACTION_LEAVE);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->getLabelContentText()->string(),
              "Phản bội phải nộp 7 lượng, tổn thất 8 điểm danh vọng, đồng thời điểm cống hiến hiện có sẽ bị "
              "xóa bỏ và bị ước thúc 2 giờ không thể gia nhập bang hội, có đồng ý hay không?");
    panel->noticeEdit()->setText("Mới");
    panel->editBoxEditingDidEnd(panel->noticeEdit());
    ASSERT_NE(Popup(), nullptr);
    // The leave question was still open when the notice was edited, so the title is what proves
    // that the new question took its place.
    EXPECT_EQ(Popup()->getLabelTitle()->string(), "Thay đổi công cáo Bang hội");
    EXPECT_EQ(Popup()->getLabelContentText()->string(),
              "Bảo lưu ký lục bang hội, phải trừ tiền quỹ bang hội 99 tiền, ngươi xác nhận muốn bảo lưu không?");
    // The rules are global, so the defaults are put back for the tests that follow.
    g_TongSet = KTongSet();
}

TEST_F(TongInfoTest, MemberActionsNeedAPickedRow) {
    ASSERT_NE(Open(), nullptr);
    // The two elders match the page sent below. The rank passed here is the own player's and
    // decides which actions are allowed.
    Header(0, 0, 2, KuiTongInfo::RANK_ELDER);
    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_ELDERS));
    Fill(2, 2, "e");
    ASSERT_EQ(panel->listView()->items().size(), 2u);
    testsupport::MessageBoxRecorder boxes;

    // No row picked: nothing opens, nothing is sent (the first entry is not meant).
    for (int tag : {KuiTongInfo::ACTION_DISMISS, KuiTongInfo::ACTION_ASSIGN, KuiTongInfo::ACTION_DEMISE}) {
        Press(tag);
        EXPECT_EQ(Popup(), nullptr) << tag;
    }
    EXPECT_TRUE(boxes.boxes().empty());

    // A rank 2 player cannot hand the post over.
    panel->setSelection(1);
    // The refusal is a message box, not a popup of the panel, so no question is left to answer.
    Press(KuiTongInfo::ACTION_DEMISE);
    EXPECT_EQ(Popup(), nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Chỉ có thể chuyển vị Bang chủ cho Trưởng Lão.");
    EXPECT_EQ(boxes.boxes()[0].title, "Thông báo");

    // Dismissal: cancel sends nothing and gives the list its touch back; confirm names the row.
    Press(KuiTongInfo::ACTION_DISMISS);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->getLabelContentText()->string(), "Bạn xác nhận trục xuất e1 phải không?");
    Answer(KuiTongInfo::POPUP_CANCEL);
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(panel->listView()->isTouchEnabled());
    Press(KuiTongInfo::ACTION_DISMISS);
    Answer(KuiTongInfo::POPUP_DISMISS);
    // Sub-kind 0, the picked row's name, and the duty 3 and tree 7 that Fill gave it.
    EXPECT_EQ(actions, std::vector<std::string>{"0 e1 3 7 []"});

    // The master hands over to an elder.
    actions.clear();
    // The new header starts the lists over and returns to the members, so the elders must be shown
    // and filled again before a row can be picked.
    Header(0, 0, 2, KuiTongInfo::RANK_MASTER);
    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_ELDERS));
    Fill(2, 2, "e");
    panel->setSelection(0);
    Press(KuiTongInfo::ACTION_DEMISE);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->getLabelTitle()->string(), "Chuyển vị Bang chủ");
    Answer(KuiTongInfo::POPUP_DEMISE);
    EXPECT_EQ(actions, std::vector<std::string>{"2 e0 3 7 []"});

    actions.clear();
    // This action goes out at once, with no question before it.
    Press(KuiTongInfo::ACTION_OTHER);
    EXPECT_EQ(actions, std::vector<std::string>{"13 e0 3 7 []"});
}

TEST_F(TongInfoTest, NoticeChangeAndRecruiting) {
    ASSERT_NE(Open(), nullptr);
    std::strcpy(info.szNotice, "");
    Header(1);
    std::strcpy(info.szNotice, "Cũ");
    // A header without a relation still updates the guild's own fields, here the notice.
    w->TongInfoArrive(nullptr, &info);
    eng::EditBox *box = panel->noticeEdit();

    box->setText("Cũ");
    panel->editBoxEditingDidEnd(box);
    // A text equal to the current notice is no change: nothing is asked and the box is emptied.
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(box->text(), "");

    std::string longNotice;
    for (int i = 0; i < 300; ++i)
        longNotice += "ấ";
    box->setText(longNotice);
    panel->editBoxEditingDidEnd(box);
    ASSERT_NE(Popup(), nullptr);
    // The character takes three bytes in UTF-8, so 255 bytes are 85 whole characters and the cut
    // splits none.
    EXPECT_EQ(panel->noticeLabel()->string().size(), 255u);
    EXPECT_EQ(panel->noticeLabel()->string(), longNotice.substr(0, 255));
    // Unlike the leave question, this one leaves the list open to touches.
    EXPECT_TRUE(panel->listView()->isTouchEnabled());
    EXPECT_EQ(box->text(), "");
    requests.clear();
    Answer(KuiTongInfo::POPUP_NOTICE_CANCEL);
    // Cancelling does not put the old notice back. The panel keeps the typed text and asks for the
    // list again from the start.
    EXPECT_EQ(panel->noticeLabel()->string(), longNotice.substr(0, 255));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].nStart, 0);

    // An emptied box under a notice empties the label and asks.
    box->setText("");
    panel->editBoxEditingDidEnd(box);
    EXPECT_EQ(panel->noticeLabel()->string(), "");
    ASSERT_NE(Popup(), nullptr);
    tongOps.clear();
    Answer(KuiTongInfo::POPUP_NOTICE);
    EXPECT_EQ(tongOps, std::vector<std::string>{"10 record 0"});

    // Recruiting: the master switches; a captain only sees the item put back.
    tongOps.clear();
    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_RECRUIT));
    EXPECT_EQ(tongOps.size(), 1u);
    EXPECT_EQ(h.shell.Named("TongOperation").back(), "TongOperation 3 1 0");
    Header(1, 0, 0, KuiTongInfo::RANK_CAPTAIN);
    tongOps.clear();
    // Puts the item into the state a tap would leave it in, so the check below shows that the
    // panel itself takes it back for a captain.
    panel->menuItem(KuiTongInfo::MENU_RECRUIT)->selected();
    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_RECRUIT));
    EXPECT_TRUE(tongOps.empty());
    EXPECT_FALSE(panel->menuItem(KuiTongInfo::MENU_RECRUIT)->isSelected());
}

TEST_F(TongInfoTest, ResultsUpdateTheListsAndTheCache) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(eng::FileUtils::instance().createDirectory(h.pak.dir().file("UserData/Temp")));
    Header(2, 2, 1);
    Fill(0, 2, "m");
    Fill(1, 2, "c");
    Fill(2, 1, "e");

    Result(KuiTongInfo::RESULT_DISMISS, "c1", 1, 1, 1);
    EXPECT_EQ(Names(1), std::vector<std::string>{"c0"});
    // A result writes the list to the cache even when no file exists yet, unlike a page, which
    // adds to an existing file.
    EXPECT_EQ(CachedCount("Bang A_Manager"), 1);

    // The name leaves its old list and joins the end of the new one, and both sections are written
    // again.
    Result(KuiTongInfo::RESULT_ASSIGN, "m0", 2, 0, 1);
    EXPECT_EQ(Names(0), std::vector<std::string>{"m1"});
    EXPECT_EQ(Names(2), (std::vector<std::string>{"e0", "m0"}));
    EXPECT_EQ(CachedCount("Bang A_Member"), 1);
    EXPECT_EQ(CachedCount("Bang A_Director"), 2);

    // An accepted applicant joins the members with the title carried by the result, and the
    // visible rows follow at once.
    Result(KuiTongInfo::RESULT_APPLY, "D", 0, 0, 1, "T");
    EXPECT_EQ(Names(0), (std::vector<std::string>{"m1", "D"}));
    ASSERT_EQ(panel->listView()->items().size(), 2u);
    EXPECT_EQ(RowTitle(1), "2.D[T]");
    EXPECT_EQ(CachedCount("Bang A_Member"), 2);

    // Failures, and names in no list, change nothing.
    Result(KuiTongInfo::RESULT_DEMISE, kOwn, 0, 0, 0);
    Result(KuiTongInfo::RESULT_LEAVE, kOwn, 0, 0, 0);
    Result(KuiTongInfo::RESULT_DISMISS, "Nobody", 0, 0, 1);
    Result(KuiTongInfo::RESULT_ASSIGN, "m1", 5, 0, 1); // a kind outside the lists drops the entry
    EXPECT_EQ(Names(0), std::vector<std::string>{"D"});
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TONG_INFO));

    // A refresh starts over without the cache; the own dismissal closes the panel.
    tongOps.clear();
    // A refresh works whatever the success value is; here it is 0.
    Result(KuiTongInfo::RESULT_REFRESH, "", 0, 0, 0);
    EXPECT_NE(::access(CacheFile().c_str(), F_OK), 0);
    EXPECT_EQ(tongOps, std::vector<std::string>{"7 record 1"});
    // The refresh removed the file, so it is made again to show that the own dismissal removes it
    // too.
    panel->SaveWholeData(0);
    Result(KuiTongInfo::RESULT_DISMISS, kOwn, 0, 0, 1);
    EXPECT_NE(::access(CacheFile().c_str(), F_OK), 0);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TONG_INFO));
    EXPECT_EQ(w->childByTag(GW_TAG_TONG_INFO), nullptr);
}


void Choose(KuiTongSheet *s, int nTag) {
    s->oktouchEvent(s->choiceButton(nTag), eng::TouchEventType::Began);
    s->oktouchEvent(s->choiceButton(nTag), eng::TouchEventType::Ended);
}

TEST_F(TongInfoTest, CreationSheetChecksCampAndNameBeforeAsking) {
    IClientCallback *pOld = l_pDataChangedNotifyFunc;
    // Connects the core's notices to the scene for this test, since system lines reach the chat
    // strip through them. The former receiver is put back at the end.
    l_pDataChangedNotifyFunc = &g_ClientCallback;
    w->OpenTongCreateSheet();
    auto *s = dynamic_cast<KuiTongSheet *>(w->childByTag(GW_TAG_TONG_SHEET));
    ASSERT_NE(s, nullptr);
    // The sheet removes itself when a name is accepted, and the reference keeps the pointer usable
    // until the checks are done.
    s->retain();
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TONG_SHEET));
    EXPECT_EQ(s->position(), eng::Vec2(500, 250));
    EXPECT_EQ(s->title()->string(), "Lập Bang hội");
    EXPECT_EQ(s->choiceButton(1)->titleText(), "Trung lập");
    EXPECT_TRUE(s->edit()->isEnabled());
    eng::MenuItem *confirm = s->menuItem(KuiTongSheet::BUTTON_CONFIRM);
    ASSERT_NE(confirm, nullptr);
    // A tap on the name field starts the typing, though the sheet claims every touch.
    h.step();
    const eng::Vec2 field = s->edit()->convertToWorldSpace(
        eng::Vec2(s->edit()->contentSize().width / 2, s->edit()->contentSize().height / 2));
    testsupport::Tap(field.x, field.y);
    h.step();
    EXPECT_TRUE(s->edit()->isEditing());

    // The system lines in the chat strip, as TCVN3 texts, taken after each step.
    std::vector<std::string> lines;
    auto take = [&] {
        for (const std::string &t : testsupport::TakeStripTexts(w->m_pChatList))
            lines.push_back(t);
    };
    // Lines already in the strip are taken and dropped, so the list compared below starts with the
    // first press.
    take();
    lines.clear();
    // With no camp chosen the sheet asks for one and does not look at the name.
    s->buttonCallBackFunc(confirm);
    take();
    for (int tag : {1, 2, 0})
        Choose(s, tag);
    // The choice is a camp value and not the button's tag: tag 0 gives 1, tag 1 gives 3 and tag 2
    // gives 2.
    EXPECT_EQ(s->choice(), 1);
    Choose(s, 1);
    EXPECT_EQ(s->choice(), 3);
    Choose(s, 2);
    EXPECT_EQ(s->choice(), 2);
    EXPECT_EQ(s->choiceButton(2)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(s->choiceButton(1)->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    Choose(s, 0);
    s->buttonCallBackFunc(confirm);
    take();
    // Eleven characters are too many. The line about the request appears first and the refusal
    // after it, which makes two of the four lines expected, and the sheet stays open.
    s->edit()->setText("ABCDEFGHIJK");
    s->buttonCallBackFunc(confirm);
    take();
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TONG_SHEET));
    const std::vector<std::string> expected = {Tcvn("Xin mời chọn phe phái"), Tcvn("Xin mời nhập tên bang"),
                                               Tcvn("Bạn gửi yêu cầu thành lập bang hội"),
                                               Tcvn("Bạn nhập vào tên bang hội không hợp lệ")};
    EXPECT_EQ(lines, expected);

    s->edit()->setText(kGuild);
    s->buttonCallBackFunc(confirm);
    take();
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TONG_SHEET));
    EXPECT_EQ(w->childByTag(GW_TAG_TONG_SHEET), nullptr);
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.back(), Tcvn("Bạn gửi yêu cầu thành lập bang hội"));
    s->release();
    l_pDataChangedNotifyFunc = pOld;
}

TEST(TongSheetTexts, CreationResultsKeepTheirWords) {
    EXPECT_EQ(KuiTongSheet::CreateResultText(3),
              Tcvn("Thành viên bang hội không thể không thể lập một bang hội khác!"));
    EXPECT_EQ(KuiTongSheet::CreateResultText(5), Tcvn("Bạn không đủ 60 cấp không thể lập bang!"));
    EXPECT_EQ(KuiTongSheet::CreateResultText(11), Tcvn("Bạn không đủ 500 phúc duyên"));
    // Numbers with no sentence, such as 0 and 12, give an empty text.
    EXPECT_EQ(KuiTongSheet::CreateResultText(0), "");
    EXPECT_EQ(KuiTongSheet::CreateResultText(12), "");
}

TEST_F(TongInfoTest, AppointmentSheetSendsTheNewRank) {
    ASSERT_NE(Open(), nullptr);
    Header(0, 0, 2, KuiTongInfo::RANK_MASTER);
    panel->buttonCallBackFunc(panel->menuItem(KuiTongInfo::MENU_ELDERS));
    Fill(2, 2, "e");
    panel->setSelection(1);
    struct Case {
        int nTag;
        const char *expect;
    };
    // The first part names e1 with its present duty 3 and tree 7. The number after the brackets is
    // the new duty, 3, 4 or 6 by button, the same values that Fill gives to elders, captains and
    // members.
    for (const Case &c : {Case{0, "1 e1 3 7 [] 3 30000"}, Case{1, "1 e1 3 7 [] 4 0"}, Case{2, "1 e1 3 7 [] 6 0"}}) {
        SCOPED_TRACE(c.nTag);
        actions.clear();
        Press(KuiTongInfo::ACTION_ASSIGN);
        auto *s = dynamic_cast<KuiTongSheet *>(panel->childByTag(KuiTongInfo::CHILD_SHEET));
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(panel->sheetOpen());
        // The list and the notice are locked while the sheet is open, so the picked row stays the
        // one being appointed.
        EXPECT_FALSE(panel->listView()->isTouchEnabled());
        EXPECT_FALSE(panel->noticeEdit()->isTouchEnabled());
        // The name field is filled with the target and cannot be changed; just the rank is chosen
        // here.
        EXPECT_FALSE(s->edit()->isEnabled());
        EXPECT_EQ(s->edit()->text(), "e1");
        EXPECT_EQ(s->choiceButton(0)->titleText(), "Trưởng lão");
        // No choice yet: nothing is sent and the sheet stays.
        s->buttonCallBackFunc(s->menuItem(KuiTongSheet::BUTTON_CONFIRM));
        EXPECT_TRUE(actions.empty());
        Choose(s, c.nTag);
        s->buttonCallBackFunc(s->menuItem(KuiTongSheet::BUTTON_CONFIRM));
        EXPECT_EQ(actions, std::vector<std::string>{c.expect});
        EXPECT_EQ(panel->childByTag(KuiTongInfo::CHILD_SHEET), nullptr);
        EXPECT_FALSE(panel->sheetOpen());
        EXPECT_TRUE(panel->listView()->isTouchEnabled());
        EXPECT_TRUE(panel->noticeEdit()->isTouchEnabled());
    }
}

TEST_F(TongInfoTest, TitleInputSendsTheTitleChange) {
    ASSERT_NE(Open(), nullptr);
    Header(1);
    Press(KuiTongInfo::ACTION_CHANGE_TITLE);
    auto *in = dynamic_cast<KuiTongGetString *>(panel->childByTag(KuiTongInfo::CHILD_TEXT_INPUT));
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(panel->textInputOpen());
    EXPECT_FALSE(panel->listView()->isTouchEnabled());
    EXPECT_EQ(in->title()->string(), "Đổi hiệu");
    EXPECT_EQ(in->edit()->maxLength(), 31);
    in->edit()->insertText(std::string(40, 'x'));
    // Typing stops at the limit of 31 characters, which leaves room for a terminator in a 32-byte
    // title.
    EXPECT_EQ(in->edit()->text(), std::string(31, 'x'));

    // Cancel: tag -1 and nothing sent.
    in->retain();
    in->cancelCallBackFunc(nullptr);
    EXPECT_EQ(in->edit()->tag(), KuiTongGetString::CANCELLED);
    in->release();
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(panel->listView()->isTouchEnabled());
    EXPECT_FALSE(panel->textInputOpen());

    // An empty confirmed title is sent as it is.
    Press(KuiTongInfo::ACTION_CHANGE_TITLE);
    in = dynamic_cast<KuiTongGetString *>(panel->childByTag(KuiTongInfo::CHILD_TEXT_INPUT));
    ASSERT_NE(in, nullptr);
    in->retain();
    in->confirmCallBackFunc(nullptr);
    // The tag of the edit carries the outcome: the action it was opened for when confirmed,
    // CANCELLED otherwise.
    EXPECT_EQ(in->edit()->tag(), KuiTongInfo::ACTION_CHANGE_TITLE);
    in->release();
    // With no row picked the change goes to the own player, with duty and tree 0.
    EXPECT_EQ(actions, std::vector<std::string>{"7 Kiem 0 0 []"});

    // A typed title goes out as TCVN3, cut to 31 bytes.
    actions.clear();
    Press(KuiTongInfo::ACTION_CHANGE_TITLE);
    in = dynamic_cast<KuiTongGetString *>(panel->childByTag(KuiTongInfo::CHILD_TEXT_INPUT));
    ASSERT_NE(in, nullptr);
    in->edit()->setText("Phó");
    in->confirmCallBackFunc(nullptr);
    EXPECT_EQ(actions, std::vector<std::string>{"7 Kiem 0 0 [" + Tcvn("Phó") + "]"});
}

TEST_F(TongInfoTest, MemberPagesComeThroughTheServerHandlers) {
    IClientCallback *pOld = l_pDataChangedNotifyFunc;
    l_pDataChangedNotifyFunc = &g_ClientCallback;
    KPlayerTong &tong = Player[CLIENT_PLAYER_INDEX].m_cTong;
    char szOld[sizeof tong.m_szName];
    // The player is global, so its guild name is saved here and put back at the end.
    std::memcpy(szOld, tong.m_szName, sizeof szOld);
    std::strcpy(tong.m_szName, kGuild);
    ASSERT_NE(Open(), nullptr);
    Header(2);
    requests.clear();

    // A member page of the server (S2C_NEW_TONG sub-kind 5, list 6), more pages to follow.
    const size_t nData = 8 + 91 * 2;
    // The two records of 91 bytes start at byte 16 and end at 198, which is exactly nData + 8 =
    // 190 + 8. The builder and the loop must change together if a field is moved.
    auto m = testsupport::NewTongMsg(5, nData + 8).U8(4, 6).U16(6, static_cast<int>(nData)).U8(8, 1).U16(14, 2);
    for (int k = 0; k < 2; ++k) {
        testsupport::TongMemberRecord r;
        r.name = "M" + std::to_string(k);
        // One record has a title and one has none, so both kinds of row text are covered.
        r.title = k ? "" : "T";
        r.nByte = k;
        r.nFirst = 500 + k;
        r.nSecond = 3;
        r.nThird = 7;
        r.nFourth = 1700000000;
        m.Put(16 + 91 * static_cast<size_t>(k), testsupport::TongMemberRecordBytes(r));
    }
    g_ProtocolProcess.s2cNewTong(m.data());
    EXPECT_EQ(panel->nextIndex(0), 2);
    ASSERT_EQ(panel->GetList(0)->GetCount(), 2);
    KPilgarlicItem *e = panel->GetList(0)->First();
    EXPECT_STREQ(e->Name, "M0");
    EXPECT_STREQ(e->szTitle, "T");
    // The four numbers of the message land in nValue1 to nValue4 in the same order, and each has
    // its own value, so a swap would show.
    EXPECT_EQ(e->nValue1, 500);
    EXPECT_EQ(e->nValue2, 3);
    EXPECT_EQ(e->nValue3, 7);
    EXPECT_EQ(e->nValue4, 1700000000);
    EXPECT_EQ(e->nHash, KTongMemberCache::StringToHash("M0", 1));
    EXPECT_EQ(RowTitle(1), "2.M1[Vô hiệu]");
    // The core pages by its own flag: the panel asks nothing more.
    EXPECT_TRUE(requests.empty());

    std::memcpy(tong.m_szName, szOld, sizeof szOld);
    l_pDataChangedNotifyFunc = pOld;
}

TEST_F(TongInfoTest, ServerRefreshesStartThePanelOver) {
    IClientCallback *pOld = l_pDataChangedNotifyFunc;
    l_pDataChangedNotifyFunc = &g_ClientCallback;
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(eng::FileUtils::instance().createDirectory(h.pak.dir().file("UserData/Temp")));
    for (int nSub : {11, 13, 36, 43, 44, 22}) {
        SCOPED_TRACE(nSub);
        Header(1);
        // The file is written again in each round, so its absence after the message is the work of
        // that message and not of an earlier one.
        panel->SaveWholeData(0);
        ASSERT_EQ(::access(CacheFile().c_str(), F_OK), 0);
        tongOps.clear();
        g_ProtocolProcess.s2cNewTong(testsupport::NewTongMsg(nSub, 40).data());
        EXPECT_NE(::access(CacheFile().c_str(), F_OK), 0);
        // The panel asks for the guild again with the same operation that opening it sends.
        EXPECT_EQ(tongOps, std::vector<std::string>{"7 record 1"});
    }
    // The server's creation-sheet notice opens the sheet through the scene.
    g_ProtocolProcess.s2cNewTong(testsupport::NewTongMsg(18, 40).data());
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_TONG_SHEET));
    EXPECT_NE(dynamic_cast<KuiTongSheet *>(w->childByTag(GW_TAG_TONG_SHEET)), nullptr);
    l_pDataChangedNotifyFunc = pOld;
}

// The same scene with one of the guild sprites missing.
class TongInfoWithout : public TongInfoTest, public ::testing::WithParamInterface<const char *> {
public:
    // Runs before SetUp, which is when the pictures are written.
    TongInfoWithout() { omit = GetParam(); }
};

TEST_P(TongInfoWithout, MissingPicturesLeaveOutWhatNeedsThem) {
    const std::string missing = GetParam();
    // Without its background the panel is not opened at all, while the other two pictures cost
    // just the parts that use them.
    if (missing == KuiTongInfo::kBackground) {
        EXPECT_FALSE(w->OpenTongInfo());
        EXPECT_EQ(w->childByTag(GW_TAG_TONG_INFO), nullptr);
        EXPECT_FALSE(w->IsPanelOpen(GW_TAG_TONG_INFO));
        return;
    }
    ASSERT_NE(Open(), nullptr);
    Header(1);
    if (missing == KuiTongInfo::kMemberSprite) {
        // The captains item is built; the members item, the ones after it and the menu are not.
        EXPECT_EQ(panel->menu(), nullptr);
        EXPECT_EQ(panel->menuItem(KuiTongInfo::MENU_MEMBERS), nullptr);
        EXPECT_EQ(panel->menuItem(KuiTongInfo::MENU_CLOSE), nullptr);
        EXPECT_NE(panel->listView(), nullptr);
        return;
    }
    // A text input that could not be closed is not opened at all.
    Press(KuiTongInfo::ACTION_CHANGE_TITLE);
    EXPECT_EQ(panel->childByTag(KuiTongInfo::CHILD_TEXT_INPUT), nullptr);
    EXPECT_FALSE(panel->textInputOpen());
    // The list must not stay locked by an input that never appeared.
    EXPECT_TRUE(panel->listView()->isTouchEnabled());
}

INSTANTIATE_TEST_SUITE_P(Sprites, TongInfoWithout,
                         ::testing::Values(KuiTongInfo::kBackground, KuiTongInfo::kMemberSprite,
                                           KuiTongGetString::kOkSprite));

} // namespace
