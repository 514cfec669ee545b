/*
 * Shows that mounting adds the equipped horse's attributes to the NPC and dismounting takes them
 * off again, while mounting without a horse item changes nothing. With a horse that adds 100, the
 * life maximum goes from 200 to 300 and back, and mounting lifts life from 50 to 150.
 */
#include <gtest/gtest.h>

#include "core/npc/npc.h"
#include "item_list_fixture.h"

namespace {

using coretest::ItemListFixture;

class NpcRide : public ItemListFixture {};

TEST_F(NpcRide, HorseAttributesFollowTheRide) {
    testsupport::StandInRecorder rec;
    KNpc &n = MyNpc();
    n.m_PlayerIndex = CLIENT_PLAYER_INDEX;
    n.m_ServerResources = 0; // the scope keeps the resources itself
    n.m_CurrentLifeMax = 200;
    n.m_CurrentLife = 50;
    n.SwitchRideHorse(1);
    EXPECT_EQ(n.m_RideHorse, 0) << "no horse item: nothing changes";
    EXPECT_EQ(n.m_CurrentLifeMax, 200);

    testsupport::ItemSpec horse = testsupport::Equipment(10);
    horse.base = {{0, 85, 100}}; // life maximum + 100
    int h = 0;
    ASSERT_EQ(AddNew(horse, ITEM_PLACE_EQUIP, EQUIP_SLOT_HORSE, 0, &h), 1);
    ASSERT_EQ(List().GetEquip(EQUIP_SLOT_HORSE), h);
    n.m_ServerResources = 0; // equipping hands the resources to the server
    // These three are put back after equipping, so the sums below start from 200 and 50.
    n.m_RideHorse = 0;
    n.m_CurrentLifeMax = 200;
    n.m_CurrentLife = 50;
    n.SwitchRideHorse(1);
    EXPECT_EQ(n.m_RideHorse, 1);
    EXPECT_EQ(n.m_CurrentLifeMax, 300);
    EXPECT_EQ(n.m_CurrentLife, 150) << "the scope heals by the growth of the maximum";
    n.SwitchRideHorse(0);
    EXPECT_EQ(n.m_RideHorse, 0);
    EXPECT_EQ(n.m_CurrentLifeMax, 200);
}

} // namespace
