// The guild messages (133, 134, 147, 240, 241, 253) with any bytes, favouring the handled
// sub-kinds at totals near their rules: no finding, no message makes the client send more than
// two messages, and every guild text ends inside its field afterwards.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/player_tong.h"
#include "core/player/tong_records.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/tong_info.h"
#include "core/world/sub_world.h"
#include "net/guild_messages.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "support/core_fakes.h"

namespace {

// Aborts rather than returning an error, because the fuzzer keeps an input only when the process
// dies; it also works in builds where assert is compiled out.
void Check(bool b) {
    if (!b)
        std::abort();
}

// Looks for a zero within the first n bytes and reads no further, so a 32-byte field passes with
// at most 31 characters of text.
bool Terminated(const char *p, size_t n) {
    return std::memchr(p, 0, n) != nullptr;
}

// Receives what the core reports while Walk processes a message. The id decides what uParam and
// nParam point to, so each case casts them its own way before testing the texts; other ids pass
// unchecked.
class Checker final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uId, uintptr_t uParam, intptr_t nParam) override {
        const char *p = reinterpret_cast<const char *>(uParam);
        switch (uId) {
        case CORE_NOTIFY_SYSTEM_MESSAGE:
            Check(p && Terminated(p, 260));
            break;
        case CORE_NOTIFY_TONG_RESULT:
        case CORE_NOTIFY_TONG_MEMBERS: {
            auto *h = reinterpret_cast<const KUiGameObjectWithName *>(p);
            Check(h && Terminated(h->szName, 32) && Terminated(h->szString, 32));
            // Both ids share the same header, but only the member list brings an item array in
            // nParam; for a result nParam is not a pointer to follow.
            if (uId == CORE_NOTIFY_TONG_MEMBERS) {
                auto *items = reinterpret_cast<const KTongMemberItem *>(nParam);
                // The count is held to 0..30 before the loop trusts it as the array length.
                Check(items && h->nValue >= 0 && h->nValue <= 30);
                for (int i = 0; i < h->nValue; ++i)
                    Check(Terminated(items[i].Name, 32) && Terminated(items[i].szTitle, 32));
            }
            break;
        }
        case CORE_NOTIFY_TONG_INFO: {
            auto *info = reinterpret_cast<const KTongInfo *>(nParam);
            Check(info && Terminated(info->szName, 32) && Terminated(info->szNotice, 256) &&
                  Terminated(info->szMasterName, 32) && Terminated(info->szExtra, 32));
            // The relation is optional with this id, so a null uParam is accepted while a null
            // nParam fails.
            if (p)
                Check(Terminated(reinterpret_cast<const KUiPlayerRelationWithOther *>(p)->Name, 32));
            break;
        }
        default:
            break;
        }
    }
};

class Scene final : public iGameWorld {
public:
    void ChannelMessageArrival(int, const char *pSender, const char *pText, int nLen, const char *pExtra, int,
                               bool) override {
        // nLen is tested for a negative value before the cast to size_t, where -1 would become a
        // huge number. Equality with strlen also rules out a zero byte inside the counted text.
        Check(Terminated(pSender, 32) && nLen >= 0 && nLen <= 10239 && std::strlen(pText) == static_cast<size_t>(nLen));
        if (pExtra)
            Check(std::strlen(pExtra) <= 10239);
    }
};

// The first byte of a seed of whole messages (see WalkFramed).
constexpr uint8_t kFramedMark = 0xA5;

Checker s_Checker;
Scene s_Scene;
testsupport::FakeNetClient *s_pNet = nullptr;

// Runs its body once per process. The pools and the net client are kept for the whole run, so
// later inputs pay only for Reset.
void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Npc = new KNpc[MAX_NPC]();
    Player = new KPlayer[MAX_PLAYER]();
    SubWorld = new KSubWorld[1]();
    // Gives each NPC its own slot number, since the pool is built here by hand.
    for (int i = 0; i < MAX_NPC; ++i)
        Npc[i].m_Index = i;
    s_pNet = new testsupport::FakeNetClient();
    g_pGameWorld = &s_Scene;
    g_CoreShell.SetCallDataChangedNofify(&s_Checker);
    g_InitProtocol();
    NpcSet.Init();
    // Slots 3 and 4 are the two NPCs that Reset fills and CheckState reads back.
    NpcSet.TakeIndex(3);
    NpcSet.TakeIndex(4);
}

