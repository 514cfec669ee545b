#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "base/code_page.h"
#include "core/world/client_protocol.h"
#include "game_test_helpers.h"
#include "game_world_fixture.h"
#include "support/item_msg_writer.h"
#include "support/player_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "support/world_msg_writer.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

using namespace toolstest;
using devserver::World;

namespace {

class GameWorld : public ::testing::Test {
protected:
    GameWorld() : events(""), desc(GameTestWorld()) {
        g_InitProtocol();
        Make();
    }
    void Make(int dropOne = -1) { world.reset(new World(desc, events, dropOne)); }
    std::vector<Bytes> Take(int conn = 1) { return Walk(world->TakeFrames(conn)); }
    void Send(const Bytes &m, int conn = 1) { world->Receive(conn, m.data(), m.size()); }
    // Steps n frames; the messages of conn meanwhile.
    std::vector<Bytes> Steps(int n, int conn = 1) {
        std::vector<Bytes> all;
        for (int i = 0; i < n; ++i) {
            world->Step();
            for (Bytes &m : Take(conn))
                all.push_back(std::move(m));
        }
        return all;
    }
    // Runs the player to the point and waits until it stands there; the messages meanwhile.
    std::vector<Bytes> RunTo(int32_t x, int32_t y, int conn = 1) {
        Send(Point(C2S_RUN, x, y), conn);
        std::vector<Bytes> all;
        for (int i = 0; i < 2000; ++i) {
            for (Bytes &m : Steps(1, conn))
                all.push_back(std::move(m));
            int32_t px = 0, py = 0;
            world->PlayerPos(conn, &px, &py);
            if (px == x && py == y)
                break;
        }
        return all;
    }
    std::vector<Bytes> Enter(int conn = 1, const world::RoleDesc *role = nullptr) {
        world->Join(conn, "tester", role ? *role : desc.accounts[0].roles[0]);
        return Take(conn);
    }
    uint32_t Wolf(int i = 1) { return world->NpcId("wolf" + std::to_string(i)); }
    // The player 80 units west of wolf 1, and the wolf back home after its chase.
    void BesideWolf() {
        int32_t wx = 0, wy = 0;
        world->NpcPos("wolf1", &wx, &wy);
        RunTo(wx - 80, wy);
    }

    // Declared before world, so the log is destroyed after the world that writes to it.
    devserver::EventLog events;
    world::WorldDesc desc;
    std::unique_ptr<World> world;
};

TEST_F(GameWorld, EntryInTheOrderTheHandlersNeed) {
    const std::vector<Bytes> m = Enter();
    // The checks below use fixed indices up to 9, so a short entry has to stop the test here
    // rather than be read past its end.
    ASSERT_GE(m.size(), 12u);
    EXPECT_EQ(m.front()[0], S2C_SYNC_WORLD);
    EXPECT_EQ(I32At(m[0], 1), kEntryX);
    EXPECT_EQ(I32At(m[0], 5), kEntryY);
    EXPECT_EQ(I32At(m[0], 14), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&m[0][18])), g_Utf8ToTcvn("Làng Thử"));
    // The own NPC, kind 1 with the male body, before the current-player sync that names it.
    const uint32_t me = world->PlayerNpcId(1);
    ASSERT_EQ(m[1][0], S2C_SYNC_NPC);
    EXPECT_EQ(U32At(m[1], 3), me);
    EXPECT_EQ(m[1][51], 1);
    // Two bytes are joined and read as a signed 16-bit number, so 0xFFFF becomes -1, the male
    // body; the female one is -2. Without the cast it would compare as 65535.
    EXPECT_EQ(int16_t(m[1][9] | m[1][10] << 8), -1);
    EXPECT_EQ(m[2][0], S2C_SYNC_CUR_PLAYER);
    EXPECT_EQ(U32At(m[2], 1), me);
    EXPECT_EQ(m[3][0], S2C_SYNC_PLAYER);
    EXPECT_EQ(m[3][70] & 1, 0) << "no fight flag in the town";
    EXPECT_EQ(m[4][0], S2C_SYNC_ALL_SKILL);
    EXPECT_EQ(m[5][0], S2C_SYNC_ITEM);
    EXPECT_EQ(m[6][0], S2C_SYNC_ITEM);
    EXPECT_EQ(m[7][0], S2C_SYNC_MONEY);
    EXPECT_EQ(I32At(m[7], 1), 100);
    EXPECT_EQ(m[8][0], S2C_SYNC_CUR_NORMAL_DATA);
    ASSERT_EQ(m[9][0], S2C_SYNC_TASK_VALUE);
    EXPECT_EQ(I32At(m[9], 1), 1);
    EXPECT_EQ(m[9][5] | m[9][6] << 8, 260);
    EXPECT_EQ(m.back()[0], S2C_SYNC_END);
    // The window: the town and the first wilds region; the wolf two regions east is not there.
    EXPECT_EQ(Count(m, S2C_SYNC_NPC), 5);
    EXPECT_EQ(Count(m, S2C_SYNC_OBJECT_ADD), 2);
    for (const Bytes &b : m) {
        if (b[0] == S2C_SYNC_OBJECT_ADD) {
            // Object ids start at a fixed bound, so an id from a drop can be checked against the
            // same constant.
            EXPECT_GE(U32At(b, 4), World::kFirstObjectId);
        }
    }
    const std::string log = events.All();
    // The log keeps names in UTF-8 while the messages carry TCVN, so this text is compared without
    // conversion.
    EXPECT_NE(log.find("npc-sent id=" + std::to_string(world->NpcId("shopkeeper")) + " name=Ông Chủ Tiệm"),
              std::string::npos);
    EXPECT_EQ(log.find("npc-sent id=" + std::to_string(Wolf(3))), std::string::npos);
}

