// The side panel on the main scene: task lines, gauge texts, the polled team rows and the battle
// score box, with the recording facade answering the team records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/core_shell_ids.h"
#include "core/world/sub_world.h"
#include "platform/engine/button.h"
#include "platform/engine/image_view.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/list_view.h"
#include "platform/engine/loading_bar.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "support/scene_harness.h"
#include "support/touches.h"
#include "ui/base/panel_tags.h"
#include "ui/character/skill.h"
#include "ui/character/team2.h"

namespace {

using testsupport::SceneHarness;

// These tests drive the side panel that the built scene already holds and check its task lines,
// gauge text, team rows and battle mode. Text goes in directly through UpdateTask and
// UpdateTextGuage, while team rows appear only as frames are stepped and the panel polls the
// facade. The answerTeam hook serves that polling from the fixture's members and captainKey, so a
// test changes the team by changing those two fields. Battle mode is entered either by a call or
// by changing the map id in SubWorld[0]. Recorded calls pile up, so tests clear them before
// counting queries.
constexpr auto kScore = g_MakeTcvn("=//TONGKIM//Điểm: 5");
constexpr auto kSeconds = g_MakeTcvn("Còn 30 giây");
constexpr auto kHoangDung = g_MakeTcvn("Hoàng Dung");

KUiPlayerTeamInfo Member(const char *pName, int nFaction, int nLife, int nMana) {
    // The record starts zeroed and the copy leaves out the last byte, so even a name that fills
    // the field stays terminated.
    KUiPlayerTeamInfo r{};
    std::strncpy(r.Name, pName, sizeof r.Name - 1);
    r.nFaction = nFaction;
    // Life goes into byPercent1 and mana into byPercent2. Both are single bytes, so values have to
    // stay within 0 to 255.
    r.byPercent1 = static_cast<uint8_t>(nLife);
    r.byPercent2 = static_cast<uint8_t>(nMana);
    return r;
}

// A picture of a label's text in its colour, as the panel draws it.
std::vector<unsigned char> Paint(const eng::Label *pLabel) {
    // Sizes are rounded up so that a fractional width or height does not cut off the last column
    // or row of pixels.
    const int w = static_cast<int>(std::ceil(pLabel->contentSize().width));
    const int h = static_cast<int>(std::ceil(pLabel->contentSize().height));
    std::vector<unsigned char> out;
    // A label with nothing to draw gives an empty picture, which Lit reports as not lit.
    if (w < 1 || h < 1 || !pLabel->texture())
        return out;
    eng::RenderTexture *pTarget = eng::RenderTexture::create(w, h);
    eng::Sprite *pSprite = eng::Sprite::createWithTexture(pLabel->texture());
    // With its anchor and position both at the origin, the sprite covers the target exactly. A
    // centred anchor would push three quarters of the text outside it.
    pSprite->setAnchorPoint(eng::Vec2(0, 0));
    pSprite->setPosition(0, 0);
    // The new sprite shares only the label's texture, so the label's colour has to be set on it as
    // well.
    pSprite->setColor(pLabel->color());
    // Clearing to full transparency means that a nonzero alpha can only come from the text, which
    // Lit relies on.
    pTarget->beginWithClear(0, 0, 0, 0);
    pSprite->visit();
    pTarget->end();
    pTarget->readPixels(out);
    return out;
}

// The same text, font, size, area and colour painted by a label of the test's own.
std::vector<unsigned char> PaintReference(const eng::Label *pLike, const std::string &utf8) {
    // Every setting that shapes the text is taken from the label under test, so a difference
    // between the two pictures can only come from the string.
    eng::Label *p = eng::Label::create(utf8, pLike->fontName(), pLike->fontSize(), pLike->dimensions(),
                                       pLike->horizontalAlignment(), pLike->verticalAlignment());
    p->setColor(pLike->color());
    return Paint(p);
}

bool Lit(const std::vector<unsigned char> &px) {
    // Pixels are four bytes with alpha last, so the scan starts at 3 and steps by 4: a two-pixel
    // picture has bytes 3 and 7 checked. An empty picture runs no step and counts as dark.
    for (size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 0)
            return true;
    return false;
}

class SidePanelTest : public ::testing::Test {
public:
    SceneHarness h;
    GameWorld *w = nullptr;
    KuiTeam2 *p = nullptr;
    std::vector<KUiPlayerTeamInfo> members;
    // The hook returns this when the panel reads the records. Changing it while members stays the
    // same is how a test announces a new captain.
    int captainKey = 77;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        // The panel is the scene's own child, not one created here, so the scene's frames drive
        // its update.
        p = dynamic_cast<KuiTeam2 *>(w->childByTag(GW_TAG_TEAM2));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->list(), nullptr);
        h.shell.answerTeam = [this](unsigned op, uintptr_t buf, intptr_t n) -> int {
            if (op != CORE_TEAM_GET_MEMBERS2)
                return 0;
            // A call without a buffer asks for the count. With a buffer, the call copies at most n
            // records and returns the captain's key instead.
            if (!buf)
                return static_cast<int>(members.size());
            auto *out = reinterpret_cast<KUiPlayerTeamInfo *>(buf);
            for (int k = 0; k < n && k < static_cast<int>(members.size()); ++k)
                out[k] = members[k];
            return captainKey;
        };
    }
    void TearDown() override { h.shell.answerTeam = nullptr; }

    std::vector<std::string> TaskQueries() const {
        std::vector<std::string> out;
        // Only the exact request for the task track is counted, so other operation requests made
        // in the same frames do not disturb the tests.
        for (const std::string &c : h.shell.Named("OperationRequest"))
            if (c == "OperationRequest 32 0 0")
                out.push_back(c);
        return out;
    }
    // The events go straight to the handler, which skips hit testing and works wherever the panel
    // stands. The handler needs the Ended event to switch the view.
    void EndTouch(eng::Button *pTab) {
        p->oktouchEvent(pTab, static_cast<int>(eng::TouchEventType::Began));
        p->oktouchEvent(pTab, static_cast<int>(eng::TouchEventType::Ended));
    }
    // The member view, settled on the team now set: rows built and read once.
    void ShowMembers() {
        EndTouch(p->memberTab());
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // assert the row count again before they index rows.
        ASSERT_TRUE(p->memberView());
        // The first frame notices the changed count and starts the settling count at 0.
        // REFRESH_SETTLE further frames are needed before the rows are built, hence the one added.
        h.step(KuiTeam2::REFRESH_SETTLE + 1);
    }
    eng::Label *Name(int i) const { return dynamic_cast<eng::Label *>(Row(i)->childByTag(KuiTeam2::TAG_MEMBER_NAME)); }
    eng::LoadingBar *Bar(int i, int nTag) const { return dynamic_cast<eng::LoadingBar *>(Row(i)->childByTag(nTag)); }
    eng::Node *Row(int i) const { return p->list()->items().at(static_cast<size_t>(i)); }
};

