// The rules between players: what one player says to or does with another by name or id.

#include <algorithm>

#include "base/code_page.h"
#include "core/player/team.h"
#include "net/protocol_size.h"
#include "support/chat_msg_writer.h"
#include "support/player_msg_writer.h"
#include "support/team_msg_writer.h"
#include "tools/devserver/client_ids.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace ts = testsupport;

namespace {

constexpr size_t kPrivateHead = 41, kNameField = 32;
constexpr size_t kMaxPrivateText = 255;
// Echo modes: the line reached its receiver, or nobody of that name is in the world.
constexpr uint8_t kEchoDelivered = 0, kEchoNobody = 1;

// S2C_APPLY_CREATE_TEAM_FALSE reasons: the client asks for its team again, or cannot now.
constexpr uint8_t kCreateFalseResync = 0, kCreateFalseNotNow = 4;
constexpr uint8_t kReplyAccept = 1;

uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string NameField(const uint8_t *p) {
    size_t n = 0;
    while (n < kNameField && p[n])
        ++n;
    return std::string(reinterpret_cast<const char *>(p), n);
}

} // namespace

World::Player *World::FindPlayerByRole(const std::string &utf8) {
    for (auto &kv : m_players)
        if (kv.second.entered && kv.second.role == utf8)
            return &kv.second;
    return nullptr;
}

void World::OnPrivateLine(Player &p, const uint8_t *msg, size_t n) {
    if (n < kPrivateHead || n < kPrivateHead + msg[kPrivateHead - 1])
        return;
    const std::string receiverTcvn = NameField(msg + 8);
    const std::string receiver = tcvn2utf8(receiverTcvn, 1);
    const std::string text(reinterpret_cast<const char *>(msg + kPrivateHead),
                           std::min<size_t>(msg[kPrivateHead - 1], kMaxPrivateText));
    Player *to = FindPlayerByRole(receiver);
    if (to == &p)
        to = nullptr; // a line to oneself reaches nobody
    m_events.Add("chat sub=" + std::to_string(CHAT_EXT_PRIVATE) + " len=" + std::to_string(n));
    m_events.Add("private from=" + p.role + " to=" + Printable(receiver) + " delivered=" + (to ? "1" : "0"));
    Queue(p, ts::WriteChatEcho(to ? kEchoDelivered : kEchoNobody, -1, receiverTcvn, text));
    if (to)
        Queue(*to, ts::WriteChatPrivate(g_Utf8ToTcvn(p.role.c_str()), text));
}

// ---- team

void World::OnTeam(Player &p, const uint8_t *msg, size_t n) {
    if (!p.entered || n < 1)
        return;
    switch (msg[0]) {
    case C2S_APPLY_TEAM_INFO:
        // Only the own team is told; the client asks with its own id.
        if (n >= 5 && U32(msg + 1) == p.id) {
            if (Player *c = p.captain ? FindPlayerById(p.captain) : nullptr)
                Queue(p, SelfTeamInfo(*c));
            else
                Queue(p, Bytes{S2C_APPLY_TEAM_INFO_FALSE});
        }
        break;
    case C2S_APPLY_CREATE_TEAM:
        if (p.captain) {
            Queue(p, ts::WriteApplyCreateTeamFalse(p.captain == p.id ? kCreateFalseNotNow : kCreateFalseResync));
            break;
        }
        p.captain = p.id;
        p.members.clear();
        m_events.Add("team-create captain=" + p.role);
        // The captain's id is the team's value: unique while the team lasts, never -1.
        Queue(p, ts::WriteCreateTeam(static_cast<int32_t>(p.id)));
        break;
    case C2S_LEAVE_TEAM:
        LeaveTeam(p);
        break;
    case C2S_TEAM_INVITE_ADD:
        if (n >= 5)
            TeamInvite(p, U32(msg + 1));
        break;
    case C2S_TEAM_REPLY_INVITE:
        if (n >= 6)
            TeamReply(p, U32(msg + 1), msg[5] == kReplyAccept);
        break;
    default:
        break;
    }
}

void World::TeamInvite(Player &captain, uint32_t targetId) {
    if (captain.captain != captain.id || captain.members.size() >= size_t(MAX_TEAM_MEMBER))
        return;
    Player *t = FindPlayerById(targetId);
    if (!t || t == &captain || !t->entered || t->captain)
        return;
    t->inviteFrom = captain.id;
    m_events.Add("team-invite from=" + captain.role + " to=" + t->role);
    Queue(*t, ts::WriteTeamInviteAdd(captain.id, g_Utf8ToTcvn(captain.role.c_str())));
}

void World::TeamReply(Player &p, uint32_t captainId, bool accept) {
    // Only the open invitation is answered, once.
    if (!captainId || p.inviteFrom != captainId)
        return;
    p.inviteFrom = 0;
    Player *c = FindPlayerById(captainId);
    if (!c || c->captain != c->id)
        return;
    if (!accept) {
        m_events.Add("team-refuse captain=" + c->role + " member=" + p.role);
        return;
    }
    if (p.captain || c->members.size() >= size_t(MAX_TEAM_MEMBER))
        return;
    const Bytes added = ts::WriteTeamAddMember(p.id, g_Utf8ToTcvn(p.role.c_str()));
    Queue(*c, added);
    for (uint32_t id : c->members)
        if (Player *m = FindPlayerById(id))
            Queue(*m, added);
    c->members.push_back(p.id);
    p.captain = c->id;
    m_events.Add("team-join captain=" + c->role + " member=" + p.role);
    Queue(p, SelfTeamInfo(*c));
}

void World::LeaveTeam(Player &p) {
    p.inviteFrom = 0;
    if (!p.captain)
        return;
    Player *c = FindPlayerById(p.captain);
    if (!c || c->captain != c->id) {
        p.captain = 0;
        p.members.clear();
        return;
    }
    if (c == &p) {
        // The captain's leaving ends the team: each member is told of its own leaving.
        for (uint32_t id : p.members)
            if (Player *m = FindPlayerById(id)) {
                m->captain = 0;
                Queue(*m, ts::WriteLeaveTeam(m->id));
            }
        m_events.Add("team-end captain=" + p.role);
        p.members.clear();
        p.captain = 0;
        Queue(p, ts::WriteLeaveTeam(p.id));
        return;
    }
    const Bytes left = ts::WriteLeaveTeam(p.id);
    c->members.erase(std::remove(c->members.begin(), c->members.end(), p.id), c->members.end());
    Queue(*c, left);
    for (uint32_t id : c->members)
        if (Player *m = FindPlayerById(id))
            Queue(*m, left);
    p.captain = 0;
    m_events.Add("team-leave captain=" + c->role + " member=" + p.role);
    Queue(p, left);
}

Bytes World::SelfTeamInfo(const Player &captain) const {
    ts::SelfTeamInfoMsg m;
    m.captainId = captain.id;
    m.captainName = g_Utf8ToTcvn(captain.role.c_str());
    m.teamValue = static_cast<int32_t>(captain.id);
    for (uint32_t id : captain.members)
        for (const auto &kv : m_players)
            if (kv.second.id == id) {
                m.memberIds.push_back(id);
                m.memberNames.push_back(g_Utf8ToTcvn(kv.second.role.c_str()));
            }
    return ts::WriteSelfTeamInfo(m);
}

} // namespace devserver
