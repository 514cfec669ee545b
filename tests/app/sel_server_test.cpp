/*
 * Drives the server selection scene from files in the test's folder through to what a confirm or
 * cancel leaves behind. A test writes the server list and the stored choice before it calls
 * Open(), because the scene builds its grid and its selection from them. TapServer or the two
 * callbacks then act on the scene. Results are read from the scene's own selection, the text of
 * the common INI file and the record of scenes asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/sel_server_fixture.h"
#include "base/ini_file.h"
#include "net/account_messages.h"
#include "support/scene_opens.h"

using testsupport::SelServerRoadTest;
using testsupport::ServerListRegion;

namespace {

class SelServerTest : public SelServerRoadTest {};

// Tags run from 0 over the whole list, so the stored 1 means Beta and only that button is
// highlighted.
TEST_F(SelServerTest, ServersAreNumberedAcrossRegionsAndTheStoredChoiceIsHighlighted) {
    ASSERT_TRUE(WriteServers(ThreeServers()));
    ASSERT_TRUE(WriteCommon({{"LastSelServer", {{"ServerIndex", "1"}}}}));
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count(), 3);
    ASSERT_EQ(s->list()->items().size(), 3u);
    const char *titles[] = {"Alpha", "Beta", "Gamma"};
    const char *addresses[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    for (int k = 0; k < 3; ++k) {
        eng::Widget *item = s->list()->items()[k];
        EXPECT_EQ(item->tag(), k);
        EXPECT_EQ(item->stringTag(), addresses[k]);
        ASSERT_EQ(item->children().size(), 1u);
        ASSERT_NE(ButtonOf(s, k), nullptr);
        EXPECT_EQ(ButtonOf(s, k)->titleText(), titles[k]);
    }
    EXPECT_EQ(s->selected(), 1);
    EXPECT_TRUE(Unselected(s, 0));
    EXPECT_TRUE(Selected(s, 1));
    EXPECT_TRUE(Unselected(s, 2));
    EXPECT_EQ(shell.Named("OperationRequest").size(), 0u); // no facade yet
}

// With three servers the valid numbers are 0 to 2. A stored 5 falls back to 0, while -1 is kept
// and means no choice, so confirming must then neither open a scene nor change the file.
TEST_F(SelServerTest, AStoredNumberOutOfRangeSelectsTheFirstAndMinusOneNone) {
    ASSERT_TRUE(WriteServers(ThreeServers()));
    ASSERT_TRUE(WriteCommon({{"LastSelServer", {{"ServerIndex", "5"}}}}));
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    // the number becomes 0 after the grid is built, so no button was coloured for it
    EXPECT_EQ(s->selected(), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(Unselected(s, k));
    TapServer(s, 0); // the selected one: confirms at once
    EXPECT_EQ(Asked(SceneNames::kLogin), 1);

    ASSERT_TRUE(WriteCommon({{"LastSelServer", {{"ServerIndex", "-1"}}}}));
    s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->selected(), -1);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(Unselected(s, k));
    const std::string before = CommonText();
    // The confirm above left a login request in the record. It has to be emptied here, or the
    // check for no opened scenes would fail on that old entry.
    testsupport::ClearSceneTable();
    s->mainLoginCallback(nullptr);
    EXPECT_TRUE(testsupport::OpenedSceneNames().empty());
    EXPECT_EQ(CommonText(), before);
}

TEST_F(SelServerTest, ATapMovesTheHighlightAndASecondOneConfirms) {
    ASSERT_TRUE(WriteServers(ThreeServers()));
    ASSERT_TRUE(WriteCommon({{"LastSelServer", {{"ServerIndex", "0"}}}}));
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    TapServer(s, 2);
    EXPECT_EQ(s->selected(), 2);
    EXPECT_TRUE(Unselected(s, 0));
    EXPECT_TRUE(Unselected(s, 1));
    EXPECT_TRUE(Selected(s, 2));
    EXPECT_EQ(Asked(SceneNames::kLogin), 0);

    TapServer(s, 2);
    EXPECT_EQ(Asked(SceneNames::kLogin), 1);
    KIniFile ini;
    // Kept in a named string because the pointer and the size passed to LoadFromBuffer must come
    // from the same live text.
    const std::string text = CommonText();
    ASSERT_TRUE(ini.LoadFromBuffer(text.data(), text.size()));
    // The default passed below is -1 too, so a missing key cannot pass for the expected 2.
    int index = -1;
    ini.GetInteger("LastSelServer", "ServerIndex", -1, &index);
    char name[64], address[64];
    ini.GetString("LastSelServer", "ServerName", "", name, sizeof(name));
    ini.GetString("LastSelServer", "ServerAddress", "", address, sizeof(address));
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(name, "Gamma");
    EXPECT_STREQ(address, "10.0.0.3");
}

TEST_F(SelServerTest, TheStoredAddressIsCutTo63Characters) {
    std::string longAddress(100, '7');
    ASSERT_TRUE(WriteServers({{{{"Long", longAddress, ""}}}}));
    ASSERT_TRUE(WriteCommon({{"LastSelServer", {{"ServerIndex", "0"}}}}));
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    s->mainLoginCallback(nullptr);
    KIniFile ini;
    const std::string text = CommonText();
    ASSERT_TRUE(ini.LoadFromBuffer(text.data(), text.size()));
    // Larger than the 100 characters in the list, so a result of 63 shows the cut made when the
    // choice was stored, not one made by this read.
    char address[128];
    ini.GetString("LastSelServer", "ServerAddress", "", address, sizeof(address));
    EXPECT_EQ(std::string(address), longAddress.substr(0, 63));
}

TEST_F(SelServerTest, CancelGoesBackWithoutTouchingTheChoice) {
    ASSERT_TRUE(WriteServers(ThreeServers()));
    ASSERT_TRUE(WriteCommon({{"LastSelServer", {{"ServerIndex", "1"}, {"ServerName", "Beta"}}}}));
    const std::string before = CommonText();
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    // A value other than -1 is planted so that the check below proves that cancel resets it.
    m_ClientChoices.nServerIndex = 4;
    s->mainCancelCallback(nullptr);
    EXPECT_EQ(m_ClientChoices.nServerIndex, -1);
    EXPECT_EQ(CommonText(), before);
    EXPECT_EQ(Asked(SceneNames::kStart), 1);
}

TEST_F(SelServerTest, ThreeServersARow) {
    std::vector<testsupport::ServerListEntry> entries;
    for (int i = 0; i < 7; ++i)
        entries.push_back({"S" + std::to_string(i), "10.0.1." + std::to_string(i), ""});
    ASSERT_TRUE(WriteServers({{entries}}));
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count(), 7);
    std::vector<eng::Vec2> at;
    for (int k = 0; k < 7; ++k)
        at.push_back(CentreOf(ButtonOf(s, k)));
    for (int row : {0, 3, 6}) {
        SCOPED_TRACE(row);
        // The second condition ends a short row: for row 6, col 1 gives 7 and nothing is compared.
        // For row 3, col 2 compares server 5, which must lie 400 to the right of server 3.
        for (int col = 1; col < 3 && row + col < 7; ++col) {
            EXPECT_NEAR(at[row + col].y, at[row].y, 0.01);
            EXPECT_NEAR(at[row + col].x - at[row].x, col * 200.f, 0.01);
        }
    }
    // y grows upwards, so each later row has the smaller y, here by more than 59.
    EXPECT_LT(at[3].y, at[0].y - 59);
    EXPECT_LT(at[6].y, at[3].y - 59);
    EXPECT_NEAR(at[6].x, at[0].x, 0.01);
}

TEST_F(SelServerTest, AHugeRegionCountGivesTheServersOfTheRegionsThere) {
    // One region with two servers is written, but the count given beside it is the largest 32-bit
    // int. The scene must stop at the regions that exist.
    ASSERT_TRUE(WriteServers({{{{"Alpha", "10.0.0.1", ""}, {"Beta", "10.0.0.2", ""}}}}, 2147483647));
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count(), 2);
}

TEST_F(SelServerTest, NoListGivesAnEmptyGridThatConfirmsNothing) {
    KuiSelServer *s = Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count(), 0);
    s->mainLoginCallback(nullptr);
    EXPECT_EQ(Asked(SceneNames::kLogin), 0);
    s->mainCancelCallback(nullptr);
    EXPECT_EQ(Asked(SceneNames::kStart), 1);
}

} // namespace