TEST_F(SidePanelTest, BuiltAsATranslucentBoxWithTwoTabs) {
    EXPECT_EQ(p->root()->contentSize(), eng::Size(240, 150));
    EXPECT_EQ(p->root()->opacity(), KuiTeam2::ROOT_OPACITY);
    EXPECT_EQ(p->taskTab()->tag(), KuiTeam2::TAG_TASK_TAB);
    EXPECT_EQ(p->memberTab()->tag(), KuiTeam2::TAG_MEMBER_TAB);
    EXPECT_EQ(p->taskTab()->titleText(), "Nhiệm vụ");
    EXPECT_EQ(p->memberTab()->titleText(), "Tổ đội");
    EXPECT_EQ(p->taskTab()->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(p->memberTab()->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    // The tabs sit along the top, the list fills the rest.
    EXPECT_EQ(p->taskTab()->position(), eng::Vec2(0, 150));
    EXPECT_EQ(p->memberTab()->position(), eng::Vec2(100, 150));
    // The list gets what the tabs leave over: 150 minus the tab height of 30 is 120.
    EXPECT_EQ(p->list()->contentSize(), eng::Size(240, 120));
    // Scrolling stays off in the task view. It is switched on only while there are team rows to
    // show.
    EXPECT_FALSE(p->list()->isTouchEnabled());
    EXPECT_EQ(p->gaugeLabel()->color(), eng::Color3B(0, 255, 0));
    EXPECT_FALSE(p->ccTouchBegan(nullptr, nullptr));
}

TEST_F(SidePanelTest, WithoutTheFacadeAnEmptyBox) {
    g_pCoreShell = nullptr;
    KuiTeam2 *q = KuiTeam2::create(nullptr, nullptr);
    // The facade is put back before the first assertion, so a failing check cannot leave the
    // global null for the harness and the tests that follow.
    g_pCoreShell = &h.shell;
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q->root(), nullptr);
    EXPECT_EQ(q->root()->contentSize(), eng::Size(240, 150));
    EXPECT_EQ(q->taskTab(), nullptr);
    EXPECT_EQ(q->memberTab(), nullptr);
    EXPECT_EQ(q->list(), nullptr);
    EXPECT_EQ(q->gaugeLabel(), nullptr);
    // From here on nothing may reach the facade. The calls below run on a panel without tabs, list
    // or label, so they must also cope with those being null.
    h.shell.calls.clear();
    q->UpdateTask("x");
    q->UpdateTask(nullptr);
    q->UpdateTextGuage("x");
    q->SetTongKimMode(true);
    // Without its controls the panel refuses battle mode, and the request leaves the mode off.
    EXPECT_FALSE(q->IsTongKimMode());
    q->update(0);
    EXPECT_TRUE(h.shell.calls.empty());
}

TEST_F(SidePanelTest, TaskLinesPlaceTheirButtonsByRowCount) {
    p->UpdateTask("abc");
    const std::string longLine = "Tim gap Vo Lam Minh Chu o Bien Kinh, mang theo ba lenh bai";
    p->UpdateTask(longLine.c_str());
    ASSERT_EQ(p->list()->items().size(), 2u);
    struct Case {
        int row;
        bool many;
    };
    // The two rows take the two placements: "abc" fits on one text row and the long line wraps to
    // three.
    for (const Case &c : {Case{0, false}, Case{1, true}}) {
        eng::Node *pRow = Row(c.row);
        auto *pRich = dynamic_cast<eng::RichText *>(pRow->childByTag(KuiTeam2::TAG_TASK_TEXT));
        auto *pButton = dynamic_cast<eng::Button *>(pRow->childByTag(KuiTeam2::TAG_TASK_BUTTON));
        ASSERT_TRUE(pRich && pButton) << c.row;
        const int r = pRich->rowCount();
        const eng::Size s = pRich->contentSize();
        EXPECT_EQ(pRow->contentSize(), s) << c.row;
        EXPECT_EQ(pRich->position(), eng::Vec2(5, s.height)) << c.row;
        EXPECT_EQ(pButton->name(), "TextButton");
        // The button is 10 wider than the text whatever the number of rows.
        EXPECT_FLOAT_EQ(pButton->contentSize().width, s.width + 10) << c.row;
        if (!c.many) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(pButton->position(), eng::Vec2(3, s.height + 2));
        } else {
            EXPECT_EQ(r, 3);
            EXPECT_FLOAT_EQ(pButton->position().x, 7);
            // The button drops by all rows but one. With three rows and a height of 60 this gives
            // 60 + 2 - 2 * 60 / 3 = 22.
            EXPECT_FLOAT_EQ(pButton->position().y, s.height + 2 - (r - 1) * s.height / r);
        }
    }

    // An empty text empties the list; null empties it and asks for the track again.
    h.shell.calls.clear();
    p->UpdateTask("");
    EXPECT_TRUE(p->list()->items().empty());
    EXPECT_TRUE(TaskQueries().empty());
    p->UpdateTask("abc");
    p->UpdateTask(nullptr);
    EXPECT_TRUE(p->list()->items().empty());
    // The calls were cleared before the empty text, so this single query belongs to the null text
    // alone.
    EXPECT_EQ(TaskQueries().size(), 1u);

    // Neither the member view nor battle mode takes task lines.
    EndTouch(p->memberTab());
    p->UpdateTask("abc");
    EXPECT_TRUE(p->list()->items().empty());
    EndTouch(p->taskTab());
    // The task view is selected again first, so the refusal that follows can only come from battle
    // mode.
    p->SetTongKimMode(true);
    p->UpdateTask("abc");
    EXPECT_TRUE(p->list()->items().empty());
}

