// Any client frames after a valid login, through the game server's reader into a world kept in
// memory beside a second player: every frame the world queues for either must pass the client's
// payload walk whole, with each message the length its id says, and the switch only last.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game_world_fixture.h"
#include "net/payload_walk.h"
#include "net/protocol_size.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/game_session.h"
#include "tools/devserver/tickets.h"
#include "tools/devserver/world.h"

namespace {

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "game server: %s\n", why);
    std::abort();
}

class CheckingSink final : public iNetMsgSink, public iSwitchGameServerSink {
public:
    bool OnNetMsg(const unsigned char *p, size_t n) override {
        const int size = g_GetProtocolSize(p[0]);
        if (size == 0 || (size > 0 && n != size_t(size)))
            Fail("a message of the wrong length");
        return true;
    }
    void OnSwitchGameServer(const unsigned char *, size_t n) override {
        if (n != 23)
            Fail("the switch not last in its frame");
    }
};

void CheckFrames(const std::vector<devserver::Bytes> &frames) {
    for (const devserver::Bytes &f : frames) {
        if (f.empty() || f.size() > size_t(devserver::World::kMaxPayload))
            Fail("a frame of a bad size");
        CheckingSink sink;
        const KWalkResult r = g_WalkNetPayload(f.data(), f.size(), sink, &sink);
        if (r.eStop == KWalkStop::Switch)
            continue;
        if (r.eStop != KWalkStop::End || r.nConsumed != f.size())
            Fail("a frame the client's walk does not take whole");
    }
}

// The reader hands what passes straight to the world, as the world thread would.
class DirectHost final : public devserver::SessionHost {
public:
    DirectHost(devserver::World &w, devserver::TicketStore &t, const world::RoleDesc &role)
        : m_world(w), m_tickets(t), m_role(role) {}
    bool Login(int conn, const uint8_t *ticket) override {
        devserver::TicketGrant grant;
        if (!m_tickets.Redeem(ticket, &grant))
            return false;
        m_world.Join(conn, grant.account, m_role);
        return true;
    }
    void Deliver(int conn, const uint8_t *msg, size_t n) override { m_world.Receive(conn, msg, n); }

private:
    devserver::World &m_world;
    devserver::TicketStore &m_tickets;
    const world::RoleDesc &m_role;
};

const world::WorldDesc &Desc() {
    static const world::WorldDesc w = toolstest::GameTestWorld();
    return w;
}

// A valid login of the connection's session by a ticket for the role.
bool LogIn(devserver::GameSession &session, devserver::TicketStore &tickets, const std::string &role) {
    uint8_t ticket[16];
    if (!tickets.Issue({"tester", role}, ticket))
        return false;
    std::vector<uint8_t> login(65, 0);
    login[0] = 0x42;
    std::copy(ticket, ticket + 16, login.begin() + 1);
    if (!session.OnPayload(login.data(), login.size(), 0))
        Fail("a valid login refused");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_InitProtocol();
    return 0;
}

// Input: records of [steps][u16 length][payload]: the world steps (steps & 31) frames, then the
// payload goes to a reader as one client frame: the first player's, or with steps & 0x80 the
// second player's. The second player's connection closing drops it from the world, and the
// first player goes on; the first one's closing ends the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const world::WorldDesc &desc = Desc();
    const auto &roles = desc.accounts[0].roles;
    devserver::EventLog events("");
    devserver::World world(desc, events, 76);
    devserver::TicketStore tickets;
    DirectHost host(world, tickets, roles[0]), otherHost(world, tickets, roles[1]);
    devserver::GameSession session(1, host, events, 0), other(2, otherHost, events, 0);
    if (!LogIn(session, tickets, roles[0].name))
        return 0;
    CheckFrames(world.TakeFrames(1));
    // A second player beside the first, so what goes between players reaches somebody.
    if (!LogIn(other, tickets, roles[1].name))
        return 0;
    const auto check = [&world] {
        CheckFrames(world.TakeFrames(1));
        CheckFrames(world.TakeFrames(2));
    };
    check();
    size_t at = 0;
    int64_t ms = 0;
    while (at + 3 <= size) {
        const int steps = data[at] & 31;
        const bool second = (data[at] & 0x80) != 0;
        const size_t n = size_t(data[at + 1] | data[at + 2] << 8);
        at += 3;
        if (n > size - at)
            break;
        for (int i = 0; i < steps; ++i)
            world.Step();
        ms += steps * 1000 / devserver::World::kFramesPerSecond;
        // Its own exact allocation, so any read past the frame is caught.
        std::unique_ptr<uint8_t[]> frame(new uint8_t[n ? n : 1]);
        std::copy(data + at, data + at + n, frame.get());
        at += n;
        const bool open = (second ? other : session).OnPayload(frame.get(), n, ms);
        if (!open && second)
            world.Leave(2);
        check();
        if (!open && !second)
            break;
    }
    world.Step();
    check();
    return 0;
}
