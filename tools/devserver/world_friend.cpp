// The friend rules: a request by name to a player in the world, answered once by the one asked;
// friends are kept by role across reconnects and told when the other comes or goes.

#include "base/code_page.h"
#include "support/chat_msg_writer.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace ts = testsupport;

namespace {

// C2S_EXTEND_FRIEND: sub-kind at 3, a value at 4, the name's length at 8, the name at 9 and a
// terminator; the answer's values.
enum KFriendAsk : uint8_t { FRIEND_ASK_REQUEST = 0, FRIEND_ASK_ANSWER = 1 };
constexpr int32_t kAnswerAccept = 1;
constexpr size_t kFriendHead = 9, kFriendNameMax = 31;
// S2C_EXTEND_FRIEND sub-kinds and the results and states they carry.
enum KFriendTell : uint8_t { FRIEND_TELL_REQUEST = 0, FRIEND_TELL_ANSWER = 1, FRIEND_TELL_STATE = 10 };
constexpr uint8_t kResultAdded = 1, kResultRefused = 2;
constexpr uint8_t kStateOffline = 0, kStateOnline = 1;
// Bounds on what one role can make the server keep.
constexpr size_t kMaxFriends = 100, kMaxOpenRequests = 16;

int32_t I32(const uint8_t *p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::string Tcvn(const std::string &utf8) {
    return g_Utf8ToTcvn(utf8.c_str());
}

} // namespace

void World::OnFriend(Player &p, const uint8_t *msg, size_t n) {
    if (!p.entered || n < kFriendHead + 1 || msg[8] > kFriendNameMax || n < kFriendHead + msg[8])
        return;
    const std::string name = tcvn2utf8(std::string(reinterpret_cast<const char *>(msg + kFriendHead), msg[8]), 1);
    Player *other = FindPlayerByRole(name);
    if (!other || other == &p)
        return;
    std::set<std::string> &mine = m_friends[p.role];
    std::set<std::string> &theirs = m_friends[other->role];
    if (msg[3] == FRIEND_ASK_REQUEST) {
        if (mine.count(other->role) || other->friendAskers.size() >= kMaxOpenRequests ||
            !other->friendAskers.insert(p.role).second)
            return;
        m_events.Add("friend-ask from=" + p.role + " to=" + other->role);
        Queue(*other, ts::WriteFriendName(FRIEND_TELL_REQUEST, 0, Tcvn(p.role)));
    } else if (msg[3] == FRIEND_ASK_ANSWER) {
        // Only an open request is answered, once.
        if (!p.friendAskers.erase(other->role))
            return;
        const bool accept = I32(msg + 4) == kAnswerAccept && mine.size() < kMaxFriends && theirs.size() < kMaxFriends;
        if (!accept) {
            m_events.Add("friend-refuse from=" + other->role + " to=" + p.role);
            Queue(*other, ts::WriteFriendName(FRIEND_TELL_ANSWER, kResultRefused, Tcvn(p.role)));
            return;
        }
        mine.insert(other->role);
        theirs.insert(p.role);
        // A request the other way is void now.
        other->friendAskers.erase(p.role);
        m_events.Add("friend-join a=" + other->role + " b=" + p.role);
        Queue(*other, ts::WriteFriendName(FRIEND_TELL_ANSWER, kResultAdded, Tcvn(p.role)));
        Queue(p, ts::WriteFriendName(FRIEND_TELL_ANSWER, kResultAdded, Tcvn(other->role)));
    }
}

void World::FriendsOnline(Player &p, bool online) {
    const auto it = m_friends.find(p.role);
    for (auto &kv : m_players)
        kv.second.friendAskers.erase(p.role);
    if (!online)
        p.friendAskers.clear();
    if (it == m_friends.end())
        return;
    // The client reads the names up to an empty one.
    std::vector<std::string> here;
    const Bytes state = ts::WriteFriendStatus(online ? kStateOnline : kStateOffline, {Tcvn(p.role), ""});
    for (auto &kv : m_players) {
        Player &q = kv.second;
        if (&q == &p || !q.entered || !it->second.count(q.role))
            continue;
        Queue(q, state);
        here.push_back(Tcvn(q.role));
    }
    m_events.Add(std::string("friend-") + (online ? "online" : "offline") + " role=" + p.role +
                 " told=" + std::to_string(here.size()));
    if (online && !here.empty()) {
        here.emplace_back();
        Queue(p, ts::WriteFriendStatus(kStateOnline, here));
    }
}

} // namespace devserver
