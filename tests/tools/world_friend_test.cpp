// The devserver's friend rules through the world's message entry, with the messages as the
// client's facade builds them: the request by name, the answer, the friend's coming and going.

#include <gtest/gtest.h>

#include <memory>

#include "base/code_page.h"
#include "core/world/client_protocol.h"
#include "game_test_helpers.h"
#include "game_world_fixture.h"
#include "net/message_check.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

using namespace toolstest;
using devserver::World;

namespace {

// C2S_EXTEND_FRIEND: sub-kind, value, the name's length, the name and a terminator.
Bytes FriendMsg(uint8_t sub, int32_t value, const std::string &tcvn) {
    Bytes b{C2S_EXTEND_FRIEND, 0, 0, sub};
    Append32(b, uint32_t(value));
    b.push_back(uint8_t(tcvn.size()));
    b.insert(b.end(), tcvn.begin(), tcvn.end());
    b.push_back(0);
    b[1] = uint8_t((b.size() - 1) & 0xFF);
    b[2] = uint8_t((b.size() - 1) >> 8);
    return b;
}
Bytes Ask(const std::string &tcvn) {
    return FriendMsg(0, 0, tcvn);
}
Bytes Answer(const std::string &tcvn, bool accept) {
    return FriendMsg(1, accept ? 1 : 2, tcvn);
}

// What the friend messages among msgs say, each passing the client's own check: "sub:byte4:names".
std::vector<std::string> Told(const std::vector<Bytes> &msgs) {
    std::vector<std::string> out;
    for (const Bytes &m : msgs) {
        if (m[0] != S2C_EXTEND_FRIEND)
            continue;
        EXPECT_EQ(size_t(m[1] | m[2] << 8) + 1, m.size());
        EXPECT_TRUE(IsFriendExtensionWellFormed(m.data())) << "as the client checks it";
        std::string line = std::to_string(m[3]) + ":" + std::to_string(m[4]) + ":";
        size_t at = m[3] == 10 ? 5 : 9;
        for (bool first = true; at < m.size() && m[at]; first = false) {
            std::string name;
            while (at < m.size() && m[at])
                name += char(m[at++]);
            ++at;
            line += (first ? "" : ",") + tcvn2utf8(name, 1);
        }
        out.push_back(line);
    }
    return out;
}
using Lines = std::vector<std::string>;

class GameFriend : public ::testing::Test {
protected:
    GameFriend() : events(""), desc(GameTestWorld()) {
        g_InitProtocol();
        world.reset(new World(desc, events));
        Enter(1);
        Enter(2);
    }
    void Enter(int conn) {
        world->Join(conn, "tester", desc.accounts[0].roles[conn - 1]);
        world->Step();
        Take(1);
        Take(2);
    }
    std::vector<Bytes> Take(int conn) { return Walk(world->TakeFrames(conn)); }
    void Send(const Bytes &m, int conn) { world->Receive(conn, m.data(), m.size()); }

    devserver::EventLog events;
    world::WorldDesc desc;
    std::unique_ptr<World> world;
    const std::string kk = g_Utf8ToTcvn("Kiếm Khách"), la = g_Utf8ToTcvn("Lan Anh");
};

TEST_F(GameFriend, AskedAnsweredOnceAndToldOfComingAndGoing) {
    // Nobody of that name, oneself, a request cut before its name: nothing.
    Send(Ask(g_Utf8ToTcvn("Không Ai")), 1);
    Send(Ask(kk), 1);
    Bytes cut = Ask(la);
    cut.resize(11);
    Send(cut, 1);
    EXPECT_TRUE(Told(Take(2)).empty());
    EXPECT_TRUE(Told(Take(1)).empty());
    // Asked twice, told once; an answer to somebody who did not ask is not read.
    Send(Ask(la), 1);
    Send(Ask(la), 1);
    EXPECT_EQ(Told(Take(2)), Lines{"0:0:Kiếm Khách"});
    Send(Answer(kk, true), 1);
    EXPECT_TRUE(Told(Take(2)).empty());
    Send(Answer(kk, true), 2);
    EXPECT_EQ(Told(Take(1)), Lines{"1:1:Lan Anh"});
    EXPECT_EQ(Told(Take(2)), Lines{"1:1:Kiếm Khách"});
    EXPECT_NE(events.All().find("friend-join a=Kiếm Khách b=Lan Anh"), std::string::npos);
    // Answered once; friends are not asked again.
    Send(Answer(kk, true), 2);
    Send(Ask(la), 1);
    Send(Ask(kk), 2);
    EXPECT_TRUE(Told(Take(1)).empty());
    EXPECT_TRUE(Told(Take(2)).empty());
    // Lan Anh goes and comes back: Kiếm Khách is told both, Lan Anh who of its friends is here.
    world->Leave(2);
    EXPECT_EQ(Told(Take(1)), Lines{"10:0:Lan Anh"});
    world->Join(2, "tester", desc.accounts[0].roles[1]);
    EXPECT_EQ(Told(Take(1)), Lines{"10:1:Lan Anh"});
    EXPECT_EQ(Told(Take(2)), Lines{"10:1:Kiếm Khách"});
}

TEST_F(GameFriend, RefusalsAndGoneAskersCloseTheRequest) {
    Send(Ask(la), 1);
    Take(2);
    Send(Answer(kk, false), 2);
    EXPECT_EQ(Told(Take(1)), Lines{"1:2:Lan Anh"});
    Send(Answer(kk, true), 2);
    EXPECT_TRUE(Told(Take(1)).empty()) << "the refused request is closed";
    // The asker leaves before the answer: the request goes with it.
    Send(Ask(la), 1);
    Take(2);
    world->Leave(1);
    Enter(1);
    Send(Answer(kk, true), 2);
    EXPECT_TRUE(Told(Take(1)).empty());
    EXPECT_TRUE(Told(Take(2)).empty());
    EXPECT_EQ(events.All().find("friend-join"), std::string::npos);
}

} // namespace
