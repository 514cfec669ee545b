/*
 * Feeds hand-built server messages to the player object and checks what changes in the player, its
 * NPC, the money rooms, the notifications and the recorded AI calls. The fixture writes a small
 * growth table to a temporary data root, and its helpers turn a message struct into bytes and pass
 * them to the matching receiver. Tests set old values first, so that a reset or a difference can
 * be seen, and call Clear() before a step so that expectations cover only what that step caused.
 * Some steps build on the state left by the step before, so their order within a test matters.
 */
#include "player_state_fixture.h"

#include <cstdlib>
#include <cstring>

#include "core/npc/fly_char.h"
#include "core/npc/instant_special.h"
#include "core/player/player_set.h"
#include "core/player/player_sync.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/npc_res_writer.h"
#include "support/player_skill_msg_writer.h"
#include "support/player_tables.h"

using namespace playerstate;
using Strings = std::vector<std::string>;

namespace {

// The base fixture supplies Me(), MyNpc() and the recorders. This class adds the growth table, the
// message helpers and a starting NPC of series 3, female, level 9, on which the numbers expected
// below depend.
class PlayerSync : public PlayerStateTest {
protected:
    // A slot other than the player's starting one (kMe, 10 in the expected strings), so a sync
    // that binds the player to this NPC shows as a changed index.
    enum { kSyncNpc = 5 };
    PlayerSync() {
        // Init() takes no path, so the data root must be set and the table written before it runs.
        testsupport::UseDataRoot(m_Dir.path());
        // Series 3: life, stamina (male, female), mana per level 20, 3, 4, 15; per vitality 3 and 1,
        // mana per energy 5; resistance rates 60, 50, 40, 30, 20.
        testsupport::TableRows rows = testsupport::DefaultLevelAdd();
        rows[4] = {"3", "20", "3", "4", "15", "3", "1", "5", "0", "60", "50", "40", "30", "20", "5", "1"};
        testsupport::WriteTable(m_Dir.path(), testsupport::kLevelAddFile, rows);
        PlayerSet.m_cLevelAdd.Init();
        MyNpc().m_Series = 3;
        MyNpc().m_Female = 1;
        MyNpc().m_Level = 9;
        // Drops whatever the setup itself recorded, so a test starts with empty notes.
        Clear();
    }
    ~PlayerSync() override {
        // The growth table is global, so it goes back to a default one here and the next test does
        // not inherit the series 3 row. m_Dir is destroyed only after this body, so the data root
        // is cleared while the directory still exists.
        PlayerSet.m_cLevelAdd = KLevelAdd();
        testsupport::ClearDataRoot();
    }
    // "\settings\npc\player\NewPlayerIni07.ini" for series 3, female.
    void WriteNewPlayer(int nFile, std::vector<std::pair<std::string, std::string>> keys) {
        // The number is padded to two digits: 7 gives "07", 10 stays "10".
        const std::string name =
            "settings/npc/player/NewPlayerIni" + std::string(nFile < 10 ? "0" : "") + std::to_string(nFile) + ".ini";
        testsupport::WriteIni(m_Dir.path(), name.c_str(), {{"ROLE", keys}});
    }
    // A complete message that tests copy and then alter in one or two fields. Both experience
    // values are larger than 32 bits can hold, so a receiver that narrowed them would fail the
    // comparison.
    static testsupport::SyncCurPlayerMsg Full() {
        testsupport::SyncCurPlayerMsg m;
        // Must equal the id given to AddNpc(), since the sync finds its NPC by this id and not by
        // slot.
        m.npcId = 0x00A1B2C3;
        m.level = 50;
        m.sex = 1;
        m.series = 3;
        m.lifeMax = 1200;
        m.staminaMax = 300;
        m.manaMax = 800;
        m.attribPoints = 5;
        m.skillPoints = 2;
        m.strength = 40;
        m.dexterity = 30;
        m.vitality = 25;
        m.energy = 20;
        m.luck = 10;
        m.exp = 123456789012LL;
        m.nextExp = 200000000000LL;
        m.rank = 2;
        m.keep = 0;
        m.faction = 4;
        m.firstFaction = 4;
        m.factionValue = 77;
        m.server = 9;
        m.divisor = 3;
        m.descMode = 7;
        m.money = 1000;
        m.boxMoney = 2000;
        m.bagExpand = 2;
        m.boxExpand = 1;
        return m;
    }
    // Like the three helpers after it, this passes the exact size of the written message. Tests
    // for short or null input call the receiver directly instead.
    void Sync(const testsupport::SyncCurPlayerMsg &m) {
        auto b = testsupport::WriteSyncCurPlayer(m);
        Me().SyncCurPlayer(b.data(), b.size());
    }
    void Attribute(const testsupport::CurAttributeMsg &m) {
        auto b = testsupport::WriteCurAttribute(m);
        Me().s2cGetCurAttribute(b.data(), b.size());
    }
    void LevelUp(const testsupport::LevelUpMsg &m) {
        auto b = testsupport::WriteLevelUp(m);
        Me().s2cLevelUp(b.data(), b.size());
    }
    void Money(int b, int x, int t) {
        auto m = testsupport::SyncMoneyMessage(b, uint32_t(x), uint32_t(t));
        Me().s2cSyncMoney(m.data(), m.size());
    }
    // The floating texts over the own NPC as "KNpc::AddFlyChar npc kind value", the value read back
    // from the text's number.
    Strings FlyChars() const {
        // Each text may have words before its number, so strcspn() skips to the first sign or
        // digit and strtoll() reads from there: "+50" gives 50, "-30" gives -30. A text without a
        // number gives 0.
        Strings out;
        for (KNode *p = MyNpc().m_FlyCharList.GetHead(); p; p = p->GetNext()) {
            const KFlyChar *f = static_cast<const KFlyChar *>(p);
            const char *pNum = f->m_szText + std::strcspn(f->m_szText, "+-0123456789");
            out.push_back("KNpc::AddFlyChar " + std::to_string(kMe) + " " + std::to_string(f->m_btKind) + " " +
                          std::to_string(std::strtoll(pNum, nullptr, 10)));
        }
        return out;
    }

