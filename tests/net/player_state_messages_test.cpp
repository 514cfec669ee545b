/*
 * Feeds server messages about the player's experience, attributes, faction, money and PK state to
 * the dispatcher and checks the parts of the player they end up in. Where the order of effects
 * matters, a recorder standing in for automatic play or a notification callback takes a snapshot
 * at the moment it is called, so the recorded list shows what had already changed. The PK messages
 * are also tried at their shortest lengths, and the handlers are called with no message and with
 * no player array.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/player_state_fixture.h"
#include "core/world/core_time.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "net/protocol_process.h"
#include "support/player_msg_writer.h"
#include "support/player_skill_msg_writer.h"

using testsupport::Bytes;

namespace {

// Automatic play that records, with each money call, what the item list holds at that moment.
class MoneyTrace final : public KAutoPlayMarks {
public:
    // Registers itself for its whole lifetime; the destructor clears the registration so that no
    // call can reach a dead recorder.
    MoneyTrace() { g_SetAutoPlay(this); }
    ~MoneyTrace() { g_SetAutoPlay(nullptr); }
    // The bag amount is read during the call, which is how the recorded text shows whether the
    // item list was updated before or after this event.
    void AutoTownTraceEvent(int nEvent, int a, int b, int c) override {
        calls.push_back("Trace " + std::to_string(nEvent) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c) + " bag " + std::to_string(Bag()));
    }
    void NoteAutoMoneySync(int nMoney, int nStore) override {
        calls.push_back("Sync " + std::to_string(nMoney) + " " + std::to_string(nStore));
    }
    // The return value decides whether the handler goes on: with 0 the money in the reply is not
    // applied.
    int NoteAutoMoneyReply(const unsigned char *pMsg, int nLen) override {
        calls.push_back("Reply " + std::to_string(nLen) + " " + std::to_string(pMsg[0]));
        return accept;
    }
    static int Bag() { return Player[CLIENT_PLAYER_INDEX].m_ItemList.GetMoney(ITEM_ROOM_BAG); }
    int accept = 0;
    std::vector<std::string> calls;
};

class PlayerStateMessages : public playerstate::PlayerStateTest {
protected:
    PlayerStateMessages() { Me().m_ItemList.Init(CLIENT_PLAYER_INDEX); }
    static void Feed(const Bytes &b) { g_ProtocolProcess.ProcessNetMsg(b.data()); }
    // The message cut to exactly the bytes the walk settles for its length field.
    static Bytes Settled(Bytes b) {
        // The length field does not count the id byte, hence the plus one: length 11 gives 12
        // bytes. A longer message is cut and a shorter one is filled with zeros.
        b.resize(static_cast<size_t>((b[1] | b[2] << 8) + 1), 0);
        return b;
    }
    MoneyTrace m_Trace; // after the fixture's automatic play, so it is the registered one
};

TEST_F(PlayerStateMessages, ForwardedToThePlayerParts) {
    struct Case {
        const char *name;
        Bytes msg;
        std::function<void()> check;
    } cases[] = {
        {"93 experience", testsupport::WritePlayerExp(123456789012LL),
         [] { EXPECT_EQ(Me().m_nExp, 123456789012LL); }},
        {"106 level up", [] {
             testsupport::LevelUpMsg m;
             m.level = 12;
             m.nextExp = 5000;
             m.attribPoints = 3;
             m.lifeMax = 700;
             return testsupport::WriteLevelUp(m);
         }(),
         [] {
             EXPECT_EQ(MyNpc().m_Level, 12);
             EXPECT_EQ(Me().m_nNextLevelExp, 5000);
             EXPECT_EQ(Me().m_nAttributePoint, 3);
             EXPECT_EQ(MyNpc().m_CurrentLifeMax, 700);
         }},
        {"107 strength", [] {
             testsupport::CurAttributeMsg m;
             m.kind = 0;
             m.value = 40;
             m.attribPoints = 2;
             return testsupport::WriteCurAttribute(m);
         }(),
         [] {
             EXPECT_EQ(Me().m_nStrength, 40);
             EXPECT_EQ(Me().m_nAttributePoint, 2);
         }},
        {"121 ping", testsupport::WritePing(4200, 0xFFFFFFFF),
         [] {
             // The ping time is the local clock minus the time in the message: 5000 - 4200 = 800.
             EXPECT_EQ(Me().m_uPingTime, 800u);
             EXPECT_EQ(g_SubWorldSet.m_uPingTime, 800u);
         }},
        {"138 normal PK mode", testsupport::WritePKNormalFlag(2),
         [] {
             EXPECT_EQ(Me().m_cPK.GetNormalPKState(), 2);
             EXPECT_EQ(MyNpc().m_PKState, 2);
         }},
        {"141 PK value", testsupport::WritePKValue(7), [] { EXPECT_EQ(Me().m_cPK.GetPKValue(), 7); }},
        {"161 partner record", testsupport::WritePartnerInfo({1, 2, 3}, 0x0A0B0C0D),
         [] {
             const KPlayerPartner &p = Me().m_cPartner;
             EXPECT_EQ(p.m_Record[0], 1);
             EXPECT_EQ(p.m_Record[2], 3);
             EXPECT_EQ(p.m_Record[3], 0);
             // The second argument fills the last four bytes of the 52-byte record, low byte
             // first, so 0x0D is at 48 and 0x0A at 51.
             EXPECT_EQ(p.m_Record[48], 0x0D);
             EXPECT_EQ(p.m_Record[51], 0x0A);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The ping row needs a fixed clock; the others do not depend on it in what they check.
        l_Time = 5000;
        Feed(c.msg);
        c.check();
    }
}

TEST_F(PlayerStateMessages, CurrentPlayerBindsTheNpcThenTellsTheMoney) {
    testsupport::SyncCurPlayerMsg m;
    m.npcId = kMeId;
    m.level = 30;
    m.money = 1000;
    m.boxMoney = 2000;
    // With the index cleared, the player can only find its NPC again through the id in the
    // message.
    Me().m_nIndex = 0;
    Feed(testsupport::WriteSyncCurPlayer(m));
    EXPECT_EQ(Me().m_nIndex, static_cast<int>(kMe));
    EXPECT_EQ(MyNpc().m_Level, 30);
    // This message tells automatic play the two amounts once and raises no trace events, unlike
    // the money sync further down.
    EXPECT_EQ(m_Trace.calls, std::vector<std::string>{"Sync 1000 2000"});
}

TEST_F(PlayerStateMessages, FactionCampThenFactionThenChannels) {
    // Takes a copy of camp and faction at each channel notification. A handler that notified
    // before it had stored the new faction would be caught with the old values in the row.
    struct Seen final : IClientCallback {
        void CoreDataChanged(unsigned int uId, uintptr_t, intptr_t) override {
            if (uId == CORE_NOTIFY_CHANNELS_CHANGED)
                seen.push_back({MyNpc().m_Camp, Me().m_cFaction.m_nCurFaction, Me().m_cFaction.m_nFirstAddFaction,
                                Me().m_cFaction.m_nAddTimes});
        }
        std::vector<std::vector<int>> seen;
    } notes;
    l_pDataChangedNotifyFunc = &notes;
    Feed(testsupport::WriteSetFactionData(3, 5, 2, 77));
    Feed(testsupport::WriteLeaveFaction());
    // The callback object is local, so the global pointer has to be cleared before the test
    // returns.
    l_pDataChangedNotifyFunc = nullptr;
    // Leaving sets the camp to 4 and the current faction to -1, but the first faction 2 and the
    // count 77 are kept.
    const std::vector<std::vector<int>> want = {{3, 5, 2, 77}, {4, -1, 2, 77}};
    EXPECT_EQ(notes.seen, want);
}

TEST_F(PlayerStateMessages, MoneyTraceAroundTheSync) {
    Feed(testsupport::SyncMoneyMessage(900, 50, 0));
    // The bag still holds 0 at trace 2 and already 900 at trace 3, so the item list is updated
    // between the two events.
    const std::vector<std::string> want = {"Trace 2 900 50 0 bag 0", "Sync 900 50", "Trace 3 900 50 0 bag 900"};
    EXPECT_EQ(m_Trace.calls, want);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BOX), 50);
}

TEST_F(PlayerStateMessages, AutoMoneyReply) {
    const Bytes reply = testsupport::AutoMoneyReplyMessage(1000, 60, 0);
    // 40 bytes is the fixed size of id 249 in the protocol size table.
    ASSERT_EQ(reply.size(), 40u);
    m_Trace.accept = 1;
    Feed(reply);
    // Once automatic play accepts the reply, it runs through the same three calls as a plain money
    // sync.
    const std::vector<std::string> accepted = {"Reply 40 249", "Trace 2 1000 60 0 bag 0", "Sync 1000 60",
                                               "Trace 3 1000 60 0 bag 1000"};
    EXPECT_EQ(m_Trace.calls, accepted);

    m_Trace.calls.clear();
    m_Trace.accept = 0;
    Feed(testsupport::AutoMoneyReplyMessage(5, 6, 0));
    // A declined reply ends after the question itself, and the bag keeps the 1000 of the accepted
    // one.
    EXPECT_EQ(m_Trace.calls, std::vector<std::string>{"Reply 40 249"});
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BAG), 1000);
}

// A 139 message needs a length field of at least 11 and a 140 message at least 7; the name takes
// what lies beyond. Length 14 therefore leaves 14 - 11 = 3 bytes for "abc", with no NUL after it.
// The name ends at the first NUL or at the message end, and 40 characters are cut to 31.
TEST_F(PlayerStateMessages, FeudAndExerciseNames) {
    struct Case {
        const char *name;
        Bytes msg;
        bool bTaken;
        std::string sName;
    } cases[] = {
        {"139 length 10 dropped", testsupport::EnmityStateMessage(1, 77, 0, "", 10), false, ""},
        {"139 length 11 empty name", testsupport::EnmityStateMessage(1, 77, 0, "", 11), true, ""},
        {"139 name to the message end", testsupport::EnmityStateMessage(1, 77, 0, "abc", 14), true, "abc"},
        {"139 name stops at NUL", testsupport::EnmityStateMessage(1, 77, 0, std::string("ab\0cd", 5)), true, "ab"},
        {"140 length 6 dropped", testsupport::ExerciseStateMessage(1, 77, "", 6), false, ""},
        {"140 length 7 empty name", testsupport::ExerciseStateMessage(1, 77, "", 7), true, ""},
        {"140 forty characters", testsupport::ExerciseStateMessage(1, 77, std::string(40, 'x')), true,
         std::string(31, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the id and name taken in one row would make a dropped message in the next
        // look accepted.
        Me().m_cPK.Init();
        // The buffer ends exactly where the message does, so a handler that ignores the length
        // field would read outside it.
        const Bytes msg = Settled(c.msg);
        g_ProtocolProcess.ProcessNetMsg(msg.data());
        const KPlayerPK &pk = Me().m_cPK;
        const bool bEnmity = c.msg[0] == 139;
        const uint32_t uId = bEnmity ? pk.m_dwEnmityID : pk.m_dwExerciseID;
        EXPECT_EQ(uId, c.bTaken ? 77u : 0u);
        EXPECT_EQ(std::string(bEnmity ? pk.m_szEnmityName : pk.m_szExerciseName), c.sName);
    }
}

TEST_F(PlayerStateMessages, NothingWithoutMessageOrPlayerArray) {
    using Handler = void (KProtocolProcess::*)(const unsigned char *);
    const Handler handlers[] = {
        &KProtocolProcess::SyncCurPlayer,        &KProtocolProcess::SyncCurNormalData,
        &KProtocolProcess::s2cPlayerExp,         &KProtocolProcess::s2cSetFactionData,
        &KProtocolProcess::s2cLeaveFaction,      &KProtocolProcess::s2cLevelUp,
        &KProtocolProcess::s2cGetCurAttribute,   &KProtocolProcess::s2cSyncMoney,
        &KProtocolProcess::s2cPing,              &KProtocolProcess::s2cPKSyncNormalFlag,
        &KProtocolProcess::s2cPKSyncEnmityState, &KProtocolProcess::s2cPKSyncExerciseState,
        &KProtocolProcess::s2cPKValueSync,       &KProtocolProcess::s2cSyncTaskValue,
        &KProtocolProcess::s2cPartnerInfo,       &KProtocolProcess::s2cAutoMoneyReply,
        &KProtocolProcess::s2cExtend,
    };
    // The handlers are called directly because ProcessNetMsg passes a null message to none of
    // them.
    for (Handler h : handlers)
        (g_ProtocolProcess.*h)(nullptr);

    // Automatic play would accept the reply, so a missing reply entry in the trace cannot be put
    // down to a refusal.
    m_Trace.accept = 1;
    // Kept so that the array can be put back before the checks below look at the player. While it
    // is null, even the recorder's trace event would fail, because Bag() indexes the same array.
    KPlayer *pPlayers = Player;
    Player = nullptr;
    Feed(testsupport::WriteSyncCurPlayer({}));
    Feed(testsupport::SyncMoneyMessage(900, 50, 0));
    Feed(testsupport::AutoMoneyReplyMessage(1000, 60, 0));
    Feed(testsupport::WritePlayerExp(5));
    Feed(testsupport::WriteSetFactionData(3, 5, 2, 77));
    Player = pPlayers;
    EXPECT_TRUE(m_Trace.calls.empty());
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_EQ(Me().m_nIndex, static_cast<int>(kMe));
    EXPECT_EQ(Me().m_nExp, 0);
}

} // namespace

// The state byte of both PK messages, read back from the PK record.
TEST_F(PlayerStateMessages, FeudAndExerciseStates) {
    // State 1 of message 139 stores the opponent's id but leaves the running state at 0; only
    // state 2 sets it. State 0 stores no id, even though the message carries 79. For message 140
    // state 1 sets both state and id, and state 0 leaves both at 0.
    struct Case {
        const char *name;
        Bytes msg;
        int enmityState, exerciseState;
        uint32_t enmityId, exerciseId;
    } cases[] = {
        {"139 announced", testsupport::EnmityStateMessage(1, 77, 5, "ab"), 0, 0, 77u, 0u},
        {"139 running", testsupport::EnmityStateMessage(2, 78, 5, "ab"), 2, 0, 78u, 0u},
        {"139 ended", testsupport::EnmityStateMessage(0, 79, 5, "ab"), 0, 0, 0u, 0u},
        {"140 on", testsupport::ExerciseStateMessage(1, 88, "cd"), 0, 1, 0u, 88u},
        {"140 off", testsupport::ExerciseStateMessage(0, 89, "cd"), 0, 0, 0u, 0u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Me().m_cPK.Init();
        Feed(c.msg);
        const KPlayerPK &pk = Me().m_cPK;
        EXPECT_EQ(pk.m_nEnmityState, c.enmityState);
        EXPECT_EQ(pk.m_nExerciseState, c.exerciseState);
        EXPECT_EQ(pk.m_dwEnmityID, c.enmityId);
        EXPECT_EQ(pk.m_dwExerciseID, c.exerciseId);
    }
}
