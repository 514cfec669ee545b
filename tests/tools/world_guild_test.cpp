// The devserver's guild rules, driven through the world's own message entry with the messages
// as the client builds them: founding, asking the master, the answer, the lists, leaving.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/code_page.h"
#include "core/world/client_protocol.h"
#include "game_test_helpers.h"
#include "game_world_fixture.h"
#include "support/guild_msg_writer.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

using namespace toolstest;
using devserver::World;
using testsupport::NewTongMsg;

namespace {

// The client's C2S_NEW_TONG sub-kinds and totals.
Bytes Create(const std::string &tcvn) {
    // The name must come in already as TCVN bytes, while the second text is converted here. A test
    // that passes a raw literal such as "Nga Mi" gets away with it because plain ASCII needs no
    // conversion.
    return NewTongMsg(1, 197).Text(4, tcvn).Text(36, g_Utf8ToTcvn("Bang chủ")).bytes();
}
// The master is named by NPC id, as World::PlayerNpcId gives it, not by connection number. Send
// and Take work with connection numbers, so mixing up the two addresses a stranger.
Bytes AskJoin(uint32_t master) {
    return NewTongMsg(7, 8).I32(4, int32_t(master)).bytes();
}
// The answer repeats the applicant's NPC id, because the server pairs it with a request still
// open. Without such a request, or sent from another connection than the master's, it has no
// effect.
Bytes Answer(uint32_t applicant, bool accept) {
    return NewTongMsg(8, 12).I32(4, int32_t(applicant)).I32(8, accept).bytes();
}
Bytes List(int kind) {
    return NewTongMsg(6, 9).U8(4, kind).bytes();
}
// A page asks for 30 entries from a zero-based start, so a start equal to the list's length gets
// no page back.
Bytes Page(int kind, int start) {
    return NewTongMsg(3, 10).U8(4, kind).U16(6, start).U16(8, 30).bytes();
}
const Bytes kLeave = NewTongMsg(10, 4).bytes();
const Bytes kRefresh = NewTongMsg(27, 4).bytes();

// S2C_NEW_TONG sub-kinds.
enum {
    // The enum is unscoped so that its values turn into int by themselves, both in the
    // std::vector<int> lists the tests compare with and in Sub's parameter.
    REFUSED = 1,
    CREATED = 2,
    OWN = 3,
    PAGE = 5,
    LIST = 8,
    JOINED = 9,
    CHANGED = 11,
    LEFT = 12,
    SHEET = 18,
    MONEY = 31,
    APPLIES = 39
};

std::string Text(const Bytes &m, size_t at) {
    std::string s;
    // Reading stops at the first zero byte or at the end of the message, so a field that fills its
    // message to the last byte, or an offset past the end, stays in bounds.
    for (size_t i = at; i < m.size() && m[i]; ++i)
        s += char(m[i]);
    return s;
}

// The guild messages among msgs, as their sub-kinds.
std::vector<int> Subs(const std::vector<Bytes> &msgs) {
    std::vector<int> out;
    for (const Bytes &m : msgs)
        if (m[0] == S2C_NEW_TONG) {
            // Bytes 1 and 2 hold the length, low byte first, without the leading id byte: an
            // 85-byte message carries 84. Counting sub-kinds therefore also checks the framing of
            // every guild message it meets.
            EXPECT_EQ(size_t(m[1] | m[2] << 8) + 1, m.size());
            out.push_back(m[3]);
        }
    return out;
}
// Gives the first match as a pointer into msgs, or null. The pointer dies with the vector, so a
// result that is read later needs a named vector, not a temporary from Take.
const Bytes *Sub(const std::vector<Bytes> &msgs, int sub) {
    for (const Bytes &m : msgs)
        if (m[0] == S2C_NEW_TONG && m[3] == sub)
            return &m;
    return nullptr;
}
// The names of a member page, in order.
std::vector<std::string> Names(const Bytes &page) {
    std::vector<std::string> out;
    // The entry count sits at 14, and entries of 91 bytes follow from 16, each opening with the
    // member's name. With 29 members the page is 16 + 2639 = 2655 bytes and the length at 6 reads
    // 2647.
    const size_t n = size_t(page[14] | page[15] << 8);
    EXPECT_EQ(page.size(), 16 + 91 * n);
    EXPECT_EQ(size_t(page[6] | page[7] << 8), 8 + 91 * n);
    EXPECT_NE(page[8], 0) << "the last page";
    for (size_t i = 0; i < n; ++i)
        out.push_back(Text(page, 16 + 91 * i));
    return out;
}

// Public: the refusal table's steps reach the fixture through a reference.
class GameGuild : public ::testing::Test {
public:
    // The world is stepped once after both joins, and both outputs are emptied, so a test starts
    // with two players who have been shown to each other and with nothing waiting.
    GameGuild() : events(""), desc(GameTestWorld()) {
        g_InitProtocol();
        world.reset(new World(desc, events));
        world->Join(1, "tester", desc.accounts[0].roles[0]);
        world->Join(2, "tester", desc.accounts[0].roles[1]);
        world->Step();
        Take(1);
        Take(2);
        a = world->PlayerNpcId(1);
        b = world->PlayerNpcId(2);
    }
    // Taking empties the connection's output. What a later Take returns is exactly what came
    // since, which is why tests drain before the request they want to judge.
    std::vector<Bytes> Take(int conn) { return Walk(world->TakeFrames(conn)); }
    void Send(const Bytes &m, int conn) { world->Receive(conn, m.data(), m.size()); }
    // Kiếm Khách founds "Hoa Sơn" and takes Lan Anh in.
    void Guild() {
        // The order matters: the founding gives the master a guild to be asked about, and the
        // answer counts only while the request is open. The closing Takes drop the traffic of this
        // setup.
        Send(Create(name), 1);
        Send(AskJoin(a), 2);
        Send(Answer(b, true), 1);
        Take(1);
        Take(2);
    }
    // Searches the whole log, which outlives a rebuilt world. A line written earlier in the same
    // test matches too, so this can't show that something happened just now.
    bool Logged(const std::string &line) { return events.All().find(line) != std::string::npos; }