    testsupport::TempDir m_Dir;
};

TEST_F(PlayerSync, FullPlayerSync) {
    KNpc &n = AddNpc(kSyncNpc, 0x00A1B2C3, "Hero");
    // These values all differ from the ones expected after the sync (shop -1, price rate 100, run
    // status 1, left skill 0, menu state 0), so the checks prove a reset and not a leftover.
    Me().m_nBuySellShop = 4;
    Me().m_btPriceRate = 50;
    Me().m_RunStatus = 0;
    Me().m_nLeftSkill = 3;
    Me().m_cMenuState.m_nState = 2;
    l_Time = 0;
    Sync(Full());
    // The id lookup has moved the player from its starting slot to slot 5.
    EXPECT_EQ(Me().m_nIndex, kSyncNpc);
    EXPECT_EQ(n.m_Kind, 1);
    EXPECT_EQ(n.m_Level, 50);
    EXPECT_EQ(n.m_Female, 1);
    EXPECT_EQ(n.m_Series, 3);
    EXPECT_EQ(n.m_PlayerIndex, 1);
    EXPECT_EQ(n.m_RankId, 2);
    EXPECT_EQ(n.m_BaseLifeMax, 1200);
    EXPECT_EQ(n.m_CurrentLifeMax, 1200) << "restored from the base";
    EXPECT_EQ(n.m_BaseStaminaMax, 300);
    EXPECT_EQ(n.m_BaseManaMax, 800);
    EXPECT_EQ(n.m_nSide, -1);
    EXPECT_EQ(n.m_LastSyncFrame, 0u);
    EXPECT_EQ(Me().m_nAttributePoint, 5);
    EXPECT_EQ(Me().m_nSkillPoint, 2);
    EXPECT_EQ(std::vector<int>({Me().m_nStrength, Me().m_nDexterity, Me().m_nVitality, Me().m_nEngergy}),
              (std::vector<int>{40, 30, 25, 20}));
    // The message has one value per attribute, and it fills both the base and the current one.
    EXPECT_EQ(std::vector<int>({Me().m_nCurStrength, Me().m_nCurDexterity, Me().m_nCurVitality, Me().m_nCurEngergy}),
              (std::vector<int>{40, 30, 25, 20}));
    EXPECT_EQ(Me().m_nLucky, 10);
    EXPECT_EQ(Me().m_nExp, 123456789012LL);
    EXPECT_EQ(Me().m_nNextLevelExp, 200000000000LL);
    EXPECT_EQ(Me().m_cFaction.m_nCurFaction, 4);
    EXPECT_EQ(Me().m_cFaction.m_nFirstAddFaction, 4);
    EXPECT_EQ(Me().m_cFaction.m_nAddTimes, 77);
    EXPECT_EQ(Me().m_nMagicDamageDivisor, 3);
    EXPECT_EQ(NpcSet.m_nItemDescMode, 7);
    EXPECT_EQ(g_nServerID, 9);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BAG), 1000);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BOX), 2000);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_TRADE), 0);
    EXPECT_EQ(Me().m_btEquipExpand, 2);
    EXPECT_EQ(Me().m_btExpandBox, 1);
    EXPECT_EQ(std::vector<int>({Me().m_nBuySellShop, Me().m_nBuySellWord, Me().m_btPriceRate, Me().m_nBuySellWord2,
                                Me().m_nBuySellWords[0], Me().m_nBuySellWords[1]}),
              (std::vector<int>{-1, 0, 100, -1, 0, 0}));
    EXPECT_EQ(Me().m_cMenuState.m_nState, 0);
    EXPECT_EQ(Me().m_RunStatus, 1);
    EXPECT_EQ(Me().m_nLeftSkill, 0);
    EXPECT_EQ(Me().m_uLastPingTime, 1u) << "a clock of 0 still starts pinging";
    const int nInit = m_Rec.IndexOf("KPlayerAI::Init");
    // Has to stop the test on failure, because IndexOf() gives -1 for a missing call and the next
    // line uses the result as an index.
    ASSERT_GE(nInit, 0);
    EXPECT_EQ(m_Rec.calls[nInit], "KPlayerAI::Init 1");
    // The snapshot must come after Init. A missing snapshot fails here too, since -1 is not
    // greater than nInit.
    EXPECT_GT(m_Rec.IndexOf("KPlayerAI::BeginAutoInventorySnapshot"), nInit);
    EXPECT_EQ(m_Rec.IndexOf("KPlayerAI::OnAutoMoneyReconnect"), -1);

    // Only the first sync sets the item-description mode; the clock gives the ping time.
    auto second = Full();
    second.descMode = 9;
    l_Time = 5000;
    Sync(second);
    EXPECT_EQ(NpcSet.m_nItemDescMode, 7);
    EXPECT_EQ(Me().m_uLastPingTime, 5000u);
}