// The world put back: the player "Bob" (NPC 3, id 3), an NPC without a terminated name in view.
void Reset(FuzzedDataProvider &in) {
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    // Index 0 leaves the player without an NPC, so handlers also run in that state.
    me.m_nIndex = in.ConsumeBool() ? 3 : 0;
    std::strcpy(Npc[3].m_Name, "Bob");
    Npc[3].m_dwID = 3;
    Npc[4].m_dwID = 0x1234;
    std::memset(Npc[4].m_Name, 'A', sizeof(Npc[4].m_Name) - 1);
    Npc[3].m_TongName[0] = Npc[4].m_TongText2[0] = Npc[3].m_TongText2[0] = 0;
    me.m_cTong.Init(CLIENT_PLAYER_INDEX);
    g_ResetTongMessageState();
    s_pNet->connected = in.ConsumeBool();
}

// The two arrays are read with the same index: sub-kind 31 stands at index 16, and so does its
// smallest total, 236. Add or remove entries in both, as the count is taken from the first array
// alone.
const int kNewTongSubs[] = {1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 15, 18, 22, 27, 28, 31, 36, 39, 40, 43, 44};
const int kNewTongMin[] = {7, 85, 132, 16, 6, 9, 87, 36, 4, 40, 36, 4, 4, 4, 4, 42, 236, 4, 40, 89, 4, 4};
const int kExtendSubs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13};
// For sub-kinds 4, 6 and 7 this is the size before the records: 4 with two directors needs 400 +
// 80 * 2 = 560 bytes.
const int kExtendMin[] = {5, 5, 8, 101, 400, 380, 50, 146, 77, 43, 41, 5, 5};

// Makes one message of exactly nTotal bytes: the id, then for 240 and 253 a length word and the
// sub-kind, then input bytes.
std::vector<uint8_t> Build(FuzzedDataProvider &in) {
    static const int kIds[] = {133, 134, 147, 240, 241, 253};
    const int nId = kIds[in.ConsumeIntegralInRange<int>(0, 5)];
    size_t nTotal;
    int nSub = 0;
    if (nId == 240 || nId == 253) {
        const bool bNew = nId == 240;
        const int nCount = bNew ? static_cast<int>(sizeof(kNewTongSubs) / sizeof(int))
                                : static_cast<int>(sizeof(kExtendSubs) / sizeof(int));
        int nMin = 4;
        // One time in ten the sub-kind is any byte, so unlisted ones reach the dispatcher too;
        // nMin then stays 4, just enough to hold the sub-kind.
        if (in.ConsumeIntegralInRange<int>(0, 9) == 0) {
            nSub = in.ConsumeIntegral<uint8_t>();
        } else {
            int k = in.ConsumeIntegralInRange<int>(0, nCount - 1);
            nSub = bNew ? kNewTongSubs[k] : kExtendSubs[k];
            nMin = bNew ? kNewTongMin[k] : kExtendMin[k];
        }
        // Half of the totals start 3 below the minimum, to hit both sides of the length rule, and
        // reach 700 above it, which leaves room for records. A minimum of 101 gives 98..801.
        if (in.ConsumeBool())
            nTotal = static_cast<size_t>(std::max(1, nMin + in.ConsumeIntegralInRange<int>(-3, 700)));
        else
            nTotal = in.ConsumeIntegralInRange<size_t>(1, 4096);
        if (nTotal < 3)
            nTotal = 3; // the walk never hands over less than the length word
    } else {
        nTotal = static_cast<size_t>(g_GetProtocolSize(static_cast<uint8_t>(nId)));
    }
    std::vector<uint8_t> msg(nTotal, 0);
    // Returns fewer bytes than asked when the input runs out; the rest of msg stays zero.
    std::vector<uint8_t> body = in.ConsumeBytes<uint8_t>(nTotal);
    if (!body.empty() && !msg.empty())
        std::memcpy(msg.data(), body.data(), body.size());
    // The header goes in after the body, otherwise the copied bytes would overwrite it.
    msg[0] = static_cast<uint8_t>(nId);
    if (nId == 240 || nId == 253) {
        // The length word leaves out the id byte and is stored low byte first: a total of 560
        // gives 559, stored as 2F 02.
        msg[1] = static_cast<uint8_t>(nTotal - 1);
        msg[2] = static_cast<uint8_t>((nTotal - 1) >> 8);
        if (nTotal > 3)
            msg[3] = static_cast<uint8_t>(nSub);
    }
    return msg;
}

