// Server messages about the player's state, team and trade, in any state of the player: no read
// outside the message, every client message sent has its table size, and every system-message
// text ends inside its 260 bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/stand_in.h"
#include "support/core_fakes.h"

namespace {

// Hands one server message per input to the client player and then makes the client's own trade
// and team requests on the state it left. Start registers static fakes once: SizeCheckingNet
// examines what the player sends, TextCheck what it reports. The entry point redraws the listed
// player and NPC fields before the message. The pools are not rebuilt, so other fields keep what
// earlier inputs left in them.
void Fail(const char *pWhat, int a = 0) {
    std::fprintf(stderr, "player state broken: %s (%d)\n", pWhat, a);
    std::abort();
}

class Quiet final : public iStandInObserver {
public:
    int OnStandInCall(const char *, int nDefault) override { return nDefault; }
};

// Accepts every send after checking its size against the client message table.
class SizeCheckingNet final : public iNetClient {
public:
    void InitProtocol() override {}
    const int *ProtocolSizeTable() override { return m_Sizes; }
    bool SendPackToServer(const void *p, unsigned long n) override {
        if (!p || n == 0)
            Fail("empty send");
        // Gives the full length for each message id, with the id byte included: 79 has length 1
        // and is nothing but its id. An id absent from the table fails too, so a new client
        // message on these paths needs an entry.
        static const std::map<int, unsigned long> kSizes = {
            {78, 5}, {79, 1}, {80, 3},  {81, 5},  {82, 5},  {83, 5},  {84, 5},  {85, 9},
            {88, 6}, {89, 9}, {100, 9}, {101, 5}, {102, 3}, {104, 5}, {106, 6}, {112, 10},
        };
        // The empty send is refused above because the id is read from the first byte.
        const int id = static_cast<const unsigned char *>(p)[0];
        auto it = kSizes.find(id);
        if (it == kSizes.end() || it->second != n)
            Fail("client message of the wrong size", id);
        return true;
    }
    int SendClientCmdNotify(int, int) override { return 1; }
    int SendClientCmdStoreMoney(int, int) override { return 1; }
    int SendClientCmdSell(int) override { return 1; }
    int SendClientCmdRepair(unsigned int) override { return 1; }
    bool HasGameConnection() override { return true; }

private:
    int m_Sizes[PROTOCOL_SIZE_COUNT] = {};
};

class TextCheck final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t) override {
        // p1 is a pointer passed as an integer and is read as a KSystemMessage for this one
        // notification only. The search is bounded, so a missing terminator is found without
        // running past the text.
        if (uId == CORE_NOTIFY_SYSTEM_MESSAGE && p1 &&
            !std::memchr(reinterpret_cast<const KSystemMessage *>(p1)->szMessage, 0, 260))
            Fail("unterminated system message");
    }
};

Quiet s_Quiet;
SizeCheckingNet s_Net;
TextCheck s_Texts;
KAutoPlayMarks s_Brain;

void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Item = new KItem[MAX_ITEM]();
    Npc = new KNpc[MAX_NPC]();
    Player = new KPlayer[MAX_PLAYER]();
    NpcSet.Init();
    // These are the slots the entry point writes to directly: 10 for the player, 5 and 6 for the
    // others.
    for (int n : {5, 6, 10})
        NpcSet.TakeIndex(n);
    g_SetStandInObserver(&s_Quiet);
    g_SetNetClient(&s_Net);
    g_SetAutoPlay(&s_Brain);
    l_pDataChangedNotifyFunc = &s_Texts;
}