TEST_F(PlayerSync, SwitchOrKeepFlagKeepsTheBrain) {
    AddNpc(kSyncNpc, 0x00A1B2C3, "Hero");
    // Each pass sets just one of the two triggers: first the keep field of the message with the
    // switch flag at 0, then the switch flag with keep at 0. Either one alone must be enough.
    for (int keepBySwitch : {0, 1}) {
        auto m = Full();
        m.keep = keepBySwitch ? 0 : 1;
        Me().m_bSwitchGameServer = keepBySwitch;
        Clear();
        Sync(m);
        EXPECT_EQ(m_Rec.IndexOf("KPlayerAI::Init"), -1) << keepBySwitch;
        EXPECT_TRUE(m_Rec.Has("KPlayerAI::KeepForNpc 5")) << keepBySwitch;
        const int nReconnect = m_Rec.IndexOf("KPlayerAI::OnAutoMoneyReconnect");
        // Without this check a missing reconnect would give -1, and any recorded snapshot would
        // pass the order check that follows.
        EXPECT_GE(nReconnect, 0) << keepBySwitch;
        EXPECT_GT(m_Rec.IndexOf("KPlayerAI::BeginAutoInventorySnapshot"), nReconnect) << keepBySwitch;
        // The switch flag is used up by the sync, so it does not carry over to a later one.
        EXPECT_EQ(Me().m_bSwitchGameServer, 0);
    }
}