// Looks at the texts that stay in memory after a message, where Checker sees only those passed to
// it in a notification.
void CheckState() {
    const KPlayerTong &t = Player[CLIENT_PLAYER_INDEX].m_cTong;
    Check(Terminated(t.m_szName, 32) && Terminated(t.m_szTitle, 32) && Terminated(t.m_szMasterName, 32) &&
          Terminated(t.m_szNotice, 256));
    Check(Terminated(g_TongInfoCache.info.szName, 32) && Terminated(g_TongInfoCache.info.szNotice, 256) &&
          Terminated(g_TongInfoCache.info.szMasterName, 32) && Terminated(g_TongInfoCache.szMasterName, 32));
    for (int n : {3, 4})
        Check(Terminated(Npc[n].m_TongName, 32) && Terminated(Npc[n].m_TongText2, 32));
}

// The handler gets a bare pointer, so the length word or the size table must already agree with
// the buffer.
void Walk(std::vector<uint8_t> &msg) {
    const size_t nSent = s_pNet->packets.size();
    g_ProtocolProcess.ProcessNetMsg(msg.data());
    Check(s_pNet->packets.size() - nSent <= 2);
    // Clearing comes after the comparison; done earlier, the unsigned subtraction above would
    // wrap.
    if (s_pNet->packets.size() > 64)
        s_pNet->packets.clear();
    CheckState();
}

// Whole messages as the seeds hold them: each a uint16 size and its bytes. The size settles the
// length word of 240 and 253; fixed messages get their table size.
void WalkFramed(const uint8_t *p, size_t n) {
    while (n >= 2) {
        size_t nMsg = static_cast<size_t>(p[0] | p[1] << 8);
        p += 2;
        n -= 2;
        // A size larger than what is left is cut to the rest, so p never passes the end. A size of
        // 0 only skips its two bytes.
        if (nMsg > n)
            nMsg = n;
        if (nMsg >= 1) {
            const uint8_t nId = p[0];
            std::vector<uint8_t> msg(p, p + nMsg);
            if (nId == 240 || nId == 253) {
                // The length word needs bytes 1 and 2 to exist, so shorter messages are padded
                // with zeros first.
                if (msg.size() < 3)
                    msg.resize(3, 0);
                msg[1] = static_cast<uint8_t>(msg.size() - 1);
                msg[2] = static_cast<uint8_t>((msg.size() - 1) >> 8);
                Walk(msg);
            } else if (nId == 133 || nId == 134 || nId == 147 || nId == 241) {
                msg.resize(static_cast<size_t>(g_GetProtocolSize(nId)), 0);
                Walk(msg);
            }
        }
        p += nMsg;
        n -= nMsg;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Start();
    FuzzedDataProvider in(pData, nSize);
    Reset(in);
    if (nSize > 0 && pData[0] == kFramedMark) {
        // Reset has taken its two flags from the end of the input, as FuzzedDataProvider does for
        // integers. Of 20 bytes, 18 remain, and without the mark 17 are walked; the two flag bytes
        // are not read as message data.
        WalkFramed(pData + 1, in.remaining_bytes() > 0 ? in.remaining_bytes() - 1 : 0);
        return 0;
    }
    // Up to eight messages act on the same world, so later ones meet the guild state left by
    // earlier ones.
    for (int i = 0; i < 8 && in.remaining_bytes() > 0; ++i) {
        std::vector<uint8_t> msg = Build(in);
        Walk(msg);
    }
    return 0;
}