TEST_F(GameWorld, KeepAlivePingsRefreshAndWorldFrame) {
    Enter();
    // The number is arbitrary, with four different bytes, so an echo that mixed up the byte order
    // would show.
    Send(Le32(107, 0x01020304));
    const std::vector<Bytes> ping = Take();
    ASSERT_EQ(ping.size(), 1u);
    EXPECT_EQ(ping[0][0], S2C_PING);
    EXPECT_EQ(U32At(ping[0], 1), 0x01020304u);
    // Sent already counts the echo when this is read, while the logged number is the count before
    // it, hence the minus one.
    EXPECT_NE(events.All().find("ping-echo conn=1 sent=" + std::to_string(world->Sent(1) - 1)), std::string::npos);
    // 5 s: every NPC in view refreshed at least twice, and the world frame once.
    const std::vector<Bytes> m = Steps(5 * World::kFramesPerSecond);
    for (const char *key : {"shopkeeper", "villager", "wolf1", "wolf2"}) {
        int n = 0;
        for (const Bytes &b : m)
            n += b[0] == S2C_SYNC_NPC_MIN && U32At(b, 1) == world->NpcId(key);
        EXPECT_GE(n, 2) << key;
    }
    ASSERT_EQ(Count(m, S2C_SYNC_WORLD_FRAME), 1);
    EXPECT_EQ(I32At(m[size_t(IndexOf(m, S2C_SYNC_WORLD_FRAME))], 1), 90);
    EXPECT_EQ(Count(m, S2C_NET_COMMAND_REMOVE_NPC), 0);
}

TEST_F(GameWorld, RunEastChangesTheWindowAndTheFightFlag) {
    Enter();
    // The messages of the whole way are kept, because arrivals and removals are spread over the
    // run and not sent at its end.
    const std::vector<Bytes> m = RunTo(kEntryX + 1100, kEntryY + 150);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(world->PlayerPos(1, &x, &y));
    EXPECT_EQ(x, kEntryX + 1100);
    bool wolf3 = false;
    for (const Bytes &b : m)
        wolf3 = wolf3 || (b[0] == S2C_SYNC_NPC && U32At(b, 3) == Wolf(3));
    EXPECT_TRUE(wolf3) << "the new window's NPC arrives";
    std::vector<uint32_t> gone;
    for (const Bytes &b : m)
        if (b[0] == S2C_NET_COMMAND_REMOVE_NPC)
            gone.push_back(U32At(b, 1));
    // The town's NPCs are removed one message each, so both ids are looked for among the removals
    // and their order is left open.
    EXPECT_NE(std::find(gone.begin(), gone.end(), world->NpcId("shopkeeper")), gone.end());
    EXPECT_NE(std::find(gone.begin(), gone.end(), world->NpcId("villager")), gone.end());
    const int look = IndexOf(m, S2C_SYNC_PLAYER);
    ASSERT_GE(look, 0);
    // Bit 0 of byte 70 is the flag; the same bit was 0 in the look sent at the entry.
    EXPECT_EQ(m[size_t(look)][70] & 1, 1) << "the fight flag in the wilds";
    EXPECT_NE(events.All().find("run x=" + std::to_string(kEntryX + 1100)), std::string::npos);
}

TEST_F(GameWorld, WalksOutsideTheMapOrIntoAWallGoBack) {
    Enter();
    struct Case {
        int32_t x, y;
    } cases[] = {{-5, kEntryY}, {kEntryX, 100000}, {kWallX, kWallY}};
    for (const Case &c : cases) {
        Send(Point(C2S_WALK, c.x, c.y));
        const std::vector<Bytes> m = Take();
        ASSERT_EQ(m.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(m[0][0], S2C_NET_COMMAND_SET_POS);
        EXPECT_EQ(I32At(m[0], 5), kEntryX);
        EXPECT_EQ(I32At(m[0], 9), kEntryY);
    }
}

// The stick's look-ahead of a running client can fall on a wall just before the client lets go
// and sends the stop where it stands. The server, ahead of or behind that client, sets no position
// of its own on it: it runs up to the wall, and the stop then brings it where the client stopped.
TEST_F(GameWorld, ARunIntoAWallWhileMovingGoesUpToItAndTheStopSettlesIt) {
    Enter();
    RunTo(kWallX - 300, kWallY);
    Take();
    Send(Point(C2S_RUN, kWallX - 100, kWallY));
    Steps(3);
    Send(Point(C2S_RUN, kWallX, kWallY));
    std::vector<Bytes> m = Steps(30);
    EXPECT_EQ(Count(m, S2C_NET_COMMAND_SET_POS), 0);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(world->PlayerPos(1, &x, &y));
    EXPECT_EQ(y, kWallY);
    EXPECT_EQ(x, kWallX - 16 - 1) << "the last open unit before the wall's cell";
    // The client stood farther back when it let go.
    m = RunTo(kWallX - 250, kWallY);
    EXPECT_EQ(Count(m, S2C_NET_COMMAND_SET_POS), 0);
    ASSERT_TRUE(world->PlayerPos(1, &x, &y));
    EXPECT_EQ(x, kWallX - 250);
    EXPECT_EQ(y, kWallY);
}

TEST_F(GameWorld, SkillHitsInRangeOnlyAndKeepsItsCooldown) {
    Enter();
    int32_t wx = 0, wy = 0;
    world->NpcPos("wolf1", &wx, &wy);
    RunTo(wx - 300, wy);
    Take();
    Send(SkillCmd(1, wx - 300, wy, Wolf()));
    EXPECT_TRUE(Take().empty()) << "out of range: refused, nothing sent";
    EXPECT_EQ(world->NpcLife("wolf1"), 60);
    RunTo(wx - 80, wy);
    Take();
    int32_t px = 0, py = 0;
    world->PlayerPos(1, &px, &py);
    Send(SkillCmd(1, px, py, Wolf()));
    const std::vector<Bytes> m = Take();
    // A hit is told in three messages: the hurt, the push, and a short sync with the life left.
    // Here that is 60 - 25 = 35.
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_NET_COMMAND_HURT, S2C_NET_COMMAND_FLY_CHAR, S2C_SYNC_NPC_MIN}));
    EXPECT_EQ(I32At(m[2], 18), 35);
    EXPECT_EQ(world->NpcLife("wolf1"), 35);
    // A skill the role lacks, and the ranged skill twice within its cooldown.
    Send(SkillCmd(5, px, py, Wolf()));
    EXPECT_TRUE(Take().empty());
    Send(SkillCmd(2, px, py, Wolf()));
    EXPECT_EQ(Take().size(), 3u);
    // No Step lies between the two casts, so no time has passed and the cooldown must still be
    // running.
    Send(SkillCmd(2, px, py, Wolf()));
    EXPECT_TRUE(Take().empty());
}