TEST_F(PlayerSync, WithoutItsNpcOnlyThePlayerChanges) {
    // An unknown id leaves the player with index 0. These copies show that the NPC values of the
    // message are then not written into slot 0.
    const int nLevel0 = Npc[0].m_Level;
    const int nLife0 = Npc[0].m_BaseLifeMax;
    const int nSide0 = Npc[0].m_nSide;
    auto m = Full();
    m.npcId = 0x5555; // not in the set
    Sync(m);
    EXPECT_EQ(Me().m_nIndex, 0);
    EXPECT_EQ(Me().m_nStrength, 40);
    EXPECT_EQ(Me().m_nExp, 123456789012LL);
    EXPECT_EQ(Me().m_ItemList.GetMoney(ITEM_ROOM_BAG), 1000);
    EXPECT_EQ(Me().m_nBuySellShop, -1);
    EXPECT_EQ(Me().m_uLastPingTime, 1u);
    EXPECT_GE(m_Rec.IndexOf("KPlayerAI::BeginAutoInventorySnapshot"), 0);
    EXPECT_EQ(Npc[0].m_Level, nLevel0);
    EXPECT_EQ(Npc[0].m_Kind, 0);
    EXPECT_EQ(Npc[0].m_BaseLifeMax, nLife0);
    EXPECT_EQ(Npc[0].m_nSide, nSide0);
    EXPECT_EQ(Npc[0].m_Lucky, 0);
}

TEST_F(PlayerSync, OddSeriesSexAndLevelStayBounded) {
    KNpc &n = AddNpc(kSyncNpc, 0x00A1B2C3, "Hero");
    auto m = Full();
    m.series = 200;
    m.sex = -7;
    m.level = 255;
    Sync(m);
    EXPECT_EQ(n.m_Series, 200);
    EXPECT_EQ(n.m_BaseFireResist, 0) << "growth getters give 0 outside their ranges";
    Clear();
    // Kind 4 resets the attributes from the new-player file. The sync above has bound the player
    // to slot 5, so the reset meets series 200 and not the fixture's series 3.
    auto reset = testsupport::WriteCurAttribute({4, 0, 0, 3});
    Me().s2cGetCurAttribute(reset.data(), reset.size());
    EXPECT_TRUE(m_Notes.notes.empty()) << "no new-player file for such values";
    m.level = 0;
    Sync(m);
    EXPECT_EQ(n.m_Level, 0);
}

