// The rules between players: what one player says to or does with another by name.

#include <algorithm>

#include "base/code_page.h"
#include "support/chat_msg_writer.h"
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

} // namespace devserver