// Pairs a handler with the largest number of bytes it is given.
struct Fixed {
    int nSize;
    void (KPlayer::*pMethod)(const uint8_t *, size_t);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Start();
    FuzzedDataProvider in(pData, nSize);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    // Three draws in four give the player NPC 10. The rest leave the index 0, so the handlers run
    // in that state as well.
    me.m_nIndex = in.ConsumeIntegralInRange(0, 3) ? 10 : 0;
    Npc[10].m_dwID = 0x777;
    Npc[10].m_Kind = 1;
    // Names as the server may leave them: 32 bytes without a terminator.
    for (int n : {5, 6}) {
        // NPC 5 has the fixed id that AcceptTeamMember asks for at the end. NPC 6 may get any id,
        // even one already in use.
        Npc[n].m_dwID = n == 5 ? 0x1234 : in.ConsumeIntegral<uint32_t>();
        std::memset(Npc[n].m_Name, 'N', sizeof(Npc[n].m_Name));
        Npc[n].m_Level = in.ConsumeIntegral<uint8_t>();
    }
    me.m_cMenuState.m_nState = in.ConsumeIntegralInRange(-1, 9);
    me.m_cTeam.m_nFlag = in.ConsumeBool();
    me.m_cTeam.m_nFigure = in.ConsumeBool();
    me.m_cTeam.m_bAutoRefuseInviteFlag = in.ConsumeBool();
    me.m_cTeam.m_bAutoAcceptInvite = in.ConsumeBool();
    s_Brain.m_bActive = in.ConsumeBool();
    me.m_cTrade.m_nTradeParam = in.ConsumeBool();
    // Experience covers the whole signed 64-bit range, so sums and differences are tried at both
    // ends and with negative values.
    me.m_nExp = in.ConsumeIntegral<int64_t>();
    me.m_nNextLevelExp = in.ConsumeIntegral<int64_t>();
    me.m_nAttributePoint = in.ConsumeIntegral<int>();
    me.m_nSkillPoint = in.ConsumeIntegral<int>();
    me.m_nVitality = in.ConsumeIntegral<int>();
    me.m_nEngergy = in.ConsumeIntegral<int>();

    static const Fixed kFixed[] = {
        {83, &KPlayer::SyncCurPlayer},      {5, &KPlayer::s2cApplyAddTeam},  {34, &KPlayer::s2cLevelUp},
        {14, &KPlayer::s2cGetCurAttribute}, {13, &KPlayer::s2cSyncMoney},    {10, &KPlayer::s2cTradeChangeState},
        {5, &KPlayer::s2cTradeMoneySync},   {2, &KPlayer::s2cTradeDecision}, {13, &KPlayer::s2cTradeApplyStart},
    };
    // Kinds 0 to 2 have branches of their own and 3 to 11 select the nine rows of kFixed, so a new
    // row needs a higher upper bound here. This draw has to precede the next one, which takes all
    // remaining input.
    const int nKind = in.ConsumeIntegralInRange(0, 11);
    std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    if (nKind == 0) {
        // The invitation with its own length: exactly the bytes there are.
        std::vector<uint8_t> msg(rest.begin(), rest.end());
        // The vector holds exactly the message, so a read past its end leaves the allocation and
        // can be caught. An empty message goes in as null with length 0.
        me.m_cTeam.ReceiveInvite(msg.empty() ? nullptr : msg.data(), msg.size());
    } else if (nKind == 1) {
        const size_t n = rest.size() < 6 ? rest.size() : 6;
        std::vector<uint8_t> msg(rest.begin(), rest.begin() + n);
        me.m_cTrade.SetTradeState(msg.empty() ? nullptr : msg.data(), msg.size());
    } else if (nKind == 2) {
        int64_t v = 0;
        // A short input fills only the first bytes of v, and the others stay zero.
        if (!rest.empty())
            std::memcpy(&v, rest.data(), rest.size() < 8 ? rest.size() : 8);
        me.s2cSetExp(v);
    } else {
        const Fixed &f = kFixed[nKind - 3];
        // Caps the length without padding. Kind 5 selects the third row, s2cLevelUp with 34 bytes:
        // 50 remaining bytes are cut to 34, while 10 stay 10 and test a truncated message.
        const size_t n = rest.size() < size_t(f.nSize) ? rest.size() : size_t(f.nSize);
        std::vector<uint8_t> msg(rest.begin(), rest.begin() + n);
        (me.*f.pMethod)(msg.empty() ? nullptr : msg.data(), msg.size());
    }
    // The requests that follow an answer, in whatever state it left.
    me.TradeDecision(nKind % 3, nKind);
    me.TradeMoveMoney(nKind * 100);
    me.AcceptTeamMember(0x1234);
    // Kind 4 has just delivered s2cApplyAddTeam, so the request then names NPC 5. After the other
    // kinds it gets -1.
    me.ApplyAddTeam(nKind == 4 ? 5 : -1);
    // Only kind 5 names NPC 6, whose name has no terminator. The other kinds pass 1024.
    me.TradeApplyStart(nKind == 5 ? 6 : 1024, nKind);
    return 0;
}
