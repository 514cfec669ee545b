// Malformed chat, friend, notify, team, trade, ladder and system-text messages through the real
// handlers on a fresh hand-made world: no read past a message, texts stay terminated, and no
// message makes the client send more than two messages. The team record's names stay ended.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "net/chat_msg_fixture.h"

namespace {

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "chat messages: %s\n", why);
    std::abort();
}

const uint8_t kIds[] = {94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 114, 115, 117, 118, 119,
                        120, 127, 132, 137, 145, 146, 148, 152, 153, 154, 155, 162, 251, 252};
const uint8_t kChatSubs[] = {3, 7, 8, 11};
const uint8_t kFriendSubs[] = {0, 1, 4, 9, 10, 12};

template <typename T> void Renew(T &x) {
    x.~T();
    new (&x) T();
}

// The world made once; each input puts back the records the handlers write.
chattest::ChatWorld &World() {
    static chattest::ChatWorld *s_pWorld = new chattest::ChatWorld;
    chattest::ChatWorld &w = *s_pWorld;
    Renew(Player[CLIENT_PLAYER_INDEX]);
    for (int i : {int(chattest::ChatWorld::OWN), 9}) {
        Renew(Npc[i]);
        Npc[i].m_Index = i;
    }
    Renew(g_Team[0]);
    NpcSet.Init();
    Player[CLIENT_PLAYER_INDEX].m_nIndex = chattest::ChatWorld::OWN;
    w.SetNpc(chattest::ChatWorld::OWN, chattest::ChatWorld::OWN_ID, "Toi");
    w.stand.calls.clear();
    w.world.calls.clear();
    w.notes.notes.clear();
    w.net.notifies.clear();
    w.net.packets.clear();
    return w;
}

// Every check after one handled message.
void Walk(chattest::ChatWorld &w, std::vector<uint8_t> &m) {
    const size_t nSent = w.net.notifies.size() + w.net.packets.size();
    w.Send(m);
    if (w.net.notifies.size() + w.net.packets.size() - nSent > 2)
        Fail("one message sent more than two");
    if (w.notes.bUnterminated)
        Fail("system message without its NUL");
    if (!std::memchr(Player[CLIENT_PLAYER_INDEX].m_szFriendName, 0, sizeof(Player[0].m_szFriendName)))
        Fail("spouse name not ended");
    for (const KTeamMember &r : g_Team[0].m_sMember)
        if (!std::memchr(r.Name, 0, sizeof(r.Name)))
            Fail("team member name not ended");
    w.notes.notes.clear();
}

bool Handled(uint8_t nId) {
    return std::memchr(kIds, nId, sizeof(kIds)) != nullptr;
}

// The first byte of a seed of whole messages (see WalkFramed).
constexpr uint8_t kFramedMark = 0xA5;

// Whole messages as the seeds hold them: a flags byte (1 in a team, 2 a member, 4 NPC 9 "Lan"
// with id 900 in view), then each message as a uint16 size and its bytes. The size settles the
// length field of a variable message; a fixed one is cut or padded to its table size.
void WalkFramed(chattest::ChatWorld &w, const uint8_t *p, size_t n) {
    if (n < 1)
        return;
    const uint8_t byFlags = p[0];
    ++p;
    --n;
    Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFlag = byFlags & 1;
    Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFigure = (byFlags >> 1) & 1;
    if (byFlags & 4)
        w.SetNpc(9, 900, "Lan");
    while (n >= 2) {
        size_t nMsg = static_cast<size_t>(p[0] | p[1] << 8);
        p += 2;
        n -= 2;
        if (nMsg > n)
            nMsg = n;
        if (nMsg >= 1 && Handled(p[0])) {
            const uint8_t nId = p[0];
            std::vector<uint8_t> m(p, p + nMsg);
            const int nFixed = g_GetProtocolSize(nId);
            if (nFixed > 0) {
                m.resize(static_cast<size_t>(nFixed), 0);
            } else {
                if (m.size() < 3)
                    m.resize(3, 0);
                m[1] = static_cast<uint8_t>((m.size() - 1) & 0xFF);
                m[2] = static_cast<uint8_t>((m.size() - 1) >> 8);
            }
            Walk(w, m);
        }
        p += nMsg;
        n -= nMsg;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *pData, size_t nSize) {
    static bool s_bInit = (g_InitProtocol(), true);
    (void)s_bInit;
    chattest::ChatWorld &w = World();
    if (nSize > 0 && pData[0] == kFramedMark) {
        WalkFramed(w, pData + 1, nSize - 1);
        return 0;
    }
    FuzzedDataProvider in(pData, nSize);
    if (in.ConsumeBool())
        w.SetNpc(9, in.ConsumeIntegral<uint32_t>(), in.ConsumeRandomLengthString(40));
    Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFlag = in.ConsumeBool();
    Player[CLIENT_PLAYER_INDEX].m_cTeam.m_nFigure = in.ConsumeBool();
    while (in.remaining_bytes() > 0) {
        const uint8_t nId = kIds[in.ConsumeIntegralInRange<size_t>(0, sizeof(kIds) - 1)];
        const int nFixed = g_GetProtocolSize(nId);
        std::vector<uint8_t> m;
        if (nFixed > 0) {
            m = in.ConsumeBytes<uint8_t>(static_cast<size_t>(nFixed));
            m.resize(static_cast<size_t>(nFixed), 0);
        } else {
            const size_t nTotal = in.ConsumeIntegralInRange<size_t>(3, 4096);
            m = in.ConsumeBytes<uint8_t>(nTotal);
            m.resize(std::max<size_t>(m.size(), 3), 0);
            const size_t nLen = m.size() - 1;
            m[1] = static_cast<uint8_t>(nLen & 0xFF);
            m[2] = static_cast<uint8_t>(nLen >> 8);
            if (m.size() > 3 && (nId == 251 || nId == 252) && in.ConsumeBool())
                m[3] = nId == 251 ? kChatSubs[m[3] % sizeof(kChatSubs)] : kFriendSubs[m[3] % sizeof(kFriendSubs)];
        }
        m[0] = nId;
        Walk(w, m);
    }
    return 0;
}