TEST_F(SidePanelTest, GaugeTextsFollowTheBattleMode) {
    struct Case {
        const char *name;
        bool battle;
        std::string text;
        std::string label; // the label after it
        bool query;        // asks for the task track
    };
    // A known text is set first, so the first case passes only if the panel really writes the
    // label.
    p->gaugeLabel()->setString("-");
    // The cases run in order on one panel and build on each other. Once "score" has stored a
    // score, an empty text no longer clears the label or sends a query, and in battle mode only a
    // text with the score marker and something after it changes the label. A leading "=" before
    // the marker is dropped with it, while "=abc" keeps its sign.
    const std::vector<Case> cases = {
        {"=abc outside", false, "=abc", "=abc", false},
        {"plain outside", false, kSeconds.str(), "Còn 30 giây", false},
        {"empty outside", false, "", "", true},
        {"score", false, kScore.str(), "Điểm: 5", false},
        {"empty after a score", false, "", "Điểm: 5", false},
        {"plain in battle", true, kSeconds.str(), "Điểm: 5", false},
        {"empty score in battle", true, "//TONGKIM//", "Điểm: 5", false},
        {"empty in battle", true, "", "Điểm: 5", false},
        {"score in battle", true, "//TONGKIM//6", "6", false},
    };
    for (const Case &c : cases) {
        // Setting the mode that is already on changes nothing. That is why the stored score
        // survives from "score" to "empty after a score", although both pass false here.
        p->SetTongKimMode(c.battle);
        // Clearing after the mode change leaves only the queries that the gauge text itself
        // causes.
        h.shell.calls.clear();
        p->UpdateTextGuage(c.text.c_str());
        EXPECT_EQ(p->gaugeLabel()->string(), c.label) << c.name;
        EXPECT_EQ(TaskQueries().size(), c.query ? 1u : 0u) << c.name;
    }
    EXPECT_TRUE(p->scoreReceived());
    // Leaving battle mode forgets the score: an empty text resets again.
    p->SetTongKimMode(false);
    EXPECT_FALSE(p->scoreReceived());
    h.shell.calls.clear();
    p->UpdateTextGuage("");
    // The same empty text was ignored while a score was stored. With the score forgotten it sends
    // its query again.
    EXPECT_EQ(TaskQueries().size(), 1u);

    // The text is encoded on the panel's own copy; in the task view it takes the lines away.
    p->UpdateTask("line");
    // A writable array is used so that any change the panel made to the caller's text in place
    // would show in the comparison below.
    char buffer[] = "a<color=>b";
    p->UpdateTextGuage(buffer);
    EXPECT_STREQ(buffer, "a<color=>b");
    EXPECT_TRUE(p->list()->items().empty());
    EXPECT_NE(p->gaugeLabel()->string(), "a<color=>b");
    // There is no expectation here: the line passes if a null text is taken without a crash.
    p->UpdateTextGuage(nullptr);
}