TEST_F(GameWorld, WolfBitesThenDiesDropsRotsAndReturns) {
    Enter();
    BesideWolf();
    const uint32_t me = world->PlayerNpcId(1);
    const std::vector<Bytes> bites = Steps(2 * World::kFramesPerSecond);
    const int bite = IndexOf(bites, S2C_NET_COMMAND_SKILL);
    ASSERT_GE(bite, 0);
    EXPECT_EQ(U32At(bites[size_t(bite)], 1), Wolf());
    EXPECT_EQ(I32At(bites[size_t(bite)], 13), -1);
    EXPECT_EQ(U32At(bites[size_t(bite)], 17), me);
    // The search starts at the bite, so a sync sent earlier, with full life, isn't mistaken for
    // its effect.
    const int life = IndexOf(bites, S2C_SYNC_CUR_NORMAL_DATA, size_t(bite));
    ASSERT_GT(life, bite);
    EXPECT_LT(I32At(bites[size_t(life)], 1), 100);
    // From 100, the first bite takes between 1 and 4.
    EXPECT_GE(I32At(bites[size_t(life)], 1), 96);
    int runs = 0;
    for (const Bytes &b : bites)
        runs += b[0] == S2C_NET_COMMAND_RUN && U32At(b, 1) == Wolf();
    // Two new headings a second make four in two seconds, and the one that starts the chase may
    // come on top.
    EXPECT_LE(runs, 5) << "a chase heads anew twice a second at most";

    int32_t px = 0, py = 0;
    std::vector<Bytes> m;
    // At 25 a hit the wolf goes 60, 35, 10 and dies on the third. The player's position is read
    // afresh each time, and m is overwritten, so only the killing blow's messages remain.
    for (int hit = 0; hit < 3; ++hit) {
        world->PlayerPos(1, &px, &py);
        Send(SkillCmd(1, px, py, Wolf()));
        m = Take();
    }
    const std::vector<int> ids = Ids(m);
    // Six messages: the three of any hit, then the death, the experience and the dropped object.
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(std::vector<int>(ids.begin() + 3, ids.end()),
              (std::vector<int>{S2C_NET_COMMAND_DEATH, S2C_PLAYER_EXP, S2C_SYNC_OBJECT_ADD}));
    const uint32_t drop = U32At(m[5], 4);
    EXPECT_GE(drop, World::kFirstObjectId);
    EXPECT_NE(events.All().find("kill npc=" + std::to_string(Wolf())), std::string::npos);

    // Finds the first message of that kind about wolf 1, or gives -1. The NPC id sits at 3 in the
    // full sync but at 1 in the removal, hence the choice of offset.
    auto removedAt = [&](const std::vector<Bytes> &msgs, int id) {
        for (size_t i = 0; i < msgs.size(); ++i)
            if (msgs[i][0] == id && U32At(msgs[i], id == S2C_SYNC_NPC ? 3 : 1) == Wolf())
                return int(i);
        return -1;
    };
    // Brackets the moment closely: nothing up to two frames short of 3 s, then the removal within
    // the next three frames.
    EXPECT_EQ(removedAt(Steps(3 * World::kFramesPerSecond - 2), S2C_NET_COMMAND_REMOVE_NPC), -1);
    EXPECT_GE(removedAt(Steps(3), S2C_NET_COMMAND_REMOVE_NPC), 0) << "the body goes after 3 s";
    // The time runs on from the death, not from the removal. 3 s and one frame have passed, so
    // with F frames a second this reaches 10F - 3, and the four frames after it cover the 10 s
    // mark.
    EXPECT_EQ(removedAt(Steps(7 * World::kFramesPerSecond - 4), S2C_SYNC_NPC), -1);
    EXPECT_GE(removedAt(Steps(4), S2C_SYNC_NPC), 0) << "back after 10 s";
    EXPECT_EQ(world->NpcLife("wolf1"), 60);

    // The drop into the bag at (3, 0), once.
    Send(PickUpCmd(drop, 3, 3, 0));
    const std::vector<Bytes> pick = Take();
    ASSERT_GE(pick.size(), 2u);
    EXPECT_EQ(pick[0][0], S2C_SYNC_OBJECT_REMOVE);
    EXPECT_EQ(U32At(pick[0], 1), drop);
    testsupport::SyncItemFields item;
    // The drop may be an item or money, so both outcomes are accepted: an item has to land in the
    // cell asked for, and money has to raise the starting 100 by at least 10.
    if (testsupport::ReadSyncItem(pick[1].data(), pick[1].size(), &item)) {
        EXPECT_EQ(item.nPlace, 3);
        EXPECT_EQ(item.nX, 3);
        EXPECT_EQ(item.nY, 0);
    } else {
        EXPECT_EQ(pick[1][0], S2C_SYNC_MONEY);
        EXPECT_GE(I32At(pick[1], 1), 110);
    }
    Send(PickUpCmd(drop, 3, 4, 0));
    EXPECT_TRUE(Take().empty()) << "a second pick-up is refused";
}

TEST_F(GameWorld, PickUpNeedsNearnessAndAFreeCellAndTheBagOutlivesTheConnection) {
    Enter();
    const std::vector<uint32_t> objs = world->Objects();
    ASSERT_EQ(objs.size(), 2u);
    const uint32_t potion = objs[0], money = objs[1];
    const auto picked = [&](uint32_t id) { return events.All().find("picked obj=" + std::to_string(id)); };
    Send(PickUpCmd(potion, 3, 0, 0));
    EXPECT_TRUE(Take().empty()) << "the cell holds a potion";
    EXPECT_EQ(picked(potion), std::string::npos) << "the record names refused pick-ups apart";
    Send(PickUpCmd(potion, 3, 2, 0));
    std::vector<Bytes> m = Take();
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_SYNC_OBJECT_REMOVE, S2C_SYNC_ITEM}));
    EXPECT_NE(events.All().find("picked obj=" + std::to_string(potion) + " item=potion"), std::string::npos);
    Send(PickUpCmd(money, 3, 0, 0));
    m = Take();
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_SYNC_OBJECT_REMOVE, S2C_SYNC_MONEY}));
    EXPECT_EQ(I32At(m[1], 1), 150);
    EXPECT_NE(events.All().find("picked obj=" + std::to_string(money) + " money=50"), std::string::npos);
    world->Leave(1);
    m = Enter(2);
    EXPECT_EQ(Count(m, S2C_SYNC_ITEM), 3);
    EXPECT_EQ(I32At(m[size_t(IndexOf(m, S2C_SYNC_MONEY))], 1), 150);
    EXPECT_EQ(Count(m, S2C_SYNC_OBJECT_ADD), 0);
}

