/*
 * Checks KSkillList, the skill slots of an NPC: adding and levelling skills, cooldowns, level
 * bonuses and the lists built for the interface. Each test has a small skill table loaded first
 * and then learns skills through the list's own calls. SkillSlots works on a list standing alone,
 * while the later fixtures use the list of the client player's NPC, whose level, mana, states and
 * mount take part in the results. Listeners registered as the client callback record notifications
 * and messages. Slots count from 1; a returned slot of 0 means not found or refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/npc/skill_list.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/ui_records.h"
#include "skill_fixture.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"

namespace {

using testsupport::SkillRow;

// With Attrib 3 a skill takes the all-skills level; with 1 it does not.
SkillRow Skill(int nId, int nAttrib) {
    return {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"}, {"Attrib", std::to_string(nAttrib)}};
}

// Listens for as long as it exists. A copy's destructor would clear the shared pointer while the
// first object still needs it, so copying is deleted.
class SkillChangeCounter final : public IClientCallback {
public:
    SkillChangeCounter() { l_pDataChangedNotifyFunc = this; }
    ~SkillChangeCounter() { l_pDataChangedNotifyFunc = nullptr; }
    SkillChangeCounter(const SkillChangeCounter &) = delete;
    SkillChangeCounter &operator=(const SkillChangeCounter &) = delete;
    void CoreDataChanged(unsigned int uId, uintptr_t, intptr_t) override {
        count += uId == CORE_NOTIFY_SUB_SKILL_CHANGED;
    }
    int count = 0;
};

class SkillSlots : public SkillTableTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Load({Skill(30, 3), Skill(31, 1), Skill(32, 3), Skill(40, 3)}), 1);
        // Set before anything is added, so a counting skill gets its extra level already in Add.
        m_List.m_nAllSkillV = 1;
    }
    coretest::Pools m_Pools;
    KSkillList m_List;
};

TEST_F(SkillSlots, AddTakesTheAllSkillsLevelForCountingSkills) {
    // After the id come level, experience, next experience and the temporary flag. The current
    // level is base plus bonus, 2 + 1 = 3. Skill 31 gets no bonus because of its Attrib, and 32
    // none because it is temporary.
    ASSERT_EQ(m_List.Add(30, 2, 5, 100, 0), 1);
    EXPECT_EQ(m_List.GetLevel(1), 2);
    EXPECT_EQ(m_List.GetAddLevel(1), 1);
    EXPECT_EQ(m_List.GetCurrentLevel(1), 3);
    EXPECT_EQ(m_List.GetAddLevel(m_List.Add(31, 2, 0, 0, 0)), 0);
    EXPECT_EQ(m_List.GetAddLevel(m_List.Add(32, 2, 0, 0, 1)), 0);

    // A lower level keeps the level but takes the experience.
    EXPECT_EQ(m_List.Add(30, 1, 7, 200, 0), 1);
    EXPECT_EQ(m_List.GetLevel(1), 2);
    EXPECT_EQ(m_List.GetExp(1), 7);
    EXPECT_EQ(m_List.GetNextExp(1), 200);
    EXPECT_EQ(m_List.Add(30, 0, 9, 300, 0), 1);
    EXPECT_EQ(m_List.GetExp(1), 9);
    // A higher level replaces the stored one and the bonus goes on top: 4 + 1 = 5.
    EXPECT_EQ(m_List.Add(30, 4, 0, 0, 0), 1);
    EXPECT_EQ(m_List.GetLevel(1), 4);
    EXPECT_EQ(m_List.GetCurrentLevel(1), 5);

    EXPECT_EQ(m_List.Add(0, 1, 0, 0, 0), 0);
    EXPECT_EQ(m_List.Add(30, -1, 0, 0, 0), 0);
    EXPECT_EQ(m_List.Add(2501, 1, 0, 0, 0), 0);
    // Level 0 is accepted, unlike the negative level above. The loop takes up the remaining slots
    // until FindFree gives 0; after that a new id is refused.
    for (int id = 100; m_List.FindFree(); ++id)
        ASSERT_GT(m_List.Add(id, 0, 0, 0, 0), 0);
    EXPECT_EQ(m_List.Add(99, 1, 0, 0, 0), 0);
}

TEST_F(SkillSlots, IncreaseAndSetLevel) {
    // Slot s holds an ordinary skill and t a temporary one, whose level neither IncreaseLevel nor
    // SetLevel will change.
    const int s = m_List.Add(30, 3, 5, 100, 0);
    const int t = m_List.Add(32, 2, 0, 0, 1);
    EXPECT_EQ(m_List.IncreaseLevel(t, 1), 0);
    EXPECT_EQ(m_List.IncreaseLevel(s, 0), 0);
    // Level 3 becomes 5, or 6 with the bonus, and the experience values 5 and 100 both start over
    // at 0.
    EXPECT_EQ(m_List.IncreaseLevel(s, 2), 1);
    EXPECT_EQ(m_List.GetLevel(s), 5);
    EXPECT_EQ(m_List.GetCurrentLevel(s), 6);
    EXPECT_EQ(m_List.GetExp(s), 0);
    EXPECT_EQ(m_List.GetNextExp(s), 0);

    // The server may lower a level.
    EXPECT_EQ(m_List.SetLevel(s, 3), 1);
    EXPECT_EQ(m_List.GetLevel(s), 3);
    EXPECT_EQ(m_List.GetCurrentLevel(s), 4);
    // Setting the level it already has succeeds, while 64 is refused and leaves 3 in place.
    EXPECT_EQ(m_List.SetLevel(s, 3), 1);
    EXPECT_EQ(m_List.SetLevel(s, 64), 0);
    EXPECT_EQ(m_List.SetLevel(t, 2), 0);
    EXPECT_EQ(m_List.GetLevel(s), 3);

    // Skill 40 is not in the list yet, so setting its level adds it and returns the new slot.
    const int nAdded = m_List.SetSkillLevel(40, 2);
    EXPECT_EQ(nAdded, m_List.FindSame(40));
    EXPECT_EQ(m_List.GetLevel(nAdded), 2);

    EXPECT_EQ(m_List.SetExp(s, 12), 1);
    EXPECT_EQ(m_List.GetExp(s), 12);
    EXPECT_EQ(m_List.SetTemp(s, 1), 1);
    EXPECT_EQ(m_List.GetTemp(s), 1);
    // These two take a skill id, not a slot, and store the value as given: the current level
    // becomes 9, not 3 + 4.
    m_List.SetAddLevel(30, 4);
    m_List.SetCurLevel(30, 9);
    m_List.SetAddLevel(99, 4);
    EXPECT_EQ(m_List.GetAddLevel(s), 4);
    EXPECT_EQ(m_List.GetCurrentLevel(s), 9);
    EXPECT_EQ(m_List.RemoveIdx(s), 1);
    EXPECT_EQ(m_List.FindSame(30), 0);
    // Slot numbers outside the usable range change nothing: the setters return 0 and the level
    // getters read 0.
    for (int bad : {0, 50, -1}) {
        EXPECT_EQ(m_List.SetExp(bad, 1), 0);
        EXPECT_EQ(m_List.SetTemp(bad, 1), 0);
        EXPECT_EQ(m_List.RemoveIdx(bad), 0);
        EXPECT_EQ(m_List.IncreaseLevel(bad, 1), 0);
        EXPECT_EQ(m_List.SetLevel(bad, 1), 0);
        EXPECT_EQ(m_List.SetNextExp(bad, 1), 0);
        EXPECT_EQ(m_List.GetLevel(bad), 0);
        EXPECT_EQ(m_List.GetCurrentLevel(bad), 0);
    }
}

TEST_F(SkillSlots, Cooldowns) {
    SkillChangeCounter changes;
    SubWorld[0].m_dwCurrentTime = 1000;
    const int a = m_List.Add(30, 1, 0, 0, 0), b = m_List.Add(31, 1, 0, 0, 0), c = m_List.Add(40, 1, 0, 0, 0);
    // End times are absolute world frames. With now at 1000, b has 200 frames left, c has 500 and
    // a has none.
    m_List.m_Skills[b].NextCastTime = 1200;
    m_List.m_Skills[c].NextCastTime = 1500;
    // Running cooldowns are cut to the current frame, not to 0, with one notification each; a is
    // left alone and sends none.
    m_List.ClearAllCDExcept();
    EXPECT_EQ(m_List.GetNextCastTime(a), 0u);
    EXPECT_EQ(m_List.GetNextCastTime(b), 1000u);
    EXPECT_EQ(m_List.GetNextCastTime(c), 1000u);
    EXPECT_EQ(changes.count, 2);
    // Clearing a single slot stores 0 and notifies, even though b had no time left at frame 1000.
    m_List.ClearCDTime(b);
    EXPECT_EQ(m_List.GetNextCastTime(b), 0u);
    EXPECT_EQ(changes.count, 3);
    m_List.ClearCDTime(0);
    m_List.ClearCDTime(50);
    EXPECT_EQ(changes.count, 3);
}

// ---- the list of an NPC in the pool, owned by the client player

// Keeps the system messages (text as UTF-8) and counts the skill-change notifications.
class Notes final : public IClientCallback {
public:
    Notes() { l_pDataChangedNotifyFunc = this; }
    ~Notes() { l_pDataChangedNotifyFunc = nullptr; }
    Notes(const Notes &) = delete;
    Notes &operator=(const Notes &) = delete;
    void CoreDataChanged(unsigned int uId, uintptr_t p1, intptr_t) override {
        if (uId == CORE_NOTIFY_SUB_SKILL_CHANGED)
            ++changes;
        if (uId == CORE_NOTIFY_SYSTEM_MESSAGE && p1) {
            const KSystemMessage *m = reinterpret_cast<const KSystemMessage *>(p1);
            // Each message becomes one string, text|type/confirm type/priority, so a single
            // comparison covers all four fields.
            messages.push_back(tcvn2utf8(m->szMessage, 1) + "|" + std::to_string(m->eType) + "/" +
                               std::to_string(m->byConfirmType) + "/" + std::to_string(m->byPriority));
        }
    }
    int changes = 0;
    std::vector<std::string> messages;
};

// A cell in extra replaces the default of the same name and is appended otherwise, so Row(31,
// {{"Attrib", "1"}}) has one Attrib cell, not two.
SkillRow Row(int nId, const SkillRow &extra = {}) {
    SkillRow row = {{"SkillId", std::to_string(nId)}, {"SkillStyle", "0"}, {"Attrib", "3"}};
    for (auto &cell : extra) {
        bool replaced = false;
        for (auto &c : row)
            if (c.first == cell.first)
                c.second = cell.second, replaced = true;
        if (!replaced)
            row.push_back(cell);
    }
    return row;
}

// The client player points at NPC 10, and that NPC's list holds the same index. The links are made
// in the constructor, after the pools member exists, so a derived fixture can override SetUp
// without losing them.
class OwnedSkills : public SkillTableTest {
protected:
    enum { ME = 10 };
    OwnedSkills() {
        Player[CLIENT_PLAYER_INDEX].m_nIndex = ME;
        Owner().m_SkillList.m_nNpcIndex = ME;
        Owner().m_Level = 50;
        SubWorld[0].m_dwCurrentTime = 1000;
    }
    KNpc &Owner() { return Npc[ME]; }
    KSkillList &List() { return Owner().m_SkillList; }
    // Meant for learned skills: for others FindSame gives 0 and the reference would be to slot 0.
    KSkillListItem &Slot(int nId) { return List().m_Skills[List().FindSame(nId)]; }

    coretest::Pools m_Pools;
    testsupport::StandInRecorder m_Rec;
    Notes m_Notes;
};

TEST_F(OwnedSkills, CanCastCountsInWorldFrames) {
    ASSERT_EQ(Load({Row(30), Row(31)}), 1);
    List().Add(30, 3, 0, 0, 0);
    List().Add(31, 0, 0, 0, 0);
    KPlayer &p = Player[CLIENT_PLAYER_INDEX];
    struct {
        uint32_t end;
        int message;
        bool want;
        const char *text;
    } cases[] = {
        {1001, 1, false, "Phải 1 giây sau bạn mới có thể tiếp tục sử dụng chiêu thức này!|0/0/0"},
        {1036, 1, false, "Phải 3 giây sau bạn mới có thể tiếp tục sử dụng chiêu thức này!|0/0/0"},
        {1001, 0, false, nullptr},
        {1000, 1, true, nullptr},
        {0, 1, true, nullptr},
    };
    // With now at 1000, one frame left is told as 1 second and 36 frames as 3. An end equal to the
    // current frame no longer blocks the cast.
    for (auto &c : cases) {
        SCOPED_TRACE(c.end);
        m_Notes.messages.clear();
        p.m_nSelectedNpc = 5;
        Slot(30).NextCastTime = c.end;
        EXPECT_EQ(List().CanCast(30, c.message), c.want);
        EXPECT_EQ(m_Notes.messages, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        // A refusal with a message also drops the selected NPC, while a silent one leaves it at 5.
        EXPECT_EQ(p.m_nSelectedNpc, c.text ? 0 : 5);
    }
    // These refusals send no text even with the message flag set.
    EXPECT_FALSE(List().CanCast(31, 1)) << "base level 0";
    EXPECT_FALSE(List().CanCast(32, 1)) << "not learned";
    EXPECT_FALSE(List().CanCast(0, 1));
    EXPECT_TRUE(m_Notes.messages.empty());
}

TEST_F(OwnedSkills, CooldownExemptSkill) {
    ASSERT_EQ(Load({Row(100), Row(200)}), 1);
    List().Add(100, 1, 0, 0, 0);
    List().Add(200, 1, 0, 0, 0);
    // Takes a delay and stores the end frame: 1000 + 50 = 1050.
    List().SetNextCastTime(200, 50);
    EXPECT_EQ(Slot(200).NextCastTime, 1050u);
    EXPECT_EQ(m_Notes.changes, 1);

    // Zeroed so that a skipped cooldown shows as 0 and not as the old 1050.
    Slot(200).NextCastTime = 0;
    Owner().m_ClearCooldown = 100; // "clear_cd" naming skill 100
    List().SetNextCastTime(200, 50);
    EXPECT_EQ(Slot(200).NextCastTime, 0u);
    EXPECT_EQ(m_Notes.changes, 1);
    // The skill named in m_ClearCooldown still cools down itself.
    List().SetNextCastTime(100, 50);
    EXPECT_EQ(Slot(100).NextCastTime, 1050u);
    EXPECT_EQ(m_Notes.changes, 2);
    List().SetNextCastTime(0, 50);
    List().SetNextCastTime(300, 50);
    EXPECT_EQ(m_Notes.changes, 2) << "no id, or not learned";
}

TEST_F(OwnedSkills, AllSkillsLevelBonus) {
    ASSERT_EQ(Load({Row(30), Row(31, {{"Attrib", "1"}}), Row(32)}), 1);
    const int normal = List().Add(30, 3, 0, 0, 0), weak = List().Add(31, 2, 0, 0, 0), temp = List().Add(32, 2, 0, 0, 1);
    // Each change ends in a recalculation: its close brings a mana above the maximum back.
    KNpc &npc = Owner();
    // Mana back at the maximum shows that a recalculation ran, and depth 0 that it was closed. The
    // excess has to be set again before each change, since the previous one removed it.
    auto overfill = [&npc] { npc.m_CurrentMana = npc.m_CurrentManaMax + 7; };
    auto recalculated = [&npc] { return npc.m_CurrentMana == npc.m_CurrentManaMax && npc.m_ResourceRecalcDepth == 0; };

    overfill();
    // Id 0 stands for all skills. The amount is added to m_nAllSkillV and the counting skill goes
    // to 3 + 2 = 5, while the Attrib 1 skill and the temporary one stay at 2.
    List().AllSkillV(0, 2);
    EXPECT_EQ(List().m_nAllSkillV, 2);
    EXPECT_EQ(List().GetAddLevel(normal), 2);
    EXPECT_EQ(List().GetCurrentLevel(normal), 5);
    EXPECT_EQ(List().GetCurrentLevel(weak), 2);
    EXPECT_EQ(List().GetCurrentLevel(temp), 2);
    EXPECT_TRUE(recalculated());

    overfill();
    List().AllSkillV(0, -2);
    EXPECT_EQ(List().m_nAllSkillV, 0);
    EXPECT_EQ(List().GetAddLevel(normal), 0);
    EXPECT_EQ(List().GetCurrentLevel(normal), 3);
    EXPECT_EQ(List().GetCurrentLevel(temp), 2);
    EXPECT_TRUE(recalculated());

    // One learned skill.
    overfill();
    // With an id the bonus goes to that skill's slot alone, 3 + 1 = 4, and the list-wide level
    // stays 0.
    List().AllSkillV(30, 1);
    EXPECT_EQ(List().GetAddLevel(normal), 1);
    EXPECT_EQ(List().GetCurrentLevel(normal), 4);
    EXPECT_EQ(List().m_nAllSkillV, 0);
    EXPECT_TRUE(recalculated());
}

TEST_F(OwnedSkills, GrantedSkill) {
    ASSERT_EQ(Load({Row(50, {{"SkillStyle", "3"}, {"TimePerCast", "90"}})}), 1);
    KMagicAttrib life{85, {10, 0, 0}, 0};
    // The state is put on first so that its removal can be seen at the end.
    Owner().SetStateSkillEffect(ME, 50, 3, 0, &life, 1, 900, 0);
    ASSERT_NE(Owner().GetSkillStateNode(50), nullptr);

    // Skill 50 is not learned, so the amount becomes the level of a new temporary slot, whose
    // cooldown ends at 1000 + 90 = 1090.
    List().AllSkillV(50, 3);
    const int slot = List().FindSame(50);
    ASSERT_GT(slot, 0);
    const KSkillListItem &s = List().m_Skills[slot];
    EXPECT_EQ(s.SkillLevel, 3);
    EXPECT_EQ(s.AddLevel, 0);
    EXPECT_EQ(s.CurrentSkillLevel, 3);
    EXPECT_EQ(s.bTempSkill, 1);
    EXPECT_EQ(s.NextCastTime, 1090u) << "a granted skill starts cooling down";

    // Taking the three levels back leaves none, so the slot is freed.
    List().AllSkillV(50, -3);
    EXPECT_EQ(List().FindSame(50), 0);
    EXPECT_EQ(Owner().GetSkillStateNode(50), nullptr) << "a passive skill's states go with it";
}

TEST_F(OwnedSkills, GrantedSkillCoolsDownOnHorse) {
    ASSERT_EQ(Load({Row(51, {{"TimePerCast", "90"}, {"TimePerCastOnHorse", "40"}})}), 1);
    Owner().m_RideHorse = 1;
    // On horseback the other cast time counts: 1000 + 40 = 1040, not 1090.
    List().AllSkillV(51, 2);
    EXPECT_EQ(Slot(51).NextCastTime, 1040u);
}

// The hand skill is a global, so its value is saved here and put back for the tests that follow.
class SkillQueries : public OwnedSkills {
protected:
    void SetUp() override {
        m_nHandSkill = g_nHandSkill;
        g_nHandSkill = 1; // no weapon held: the hand skill 1 is the current weapon skill
    }
    void TearDown() override {
        g_nHandSkill = m_nHandSkill;
        OwnedSkills::TearDown();
    }
    void Learn(const std::vector<int> &ids) {
        for (int id : ids)
            ASSERT_GT(List().Add(id, 1, 0, 0, 0), 0) << id;
    }
    static std::vector<std::vector<int>> Entries(const KUiSkillData *p, int n) {
        std::vector<std::vector<int>> out;
        for (int i = 0; i < n; ++i)
            out.push_back({static_cast<int>(p[i].uGenre), p[i].nId, p[i].nLevel});
        return out;
    }
    int m_nHandSkill = 0;
};

TEST_F(SkillQueries, SkillAndHandLists) {
    testsupport::SkillRows rows = {Row(1), Row(2), Row(30), Row(31)};
    for (int id = 33; id <= 39; ++id)
        rows.push_back(Row(id));
    // Skill 60 is not learned; standing in the table as an aura with child 31 is enough to keep 31
    // out of the right-hand list.
    rows.push_back(Row(60, {{"IsAura", "1"}, {"ChildSkillId", "31"}, {"SkillStyle", "2"}}));
    ASSERT_EQ(Load(rows), 1);
    Learn({1, 2, 30, 31});
    List().SetSkillLevel(30, 4);

    KUiSkillData out[KSkillList::SKILL_PICK_RECORDS];
    // The non-zero fill tells cleared records from untouched ones: record 3 must read 0, record 50
    // still 0x55555555.
    std::memset(out, 0x55, sizeof(out));
    ASSERT_EQ(List().GetSkillSortList(out), 3);
    EXPECT_EQ(Entries(out, 3), (std::vector<std::vector<int>>{{0x10003, 1, 1}, {0x10003, 30, 4}, {0x10003, 31, 1}}));
    EXPECT_EQ(out[3].nId, 0) << "50 records cleared";
    EXPECT_EQ(out[MAX_NPCSKILL].nId, 0x55555555) << "and no more";

    ASSERT_EQ(List().GetLeftSkillSortList(out), 3);
    // In this list nLevel is a display row, not the skill's level: 30 is at level 4 and shows 0.
    EXPECT_EQ(Entries(out, 3), (std::vector<std::vector<int>>{{0x30003, 1, 0}, {0x30003, 30, 0}, {0x30003, 31, 0}}));
    EXPECT_EQ(List().GetRightSkillSortList(out), 2) << "31 is an aura's child";
    EXPECT_EQ(out[1].nId, 30);

    // The index in the list 1, 30, 31. An id that is not there gives the count, 3, and id 0 gives
    // -1.
    EXPECT_EQ(List().GetSkillPosition(31), 2);
    EXPECT_EQ(List().GetSkillPosition(99), 3);
    EXPECT_EQ(List().GetSkillPosition(0), -1);

    Learn({33, 34, 35, 36, 37, 38, 39});
    // Three entries and seven new ones make ten; index 7 still falls in row 7 / 8 = 0, index 8 in
    // row 1.
    ASSERT_EQ(List().GetLeftSkillSortList(out), 10);
    EXPECT_EQ(out[7].nLevel, 0);
    EXPECT_EQ(out[8].nLevel, 1) << "rows of eight";
}

TEST_F(SkillQueries, WeaponEntryIsAlwaysThere) {
    ASSERT_EQ(Load({Row(30)}), 1);
    KUiSkillData out[KSkillList::SKILL_PICK_RECORDS];
    // Nothing is learned and skill 1 is not even in the table, yet the weapon skill takes the
    // first record. The attack list has no such entry.
    EXPECT_EQ(List().GetLeftSkillSortList(out), 1);
    EXPECT_EQ(out[0].nId, 1);
    EXPECT_EQ(List().GetAttackSkillSortList(out), 0);
}

TEST_F(SkillQueries, AttackAndSupportLists) {
    ASSERT_EQ(
        Load({Row(30, {{"TargetEnemy", "1"}}), Row(31, {{"TargetEnemy", "1"}, {"Attrib", "1"}}),
              Row(32, {{"TargetEnemy", "1"}, {"IsAura", "1"}}), Row(33, {{"TargetEnemy", "0"}}),
              Row(34, {{"TargetEnemy", "1"}, {"SkillStyle", "2"}}), Row(35, {{"TargetSelf", "1"}}),
              Row(36, {{"TargetSelf", "1"}, {"SkillStyle", "2"}, {"IsAura", "1"}}),
              Row(37, {{"TargetSelf", "1"}, {"TargetEnemy", "1"}}), Row(38, {{"TargetSelf", "1"}, {"SkillStyle", "1"}}),
              Row(39, {{"TargetEnemy", "1"}, {"ReqLevel", "60"}}), Row(1, {{"TargetEnemy", "1"}})}),
        1);
    Learn({1, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39});
    KUiSkillData out[KSkillList::SKILL_PICK_RECORDS];
    // Of the skills aimed at enemies, 31 falls out by its Attrib, 32 as an aura, 34 by its style
    // and 39 because it needs level 60 while the owner has 50. The weapon skill 1 is left out too,
    // so 30 and 37 remain.
    ASSERT_EQ(List().GetAttackSkillSortList(out), 2);
    EXPECT_EQ(out[0].nId, 30);
    EXPECT_EQ(out[1].nId, 37);
    // Skill 37 targets enemies as well, so it is no support skill, and 38 falls out by its style.
    // A second argument of 1 leaves out the aura 36, which 0 lets in.
    ASSERT_EQ(List().GetSupportSkillSortList(out, 1), 1);
    EXPECT_EQ(out[0].nId, 35);
    ASSERT_EQ(List().GetSupportSkillSortList(out, 0), 2);
    EXPECT_EQ(out[1].nId, 36);
    Owner().m_Level = 60;
    EXPECT_EQ(List().GetAttackSkillSortList(out), 3) << "the required level is met";
}

TEST_F(SkillQueries, HandsAndEnhancement) {
    ASSERT_EQ(Load({Row(30, {{"LRSkill", "1"}}), Row(31), Row(32, {{"ReqLevel", "60"}}), Row(33, {{"SkillStyle", "3"}}),
                    WithSettings(Row(34), {{"addskilldamage1", "30,0,10"}, {"addskilldamage2", "2500,0,7"}}),
                    WithSettings(Row(35), {{"addskilldamage1", "30,0,15"}}),
                    WithSettings(Row(36), {{"addskilldamage1", "30,0,40"}})}),
              1);
    Learn({30, 31, 32, 33, 34, 35});
    List().Add(36, 0, 0, 0, 0); // not learned yet: adds nothing
    // LRSkill 1 ties skill 30 to the hand passed as true; 31 has no such cell and fits both.
    EXPECT_TRUE(List().GetSkillLRInfo(30, true));
    EXPECT_FALSE(List().GetSkillLRInfo(30, false));
    EXPECT_TRUE(List().GetSkillLRInfo(31, true));
    EXPECT_TRUE(List().GetSkillLRInfo(31, false));
    EXPECT_FALSE(List().GetSkillLRInfo(32, true)) << "below the required level";
    EXPECT_FALSE(List().GetSkillLRInfo(33, true)) << "passive";
    EXPECT_FALSE(List().GetSkillLRInfo(40, true));

    // Learned skills whose settings name 30 add their third number: 10 from 34 and 15 from 35 make
    // 25. Skill 36 would bring 40 more, but it is at level 0.
    EXPECT_EQ(List().GetEnhancePercent(30), 25);
    EXPECT_EQ(List().GetEnhancePercent(2500), 0) << "ids 1..2499";
    EXPECT_EQ(List().GetEnhancePercent(31), 0);
}

} // namespace
