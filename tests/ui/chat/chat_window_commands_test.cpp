/*
 * Feeds the server's command words into the main scene as arriving channel messages and checks
 * what they change. Panels are looked up by tag, and the scene's open flags have to agree with the
 * children really present. Other commands show their effect in the facade's record of calls, the
 * global flag map or the player's character. The commands run directly in the call, with no
 * network and no frame step between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_globals.h"
#include "core/world/core_shell_ids.h"
#include "platform/engine/layer.h"
#include "scene/game_world.h"
#include "support/chat_strip.h"
#include "support/chat_channel_writer.h"
#include "support/files.h"
#include "support/item_window_layouts.h"
#include "support/market_layouts.h"
#include "support/picture_writers.h"
#include "support/scene_harness.h"
#include "support/solid_sprite.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/server_command.h"
#include "ui/trade/market.h"

namespace {

// The server's window commands on the main scene: panels by tag, the side panel's record.
class ChatWindowCommands : public ::testing::Test {
public:
    testsupport::SceneHarness h;
    GameWorld *w = nullptr;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        h.pak.AddFile(testsupport::ChatChannelWriter::GbkPath(), testsupport::ChatChannelWriter().Bytes());
        // The market and the bag it opens beside it.
        testsupport::MergeLayouts(h.layout, testsupport::ItemWindowLayouts());
        testsupport::MergeLayouts(h.layout, testsupport::MarketLayouts());
        // The pak entry is added under the GBK form of the path with A to Z lowered. Bytes of 0x80
        // and above fall outside the range and pass unchanged.
        std::string close = utf2gbk(KuiMarket::kClose);
        for (char &c : close)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        h.pak.AddWhole(close,
                       testsupport::SolidFrameSprite(30, 30, 0, 0, {{{90, 0, 0}, 30, 30}, {{0, 90, 0}, 30, 30}}));
        ASSERT_NE(h.Build(), nullptr);
        // The background is a loose PNG in the pak's directory and has to be there before a test
        // opens the market. Its 600 * 500 * 4 = 1,200,000 bytes are all 70, alpha included.
        testsupport::Picture pic;
        pic.width = 600, pic.height = 500;
        pic.rgba.assign(600 * 500 * 4, 70);
        ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(KuiMarket::kBackground), testsupport::EncodePng(pic)));
        w = testsupport::SceneHarness::game();
        ASSERT_NE(w, nullptr);
    }
    // The flag map is global and outlives the scene, so flags left in it would show up in the next
    // test.
    void TearDown() override { m_mapFlagMap.clear(); }
    void Command(const char *pWord, const std::string &text) {
        w->ChannelMessageArrival(-1, pWord, text.c_str(), static_cast<int>(text.size()), "", 0, true);
    }
};

TEST_F(ChatWindowCommands, MarketOpensTheBagOnceAndIsMadeAnew) {
    const int nModal = w->m_nModalCount;
    Command("//OPENWINDOW//", "Market");
    eng::Node *pBag = w->childByTag(GW_TAG_ITEM);
    eng::Node *pMarket = w->childByTag(GW_TAG_MARKET);
    ASSERT_NE(pBag, nullptr);
    ASSERT_NE(dynamic_cast<KuiMarket *>(pMarket), nullptr);
    // The extra reference keeps the first market alive after it is replaced. Its parent can then
    // still be read, and the new panel cannot be given the same address, which would spoil the
    // comparison of pointers.
    pMarket->retain();
    Command("//OPENWINDOW//", "Market");
    EXPECT_EQ(w->childByTag(GW_TAG_ITEM), pBag);
    EXPECT_NE(w->childByTag(GW_TAG_MARKET), nullptr);
    EXPECT_NE(w->childByTag(GW_TAG_MARKET), pMarket);
    EXPECT_EQ(pMarket->parent(), nullptr);
    pMarket->release();
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_MARKET));
    // Two openings raise the count by one, not two: the replaced market gave its share back.
    EXPECT_EQ(w->m_nModalCount, nModal + 1);
    EXPECT_EQ(w->childByTag(GW_TAG_MARKET)->zOrder(), GameWorld::HUD_Z);
}

TEST_F(ChatWindowCommands, LaddersReplaceTheOpenOne) {
    // Without the ladder pictures no new panel is made: the open one goes, its flag follows.
    for (const char *pWord : {"//OPENWINDOW//", "//SHOWLADDER//"}) {
        // A plain layer under the ladder's tag plays the open panel. It is retained so that its
        // parent can be checked after the command has removed it.
        eng::Layer *pOld = eng::Layer::create();
        pOld->retain();
        w->addChild(pOld, GameWorld::HUD_Z, GW_TAG_RANK_INFO);
        w->SetPanelOpen(GW_TAG_RANK_INFO, true);
        Command(pWord, std::strcmp(pWord, "//OPENWINDOW//") == 0 ? "RANKINFO" : "");
        EXPECT_EQ(pOld->parent(), nullptr) << pWord;
        pOld->release();
        // The flag is compared with the child itself, so the check holds whether or not a new
        // panel was made.
        EXPECT_EQ(w->IsPanelOpen(GW_TAG_RANK_INFO), w->childByTag(GW_TAG_RANK_INFO) != nullptr) << pWord;
    }
}

TEST_F(ChatWindowCommands, TaskReloadTrackReachesTheSidePanelWithTheJournalClosed) {
    auto *pTeam = dynamic_cast<KuiTeam2 *>(w->childByTag(GW_TAG_TEAM2));
    ASSERT_NE(pTeam, nullptr);
    ASSERT_FALSE(w->IsPanelOpen(GW_TAG_TASK_INFO));
    // The side panel asks the task-track lines anew; nothing else asks them.
    const std::string query = "OperationRequest " + std::to_string(CORE_OP_QUERY_TASK_TRACK) + " 0 0";
    auto asked = [&] {
        const auto ops = h.shell.Named("OperationRequest");
        return std::count(ops.begin(), ops.end(), query);
    };
    // The scene may have asked for the lines while it was built, so the record is emptied before
    // counting.
    h.shell.calls.clear();
    Command("//TASKRELOAD//", "INDEX");
    Command("//TASKRELOAD//", "INFO");
    EXPECT_EQ(asked(), 0);
    Command("//TASKRELOAD//", "TRACK");
    EXPECT_EQ(asked(), 1);
    // The reload reaches the side panel without opening the journal.
    EXPECT_EQ(w->childByTag(GW_TAG_TASK_INFO), nullptr);
}

TEST_F(ChatWindowCommands, FlagMapAndInstantSprite) {
    // One flag is put in first, so that there is something to clear: a command starting with -2
    // empties the whole map.
    m_mapFlagMap.push_back(KFlagMap{7, 1, "x", 1, 2});
    Command("//SETFLAGMAP//", "-2,0,0,0,");
    EXPECT_TRUE(m_mapFlagMap.empty());

    ASSERT_TRUE(Player && Npc);
    const int nKeep = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    // The index must name a usable slot from 1 to MAX_NPC - 1. An index of 0, for example, gives
    // slot 1, and the old value is put back at the end because Player is global.
    const int n = nKeep >= 1 && nKeep < MAX_NPC ? nKeep : 1;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = n;
    // The text before # is the sprite's path, here 300 letters, and the stored name is held to the
    // limit. The next command has nothing before #, which must empty the name and not leave the
    // long one.
    Command("//INSTANTSPR//", std::string(300, 'a') + "#1,2");
    EXPECT_LE(std::strlen(Npc[n].m_DataRes.m_SpecialSpr.m_szName), static_cast<size_t>(SERVER_CMD_SPR_PATH_MAX));
    Command("//INSTANTSPR//", "#1,2");
    EXPECT_EQ(Npc[n].m_DataRes.m_SpecialSpr.m_szName[0], 0);
    Player[CLIENT_PLAYER_INDEX].m_nIndex = nKeep;
    // No line is shown for any of them.
    EXPECT_TRUE(testsupport::StripRows(w->m_pChatList).empty());
}

} // namespace