TEST_F(SidePanelTest, TabsSwitchTheViews) {
    eng::Button *pTask = p->taskTab(), *pTeam = p->memberTab();
    const eng::Color3B yellow(255, 255, 0), white(255, 255, 255);
    p->UpdateTask("line");
    p->oktouchEvent(pTeam, static_cast<int>(eng::TouchEventType::Began));
    EXPECT_EQ(pTeam->titleRenderer()->color(), yellow);
    p->oktouchEvent(pTeam, static_cast<int>(eng::TouchEventType::Moved));
    // Moving off the tab takes back the highlight from Began. Only Ended selects the view and
    // makes the highlight last.
    EXPECT_EQ(pTeam->titleRenderer()->color(), white);
    p->oktouchEvent(pTeam, static_cast<int>(eng::TouchEventType::Ended));
    EXPECT_TRUE(p->memberView());
    EXPECT_EQ(pTeam->titleRenderer()->color(), yellow);
    EXPECT_EQ(pTask->titleRenderer()->color(), white);
    // The task line goes with the view, and no rows replace it because the fixture's team is
    // empty.
    EXPECT_TRUE(p->list()->items().empty());
    EXPECT_FALSE(p->gaugeLabel()->isVisible());

    h.shell.calls.clear();
    EndTouch(pTask);
    EXPECT_FALSE(p->memberView());
    EXPECT_TRUE(p->gaugeLabel()->isVisible());
    EXPECT_EQ(TaskQueries().size(), 1u);
    EXPECT_EQ(pTask->titleRenderer()->color(), yellow);
    // The same view again changes nothing.
    p->UpdateTask("line");
    EndTouch(pTask);
    EXPECT_EQ(p->list()->items().size(), 1u);
    // The calls have not been cleared since the first switch back, so a count still at 1 shows
    // that the repeated tap sent no query.
    EXPECT_EQ(TaskQueries().size(), 1u);

    // A real tap on the member tab reaches the handler.
    p->setPosition(600, 300);
    p->setVisible(true);
    h.step();
    // The tap needs world coordinates, so the tab's own centre is converted after the panel has
    // been moved.
    const eng::Vec2 c =
        pTeam->convertToWorldSpace(eng::Vec2(pTeam->contentSize().width / 2, pTeam->contentSize().height / 2));
    testsupport::Tap(c.x, c.y);
    EXPECT_TRUE(p->memberView());
}