TEST_F(PlayerSync, AttributeChanges) {
    Me().m_nVitality = 10;
    MyNpc().m_BaseLifeMax = 100;
    MyNpc().m_BaseStaminaMax = 50;
    MyNpc().m_CurrentMana = MyNpc().m_CurrentManaMax + 7; // a recalculation's close brings it back
    // The first number is the kind of attribute, the second its new value and the last the points
    // left. Kind 2 is vitality: it rises from 10 to 15, and the maxima grow by that difference of
    // 5, not by the full 15.
    Attribute({2, 15, 0, 7});
    EXPECT_EQ(Me().m_nAttributePoint, 7);
    EXPECT_EQ(Me().m_nVitality, 15);
    EXPECT_EQ(MyNpc().m_BaseLifeMax, 115) << "5 x 3 life per vitality";
    EXPECT_EQ(MyNpc().m_BaseStaminaMax, 55) << "5 x 1 stamina per vitality";
    EXPECT_EQ(m_Notes.Ids(), (std::vector<unsigned>{CORE_NOTIFY_ATTRIBUTES_CHANGED}));
    EXPECT_EQ(MyNpc().m_CurrentMana, MyNpc().m_CurrentManaMax);
    // Zero means every recalculation that was opened has also been closed.
    EXPECT_EQ(MyNpc().m_ResourceRecalcDepth, 0);

    Clear();
    Attribute({0, 33, 31, 6});
    EXPECT_EQ(Me().m_nStrength, 33);

    Clear();
    Me().m_nEngergy = 10;
    MyNpc().m_BaseManaMax = 100;
    // Kind 3 is energy: 12 - 10 = 2 points at 5 mana each add 10 to the base of 100.
    Attribute({3, 12, 0, 6});
    EXPECT_EQ(MyNpc().m_BaseManaMax, 110);

    // Kind 4 without the new-player file: points stored, nothing announced.
    Clear();
    // The points are stored even though the rest of the reset cannot go on.
    Attribute({4, 0, 0, 3});
    EXPECT_EQ(Me().m_nAttributePoint, 3);
    EXPECT_TRUE(m_Notes.notes.empty());

    // An unknown kind changes nothing else but is announced.
    Clear();
    const int nStrength = Me().m_nStrength;
    Attribute({9, 99, 99, 8});
    EXPECT_EQ(Me().m_nAttributePoint, 8);
    EXPECT_EQ(Me().m_nStrength, nStrength);
    EXPECT_EQ(m_Notes.Ids(), (std::vector<unsigned>{CORE_NOTIFY_ATTRIBUTES_CHANGED}));

    // Kind 4 with the file (series 3, female: file 7); level 9 adds 8 levels of growth.
    WriteNewPlayer(7, {{"ipower", "11"},
                       {"iagility", "12"},
                       {"iouter", "13"},
                       {"iinside", "14"},
                       {"imaxlife", "100"},
                       {"imaxinner", "50"},
                       {"imaxstamina", "40"}});
    Clear();
    Attribute({4, 0, 0, 2});
    EXPECT_EQ(std::vector<int>({Me().m_nStrength, Me().m_nDexterity, Me().m_nVitality, Me().m_nEngergy}),
              (std::vector<int>{11, 12, 13, 14}));
    EXPECT_EQ(Me().m_nCurDexterity, 12);
    // The file holds the level 1 values, so level 9 adds 8 steps: 100 + 160 = 260 life. The 13
    // vitality from the file adds nothing on top.
    EXPECT_EQ(MyNpc().m_BaseLifeMax, 100 + 8 * 20);
    EXPECT_EQ(MyNpc().m_BaseManaMax, 50 + 8 * 15);
    EXPECT_EQ(MyNpc().m_BaseStaminaMax, 40 + 8 * 4) << "female stamina per level";
    EXPECT_EQ(m_Notes.Ids(), (std::vector<unsigned>{CORE_NOTIFY_ATTRIBUTES_CHANGED}));

    Clear();
    auto b = testsupport::WriteCurAttribute({2, 1, 0, 1});
    // One byte less than the length given with the null pointer below. Both calls must be dropped
    // without a notification.
    Me().s2cGetCurAttribute(b.data(), 13);
    Me().s2cGetCurAttribute(nullptr, 14);
    EXPECT_TRUE(m_Notes.notes.empty());
}

