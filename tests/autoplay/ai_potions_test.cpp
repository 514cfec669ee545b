/*
 * Exercises the upkeep side of the autoplay brain: drinking potions, keeping double-experience
 * items in use, returning to town by portal scroll, and inviting nearby characters to a team.
 * Tests fill the bag, set the switches in brain.m_Set and call BreathePotions, AutoTeam or the
 * wider Breathe, then count the messages recorded in world.net.packets. PotionTest supplies the
 * life and message helpers that TeamTest and ReturnTest build on. Most limits are waits on the
 * clock, so Advance must run between calls, and the checks fall on the last refused and the first
 * accepted millisecond. No server answers, so a used item stays in the bag and can be used again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/code_page.h"
#include "core/player/team.h"
#include "tests/autoplay/brain_world.h"

namespace {

// The particular number selects the medicine: 0 restores life, 1 mana, and 2 serves for both.
testsupport::ItemSpec Medicine(int nParticular) {
    testsupport::ItemSpec s = testsupport::Potion();
    s.nParticular = nParticular;
    return s;
}
// Genre 5 covers both travel items: detail 1 is the portal scroll and detail 2 the travel charm.
// They differ in nothing else, so mixing up the details would test the wrong item.
testsupport::ItemSpec Scroll(int nDetail) {
    testsupport::ItemSpec s;
    s.nGenre = 5;
    s.nDetail = nDetail;
    return s;
}
// A tool: an item the name kinds are tested on.
testsupport::ItemSpec Tool() {
    testsupport::ItemSpec s;
    s.nGenre = 6;
    return s;
}

class PotionTest : public BrainWorld {
public:
    // A maximum of 100 makes the current life equal to its percentage, so a test can write the
    // level it means directly.
    void Life(int nPercent) {
        MyNpc().m_CurrentLife = nPercent;
        MyNpc().m_CurrentLifeMax = 100;
    }
    int Uses() const { return Sent(C2S_USE_ITEM); }
    // The pool index named by the last use-item message.
    int LastUsed() {
        // The walk starts from the newest packet and checks the size before the command byte, so
        // shorter messages are passed over. The server id in bytes 1 to 4, low byte first, is
        // turned back into a pool index; 0 means no use was sent.
        for (auto it = world.net.packets.rbegin(); it != world.net.packets.rend(); ++it)
            if (it->size() == 9 && (*it)[0] == C2S_USE_ITEM)
                return Me().m_ItemList.SearchID((*it)[1] | (*it)[2] << 8 | (*it)[3] << 16 | uint32_t((*it)[4]) << 24);
        return 0;
    }
    // One medicine in the bag; life potions below 50 % one at a time, below 20 % a burst of 3,
    // 1000 ms apart.
    void LevelsFiftyAndTwenty() {
        // A single medicine is enough for any number of uses, because nothing takes it out of the
        // bag after a use message.
        Bag(Medicine(0), 0, 0);
        brain.m_Set.m_bLifePotion = 1;
        brain.m_Set.m_nLifePercent1 = 50;
        brain.m_Set.m_nLifePercent2 = 20;
        brain.m_Set.m_nLifePotionCount2 = 3;
        brain.m_Set.m_nLifePotionInterval = 1000;
    }
};

TEST_F(PotionTest, BurstThenNoneUntilMoreThanTheInterval) {
    LevelsFiftyAndTwenty();
    // 15 is below both levels, and the lower level wins: one call sends the whole burst of 3.
    Life(15);
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 3);
    // The interval has to be exceeded, not just reached: at 1000 ms the call sends nothing, and
    // one millisecond later the next burst goes out.
    Advance(1000);
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 3);
    Advance(1);
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 6);
    // Between the two levels: one potion a time, strictly after the interval.
    Life(40);
    Advance(1001);
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 7);
    Advance(1000);
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 7);
    Advance(1);
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 8);
    // Above both levels nothing.
    Life(60);
    // The wait is long over, so the life level alone keeps the count at 8.
    Advance(5000);
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 8);
}

// Each level is "below": exactly at a level is the band above it. Levels 50 and 20, a burst of 3.
TEST_F(PotionTest, TheLevelsAreStrictlyBelow) {
    LevelsFiftyAndTwenty();
    const struct {
        int nLife, nUses;
    } rows[] = {{19, 3}, {20, 1}, {21, 1}, {49, 1}, {50, 0}, {51, 0}, {1, 3}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.nLife);
        Life(r.nLife);
        // Each row starts after the interval has run out, so the number of uses depends on the
        // life value and not on the row before.
        Advance(1001);
        // The count is taken as a difference because the packets of earlier rows are kept.
        const int nBefore = Uses();
        brain.BreathePotions();
        EXPECT_EQ(Uses() - nBefore, r.nUses);
    }
}

TEST_F(PotionTest, ManaPotionsByTheirOwnLevels) {
    // The life potion takes the first bag place, so a search that accepted any medicine would stop
    // there; LastUsed shows that it was passed over.
    const int nLife = Bag(Medicine(0), 0, 0);
    const int nAll = Bag(Medicine(2), 1, 0);
    brain.m_Set.m_bManaPotion = 1;
    brain.m_Set.m_nManaPercent1 = 30;
    brain.m_Set.m_nManaPotionInterval = 500;
    MyNpc().m_CurrentMana = 10;
    MyNpc().m_CurrentManaMax = 100;
    brain.BreathePotions();
    EXPECT_EQ(Uses(), 1);
    EXPECT_EQ(LastUsed(), nAll); // the all-purpose potion serves mana too
    (void)nLife;
}

TEST_F(PotionTest, ItemKindsByGenreDetailAndName) {
    // Item names are held as TCVN3 bytes while this source is UTF-8, so the expected names are
    // converted. They are static because the case table keeps bare pointers into them.
    static constexpr auto kDoubleExp = g_MakeTcvn("Tiên Thảo Lộ");
    static constexpr auto kRod = g_MakeTcvn("Cần câu");
    struct Case {
        const char *name;
        testsupport::ItemSpec spec;
        const char *pName; // TCVN3 name, or null
        int nKind;
        bool bMatch;
    } cases[] = {
        {"life potion", Medicine(0), nullptr, KPlayerAIBrain::USE_LIFE_POTION, true},
        {"mana potion as life", Medicine(1), nullptr, KPlayerAIBrain::USE_LIFE_POTION, false},
        {"all-purpose as mana", Medicine(2), nullptr, KPlayerAIBrain::USE_MANA_POTION, true},
        {"portal scroll", Scroll(1), nullptr, KPlayerAIBrain::USE_PORTAL_SCROLL, true},
        {"travel charm as scroll", Scroll(2), nullptr, KPlayerAIBrain::USE_PORTAL_SCROLL, false},
        {"travel charm", Scroll(2), nullptr, KPlayerAIBrain::USE_TRAVEL_CHARM, true},
        {"double experience by name", Tool(), kDoubleExp.c_str(), KPlayerAIBrain::USE_DOUBLE_EXP, true},
        {"the name inside a longer one", Tool(), nullptr, KPlayerAIBrain::USE_FISHING_ROD, true},
        {"a UTF-8 name never matches", Tool(), "Tiên Thảo Lộ", KPlayerAIBrain::USE_DOUBLE_EXP, false},
        {"unknown kind", Medicine(0), nullptr, 7, false},
    };
    for (Case &c : cases) {
        Me().m_ItemList.RemoveAll();
        const int n = Bag(c.spec, 0, 0);
        if (c.pName) {
            // The field is cleared and one byte less than its size is copied, so the name is
            // terminated even if it is cut short.
            std::memset(Item[n].m_szName, 0, sizeof(Item[n].m_szName));
            std::strncpy(Item[n].m_szName, c.pName, sizeof(Item[n].m_szName) - 1);
        } else if (c.nKind == KPlayerAIBrain::USE_FISHING_ROD) {
            // The rod's name stands between other words here, which shows that name kinds match
            // anywhere inside the item's name and not just the whole of it.
            std::string s = std::string("Bo ") + kRod.c_str() + " tot";
            std::memset(Item[n].m_szName, 0, sizeof(Item[n].m_szName));
            std::strncpy(Item[n].m_szName, s.c_str(), sizeof(Item[n].m_szName) - 1);
        }
        // PrepareUseItem takes a bag entry, not a pool index, so the index from Bag is first
        // looked up in the player's item list.
        const PlayerItem *e = Me().m_ItemList.GetEntry(Me().m_ItemList.FindSame(n));
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(brain.PrepareUseItem(c.nKind, *e) != 0, c.bMatch) << c.name;
    }
    // A name filling its whole field, without a terminator, is read within the field.
    Me().m_ItemList.RemoveAll();
    const int n = Bag(Tool(), 0, 0);
    std::memset(Item[n].m_szName, 'a', sizeof(Item[n].m_szName));
    const PlayerItem *e = Me().m_ItemList.GetEntry(Me().m_ItemList.FindSame(n));
    EXPECT_EQ(brain.PrepareUseItem(KPlayerAIBrain::USE_DOUBLE_EXP, *e), 0);
    // Only bag items are used.
    PlayerItem copy = *e;
    copy.nPlace = ITEM_PLACE_QUICK;
    Item[n].m_wGenre = 1;
    EXPECT_EQ(brain.PrepareUseItem(KPlayerAIBrain::USE_LIFE_POTION, copy), 0);
}

class TeamTest : public PotionTest {
public:
    TeamTest() {
        brain.m_Set.m_bAutoInvite = 1;
        // Three characters stand 100, 200 and 300 from the player, so a full round of invitations
        // adds exactly 3 messages.
        for (int i = 0; i < 3; ++i) {
            KNpc &p = world.AddNpc(200 + i, 1, -1, X + 100 * (i + 1), Y);
            p.m_SyncHighNibble = 0;
        }
    }
    // The team table and the player are globals that outlive the fixture; a team left standing
    // here would change the tests that run after it.
    ~TeamTest() override {
        Me().m_cTeam.m_nFlag = 0;
        g_Team[0].m_nMemNum = 0;
    }
};

TEST_F(TeamTest, InvitesUpToSixMembersOnceEach) {
    Me().m_cTeam.m_nFlag = 1;
    g_Team[0].m_nMemNum = 6; // seven counted
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_TEAM_INVITE_ADD), 0);
    g_Team[0].m_nMemNum = 5;
    brain.AutoTeam(false);
    EXPECT_EQ(Sent(C2S_TEAM_INVITE_ADD), 0); // not in fight mode
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_TEAM_INVITE_ADD), 3);
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_TEAM_INVITE_ADD), 3); // not again while the countdown runs
    // The first invitation starts the countdown and every later call takes one off, in fight mode
    // or not. With a countdown of 10, the second call leaves 9 and these 8 calls leave 1, so the
    // next call reaches 0 and invites again.
    for (int i = 0; i < KPlayerAIBrain::INVITE_COUNTDOWN - 2; ++i)
        brain.AutoTeam(false);
    EXPECT_EQ(brain.m_InviteCountdown[0], 1);
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_TEAM_INVITE_ADD), 6);
}

TEST_F(TeamTest, OutsideATeamAsksToCreateOneEvery3Seconds) {
    // A leftover invitation record must not survive being without a team, or that player would be
    // held back once the new team exists.
    brain.m_InvitedPlayers[4] = 77;
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_APPLY_CREATE_TEAM), 1);
    EXPECT_EQ(brain.m_InvitedPlayers[4], 0);
    // This wait ends when it is reached: 2999 ms is refused and 3000 ms accepted, unlike the
    // potion interval, which must be exceeded.
    Advance(2999);
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_APPLY_CREATE_TEAM), 1);
    Advance(1);
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_APPLY_CREATE_TEAM), 2);
    brain.m_Set.m_bAutoInvite = 0;
    Advance(5000);
    brain.AutoTeam(true);
    EXPECT_EQ(Sent(C2S_APPLY_CREATE_TEAM), 2);
}

class ReturnTest : public PotionTest {
public:
    ReturnTest() {
        // Cell 4,5 is the last one of the 5 x 6 bag, so the cases can fill the bag from the first
        // cell without hitting the scroll.
        nScroll = Bag(Scroll(1), 4, 5);
        Life(100);
    }
    // A use message counts only if its id leads back to this scroll, so other items used in the
    // same call do not disturb the result.
    int Scrolls() {
        int n = 0;
        for (const auto &p : world.net.packets)
            if (p.size() == 9 && p[0] == C2S_USE_ITEM &&
                Me().m_ItemList.SearchID(p[1] | p[2] << 8 | p[3] << 16 | uint32_t(p[4]) << 24) == nScroll)
                ++n;
        return n;
    }
    int nScroll = 0;
};

TEST_F(ReturnTest, Triggers) {
    struct Case {
        const char *name;
        void (*setup)(ReturnTest &);
        int nScrolls;
    } cases[] = {
        {"nothing set", [](ReturnTest &) {}, 0},
        {"no life potion", [](ReturnTest &t) { t.brain.m_Set.m_bPortalNoLifePotion = 1; }, 1},
        {"an all-purpose potion instead",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bPortalNoLifePotion = 1;
             t.Bag(Medicine(2), 0, 0);
         },
         0},
        {"no mana potion, a life one",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bPortalNoManaPotion = 1;
             t.Bag(Medicine(0), 0, 0);
         },
         1},
        {"life below the portal level",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bPortalLowLife = 1;
             t.brain.m_Set.m_nPortalLifePercent = 30;
             t.Life(29);
         },
         1},
        {"life at the portal level",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bPortalLowLife = 1;
             t.brain.m_Set.m_nPortalLifePercent = 30;
             t.Life(30);
         },
         0},
        {"full bag without a travel charm",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bPortalBagFull = 1;
             // This is the travel charm switch. The bag is full, 25 cells in the block and 5 in
             // the last row, but the switch alone is not enough: without a charm in the bag the
             // scroll is not used.
             t.Me().m_cAI.m_nQuestRoute = 1;
             testsupport::ItemSpec big = testsupport::Potion();
             big.nWidth = 5;
             big.nHeight = 5;
             t.Bag(big, 0, 0);
             for (int x = 0; x < 4; ++x)
                 t.Bag(Tool(), x, 5);
         },
         0},
        {"full bag with a travel charm",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bPortalBagFull = 1;
             t.Me().m_cAI.m_nQuestRoute = 1;
             testsupport::ItemSpec big = testsupport::Potion();
             big.nWidth = 5;
             big.nHeight = 5;
             t.Bag(big, 0, 0);
             for (int x = 0; x < 3; ++x)
                 t.Bag(Tool(), x, 5);
             t.Bag(Scroll(2), 3, 5);
         },
         1},
        {"a remembered unfit size with a travel charm",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bPortalBagFull = 1;
             t.Me().m_cAI.m_nQuestRoute = 1;
             t.Bag(Scroll(2), 0, 0);
             // Six cells is wider than the whole bag, so this size can never find a place and
             // Breathe cannot clear it before the full-bag check reads it.
             t.brain.m_nUnfitWidth = 6;
             t.brain.m_nUnfitHeight = 1;
         },
         1},
        {"quest step above 19,999",
         [](ReturnTest &t) {
             t.brain.m_Set.m_bAutoQuest = 1;
             // 20000 is the step the quest runner sets when it starts to collect a reward, so the
             // return to town is wanted even though no other trigger is set.
             t.brain.m_nQuestStep = 20000;
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: state and settings of the last case go first, then the bag is rebuilt
        // with a new scroll, and the case's own setup comes last so that nothing wipes it.
        brain.Release();
        Me().m_ItemList.RemoveAll();
        Me().m_cAI.m_nQuestRoute = 0;
        world.net.packets.clear();
        nScroll = Bag(Scroll(1), 4, 5);
        Life(100);
        // The case before may have used a scroll, so its 5,000 ms wait has to be over before this
        // one starts.
        Advance(6000);
        c.setup(*this);
        brain.Breathe();
        EXPECT_EQ(Scrolls(), c.nScrolls);
        if (c.nScrolls) {
            EXPECT_EQ(brain.m_nPortalFromMap, brain.CurrentMap()); // read in fight mode
            Advance(5000);
            brain.Breathe();
            EXPECT_EQ(Scrolls(), c.nScrolls); // not again within 5,000 ms
            Advance(1);
            brain.Breathe();
            EXPECT_EQ(Scrolls(), c.nScrolls + 1);
        }
    }
}

TEST_F(ReturnTest, LowDurabilityNeedsARepairTheMoneyCovers) {
    brain.m_Set.m_bPortalLowDurability = 1;
    brain.m_Set.m_nPortalDurability = 10;
    testsupport::ItemSpec spec = testsupport::Equipment(0);
    spec.base = {{0, 31, 100}}; // maximum durability 100
    const int nWeapon = testsupport::MakePoolItem(spec);
    Item[nWeapon].m_nPrice = 100;
    ASSERT_GT(Me().m_ItemList.Add(nWeapon, ITEM_PLACE_EQUIP, EQUIP_SLOT_WEAPON, 0), 0);
    ASSERT_EQ(Me().m_ItemList.GetEquip(EQUIP_SLOT_WEAPON), nWeapon);
    // The repair price depends on the wear, so it is measured at durability 5, the value the money
    // cases use, and after the item's price is set.
    const int nPrice = [&] {
        Item[nWeapon].SetDurability(5);
        return Item[nWeapon].GetRepairPrice();
    }();
    ASSERT_GT(nPrice, 0);
    // Bag and chest money are added: a price of 50 is covered by 49 and 1 but not by 48 and 1.
    // Durability has to be below 10 and above 0, so a worn-out weapon does not call for a return.
    struct Case {
        const char *name;
        int nDur, nBag, nBox;
        int nScrolls;
    } cases[] = {
        {"the chest money covers it", 5, nPrice - 1, 1, 1},
        {"not enough money", 5, nPrice - 2, 1, 0},
        {"at the threshold", 10, nPrice * 2, 0, 0},
        {"worn out", 0, nPrice * 2, 0, 0},
    };
    for (const Case &c : cases) {
        world.net.packets.clear();
        Advance(6000);
        Item[nWeapon].SetDurability(c.nDur);
        Me().m_ItemList.SetMoney(c.nBag, c.nBox, 0);
        brain.Breathe();
        EXPECT_EQ(Scrolls(), c.nScrolls) << c.name;
    }
}

TEST_F(PotionTest, DoubleItemsKeptInUse) {
    static constexpr auto kDoubleExp = g_MakeTcvn("Tiên Thảo Lộ");
    const int n = Bag(Tool(), 0, 0);
    std::strncpy(Item[n].m_szName, kDoubleExp.c_str(), sizeof(Item[n].m_szName) - 1);
    brain.m_Set.m_bUseDoubleExp = 1;
    // The effect is already running, so the first check finds the item unneeded and sends nothing.
    MyNpc().SetStateSkillEffect(ME, KPlayerAIBrain::STATE_DOUBLE_EXP, 1, 0, nullptr, 0, 5000, 0);
    ASSERT_GT(MyNpc().GetNpcStateLeftTime(KPlayerAIBrain::STATE_DOUBLE_EXP), 0);
    Advance(6000);
    brain.Breathe();
    EXPECT_EQ(Uses(), 0);
    // The check that used nothing still started the 5,000 ms wait, so after the effect is gone the
    // item is used only when 1000 and 4000 ms have both passed.
    MyNpc().ClearSkillState(KPlayerAIBrain::STATE_DOUBLE_EXP);
    Advance(1000);
    brain.Breathe();
    EXPECT_EQ(Uses(), 0); // checked every 5,000 ms
    Advance(4000);
    brain.Breathe();
    EXPECT_EQ(Uses(), 1);
    EXPECT_EQ(LastUsed(), n);
    // No server renews the effect, so the item is used again as soon as the wait is reached, at
    // 5000 ms and not at 4999.
    Advance(4999);
    brain.Breathe();
    EXPECT_EQ(Uses(), 1);
    Advance(1);
    brain.Breathe();
    EXPECT_EQ(Uses(), 2);
    // Out of fight mode only potions run.
    MyNpc().m_FightMode = 0;
    Advance(6000);
    brain.Breathe();
    EXPECT_EQ(Uses(), 2);
}

TEST_F(PotionTest, UnfitSizeIsClearedOnceAPlaceIsFree) {
    brain.m_nUnfitWidth = 2;
    brain.m_nUnfitHeight = 2;
    // The bag is empty, so a 2 x 2 place exists. If the size were kept, the return check would go
    // on treating the bag as full.
    brain.Breathe();
    EXPECT_EQ(brain.m_nUnfitWidth, 0);
    EXPECT_EQ(brain.m_nUnfitHeight, 0);
}

} // namespace
