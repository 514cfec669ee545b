/*
 * Tests the ranking panel, from the texts it makes out of raw values to ladder lists and results
 * arriving from the server. A list of ladders comes from Ui/ladderid.ini, a description text or a
 * server list; selecting a row sends a request, and the records that arrive fill the rows a frame
 * later and go to KLadderCache. The ladder tables are static, so the fixture empties them around a
 * test. The last test sends the same kind of data through the network handlers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell_ids.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "platform/engine/button.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image_view.h"
#include "platform/engine/label.h"
#include "platform/engine/layout.h"
#include "platform/engine/list_view.h"
#include "platform/engine/sprite.h"
#include "scene/game_world.h"
#include "support/chat_msg_writer.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/scene_harness.h"
#include "support/task_kit.h"
#include "ui/social/ladder_cache.h"
#include "ui/social/rank_info.h"

namespace {

using testsupport::SceneHarness;

// The static text functions return TCVN bytes, so expected values pass through here. Labels read
// back through Cell are compared with plain UTF-8 literals instead.
std::string Tcvn(const char *utf8) {
    return g_Utf8ToTcvn(utf8);
}

KRankMessage Rec(const std::string &name, int nValue, int nKind = 0) {
    KRankMessage r;
    std::memset(&r, 0, sizeof r);
    // At most one byte less than the field is copied. The record was zeroed before, so the name
    // stays terminated even when it is cut.
    std::memcpy(r.szMsg, name.data(), std::min(name.size(), sizeof r.szMsg - 1));
    r.cSortFlag = static_cast<uint16_t>(nKind);
    r.nValueAppend = nValue;
    return r;
}

KRankIndexNode Ladder(int nId, const char *pUnit, int nFlags = 1) {
    KRankIndexNode n;
    std::memset(&n, 0, sizeof n);
    n.usIndexId = static_cast<uint16_t>(nId);
    n.bValueAppened = static_cast<uint8_t>(nFlags);
    std::strcpy(n.szUnit, pUnit);
    return n;
}

// The ladder tables are the panel's process-wide statics: every test starts and ends with none.
void ClearLadders() {
    KuiRankInfo::m_IndexData.Clear();
    KuiRankInfo::m_RankData.Clear();
    KuiRankInfo::m_IndexIDIni.Clear();
    KuiRankInfo::m_bIsIndexDataChange = 0;
    KuiRankInfo::m_bIsRankDataChange = 0;
}

class RankInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLadders();
        ASSERT_TRUE(h.ok());
        // Layouts, pictures and the ladder file must all be in place before h.Build() creates the
        // game.
        testsupport::MergeLayouts(h.layout, testsupport::TaskLayouts());
        ASSERT_TRUE(testsupport::WriteTaskAssets(h.pak.dir().path(), h.pak));
        ASSERT_TRUE(eng::FileUtils::instance().createDirectory(h.pak.dir().file("UserData/Temp")));
        ASSERT_TRUE(
            testsupport::WriteFile(h.pak.dir().file("Ui/ladderid.ini"),
                                   testsupport::IniText({{"Main", {{"List", "3"}}},
                                                         {"0", {{"Name", "Cap"}, {"Unit", "x"}, {"ID", "26"}}},
                                                         {"1", {{"Name", "Caption"}}},
                                                         {"2", {{"Name", "Card"}, {"ID", "10000"}}},
                                                         {"7", {{"Name", "Bay"}, {"Unit", "x"}, {"ID", "7"}}}})));
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        if (panel)
            panel->release();
        ClearLadders();
    }
    // Fetches the panel open now and holds a reference to it, dropping the one held before. The
    // lookup comes before the frame, so a panel must already be in the world when this is called;
    // otherwise the result is null.
    KuiRankInfo *Panel() {
        if (panel)
            panel->release();
        panel = dynamic_cast<KuiRankInfo *>(w->childByTag(GW_TAG_RANK_INFO));
        if (panel)
            panel->retain();
        h.step();
        return panel;
    }
    std::vector<std::string> IndexRows() const {
        std::vector<std::string> v;
        for (size_t i = 0; i < panel->indexList()->items().size(); ++i)
            v.push_back(panel->IndexButton(static_cast<int>(i))->titleText());
        return v;
    }
    // Gives "-" when the row or the label is absent, which an empty label would not.
    std::string Cell(int nRow, int nTag) const {
        eng::Widget *row = panel->rankList()->itemAt(nRow);
        auto *l = row ? dynamic_cast<eng::Label *>(row->childByTag(nTag)) : nullptr;
        return l ? l->string() : "-";
    }
    std::vector<std::string> LadderRequests() const {
        std::vector<std::string> v;
        // The 26 is the operation number, not a ladder. The prefix is 20 characters long, so
        // "OperationRequest 26 25 0" is returned as "25 0".
        for (const std::string &c : h.shell.Named("OperationRequest"))
            if (c.rfind("OperationRequest 26 ", 0) == 0)
                v.push_back(c.substr(20));
        return v;
    }

    SceneHarness h;
    GameWorld *w = nullptr;
    KuiRankInfo *panel = nullptr;
};

TEST(RankTexts, ValuesNamesAndTheBattleCard) {
    // Some ids share a ladder: 41 is asked for as 40 and 26 as 25. -1 becomes 65535, its value in
    // 16 unsigned bits.
    EXPECT_EQ(KuiRankInfo::MapLadderId(40), 40);
    EXPECT_EQ(KuiRankInfo::MapLadderId(41), 40);
    EXPECT_EQ(KuiRankInfo::MapLadderId(26), 25);
    EXPECT_EQ(KuiRankInfo::MapLadderId(-1), 65535);
    struct Case {
        KRankIndexNode ladder;
        int value;
        const char *expect;
    };
    const std::string giay = Tcvn("giây");
    // Money is divided without rounding, so 25000 gives 2. Levels wrap at 200, but a multiple
    // shows 200 and not 0: 400 gives 200, 401 gives 1. Seconds split up as 3725 = 3600 + 2 x 60 +
    // 5. An empty unit or a flag of 0 leaves the bare number, even for a level ladder.
    const Case cases[] = {
        {Ladder(2, "x"), 10000, "10000 lượng"},
        {Ladder(2, "x"), 25000, "2 vạn"},
        {Ladder(30, "x"), 400, "Cấp 200"},
        {Ladder(30, "x"), 401, "Cấp 1"},
        {Ladder(9, giay.c_str()), 3725, "1 giờ 2 phút 5 giây"},
        {Ladder(9, "x"), 12, "12 x"},
        {Ladder(30, ""), 401, "401"},
        {Ladder(30, "x", 0), 401, "401"},
        // Money up to 10000 in silver, above it in ten-thousands; ids 2 and 40..54.
        {Ladder(2, "x"), 9999, "9999 lượng"},
        {Ladder(2, "x"), 10001, "1 vạn"},
        {Ladder(40, "x"), 5, "5 lượng"},
        {Ladder(54, "x"), 20000, "2 vạn"},
        {Ladder(55, "x"), 20000, "20000 x"},
        // Levels modulo 200; ids 1 and 25..39.
        {Ladder(1, "x"), 5, "Cấp 5"},
        {Ladder(24, "x"), 200, "200 x"},
        {Ladder(25, "x"), 200, "Cấp 200"},
        {Ladder(39, "x"), 201, "Cấp 1"},
        {Ladder(9, giay.c_str()), 3599, "0 giờ 59 phút 59 giây"},
        {Ladder(9, giay.c_str()), 3600, "1 giờ 0 phút 0 giây"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KuiRankInfo::ValueText(&c.ladder, c.value), Tcvn(c.expect)) << c.expect;
    // Without a ladder there is no unit or rule to apply, so the number stands alone.
    EXPECT_EQ(KuiRankInfo::ValueText(nullptr, 5), "5");

    // A name of 30 characters is cut to 22 plus three dots; one of 21 is left whole.
    EXPECT_EQ(KuiRankInfo::ShownName(std::string(30, 'a').c_str(), 1024), std::string(22, 'a') + "...");
    EXPECT_EQ(KuiRankInfo::ShownName(std::string(21, 'a').c_str(), 1024), std::string(21, 'a'));
    // The sign picks the side and the size the title: -3 has both, 7 has a side but no title, 0
    // has neither. INT32_MIN is tried because it has no positive counterpart in 32 bits.
    EXPECT_EQ(KuiRankInfo::BattleNameLine(-3), Tcvn("Kim Phó Tướng"));
    EXPECT_EQ(KuiRankInfo::BattleNameLine(7), Tcvn("Tống"));
    EXPECT_EQ(KuiRankInfo::BattleNameLine(0), Tcvn("Binh sĩ"));
    EXPECT_EQ(KuiRankInfo::BattleNameLine(INT32_MIN), Tcvn("Kim"));
    EXPECT_EQ(KuiRankInfo::BattlePlaceText(123456789), Tcvn("Hạng: 123456789..."));
    EXPECT_EQ(KuiRankInfo::BattlePlaceText(0), Tcvn("Hạng: ?"));
}

TEST_F(RankInfoTest, DefaultIndexFromTheDataFile) {
    w->OpenRankInfo();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_RANK_INFO));
    EXPECT_EQ(IndexRows(), (std::vector<std::string>{"Cap", "Caption", "Card"}));
    // Row 1 is the caption: green and not touchable, so it cannot be chosen as a ladder.
    EXPECT_EQ(panel->IndexButton(1)->titleRenderer()->color(), eng::Color3B(0, 255, 0));
    EXPECT_FALSE(panel->IndexButton(1)->isTouchEnabled());
    // Opening the panel asks for nothing; a request goes out when a row is selected.
    EXPECT_TRUE(LadderRequests().empty());

    // Row 0 has ID 26 in the file, and the request carries the mapped id 25.
    panel->SelectIndexRow(0);
    EXPECT_EQ(LadderRequests(), std::vector<std::string>{"25 0"});
    EXPECT_EQ(panel->IndexButton(0)->titleRenderer()->color(), eng::Color3B(255, 255, 0));
    // Selecting the row that is already selected must not ask again.
    panel->SelectIndexRow(0);
    EXPECT_EQ(LadderRequests().size(), 1u);

    // The battle card, without a request: every value absent.
    panel->SelectIndexRow(2);
    EXPECT_EQ(LadderRequests().size(), 1u);
    ASSERT_EQ(panel->rankList()->items().size(), 1u);
    EXPECT_EQ(Cell(0, 2), "Binh sĩ");
    EXPECT_EQ(Cell(0, 3), "Hạng: ?");
    EXPECT_EQ(Cell(0, 4), "0 tích lũy");
    EXPECT_EQ(Cell(0, 5), "0 công trạng");
    auto *icon = dynamic_cast<eng::ImageView *>(panel->rankList()->itemAt(0)->childByTag(1));
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->scale(), 0.4f); // the unknown-skill picture at "UnknownScale"

    // Back to the first ladder: asked again.
    h.step();
    panel->SelectIndexRow(0);
    EXPECT_EQ(LadderRequests(), (std::vector<std::string>{"25 0", "25 0"}));
    w->closeRankInfoCallback(nullptr);
}

TEST_F(RankInfoTest, BattleCardFromTaskValues) {
    // 251 gives the side and title, 252 the points and 254 the place. 250 is negative here and its
    // size alone is shown, as 120.
    h.shell.taskValues = {{162, 3}, {250, -120}, {251, -3}, {252, 45}, {254, 123456789}};
    w->OpenRankInfo();
    ASSERT_NE(Panel(), nullptr);
    panel->SelectIndexRow(2);
    EXPECT_EQ(Cell(0, 2), "Kim Phó Tướng");
    EXPECT_EQ(Cell(0, 3), "Hạng: 123456789...");
    EXPECT_EQ(Cell(0, 4), "45 tích lũy");
    EXPECT_EQ(Cell(0, 5), "120 công trạng");
    auto *icon = dynamic_cast<eng::ImageView *>(panel->rankList()->itemAt(0)->childByTag(1));
    ASSERT_NE(icon, nullptr);
    // The icon stands at 0.8 here, against 0.4 for the card without values.
    EXPECT_FLOAT_EQ(icon->scale(), 0.8f);
    h.shell.taskValues.clear();
}

TEST_F(RankInfoTest, DescriptionLaddersAndTheirResults) {
    // The text starts with the number of ladders, then gives each as #id&name&unit&. The first has
    // an empty unit, the second counts seconds.
    const std::string text = "2 #7&" + Tcvn("Đấu") + "&& #9&Nhanh&" + Tcvn("giây") + "&";
    w->OpenRankInfoWithText(text.c_str());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(IndexRows(), (std::vector<std::string>{"Đấu", "Nhanh"}));
    panel->SelectIndexRow(1);
    EXPECT_EQ(LadderRequests(), std::vector<std::string>{"9 0"});

    std::vector<KRankMessage> recs = {Rec("", 1), Rec("Binh", 3725, 0), Rec(std::string(30, 'n'), 60, 99)};
    // The ladder id is in the upper 16 bits and the number of records in the lower 16, so this is
    // ladder 9 with 3 records.
    w->NewRankArrive(9u << 16 | 3u, recs.data());
    EXPECT_TRUE(panel->rankList()->items().empty()); // the view follows one frame later
    h.step();
    // The record without a name is skipped and takes no place: Binh is second in the data but
    // shown as 01.
    ASSERT_EQ(panel->rankList()->items().size(), 2u);
    EXPECT_EQ(Cell(0, 2), "Binh");
    EXPECT_EQ(Cell(0, 3), "01");
    EXPECT_EQ(Cell(0, 4), "1 giờ 2 phút 5 giây");
    EXPECT_EQ(Cell(1, 2), std::string(22, 'n') + "...");
    EXPECT_EQ(Cell(1, 3), "02");
    EXPECT_EQ(Cell(1, 4), "0 giờ 1 phút 0 giây");
    auto *place = dynamic_cast<eng::Label *>(panel->rankList()->itemAt(0)->childByTag(3));
    EXPECT_EQ(place->color(), eng::Color3B(255, 218, 52));

    // A result for another ladder changes nothing on screen but is kept.
    std::vector<KRankMessage> other = {Rec("X", 1)};
    w->NewRankArrive(5u << 16 | 1u, other.data());
    h.step();
    EXPECT_EQ(panel->rankList()->items().size(), 2u);
    std::vector<KRankMessage> back;
    EXPECT_TRUE(KLadderCache::Load(5, back));
    EXPECT_TRUE(KLadderCache::Load(9, back));
    // The cache keeps all three records, the nameless one included. The list already held ladder
    // 5's record, so 3 and not 4 shows that Load replaces its contents.
    EXPECT_EQ(back.size(), 3u);
}

TEST_F(RankInfoTest, ServerListAndEmptyRecords) {
    KRankIndex list[2] = {{1, 1, 7}, {1, 1, 8}};
    w->NewIndexArrive(2, list, true);
    ASSERT_NE(Panel(), nullptr);
    // Ladder 7 has its section; 8 has none and becomes a caption.
    EXPECT_EQ(IndexRows(), (std::vector<std::string>{"Bay", ""}));
    EXPECT_FALSE(panel->IndexButton(1)->isTouchEnabled());
    panel->SelectIndexRow(0);
    EXPECT_EQ(LadderRequests(), std::vector<std::string>{"7 0"});
    // Ten records without a name leave the list empty, whatever their values are.
    std::vector<KRankMessage> empty(10, Rec("", 5));
    w->NewRankArrive(7u << 16 | 10u, empty.data());
    h.step();
    EXPECT_TRUE(panel->rankList()->items().empty());
    // A second list replaces the panel.
    KuiRankInfo *first = panel;
    w->NewIndexArrive(1, list, true);
    // The fixture still holds the old panel while the new one is created, so the two cannot share
    // an address and the comparison is meaningful.
    EXPECT_NE(Panel(), first);
    EXPECT_EQ(IndexRows(), (std::vector<std::string>{"Bay"}));
}

TEST_F(RankInfoTest, ServerListAndResultThroughTheHandlers) {
    g_InitProtocol();
    // The callback pointer is global, so the previous one is kept here and put back on the last
    // line.
    IClientCallback *pOld = l_pDataChangedNotifyFunc;
    l_pDataChangedNotifyFunc = &g_ClientCallback;
    std::vector<uint8_t> list = testsupport::WriteLadderList(2, {7, 8});
    g_ProtocolProcess.ProcessNetMsg(list.data());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(IndexRows(), (std::vector<std::string>{"Bay", ""}));
    panel->SelectIndexRow(0);
    EXPECT_EQ(LadderRequests(), std::vector<std::string>{"7 0"});
    // The nameless record in the middle is dropped, which moves Binh up to the second row.
    std::vector<uint8_t> result =
        testsupport::WriteLadderResult(7, {{"Kiem", 0, 0, 42}, {"", 0, 0, 1}, {"Binh", 0, 0, 9}});
    g_ProtocolProcess.ProcessNetMsg(result.data());
    h.step();
    ASSERT_EQ(panel->rankList()->items().size(), 2u);
    EXPECT_EQ(Cell(0, 2), "Kiem");
    // Ladder 7 is neither a money nor a level ladder and its unit is not seconds, so the value is
    // followed by the unit from section 7.
    EXPECT_EQ(Cell(0, 4), "42 x");
    EXPECT_EQ(Cell(1, 2), "Binh");
    std::vector<KRankMessage> back;
    EXPECT_TRUE(KLadderCache::Load(7, back));
    l_pDataChangedNotifyFunc = pOld;
}

} // namespace