TEST_F(SidePanelTest, MemberRowsFollowTheTeamByPolling) {
    members = {Member("Captain", 0, 100, 90), Member("Second", 3, 50, 40)};
    // The rows are built and read once before any change, so the frame counts below start from a
    // settled state.
    ShowMembers();
    ASSERT_EQ(p->list()->items().size(), 2u);
    EXPECT_TRUE(p->list()->isTouchEnabled());
    EXPECT_EQ(Name(0)->string(), "Captain");
    // The first record is drawn in yellow as the captain, the others in green.
    EXPECT_EQ(Name(0)->color(), eng::Color3B(255, 255, 0));
    EXPECT_EQ(Name(1)->color(), eng::Color3B(0, 255, 0));
    EXPECT_FLOAT_EQ(Bar(1, KuiTeam2::TAG_MEMBER_LIFE)->percent(), 50);
    EXPECT_FLOAT_EQ(Bar(1, KuiTeam2::TAG_MEMBER_MANA)->percent(), 40);
    EXPECT_EQ(Bar(1, KuiTeam2::TAG_MEMBER_LIFE)->direction(), eng::LoadingBar::Direction::Left);

    // The count changes at frame f: rows at f + 100, bars at f + 120, f + 140.
    members.push_back(Member("Third", 5, 30, 20));
    h.step(); // f
    // A changed count restarts the settling, so a team that keeps changing does not have its rows
    // rebuilt each time.
    EXPECT_EQ(p->stableFrames(), 0);
    h.step(KuiTeam2::REFRESH_SETTLE - 1);
    EXPECT_EQ(p->list()->items().size(), 2u);
    h.step(); // f + 100
    ASSERT_EQ(p->list()->items().size(), 3u);
    EXPECT_FLOAT_EQ(Bar(2, KuiTeam2::TAG_MEMBER_LIFE)->percent(), 30);
    eng::Node *pRowBefore = Row(2);
    // The name marks this very row. A rebuilt row is a new node without it, which is a surer sign
    // than the address, since memory can be reused.
    pRowBefore->setName("before");
    members[2].byPercent1 = 10;
    // One frame short of the refresh, the bar still has to show the old value.
    h.step(KuiTeam2::REFRESH_EVERY - 1);
    EXPECT_FLOAT_EQ(Bar(2, KuiTeam2::TAG_MEMBER_LIFE)->percent(), 30);
    h.step(); // f + 120
    EXPECT_FLOAT_EQ(Bar(2, KuiTeam2::TAG_MEMBER_LIFE)->percent(), 10);
    EXPECT_EQ(Row(2)->name(), "before"); // bars only, no rebuild
    members[2].byPercent2 = 5;
    h.step(KuiTeam2::REFRESH_EVERY); // f + 140
    EXPECT_FLOAT_EQ(Bar(2, KuiTeam2::TAG_MEMBER_MANA)->percent(), 5);

    // A new captain with the same count rebuilds the rows.
    captainKey = 78;
    // The new key is only noticed when the records are read, so the test waits one whole refresh
    // interval.
    h.step(KuiTeam2::REFRESH_EVERY);
    EXPECT_NE(Row(2)->name(), "before");

    // A gauge text leaves the member rows alone.
    p->UpdateTextGuage("Còn 30 giây");
    EXPECT_EQ(p->list()->items().size(), 3u);

    // Out of the team: the rows go at once and the list stops scrolling.
    members.clear();
    // An empty team does not wait for the settling: a single frame is enough to clear the rows.
    h.step();
    EXPECT_TRUE(p->list()->items().empty());
    EXPECT_FALSE(p->list()->isTouchEnabled());
    EXPECT_EQ(p->shownMemberCount(), 0);
}