// Money from the ground keeps the purse within the limit a sale keeps: one coin past it and the
// money stays where it lies, the refusal in the record; up to it, it is taken.
TEST_F(GameWorld, GroundMoneyKeepsThePurseWithinItsLimit) {
    const struct {
        int32_t purse;
        bool taken;
    } cases[] = {{1000000000 - 49, false}, {1000000000 - 50, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.purse);
        desc.accounts[0].roles[0].money = c.purse;
        Make();
        Enter();
        const std::vector<uint32_t> objs = world->Objects();
        ASSERT_EQ(objs.size(), 2u);
        const uint32_t money = objs[1];
        Send(PickUpCmd(money, 3, 0, 0));
        const std::vector<Bytes> m = Take();
        const std::string took = "picked obj=" + std::to_string(money) + " money=50";
        const std::string refused =
            "pickup refused obj=" + std::to_string(money) + " money=50 purse=" + std::to_string(c.purse);
        if (c.taken) {
            ASSERT_EQ(Ids(m), (std::vector<int>{S2C_SYNC_OBJECT_REMOVE, S2C_SYNC_MONEY}));
            EXPECT_EQ(I32At(m[1], 1), 1000000000);
            EXPECT_NE(events.All().find(took), std::string::npos);
        } else {
            EXPECT_TRUE(m.empty());
            EXPECT_EQ(world->Objects(), objs) << "the money stays on the ground";
            EXPECT_NE(events.All().find(refused), std::string::npos);
            EXPECT_EQ(events.All().find("picked obj="), std::string::npos);
        }
    }
}

TEST_F(GameWorld, DialogsShopsAndTrade) {
    Enter();
    Send(Le32(103, world->NpcId("shopkeeper")));
    std::vector<Bytes> m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_OPEN_SALE_BOX);
    EXPECT_EQ(I32At(m[0], 1), 1);
    EXPECT_EQ(m[0][9], 100);
    Send(Le32(103, world->NpcId("villager")));
    m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_SYNC_SCRIPT_ACTION);
    // The text isn't zero-terminated: its length stands at 19 and its bytes start at 23.
    EXPECT_EQ(std::string(m[0].begin() + 23, m[0].begin() + 23 + I32At(m[0], 19)), g_Utf8ToTcvn("Chào bạn!"));
    Send(Le32(103, Wolf(2)));
    EXPECT_TRUE(Take().empty()) << "too far, and no dialog";
    // The braces make a message of one byte with value 94; with parentheses it would be 94 zero
    // bytes.
    Bytes buy{94};
    Append32(buy, 1);
    Append32(buy, 0);
    Append32(buy, 1);
    Send(buy);
    m = Take();
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_SYNC_ITEM, S2C_SYNC_MONEY}));
    // Buying costs 10, from 100 to 90, and selling the same item back returns 5, so the round trip
    // ends at 95.
    EXPECT_EQ(I32At(m[1], 1), 90);
    const uint32_t item = U32At(m[0], 5);
    Send(Le32(93, item));
    m = Take();
    ASSERT_EQ(Ids(m), (std::vector<int>{S2C_REMOVE_ITEM, S2C_SYNC_MONEY}));
    EXPECT_EQ(U32At(m[0], 1), item);
    EXPECT_EQ(I32At(m[1], 1), 95);
    // The shopkeeper opened shop 1, so the same purchase naming shop 2 has to be ignored, though
    // the money would do.
    Bytes other{94};
    Append32(other, 2);
    Append32(other, 0);
    Append32(other, 1);
    Send(other);
    EXPECT_TRUE(Take().empty()) << "a shop that is not open";
}

TEST_F(GameWorld, ChatAnswersBySub) {
    Enter();
    Send(QueryChannelCmd("WORLD"));
    std::vector<Bytes> m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][3], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&m[0][4])), "WORLD");
    const uint32_t channel = U32At(m[0], 36);
    // Zero is what a name gets when no more channels can be had, so a usable channel has another
    // id.
    EXPECT_NE(channel, 0u);
    EXPECT_EQ(m[0][40], 0);
    EXPECT_EQ(m[0][41], 0);
    // The hex escape ends at the x, which is no hex digit. A text starting with a letter from a to
    // f would be swallowed into the escape.
    const std::string text = "\x12xin chào";
    Send(ChannelCmd(channel, text));
    m = Take();
    // One line brings two messages: sub 11 tells the sender what became of its line, and sub 8 is
    // a reply spoken in the channel under another name, with the same text.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0][3], 11);
    EXPECT_EQ(m[0][8], 0);
    EXPECT_EQ(U32At(m[0], 9), channel);
    EXPECT_EQ(std::string(m[0].begin() + 14, m[0].begin() + 14 + m[0][13]), text);
    EXPECT_EQ(m[1][3], 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&m[1][8])), g_Utf8ToTcvn("Tiếng Vọng"));
    EXPECT_EQ(U32At(m[1], 40), channel);
    EXPECT_EQ(std::string(m[1].begin() + 45, m[1].end()), text);
    // A private line to a name nobody in the world has: only the echo, saying so.
    Send(PrivateCmd(g_Utf8ToTcvn("Lan Anh"), "hi"));
    m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][3], 11);
    // Byte 8 is 0 for a line that was delivered and 1 for one that wasn't.
    EXPECT_EQ(m[0][8], 1);
    EXPECT_EQ(I32At(m[0], 9), -1);
    // Below their subs' minimums, and a subscription: nothing.
    Bytes shortChannel = ChannelCmd(channel, "abc");
    shortChannel.resize(17);
    Send(ChatCmd(shortChannel));
    Bytes sub = ChatCmd(Bytes(12, 0));
    sub[3] = 6;
    Send(sub);
    EXPECT_TRUE(Take().empty());
    EXPECT_NE(events.All().find("chat sub=8 len=" + std::to_string(16 + text.size())), std::string::npos);
    world->Say("máy chủ");
    m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&m[0][8])), g_Utf8ToTcvn("Hệ Thống"));
    // The server puts the leading control byte in front itself and passes the text on unconverted,
    // whereas the speaker's name is turned into TCVN.
    EXPECT_EQ(std::string(m[0].begin() + 45, m[0].end()), "\x12máy chủ");
}

