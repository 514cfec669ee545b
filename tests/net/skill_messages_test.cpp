/*
 * Feeds hand-built skill and state messages to the protocol handlers and reads the outcome back
 * from the own NPC's skill list, its state nodes and the notifications sent to the client
 * callback. The fixture loads a small skill table, makes pool slot 7 the own NPC and installs a
 * recorder as the global callback. A message goes in through the dispatcher or, when its buffer is
 * cut to an exact length, straight into its handler. The recorder also notes how deep the NPC's
 * recalculation scope was at each notification, since listeners must see finished attributes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/skill_list.h"
#include "core/npc/state_node.h"
#include "core/player/player.h"
#include "core/skill_fixture.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/ui_records.h"
#include "net/protocol_process.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/player_skill_msg_writer.h"

using testsupport::Bytes;
using testsupport::SkillEntry;

namespace {

// Each notification with the scope depth of the own NPC at that moment.
class SkillNotes final : public IClientCallback {
public:
    // The global callback points at this object for exactly its lifetime. Copying is deleted
    // because a copy's destructor would clear the registration while the first recorder is still
    // in use.
    SkillNotes() { l_pDataChangedNotifyFunc = this; }
    ~SkillNotes() { l_pDataChangedNotifyFunc = nullptr; }
    SkillNotes(const SkillNotes &) = delete;
    SkillNotes &operator=(const SkillNotes &) = delete;
    // Flattens a notification to {id, nParam}, or to {id, nParam, genre, skill id, level} when
    // uParam is set. A nonzero uParam is read as KUiSkillData, so the recorder suits only
    // notifications that carry that record.
    void CoreDataChanged(unsigned int uId, uintptr_t uParam, intptr_t nParam) override {
        std::vector<int> n = {static_cast<int>(uId), static_cast<int>(nParam)};
        if (uParam) {
            const KUiSkillData *d = reinterpret_cast<const KUiSkillData *>(uParam);
            n.insert(n.end(), {static_cast<int>(d->uGenre), d->nId, d->nLevel});
        }
        notes.push_back(n);
        // Taken during the callback, because by the time a test looks the scope has closed again
        // and a notification sent too early would go unnoticed.
        depths.push_back(Npc[kNpc].m_ResourceRecalcDepth);
    }
    static constexpr int kNpc = 7;
    std::vector<std::vector<int>> notes;
    std::vector<int> depths;
};

testsupport::SkillRow Skill(int nId, const std::string &attrib, int nStyle = 0) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", std::to_string(nStyle)}, {"Attrib", attrib}};
}

class SkillMessages : public SkillTableTest {
protected:
    void SetUp() override {
        // Skills 30 to 33 differ in Attrib and style, which decide whether SingleSkill expects a
        // skill-changed notification. Ids from 35 up, used further down, have no row here.
        ASSERT_EQ(Load({Skill(30, "3"), Skill(31, "65536"), Skill(32, "-1"), Skill(33, "5", 4)}), 1);
        // The player must name the NPC and the NPC's list must name its own slot. With a player
        // index of 0 the handlers ignore the messages, as NothingWithoutAnOwnNpc shows.
        Player[CLIENT_PLAYER_INDEX].m_nIndex = SkillNotes::kNpc;
        Own().m_SkillList.m_nNpcIndex = SkillNotes::kNpc;
    }
    static KNpc &Own() { return Npc[SkillNotes::kNpc]; }
    static KSkillList &List() { return Own().m_SkillList; }
    static void Feed(const Bytes &b) { g_ProtocolProcess.ProcessNetMsg(b.data()); }
    void ExpectClosedBeforeEachNote() {
        for (int d : m_Notes.depths)
            EXPECT_EQ(d, 0);
        EXPECT_EQ(Own().m_ResourceRecalcDepth, 0);
    }

    // Declared before the recorder, so the pools outlive it: members are destroyed in reverse
    // order, and the callback, which reads Npc, is unhooked first.
    coretest::Pools m_Pools;
    SkillNotes m_Notes;
};

// Skill 30 is in the old list and in the message, 31 only in the old list, 32 only in the message.
// So 30 keeps its cooldown of 500, 31 disappears and 32 starts at 0.
TEST_F(SkillMessages, WholeListKeepsRunningCooldowns) {
    List().Add(30, 1, 0, 0, 0);
    List().Add(31, 1, 0, 0, 0);
    List().m_Skills[List().FindSame(30)].NextCastTime = 500;
    List().m_Skills[List().FindSame(31)].NextCastTime = 600;
    // Only the recalculation of the player's attributes brings the maximum back to its base.
    Own().m_BaseLifeMax = 300;
    // 999 lies above the base of 300, so finding 300 at the end proves that the recalculation ran.
    Own().m_CurrentLifeMax = 999;
    SkillEntry a;
    a.uId = 30;
    a.nLevel = 2;
    SkillEntry b;
    b.uId = 32;
    b.nLevel = 1;
    SkillEntry empty;
    // The default-built entry comes first to show that it does not end the reading: both entries
    // behind it must still arrive.
    Feed(testsupport::SyncAllSkillMessage({empty, b, a}));
    ASSERT_GT(List().FindSame(30), 0);
    EXPECT_EQ(List().m_Skills[List().FindSame(30)].NextCastTime, 500u);
    EXPECT_EQ(List().FindSame(31), 0);
    ASSERT_GT(List().FindSame(32), 0);
    EXPECT_EQ(List().m_Skills[List().FindSame(32)].NextCastTime, 0u);
    // One pair of notifications covers the whole list, however many skills it brought.
    EXPECT_EQ(m_Notes.notes, std::vector<std::vector<int>>({{CORE_NOTIFY_SKILL_CHANGED, 0},
                                                             {CORE_NOTIFY_SUB_SKILL_CHANGED, 0}}));
    ExpectClosedBeforeEachNote();
    EXPECT_EQ(Own().m_CurrentLifeMax, 300);
}

TEST_F(SkillMessages, WholeListLengthsGiveWholeEntries) {
    List().Add(30, 1, 0, 0, 0);
    // Length field 2 with no entries is a valid empty list: it removes skill 30 and still sends
    // both notifications.
    Feed(testsupport::SyncAllSkillMessage({}, 2));
    EXPECT_EQ(List().FindSame(30), 0);
    EXPECT_EQ(m_Notes.notes.size(), 2u);

    SkillEntry a, b, c;
    a.uId = 30;
    b.uId = 31;
    c.uId = 32;
    // Three entries are written but the length field is 27, which covers two whole entries and
    // part of the third. The partial one must be left out, not read past the end.
    Bytes msg = testsupport::SyncAllSkillMessage({a, b, c}, 27);
    msg.resize(28); // exactly what the walk admits for length field 27
    g_ProtocolProcess.s2cSyncAllSkill(msg.data());
    EXPECT_GT(List().FindSame(30), 0);
    EXPECT_GT(List().FindSame(31), 0);
    EXPECT_EQ(List().FindSame(32), 0);
}

// Sends one skill several times over: refused for its level, added, updated in place, then dropped
// as temporary. The closing cases check which skills cause a third notification.
TEST_F(SkillMessages, SingleSkill) {
    testsupport::SkillLevelFields f;
    f.uId = 30;
    f.nLevel = 64;
    f.nPoints = 9;
    // Differs from the 9 in the message, so a refused message that still wrote the points would
    // show.
    Player[CLIENT_PLAYER_INDEX].m_nSkillPoint = 2;
    Feed(testsupport::SkillLevelMessage(f));
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSkillPoint, 2);
    EXPECT_EQ(List().FindSame(30), 0);
    EXPECT_TRUE(m_Notes.notes.empty());

    f.nLevel = 3;
    f.uAddLevel = 1;
    f.nExp = 40;
    f.nNextExp = 90;
    f.nTemp = 0;
    Feed(testsupport::SkillLevelMessage(f));
    const int nSlot = List().FindSame(30);
    ASSERT_GT(nSlot, 0);
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSkillPoint, 9);
    // Attrib 3: a skill the lists show.
    EXPECT_EQ(m_Notes.notes, std::vector<std::vector<int>>({{CORE_NOTIFY_ATTRIBUTES_CHANGED, 0},
                                                             {CORE_NOTIFY_SKILL_POINTS, 9},
                                                             {CORE_NOTIFY_SKILL_CHANGED, 0, 0x10003, 30, 0}}));

    // Added levels are left to the recalculation that follows the setters, which takes them off again.
    f.nLevel = 5;
    f.uAddLevel = 0;
    f.nExp = 41;
    f.nNextExp = 91;
    // Only the notes are cleared. The depths keep piling up, so the check below covers both
    // accepted messages.
    m_Notes.notes.clear();
    Feed(testsupport::SkillLevelMessage(f));
    // The slot found after the first message is used again: an update of a known skill stays in
    // its place.
    EXPECT_EQ(List().m_Skills[nSlot].SkillLevel, 5);
    EXPECT_EQ(List().m_Skills[nSlot].CurrentSkillLevel, 5);
    EXPECT_EQ(List().m_Skills[nSlot].nExp, 41); // after SetLevel, which clears it
    EXPECT_EQ(List().m_Skills[nSlot].nNextExp, 91);
    EXPECT_EQ(List().m_Skills[nSlot].bTempSkill, 0);
    ExpectClosedBeforeEachNote();

    // Marked temporary by the setters, so the recalculation after them drops it.
    f.nTemp = 1;
    Feed(testsupport::SkillLevelMessage(f));
    EXPECT_EQ(List().FindSame(30), 0);
    f.nTemp = 0;

    struct Case {
        int nId;
        bool bShown;
    } cases[] = {{31, false}, {32, true}, {33, false}};
    // Two notifications, attributes and points, come with each accepted skill. Only 32, with
    // Attrib -1, adds the third; 31 (65536) and 33 (5, style 4) do not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nId);
        m_Notes.notes.clear();
        f.uId = static_cast<uint32_t>(c.nId);
        f.nLevel = 1;
        f.uAddLevel = 0;
        Feed(testsupport::SkillLevelMessage(f));
        ASSERT_GE(m_Notes.notes.size(), 2u);
        EXPECT_EQ(m_Notes.notes.size(), c.bShown ? 3u : 2u);
    }
}

TEST_F(SkillMessages, StateEffectAndClear) {
    testsupport::StateEffectFields f;
    f.nSkill = 30;
    f.nLevel = 1;
    f.nTime = 100;
    for (int i = 0; i < 30; ++i) {
        testsupport::StateAttrib a;
        a.nType = 1000 + i; // outside the attribute table: stored, never applied
        a.nValue[0] = i + 1;
        f.attribs.push_back(a);
    }
    Feed(testsupport::StateEffectMessage(f));
    KStateNode *p = Own().GetSkillStateNode(30);
    ASSERT_NE(p, nullptr);
    int nSet = 0;
    for (const KMagicAttrib &a : p->m_State)
        nSet += a.nAttribType != 0;
    // Of the 30 attributes sent the node keeps 18, and the rest are dropped without refusing the
    // message.
    EXPECT_EQ(nSet, 18);
    EXPECT_EQ(m_Notes.notes, std::vector<std::vector<int>>({{CORE_NOTIFY_ATTRIBUTES_CHANGED, 0}}));
    ExpectClosedBeforeEachNote();

    m_Notes.notes.clear();
    testsupport::StateEffectFields g;
    g.nSkill = 31;
    g.nTime = 100;
    Bytes shortMsg = testsupport::StateEffectMessage(g, 21);
    shortMsg.resize(22);
    Own().m_CurrentMana = Own().m_CurrentManaMax + 7; // a recalculation's close brings it back
    g_ProtocolProcess.SyncStateEffect(shortMsg.data());
    // The message is too short to create a node or a notification, yet the mana is back at its
    // maximum, so the handler closes a recalculation on this path too.
    EXPECT_EQ(Own().GetSkillStateNode(31), nullptr);
    EXPECT_EQ(Own().m_CurrentMana, Own().m_CurrentManaMax);
    EXPECT_TRUE(m_Notes.notes.empty());

    Feed(testsupport::StateClearMessage(2, 5));
    EXPECT_EQ(m_Notes.notes, std::vector<std::vector<int>>({{CORE_NOTIFY_ATTRIBUTES_CHANGED, 0}}));
    ExpectClosedBeforeEachNote();
}

// Player index 0 means there is no own NPC. Slot 7 still holds a usable list, so the last check
// would catch a handler that wrote to it anyway.
TEST_F(SkillMessages, NothingWithoutAnOwnNpc) {
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    SkillEntry a;
    a.uId = 30;
    Feed(testsupport::SyncAllSkillMessage({a}));
    testsupport::SkillLevelFields f;
    f.uId = 30;
    Feed(testsupport::SkillLevelMessage(f));
    Feed(testsupport::StateClearMessage(2, 5));
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_EQ(List().FindSame(30), 0);
}

} // namespace

// The fields of the whole-list entries and of the single-skill message, read back from the list.
TEST_F(SkillMessages, SkillFieldsReadBack) {
    // Skill 40 has no table row but is stored all the same. Its experience of -1 checks that the
    // sign survives.
    SkillEntry a;
    a.uId = 30;
    a.nLevel = 7;
    a.nExp = 1234;
    a.nNextExp = 5678;
    SkillEntry b;
    b.uId = 40;
    b.nLevel = 63;
    b.nExp = -1;
    b.nNextExp = 99;
    Feed(testsupport::SyncAllSkillMessage({a, b}));
    struct Want {
        int id, level, exp, nextExp;
    } wants[] = {{30, 7, 1234, 5678}, {40, 63, -1, 99}};
    for (const Want &k : wants) {
        const int nSlot = List().FindSame(k.id);
        ASSERT_GT(nSlot, 0) << k.id;
        EXPECT_EQ(List().m_Skills[nSlot].SkillLevel, k.level) << k.id;
        EXPECT_EQ(List().m_Skills[nSlot].nExp, k.exp) << k.id;
        EXPECT_EQ(List().m_Skills[nSlot].nNextExp, k.nextExp) << k.id;
        EXPECT_EQ(List().m_Skills[nSlot].bTempSkill, 0) << k.id;
    }
    // The single-skill level bound: 63 is taken, 64 is not.
    struct Case {
        int id, level;
        bool taken;
    } cases[] = {{41, 63, true}, {42, 64, false}};
    for (const Case &c : cases) {
        testsupport::SkillLevelFields f;
        f.uId = static_cast<uint32_t>(c.id);
        f.nLevel = c.level;
        f.nExp = 3;
        f.nNextExp = 4;
        f.nPoints = 11;
        // Reset for each case, so 11 or 0 afterwards tells whether this very message was taken.
        Player[CLIENT_PLAYER_INDEX].m_nSkillPoint = 0;
        Feed(testsupport::SkillLevelMessage(f));
        const int nSlot = List().FindSame(c.id);
        EXPECT_EQ(nSlot > 0, c.taken) << c.level;
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nSkillPoint, c.taken ? 11 : 0) << c.level;
        if (nSlot > 0) {
            EXPECT_EQ(List().m_Skills[nSlot].SkillLevel, 63);
            EXPECT_EQ(List().m_Skills[nSlot].nExp, 3);
            EXPECT_EQ(List().m_Skills[nSlot].nNextExp, 4);
        }
    }
}

TEST_F(SkillMessages, StateEffectFieldsReadBack) {
    testsupport::StateEffectFields f;
    f.nSkill = 35;
    f.nLevel = 4;
    f.nStateValue = 7;
    f.nTime = 250;
    f.uExtra = 1;
    for (int i = 0; i < 3; ++i) {
        testsupport::StateAttrib a;
        a.nType = 1000 + i;
        a.nValue[0] = 10 + i;
        a.nValue[1] = 20 + i;
        a.nValue[2] = 30 + i;
        f.attribs.push_back(a);
    }
    Feed(testsupport::StateEffectMessage(f));
    const KStateNode *p = Own().GetSkillStateNode(35);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_Level, 4);
    EXPECT_EQ(p->m_StateGraphics, 7);
    EXPECT_EQ(p->m_LeftTime, 250);
    EXPECT_EQ(p->m_Keep, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->m_State[i].nAttribType, 1000 + i) << i;
        // Only magnitudes are compared: a stored 10 or -10 both pass for the first value.
        EXPECT_EQ(std::abs(p->m_State[i].nValue[0]), 10 + i) << i;
        EXPECT_EQ(std::abs(p->m_State[i].nValue[1]), 20 + i) << i;
        EXPECT_EQ(std::abs(p->m_State[i].nValue[2]), 30 + i) << i;
    }
    // Three attributes were sent, so the fourth place must still be empty.
    EXPECT_EQ(p->m_State[3].nAttribType, 0);
    // Style 3 clears the state of the skill the count names, and no other.
    f.nSkill = 36;
    f.uExtra = 0;
    Feed(testsupport::StateEffectMessage(f));
    // Without this check the null after the clear would prove nothing, as the node might never
    // have existed.
    ASSERT_NE(Own().GetSkillStateNode(36), nullptr);
    EXPECT_EQ(Own().GetSkillStateNode(36)->m_Keep, 0);
    Feed(testsupport::StateClearMessage(3, 36));
    EXPECT_EQ(Own().GetSkillStateNode(36), nullptr);
    EXPECT_NE(Own().GetSkillStateNode(35), nullptr);
}