    // Declared before world, so it is destroyed after it; the world writes its event lines here
    // for as long as it lives.
    devserver::EventLog events;
    world::WorldDesc desc;
    std::unique_ptr<World> world;
    uint32_t a = 0, b = 0;
    const std::string name = g_Utf8ToTcvn("Hoa Sơn");
    const std::string kk = g_Utf8ToTcvn("Kiếm Khách"), la = g_Utf8ToTcvn("Lan Anh");
};

TEST_F(GameGuild, FoundedAskedAnsweredOnceAndListed) {
    Send(Create(name), 1);
    std::vector<Bytes> m = Take(1);
    ASSERT_EQ(Subs(m), std::vector<int>{CREATED});
    const Bytes &created = *Sub(m, CREATED);
    EXPECT_EQ(created.size(), 85u);
    EXPECT_EQ(Text(created, 21), name);
    EXPECT_EQ(I32At(created, 12), 1);
    // The founder's look carries the guild and the master's figure, to itself and to Lan Anh.
    for (const auto &seen : {m, Take(2)}) {
        // The look comes as an ordinary player sync beside the guild message. Subs filters it out,
        // so it has to be searched for in the full list.
        const int at = IndexOf(seen, S2C_SYNC_PLAYER);
        ASSERT_GE(at, 0);
        EXPECT_EQ(U32At(seen[size_t(at)], 1), a);
        EXPECT_NE(I32At(seen[size_t(at)], 33), 0);
        EXPECT_EQ(Text(seen[size_t(at)], 37), name);
        EXPECT_EQ(seen[size_t(at)][69], 3);
    }
    EXPECT_TRUE(Logged("guild-create master=Kiếm Khách name=Hoa Sơn"));

    Send(AskJoin(a), 2);
    m = Take(1);
    ASSERT_EQ(Subs(m), std::vector<int>{APPLIES});
    EXPECT_EQ(Sub(m, APPLIES)->size(), 40u);
    EXPECT_EQ(Text(*Sub(m, APPLIES), 4), la);
    EXPECT_EQ(U32At(*Sub(m, APPLIES), 36), b);
    EXPECT_TRUE(Logged("guild-apply from=Lan Anh to=Kiếm Khách"));

    Send(Answer(b, true), 1);
    m = Take(2);
    // Connection 2 was last drained before it asked to join, so this list also shows that asking
    // brings the applicant no guild message of its own; the master alone hears of it.
    ASSERT_EQ(Subs(m), std::vector<int>{JOINED});
    EXPECT_EQ(Sub(m, JOINED)->size(), 87u);
    EXPECT_EQ(Text(*Sub(m, JOINED), 21), name);
    EXPECT_EQ(I32At(*Sub(m, JOINED), 12), 2);
    EXPECT_EQ(Subs(Take(1)), std::vector<int>{CHANGED});
    EXPECT_TRUE(Logged("guild-join master=Kiếm Khách member=Lan Anh"));
    // Answered once: the same answer again does nothing.
    Send(Answer(b, true), 1);
    EXPECT_TRUE(Subs(Take(2)).empty());
    EXPECT_TRUE(Subs(Take(1)).empty());

    // Both are told the same lists: the master, the members, no ranked duties, each list made
    // ready then its page sent when asked from its start; the own record gives the head count and
    // the own duty, the guild's figures the head count again.
    for (int conn : {1, 2}) {
        Send(kRefresh, conn);
        for (int kind : {1, 6, 3, 4}) {
            Send(List(kind), conn);
            Send(Page(kind, 0), conn);
        }
        Send(Page(6, 1), conn);
        m = Take(conn);
        // The refresh gives the first two entries and the four kinds give a LIST and a PAGE each,
        // ten in all, so the page asked from start 1 went unanswered. The fixed indices below rest
        // on this order and on nothing else being mixed in.
        ASSERT_EQ(Subs(m), (std::vector<int>{OWN, MONEY, LIST, PAGE, LIST, PAGE, LIST, PAGE, LIST, PAGE})) << conn;
        const Bytes &own = *Sub(m, OWN);
        EXPECT_EQ(own.size(), 176u);
        EXPECT_EQ(Text(own, 34), name);
        EXPECT_EQ(I32At(own, 25), 2);
        EXPECT_EQ(own[130], 1);
        // The duty value equals the list kind the person appears under: 1 for the master, 6 for a
        // plain member.
        EXPECT_EQ(I32At(own, 131 + 33), conn == 1 ? 1 : 6) << "the master's rank, or a member's";
        EXPECT_EQ(m[1].size(), 236u);
        EXPECT_EQ(I32At(m[1], 228), 2);
        EXPECT_EQ(m[2].size(), 9u);
        EXPECT_EQ(m[2][4], 1);
        EXPECT_EQ(m[3][4], 1);
        EXPECT_EQ(Names(m[3]), std::vector<std::string>{kk});
        EXPECT_EQ(m[5][4], 6);
        EXPECT_EQ(Names(m[5]), std::vector<std::string>{la});
        // The first entry begins at 16, so this is byte 66 of Lan Anh's own record.
        EXPECT_EQ(m[5][16 + 66], 1) << "online";
        EXPECT_TRUE(Names(m[7]).empty());
        EXPECT_TRUE(Names(m[9]).empty());
    }
}

TEST_F(GameGuild, TheEnvoyOpensTheFoundingSheetOutsideAGuild) {
    world::NpcDesc envoy = desc.npcs[0];
    // The copy keeps the remaining fields of the first NPC, so it needs its own key to be found by
    // NpcId, and a home close to the entry to be within talking reach.
    envoy.key = "envoy";
    envoy.role = world::NpcRole::Envoy;
    envoy.home = {kEntryX, kEntryY - 64};
    desc.npcs.push_back(envoy);
    // The fixture's world was built before the envoy was added to desc, so it is replaced and both
    // players join again.
    world.reset(new World(desc, events));
    world->Join(1, "tester", desc.accounts[0].roles[0]);
    world->Join(2, "tester", desc.accounts[0].roles[1]);
    world->Step();
    Take(1);
    const Bytes dialog = Le32(C2S_DIALOG_NPC, world->NpcId("envoy"));
    Send(dialog, 1);
    std::vector<Bytes> m = Take(1);
    ASSERT_EQ(Subs(m), std::vector<int>{SHEET});
    EXPECT_EQ(Sub(m, SHEET)->size(), 4u);
    EXPECT_TRUE(Logged("guild-sheet role=Kiếm Khách"));
    Send(Create(name), 1);
    // Drops the CREATED answer, which would otherwise show up in the check that the second talk
    // brings no guild message.
    Take(1);
    Send(dialog, 1);
    EXPECT_TRUE(Subs(Take(1)).empty()) << "a member founds no second guild";
}

TEST_F(GameGuild, RefusedRequestsChangeNothing) {
    struct Case {
        const char *what;
        std::function<void(GameGuild &)> before;
        int conn;
        // The request is a function rather than ready bytes, because it is built after the setup
        // step and draws ids and the name from the fixture.
        std::function<Bytes(GameGuild &)> request;
        int reason; // of the refusal the sender gets; -1 none at all
    };
    // Reason 4 stands for a name that is not accepted, 6 for one already in use and 34 for a
    // sender who already belongs to a guild, as master or as member.
    const Case cases[] = {
        {"an empty name", nullptr, 1, [](GameGuild &) { return Create(""); }, 4},
        {"a name past ten bytes", nullptr, 1, [](GameGuild &) { return Create("Mười một ký"); }, 4},
        {"a control byte in the name", nullptr, 1, [](GameGuild &) { return Create("Bang\x01"); }, 4},
        {"a name taken", [](GameGuild &t) { t.Send(Create(t.name), 1); }, 2,
         [](GameGuild &t) { return Create(t.name); }, 6},
        {"a second guild", [](GameGuild &t) { t.Send(Create(t.name), 1); }, 1,
         [](GameGuild &) { return Create("Nga Mi"); }, 34},
        {"a member founding", [](GameGuild &t) { t.Guild(); }, 2, [](GameGuild &) { return Create("Nga Mi"); }, 34},
        {"asking a player without a guild", nullptr, 2, [](GameGuild &t) { return AskJoin(t.a); }, -1},
        {"asking oneself", [](GameGuild &t) { t.Send(Create(t.name), 1); }, 1,
         [](GameGuild &t) { return AskJoin(t.a); }, -1},
        {"asking as a member", [](GameGuild &t) { t.Guild(); }, 2, [](GameGuild &t) { return AskJoin(t.a); }, -1},
        {"an answer nobody asked for", [](GameGuild &t) { t.Send(Create(t.name), 1); }, 1,
         [](GameGuild &t) { return Answer(t.b, true); }, -1},
        {"an answer by somebody else",
         [](GameGuild &t) {
             // The applicant itself sends the answer here: the request is open and the id is
             // right, but connection 2 is not the master.
             t.Send(Create(t.name), 1);
             t.Send(AskJoin(t.a), 2);
         },
         2, [](GameGuild &t) { return Answer(t.b, true); }, -1},
        {"a request cut short", nullptr, 1,
         [](GameGuild &t) {
             // Cut from 197 bytes to 100, the message still holds the whole name at 4, so it is
             // the missing length that makes the server drop it.
             Bytes m = Create(t.name);
             m.resize(100);
             return m;
         },
         -1},
        {"lists outside a guild", nullptr, 1, [](GameGuild &) { return List(6); }, -1},
        {"pages outside a guild", nullptr, 1, [](GameGuild &) { return Page(6, 0); }, -1},
        {"a list kind past the client's", [](GameGuild &t) { t.Send(Create(t.name), 1); }, 1,
         [](GameGuild &) { return List(7); }, -1},
    };
    for (const Case &c : cases) {
        GameGuild &t = *this;
        // Every case gets a fresh world, so a guild from the case before can't take the name. The
        // ids a and b are not read again; the cases count on the same joins in the same order
        // giving the same ids.
        world.reset(new World(desc, events));
        world->Join(1, "tester", desc.accounts[0].roles[0]);
        world->Join(2, "tester", desc.accounts[0].roles[1]);
        world->Step();
        if (c.before)
            c.before(t);
        Take(1);
        Take(2);
        // The log runs on across the cases and the setup may itself write guild-create, so only
        // what lies beyond this length is searched afterwards.
        const std::string before = events.All();
        Send(c.request(t), c.conn);
        const std::vector<Bytes> m = Take(c.conn);
        if (c.reason < 0) {
            EXPECT_TRUE(Subs(m).empty()) << c.what;
        } else {
            ASSERT_EQ(Subs(m), std::vector<int>{REFUSED}) << c.what;
            EXPECT_EQ(Sub(m, REFUSED)->size(), 7u);
            // Byte 4 is 2 for a refused founding; an applicant turned down by the master gets 5
            // there instead.
            EXPECT_EQ((*Sub(m, REFUSED))[4], 2) << c.what;
            EXPECT_EQ((*Sub(m, REFUSED))[5], c.reason) << c.what;
        }
        // With connections 1 and 2, 3 - conn is the other one: 3 - 1 = 2 and 3 - 2 = 1.
        EXPECT_TRUE(Subs(Take(3 - c.conn)).empty()) << c.what;
        EXPECT_EQ(events.All().find("guild-create", before.size()), std::string::npos) << c.what;
        EXPECT_EQ(events.All().find("guild-join", before.size()), std::string::npos) << c.what;
    }
}

TEST_F(GameGuild, ARefusalClosesTheRequestAndTheMemberLimitHolds) {
    Send(Create(name), 1);
    Send(AskJoin(a), 2);
    Send(Answer(b, false), 1);
    std::vector<Bytes> m = Take(2);
    ASSERT_EQ(Subs(m), std::vector<int>{REFUSED});
    EXPECT_EQ((*Sub(m, REFUSED))[4], 5);
    Send(Answer(b, true), 1);
    EXPECT_TRUE(Subs(Take(2)).empty()) << "the refused request is closed";
    // Thirty in all: the master and 29 who asked; the thirtieth asking is not heard.
    Take(1);
    // Connections 3 to 31 are 29 players, which with the master makes 30. They share one role and
    // so one name, and only their NPC ids tell them apart.
    for (int conn = 3; conn <= 31; ++conn) {
        world->Join(conn, "tester", desc.accounts[0].roles[1]);
        Send(AskJoin(a), conn);
        Send(Answer(world->PlayerNpcId(conn), true), 1);
    }
    Send(Page(6, 0), 1);
    m = Take(1);
    ASSERT_NE(Sub(m, PAGE), nullptr);
    // The page has room for 30, so 29 is the real number of plain members and not the page cutting
    // the list off. The master is listed under another kind.
    EXPECT_EQ(Names(*Sub(m, PAGE)).size(), 29u);
    Send(AskJoin(a), 2);
    EXPECT_EQ(Sub(Take(1), APPLIES), nullptr);
}

TEST_F(GameGuild, LeavingAndDroppingTakeMembersOff) {
    Guild();
    Send(kLeave, 2);
    EXPECT_EQ(Subs(Take(2)), std::vector<int>{LEFT});
    EXPECT_EQ(Subs(Take(1)), std::vector<int>{CHANGED});
    EXPECT_TRUE(Logged("guild-leave master=Kiếm Khách member=Lan Anh"));
    Send(Page(6, 0), 1);
    std::vector<Bytes> m = Take(1);
    ASSERT_NE(Sub(m, PAGE), nullptr);
    EXPECT_TRUE(Names(*Sub(m, PAGE)).empty());
    // Back in, then the member drops: the master's list loses it.
    Send(AskJoin(a), 2);
    Send(Answer(b, true), 1);
    Take(1);
    world->Leave(2);
    EXPECT_EQ(Subs(Take(1)), std::vector<int>{CHANGED});
    Send(Page(6, 0), 1);
    m = Take(1);
    EXPECT_TRUE(Names(*Sub(m, PAGE)).empty());
    // The master drops: the guild ends, its member is told, and may found one of that name.
    world->Join(2, "tester", desc.accounts[0].roles[1]);
    world->Step();
    // Joining again may give the player a new NPC id, and an answer with the old one would match
    // no request.
    b = world->PlayerNpcId(2);
    Send(AskJoin(a), 2);
    Send(Answer(b, true), 1);
    Take(2);
    // Connection 2 was drained just before, so what it gets next stems from the master's drop
    // alone: the LEFT message and its own changed look.
    world->Leave(1);
    m = Take(2);
    EXPECT_EQ(Subs(m), std::vector<int>{LEFT});
    const int look = IndexOf(m, S2C_SYNC_PLAYER);
    ASSERT_GE(look, 0);
    EXPECT_EQ(I32At(m[size_t(look)], 33), 0) << "out of the guild in its look";
    EXPECT_TRUE(Logged("guild-end master=Kiếm Khách"));
    Send(Create(name), 2);
    EXPECT_EQ(Subs(Take(2)), std::vector<int>{CREATED});
}

} // namespace
