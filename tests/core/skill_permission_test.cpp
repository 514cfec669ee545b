/*
 * Checks which casts KSkill::CanCastSkill lets the player's character start, and which sound file
 * PlayPreCastSound hands to the audio engine. The permission tests load a small skill table,
 * change fields of NPC 1 or NPC 2, ask Can, and compare the collected messages, since some
 * refusals post a note and others are silent. The sound tests point the global audio engine,
 * effect volume and download path at a recorder and a temporary folder, so those globals have to
 * be put back before the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/file_path.h"
#include "core/npc/npc_set.h"
#include "core/player/item.h"
#include "core/player/item_list.h"
#include "core/world/core_option.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "skill_cast_fixture.h"
#include "support/files.h"
#include "support/npc_builder.h"
#include "support/npc_world.h"

namespace skillcast {
namespace {

// WEAPON is the slot of the Item pool that each case reuses. MELEE and RANGE are written as the
// item's detail type and read back through GetWeaponType, while the negative NO_WEAPON makes
// Weapon() stop once the hand is empty.
enum { WEAPON = 5, NO_WEAPON = -1, MELEE = 0, RANGE = 1 };

// The caster is the player's NPC 1 at level 50; NPC 2 an enemy at distance 200.
class CastPermission : public SkillCastTest {
protected:
    // NPC 1 becomes the player's own character here, which is what subjects it to the weapon
    // check. WeaponLimits ends by showing that NPC 2 is not subject to it.
    void SetUp() override {
        SkillCastTest::SetUp();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
        Player[CLIENT_PLAYER_INDEX].m_ItemList.Init(CLIENT_PLAYER_INDEX);
        Npc[1].m_Level = 50;
        Npc[1].m_Kind = 1;
        PutNpc(2, 1200, 1000);
        testsupport::Relate(1, 2, relation_enemy);
    }

    // Equips the weapon: type -1 none, 0 melee, 1 range.
    void Weapon(int nType, int nParticular = 0, int nDur = -1) {
        KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
        // The old weapon leaves the list before the item is rewritten, because the cases share one
        // Item entry. A result of 0 is treated as an empty slot.
        const int nHeld = list.GetEquip(EQUIP_SLOT_WEAPON);
        if (nHeld)
            list.Remove(nHeld);
        if (nType < 0)
            return;
        KItem &w = Item[WEAPON];
        w.SetID(500);
        w.m_wGenre = 0;
        w.m_nDetailType = nType;
        w.m_nParticularType = nParticular;
        w.m_wStyle = 0;
        w.SetDurability(nDur);
        // A failed ASSERT in a helper only leaves the helper, so the calling test would still go
        // on to its own checks.
        ASSERT_GT(list.Add(WEAPON, ITEM_PLACE_EQUIP, EQUIP_SLOT_WEAPON, 0), 0);
        ASSERT_EQ(list.GetWeaponType(), nType);
    }
    // CanCastSkill takes the point by reference and may rewrite it, so copies are passed. The
    // default point is where NPC 2 stands. With x = -1, y is the number of the target NPC instead
    // of a coordinate.
    bool Can(int nId, int x = 1200, int y = 1000) {
        int nx = x, ny = y;
        return Get(nId)->CanCastSkill(1, nx, ny);
    }
    // Brings a UTF-8 text into the form in which the recorder's messages are compared: converted
    // to TCVN, with a fixed tail.
    static std::string Note(const char *pUtf8) { return g_Utf8ToTcvn(pUtf8) + "|0/0/0"; }

    testsupport::SystemMessageRecorder m_Notes;
};

// Expected when the weapon kind does not fit the skill, which includes having no weapon at all.
const char kWrong[] = "Vũ khí mà bạn đang sử dụng không phù hợp với loại võ công mà bạn hiện đang sử dụng";
// Expected when a fitting weapon has durability 0; durability -1 and 10 both pass.
const char kBroken[] = "Vũ khí mà bạn sử dụng đã hư tổn, không thể sử dụng kỹ năng!";

// As the cases show, EqtLimit -2 takes even a ranged weapon with durability 0, 2 takes a melee
// weapon of particular type 2, -3 takes a ranged weapon and refuses a melee one, and -1 takes both
// bare hands and melee type 6.
TEST_F(CastPermission, WeaponLimits) {
    ASSERT_EQ(Load({Skill(10, {{"EqtLimit", "-2"}}), Skill(11, {{"EqtLimit", "2"}}), Skill(12, {{"EqtLimit", "-3"}}),
                    Skill(13, {{"EqtLimit", "-1"}})}),
              1);
    // A null pNote means that the cast must pass without posting a message.
    struct {
        int nSkill, nType, nParticular, nDur;
        bool bCan;
        const char *pNote;
    } cases[] = {
        {10, RANGE, 4, 0, true, nullptr},     {11, MELEE, 2, -1, true, nullptr}, {11, RANGE, 2, -1, false, kWrong},
        {12, RANGE, 0, -1, true, nullptr},    {12, MELEE, 3, -1, false, kWrong}, {13, NO_WEAPON, 0, -1, true, nullptr},
        {13, MELEE, 6, -1, true, nullptr},    {11, MELEE, 2, 0, false, kBroken}, {11, NO_WEAPON, 0, -1, false, kWrong},
        {11, MELEE, 2, 10, true, nullptr},
    };
    for (auto &c : cases) {
        Weapon(c.nType, c.nParticular, c.nDur);
        // Cleared after equipping, so that only messages of the permission check itself are
        // compared.
        m_Notes.messages.clear();
        EXPECT_EQ(Can(c.nSkill), c.bCan) << c.nSkill << " " << c.nType << "/" << c.nParticular;
        if (c.pNote)
            EXPECT_EQ(m_Notes.messages, std::vector<std::string>({Note(c.pNote)})) << c.nSkill;
        else
            EXPECT_TRUE(m_Notes.messages.empty()) << c.nSkill;
    }
    // Other NPCs are not held to the player's weapon.
    Weapon(RANGE, 2);
    // Called directly because Can() is tied to launcher 1. The same weapon made skill 11 fail for
    // NPC 1 in the table above.
    int x = 1200, y = 1000;
    EXPECT_TRUE(Get(11)->CanCastSkill(2, x, y));
}

// Goes through the remaining conditions one after another on a single loaded table. The order
// matters, because messages pile up in m_Notes and the NPC fields changed by one step stay set for
// the next.
TEST_F(CastPermission, HorseLevelRangeAndTargets) {
    ASSERT_EQ(Load({Skill(10, {{"HorseLimit", "1"}}), Skill(11, {{"HorseLimit", "2"}}), Skill(12, {{"ReqLevel", "60"}}),
                    Skill(13, {{"TargetEnemy", "1"}, {"AttackRadius", "150"}}),
                    Skill(14, {{"TargetEnemy", "1"}, {"AttackRadius", "250"}}), Skill(15, {{"TargetAlly", "1"}}),
                    Skill(16, {{"TargetSelf", "1"}}), Skill(17, {{"TargetOnly", "1"}}),
                    Skill(18, {{"TargetEnemy", "1"}, {"MisslesForm", "6"}, {"AttackRadius", "100"}}),
                    Skill(19, {{"SkillStyle", "1"}, {"MisslesForm", "9"}}), Skill(20, {{"TargetEnemy", "1"}, {"AttackRadius", "300"}})}),
              1);
    const std::string kNoHorse = Note("Võ công mà bạn sử dụng hiện giờ không thể cưỡi ngựa");
    const std::string kNeedHorse = Note("Võ công mà bạn sử dụng hiện giờ cần phải cưỡi ngựa");
    Npc[1].m_RideHorse = 1;
    EXPECT_FALSE(Can(10));
    EXPECT_TRUE(Can(11));
    Npc[1].m_RideHorse = 0;
    EXPECT_TRUE(Can(10));
    EXPECT_FALSE(Can(11));
    // Each horse refusal posts exactly one note, in the order of the calls; the two permitted
    // casts add nothing.
    EXPECT_EQ(m_Notes.messages, std::vector<std::string>({kNoHorse, kNeedHorse}));
    m_Notes.messages.clear();

    // Level 50 against a required 60. This refusal and the following ones up to the empty-messages
    // check are silent.
    EXPECT_FALSE(Can(12));
    EXPECT_FALSE(Can(13, -1, 2)) << "an enemy 200 away, radius 150";
    EXPECT_TRUE(Can(14, -1, 2));
    EXPECT_FALSE(Can(15, -1, 2)) << "an ally-only skill on an enemy";
    // NPC numbers 0 and 1024 are refused as targets.
    EXPECT_FALSE(Can(13, -1, 0));
    EXPECT_FALSE(Can(13, -1, 1024));
    EXPECT_TRUE(m_Notes.messages.empty());

    // A self skill accepts a far point and replaces it with the launcher as target: (1300, 1300)
    // becomes (-1, 1), meaning NPC 1.
    int x = 1300, y = 1300;
    EXPECT_TRUE(Get(16)->CanCastSkill(1, x, y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 1);
    // The default arguments give a map point and no NPC, which a TargetOnly skill does not accept.
    EXPECT_FALSE(Can(17));

    // The point is 300 away on both axes, well outside radius 100, and this refusal does post a
    // note. The point (1050, 1050) is about 71 away and passes.
    EXPECT_FALSE(Can(18, 1300, 1300));
    EXPECT_EQ(m_Notes.messages, std::vector<std::string>({Note(
                                    "Bạn đứng cách tiêu điểm quá xa, trước mắt sử dụng võ công này sẽ không đủ hiệu nghiệm")}));
    EXPECT_TRUE(Can(18, 1050, 1050));
    EXPECT_TRUE(Can(18, 1000, 1300)) << "along an axis one part is 0";
    // An offset of 2,999,000 squared is about 9e12, far beyond 32 bits; an overflowing distance
    // could look near and let the cast through.
    EXPECT_TRUE(Can(18, 3000000, 3000000) == false) << "far points in 64 bits";

    // Skill 19 passes while entry 4 of m_StateGraphics is 0 and is refused once it holds 2.
    EXPECT_TRUE(Can(19));
    Npc[1].m_StateGraphics[4] = 2;
    EXPECT_FALSE(Can(19));
    Npc[1].m_StateGraphics[4] = 0;

    // Two player characters whose fight flags differ.
    Npc[2].m_Kind = 1;
    // Distance 200 is within skill 20's radius of 300, so the fight flags alone decide here: the
    // cast is refused until both characters have the flag set.
    Npc[2].m_FightMode = 1;
    EXPECT_FALSE(Can(20, -1, 2));
    Npc[1].m_FightMode = 1;
    EXPECT_TRUE(Can(20, -1, 2));
}

// A skill on the forbidden list is refused. A non-empty allowed list refuses whatever it does not
// name, so {5} blocks skill 10 and {10} admits it. Both refusals post the same note.
TEST_F(CastPermission, RestrictedSkills) {
    ASSERT_EQ(Load({Skill(10)}), 1);
    const std::string kRestricted = Note("Kỹ năng này bị hạn chế sử dụng!");
    Npc[1].m_ForbiddenSkills = {10};
    EXPECT_FALSE(Can(10));
    Npc[1].m_ForbiddenSkills.clear();
    Npc[1].m_AllowedSkills = {5};
    EXPECT_FALSE(Can(10));
    Npc[1].m_AllowedSkills = {10};
    EXPECT_TRUE(Can(10));
    EXPECT_EQ(m_Notes.messages, std::vector<std::string>({kRestricted, kRestricted}));
    Npc[1].m_AllowedSkills.clear();
}

// Gives PlayPreCastSound the things it depends on: an engine, a non-zero effect volume and a
// download folder holding the sound files. The files contain only four bytes, as the tests look at
// recorded calls and not at sound.
class PreCastSound : public SkillCastTest {
protected:
    void SetUp() override {
        SkillCastTest::SetUp();
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 50);
        g_pSound = &m_Audio;
        m_SavedDownload = m_PreDownloadDirPath;
        m_PreDownloadDirPath = m_Data.root() + "/";
        ASSERT_TRUE(testsupport::WriteFile(m_Data.root() + "/sound/skillcast_f.wav", std::string("RIFF")));
        ASSERT_TRUE(testsupport::WriteFile(m_Data.root() + "/sound/skillcast_m.wav", std::string("RIFF")));
    }
    // The global engine pointer is dropped here because m_Audio is destroyed with the fixture, and
    // the pointer would otherwise outlive it.
    void TearDown() override {
        g_pSound = nullptr;
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0);
        m_PreDownloadDirPath = m_SavedDownload;
        SkillCastTest::TearDown();
    }
    // Keeps only the last folder, the file name and what follows, so results do not depend on the
    // temporary root: "playEffect /tmp/a/sound/x.wav 0" becomes "sound/x.wav 0". The inner rfind
    // finds the last slash, the outer one the slash before it.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (auto &c : m_Audio.calls())
            if (c.rfind("playEffect ", 0) == 0)
                out.push_back(c.substr(c.rfind('/', c.rfind('/') - 1) + 1));
        return out;
    }
    eng::SilentAudioEngine m_Audio;
    std::string m_SavedDownload;
};

// Argument 1 picks the FMCastSnd file and 0 the ManCastSnd file. The second is found although the
// table spells it with capitals and a backslash, since loading normalises the path. Skill 11 names
// no sound and adds no call.
TEST_F(PreCastSound, PlaysTheCastersSound) {
    ASSERT_EQ(Load({Skill(10, {{"ManCastSnd", "Sound\\SkillCast_M.wav"}, {"FMCastSnd", "sound/skillcast_f.wav"}}),
                    Skill(11)}),
              1);
    EXPECT_STREQ(Get(10)->m_szFMCastSnd, "sound/skillcast_f.wav");
    Get(10)->PlayPreCastSound(1);
    Get(10)->PlayPreCastSound(0);
    Get(11)->PlayPreCastSound(1);
    EXPECT_EQ(Played(), std::vector<std::string>({"sound/skillcast_f.wav 0", "sound/skillcast_m.wav 0"}));

    // Volume 0, an empty download path and a missing engine are tried one at a time, each restored
    // before the next, so each must silence the sound by itself. The count stays at the two calls
    // made above.
    SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 0);
    Get(10)->PlayPreCastSound(1);
    SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 50);
    m_PreDownloadDirPath.clear();
    Get(10)->PlayPreCastSound(1);
    m_PreDownloadDirPath = m_Data.root() + "/";
    g_pSound = nullptr;
    Get(10)->PlayPreCastSound(1);
    EXPECT_EQ(Played().size(), 2u);
}

} // namespace
} // namespace skillcast