// A private line goes to the player of that name, the sender told it went; to oneself, or to a
// name a moment after its player left, it reaches nobody.
TEST_F(GameWorld, PrivateLinesReachTheNamedPlayer) {
    Enter();
    Enter(2, &desc.accounts[0].roles[1]);
    Steps(1);
    Take(2);
    const std::string kk = g_Utf8ToTcvn("Kiếm Khách"), la = g_Utf8ToTcvn("Lan Anh");
    struct Case {
        int from;
        std::string to, sender;
        bool delivered;
    } cases[] = {{1, la, kk, true}, {2, kk, la, true}, {1, kk, kk, false}};
    for (const Case &c : cases) {
        Send(PrivateCmd(c.to, "xin chào"), c.from);
        // Both sides are drained in every case. For the line to oneself the single echo also shows
        // that no delivered copy came back to the sender.
        const std::vector<Bytes> echo = Take(c.from);
        const std::vector<Bytes> got = Take(3 - c.from);
        ASSERT_EQ(echo.size(), 1u) << c.from;
        EXPECT_EQ(echo[0][3], 11);
        EXPECT_EQ(echo[0][8], c.delivered ? 0 : 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(&echo[0][13])), c.to);
        ASSERT_EQ(got.size(), c.delivered ? 1u : 0u) << c.from;
        if (!c.delivered)
            continue;
        EXPECT_EQ(got[0][3], 7);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(&got[0][8])), c.sender);
        EXPECT_EQ(std::string(got[0].begin() + 41, got[0].end()), "xin chào");
    }
    EXPECT_NE(events.All().find("private from=Kiếm Khách to=Lan Anh delivered=1"), std::string::npos);
    world->Leave(2);
    // Clears what the leaving told connection 1, so that the next Take holds only the echo.
    Take();
    Send(PrivateCmd(la, "hi"));
    const std::vector<Bytes> m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][8], 1);
}

// A team as the server keeps it: a captain creates it, invites by id, the invited answers once;
// a member's leaving tells both, the captain's leaving (or dropping) ends the team.
TEST_F(GameWorld, TeamInviteAnswerAndLeaving) {
    Enter();
    Enter(2, &desc.accounts[0].roles[1]);
    Steps(1);
    Take(2);
    const uint32_t a = world->PlayerNpcId(1), b = world->PlayerNpcId(2);
    const std::string kk = g_Utf8ToTcvn("Kiếm Khách"), la = g_Utf8ToTcvn("Lan Anh");
    const auto name = [](const Bytes &m, size_t at) { return std::string(reinterpret_cast<const char *>(&m[at])); };
    const auto reply = [](uint32_t captain, uint8_t answer) {
        Bytes r = Le32(C2S_TEAM_REPLY_INVITE, captain);
        r.push_back(answer);
        return r;
    };
    // Outside a team nobody is invited.
    Send(Le32(C2S_TEAM_INVITE_ADD, b));
    EXPECT_TRUE(Take(2).empty());
    Send(Bytes{C2S_APPLY_CREATE_TEAM});
    std::vector<Bytes> m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_CREATE_TEAM);
    EXPECT_EQ(U32At(m[0], 1), a);
    Send(Bytes{C2S_APPLY_CREATE_TEAM});
    m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_APPLY_CREATE_TEAM_FALSE);
    EXPECT_EQ(m[0][1], 4);
    // The invitation carries the captain's id and name; a reply to anybody else is not read.
    for (uint32_t target : {a, b, 999u})
        Send(Le32(C2S_TEAM_INVITE_ADD, target));
    // Of the three invitations only the one to b counts. The captain itself and the unknown id 999
    // are passed over without an answer, as the empty Take for connection 1 shows.
    m = Take(2);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_TEAM_INVITE_ADD);
    EXPECT_EQ(m[0][1] | m[0][2] << 8, int(m[0].size()) - 1);
    EXPECT_EQ(U32At(m[0], 3), a);
    // The name runs to the end of the message with no closing zero, so its length follows from the
    // message's size.
    EXPECT_EQ(std::string(m[0].begin() + 7, m[0].end()), kk);
    EXPECT_TRUE(Take().empty());
    // A reply that names the wrong captain must not use up the invitation, since the right one
    // follows straight after.
    Send(reply(b, 1), 2);
    Send(reply(a, 1), 2);
    m = Take();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_TEAM_ADD_MEMBER);
    EXPECT_EQ(U32At(m[0], 2), b);
    EXPECT_EQ(name(m[0], 6), la);
    m = Take(2);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0].size(), 293u);
    EXPECT_EQ(U32At(m[0], 1), a);
    EXPECT_EQ(U32At(m[0], 5), b);
    // The ids follow one another from 1 in steps of four bytes, the captain first, and an empty
    // place holds 0. The names stand 32 bytes apart from 33 in the same order.
    EXPECT_EQ(U32At(m[0], 9), 0u);
    EXPECT_EQ(name(m[0], 33), kk);
    EXPECT_EQ(name(m[0], 65), la);
    EXPECT_EQ(I32At(m[0], 289), int32_t(a));
    EXPECT_NE(events.All().find("team-join captain=Kiếm Khách member=Lan Anh"), std::string::npos);
    // The answer was taken once; a member is not invited again, and is told its team on asking.
    Send(reply(a, 1), 2);
    Send(Le32(C2S_TEAM_INVITE_ADD, b));
    EXPECT_TRUE(Take().empty());
    Send(Le32(C2S_APPLY_TEAM_INFO, b), 2);
    m = Take(2);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_UPDATA_SELF_TEAM_INFO);
    // The member leaves: both told; invited again and refusing, it stays out.
    Send(Le32(C2S_LEAVE_TEAM, 1), 2);
    for (int conn : {1, 2}) {
        m = Take(conn);
        ASSERT_EQ(m.size(), 1u) << conn;
        EXPECT_EQ(m[0][0], S2C_LEAVE_TEAM);
        EXPECT_EQ(U32At(m[0], 1), b);
    }
    Send(Le32(C2S_TEAM_INVITE_ADD, b));
    Take(2);
    Send(reply(a, 0), 2);
    // The captain hears nothing of a refusal; that b stayed out shows only when it asks for its
    // team and is told there is none.
    EXPECT_TRUE(Take().empty());
    Send(Le32(C2S_APPLY_TEAM_INFO, b), 2);
    m = Take(2);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_APPLY_TEAM_INFO_FALSE);
    // Joined again, then the captain drops: the member is told it left, and can found its own.
    Send(Le32(C2S_TEAM_INVITE_ADD, b));
    Send(reply(a, 1), 2);
    Take();
    Take(2);
    world->Leave(1);
    m = Take(2);
    // The captain's drop also takes its figure out of view, so the team message is searched for
    // rather than expected alone.
    ASSERT_GE(IndexOf(m, S2C_LEAVE_TEAM), 0);
    EXPECT_EQ(U32At(m[size_t(IndexOf(m, S2C_LEAVE_TEAM))], 1), b);
    Send(Bytes{C2S_APPLY_CREATE_TEAM}, 2);
    m = Take(2);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_CREATE_TEAM);
}

