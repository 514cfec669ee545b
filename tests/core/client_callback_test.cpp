/*
 * Feeds notification ids and two raw parameters to CoreDataChanged and compares the text log of
 * the fake game world with the scene calls each id should cause. The path under test runs from
 * CoreDataChanged through a global function pointer to g_ClientCallback and on to the scene. The
 * fixture fills the global pools and registers the callback before each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "support/core_pools.h"
#include "support/core_fakes.h"

namespace {

using Calls = std::vector<std::string>;

// Every notification goes through the registered callback into the main scene's fake.
class Notifications : public ::testing::Test {
protected:
    // m_Pools is built before this body runs, so Player already exists here. Index 10 gives the
    // client player an NPC, which the channel notification needs.
    Notifications() {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 10;
        l_pDataChangedNotifyFunc = &g_ClientCallback;
    }
    ~Notifications() override { l_pDataChangedNotifyFunc = nullptr; }

    static uintptr_t P(const void *p) { return reinterpret_cast<uintptr_t>(p); }
    static std::string N(const void *p) { return std::to_string(testsupport::FakeGameWorld::Ptr(p)); }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
};

TEST_F(Notifications, DroppedWithoutCallbackOrScene) {
    KSystemMessage msg{};
    {
        testsupport::FakeGameWorld world;
        l_pDataChangedNotifyFunc = nullptr;
        CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, P(&msg), 0);
        EXPECT_EQ(world.calls, Calls{});
        l_pDataChangedNotifyFunc = &g_ClientCallback;
        CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, P(&msg), 0);
        EXPECT_EQ(world.calls, Calls{"AMessageArrival " + N(&msg) + " 0"});
    }
    // No main scene: nothing is kept for later.
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, P(&msg), 0);
    // This world is made after the last message was sent, so a queued message would show up in its
    // log ahead of the team entry.
    testsupport::FakeGameWorld world;
    CoreDataChanged(CORE_NOTIFY_TEAM_CHANGED, 0, 0);
    EXPECT_EQ(world.calls, Calls{"UpdateDataTeam 0"});
}

TEST_F(Notifications, Dispatch) {
    KSystemMessage msg{};
    KUiSkillData skill{65539, 42, 3};
    KUiPlayerTeam team{};
    int info = 0;
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape. The byte B8 is expected back as C3 A1, so the text is re-encoded on its way to the
    // scene.
    const char track[] = "\xB8"
                         "b";
    struct {
        const char *what;
        unsigned int id;
        uintptr_t p1;
        intptr_t p2;
        // Matters for id 7: with p1 at 5 and the inventory open, a nonzero p2 removes that item
        // and 0 refreshes the display; p1 at 4 or a closed inventory yields no call.
        bool inventory;
        Calls want;
    } cases[] = {
        {"message", 32, P(&msg), 0, false, {"AMessageArrival " + N(&msg) + " 0"}},
        {"message without text", 32, 0, 5, false, {}},
        {"left skill", 4, P(&skill), 0, false, {"SetSubSkillInfo 0 42 0"}},
        {"left skill, p2 set", 4, P(&skill), 1, false, {}},
        {"left skill, no record", 4, 0, 0, false, {}},
        {"item removed", 7, 5, 1234, true, {"RemoveConfirmedItem 1234"}},
        {"inventory refresh", 7, 5, 0, true, {"UpdateItem null"}},
        {"other removal", 7, 4, 1234, true, {}},
        {"inventory closed", 7, 5, 1234, false, {}},
        {"team", 12, P(&team), 0, false, {"UpdateDataTeam " + N(&team), "QueryAllChannel"}},
        {"no team", 12, 0, 0, false, {"UpdateDataTeam 0"}},
        {"info without parameter", 24, P(&info), 0, false, {}},
        {"info", 24, P(&info), 7, false, {"CreatDialog2 " + N(&info) + " 7"}},
        {"trade state", 17, static_cast<uintptr_t>(-3), 0, false, {"UpdateTradeOperData -3"}},
        {"task track",
         49,
         P(track),
         0,
         false,
         {"UpdateTaskTrack \xC3\xA1"
          "b"}},
        {"task track without text", 49, 0, 0, false, {}},
        {"shop", 19, 0, 0, false, {"OpenNpcShop 0"}},
        {"currency shop", 65, 0, 0, false, {"OpenNpcShop 1"}},
        {"ladder", 40, 9, static_cast<intptr_t>(P(&info)), false, {"NewIndexArrive 9 " + N(&info) + " 1"}},
        {"skill", 10, P(&skill), 0, false, {"UpdateSkill " + N(&skill)}},
        {"id 0", 0, 1, 1, true, {}},
        {"id 5", 5, 1, 1, true, {}},
        {"id 8", 8, 1, 1, true, {}},
        {"id 46", 46, 1, 1, true, {}},
        {"id 67", 67, 1, 1, true, {}},
        {"id max", 0xFFFFFFFFu, 1, 1, true, {}},
    };
    testsupport::FakeGameWorld world;
    for (auto &c : cases) {
        world.calls.clear();
        world.bInventoryOpen = c.inventory;
        CoreDataChanged(c.id, c.p1, c.p2);
        // Whole lists are compared, so order counts as well: with a team record, UpdateDataTeam
        // must come before QueryAllChannel.
        EXPECT_EQ(world.calls, c.want) << c.what;
    }
}

// The ids that are neither raised nor dispatched reach no scene call, whatever they carry.
TEST_F(Notifications, UnusedIdsReachNothing) {
    testsupport::FakeGameWorld world;
    for (unsigned int id : {5u, 8u, 11u, 13u, 14u, 20u, 25u, 26u, 27u, 28u, 29u, 30u, 31u, 36u, 37u, 38u, 39u, 46u}) {
        for (bool bInventory : {false, true}) {
            world.calls.clear();
            world.bInventoryOpen = bInventory;
            CoreDataChanged(id, 1, 1);
            EXPECT_TRUE(world.calls.empty()) << "id " << id;
        }
    }
}

TEST_F(Notifications, ChannelsFollowTheOwnFaction) {
    testsupport::FakeGameWorld world;
    // Faction 0 counts as a faction, so of these three values -1 alone suppresses the query.
    for (int faction : {-1, 0, 3}) {
        world.calls.clear();
        Player[CLIENT_PLAYER_INDEX].m_cFaction.m_nCurFaction = faction;
        CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
        EXPECT_EQ(world.calls, faction >= 0 ? Calls{"QueryAllChannel"} : Calls{}) << faction;
    }
    // Without the player's NPC there is no faction to read.
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    world.calls.clear();
    // Faction 3 is still set from the loop, so only the NPC index of 0 can be what holds the query
    // back.
    CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
    EXPECT_EQ(world.calls, Calls{});
}

} // namespace
