/*
 * Drives the skill code of KNpc: queueing a skill command, the gates before a cast, cost and aura
 * rules, and the doings that run a cast frame by frame until it launches. A test puts NPCs into a
 * small world, places skill instances in the registry, learns them into list slots and names one
 * in m_ActiveSkill. It then calls one method, or ticks an On... handler in a bounded loop, and
 * compares NPC fields with the recorded calls, messages and packets. The recorder gathers calls in
 * order, so it is cleared just before the step being judged. Tables of cases often share one NPC,
 * so state carries from row to row unless the loop resets it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/npc/npc_skill.h"
#include "core/player/player_stamina.h"
#include "core/world/core_init.h"
#include "npc_skill_fixture.h"
#include "support/npc_world.h"

using Calls = std::vector<std::string>;
using npctest::Learn;

namespace {

// Region (5, 7) starts at map (2560, 7168).
constexpr int kX = 2560 + 100;
// 2560 is 5 * 512 and 7168 is 7 * 1024, so the offsets 100 and 200 put the NPC inside the region,
// with room for the small x offsets the tests add.
constexpr int kY = 7168 + 200;
// Nonzero, so that an absolute time such as kFrame + 7 = 57 can't be confused with the bare
// cooldown 7, and a NextCastTime of 0 lies in the past.
constexpr unsigned kFrame = 50;

// Builds a message as w.notes.messages holds it: the UTF-8 source text converted by utf2tcvn, a
// bar, then the tail. Without the conversion the accented texts would not compare equal.
std::string Text(const char *utf8, const char *tail) {
    return utf2tcvn(utf8, 0) + "|" + tail;
}

// Member order matters here. launches takes w.rec, so it has to be declared after w and is
// destroyed before it, which unhooks the skill recorder while the record still exists. skills
// comes first and so goes last, which keeps the placed instances alive until the world is gone.
class NpcSkill : public ::testing::Test {
protected:
    NpcSkill() { w.SetFrame(kFrame); }

    Calls Launches() const { return w.Named("KSkill::CastWithManualRange"); }
    // Has to spell the call just as LaunchLog::OnLaunch does, because launches are compared as
    // whole strings: id, level, caster slot, x, y, free aim.
    static std::string Launch(int id, int level, int npc, int x, int y, int aim) {
        return "KSkill::CastWithManualRange " + std::to_string(id) + " " + std::to_string(level) + " " +
               std::to_string(npc) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(aim);
    }
    // A monster with attack and cast speed frames of n.
    KNpc &Monster(int nSlot, int x = kX + 60, int y = kY, int n = 10) {
        KNpc &m = w.AddNpc(nSlot, 0, 0, x, y);
        m.m_AttackSpeedFrames = m.m_CastSpeedFrames = n;
        // With both speed bonuses at 0 an action lasts exactly n frames, so the default of 10 puts
        // the 60 % launch on frame 6.
        m.m_CurrentAttackSpeed = m.m_CurrentCastSpeed = 0;
        return m;
    }

    npctest::PlacedSkills skills;
    npctest::FixedRandom random;
    testsupport::NpcWorld w;
    npctest::LaunchLog launches{w.rec};
};

// The ids the cast word marks as free-aimed, as the protocol lists them.
const std::set<int> &FreeAimIds() {
    // Built once on first use. The literal holds 80 ids; the two runs below add 318 to 325 (8) and
    // 348 to 353 (6).
    static const std::set<int> ids = [] {
        std::set<int> s = {11,   19,   32,   41,   58,   71,   72,   74,   88,   90,   91,   108,  111,  112,
                           125,  128,  142,  143,  148,  165,  176,  182,  183,  215,  227,  249,  250,  267,
                           268,  271,  302,  304,  328,  332,  336,  337,  339,  341,  342,  344,  346,  355,
                           357,  358,  359,  361,  362,  365,  368,  372,  375,  380,  381,  382,  390,  391,
                           394,  407,  408,  1355, 1360, 1361, 1362, 1364, 1368, 1380, 1382, 1656, 1657, 1658,
                           1661, 1933, 1987, 1989, 2091, 2110, 2230, 2231, 2233, 2234};
        for (int i = 318; i <= 325; ++i)
            s.insert(i);
        for (int i = 348; i <= 353; ++i)
            s.insert(i);
        return s;
    }();
    return ids;
}

} // namespace

TEST(SkillWord, FreeAimBit) {
    // The flag is bit 0x40000000 over the id: 11 is 0xB and becomes 0x4000000B, 2234 is 0x8BA and
    // becomes 0x400008BA. Id 12 is not in the list, so asking for free aim leaves it plain.
    struct {
        int id, aim, word;
    } cases[] = {{11, 1, 0x4000000B}, {12, 1, 12}, {2234, 1, 0x400008BA}, {11, 0, 11}};
    for (auto &c : cases)
        EXPECT_EQ(g_MakeSkillWord(c.id, c.aim), c.word) << c.id << " " << c.aim;
    // 80 + 8 + 6 = 94. A set drops duplicates silently, so an id typed twice, or one already
    // inside a run, would show up here as a smaller size.
    ASSERT_EQ(FreeAimIds().size(), 94u);
    // Compares the function with the list over the whole id range, so an id missing from either
    // side fails. The last check proves that the mask gives the id back whether or not the flag is
    // set.
    for (int id = 1; id <= MAX_CAST_SKILL; ++id) {
        const bool bListed = FreeAimIds().count(id) != 0;
        ASSERT_EQ(g_MakeSkillWord(id, 1), bListed ? (id | 0x40000000) : id) << id;
        ASSERT_EQ(g_MakeSkillWord(id, 0), id) << id;
        ASSERT_EQ(g_MakeSkillWord(id, 1) & SKILL_ID_MASK, id);
    }
}

TEST_F(NpcSkill, ActiveSkillSlot) {
    KNpc &me = w.AddPlayer(kX, kY);
    skills.Add(20, 3).m_nAttackRadius = 222;
    skills.Add(21, 2, SKILL_SS_PassivityNpcState);
    skills.Add(2500, 1);
    Learn(me, 1, 20, 3);
    Learn(me, 2, 21, 2);
    Learn(me, 3, 22, 5); // no instance
    Learn(me, 4, 23, 0);
    Learn(me, 5, 24, 64);
    Learn(me, 6, 2500, 1);
    Learn(me, 49, 25, 1);
    // Rows run in order on one NPC and the radius is not reset. Slot 3 becomes active without an
    // instance and leaves 30; slot 1 writes its skill's 222; slot 49 has no instance again and so
    // keeps 222. The refused rows cover slots outside 1 to 49, an empty slot, levels 0 and 64, id
    // 2500 and a passive skill.
    struct {
        int slot;
        bool ok;
        int active, radius;
    } cases[] = {
        {0, false, 0, 30}, {50, false, 0, 30}, {7, false, 0, 30}, {4, false, 0, 30},  {5, false, 0, 30},
        {6, false, 0, 30}, {2, false, 0, 30},  {3, true, 22, 30}, {1, true, 20, 222}, {49, true, 25, 222},
    };
    me.m_AttackRadius = 30;
    for (auto &c : cases) {
        // A refused slot has to leave the earlier active skill alone, so the expected value is
        // read before the call.
        const int nBefore = me.m_ActiveSkill;
        EXPECT_EQ(me.SetActiveSkillSlot(c.slot), c.ok) << c.slot;
        EXPECT_EQ(me.m_ActiveSkill, c.ok ? c.active : nBefore) << c.slot;
        EXPECT_EQ(me.m_AttackRadius, c.radius) << c.slot;
    }
    EXPECT_EQ(me.SetActiveSkill(20), 1);
    // The table is indexed from zero by id and level: [19][2] is skill 20 at level 3.
    EXPECT_EQ(me.GetActiveSkill(), g_SkillManager.m_pOrdinSkill[19][2]);
    EXPECT_EQ(me.SetActiveSkill(99), 0) << "not learned";
    EXPECT_EQ(me.m_ActiveSkill, 20);
    // Written straight into the field, since SetActiveSkillSlot refuses this id. Skill 2500 is
    // learned and has an instance, so the null can only come from the getter's own check of the
    // id.
    me.m_ActiveSkill = 2500;
    EXPECT_EQ(me.GetActiveSkill(), nullptr) << "2500 is never active";
    me.m_ActiveSkill = 24;
    EXPECT_EQ(me.GetActiveSkill(), nullptr) << "level 64";
}

TEST_F(NpcSkill, WeaponSkills) {
    for (int id : {1, 2, 53, 2104})
        EXPECT_TRUE(KNpc::IsWeaponSkill(id)) << id;
    // Mostly the direct neighbours of the accepted ids, so a comparison widened into a range would
    // be caught.
    for (int id : {0, 3, 52, 54, 2103, 2105})
        EXPECT_FALSE(KNpc::IsWeaponSkill(id)) << id;
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &other = Monster(5);
    g_nHandSkill = 77;
    EXPECT_EQ(me.GetCurActiveWeaponSkill(), 77) << "no weapon";
    EXPECT_EQ(other.GetCurActiveWeaponSkill(), 0) << "only the client player's NPC";
    // g_nHandSkill is a global that outlives the fixture; left at 77 it would reach the tests that
    // run afterwards.
    g_nHandSkill = 0;
}

TEST_F(NpcSkill, ClientDoSkillGates) {
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &target = Monster(7);
    // An id far from slot 7, so that the sent message shows which of the two it carries.
    target.m_dwID = 9001;
    skills.Add(11, 3);
    skills.Add(30, 1, SKILL_SS_PassivityNpcState);
    skills.Add(2500, 1);
    Learn(me, 1, 11, 3);
    Learn(me, 2, 30, 1);
    Learn(me, 3, 2500, 1);
    Learn(me, 4, 31, 0);
    Learn(me, 5, 32, 64);
    Learn(me, 6, 33, 1); // no instance
    struct Case {
        const char *what;
        int id, x, y;
        std::function<void(KNpc &)> set;
    };
    // Each row breaks one condition of a cast that otherwise goes through, as the accepted cast
    // after the loop shows. With x = -1, y is read as an NPC slot, hence the two slot rows.
    const std::vector<Case> refused = {
        {"queued jump", 11, 300, 400, [](KNpc &n) { n.m_Command = do_jump; }},
        {"queued skill", 11, 300, 400, [](KNpc &n) { n.m_Command = do_skill; }},
        {"doing 4", 11, 300, 400, [](KNpc &n) { n.m_Doing = do_jump; }},
        {"doing 7", 11, 300, 400, [](KNpc &n) { n.m_Doing = do_attack; }},
        {"doing 9", 11, 300, 400, [](KNpc &n) { n.m_Doing = do_hurt; }},
        {"doing 19", 11, 300, 400, [](KNpc &n) { n.m_Doing = do_runattackmany; }},
        {"id 0", 0, 300, 400, [](KNpc &) {}},
        {"id 2500", 2500, 300, 400, [](KNpc &) {}},
        {"id 2501", 2501, 300, 400, [](KNpc &) {}},
        {"level 0", 31, 300, 400, [](KNpc &) {}},
        {"level 64", 32, 300, 400, [](KNpc &) {}},
        {"no instance", 33, 300, 400, [](KNpc &) {}},
        {"passive", 30, 300, 400, [](KNpc &) {}},
        {"cannot skill", 11, 300, 400, [](KNpc &n) { n.m_ProcessAI = 0; }},
        {"random move", 11, 300, 400, [](KNpc &n) { n.m_RandMoveFrames = 1; }},
        {"target slot 1024", 11, -1, 1024, [](KNpc &) {}},
        {"target slot 0", 11, -1, 0, [](KNpc &) {}},
    };
    // Earlier rows leave their change on the NPC, so the fields they touch are put back first;
    // otherwise a refusal could come from the row before.
    for (const Case &c : refused) {
        me.m_Command = do_none;
        me.m_Doing = do_stand;
        me.m_ProcessAI = 1;
        me.m_RandMoveFrames = 0;
        Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame = 0;
        c.set(me);
        // Read after c.set, because two rows start with a command already queued and a refusal has
        // to leave that very command in place.
        const int nCommand = me.m_Command;
        w.rec.calls.clear();
        me.ClientDoSkill(c.id, c.x, c.y, 1);
        EXPECT_EQ(me.m_Command, nCommand) << c.what;
        EXPECT_EQ(w.Named("SendClientCmdSkill"), Calls{}) << c.what;
        EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame, 0u) << c.what;
    }

    me.m_Command = do_none;
    me.m_Doing = do_stand;
    me.m_ProcessAI = 1;
    me.m_RandMoveFrames = 0;
    w.rec.calls.clear();
    me.ClientDoSkill(11, 300, 400, 1);
    EXPECT_EQ(me.m_Command, do_skill);
    EXPECT_EQ(me.m_CommandParam1, 0x4000000B);
    EXPECT_EQ(me.m_CommandParam2, 300);
    EXPECT_EQ(me.m_CommandParam3, 400);
    // 1073741835 is 0x4000000B, the same word as in m_CommandParam1. The message also starts with
    // the caster's own position.
    EXPECT_EQ(w.Named("SendClientCmdSkill"),
              Calls{"SendClientCmdSkill " + std::to_string(kX) + " " + std::to_string(kY) + " 1073741835 300 400"});
    // An accepted cast puts the pending report five frames ahead: 50 + 5 = 55.
    EXPECT_EQ(Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame, kFrame + 5);

    // The cast above is still queued, and a queued do_skill refuses a new one.
    me.m_Command = do_none;
    w.rec.calls.clear();
    // For a target NPC the two sides part: the queued command holds slot 7, while the message
    // carries that NPC's id 9001. Free aim is 0, so the word is the plain 11.
    me.ClientDoSkill(11, -1, 7, 0);
    EXPECT_EQ(me.m_CommandParam1, 11);
    EXPECT_EQ(me.m_CommandParam3, 7) << "the command keeps the slot";
    EXPECT_EQ(w.Named("SendClientCmdSkill"),
              Calls{"SendClientCmdSkill " + std::to_string(kX) + " " + std::to_string(kY) + " 11 -1 9001"});

    // Another NPC queues the command and sends nothing.
    Learn(target, 1, 11, 3);
    target.m_Command = do_none;
    w.rec.calls.clear();
    target.ClientDoSkill(11, 300, 400, 1);
    EXPECT_EQ(target.m_Command, do_skill);
    EXPECT_EQ(w.Named("SendClientCmdSkill"), Calls{});
}

TEST_F(NpcSkill, TownRuleAndFailures) {
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &other = Monster(5);
    // With m_FightMode 0, styles 0 and 2 get through when the skill targets its caster, and melee
    // gets through only in form 9, the jump. The last row shows that targeting the caster doesn't
    // help a melee skill of another form.
    struct {
        const char *what;
        int style, targetSelf, form;
        bool started;
    } cases[] = {
        {"style 0, self", SKILL_SS_Missles, 1, 0, true},    {"style 2, self", SKILL_SS_InitiativeNpcState, 1, 0, true},
        {"style 1, jump", SKILL_SS_Melee, 0, 9, true},      {"style 0, not self", SKILL_SS_Missles, 0, 0, false},
        {"style 1, not jump", SKILL_SS_Melee, 1, 8, false},
    };
    const std::string refusal = Text("Nơi này không thể động võ", "0/0/0");
    int id = 40;
    for (auto &c : cases) {
        ++id;
        KSkill &s = skills.Add(id, 1, c.style);
        s.m_bTargetSelf = c.targetSelf;
        s.m_eMisslesForm = c.form;
        // Slot 1 is overwritten on each pass, so there is one learned skill at a time and a fresh
        // id carries no cooldown over from the row before.
        Learn(me, 1, id, 1);
        me.m_ActiveSkill = id;
        me.m_FightMode = 0;
        me.m_Doing = do_stand;
        me.m_ProcessAI = 1;
        // Nonzero locks let both outcomes show: a started skill keeps 5 and 6, a refused one sets
        // them to 0.
        me.m_LockedNpc = 5;
        me.m_LockedObject = 6;
        w.notes.messages.clear();
        me.DoSkill(kX + 80, kY, 0);
        EXPECT_EQ(me.m_Doing != do_stand, c.started) << c.what;
        EXPECT_EQ(w.notes.messages, c.started ? Calls{} : Calls{refusal}) << c.what;
        EXPECT_EQ(me.m_LockedNpc, c.started ? 5 : 0) << c.what;
        EXPECT_EQ(me.m_LockedObject, c.started ? 6 : 0) << c.what;

        // The rule is the client player's only.
        Learn(other, 1, id, 1);
        other.m_ActiveSkill = id;
        other.m_Doing = do_stand;
        other.DoSkill(kX + 80, kY, 0);
        EXPECT_NE(other.m_Doing, do_stand) << c.what;
    }

    // Failures clear the locks and stand with report.
    KSkill &s = skills.Add(60, 1);
    s.m_nSkillCostType = attrib_mana;
    s.m_nCost = 10;
    Learn(me, 1, 60, 1);
    me.m_ActiveSkill = 60;
    me.m_FightMode = 1;
    // Each entry spoils one condition: ready at frame 60 while it is frame 50, the id in the
    // forbidden set, or 9 mana against a cost of 10. The loop restores all three before f.set(),
    // so the order of those lines matters.
    struct {
        const char *what;
        std::function<void()> set;
    } failures[] = {
        {"cooldown", [&] { me.m_SkillList.m_Skills[1].NextCastTime = kFrame + 10; }},
        {"skill's own test", [&] { me.m_ForbiddenSkills.insert(60); }},
        {"cost", [&] { me.m_CurrentMana = 9; }},
    };
    for (auto &f : failures) {
        me.m_SkillList.m_Skills[1].NextCastTime = 0;
        me.m_ForbiddenSkills.clear();
        w.rec.results.clear();
        me.m_CurrentMana = 100;
        f.set();
        // Starts from a walk, so that do_stand is a real change. The single SendClientCmdRun
        // counted below is the report that goes with it.
        me.m_Doing = do_walk;
        me.m_LockedNpc = 5;
        me.m_LockedObject = 6;
        w.rec.calls.clear();
        EXPECT_FALSE(me.DoSkill(kX + 80, kY, 0)) << f.what;
        EXPECT_EQ(me.m_Doing, do_stand) << f.what;
        EXPECT_EQ(me.m_LockedNpc, 0) << f.what;
        EXPECT_EQ(me.m_LockedObject, 0) << f.what;
        EXPECT_EQ(w.Named("SendClientCmdRun").size(), 1u) << f.what;
    }
    w.rec.results.clear();
    me.m_ForbiddenSkills.clear();
    me.m_CurrentMana = 100;

    // The skill's own test may move the point: a self-targeted skill aims at the caster.
    s.m_bTargetSelf = 1;
    me.m_Doing = do_stand;
    EXPECT_TRUE(me.DoSkill(kX + 80, kY, 1));
    // A target slot is stored as x = -1 with the slot in y, so the point passed in is replaced by
    // the caster's own index.
    EXPECT_EQ(me.m_DestX, -1);
    EXPECT_EQ(me.m_DestY, me.m_Index);
    EXPECT_EQ(me.m_Dir, -1) << "the target is the caster's own point";
    EXPECT_EQ(me.m_SkillParam, 1);
    s.m_bTargetSelf = 0;
    w.rec.results.clear();

    // Trading: nothing at all.
    Player[CLIENT_PLAYER_INDEX].m_cMenuState.SetState(3);
    // A walking NPC with a lock and parameter 0: if the call got past the trading check, at least
    // one of these would change, whereas the failure path above clears the locks and stands.
    me.m_Doing = do_walk;
    me.m_LockedNpc = 5;
    me.m_SkillParam = 0;
    w.notes.messages.clear();
    EXPECT_FALSE(me.DoSkill(kX + 80, kY, 1));
    EXPECT_EQ(me.m_Doing, do_walk);
    EXPECT_EQ(me.m_LockedNpc, 5);
    EXPECT_EQ(me.m_SkillParam, 0);
    EXPECT_EQ(w.notes.messages, Calls{});
    // Player is global, and the checks below would otherwise stop at the trading test instead of
    // the one they are meant for.
    Player[CLIENT_PLAYER_INDEX].m_cMenuState.SetState(0);

    // Blocked doings and a passive active skill.
    w.rec.results.clear();
    // In these doings the call is refused without falling back to standing, so a hurt or dead NPC
    // isn't pulled out of its state.
    for (int d : {do_skill, do_hurt, do_death, do_revive, do_knockback, do_drag}) {
        me.m_Doing = d;
        EXPECT_FALSE(me.DoSkill(kX + 80, kY, 0)) << d;
        EXPECT_EQ(me.m_Doing, d);
    }
    skills.Add(61, 1, SKILL_SS_PassivityNpcState);
    Learn(me, 2, 61, 1);
    me.m_ActiveSkill = 61;
    me.m_Doing = do_stand;
    me.m_LockedNpc = 5;
    EXPECT_FALSE(me.DoSkill(kX + 80, kY, 0));
    EXPECT_EQ(me.m_LockedNpc, 0);
}

TEST_F(NpcSkill, AttackFrames) {
    KNpc &m = Monster(5, kX + 60, kY, 20);
    // A higher bonus means fewer frames. 2000000000 ends at the same 6 as 150, and -2000000000 at
    // the same 27 as -100, so extreme bonuses must neither overflow nor pass those ends.
    struct {
        int bonus, frames;
    } cases[] = {{150, 6}, {-100, 27}, {0, 20}, {-15, 21}, {15, 19}, {2000000000, 6}, {-2000000000, 27}};
    for (auto &c : cases) {
        m.m_CurrentAttackSpeed = m.m_CurrentCastSpeed = c.bonus;
        m.DoAttack(cdo_attack1, 0);
        EXPECT_EQ(m.m_ActionFrames, c.frames) << c.bonus;
        EXPECT_EQ(m.m_Doing, do_attack);
        m.DoMagic(cdo_attack1, 1);
        EXPECT_EQ(m.m_ActionFrames, c.frames) << "cast " << c.bonus;
        EXPECT_EQ(m.m_Doing, do_magic);
    }
    // This NPC takes its length from m_AttackFrames and m_CastFrames. Flag 0 uses the doing's own
    // value, 14 for an attack and 10 for a cast; flag 1 takes the smaller of the two, which gives
    // 10 here and 14 once m_CastFrames is 16.
    KNpc &p = w.AddNpc(6, 1, 0, kX + 90, kY);
    p.m_AttackFrames = 14;
    p.m_CastFrames = 10;
    p.DoAttack(cdo_attack1, 0);
    EXPECT_EQ(p.m_ActionFrames, 14);
    p.DoAttack(cdo_attack1, 1);
    EXPECT_EQ(p.m_ActionFrames, 10);
    p.DoMagic(cdo_attack1, 0);
    EXPECT_EQ(p.m_ActionFrames, 10);
    p.m_CastFrames = 16;
    p.DoMagic(cdo_attack1, 1);
    EXPECT_EQ(p.m_ActionFrames, 14);

    // "Attrib" / 65535 decides fast.
    p.m_CastFrames = 10;
    KSkill &s = skills.Add(70, 1);
    s.m_bIsPhysical = 1;
    s.m_nCharActionId = cdo_attack1;
    // The division is on integers: 65534 / 65535 is 0 and stays slow, 65535 gives 1, and -65535
    // gives -1, which also counts as fast because it isn't zero. Fast picks the 10 cast frames
    // over the 14 attack frames.
    struct {
        int attrib, frames;
    } fast[] = {{65535, 10}, {65534, 14}, {-65535, 10}, {0, 14}};
    for (auto &f : fast) {
        s.m_nAttrib = f.attrib;
        EXPECT_TRUE(p.DoOrdinSkill(&s, kX + 300, kY));
        EXPECT_EQ(p.m_ActionFrames, f.frames) << f.attrib;
        EXPECT_EQ(p.m_ProcessAI, 0);
    }

    // Animations: the attack draws 10 for g_Random(3) = 0, else 9; action 15 is 11; a cast
    // shows its action, also above 15.
    p.DoAttack(15, 0);
    EXPECT_EQ(p.m_ClientAction, cdo_special);
    p.DoAttack(cdo_attack1, 0);
    EXPECT_EQ(p.m_ClientAction, cdo_attack2);
    // g_Random(3) now gives 3 * 2147483646 / 2147483647, cut down to 2. The draw decides the
    // picture and not the action passed in, so cdo_attack2 comes out as cdo_attack1.
    npctest::FixedRandom::Set(2147483646);
    p.DoAttack(cdo_attack2, 0);
    EXPECT_EQ(p.m_ClientAction, cdo_attack1);
    p.DoMagic(17, 0);
    EXPECT_EQ(p.m_ClientAction, 17);
    p.DoMagic(cdo_none, 0);
    EXPECT_EQ(p.m_ClientAction, cdo_none);
    EXPECT_EQ(p.m_ActionFrames, 0);
}

TEST_F(NpcSkill, LaunchAtSixtyPercent) {
    KNpc &m = Monster(5);
    KNpc &target = Monster(8, kX + 200, kY);
    KSkill &s = skills.Add(80, 2);
    s.m_bIsPhysical = 1;
    s.m_nMinTimePerCast = 7;
    s.m_nMinTimePerCastOnHorse = 5;
    s.m_bNeedShadow = 1;
    std::snprintf(s.m_szPreCastEffectFile, sizeof(s.m_szPreCastEffectFile), "%s", "\\spr\\pre.spr");
    Learn(m, 1, 80, 2);
    m.m_ActiveSkill = 80;
    m.m_SkillParam = 1;
    // The riding time counts only when the NPC rides and the column isn't 0: riding with 5 gives
    // 5, riding with 0 falls back to 7.
    struct {
        int riding, onHorse, cooldown;
    } cases[] = {{0, 5, 7}, {1, 5, 5}, {1, 0, 7}};
    for (auto &c : cases) {
        m.m_RideHorse = c.riding;
        s.m_nMinTimePerCastOnHorse = c.onHorse;
        m.m_Doing = do_stand;
        w.rec.calls.clear();
        // NextCastTime still lies ahead from the previous row, and the call succeeds all the same:
        // the cooldown is checked in DoSkill, not here.
        ASSERT_TRUE(m.DoOrdinSkill(&s, -1, 8));
        EXPECT_EQ(m.m_ActionFrames, 10);
        EXPECT_EQ(m.m_Dir, 48) << "faces the target (+x)";
        EXPECT_STREQ(m.m_DataRes.m_SpecialSpr.m_szName, "\\spr\\pre.spr");
        EXPECT_EQ(m.m_DataRes.m_BlurOn, 1) << "after-images on";
        EXPECT_EQ(w.Named("KSkill::PlayPreCastSound"), Calls{}) << "only the client player's";
        std::vector<int> launchFrames;
        // The bound of 12 exceeds the 10 action frames, so a doing that doesn't end fails the
        // checks below instead of hanging the test.
        for (int i = 0; i < 12 && m.m_Doing == do_attack; ++i) {
            // Comparing the count around a tick ties the launch to its frame: 60 % of 10 is frame
            // 6, and one entry in the list means one launch.
            const size_t n = Launches().size();
            m.OnSkill();
            if (Launches().size() != n)
                launchFrames.push_back(m.m_CurrentFrame);
        }
        EXPECT_EQ(launchFrames, std::vector<int>{6});
        EXPECT_EQ(Launches(), Calls{Launch(80, 2, 5, -1, 8, 1)});
        EXPECT_EQ(m.m_SkillList.m_Skills[1].NextCastTime, kFrame + c.cooldown);
        EXPECT_EQ(m.m_Doing, do_stand);
        EXPECT_EQ(m.m_ProcessAI, 1);
    }

    // A target NPC outside the regions gets no launch; the doing still runs its course.
    target.m_RegionIndex = -1;
    m.m_RideHorse = 0;
    m.m_SkillList.m_Skills[1].NextCastTime = 0;
    ASSERT_TRUE(m.DoOrdinSkill(&s, kX + 200, kY));
    // The cast starts at a plain point and its destination becomes slot 8 afterwards, so the
    // target is judged at launch time and not at the start.
    m.m_DestX = -1;
    m.m_DestY = 8;
    w.rec.calls.clear();
    for (int i = 0; i < 12 && m.m_Doing == do_attack; ++i)
        m.OnSkill();
    EXPECT_EQ(Launches(), Calls{});
    EXPECT_EQ(m.m_SkillList.m_Skills[1].NextCastTime, kFrame + 7) << "the cooldown still starts";
    // A stray slot in the destination is no target either.
    ASSERT_TRUE(m.DoOrdinSkill(&s, kX + 200, kY));
    m.m_DestX = -1;
    m.m_DestY = 5000;
    w.rec.calls.clear();
    for (int i = 0; i < 12 && m.m_Doing == do_attack; ++i)
        m.OnSkill();
    EXPECT_EQ(Launches(), Calls{});

    // Hurt ends the doing at once.
    ASSERT_TRUE(m.DoOrdinSkill(&s, kX + 200, kY));
    m.m_Doing = do_hurt;
    m.OnSkill();
    EXPECT_EQ(m.m_Doing, do_stand);
    EXPECT_EQ(m.m_ProcessAI, 1);

    // Action 14: no animation, the launch on the first frame, then the AI is back and the NPC stands.
    s.m_nCharActionId = cdo_none;
    m.m_ClientAction = cdo_walk;
    ASSERT_TRUE(m.DoOrdinSkill(&s, kX + 200, kY));
    EXPECT_EQ(m.m_ActionFrames, 0);
    w.rec.calls.clear();
    m.OnSkill();
    EXPECT_EQ(Launches(), Calls{Launch(80, 2, 5, kX + 200, kY, 1)});
    EXPECT_EQ(m.m_ProcessAI, 1);
    EXPECT_EQ(m.m_Doing, do_stand);
    // The zero-length action has already launched in its one OnSkill tick; standing afterwards
    // must not launch it again.
    m.OnStand();
    EXPECT_EQ(Launches().size(), 1u) << "launched once";
}

TEST_F(NpcSkill, OrdinSkillTargetsAndAnimation) {
    KNpc &me = w.AddPlayer(kX, kY);
    me.m_Female = 1;
    KSkill &s = skills.Add(90, 1);
    EXPECT_FALSE(me.DoOrdinSkill(nullptr, 1, 1));
    EXPECT_FALSE(me.DoOrdinSkill(&s, -1, 5)) << "unused slot";
    EXPECT_FALSE(me.DoOrdinSkill(&s, -2, 3));
    EXPECT_FALSE(me.DoOrdinSkill(&s, 10, -1));
    EXPECT_FALSE(me.DoOrdinSkill(&s, -1, 4000));
    // Slot 5 was refused above as unused. Now it holds an NPC, so the refusal comes from the
    // differing sub world.
    Monster(5).m_SubWorldIndex = 1;
    EXPECT_FALSE(me.DoOrdinSkill(&s, -1, 5)) << "another sub world";

    w.rec.calls.clear();
    // Switched on beforehand, so that the cast has to turn it off; a value that was already 0
    // would prove nothing.
    me.m_DataRes.m_BlurOn = 1;
    EXPECT_TRUE(me.DoOrdinSkill(&s, kX, kY));
    EXPECT_EQ(me.m_Dir, -1) << "the point is the NPC's own";
    EXPECT_EQ(w.Named("KSkill::PlayPreCastSound"), Calls{"KSkill::PlayPreCastSound 90 1"});
    EXPECT_EQ(me.m_DataRes.m_BlurOn, 0) << "no shadow: after-images off";
    EXPECT_EQ(me.m_Doing, do_magic);

    // Melee skills keep step 6's animation.
    s.m_eSkillStyle = SKILL_SS_Melee;
    // Form 15 starts no melee doing of its own, so the animation chosen earlier in the cast stays
    // visible: 16 turns into cdo_special, cdo_none keeps what was shown, and 15 and 3 are taken as
    // they are.
    s.m_eMisslesForm = 15;
    struct {
        int anim, before, after;
    } cases[] = {{16, cdo_walk, cdo_special}, {cdo_none, cdo_walk, cdo_walk}, {15, cdo_walk, 15}, {3, cdo_walk, 3}};
    for (auto &c : cases) {
        s.m_nCharActionId = c.anim;
        me.m_ClientAction = c.before;
        me.m_Doing = do_stand;
        EXPECT_TRUE(me.DoOrdinSkill(&s, kX + 10, kY));
        EXPECT_EQ(me.m_ClientAction, c.after) << c.anim;
    }
}

TEST_F(NpcSkill, Cost) {
    KNpc &me = w.AddPlayer(kX, kY);
    KNpc &other = Monster(5);
    me.m_CurrentManaMax = 500;
    me.m_CurrentLifeMax = 200;
    // Kinds 3 and 5 are percentages of the maximum: 10 % of 500 mana is 50, so 49 fails and 50
    // passes; 50 % of 200 life is 100, 49 % is 98. Life has to stay above the cost, so 100 of 100
    // fails and 99 passes, while mana may be used up. Unknown kinds fail without a text. In the
    // last row 2000000000 * 200 doesn't fit in 32 bits and still has to be refused.
    struct {
        int kind, value, mana, life, stamina, energy;
        bool ok;
        const char *text;
    } cases[] = {
        {0, 50, 49, 100, 100, 0, false, "Nội lực không đủ!"},
        {0, 49, 49, 100, 100, 0, true, nullptr},
        {3, 10, 49, 100, 100, 0, false, "Nội lực không đủ!"},
        {3, 10, 50, 100, 100, 0, true, nullptr},
        {1, 20, 49, 100, 19, 0, false, "Thể lực không đủ!"},
        {4, 20, 49, 100, 19, 0, false, "Thể lực không đủ!"},
        {2, 100, 49, 100, 100, 0, false, "Sinh lực không đủ!"},
        {2, 99, 49, 100, 100, 0, true, nullptr},
        {5, 50, 49, 100, 100, 0, false, "Sinh lực không đủ!"},
        {5, 49, 49, 100, 100, 0, true, nullptr},
        {6, 5, 49, 100, 100, 4, false, "Tụ khí không đủ!"},
        {7, 0, 49, 100, 100, 0, false, nullptr},
        {-1, 0, 49, 100, 100, 0, false, nullptr},
        {5, 2000000000, 49, 100, 100, 0, false, "Sinh lực không đủ!"},
    };
    for (auto &c : cases) {
        me.m_CurrentMana = c.mana;
        me.m_CurrentLife = c.life;
        me.m_CurrentStamina = c.stamina;
        me.m_CurrentStaminaMax = 100;
        me.m_Energy = c.energy;
        w.notes.messages.clear();
        EXPECT_EQ(me.TestCost(c.kind, c.value, 1), c.ok) << c.kind << " " << c.value;
        EXPECT_EQ(w.notes.messages, c.text ? Calls{Text(c.text, "0/0/1")} : Calls{}) << c.kind << " " << c.value;
        w.notes.messages.clear();
        EXPECT_EQ(me.TestCost(c.kind, c.value, 0), c.ok);
        EXPECT_EQ(w.notes.messages, Calls{}) << "silent without showMessage";
        EXPECT_EQ(me.m_CurrentMana, c.mana) << "never deducts";
        EXPECT_EQ(me.m_CurrentLife, c.life);
        // Holds even for the unknown kinds 7 and -1, so for other NPCs the kind isn't judged at
        // all.
        EXPECT_TRUE(other.TestCost(c.kind, c.value, 1)) << "another NPC passes";
    }
    me.m_CurrentMana = 0;
    w.notes.messages.clear();
    // Cost takes no message flag and shows the refusal itself.
    EXPECT_FALSE(me.Cost(attrib_mana, 1));
    EXPECT_EQ(w.notes.messages.size(), 1u);
}

TEST_F(NpcSkill, Aura) {
    KNpc &me = w.AddPlayer(kX, kY);
    KSkill &a = skills.Add(30, 3, SKILL_SS_InitiativeNpcState);
    a.m_bIsAura = 1;
    skills.Add(2500, 5).m_bIsAura = 1;
    skills.Add(32, 1).m_bIsAura = 0;
    skills.Add(33, 1, SKILL_SS_PassivityNpcState).m_bIsAura = 1;
    Learn(me, 1, 30, 3);
    Learn(me, 2, 2500, 5);
    Learn(me, 3, 31, 70); // no instance needed above 63
    Learn(me, 4, 32, 1);
    Learn(me, 5, 33, 1);
    using Bytes = std::vector<unsigned char>;
    // The steps build on each other and nothing is reset between them. Switching off by user moves
    // 30 into m_PrevAuraSkill; a request for 30 that isn't by user then changes nothing. Asking
    // for the aura in force sends no packet, but the last step sends an off packet although none
    // is in force.
    struct {
        const char *what;
        int id, byUser, aura, prev;
        std::vector<Bytes> sent;
    } steps[] = {
        {"A by user", 30, 1, 30, 0, {{105, 30, 0, 0, 0}}},
        {"A again", 30, 1, 30, 0, {}},
        {"off by user", 0, 1, 0, 30, {{105, 0, 0, 0, 0}}},
        {"A not by user", 30, 0, 0, 30, {}},
        {"off not by user, none in force", 0, 0, 0, 30, {}},
        {"A by user again", 30, 1, 30, 0, {{105, 30, 0, 0, 0}}},
        {"2500 switches off", 2500, 1, 0, 30, {{105, 0, 0, 0, 0}}},
        {"level 70 without instance", 31, 1, 31, 0, {{105, 31, 0, 0, 0}}},
        {"not an aura switches off", 32, 0, 0, 0, {{105, 0, 0, 0, 0}}},
        {"passive aura is no aura", 33, 1, 0, 0, {{105, 0, 0, 0, 0}}},
    };
    for (auto &s : steps) {
        w.net.packets.clear();
        me.SetAuraSkill(s.id, s.byUser);
        EXPECT_EQ(me.m_AuraSkill, s.aura) << s.what;
        EXPECT_EQ(me.m_PrevAuraSkill, s.prev) << s.what;
        EXPECT_EQ(w.net.packets, s.sent) << s.what;
    }
    // Without a connection the aura still changes locally; only the packet is left out.
    w.net.connected = false;
    w.net.packets.clear();
    me.SetAuraSkill(30, 1);
    EXPECT_EQ(me.m_AuraSkill, 30);
    EXPECT_EQ(w.net.packets, std::vector<Bytes>{});
}

TEST_F(NpcSkill, DeferredReplay) {
    KNpc &me = w.AddPlayer(kX, kY);
    skills.Add(7, 2);
    Learn(me, 3, 7, 2);
    struct {
        const char *what;
        int skill, x, y;
        bool replay;
    } cases[] = {
        {"able to cast", 7, 100, 200, true},
        {"x 0", 7, 0, 200, false},
        {"y 0", 7, 100, 0, false},
        {"not learned", 8, 100, 200, false},
    };
    for (auto &c : cases) {
        me.m_DeferredSkill = c.skill;
        me.m_DeferredX = c.x;
        me.m_DeferredY = c.y;
        me.m_DeferredTarget = -1;
        // The replay goes through the command queue, and a do_skill left by an earlier row would
        // refuse it.
        me.m_Command = do_none;
        w.rec.calls.clear();
        // Giving the AI back triggers the replay. The three deferred fields are cleared whether or
        // not it goes out, so a deferred skill gets one chance.
        me.SetProcessAI();
        EXPECT_EQ(w.Named("SendClientCmdSkill").size(), c.replay ? 1u : 0u) << c.what;
        EXPECT_EQ(me.m_DeferredSkill, 0) << c.what;
        EXPECT_EQ(me.m_DeferredX, 0) << c.what;
        EXPECT_EQ(me.m_DeferredY, 0) << c.what;
    }
    // The row for the unlearned skill 8 didn't replace the active skill.
    EXPECT_EQ(me.m_ActiveSkill, 7);
}

// ---- melee doings

TEST_F(NpcSkill, RushLaunchesStartFlyThenStrike) {
    KNpc &m = Monster(5);
    m.m_CurrentRunSpeed = 2;
    m.m_FightMode = 1;
    KSkill &r = skills.Add(100, 4, SKILL_SS_Melee);
    r.m_eMisslesForm = 14;
    r.m_nCharActionId = cdo_fightrun;
    // The rush uses three more skills in turn: 101 on its first frame, 102 when the wait time is
    // reached, and 103 as the closing strike. They are launched at the rush's own level 4.
    r.m_nStartSkillId = 101;
    r.m_nFlySkillId = 102;
    r.m_nChildSkillId = 103;
    r.m_nMinTimePerCast = 9;
    skills.Add(101, 4, SKILL_SS_Melee); // the start skill has no style rule
    skills.Add(102, 4);
    skills.Add(103, 4).m_nCharActionId = cdo_attack1;
    Learn(m, 1, 100, 4);
    m.m_ActiveSkill = 100;
    r.m_nWaitTime = 6; // the generate time of every step
    ASSERT_TRUE(m.DoOrdinSkill(&r, kX + 400, kY));
    EXPECT_EQ(m.m_Doing, do_rushattack);
    EXPECT_EQ(m.m_ClientAction, cdo_fightrun);
    EXPECT_EQ(m.m_ProcessAI, 0);
    // An ordinary attack sets its cooldown at the launch; here it is already 50 + 9 = 59 before
    // the first rush tick.
    EXPECT_EQ(m.m_SkillList.m_Skills[1].NextCastTime, kFrame + 9) << "the cooldown starts with the rush";
    std::vector<std::pair<int, std::string>> launches;
    for (int i = 0; i < 20 && m.m_Doing == do_rushattack; ++i) {
        w.rec.calls.clear();
        m.OnRushAttack();
        // Pairs each launch with the rush frame it happened on, so the order and the timing are
        // checked together: frame 1, then frame 6.
        for (auto &c : Launches())
            launches.emplace_back(m.m_RushFrame, c);
    }
    const int x = kX + 400, y = kY;
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0], std::make_pair(1, Launch(101, 4, 5, x, y, 0)));
    EXPECT_EQ(launches[1], std::make_pair(6, Launch(102, 4, 5, x, y, 0)));
    EXPECT_EQ(m.m_Doing, do_attack) << "the strike";
    // The strike runs as a normal attack, but the pending id and level take the place of the
    // active skill 100 when it launches, and are cleared after that.
    EXPECT_EQ(m.m_PendingSkill, 103);
    EXPECT_EQ(m.m_PendingSkillLevel, 4);
    w.rec.calls.clear();
    for (int i = 0; i < 30 && m.m_Doing == do_attack; ++i)
        m.OnSkill();
    EXPECT_EQ(Launches().size(), 1u);
    // rfind from position 0 is a starts-with test: skill, level and caster are fixed, and the
    // target point is left open.
    EXPECT_EQ(Launches()[0].rfind("KSkill::CastWithManualRange 103 4 5 ", 0), 0u);
    EXPECT_EQ(m.m_PendingSkill, 0);
    EXPECT_EQ(m.m_PendingSkillLevel, 0);

    // A rush at a slot not in use has no target: the cast fails and the NPC stands.
    m.m_Doing = do_stand;
    m.m_LockedNpc = 9;
    EXPECT_TRUE(m.DoOrdinSkill(&r, -1, 8) == false) << "no NPC 8";
    Monster(8, kX + 300, kY);
    m.m_DestX = -1;
    m.m_DestY = 2000;
    // Called directly with a slot that holds no NPC, which DoOrdinSkill would have turned down
    // before getting this far.
    EXPECT_FALSE(m.DoRushAttack());
    EXPECT_NE(m.m_Doing, do_rushattack);
}

TEST_F(NpcSkill, ManyAttackGivesOneHitPerStep) {
    KNpc &m = Monster(5);
    KSkill &s = skills.Add(110, 2, SKILL_SS_Melee);
    s.m_eMisslesForm = 12;
    s.m_nChildSkillNum = 3;
    s.m_nChildSkillId = 111;
    skills.Add(111, 2);
    Learn(m, 1, 110, 2);
    m.m_ActiveSkill = 110;
    // Each step lasts 2 frames, so three child launches need about 6 ticks, well within the loop's
    // 20.
    s.m_nWaitTime = 2;
    ASSERT_TRUE(m.DoOrdinSkill(&s, kX + 100, kY));
    EXPECT_EQ(m.m_Doing, do_manyattack);
    EXPECT_EQ(m.m_ActionFrames, 2);
    w.rec.calls.clear();
    for (int i = 0; i < 20 && m.m_Doing == do_manyattack; ++i)
        m.OnManyAttack();
    EXPECT_EQ(Launches(), Calls(3, Launch(111, 2, 5, kX + 100, kY, 0)));
    EXPECT_EQ(m.m_Doing, do_stand);
    EXPECT_EQ(m.m_SkillStep, 0);
    EXPECT_EQ(m.m_ProcessAI, 1);
}

TEST_F(NpcSkill, RunAttack) {
    KNpc &m = Monster(5);
    m.m_CurrentRunSpeed = 2;
    KSkill &s = skills.Add(120, 1, SKILL_SS_Melee);
    s.m_eMisslesForm = 11;
    s.m_nChildSkillId = 121;
    skills.Add(121, 1);
    Learn(m, 1, 120, 1);
    m.m_ActiveSkill = 120;
    s.m_nWaitTime = 3;
    // Exactly the stamina of one run step is enough; one point less is tried further down. There
    // the cast still starts, and it is the first tick that ends it without a launch.
    m.m_CurrentStamina = KPlayerStamina::KillRunSub();
    ASSERT_TRUE(m.DoOrdinSkill(&s, kX + 300, kY));
    EXPECT_EQ(m.m_Doing, do_runattack);
    EXPECT_EQ(m.m_ClientAction, cdo_run);
    w.rec.calls.clear();
    for (int i = 0; i < 20 && m.m_Doing == do_runattack; ++i)
        m.OnRunAttack();
    EXPECT_EQ(Launches(), Calls{Launch(121, 1, 5, kX + 300, kY, 0)});
    EXPECT_EQ(m.m_Doing, do_stand);
    EXPECT_EQ(m.m_SkillStep, 0);

    m.m_CurrentStamina = KPlayerStamina::KillRunSub() - 1;
    ASSERT_TRUE(m.DoOrdinSkill(&s, kX + 300, kY));
    EXPECT_EQ(m.m_Doing, do_runattack);
    w.rec.calls.clear();
    m.OnRunAttack();
    EXPECT_EQ(m.m_Doing, do_stand) << "too tired: stands at once";
    EXPECT_EQ(Launches(), Calls{});

    // At a slot that is no NPC the run attack fails and the cast takes its failure path.
    m.m_LockedNpc = 9;
    m.m_DestX = -1;
    m.m_DestY = 700;
    m.m_SkillStep = 0;
    EXPECT_FALSE(m.DoRunAttack());
}

TEST_F(NpcSkill, RunAttackOnManyTargets) {
    KNpc &m = Monster(5);
    m.m_CurrentRunSpeed = 2;
    KSkill &s = skills.Add(130, 1, SKILL_SS_Melee);
    s.m_nChildSkillNum = 10;
    s.m_nChildSkillId = 131;
    skills.Add(131, 1);
    Learn(m, 1, 130, 1);
    m.m_ActiveSkill = 130;
    KNpc &a = Monster(10, kX + 100, kY);
    KNpc &b = Monster(11, kX + 150, kY);
    KNpc &c = Monster(12, kX + 200, kY);
    m.m_RunAttackCapacity = 20;
    // The ids are taken from the end while the count goes down: index 3 gives slot 12, index 2
    // matches no NPC and is skipped within the same call, then come 11 and 10.
    m.m_RunAttackCount = 4;
    m.m_RunAttackIds[0] = a.m_dwID;
    m.m_RunAttackIds[1] = b.m_dwID;
    m.m_RunAttackIds[2] = 55555; // not in view
    m.m_RunAttackIds[3] = c.m_dwID;
    m.m_SkillStep = 0;
    m.m_SkillTargetX = 0;
    // From step 0 the first call only enters the doing and moves to step 1; targets are taken by
    // the calls that follow.
    ASSERT_TRUE(m.DoRunAttackMany());
    EXPECT_EQ(m.m_SkillStep, 1);
    EXPECT_EQ(m.m_Doing, do_runattackmany);
    std::vector<int> targets;
    w.rec.calls.clear();
    for (int i = 0; i < 5 && m.m_Doing == do_runattackmany; ++i) {
        ASSERT_TRUE(m.DoRunAttackMany());
        // The call that finds the list used up ends the doing and has no new target, so its
        // leftover m_SkillTargetY is not collected.
        if (m.m_Doing == do_runattackmany)
            targets.push_back(m.m_SkillTargetY);
    }
    EXPECT_EQ(targets, (std::vector<int>{12, 11, 10}));
    EXPECT_EQ(Launches(),
              (Calls{Launch(131, 1, 5, -1, 12, 0), Launch(131, 1, 5, -1, 11, 0), Launch(131, 1, 5, -1, 10, 0)}));
    EXPECT_EQ(m.m_Doing, do_stand);
    EXPECT_EQ(m.m_SkillStep, 0);
    EXPECT_EQ(m.m_RunAttackCapacity, 0) << "the block is cleared";

    // A count beyond the block is read as its capacity.
    m.m_RunAttackCapacity = 20;
    // 25 is read as 20, so the search starts at index 19, the only filled entry, and leaves a
    // count of 19. Without that limit it would read past the id array.
    m.m_RunAttackCount = 25;
    std::fill(std::begin(m.m_RunAttackIds), std::end(m.m_RunAttackIds), 0u);
    m.m_RunAttackIds[19] = c.m_dwID;
    // Step 1 goes straight to picking a target, and the target x of 0 means no slot target is
    // waiting from before.
    m.m_SkillStep = 1;
    m.m_SkillTargetX = 0;
    ASSERT_TRUE(m.DoRunAttackMany());
    EXPECT_EQ(m.m_SkillTargetY, 12);
    EXPECT_EQ(m.m_RunAttackCount, 19);

    // The doing runs to the target and then takes the next one.
    m.m_RunAttackCount = 0;
    s.m_nWaitTime = 2;
    w.rec.calls.clear();
    for (int i = 0; i < 10 && m.m_Doing == do_runattackmany; ++i)
        m.OnRunAttackMany();
    EXPECT_EQ(Launches(), Calls{Launch(131, 1, 5, -1, 12, 0)});
    EXPECT_EQ(m.m_Doing, do_stand);
}

TEST_F(NpcSkill, MeleeFailures) {
    KNpc &m = Monster(5);
    KSkill &jump = skills.Add(140, 1, SKILL_SS_Melee);
    jump.m_eMisslesForm = 9;
    jump.m_nMinTimePerCast = 9;
    Learn(m, 1, 140, 1);
    m.m_ActiveSkill = 140;
    m.m_CurrentJumpSpeed = 0; // TestJump fails
    m.m_LockedNpc = 9;
    m.m_LockedObject = 3;
    m.m_ProcessAI = 1;
    w.rec.calls.clear();
    // The result is true even though the jump fails: the cast was handled, and the failure shows
    // only in the cleared locks, the standing doing, the returned AI and the missing cooldown.
    EXPECT_TRUE(m.DoOrdinSkill(&jump, kX + 100, kY));
    EXPECT_EQ(m.m_LockedNpc, 0);
    EXPECT_EQ(m.m_LockedObject, 0);
    EXPECT_EQ(m.m_Doing, do_stand);
    EXPECT_EQ(m.m_ProcessAI, 1);
    EXPECT_EQ(m.m_SkillList.m_Skills[1].NextCastTime, 0u) << "no cooldown";

    m.m_CurrentJumpSpeed = 12;
    EXPECT_TRUE(m.DoOrdinSkill(&jump, kX + 100, kY));
    EXPECT_EQ(m.m_Doing, do_jump);
    EXPECT_EQ(m.m_SkillList.m_Skills[1].NextCastTime, kFrame + 9);

    KSkill &odd = skills.Add(141, 1, SKILL_SS_Melee);
    odd.m_eMisslesForm = 10;
    m.m_Doing = do_stand;
    // Set to 0 first, so that the 1 afterwards proves the failed cast gives the AI back; otherwise
    // the NPC would stay without it.
    m.m_ProcessAI = 0;
    EXPECT_FALSE(m.CastMeleeSkill(&odd));
    EXPECT_EQ(m.m_ProcessAI, 1);

    // Form 15 only asks whether the NPC can move.
    odd.m_eMisslesForm = 15;
    EXPECT_TRUE(m.CastMeleeSkill(&odd));
    // This state value keeps the NPC from moving, which is the one thing form 15 looks at.
    m.m_StateGraphics[0] = 2;
    EXPECT_FALSE(m.CastMeleeSkill(&odd));
    m.m_StateGraphics[0] = 0;

    // The blur attack wants a melee active skill and launches its child at 60 %.
    KSkill &blur = skills.Add(142, 2, SKILL_SS_Melee);
    blur.m_eMisslesForm = 8;
    blur.m_nChildSkillId = 143;
    skills.Add(143, 2);
    Learn(m, 2, 142, 2);
    m.m_ActiveSkill = 142;
    m.m_Doing = do_stand;
    w.rec.calls.clear();
    ASSERT_TRUE(m.DoOrdinSkill(&blur, kX + 100, kY));
    EXPECT_EQ(m.m_Doing, do_blurattack);
    // A second start is refused while the first runs, so the action isn't restarted and the child
    // is launched once.
    EXPECT_FALSE(m.DoBlurAttack()) << "already in it";
    for (int i = 0; i < 20 && m.m_Doing == do_blurattack; ++i)
        m.OnBlurAttack();
    EXPECT_EQ(Launches(), Calls{Launch(143, 2, 5, kX + 100, kY, 0)});
    EXPECT_EQ(m.m_Doing, do_stand);
    EXPECT_EQ(m.m_ProcessAI, 1);
}

TEST_F(NpcSkill, CommandRunsTheCast) {
    KNpc &me = w.AddPlayer(kX, kY);
    // Skill 11 doesn't target its caster, so with fight mode 0 the town rule would refuse it.
    me.m_FightMode = 1;
    KSkill &s = skills.Add(11, 1);
    s.m_bIsPhysical = 1;
    Learn(me, 1, 11, 1);
    me.ClientDoSkill(11, kX + 100, kY, 1);
    ASSERT_EQ(me.m_Command, do_skill);
    // Takes the queued word 0x4000000B apart again: the masked id 11 becomes the active skill and
    // the flag bit becomes m_SkillParam.
    me.ProcCommand(1);
    EXPECT_EQ(me.m_Doing, do_attack);
    EXPECT_EQ(me.m_ActiveSkill, 11);
    EXPECT_EQ(me.m_SkillParam, 1) << "the free-aim bit reaches the cast";
    EXPECT_EQ(me.m_DestX, kX + 100);
}