TEST_F(SidePanelTest, MemberNamesAndFactionIcons) {
    // The lengths 10, 8 and 9 surround the limit. A name of 9 bytes already gets the dots although
    // nothing is cut from it, and 8 is the longest that stays whole. The factions pair two values
    // without an icon of their own, 20 and -1, with two that have one.
    members = {Member("ABCDEFGHIJ", 20, 100, 100), Member("ABCDEFGH", -1, 100, 100), Member("ABCDEFGHI", 13, 0, 0),
               Member("", 1, 0, 0)};
    ShowMembers();
    ASSERT_EQ(p->list()->items().size(), 4u);
    EXPECT_EQ(Name(0)->string(), "ABCDEFGHI...");
    EXPECT_EQ(Name(1)->string(), "ABCDEFGH");
    EXPECT_EQ(Name(2)->string(), "ABCDEFGHI...");
    EXPECT_EQ(Name(3)->string(), "");
    // A name without its terminator is cut within its bytes.
    char unterminated[32];
    std::memset(unterminated, 'x', sizeof unterminated);
    // The size passed with the bytes bounds the scan, since no zero byte stops it here.
    EXPECT_EQ(KuiTeam2::CutMemberName(unterminated, sizeof unterminated), "xxxxxxxxx...");

    // The icon has no tag of its own, so it is found by type, default tag and width. Without the
    // width test the row's background would match too.
    auto icon = [this](int i) {
        for (eng::Node *c : Row(i)->children())
            if (auto *v = dynamic_cast<eng::ImageView *>(c))
                if (c->tag() == -1 && v->sprite() && v->sprite()->texture() &&
                    v->contentSize().width == 24) // the icons are 24 wide, the background 200
                    return v->sprite()->texture();
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type needs.
        return static_cast<eng::Texture *>(nullptr);
    };
    eng::Texture *pDefault = KuiSkill::GetiniData(utf2gbk(KuiTeam2::kDefaultFactionIconUtf8).c_str(), 0);
    // With a null default, the comparisons below could pass with two textures that both failed to
    // load.
    ASSERT_NE(pDefault, nullptr);
    EXPECT_EQ(icon(0), pDefault); // faction 20
    EXPECT_EQ(icon(1), pDefault); // no faction
    EXPECT_EQ(icon(2), KuiSkill::GetiniData(utf2gbk(KuiTeam2::kFactionIconUtf8[13]).c_str(), 0));
    // This rules out that faction 13 also fell back to the default icon, which the line above
    // alone would not show.
    EXPECT_NE(icon(2), pDefault);
    EXPECT_EQ(icon(3), KuiSkill::GetiniData(utf2gbk(KuiTeam2::kFactionIconUtf8[1]).c_str(), 0));
}