TEST_F(PlayerSync, LevelUp) {
    // The old values matter because texts show differences: attribute points go from 5 to 7 and
    // announce 2, while skill points stay at 2 and announce nothing.
    Me().m_nExp = 100;
    Me().m_nNextLevelExp = 500;
    Me().m_nAttributePoint = 5;
    Me().m_nSkillPoint = 2;
    Me().m_cTask.SetSaveVal(TASK_FIRE_RESIST_CAP, 5);
    MyNpc().m_CurrentCamp = 6;
    testsupport::NpcResWriter res;
    // Gives effect id 0 a sprite path, which is read back from the NPC further down to prove that
    // the effect was started.
    res.Table(testsupport::NpcResWriter::kEffectTable, {{"Id", "Name", "Spr"}, {"0", "levelup", "\\spr\\levelup.spr"}});
    ASSERT_TRUE(res.WriteToDisk(m_Dir.path()));
    KInstantSpecial effects;
    g_SetNpcInstantSpecial(&effects);
    LevelUp({0, 10, 900, 7, 2, 400, 90, 300});
    // The global pointer refers to a local object, so it is cleared before the first assertion
    // that could leave the test early.
    g_SetNpcInstantSpecial(nullptr);
    // The experience that was missing for the level: 500 - 100 = 400.
    EXPECT_EQ(FlyChars(), Strings{"KNpc::AddFlyChar 10 2 400"});
    auto shown = m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Bạn có 2 điểm tiềm năng");
    EXPECT_EQ(shown[0].rawText, g_Utf8ToTcvn("Bạn có 2 điểm tiềm năng")) << "held as TCVN3";
    EXPECT_EQ(shown[0].flags, (Bytes{2, 5, 3, 0}));
    EXPECT_EQ(shown[1].text, "Đẳng cấp đạt 10 cấp");
    EXPECT_EQ(shown[1].flags, (Bytes{2, 1, 1, 0}));
    EXPECT_STREQ(MyNpc().m_DataRes.m_SpecialSpr.m_szName, "\\spr\\levelup.spr") << "instant effect 0 plays";
    const auto ids = m_Notes.Ids();
    // Two texts come first, then the two change notices. The count is asserted because entries 2
    // and 3 are indexed next.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[2], unsigned(CORE_NOTIFY_ATTRIBUTES_CHANGED));
    EXPECT_EQ(ids[3], unsigned(CORE_NOTIFY_SKILL_POINTS));
    EXPECT_EQ(m_Notes.notes[3].p2, 2);
    // Experience starts again from 0; the old 100 is not carried over.
    EXPECT_EQ(Me().m_nExp, 0);
    EXPECT_EQ(Me().m_nNextLevelExp, 900);
    EXPECT_EQ(Me().m_nAttributePoint, 7);
    EXPECT_EQ(MyNpc().m_Level, 10);
    EXPECT_EQ(MyNpc().m_BaseLifeMax, 400);
    EXPECT_EQ(MyNpc().m_CurrentLife, MyNpc().m_CurrentLifeMax);
    EXPECT_EQ(MyNpc().m_CurrentCamp, 6) << "the camp survives the recalculation";
    EXPECT_EQ(MyNpc().m_BaseFireResist, 6) << "level 10 x 60 / 100";
    EXPECT_EQ(MyNpc().m_FireResistMax, 80) << "75 + task 237";
    // Only fire has a saved bonus, so cold shows the plain cap.
    EXPECT_EQ(MyNpc().m_ColdResistMax, 75);

    // Fewer points: stored, not announced; more skill points: announced.
    Clear();
    LevelUp({0, 11, 900, 4, 5, 400, 90, 300});
    EXPECT_EQ(Me().m_nAttributePoint, 4);
    EXPECT_EQ(m_Notes.Texts(), (Strings{"Bạn có 3 điểm kỹ năng", "Đẳng cấp đạt 11 cấp"}));
    EXPECT_EQ(m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE)[0].flags, (Bytes{2, 6, 3, 0}));
    // Experience was 0 and the stored next-level amount 900, so the text shows 900 - 0.
    EXPECT_EQ(FlyChars(), Strings{"KNpc::AddFlyChar 10 2 900"});

    // The reset flag without its file: experience 0 and the level, nothing after.
    Clear();
    Me().m_nExp = 50;
    LevelUp({1, 12, 700, 9, 9, 1, 1, 1});
    EXPECT_EQ(Me().m_nExp, 0);
    EXPECT_EQ(MyNpc().m_Level, 12);
    // The next-level amount is also stored, but the 9 points in the message are not: the count
    // stays at the 4 left by the step before.
    EXPECT_EQ(Me().m_nNextLevelExp, 700);
    EXPECT_EQ(Me().m_nAttributePoint, 4);
    EXPECT_TRUE(m_Notes.notes.empty());
    EXPECT_TRUE(FlyChars().empty());
}