// Two players in the world with a trade open between them, Kiếm Khách (1) asking Lan Anh (2).
class GameTrade : public GameWorld {
protected:
    // Done in SetUp and not in a constructor because ASSERT macros return from the function they
    // stand in, which a constructor does not allow. The potions are listed as the entry sends
    // them, so the index is also the bag cell.
    void SetUp() override {
        for (const Bytes &m : Enter())
            if (m[0] == S2C_SYNC_ITEM)
                potions.push_back(U32At(m, 5));
        Enter(2, &desc.accounts[0].roles[1]);
        Steps(1);
        Take(2);
        a = world->PlayerNpcId(1);
        b = world->PlayerNpcId(2);
        ASSERT_EQ(potions.size(), 2u);
    }
    static Bytes Ask(uint32_t target, uint32_t mode = 0) {
        Bytes m = Le32(C2S_TRADE_APPLY_START, target);
        Append32(m, mode);
        return m;
    }
    static Bytes Reply(uint32_t asker, uint8_t accept) {
        Bytes m{C2S_TRADE_REPLY_INVITE, accept};
        Append32(m, asker);
        Append32(m, 0);
        return m;
    }
    // Kind 0 cancels the trade, 1 confirms it and 2 locks the sender's own offer.
    static Bytes Decide(uint8_t kind) { return Bytes{C2S_TRADE_DECISION, kind, 0}; }
    // The bag item into the offer (from bag cell x, y), or back from the trade cell.
    static Bytes Offer(uint32_t item, int x, bool back = false) {
        Bytes m = Le32(C2S_USE_ITEM, item);
        const uint8_t bag = 3, trade = 5;
        // The places go in as from and then to: 3, 5 puts a bag item into the offer, and 5, 3
        // takes it back. The cell's x follows, with row 0.
        m.insert(m.end(), {back ? trade : bag, back ? bag : trade, uint8_t(x), 0});
        return m;
    }
    // Leaves a trade open with connection 1 as the asker, and both outputs empty.
    void Open() {
        Send(Ask(b));
        Take(2);
        Send(Reply(a, 1), 2);
        Take();
        Take(2);
    }
    static Bytes Move(uint8_t fromPlace, uint8_t fromX, uint8_t toPlace, uint8_t toX) {
        return testsupport::ItemAutoMoveMessage({fromPlace, fromX, 0}, {toPlace, toX, 0});
    }
    static void ExpectMoney(const Bytes &m, int32_t bag, int32_t offer) {
        ASSERT_EQ(m[0], S2C_SYNC_MONEY);
        // Offered money stays in the bag until the exchange: with 40 of 100 offered, this field
        // still reads 100 and the offer field 40.
        EXPECT_EQ(I32At(m, 1), bag);
        EXPECT_EQ(I32At(m, 9), offer);
    }
    // The line feed pins the end of the line, so "items=potion" doesn't match
    // "items=potion,potion", and "items=" means an empty bag.
    bool Recorded(const std::string &line) { return events.All().find(line + "\n") != std::string::npos; }

    std::vector<uint32_t> potions;
    uint32_t a = 0, b = 0;
};