TEST_F(SidePanelTest, BattleModeFromTheMemberViewAndBack) {
    members = {Member("Captain", 0, 100, 90), Member("Second", 3, 50, 40)};
    ShowMembers();
    ASSERT_EQ(p->list()->items().size(), 2u);
    const eng::Vec2 rootAt = p->root()->position();

    // The map id is global, so it is saved here and put back later. Only EXPECT checks stand in
    // between, so a failure there does not skip the restore.
    const int nMap = SubWorld[0].m_nMapID;
    SubWorld[0].m_nMapID = 379;
    h.step();
    EXPECT_TRUE(p->IsTongKimMode());
    EXPECT_FALSE(p->memberView());
    EXPECT_EQ(p->root()->contentSize(), eng::Size(240, KuiTeam2::BATTLE_HEIGHT));
    // The position drops by exactly the height gained. If BATTLE_HEIGHT were 200, y would fall by
    // 50.
    EXPECT_EQ(p->root()->position(), eng::Vec2(rootAt.x, rootAt.y - (KuiTeam2::BATTLE_HEIGHT - 150)));
    EXPECT_EQ(p->taskTab()->titleText(), "Devu Dov");
    EXPECT_EQ(p->taskTab()->contentSize(), eng::Size(240, 30));
    EXPECT_EQ(p->taskTab()->position(), eng::Vec2(0, KuiTeam2::BATTLE_HEIGHT));
    EXPECT_FALSE(p->taskTab()->isTouchEnabled());
    EXPECT_FALSE(p->memberTab()->isVisible());
    EXPECT_FALSE(p->memberTab()->isTouchEnabled());
    EXPECT_FALSE(p->list()->isVisible());
    EXPECT_TRUE(p->gaugeLabel()->isVisible());
    // The score label takes the box below the title tab, which is 30 high.
    EXPECT_EQ(p->gaugeLabel()->dimensions(), eng::Size(240, KuiTeam2::BATTLE_HEIGHT - 30));
    EXPECT_EQ(p->gaugeLabel()->string(), tcvn2utf8(KuiTeam2::ScoreTemplate(), 1));
    EXPECT_EQ(p->gaugeLabel()->string().find("Điểm tích lũy: 0\nGiết người: 0\n"), 0u);
    // No polling meanwhile.
    h.shell.calls.clear();
    // Searching backwards from position 0 matches only at the start of the string, and the blank
    // after the 2 keeps operations such as 20 from matching.
    h.step(3);
    for (const std::string &c : h.shell.Named("TeamOperation"))
        EXPECT_NE(c.rfind("TeamOperation 2 ", 0), 0u) << c;
    // A score replaces the template; the score text empties the hidden list.
    p->UpdateTextGuage("//TONGKIM//12");
    EXPECT_EQ(p->gaugeLabel()->string(), "12");

    h.shell.calls.clear();
    SubWorld[0].m_nMapID = nMap;
    h.step();
    EXPECT_FALSE(p->IsTongKimMode());
    // The view that was open before the battle comes back, not simply the task view.
    EXPECT_TRUE(p->memberView());
    EXPECT_FALSE(p->scoreReceived());
    EXPECT_EQ(p->root()->contentSize(), eng::Size(240, 150));
    EXPECT_EQ(p->root()->position(), rootAt);
    EXPECT_EQ(p->taskTab()->titleText(), "Nhiệm vụ");
    EXPECT_EQ(p->taskTab()->contentSize(), eng::Size(100, 30));
    EXPECT_EQ(p->taskTab()->position(), eng::Vec2(0, 150));
    EXPECT_EQ(p->taskTab()->titleRenderer()->color(), eng::Color3B(255, 255, 255));
    EXPECT_EQ(p->memberTab()->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    EXPECT_TRUE(p->memberTab()->isVisible());
    EXPECT_TRUE(p->memberTab()->isTouchEnabled());
    EXPECT_TRUE(p->taskTab()->isTouchEnabled());
    EXPECT_TRUE(p->list()->isVisible());
    EXPECT_FALSE(p->gaugeLabel()->isVisible());
    EXPECT_EQ(p->gaugeLabel()->string(), "");
    // Coming back to the member view needs no task track, so no query is sent. The exit from the
    // task view further down does send one.
    EXPECT_TRUE(TaskQueries().empty());
    // The member rows, taken away by the score, come back on the polling rhythm.
    EXPECT_TRUE(p->list()->items().empty());
    // The team is unchanged, so the rows return within one refresh interval instead of the full
    // settling time.
    h.step(KuiTeam2::REFRESH_EVERY);
    EXPECT_EQ(p->list()->items().size(), 2u);

    // From the task view, leaving asks for the task track.
    EndTouch(p->taskTab());
    p->SetTongKimMode(true);
    // Entering a second time must not disturb what the first entry saved. A single exit still has
    // to restore the task view.
    p->SetTongKimMode(true);
    h.shell.calls.clear();
    p->SetTongKimMode(false);
    EXPECT_EQ(TaskQueries().size(), 1u);
    EXPECT_TRUE(p->gaugeLabel()->isVisible());
}

TEST_F(SidePanelTest, VietnameseTextsDrawAsUtf8) {
    members = {Member(kHoangDung.c_str(), 0, 100, 100)};
    ShowMembers();
    ASSERT_EQ(p->list()->items().size(), 1u);
    // Each case pairs the expected text with the same text without its accents, so the pictures
    // can show whether the accents were drawn.
    struct Case {
        const char *name;
        eng::Label *label;
        std::string utf8, ascii;
    };
    // "Hoàng Dung" is 10 TCVN3 bytes: cut to 9 and "...".
    const std::vector<Case> cases = {
        {"tab", p->taskTab()->titleRenderer(), "Nhiệm vụ", "Nhiem vu"},
        {"member", Name(0), "Hoàng Dun...", "Hoang Dun..."},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.label, nullptr) << c.name;
        EXPECT_EQ(c.label->string(), c.utf8) << c.name;
        // These bytes are the UTF-8 form of U+FFFD, the character that decoders put in place of
        // bytes they cannot read.
        EXPECT_EQ(c.label->string().find("\xEF\xBF\xBD"), std::string::npos) << c.name;
        const std::vector<unsigned char> shown = Paint(c.label);
        // Two blank pictures would also be equal, so the label must have drawn something before
        // the comparison means anything.
        ASSERT_TRUE(Lit(shown)) << c.name;
        EXPECT_EQ(shown, PaintReference(c.label, c.utf8)) << c.name;
        // A font or conversion that dropped the accents would match the plain text, which this
        // comparison catches.
        EXPECT_NE(shown, PaintReference(c.label, c.ascii)) << c.name;
    }
}

} // namespace