TEST_F(PlayerSync, ExperienceAndMoney) {
    // An empty fly list does not mean that no text floats: for a changed value only the number of
    // texts is checked. The last row has a difference too large for 64 bits, and the announced
    // loss is then held at INT64_MAX.
    struct Case {
        int64_t before, after;
        Strings texts;
        Strings fly;
    } cases[] = {
        {100, 150, {}, {"KNpc::AddFlyChar 10 2 50"}},
        {150, 120, {"Bạn tổn thất 30 điểm kinh nghiệm"}, {"KNpc::AddFlyChar 10 2 -30"}},
        {5000000000LL, 0, {"Bạn tổn thất 5000000000 điểm kinh nghiệm"}, {}},
        {120, 120, {}, {}},
        {INT64_MAX, INT64_MIN, {"Bạn tổn thất 9223372036854775807 điểm kinh nghiệm"}, {}},
    };
    for (auto &c : cases) {
        Me().m_nExp = c.before;
        Clear();
        Me().s2cSetExp(c.after);
        EXPECT_EQ(Me().m_nExp, c.after);
        EXPECT_EQ(m_Notes.Texts(), c.texts) << c.before;
        for (auto &n : m_Notes.Of(CORE_NOTIFY_SYSTEM_MESSAGE))
            EXPECT_EQ(n.flags, (Bytes{0, 0, 0, 0}));
        if (!c.fly.empty()) {
            EXPECT_EQ(FlyChars(), c.fly) << c.before;
        } else {
            // An unchanged value floats nothing; any other change floats exactly one text.
            EXPECT_EQ(FlyChars().size(), c.before == c.after ? 0u : 1u) << c.before;
        }
    }

    // Menu state 3 takes the trade amount out of the bag first and the box covers the rest: 100 -
    // 300 leaves 200 short, so the bag is 0 and the box 500 - 200 = 300. In the third row bag and
    // box together come to 3000000000, more than a signed 32-bit int holds. In state 0 the three
    // amounts are stored as sent, and only a rise of the bag is announced.
    struct MoneyCase {
        int menu, b, x, t;
        std::vector<int> want;
        Strings texts;
    } money[] = {
        {3, 100, 500, 300, {0, 300, 300}, {}},
        {3, 400, 500, 300, {100, 500, 300}, {}},
        {3, 1000000000, 2000000000, 1500000000, {0, 1500000000, 1500000000}, {}},
        {0, 250, 7, 0, {250, 7, 0}, {"Bạn nhận được 150 lượng bạc"}},
        {0, 50, 7, 0, {50, 7, 0}, {}},
    };
    for (auto &c : money) {
        // Each row starts from 100 in the bag, so 250 announces a gain of 150 and 50 announces
        // nothing.
        Me().m_ItemList.SetMoney(100, 0, 0);
        Me().m_cMenuState.m_nState = c.menu;
        // Both decisions are set beforehand, so that clearing them in menu state 3 can be seen.
        Me().m_cTrade.m_nTradeState = Me().m_cTrade.m_nTradeDestState = 1;
        Clear();
        Money(c.b, c.x, c.t);
        EXPECT_EQ(
            std::vector<int>({Me().m_ItemList.GetMoney(0), Me().m_ItemList.GetMoney(1), Me().m_ItemList.GetMoney(2)}),
            c.want)
            << c.b;
        EXPECT_EQ(m_Notes.Texts(), c.texts) << c.b;
        if (c.menu == 3) {
            EXPECT_EQ(Me().m_cTrade.m_nTradeState + Me().m_cTrade.m_nTradeDestState, 0) << "decisions cleared";
        }
    }
    Clear();
    auto m = testsupport::SyncMoneyMessage(1, 2, 3);
    // A length of 12 is too short, so the message is ignored and the bag keeps the 50 from the
    // last row. Clear() does not touch the money.
    Me().s2cSyncMoney(m.data(), 12);
    EXPECT_EQ(Me().m_ItemList.GetMoney(0), 50);
}

} // namespace