// A trade as the server keeps it: asked once, answered once, offers changed only before the own
// lock, confirmed only with both locked; the two confirmations exchange items and money whole.
TEST_F(GameTrade, AskAnswerOffersLocksAndExchange) {
    // A wager, oneself or a stranger is not asked; nothing is offered outside a trade.
    for (const Bytes &m : {Ask(b, 1), Ask(a), Ask(999), Decide(2), Le32(C2S_TRADE_MOVE_MONEY, 10)})
        Send(m);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Take(2).empty());
    Send(Ask(b));
    std::vector<Bytes> m = Take(2);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], Bytes(testsupport::WriteTradeApplyStart(int32_t(a), a, 0)));
    Send(Reply(999, 1), 2);
    // Only this reply counts: the one before names nobody who asked, and the one after finds the
    // question already answered. Each side therefore gets exactly one state change.
    Send(Reply(a, 1), 2);
    Send(Reply(a, 1), 2);
    EXPECT_EQ(Take(), std::vector<Bytes>{testsupport::WriteTradeChangeState(2, b, 0)});
    EXPECT_EQ(Take(2), std::vector<Bytes>{testsupport::WriteTradeChangeState(2, a, 0)});
    EXPECT_TRUE(Recorded("trade-open a=Kiếm Khách b=Lan Anh"));

    // The offer: into the first free trade cell, shown to the partner in its peer grid; an item
    // offered twice, one not owned, or money beyond the bag is not taken.
    Send(Offer(potions[1], 1));
    Send(Offer(potions[1], 1));
    Send(Offer(12345, 0));
    EXPECT_EQ(Take(), std::vector<Bytes>{Move(3, 1, 5, 0)});
    m = Take(2);
    ASSERT_EQ(m.size(), 1u);
    testsupport::SyncItemFields f;
    ASSERT_TRUE(testsupport::ReadSyncItem(m[0].data(), m[0].size(), &f));
    EXPECT_EQ(f.uId, potions[1]);
    // The partner sees the item at place 6, its view of the other side's offer, while the owner's
    // own offer is place 5.
    EXPECT_EQ(f.nPlace, 6);
    // One more than the 100 in the bag is refused, and so is the 10 from Lan Anh, who owns
    // nothing. Only the 40 goes through, and a refusal sends neither side anything.
    Send(Le32(C2S_TRADE_MOVE_MONEY, 101));
    Send(Le32(C2S_TRADE_MOVE_MONEY, 10), 2);
    Send(Le32(C2S_TRADE_MOVE_MONEY, 40));
    m = Take();
    ASSERT_EQ(m.size(), 1u);
    ExpectMoney(m[0], 100, 40);
    EXPECT_EQ(Take(2), std::vector<Bytes>{testsupport::WriteTradeMoneySync(40)});
    // While trading the bag changes through the trade only.
    Send(Bytes{C2S_SELL, uint8_t(potions[0]), uint8_t(potions[0] >> 8), 0, 0});
    // Potion 0 was not offered, so there is nothing to take back, and the request is dropped like
    // the sale before it.
    Send(Offer(potions[0], 0, true));
    EXPECT_TRUE(Take().empty());

    // Confirming waits for both locks; a locked side's offer stays as it is.
    Send(Decide(1));
    EXPECT_TRUE(Take().empty());
    Send(Decide(2));
    // Each side gets the state from its own point of view, so the same lock reads 1, 0 for its
    // owner and 0, 1 for the partner.
    const auto state = [](uint8_t ownLock, uint8_t partnerLock, uint8_t own, uint8_t partner) {
        return std::vector<Bytes>{testsupport::WriteTradeStateSync({ownLock, partnerLock, own, partner, 0})};
    };
    EXPECT_EQ(Take(), state(1, 0, 0, 0));
    EXPECT_EQ(Take(2), state(0, 1, 0, 0));
    Send(Offer(potions[0], 0));
    Send(Le32(C2S_TRADE_MOVE_MONEY, 50));
    // One's own lock is not enough to confirm. Had this counted, the state after the partner's
    // lock would already show a confirmation.
    Send(Decide(1));
    EXPECT_TRUE(Take().empty());
    Send(Decide(2), 2);
    EXPECT_EQ(Take(), state(1, 1, 0, 0));
    Take(2);
    Send(Decide(1));
    EXPECT_EQ(Take(), state(1, 1, 1, 0));
    Take(2);
    // The second confirmation carries out the exchange at once, inside this call, with no Step.
    Send(Decide(1), 2);

    // The exchange: the giver loses the offer, the taker gets it in a bag cell, both monies.
    m = Take();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], state(1, 1, 1, 1)[0]);
    EXPECT_EQ(m[1], testsupport::NpcIdMsg(S2C_REMOVE_ITEM, potions[1]));
    EXPECT_EQ(m[2], Bytes(testsupport::WriteTradeDecision(1)));
    // Of 100, the 40 offered are gone, and the offer is back to 0. Lan Anh's side shows the same
    // 40 arriving in an empty purse.
    ExpectMoney(m[3], 60, 0);
    m = Take(2);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1], Bytes(testsupport::WriteTradeDecision(1)));
    ASSERT_TRUE(testsupport::ReadSyncItem(m[2].data(), m[2].size(), &f));
    EXPECT_EQ(f.uId, potions[1]);
    EXPECT_EQ(f.nPlace, 3);
    ExpectMoney(m[3], 40, 0);
    // The side whose message ended the trade is named first, so a and b are the other way round
    // than in the opening line.
    EXPECT_TRUE(Recorded("trade-done a=Lan Anh b=Kiếm Khách"));
    EXPECT_TRUE(Recorded("bag role=Kiếm Khách money=60 items=potion"));
    EXPECT_TRUE(Recorded("bag role=Lan Anh money=40 items=potion"));
    // The trade is over: nothing more is taken, and a new one can be asked.
    Send(Decide(0));
    Send(Le32(C2S_TRADE_MOVE_MONEY, 10), 2);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Take(2).empty());
    Send(Ask(a), 2);
    EXPECT_EQ(Take().size(), 1u);
}

// A trade that ends without an exchange (a cancel, a refusal, a side dropping) loses nothing:
// each offer comes back out of the client's trade grid, and both bags stay as they were.
TEST_F(GameTrade, EndingWithoutExchangeLosesNothing) {
    Send(Ask(b));
    Send(Reply(a, 0), 2);
    EXPECT_EQ(Take(), std::vector<Bytes>{testsupport::WriteTradeChangeState(0, b, 0)});
    EXPECT_TRUE(Recorded("trade-refuse from=Kiếm Khách to=Lan Anh"));
    // What the offering side gets back, in this order: the potion from trade cell 0 to bag cell 1,
    // the money at its full 100 with nothing offered, and the decision that closes the trade.
    const std::vector<Bytes> back = {Move(5, 0, 3, 1), testsupport::SyncMoneyMessage(100, 0, 0),
                                     testsupport::WriteTradeDecision(0)};
    for (const char *why : {"cancel", "drop"}) {
        SCOPED_TRACE(why);
        Open();
        Send(Offer(potions[1], 1));
        Send(Le32(C2S_TRADE_MOVE_MONEY, 30));
        // The offer is locked before the trade ends, so this also shows that a lock doesn't hold
        // the goods back.
        Send(Decide(2));
        Take();
        Take(2);
        if (std::string(why) == "cancel") {
            Send(Decide(0), 2);
            EXPECT_EQ(Take(2), (std::vector<Bytes>{testsupport::SyncMoneyMessage(0, 0, 0),
                                                   testsupport::WriteTradeDecision(0)}));
        } else {
            world->Leave(2);
        }
        const std::vector<Bytes> m = Take();
        ASSERT_GE(m.size(), back.size());
        // Only the beginning is compared, because when the partner drops, messages about its
        // leaving may follow.
        EXPECT_TRUE(std::equal(back.begin(), back.end(), m.begin()));
        EXPECT_TRUE(Recorded(std::string("trade-close a=Lan Anh b=Kiếm Khách why=") + why));
    }
    EXPECT_TRUE(Recorded("bag role=Kiếm Khách money=100 items=potion,potion"));
    EXPECT_TRUE(Recorded("bag role=Lan Anh money=0 items="));
    EXPECT_EQ(events.All().find("trade-done"), std::string::npos);
    // The dropped side comes back to the bag it had.
    const std::vector<Bytes> again = Enter(2, &desc.accounts[0].roles[1]);
    EXPECT_EQ(IndexOf(again, S2C_SYNC_ITEM), -1);
}

