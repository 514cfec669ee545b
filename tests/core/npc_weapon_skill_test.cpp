/*
 * Checks how the active weapon skill follows from what the client player's NPC holds: a hand skill
 * when bare, otherwise a lookup by the weapon's detail and particular type.
 */
#include <gtest/gtest.h>

#include "core/world/core_init.h"
#include "item_list_fixture.h"

namespace {

class WeaponSkill : public coretest::ItemListFixture {
protected:
    // The skill tables are globals, so the entries used are zeroed for later tests.
    void TearDown() override {
        g_nHandSkill = 0;
        g_nMeleeWeaponSkill[3] = 0;
        g_nRangeWeaponSkill[4] = 0;
        coretest::ItemListFixture::TearDown();
    }
};

} // namespace

TEST_F(WeaponSkill, ByTheHeldWeapon) {
    g_nHandSkill = 1;
    g_nMeleeWeaponSkill[3] = 41;
    g_nRangeWeaponSkill[4] = 42;
    EXPECT_EQ(MyNpc().GetCurActiveWeaponSkill(), 1) << "bare hands";
    int w = 0;
    ASSERT_EQ(AddNew(testsupport::Equipment(0), ITEM_PLACE_EQUIP, 3, 0, &w), 1);
    KItem &weapon = Item[w];
    struct {
        int detail, particular, skill;
    } cases[] = {{0, 3, 41}, {1, 4, 42}, {0, 4, 0}, {0, 100, 0}, {1, -1, 0}, {1, 2000000, 0}, {2, 3, 0}};
    for (auto &c : cases) {
        weapon.m_nDetailType = c.detail;
        weapon.m_nParticularType = c.particular;
        EXPECT_EQ(MyNpc().GetCurActiveWeaponSkill(), c.skill) << c.detail << " " << c.particular;
    }
    weapon.m_nDetailType = 0;
    weapon.m_nParticularType = 3;
    EXPECT_EQ(Npc[6].GetCurActiveWeaponSkill(), 0) << "not the client player's NPC";
}