// Channel names get ids up to the cap; a name past it gets 0, a known one keeps its id.
TEST_F(GameWorld, ChannelNamesAreCapped) {
    Enter();
    auto query = [&](const std::string &name) {
        Send(QueryChannelCmd(name));
        std::vector<Bytes> m = Take();
        EXPECT_EQ(m.size(), 1u);
        // A missing answer gives a value that is neither 0 nor a likely id, so it can't pass for
        // the refusal of a name past the cap.
        return m.empty() ? 0xFFFFFFFFu : U32At(m[0], 36);
    };
    std::set<uint32_t> ids;
    for (size_t i = 0; i < World::kMaxChannels; ++i)
        ids.insert(query("C" + std::to_string(i)));
    // The set drops duplicates, so its full size proves that every name got an id of its own.
    EXPECT_EQ(ids.size(), World::kMaxChannels);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(query("one too many"), 0u);
    // Asked once the table is full: a known name is looked up before the cap is applied, so it
    // still gets an answer.
    EXPECT_EQ(query("C7"), query("C7"));
    EXPECT_NE(query("C7"), 0u);
}

TEST_F(GameWorld, DeathRevivesAtTheEntry) {
    world::RoleDesc frail = desc.accounts[0].roles[0];
    // Changes a copy of the role, not desc. With 3 life, a few bites are enough to kill within the
    // two seconds stepped below.
    frail.life = 3;
    Enter(1, &frail);
    BesideWolf();
    std::vector<Bytes> m = Steps(2 * World::kFramesPerSecond);
    const uint32_t me = world->PlayerNpcId(1);
    int death = -1;
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i][0] == S2C_NET_COMMAND_DEATH && U32At(m[i], 1) == me)
            death = int(i);
    ASSERT_GE(death, 0);
    // The dead player stays at 0 until it asks to be revived; stepping on doesn't bring it back.
    EXPECT_EQ(world->PlayerLife(1), 0);
    Send(Le32(111, 0));
    m = Take();
    ASSERT_GE(m.size(), 3u);
    const std::vector<int> ids = Ids(m);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 3),
              (std::vector<int>{S2C_PLAYER_REVIVE, S2C_NET_COMMAND_SET_POS, S2C_SYNC_CUR_NORMAL_DATA}));
    EXPECT_EQ(I32At(m[1], 5), kEntryX);
    // Life returns to the role's own 3, not to a general default.
    EXPECT_EQ(I32At(m[2], 1), 3);
    int32_t x = 0, y = 0;
    world->PlayerPos(1, &x, &y);
    EXPECT_EQ(x, kEntryX);
}

TEST_F(GameWorld, DropOneSkipsOneMessageAfterTheEntryAndCountsIt) {
    // Must come before Enter, since it throws away the world along with any player in it.
    Make(S2C_SYNC_NPC);
    const std::vector<Bytes> entry = Enter();
    EXPECT_EQ(Count(entry, S2C_SYNC_NPC), 5) << "the entry keeps every 76";
    const uint64_t before = world->Sent(1);
    std::vector<Bytes> m = RunTo(kEntryX + 1100, kEntryY + 150);
    // The wolf beyond the first wilds region came into view, but its 76 was skipped.
    for (const Bytes &b : m)
        EXPECT_FALSE(b[0] == S2C_SYNC_NPC && U32At(b, 3) == Wolf(3));
    // The skipped message is counted as sent, so the counter runs one ahead of what the client
    // received. The entry was drained before the count was read, so both cover the same stretch.
    EXPECT_EQ(world->Sent(1) - before, m.size() + 1);
    world->Leave(1);
    EXPECT_EQ(Count(Enter(2), S2C_SYNC_NPC), 4) << "only one is ever skipped";
}

TEST_F(GameWorld, SwitchGoesLastAndEndsTheConnectionsOutput) {
    Enter();
    Send(Le32(107, 7));
    Bytes sw(23, 0);
    sw[0] = 0x35;
    sw[1] = 9;
    sw[17] = 127;
    sw[21] = 1;
    // The switch is queued after the ping was answered and goes out as a frame of its own behind
    // the echo. The ping sent after it gets no reply, which leaves two frames.
    world->QueueSwitch(1, sw);
    world->Step();
    Send(Le32(107, 8));
    const std::vector<Bytes> frames = world->TakeFrames(1);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], sw);
    const std::vector<Bytes> m = Walk(frames);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0][0], S2C_PING);
}

TEST_F(GameWorld, PlayersSeeEachOtherAndTheVillagerWalks) {
    Enter(1);
    const std::vector<Bytes> second = Enter(2, &desc.accounts[0].roles[1]);
    const uint32_t a = world->PlayerNpcId(1), b = world->PlayerNpcId(2);
    // The second entry shows the first player (76 of kind 1, its 74); the first sees it come.
    bool sawA = false;
    for (const Bytes &m : second)
        sawA = sawA || (m[0] == S2C_SYNC_NPC && U32At(m, 3) == a && m[51] == 1);
    EXPECT_TRUE(sawA);
    // The newcomer sees the others within its own entry, but those already there learn of it only
    // with the next step.
    std::vector<Bytes> m = Steps(1, 1);
    const int bAt = IndexOf(m, S2C_SYNC_NPC);
    ASSERT_GE(bAt, 0);
    EXPECT_EQ(U32At(m[size_t(bAt)], 3), b);
    EXPECT_EQ(int16_t(m[size_t(bAt)][9] | m[size_t(bAt)][10] << 8), -2) << "the female body";
    // The look follows its NPC directly, so the client already knows the figure the look belongs
    // to.
    EXPECT_EQ(m[size_t(bAt) + 1][0], S2C_SYNC_PLAYER);
    // The villager sets off along its route within a few seconds, told with 85.
    m = Steps(3 * World::kFramesPerSecond, 1);
    int walk = -1;
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i][0] == S2C_NET_COMMAND_WALK && U32At(m[i], 1) == world->NpcId("villager"))
            walk = int(i);
    ASSERT_GE(walk, 0);
    EXPECT_EQ(I32At(m[size_t(walk)], 5), kEntryX + 200);
    world->Leave(2);
    m = Take(1);
    // The leaving is told at once, without a step, and the removal is the only message.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], S2C_NET_COMMAND_REMOVE_NPC);
    EXPECT_EQ(U32At(m[0], 1), b);
}

} // namespace
